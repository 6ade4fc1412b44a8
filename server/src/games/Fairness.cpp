#include "games/Fairness.h"

#include <cmath>
#include <utility>

namespace gameserver {

std::array<int, 52> Fairness::ShuffledDeck(std::string_view seed, std::string_view game, std::int64_t roundId)
{
    std::array<int, 52> deck{};
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i + 1;
    Stream stream(seed, game, roundId);
    for (std::uint32_t i = 51; i >= 1; --i)
        std::swap(deck[i], deck[stream.Uniform(i + 1)]);
    return deck;
}

int Fairness::FunTargetNumber(std::string_view seed, std::int64_t roundId)
{
    Stream stream(seed, "fun_target", roundId);
    return static_cast<int>(stream.Uniform(10));
}

std::int64_t Fairness::AviatorCrashHundredths(std::string_view seed, std::int64_t roundId, double houseEdge)
{
    Stream stream(seed, "aviator", roundId);
    std::uint64_t first = 0;
    for (int i = 0; i < 8; ++i)
        first = (first << 8) | stream.NextByte();
    double u = static_cast<double>(first >> 12) / 4503599627370496.0;  // 2^52
    double point = std::floor(100.0 * (1.0 - houseEdge) / (1.0 - u));
    return point < 100.0 ? 100 : static_cast<std::int64_t>(point);
}

}  // namespace gameserver
