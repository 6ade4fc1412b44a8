#pragma once
// JsonValue: a parsed JSON document in standard types only, so screen code can
// read server replies without seeing the parser library. Parsing never throws:
// text that is not one complete JSON value (or nests deeper than MaxDepth)
// gives std::nullopt. Numbers remember whether they were written as integers,
// because record fields of integer type accept only integral values.
// Objects keep their keys in document order; a repeated key keeps its last
// value, as common parsers do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class JsonValue;

struct JsonMember;

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Object = std::vector<JsonMember>;

    // Deeper documents are refused: a hostile reply must not exhaust the stack
    // of the code that walks the tree.
    static constexpr int MaxDepth = 256;

    static std::optional<JsonValue> Parse(std::string_view text);

    JsonValue() = default;
    static JsonValue Bool(bool value);
    static JsonValue Integer(int64_t value);
    static JsonValue Real(double value);
    static JsonValue String(std::string value);
    // Empty ones without an argument (no default arguments: a default list
    // here would need JsonMember complete before it is declared).
    static JsonValue MakeArray();
    static JsonValue MakeArray(Array items);
    static JsonValue MakeObject();
    static JsonValue MakeObject(Object members);

    Type GetType() const;
    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    bool IsNumber() const { return IsInteger() || std::holds_alternative<double>(value_); }
    // True for numbers written without fraction or exponent that fit int64.
    bool IsInteger() const { return std::holds_alternative<int64_t>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsArray() const { return std::holds_alternative<Array>(value_); }
    bool IsObject() const { return std::holds_alternative<Object>(value_); }

    // Accessors of the wrong type return false, 0, an empty text or an empty
    // list; test the type first where it matters.
    bool AsBool() const;
    int64_t AsInteger() const;
    double AsDouble() const;  // any number
    const std::string& AsString() const;
    const Array& AsArray() const;
    const Object& AsObject() const;
    Array& MutableArray();   // turns the value into an array if it is not one
    Object& MutableObject(); // turns the value into an object if it is not one

    // Member of an object by key; nullptr when absent or not an object.
    const JsonValue* Find(std::string_view key) const;
    // Adds or replaces a member; turns the value into an object first.
    void Set(std::string key, JsonValue value);

    // Compact JSON text.
    std::string Dump() const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object> value_;
};

struct JsonMember {
    std::string key;
    JsonValue value;
    friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

} // namespace platform
