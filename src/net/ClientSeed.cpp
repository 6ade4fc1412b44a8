/*
 * Reads, checks and replaces the one seed string stored under kKey. Both reading and setting pass
 * through Normalised, so damaged text in the store counts as no seed, and Current then turns to
 * Renew, which overwrites it. An empty string from either means there is no store or the write
 * failed.
 */
#include "net/ClientSeed.h"

#include <algorithm>

#include "net/GameAPIs.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/std/SecureRandom.h"
#include "platform/std/Sha256.h"

std::optional<std::string> ClientSeed::Normalised(std::string_view hex) {
    if (hex.size() != 64) return std::nullopt;
    std::string lower(hex);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return lower;
}

std::string ClientSeed::Current() {
    auto* store = GameAPIs::Store();
    if (!store) return {};
    if (auto kept = Normalised(store->GetString(kKey))) return *kept;
    return Renew();
}

bool ClientSeed::Set(std::string_view hex) {
    auto* store = GameAPIs::Store();
    auto seed = Normalised(hex);
    return store && seed && store->SetString(kKey, *seed);
}

std::string ClientSeed::Renew() {
    std::string bytes = platform::SecureRandom::Bytes(32);
    platform::Sha256::Digest digest{};
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    std::string hex = platform::Sha256::Hex(digest);
    auto* store = GameAPIs::Store();
    // A seed that could not be written is not handed out, because the next call to Current would
    // make a different one.
    if (!store || !store->SetString(kKey, hex)) return {};
    return hex;
}
