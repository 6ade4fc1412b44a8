#pragma once

/*
 * SpinWheel: the bonus wheel. The server draws every free spin.
 *
 * The sector prizes are the setting `spin.prizes` (whole chips, comma
 * separated, in wheel order). Each draw is a row of `spin_draws` with a
 * 32-byte seed made before the spin, whose commitment `hash` the wheel's
 * state shows; the sector is uniform(sectors) of the fairness stream
 * "bonus_wheel:<draw id>:<i>", and the seed is published with the result.
 * A spin may carry the player's `client_seed` (64 hex digits); the stream is
 * then keyed by Fairness::MixedKey(seed, client seed, draw id), so neither the
 * server (committed first) nor the player (seed sent blind) steers it.
 * `promo/spin` draws at most once per `spin.interval_seconds` (3 hours) per
 * player: the player's `spin_players` row is moved on by a conditional upsert
 * in the drawing transaction, so racing spins draw once. A drawn spin stays
 * open until `Wallet/spin_winning` credits exactly its prize to the bonus
 * balance, once; a spin asked for while one is open answers that one again.
 */

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class SpinWheel {
public:
    static constexpr std::int64_t kDefaultIntervalSeconds = 3 * 3600;
    static constexpr const char* kGame = "bonus_wheel";

    static Reply Values(const ServerContext& server, Database& database, const Form& form);
    // Whether a free spin is due, the seconds until the next one and the
    // commitment of the next draw.
    static Reply State(const ServerContext& server, Database& database, const Form& form);
    static Reply Spin(const ServerContext& server, Database& database, const Form& form);
    static Reply Win(const ServerContext& server, Database& database, const Form& form);

    // The sector prizes in whole chips, in wheel order (malformed entries of
    // the setting are left out).
    static std::vector<std::int64_t> Prizes(Database& database);
    // The sector a draw's seed picks among `sectors`, with the player's
    // client seed (hex, may be empty) mixed in and the draw id as the nonce.
    static std::int64_t SectorOf(const std::string& seed, std::int64_t drawId, std::int64_t sectors,
                                 std::string_view clientSeedHex = {});
};

}  // namespace gameserver
