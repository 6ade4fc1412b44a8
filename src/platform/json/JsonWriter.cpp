/*
 * Builds JSON text by appending to one string as the calls arrive, with no tree in between. Every
 * call that writes a value or a key goes through BeforeValue, which decides on the comma from a
 * stack with one flag per open container and from a marker left by Key. Value walks a finished
 * JsonValue and replays it through the same public calls, so both routes give the same text. Begin
 * and End calls must pair up, and inside an object each value needs a Key before it; the caller
 * keeps both rules.
 */
#include "platform/json/JsonWriter.h"

#include <type_traits>

#include "platform/json/JsonValue.h"
#include "platform/std/FloatChars.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 if it is not
// one (overlong forms, surrogates and values past U+10FFFF are invalid).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    size_t length;
    uint32_t min;
    uint32_t code;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end when the text stops in
    // the middle of a sequence.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts with code 3 and ends as (3 << 6) |
        // 0x29 = 0xE9.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and so had to
    // be a single byte.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

// The value after a key belongs to a pair whose comma Key has already placed, so it only clears
// the marker. For {"a":1,"b":2} the comma is written by the second Key call, not by either number.
// At the top level the stack is empty and no comma is written.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!needComma_.empty()) {
        if (needComma_.back()) {
            out_ += ',';
        }
        needComma_.back() = true;
    }
}

void JsonWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    // Pushed after BeforeValue, because the container is itself a value of the one around it and
    // must set that outer flag first.
    needComma_.push_back(false);
}

void JsonWriter::EndObject() {
    // Needs a matching BeginObject: popping an empty stack is undefined behaviour.
    needComma_.pop_back();
    out_ += '}';
}

void JsonWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    needComma_.push_back(false);
}

void JsonWriter::EndArray() {
    needComma_.pop_back();
    out_ += ']';
}

void JsonWriter::Key(std::string_view key) {
    BeforeValue();
    WriteEscaped(key);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

namespace {

// Shortest text that reads back as the same number; non-finite values have
// no JSON form and are written as null by the callers.
template <class T>
void AppendNumber(std::string& out, T value) {
    // Negative zero would read back as the integer 0 and print differently;
    // its sign carries nothing, so it is written as 0.
    if constexpr (std::is_floating_point_v<T>)
        if (value == 0) value = 0;
    // Ample for 64-bit integers, whose longest text has 20 characters. The text is not
    // null-terminated, so the end pointer gives its length.
    char buffer[32];
    char* end = nullptr;
    if constexpr (std::is_floating_point_v<T>) end = ToChars(buffer, buffer + sizeof buffer, value).ptr;
    else end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

} // namespace

void JsonWriter::Integer(int64_t value) {
    BeforeValue();
    AppendNumber(out_, value);
}

void JsonWriter::Unsigned(uint64_t value) {
    BeforeValue();
    AppendNumber(out_, value);
}

void JsonWriter::Double(double value) {
    // Tested before BeforeValue because Null calls that itself; running it twice would put a stray
    // comma into an array.
    if (!std::isfinite(value)) return Null();
    BeforeValue();
    AppendNumber(out_, value);
}

void JsonWriter::Float(float value) {
    if (!std::isfinite(value)) return Null();
    BeforeValue();
    AppendNumber(out_, value);
}

void JsonWriter::String(std::string_view value) {
    BeforeValue();
    WriteEscaped(value);
}

void JsonWriter::Value(const JsonValue& value) {
    switch (value.GetType()) {
    case JsonValue::Type::Null:
        Null();
        break;
    case JsonValue::Type::Bool:
        Bool(value.AsBool());
        break;
    case JsonValue::Type::Number:
        // Integers keep their own path since a double cannot hold every int64 above 2^53 exactly.
        if (value.IsInteger()) {
            Integer(value.AsInteger());
        } else {
            Double(value.AsDouble());
        }
        break;
    case JsonValue::Type::String:
        String(value.AsString());
        break;
    case JsonValue::Type::Array:
        BeginArray();
        for (const JsonValue& item : value.AsArray()) {
            // Recurses once per nesting level, so stack use grows with the depth of the value.
            Value(item);
        }
        EndArray();
        break;
    case JsonValue::Type::Object:
        BeginObject();
        for (const JsonMember& member : value.AsObject()) {
            Key(member.key);
            Value(member.value);
        }
        EndObject();
        break;
    }
}

void JsonWriter::WriteEscaped(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out_ += '"';
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                out_ += "\xEF\xBF\xBD";
                // Skips one byte only, so a valid character right after the bad one survives: E2
                // 82 41 gives two replacement characters and then "A".
                ++i;
            } else {
                out_.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) {
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
            } else {
                out_ += static_cast<char>(c);
            }
        }
        ++i;
    }
    out_ += '"';
}

} // namespace platform
