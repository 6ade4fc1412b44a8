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
 *
 * A round's stream key also takes the epoch's salt, unknown when the chain
 * was made: the digest of the players' seeds counted in the S rounds before
 * its first round (S = the salt window over the game's nominal round
 * length), named by the signed rule "contributions:<first>-<last>". So an
 * epoch is published S rounds ahead, as the window's first round is made,
 * and its salt is fixed (table `fairness_salts`) once the window's last
 * round has closed, before any round of the epoch is drawn. A game's first
 * epoch (or the first after a long absence) starts S rounds after the round
 * that makes it; the rounds in between have seeds of their own, no epoch
 * and no salt.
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

    // The rounds whose players' seeds make the salt (empty when last < first).
    std::int64_t SaltFirst() const;
    std::int64_t SaltLast() const;
    bool Covers(std::int64_t roundId) const { return roundId >= firstRound && roundId < firstRound + rounds; }
    // The chain link of a round (1 for the first round).
    std::int64_t LinkOf(std::int64_t roundId) const { return roundId - firstRound + 1; }
    // The exact text the signature is over.
    std::string SignedText() const;
};

// What a round's stream key is made with, besides its seed and digest.
struct KeyRule {
    // False while the covering epoch's salt cannot be fixed yet.
    bool ready = false;
    std::string saltHex;
    std::int64_t delay = 0;
};

class Epochs {
public:
    // The salt rule's prefix: "contributions:<first round>-<last round>".
    static constexpr const char* kSaltRule = "contributions:";

    // Picks D (`server.fairnessDelay`): measured so that it takes the
    // configured time on one core, a fixed development value, or 1 with a
    // development seed; false with `error` for settings out of bounds.
    static bool ChooseDelay(ServerContext& server, std::string& error);
    // Delays of at most this many iterations (a few milliseconds) may run on
    // a request's worker; longer ones only on the game's runner.
    static constexpr std::int64_t kInlineDelay = 10'000;
    // The fixed salt of development mode with a seed: the empty list's digest.
    static std::string DevelopmentSaltHex();

    // The key rule of round `roundId` at its close: its epoch's salt (fixed
    // now when its window has closed) and delay; no salt and this server's
    // delay for a round no epoch covers. Nothing on database trouble.
    static std::optional<KeyRule> KeyRuleFor(const ServerContext& server, Database& database, std::string_view game,
                                             std::int64_t roundId);
    // Row: the epoch's fixed salt (hex) and its list (a JSON array); Done:
    // not fixed yet.
    static Statement::Result Salt(Database& database, const Epoch& epoch, std::string& saltHex,
                                  std::string& contributions);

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
