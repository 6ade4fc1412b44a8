#pragma once
// ProtectionPanels: the player-protection screens in the client's look, as
// the main scene places them. Call inside Engine::Build. Paths below the
// parent:
//
//   RoundHistory                    the recall popup (RecallScreen), hidden:
//     Panel/{DragonTiger,Aviator,FunTarget}   game tabs
//     Panel/List/Rows/Row            rows (RecallRow): Round, Time, Bets, Stake,
//                                    Payout, Result, Verify, Verdict
//     Panel/{Page,Empty,Newest,Older,Close}
//   Limits                          the limits popup (LimitsScreen), hidden:
//     Panel/{Daily,Weekly,Monthly}   fields, with "<name>Info" under each
//     Panel/Every15..Every120        reality-check interval chips
//     Panel/{Save,Close}
//   TakeABreak                      the self-exclusion popup (BreakScreen), hidden:
//     Panel/Choose/{Days1,Days7,Days30,Days180,Continue}
//     Panel/Confirm/{Text,Confirm,Back}
//     Panel/{Status,Close}
//   ClientSeed                      the client seed popup (ClientSeedScreen),
//                                   hidden; opened by "ClientSeed" in `settings`
//   RealityCheck                    the modal (RealityCheck), hidden:
//     Panel/{Played,Net,KeepPlaying,LogOut}

#include "uikit/UiKit.h"

#include <functional>

namespace platform {
class Node;
}

namespace protection {

class BreakScreen;
class ClientSeedScreen;
class LimitsScreen;
class RealityCheck;
class RecallScreen;

RecallScreen* BuildHistoryScreen(platform::Node& parent, const UiKit& kit);
LimitsScreen* BuildLimitsScreen(platform::Node& parent, const UiKit& kit);
BreakScreen* BuildBreakScreen(platform::Node& parent, const UiKit& kit);
// The popup goes under `parent`, its opening button into `settings`.
ClientSeedScreen* BuildClientSeedPanel(platform::Node& parent, platform::Node& settings, const UiKit& kit);
// The behaviour sits on the parent so that it keeps counting while the
// modal is hidden; the modal is its own node under the parent.
RealityCheck* BuildRealityCheck(platform::Node& parent, const UiKit& kit, std::function<void()> logOut);

} // namespace protection
