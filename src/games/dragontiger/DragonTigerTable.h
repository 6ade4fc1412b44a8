#pragma once
// DragonTigerTable: the Dragon Tiger screen as the lobby spawns it from its
// template. The builder creates the table under the given parent, wires
// DTcontroller, BetManager and the decorative pieces, and returns the
// screen's root; call it inside Engine::Build. Leaving (the Back button)
// calls `onBack`, which discards the screen. Paths below the root
// ("DragonTiger"):
//
//   Back                        leaves the table
//   Header/{Title,Balance/Amount,ServerTime,Api}
//   Strip/Slot<0..9>            the result strip, newest on the left
//   Cards/{DragonCard/Face,TigerCard/Face,Timer/Text,Dragon,Tiger}
//   Sides/{Dragon,Tie,Tiger}/{Title,Total,Mine/Amount,Chips}
//                               a side is a button: it bets the chosen chip
//   Seats/Seat<0..5>/{Avatar,Name,Chips,Flash}
//   ChipBar/Content/<chip buttons>
//   Fairness                    the round's commitment and seed in small print
//   Blocker                     blocks the table while betting is closed
//   Popups/{PlaceBet,StopBet,GameStart}, NoBalance/Box/Message,
//   DragonWin, TigerWin         the winning-side animations

#include "uikit/UiKit.h"

#include <functional>

namespace platform {
class Node;
}

namespace dragontiger {

platform::Node* BuildTable(platform::Node& parent, const UiKit& kit, std::function<void()> onBack);

} // namespace dragontiger
