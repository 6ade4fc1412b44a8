#pragma once
// WheelAndTournamentPanels: the bonus wheel and the tournament screens as the
// promotions menu opens them, in the client's look. Call inside Engine::Build.
// Both popups start hidden. Paths below the parent:
//
//   BonusWheel                        the wheel popup (BonusWheel, SpinManager)
//     Panel/Wheel/Circle              the turning wheel; Sector<i>/Value labels
//     Panel/Side/Coins, Panel/Side/Delta, Panel/Side/Timer/Text
//     Panel/Side/FreeSpin, Panel/Side/PaidSpin, Panel/Close
//   Tournaments                       the tournament popup (TornamentManager)
//     Panel/Tabs/{Current,Tickets,Mine}          list toggles
//     Panel/Pages/Current/List/Content/Tournament buttons of the current tournaments
//     Panel/Pages/Tickets/List/Content/Row       MyTickData rows
//     Panel/Pages/Mine/List/Content/Row          myTornamentListData rows
//     Details                                    the detail panel (mainPanel):
//       Panel/Banner/{Game,Start,Prize,Fee,Players}    the second places
//       Panel/Facts/{Game,Id,Start,Prize,Fee,Players,Min,Max}/Value
//       Panel/Rewards/Content/Row (TornamentDeatilsRank), Panel/Ranking/Content/Row (TornamentData)
//       Panel/Register, Panel/Close
//     Panel/Close
//
// The wheel waits three hours between free spins, the server's interval.

#include "uikit/UiKit.h"

namespace platform {
class Node;
}
class BonusWheel;
class TornamentManager;

namespace promo {

BonusWheel* BuildBonusWheel(platform::Node& parent, const UiKit& kit);
TornamentManager* BuildTournaments(platform::Node& parent, const UiKit& kit);

} // namespace promo
