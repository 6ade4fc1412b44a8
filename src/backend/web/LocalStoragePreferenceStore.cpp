/*
 * Keeps each preference as one localStorage item whose name is the prefix plus the key. Write
 * encodes the value as text with a type letter in front, and Read decodes it back to the same
 * type. Failures in storage come back as false or nullopt through the storage functions.
 */
#include "backend/web/LocalStoragePreferenceStore.h"

#include "backend/web/BrowserStorage.h"
#include "platform/std/FloatChars.h"

#include <charconv>
#include <cmath>

namespace web {

LocalStoragePreferenceStore::LocalStoragePreferenceStore(std::shared_ptr<platform::CredentialStore> credentials,
                                                         std::string prefix)
    : PreferenceStore(std::move(credentials)), prefix_(std::move(prefix)) {}

// The integer 7 becomes "i:7" and the text abc becomes "s:abc".
std::string LocalStoragePreferenceStore::Encode(const platform::PreferenceValue& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return "i:" + std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) {
        char buffer[32];
        auto end = platform::ToChars(buffer, buffer + sizeof buffer, *f).ptr;
        // The string is built from the range up to the end pointer, so no terminating zero is
        // needed.
        return "f:" + std::string(buffer, end);
    }
    return "s:" + std::get<std::string>(value);
}

// Splits at the second character only, so "s:a:b" gives the text a:b, and "s:" is a valid empty
// text.
std::optional<platform::PreferenceValue> LocalStoragePreferenceStore::Decode(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    std::string_view body = text.substr(2);
    const char* first = body.data();
    const char* last = first + body.size();
    switch (text[0]) {
    case 'i': {
        int32_t value = 0;
        auto [end, error] = std::from_chars(first, last, value);
        // The number must fill the whole body: "i:12x" and "i:" are refused, and so is
        // "i:3000000000", which does not fit 32 bits.
        if (error != std::errc() || end != last || body.empty()) return std::nullopt;
        return platform::PreferenceValue(value);
    }
    case 'f': {
        float value = 0;
        auto [end, error] = platform::FromChars(first, last, value);
        if (error != std::errc() || end != last || body.empty()) return std::nullopt;
        return platform::PreferenceValue(value);
    }
    case 's': return platform::PreferenceValue(std::string(body));
    default: return std::nullopt;
    }
}

std::optional<platform::PreferenceValue> LocalStoragePreferenceStore::Read(std::string_view key) const {
    auto text = storage::Get(prefix_ + std::string(key));
    if (!text) return std::nullopt;
    // Text that does not decode looks the same to the caller as a missing key.
    return Decode(*text);
}

bool LocalStoragePreferenceStore::Write(std::string_view key, const platform::PreferenceValue& value) {
    return storage::Set(prefix_ + std::string(key), Encode(value));
}

bool LocalStoragePreferenceStore::Erase(std::string_view key) { return storage::Remove(prefix_ + std::string(key)); }

// Limited to the prefix, so the page's other items stay.
bool LocalStoragePreferenceStore::EraseAll() { return storage::RemovePrefix(prefix_); }

} // namespace web
