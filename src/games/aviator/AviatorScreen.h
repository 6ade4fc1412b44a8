#pragma once
// AviatorScreen: builds the Aviator screen under a parent and wires its
// behaviours as the lobby's game template needs it; call it inside
// Engine::Build. Paths below the screen ("Aviator"):
//
//   Back                                    the way back to the lobby
//   Header/{Logo,Title,Balance}             the chips balance
//   Results/Result<i>/Text                  the previous crash points
//   Flight                                  the sky (clipped), with Stars,
//     VAxis/LineV, HAxis/LineH              the scrolling axes and labels,
//     Trail, Rocket (RocketMover), Target, IdleRocket (with its DrawPath),
//     Multiplier, Waiting/{StartText,BgBar,FillerBar,Timer}
//   Controls/Chips                          the chip buttons (from the server)
//   Controls/Panel<n>, n = 1, 2             a bet panel each: BetAmount (the
//                                           stacked bet), Bet (ShineEffect;
//                                           Label, Highlight), AutoCashOut/
//                                           {Down,Field,Up}, CashOut, AutoBet
//   AutoBetPopup                            a panel's automatic betting
//   LiveBets, LiveBetsButton                the period's bets and the day's top wins
//   Win1, Win2                              the win panels (Amount first)
//   Hash                                    the period's commitment

#include "uikit/UiKit.h"

#include <functional>

namespace platform {
class Node;
}
class AviatorManager;

namespace aviator {

// The flight area's size and the rocket's target point in it.
inline constexpr platform::Vec2 kFlightSize{1860, 580};
inline constexpr platform::Vec2 kTargetPoint{1500, 411};

AviatorManager* BuildAviatorScreen(platform::Node& parent, const UiKit& kit, std::function<void()> onBack);

} // namespace aviator
