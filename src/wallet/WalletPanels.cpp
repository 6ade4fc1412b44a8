/*
 * Builds the balance displays, the wallet screen and the safe popup. Each balance display is a
 * panel whose amount text carries a Counter, and flags on that Counter select which balance it
 * shows. The safe popup works in two steps: a direction button tells SafePopup which way the chips
 * go, then Save or submitting the amount field asks it to act. BuildWalletScreen only creates its
 * three buttons and returns them, so that the popups they open can be connected separately.
 */
#include "wallet/WalletPanels.h"

#include "art/ArtLibrary.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "wallet/Counter.h"
#include "wallet/SafePopup.h"
#include "wallet/WalletManager.h"

using platform::Handle;
using platform::Node;
using platform::Vec2;

namespace wallet {

WalletManager* BuildWalletManager(Node& parent) {
    return parent.CreateChild("WalletManager")->AddComponent<WalletManager>();
}

Counter* BuildBalanceLabel(Node& parent, const UiKit& kit, std::string name, std::string caption, Balance balance,
                           Vec2 position, Vec2 size) {
    Node* panel = kit.Panel(&parent, std::move(name), position, size, "input_field");
    // The parts are placed from the panel's edges, so they follow its size. For 520 by 84 the coin
    // is 60 units wide and centred at -220, the caption spans -185 to -35 and the amount spans 55
    // to 245. A much narrower panel would make the caption and the amount overlap.
    kit.Icon(panel, "Coin", "coin", {-size.x / 2 + 40, 0}, {size.y - 24, size.y - 24})->raycastTarget = false;
    UiKit::Label(panel, "Caption", std::move(caption), {-size.x / 2 + 150, 0}, {150, 40}, 24, UiKit::kMuted);
    platform::Text* amount =
        UiKit::Label(panel, "Amount", "0", {size.x / 2 - 110, 0}, {190, size.y - 20}, 36, UiKit::kGold, true);
    amount->alignment = platform::TextAnchor::MiddleRight;
    amount->autoSize = true;
    amount->fontSizeMin = 18;
    amount->fontSizeMax = 36;
    auto* counter = amount->node().AddComponent<Counter>();
    // At most one flag is true. Balance::Chips has no flag of its own: it is the case in which all
    // four are false.
    counter->showWinningBalanece = balance == Balance::Winning;
    counter->showbounsBalanece = balance == Balance::Bonus;
    counter->showfreeChipalanece = balance == Balance::Safe;
    counter->showPlayableBalance = balance == Balance::Playable;
    return counter;
}

// Puts the caption above the amount, for places too narrow for BuildBalanceLabel. It sets three
// flags and leaves showPlayableBalance untouched, so use it for chips, winnings, bonus and safe.
Counter* BuildCompactBalance(Node& parent, const UiKit& kit, std::string name, std::string caption, Balance balance,
                             Vec2 position, Vec2 size) {
    Node* panel = kit.Panel(&parent, std::move(name), position, size, "input_field");
    UiKit::Label(panel, "Caption", std::move(caption), {0, size.y / 2 - 20}, {size.x - 12, 26}, 18, UiKit::kMuted);
    platform::Text* amount =
        UiKit::Label(panel, "Amount", "0", {0, -12}, {size.x - 16, size.y - 40}, 30, UiKit::kGold, true);
    amount->autoSize = true;
    amount->fontSizeMin = 14;
    amount->fontSizeMax = 30;
    auto* counter = amount->node().AddComponent<Counter>();
    counter->showWinningBalanece = balance == Balance::Winning;
    counter->showbounsBalanece = balance == Balance::Bonus;
    counter->showfreeChipalanece = balance == Balance::Safe;
    return counter;
}

void BuildBalanceRow(Node& parent, const UiKit& kit, Vec2 position) {
    struct Entry {
        const char* name;
        const char* caption;
        Balance balance;
    };
    const Entry entries[] = {{"Balance", "CHIPS", Balance::Chips},
                             {"Winnings", "WINNINGS", Balance::Winning},
                             {"Bonus", "BONUS", Balance::Bonus},
                             {"Safe", "SAFE", Balance::Safe}};
    // Subtracting 1.5 centres the four boxes on position.x: with a step of 155 they land at
    // -232.5, -77.5, 77.5 and 232.5 from it. Both the loop bound and the 1.5 depend on there being
    // four entries.
    for (int i = 0; i < 4; ++i)
        BuildCompactBalance(parent, kit, entries[i].name, entries[i].caption, entries[i].balance,
                            {position.x + 155.f * (static_cast<float>(i) - 1.5f), position.y});
}

SafePopup* BuildSafePopup(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "Safe", {1100, 760}, "SAFE");
    Node* panel = veil->Find("Panel");

