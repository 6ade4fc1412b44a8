#pragma once
// IdempotentRequests: which requests move money or change a player's state,
// so that each player action sends them with an `Idempotency-Key` header, a
// fresh random id. A server that sees the same key twice from one player (or,
// for the requests made without a session, for one phone) answers the first
// reply again instead of acting twice; servers that do not know the header
// ignore it. ServerRequest sends a keyed request that got no answer once more
// with the same key.
//
// Paths are matched after the base address, exactly as the catalogue spells
// them; ServerRequest::MakePost adds the header, so every feature's requests
// get it by their path alone. A new state-changing endpoint is one more line
// in the list in IdempotentRequests.cpp.

#include <string>
#include <string_view>

class IdempotentRequests {
public:
    static constexpr const char* kHeader = "Idempotency-Key";

    // Whether a request to `url` (base address + path) changes state.
    static bool ChangesState(std::string_view url);
    // A new random key (a version-4 GUID in text).
    static std::string NewKey();
};
