#pragma once

/*
 * Epochs: the published seed chains of the round games (table
 * `fairness_epochs`).
 *
 * An epoch covers `rounds` consecutive round ids of one game from
 * `first_round`. It is made, with a random chain secret, when the first round
 * it covers is made (before that round's betting opens), and published at
 * once: game, number, first round, length, the chain's head, the delay and
 * salt rule of its stream keys and the time, as a fixed text signed with the
 * server's Ed25519 key. A row is only ever inserted; the secret stays on the
 * server and each round's seed is revealed with its result as before.
 *
 * Round r of an epoch uses the chain's link j = r - first_round + 1, so a
 * round's `hash` is the seed of the round before it and the first round's is
 * the head. In development mode with a development seed there are no epochs:
 * seeds stay derived from that seed (Fairness::NewSeed).
 */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/Statement.h"

namespace gameserver {

class Database;
struct ServerContext;
struct ServerConfig;

struct Epoch {
    std::string game;
    std::int64_t number = 0;
    std::int64_t firstRound = 0;
    std::int64_t rounds = 0;
    std::string headHex;
    // Sequential SHA-256 iterations of a round's stream key (0: the key is
    // the seed itself).
    std::int64_t delay = 0;
    std::string saltRule;
    std::int64_t publishedAt = 0;  // milliseconds since the epoch
    std::string publicKeyHex;
    std::string signatureHex;

    bool Covers(std::int64_t roundId) const { return roundId >= firstRound && roundId < firstRound + rounds; }
    // The chain link of a round (1 for the first round).
    std::int64_t LinkOf(std::int64_t roundId) const { return roundId - firstRound + 1; }
    // The exact text the signature is over.
    std::string SignedText() const;
};

class Epochs {
public:
    // The salt rule of the epochs made now: no salt, the stream key is the
    // round's seed.
    static constexpr const char* kSaltRule = "none";

    // Loads (or, outside development mode, makes) the signing key into
    // `server.epochSigningKey`; false with `error` when it cannot.
    static bool LoadSigningKey(ServerContext& server, std::string& error);
    // The public half of a 64-byte Ed25519 secret key, hex.
    static std::string PublicKeyHex(std::string_view secretKey);

    // The seed of a new round: its epoch's chain link (the epoch is made and
    // published when none covers the round yet), or the development seed's
    // derivation. Nothing on database trouble.
    static std::optional<std::string> SeedFor(const ServerContext& server, Database& database, std::string_view game,
                                              std::int64_t roundId);

    // Row: the epoch of `game` covering `roundId`; Done: none does.
    static Statement::Result Covering(Database& database, std::string_view game, std::int64_t roundId, Epoch& epoch);
    // Row: the game's latest epoch; Done: it has none.
    static Statement::Result Latest(Database& database, std::string_view game, Epoch& epoch);

    // True when `signatureHex` signs the epoch's text under `publicKey` (raw
    // 32 bytes).
    static bool SignatureHolds(const Epoch& epoch, std::string_view publicKey);
};

}  // namespace gameserver
