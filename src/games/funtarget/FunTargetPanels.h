#pragma once
// FunTargetPanels: the Fun Target screen as the lobby spawns it, in the
// client's look, with its behaviours wired. Call inside Engine::Build. Paths
// below the returned root "FunTarget":
//
//   Header/{Home,Title,Balance/Amount}   back to the lobby; the chips balance
//   Timer/Text, Status                   countdown; whether bets are taken
//   LastResults/Result<i>/Text           last ten winning numbers, newest first
//   Wheel/{Disc,Pointer,Particles}       the wheel (NumberWheel on Wheel)
//   Numbers/Number<n>/{Label,Bet}        the ten number buttons, the chips bet
//   Chips/Chip<v>/Outline                chip buttons by value, the highlight
//   Totals/{TotalBet,Bets,Win}/Amount    the three FunTargetCounter labels
//   Commitment                           the round's hash (FunTargetCommitment)
//
// closeGame is what Home does: the lobby discards the screen.

#include "uikit/UiKit.h"

#include <array>
#include <functional>

namespace platform {
class Node;
}

namespace funtarget {

// The chip values offered, left to right; the first is chosen at the start.
inline constexpr std::array<int, 6> kChipValues = {10, 20, 50, 100, 500, 1000};

// Each sector's prize for the wheel's own tally. Every prize is at least the
// spin cost (300), so the tally never falls below the cost and no round's
// spin is ever refused; a smaller prize could drain it over many rounds.
inline constexpr std::array<int, 10> kWheelPrizes = {300, 350, 300, 400, 300, 500, 300, 350, 300, 450};

platform::Node* BuildFunTargetScreen(platform::Node& parent, const UiKit& kit, std::function<void()> closeGame);

} // namespace funtarget
