#pragma once
// JSON records: plain structs whose field names are the JSON keys, filled from
// server replies and written back out by one mapper. A record lists its fields
// once, inside the struct:
//
//     struct Data { std::string id; std::string name; int is_bounded = 0;
//                   JSON_FIELDS(Data, id, name, is_bounded) };
//     std::optional<Data> data = FromJson<Data>(replyText);
//
// Filling follows these rules, so a reply either fits its record or the
// mapping fails as a whole and the caller stops there:
// - keys without a field are ignored; a missing key or a JSON null keeps the
//   field's default (also for list elements, which then keep T{});
// - nested records fill from objects; std::vector from arrays (replacing the
//   default list); std::map<std::string, T> from objects; std::optional<T>
//   becomes engaged when the key has a non-null value; JsonValue takes any;
// - std::string takes only JSON strings: a number where text is expected is a
//   mismatch, because the server sends amounts and ids as text and a record
//   declares them as text;
// - integer fields take integral numbers within the field's range (5, 5.0 and
//   5e0 fit an int; 2.5, 3e9 for an int32 and "5" do not);
// - float and double take any number in range (1e300 does not fit a float);
// - bool takes only true and false;
// - any other mismatch (an object where a list is expected, a list where a
//   record is) fails the mapping; so does a reply that is not JSON, and, for a
//   record, a reply that is not an object.
// MapRecord changes its target only when the whole mapping succeeds.

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#define PLATFORM_JSON_PARENS ()
#define PLATFORM_JSON_EXPAND(...) PLATFORM_JSON_EXPAND3(PLATFORM_JSON_EXPAND3(PLATFORM_JSON_EXPAND3(PLATFORM_JSON_EXPAND3(__VA_ARGS__))))
#define PLATFORM_JSON_EXPAND3(...) PLATFORM_JSON_EXPAND2(PLATFORM_JSON_EXPAND2(PLATFORM_JSON_EXPAND2(PLATFORM_JSON_EXPAND2(__VA_ARGS__))))
#define PLATFORM_JSON_EXPAND2(...) PLATFORM_JSON_EXPAND1(PLATFORM_JSON_EXPAND1(PLATFORM_JSON_EXPAND1(PLATFORM_JSON_EXPAND1(__VA_ARGS__))))
#define PLATFORM_JSON_EXPAND1(...) __VA_ARGS__
#define PLATFORM_JSON_FOR_EACH(macro, ...) __VA_OPT__(PLATFORM_JSON_EXPAND(PLATFORM_JSON_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define PLATFORM_JSON_FOR_EACH_HELPER(macro, first, ...) \
    macro(first) __VA_OPT__(PLATFORM_JSON_FOR_EACH_AGAIN PLATFORM_JSON_PARENS(macro, __VA_ARGS__))
#define PLATFORM_JSON_FOR_EACH_AGAIN() PLATFORM_JSON_FOR_EACH_HELPER
#define PLATFORM_JSON_VISIT_FIELD(field) visit(#field, self.field);

// Declares the JSON fields of a record, in the order ToJson writes them. Found
// by argument-dependent lookup, so records stay plain aggregates.
#define JSON_FIELDS(Type, ...)                                                   \
    template <class JsonSelf_, class JsonVisitor_>                               \
        requires std::same_as<std::remove_const_t<JsonSelf_>, Type>              \
    friend void JsonVisitFields(JsonSelf_& self, JsonVisitor_&& visit) {         \
        PLATFORM_JSON_FOR_EACH(PLATFORM_JSON_VISIT_FIELD, __VA_ARGS__)           \
    }

