#pragma once

/*
 * Fairness: how every game result is drawn, so that a player can check it.
 *
 * The result is a fixed function of the round's server seed, the game's name
 * and the round id, drawn from the seed's random stream (base/Seeds, whose
 * seeds, commitments and stream Fairness carries: `Fairness::Stream` is
 * `Seeds::Stream`). server/README.md states the formulas and a worked
 * example.
 */

#include <array>
#include <cstdint>
#include <string_view>

#include "base/Seeds.h"

namespace gameserver {

class Fairness : public Seeds {
public:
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
