/*
 * Parses JSON text into a tree of values and gives typed access to it. Parse feeds the parser's
 * events to a DomBuilder, which keeps a stack of the containers still open and adds each new value
 * to the innermost one; Take hands the tree over once its top level is complete. The read getters
 * convert nothing but integer to double and answer a wrong kind with false, zero or something
 * empty, while the mutable ones replace the value with an empty container of the wanted kind.
 */
#include "platform/json/JsonValue.h"

#include "platform/json/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace platform {

namespace {

// Builds a JsonValue straight from the parser's events, so a reply is parsed
// once and never becomes a library document. Returning false stops the parse,
// which is how errors and over-deep nesting end it without exceptions.
class DomBuilder {
public:
    using Json = nlohmann::json;

    bool null() { return Add(JsonValue()); }
    bool boolean(bool value) { return Add(JsonValue::Bool(value)); }
    bool number_integer(Json::number_integer_t value) { return Add(JsonValue::Integer(value)); }
    bool number_unsigned(Json::number_unsigned_t value) {
        // Integers up to 9223372036854775807 stay exact; from 9223372036854775808 on, the value no
        // longer fits int64_t and becomes a double, which may round it.
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Add(JsonValue::Integer(static_cast<int64_t>(value)));
        }
        return Add(JsonValue::Real(static_cast<double>(value)));
    }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Add(JsonValue::Real(value)); }
    bool string(Json::string_t& value) { return Add(JsonValue::String(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) { return Open(JsonValue::MakeObject()); }
    bool key(Json::string_t& key) {
        pendingKey_ = std::move(key);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(JsonValue::MakeArray()); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<JsonValue> Take() {
        if (!done_) {
            return std::nullopt;
        }
        return std::move(root_);
    }

private:
    // Returns where the value went, so containers can be opened in place.
    JsonValue* Place(JsonValue value) {
        // The pointers in open_ stay valid because a value is added only to the innermost open
        // container: a parent's list cannot grow, and so move its elements, until the child inside
        // it has closed.
        if (open_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return &root_;
        }
        JsonValue& parent = *open_.back();
        if (parent.IsArray()) {
            auto& items = parent.MutableArray();
            items.push_back(std::move(value));
            return &items.back();
        }
        // Repeated keys are kept in order; lookups take the last one.
        auto& members = parent.MutableObject();
        members.push_back(JsonMember{std::move(pendingKey_), std::move(value)});
        return &members.back().value;
    }
    bool Add(JsonValue value) {
        Place(std::move(value));
        return true;
    }
    bool Open(JsonValue container) {
        // Checked before placing: with MaxDepth containers open, the next one ends the parse, so
        // exactly MaxDepth levels are accepted.
        if (static_cast<int>(open_.size()) >= JsonValue::MaxDepth) {
            return false;
        }
        // A container placed at the top level is not complete until it closes.
        bool topLevel = open_.empty();
        open_.push_back(Place(std::move(container)));
        if (topLevel) {
            // Place has just marked the root as done, which is right for a bare number such as 5
            // but not for an opening bracket; Close sets the mark again when the stack is empty.
            done_ = false;
        }
        return true;
    }
    bool Close() {
        open_.pop_back();
        if (open_.empty()) {
            done_ = true;
        }
        return true;
    }

    JsonValue root_;
    std::vector<JsonValue*> open_;
    std::string pendingKey_;
    bool done_ = false;
};

const std::string emptyString;
const JsonValue::Array emptyArray;
const JsonValue::Object emptyObject;

} // namespace

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
    DomBuilder builder;
    try {
        // The whole text must be one JSON value: empty text, or anything but white space after the
        // value, is a parse error and gives nullopt.
        if (!nlohmann::json::sax_parse(text, &builder)) {
            return std::nullopt;
        }
    } catch (...) {
        // The parser reports errors through the builder; this only catches
        // allocation failure on enormous input.
        return std::nullopt;
    }
    return builder.Take();
}

