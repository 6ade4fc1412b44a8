#pragma once

/*
 * Fairness: how every game result is drawn, so that a player can check it.
 *
 * The result is a fixed function of the round's server seed, the game's name
 * and the round id, drawn from the seed's random stream (base/Seeds, whose
 * seeds, commitments and stream Fairness carries: `Fairness::Stream` is
 * `Seeds::Stream`). server/README.md states the formulas and a worked
 * example.
 *
 * A round's stream key is not its seed itself: it is
 * Delay(HMAC-SHA256(seed, salt ‖ M)), where M is the digest of the players'
 * seeds counted in the round (ListDigest), the salt is its epoch's, and Delay
 * is D sequential SHA-256 iterations that take longer than the 2 s in which
 * players' seeds count, so nobody knows a result before betting closes.
 */

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Seeds.h"

namespace gameserver {

class Fairness : public Seeds {
public:
    // M: SHA-256 over the raw 32-byte values of `sortedHex` (lower-case hex,
    // sorted) laid end to end; the empty list's is SHA-256 of nothing.
    static std::string ListDigest(const std::vector<std::string>& sortedHex);
    // `iterations` times SHA-256 of the previous value, from `bytes`; empty
    // when `stop` is set meanwhile (a server shutting down).
    static std::string Delay(std::string bytes, std::int64_t iterations, const std::atomic<bool>* stop = nullptr);
    // A round's stream key: Delay(HMAC-SHA256(key = seed, message = salt ‖
    // digest), delay), all raw bytes (the salt may be empty).
    static std::string StreamKey(std::string_view seed, std::string_view salt, std::string_view digest,
                                 std::int64_t delay, const std::atomic<bool>* stop = nullptr);
    // The iterations that take about `targetMs` on this core, measured.
    static std::int64_t MeasureDelay(std::int64_t targetMs);
    // The stream key of a development round no player sent a seed to: the
    // derived seed with the fixed salt (the empty list's digest) and M of the
    // empty list, D = 1. Tests and benchmarks know results ahead by it.
    static std::string DevelopmentStreamKey(std::string_view developmentSeed, std::string_view game,
                                            std::int64_t roundId);

    // Dragon Tiger ("dragon_tiger"): the card ids 1..52 shuffled by
    // Fisher-Yates from the end (j = uniform(i + 1) for i = 51 .. 1).
    // Dragon's card is deck[0], Tiger's deck[1].
    static std::array<int, 52> ShuffledDeck(std::string_view seed, std::string_view game, std::int64_t roundId);
    // Fun Target ("fun_target"): uniform(10).
    static int FunTargetNumber(std::string_view seed, std::int64_t roundId);
    // Aviator ("aviator"): u = first 52 bits of the stream / 2^52; the crash
    // point is max(1.00, floor(100 × (1 − e) / (1 − u)) / 100). Answered in
    // hundredths (at least 100).
    static std::int64_t AviatorCrashHundredths(std::string_view seed, std::int64_t roundId, double houseEdge);
};

}  // namespace gameserver
