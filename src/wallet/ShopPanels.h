#pragma once
// ShopPanels: the shop, the deposit forms, the withdrawal panel and the
// payment history as the main scene places them. Each builder creates its
// nodes, wires the behaviours and returns the main one; call them inside
// Engine::Build. Paths below the given parents:
//
//   <shop panel>/{PackCaption,Packs,Selection/{Amount,Bonus,Total}/Value,Buy}
//                                     packs (ShopChip buttons "Pack") and the
//                                     chosen pack's figures
//   <menu>/ShopManager                the shop's behaviour (always active)
//   <menu>/PayMethods/Panel/{Methods/Method,Close}
//                                     the method choice; each Method button
//                                     has Label and IconFrame/Icon
//   <menu>/PaymentWait/Panel/{Status,Hint,Address/{Field/Value,Copy},CheckAgain,Close}
//                                     waiting for a gateway payment; Address
//                                     shows when no browser could open it
//   <menu>/ManualDeposit/Panel/{Qr,UpiId,CopyUpi,Phone,Amount,BankName,
//        BankAccount,Ifsc,Utr,Photo,PhotoStatus,Screenshot,PhotoPath,LoadPath,
//        Submit,Close}                the manual deposit form
//   <menu>/Withdraw/Panel/{Winnings,Amount,Confirm,Close}, <menu>/WithDrawManager
//   <menu>/History/Panel/{Deposits,Withdrawals,Header,List/Rows,Close}
//                                     rows "Row" with Number, Amount, Id, Date,
//                                     Status
//   <services>/DeepLinks              the deep-link manager (persistent root)

#include "platform/Handle.h"
#include "uikit/UiKit.h"

#include <functional>

namespace platform {
class Node;
class Text;
}
class HistoryManager;
class ProcessDeepLinkMngr;
class ShopManager;
class WithDrawManager;

namespace wallet {

struct WalletButtons;

// `shopVeil` is the shop screen (hidden and shown by the menu), `shopPanel`
// its panel; the method choice and the manual form go under `menu`.
ShopManager* BuildShop(platform::Node& menu, platform::Node& shopVeil, platform::Node& shopPanel, const UiKit& kit);
// The shop screen's contents: the player's id, the packs (BuildShop) and the
// support caption with SupportList, an empty row for the support contacts.
// `onHidden` runs however the shop goes away.
struct ShopScreen {
    platform::Text* playerId;
    platform::Node* supportList;
};
ShopScreen BuildShopScreen(platform::Node& menu, platform::Node& shopVeil, platform::Node& shopPanel, const UiKit& kit,
                           std::function<void()> onHidden);
ProcessDeepLinkMngr* BuildDeepLinkManager(platform::Node& services);
// The popup starts hidden; OpenPopup shows it or the phone-binding panel.
WithDrawManager* BuildWithdrawPanel(platform::Node& menu, const UiKit& kit, platform::Handle<platform::Node> phoneBindPanel);
// The popup starts hidden with the deposit list chosen; showing it loads.
HistoryManager* BuildHistoryPanel(platform::Node& menu, const UiKit& kit);
// The safe, withdrawal and history popups under `menu`, opened by the wallet
// screen's buttons; a withdrawal without a bound phone opens `phoneBindPanel`.
void BuildWalletPopups(platform::Node& menu, const UiKit& kit, const WalletButtons& buttons,
                       platform::Handle<platform::Node> phoneBindPanel);

} // namespace wallet