JsonValue JsonValue::Bool(bool value) {
    JsonValue v;
    v.value_ = value;
    return v;
}

JsonValue JsonValue::Integer(int64_t value) {
    JsonValue v;
    v.value_ = value;
    return v;
}

JsonValue JsonValue::Real(double value) {
    JsonValue v;
    v.value_ = value;
    return v;
}

JsonValue JsonValue::String(std::string value) {
    JsonValue v;
    v.value_ = std::move(value);
    return v;
}

JsonValue JsonValue::MakeArray() { return MakeArray(Array{}); }

JsonValue JsonValue::MakeObject() { return MakeObject(Object{}); }

JsonValue JsonValue::MakeArray(Array items) {
    JsonValue v;
    v.value_ = std::move(items);
    return v;
}

JsonValue JsonValue::MakeObject(Object members) {
    JsonValue v;
    v.value_ = std::move(members);
    return v;
}

JsonValue::Type JsonValue::GetType() const {
    // The numbers are positions in value_'s list of alternatives, so they must change along with
    // it. Positions 2 and 3 are the two stored forms of a number.
    switch (value_.index()) {
    case 0: return Type::Null;
    case 1: return Type::Bool;
    case 2:
    case 3: return Type::Number;
    case 4: return Type::String;
    case 5: return Type::Array;
    default: return Type::Object;
    }
}

bool JsonValue::AsBool() const {
    const bool* b = std::get_if<bool>(&value_);
    return b ? *b : false;
}

// A number stored as a double gives 0 here, even 5.0; test IsInteger first and fall back to
// AsDouble, as FillInteger does.
int64_t JsonValue::AsInteger() const {
    if (const int64_t* i = std::get_if<int64_t>(&value_)) {
        return *i;
    }
    return 0;
}

double JsonValue::AsDouble() const {
    if (const int64_t* i = std::get_if<int64_t>(&value_)) {
        // Beyond 2^53 not every integer has an exact double, so 9007199254740993 comes back as
        // 9007199254740992.
        return static_cast<double>(*i);
    }
    if (const double* d = std::get_if<double>(&value_)) {
        return *d;
    }
    return 0.0;
}

const std::string& JsonValue::AsString() const {
    const std::string* s = std::get_if<std::string>(&value_);
    return s ? *s : emptyString;
}

const JsonValue::Array& JsonValue::AsArray() const {
    const Array* a = std::get_if<Array>(&value_);
    return a ? *a : emptyArray;
}

const JsonValue::Object& JsonValue::AsObject() const {
    const Object* o = std::get_if<Object>(&value_);
    return o ? *o : emptyObject;
}

JsonValue::Array& JsonValue::MutableArray() {
    if (!IsArray()) {
        value_ = Array{};
    }
    return std::get<Array>(value_);
}

JsonValue::Object& JsonValue::MutableObject() {
    if (!IsObject()) {
        value_ = Object{};
    }
    return std::get<Object>(value_);
}

const JsonValue* JsonValue::Find(std::string_view key) const {
    const Object* members = std::get_if<Object>(&value_);
    if (!members) {
        return nullptr;
    }
    // Searched from the back so that the last of repeated keys wins: in {"a":1,"a":2} the key a
    // gives 2.
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
        if (it->key == key) {
            return &it->value;
        }
    }
    return nullptr;
}

void JsonValue::Set(std::string key, JsonValue value) {
    Object& members = MutableObject();
    // Replaces the entry that Find would return and keeps its position; earlier entries with the
    // same key stay in the list.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->key == key) {
            it->value = std::move(value);
            return;
        }
    }
    members.push_back(JsonMember{std::move(key), std::move(value)});
}

std::string JsonValue::Dump() const {
    JsonWriter writer;
    writer.Value(*this);
    return writer.Take();
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Variants holding different alternatives are unequal, so Integer(5) differs from Real(5.0).
    return a.value_ == b.value_;
}

} // namespace platform
