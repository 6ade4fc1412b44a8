#pragma once
// WalletPanels: the wallet's pieces as a scene places them, in the client's
// look (dark panels, gold figures). Each builder creates its nodes under the
// given parent, wires the behaviour as the main scene needs it and returns
// it; call them inside Engine::Build so everything is wired before the first
// activation. Paths below the parent:
//
//   WalletManager                    the loader (put it under a persistent root)
//   <name>/{Coin,Caption,Amount}     a balance label; Counter on Amount
//   Safe/Panel/{Title,Balances,Amount,Into,Out,SafeArrow,OutArrow,Save,Close}
//                                    the safe popup (hidden until opened);
//                                    Balances holds a chips and a safe label

#include "platform/Math.h"
#include "uikit/UiKit.h"

#include <string>

namespace art {
class ArtLibrary;
}
namespace platform {
class Button;
class Node;
}
class Counter;
class SafePopup;
class WalletManager;

namespace wallet {

// Playable: deposit chips and winnings together (the game tables' figure).
enum class Balance { Chips, Winning, Bonus, Safe, Playable };

WalletManager* BuildWalletManager(platform::Node& parent);

Counter* BuildBalanceLabel(platform::Node& parent, const UiKit& kit, std::string name, std::string caption,
                           Balance balance, platform::Vec2 position, platform::Vec2 size = {420, 84});
// The four balances side by side, each a compact label: "Balance" (deposit
// chips), "Winnings", "Bonus", "Safe"; `position` is the row's centre.
void BuildBalanceRow(platform::Node& parent, const UiKit& kit, platform::Vec2 position);
// A narrow balance label for a row of them: the caption small above the
// amount ("<name>/Caption", "<name>/Amount").
Counter* BuildCompactBalance(platform::Node& parent, const UiKit& kit, std::string name, std::string caption,
                             Balance balance, platform::Vec2 position, platform::Vec2 size = {150, 84});

// The popup starts hidden; show its node to open it (it resets itself).
SafePopup* BuildSafePopup(platform::Node& parent, const UiKit& kit);
SafePopup* BuildSafePopup(platform::Node& parent, const art::ArtLibrary& art);

// The wallet screen's contents: Balances/{Chips,Winning,Bonus,Safe}, a note
// and the buttons that open the safe, a withdrawal and the history.
struct WalletButtons {
    platform::Button* safe;
    platform::Button* withdraw;
    platform::Button* history;
};
WalletButtons BuildWalletScreen(platform::Node& panel, const UiKit& kit);

} // namespace wallet