    Node* balances = UiKit::Place(panel, "Balances", {0, 210}, {1000, 90});
    BuildBalanceLabel(*balances, kit, "Wallet", "WALLET", Balance::Chips, {-250, 0}, {460, 84});
    BuildBalanceLabel(*balances, kit, "Locked", "SAFE", Balance::Safe, {250, 0}, {460, 84});

    platform::InputField* amount = kit.Field(panel, "Amount", "Amount", "Whole chips", {0, 40}, 620,
                                             platform::InputField::ContentType::IntegerNumber);
    amount->characterLimit = 9;

    platform::Button* into = kit.Button(panel, "Into", "INTO SAFE", {-230, -90}, {380, 84}, "button_green");
    platform::Button* out = kit.Button(panel, "Out", "TAKE OUT", {230, -90}, {380, 84}, "button_blue");
    Node* safeArrow = &kit.Icon(panel, "SafeArrow", "wheel_pointer", {-230, -160}, {48, 48})->node();
    Node* outArrow = &kit.Icon(panel, "OutArrow", "wheel_pointer", {230, -160}, {48, 48})->node();
    platform::Button* save = kit.Button(panel, "Save", "Save", {160, -270}, {360, 96});
    platform::Button* close = kit.Button(panel, "Close", "CLOSE", {-240, -270}, {300, 96}, "button_dark");

    auto* popup = veil->AddComponent<SafePopup>();
    popup->amount = amount;
    popup->safearrow = safeArrow;
    popup->outarrow = outArrow;
    // Relies on the kit naming a button's caption node "Label"; the result of Find is used without
    // a test.
    popup->saveText = save->node().Find("Label")->GetComponent<platform::Text>();

    Handle<SafePopup> target(popup);
    Handle<Node> safeH(safeArrow), outH(outArrow);
    Handle<platform::Text> label(popup->saveText);
    // The direction buttons carry the indicator and label changes that go
    // with each direction.
    into->onClick.Subscribe([target, safeH, outH, label] {
        if (!target) return;
        // Direction 0 means into the safe, and 1, in the other button's callback, means out of it.
        // The callback stops early when the popup is gone, while each arrow and the label are
        // tested one by one.
        target->SetValue(0);
        if (safeH) safeH->SetActive(true);
        if (outH) outH->SetActive(false);
        if (label) label->text = "Save";
    });
    out->onClick.Subscribe([target, safeH, outH, label] {
        if (!target) return;
        target->SetValue(1);
        if (safeH) safeH->SetActive(false);
        if (outH) outH->SetActive(true);
        if (label) label->text = "Take Out";
    });
    // No direction is passed here, because SetValue has handed it over beforehand. The submit
    // event of the amount field makes the same call, so both ways of confirming act alike.
    save->onClick.Subscribe([target] {
        if (target) target->FreeOrUnfreezChips();
    });
    Handle<Node> veilH(veil);
    close->onClick.Subscribe([veilH] {
        if (veilH) veilH->SetActive(false);
    });
    amount->onSubmit.Subscribe([target](const std::string&) {
        if (target) target->FreeOrUnfreezChips();
    });
    veil->SetActive(false);
    return popup;
}

// The kit is a local that ends with this call. That works because the callbacks made by the other
// overload capture only handles and never the kit; one that kept a reference to it would be left
// dangling.
SafePopup* BuildSafePopup(Node& parent, const art::ArtLibrary& art) {
    const UiKit kit([&art](std::string_view name) { return art.Get(name); });
    return BuildSafePopup(parent, kit);
}

// The returned buttons have no click handlers yet. BuildWalletPopups attaches them, and until then
// pressing one opens nothing.
WalletButtons BuildWalletScreen(Node& panel, const UiKit& kit) {
    Node* figures = UiKit::Place(&panel, "Balances", {0, 95}, {1100, 200});
    BuildBalanceLabel(*figures, kit, "Chips", "CHIPS", Balance::Chips, {-280, 55}, {520, 84});
    BuildBalanceLabel(*figures, kit, "Winning", "WINNING", Balance::Winning, {280, 55}, {520, 84});
    BuildBalanceLabel(*figures, kit, "Bonus", "BONUS", Balance::Bonus, {-280, -55}, {520, 84});
    BuildBalanceLabel(*figures, kit, "Safe", "SAFE", Balance::Safe, {280, -55}, {520, 84});
    UiKit::Label(&panel, "Note", "Keep chips in the safe to set them aside from play.", {0, -35}, {1000, 50}, 30,
                 UiKit::kMuted);
    WalletButtons buttons{};
    buttons.safe = kit.Button(&panel, "Safe", "SAFE", {-370, -118}, {340, 90});
    buttons.withdraw = kit.Button(&panel, "Withdraw", "WITHDRAW", {0, -118}, {340, 90}, "button_green");
    buttons.history = kit.Button(&panel, "History", "HISTORY", {370, -118}, {340, 90}, "button_blue");
    return buttons;
}

} // namespace wallet
