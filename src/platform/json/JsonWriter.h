#pragma once
// JsonWriter: builds compact JSON text in one pass, for request payloads, room
// events and records written back out. It places commas and colons itself;
// the caller only opens and closes containers in a sensible order. Text is
// written as UTF-8 with the escapes JSON requires; bytes that are not valid
// UTF-8 become U+FFFD so the output is always valid JSON. Numbers that JSON
// cannot represent (NaN, infinities) are written as null.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JsonValue;

class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // Names the next value inside an object.
    void Key(std::string_view key);

    void Null();
    void Bool(bool value);
    void Integer(int64_t value);
    void Unsigned(uint64_t value);
    void Double(double value);
    // Shortest text that reads back as the same float, so 0.1f writes "0.1".
    void Float(float value);
    void String(std::string_view value);
    void Value(const JsonValue& value);

    const std::string& Text() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    void BeforeValue();
    void WriteEscaped(std::string_view text);

    std::string out_;
    std::vector<bool> needComma_;
    bool afterKey_ = false;
};

} // namespace platform