namespace platform {

namespace json_detail {

struct NullVisitor {
    template <class F>
    void operator()(const char*, F&) const {}
};

template <class T>
concept Record = std::is_class_v<T> && requires(T& record) { JsonVisitFields(record, NullVisitor{}); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T, class C, class A>
struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

template <class T>
bool Fill(const JsonValue& value, T& out);

template <Integer T>
bool FillInteger(const JsonValue& value, T& out) {
    int64_t whole;
    if (value.IsInteger()) {
        whole = value.AsInteger();
    } else if (value.IsNumber()) {
        double d = value.AsDouble();
        // -2^63 <= d < 2^63 and no fraction; NaN fails both tests.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d) {
            return false;
        }
        whole = static_cast<int64_t>(d);
    } else {
        return false;
    }
    if constexpr (std::is_signed_v<T>) {
        if (whole < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            whole > static_cast<int64_t>(std::numeric_limits<T>::max())) {
            return false;
        }
    } else {
        if (whole < 0 || static_cast<uint64_t>(whole) > std::numeric_limits<T>::max()) {
            return false;
        }
    }
    out = static_cast<T>(whole);
    return true;
}

template <Record T>
bool FillRecord(const JsonValue& value, T& out) {
    if (!value.IsObject()) {
        return false;
    }
    bool ok = true;
    JsonVisitFields(out, [&](const char* key, auto& field) {
        if (!ok) {
            return;
        }
        if (const JsonValue* member = value.Find(key)) {
            ok = Fill(*member, field);
        }
    });
    return ok;
}

// Fills out from value; a null value keeps out as it is.
template <class T>
bool Fill(const JsonValue& value, T& out) {
    if (value.IsNull()) {
        return true;
    }
    if constexpr (std::same_as<T, std::string>) {
        if (!value.IsString()) {
            return false;
        }
        out = value.AsString();
        return true;
    } else if constexpr (std::same_as<T, bool>) {
        if (!value.IsBool()) {
            return false;
        }
        out = value.AsBool();
        return true;
    } else if constexpr (Integer<T>) {
        return FillInteger(value, out);
    } else if constexpr (std::floating_point<T>) {
        if (!value.IsNumber()) {
            return false;
        }
        double d = value.AsDouble();
        T narrowed = static_cast<T>(d);
        if (std::isfinite(d) && !std::isfinite(narrowed)) {
            return false;
        }
        out = narrowed;
        return true;
    } else if constexpr (std::same_as<T, JsonValue>) {
        out = value;
        return true;
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type inner = out ? *out : typename T::value_type{};
        if (!Fill(value, inner)) {
            return false;
        }
        out = std::move(inner);
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!value.IsArray()) {
            return false;
        }
        T items;
        items.reserve(value.AsArray().size());
        for (const JsonValue& item : value.AsArray()) {
            typename T::value_type element{};
            if (!Fill(item, element)) {
                return false;
            }
            items.push_back(std::move(element));
        }
        out = std::move(items);
        return true;
    } else if constexpr (IsTextMap<T>::value) {
        if (!value.IsObject()) {
            return false;
        }
        T entries;
        for (const JsonMember& member : value.AsObject()) {
            typename T::mapped_type element{};
            if (!Fill(member.value, element)) {
                return false;
            }
            entries.insert_or_assign(member.key, std::move(element));
        }
        out = std::move(entries);
        return true;
    } else if constexpr (Record<T>) {
        return FillRecord(value, out);
    } else {
        static_assert(sizeof(T) == 0, "this field type has no JSON mapping; declare it as text, a number, a record or a list");
        return false;
    }
}

template <class T>
void Write(JsonWriter& writer, const T& value) {
    if constexpr (std::same_as<T, std::string>) {
        writer.String(value);
    } else if constexpr (std::same_as<T, bool>) {
        writer.Bool(value);
    } else if constexpr (Integer<T>) {
        if constexpr (std::is_signed_v<T>) {
            writer.Integer(value);
        } else {
            writer.Unsigned(value);
        }
    } else if constexpr (std::same_as<T, float>) {
        writer.Float(value);
    } else if constexpr (std::floating_point<T>) {
        writer.Double(static_cast<double>(value));
    } else if constexpr (std::same_as<T, JsonValue>) {
        writer.Value(value);
    } else if constexpr (IsOptional<T>::value) {
        if (value) {
            Write(writer, *value);
        } else {
            writer.Null();
        }
    } else if constexpr (IsVector<T>::value) {
        writer.BeginArray();
        for (const auto& item : value) {
            Write(writer, static_cast<const typename T::value_type&>(item));
        }
        writer.EndArray();
    } else if constexpr (IsTextMap<T>::value) {
        writer.BeginObject();
        for (const auto& [key, item] : value) {
            writer.Key(key);
            Write(writer, item);
        }
        writer.EndObject();
    } else if constexpr (Record<T>) {
        writer.BeginObject();
        JsonVisitFields(value, [&](const char* key, const auto& field) {
            writer.Key(key);
            Write(writer, field);
        });
        writer.EndObject();
    } else {
        static_assert(sizeof(T) == 0, "this field type has no JSON mapping; declare it as text, a number, a record or a list");
    }
}

} // namespace json_detail

// Fills a record from a parsed object. On failure the record is unchanged.
template <json_detail::Record T>
bool MapRecord(const JsonValue& value, T& out) {
    T filled = out;
    if (!json_detail::FillRecord(value, filled)) {
        return false;
    }
    out = std::move(filled);
    return true;
}

// Parses text and fills a default T from it. T is usually a record; lists and
// plain values work too. A top-level null fails: a reply of null is no value.
template <class T>
std::optional<T> FromJson(std::string_view text) {
    std::optional<JsonValue> parsed = JsonValue::Parse(text);
    if (!parsed || parsed->IsNull()) {
        return std::nullopt;
    }
    T out{};
    if (!json_detail::Fill(*parsed, out)) {
        return std::nullopt;
    }
    return out;
}

// Compact JSON text of a record (or any value the mapper knows), fields in
// declaration order; an empty optional writes null.
template <class T>
std::string ToJson(const T& value) {
    JsonWriter writer;
    json_detail::Write(writer, value);
    return writer.Take();
}

} // namespace platform
