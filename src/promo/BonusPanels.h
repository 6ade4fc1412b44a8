#pragma once
// BonusPanels: the daily bonus calendar and the refer-and-earn screen as a
// scene places them, in the client's look, and the promotions menu that
// opens them. Call inside Engine::Build. Both popups start hidden and load
// their data the first time they are shown. Paths below the parent:
//
//   DailyBonus                        the calendar popup (DailyBounsManager)
//     Panel/Days/Day<i>               day buttons, from the server's list:
//                                     Coin, Day, Amount, Claimed (mark)
//     Panel/Close
//   ReferEarn                         the refer-and-earn popup (ReferAndEarn)
//     Panel/Summary/{Total,Current,Yesterday}/Amount, Panel/Summary/Claim
//     Panel/Tabs/{Invite,Team,Ranking,Records,MyRecords}   list toggles
//     Panel/Pages/Invite              Preview, WhatsApp, Share, Copy,
//                                     Levels (ReferWinManager; Header, Level<k>)
//     Panel/Pages/{Team,Ranking,Records,MyRecords}/List/Content/Row
//     Panel/Pages/MyRecords/Range     the duration selector (BounsPanelReset):
//                                     Label, Choices/{Last7Days,LastMonth}
//     Panel/Close
//
// BuildPromotionsMenu adds the DailyBonus, ReferEarn, BonusWheel and
// Tournaments buttons to a menu panel and builds their popups under
// popupParent (the last two in WheelAndTournamentPanels).

#include "uikit/UiKit.h"

namespace platform {
class Node;
}
class DailyBounsManager;
class ReferAndEarn;

namespace promo {

DailyBounsManager* BuildDailyBonus(platform::Node& parent, const UiKit& kit);
ReferAndEarn* BuildReferAndEarn(platform::Node& parent, const UiKit& kit);
void BuildPromotionsMenu(platform::Node& menuPanel, platform::Node& popupParent, const UiKit& kit);

} // namespace promo
