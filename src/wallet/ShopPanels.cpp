/*
 * Builds the node trees for buying chips, depositing by hand, withdrawing and viewing past
 * payments, and connects their buttons to the behaviours that do the work. A builder creates its
 * popup, fills the panel inside it, hands the widgets to the public fields of a behaviour,
 * subscribes the callbacks and leaves the popup hidden. Packs, payment methods and history rows
 * are not built up front; the behaviours receive template functions that make them on demand.
 * Callbacks capture handles and not raw pointers, because a subscription may still be there when
 * the node it refers to is gone. BuildShopScreen wraps BuildShop, and BuildWalletPopups wraps the
 * withdrawal and history builders together with the safe popup.
 */
#include "wallet/ShopPanels.h"

#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "shell/ScreenWiring.h"
#include "wallet/HistoryManager.h"
#include "wallet/HistoryObject.h"
#include "wallet/OpenManualPanel.h"
#include "wallet/PaymentWait.h"
#include "wallet/PickerController.h"
#include "wallet/ProcessDeepLinkMngr.h"
#include "wallet/SafePopup.h"
#include "wallet/ShopChip.h"
#include "wallet/ShopManager.h"
#include "wallet/ShopPanelScript.h"
#include "wallet/WalletPanels.h"
#include "wallet/WithDrawManager.h"

using platform::Handle;
using platform::Node;
using platform::Text;
using platform::TextAnchor;
using platform::Vec2;

namespace wallet {

namespace {

// Accepts any callable and moves it into the button's click event, so each button keeps its own
// captured handles. The button pointer is used without a null test, so callers must pass a button
// that exists.
template <class F>
void OnClick(platform::Button* button, F f) {
    button->onClick.Subscribe(std::move(f));
}

// Closing only deactivates the node, so the popup's tree and its subscriptions stay in place for
// the next opening. An empty handle is ignored.
void Hide(Handle<Node> node) {
    if (node) node->SetActive(false);
}

// Makes one blank pack button for the shop's chipTemplate. Its ShopChip holds the amount, the
// price and the selection frame, so the shop can fill a pack without searching for nodes by name.
// The number in the name is the parent's child count before the new node is added: in an empty row
// the first pack is Pack0 and the third is Pack2.
Node* BuildPackButton(Node& parent, const UiKit& kit) {
    // Numbered in list order, so each can be named by a path.
    Node* pack = UiKit::Place(&parent, "Pack" + std::to_string(parent.ChildCount()), {0, 0}, {190, 170});
    kit.Picture(pack, "button_dark", UiKit::kSlate);
    // The chosen pack's frame, shown by the shop.
    Node* selected = kit.Panel(pack, "Selected", {0, 0}, {198, 178}, "rounded");
    selected->GetComponent<platform::Image>()->color = platform::Color::Rgb(0xf5c542, 0.35f);
    // The frame is 198 by 178 around a button of 190 by 170, so it sticks out by 4 units on each
    // side. With raycasts off it is left out of pointer hits, and the clickable area stays that of
    // the button itself.
    selected->GetComponent<platform::Image>()->raycastTarget = false;
    selected->SetActive(false);
    kit.Icon(pack, "Coin", "coin", {0, 40}, {56, 56})->raycastTarget = false;
    Text* amount = UiKit::Label(pack, "Amount", "", {0, -14}, {170, 46}, 32, UiKit::kGold, true);
    // A long amount shrinks from 32 towards 18 to stay inside the 170 units of the label.
    amount->autoSize = true;
    amount->fontSizeMin = 18;
    amount->fontSizeMax = 32;
    Text* price = UiKit::Label(pack, "Price", "", {0, -56}, {170, 34}, 24, UiKit::kPale);
    auto* chip = pack->AddComponent<ShopChip>();
    chip->chipAmount = amount;
    chip->priceTxt = price;
    chip->selectedMark = selected;
    pack->AddComponent<platform::Button>();
    return pack;
}

// Makes one blank row for the shop's methodTemplate. Unlike a pack, it carries no behaviour that
// points to its parts, so whoever fills it has to reach the caption and the icon through their
// place in the tree. Keep the creation order of Label and IconFrame for that reason.
Node* BuildMethodButton(Node& parent, const UiKit& kit) {
    Node* method = UiKit::Place(&parent, "Method" + std::to_string(parent.ChildCount()), {0, 0}, {680, 104});
    kit.Picture(method, "button_dark", UiKit::kSlate);
    // First child: the caption; second child's first child: the icon.
    Text* caption = UiKit::Label(method, "Label", "", {60, 0}, {520, 70}, 36, UiKit::kPale, true);
    caption->alignment = TextAnchor::MiddleLeft;
    Node* frame = UiKit::Place(method, "IconFrame", {-270, 0}, {84, 84});
    kit.Icon(frame, "Icon", "coin", {0, 0}, {84, 84})->raycastTarget = false;
    method->AddComponent<platform::Button>();
    return method;
}

// A caption with its value to the right.
Text* Readout(Node* parent, std::string name, std::string caption, Vec2 position, float width = 560) {
    // The caption takes the left 200 units and the value the rest, without a gap or an overlap.
    // With a width of 820 the caption is centred at -310 and spans -410 to -210, while the value
    // is 620 wide, centred at 100, and spans -210 to 410.
    Node* row = UiKit::Place(parent, std::move(name), position, {width, 50});
    Text* left = UiKit::Label(row, "Caption", std::move(caption), {-width / 2 + 100, 0}, {200, 50}, 28, UiKit::kMuted);
    left->alignment = TextAnchor::MiddleLeft;
    Text* value = UiKit::Label(row, "Value", "", {100, 0}, {width - 200, 50}, 30, UiKit::kPale, true);
    value->alignment = TextAnchor::MiddleLeft;
    value->autoSize = true;
    value->fontSizeMin = 16;
    value->fontSizeMax = 30;
    return value;
}

// Returns the label of the number and not the box, since the number is what the shop's principal,
// bouns and newAmount fields point to. It reads 0 until something is written to it.
Text* Figure(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 position) {
    Node* box = kit.Panel(parent, std::move(name), position, {300, 110}, "input_field");
    UiKit::Label(box, "Caption", std::move(caption), {0, 28}, {280, 40}, 24, UiKit::kMuted);
    return UiKit::Label(box, "Value", "0", {0, -18}, {280, 56}, 40, UiKit::kGold, true);
}

Node* BuildHistoryRow(Node& parent, const UiKit& kit) {
    Node* row = UiKit::Place(&parent, "Row", {0, 0}, {1240, 64});
    kit.Picture(row, "input_field", UiKit::kSlate)->raycastTarget = false;
    struct Column {
        const char* name;
        float x, width;
    };
    // The centres and widths repeat the header table in BuildHistoryPanel, so a column moved here
    // must be moved there too, or the captions no longer line up. They are measured from the
    // middle of a 1240 wide row, which ends at -620 and 620: Number spans -600 to -520 and Status
    // spans 425 to 615.
    const Column columns[] = {{"Number", -560, 80}, {"Amount", -420, 160}, {"Id", -80, 480}, {"Date", 300, 260},
                              {"Status", 520, 190}};
    auto* object = row->AddComponent<HistoryObject>();
    // Must list the fields in the same order as the columns, because the loop pairs the two arrays
    // by index; the third entry, for example, puts the Id text into object->id. A new column needs
    // an entry in both arrays and a higher loop bound.
    Handle<Text>* targets[] = {&object->number, &object->amount, &object->id, &object->date, &object->status};
    for (size_t i = 0; i < 5; ++i) {
        Text* text = UiKit::Label(row, columns[i].name, "", {columns[i].x, 0}, {columns[i].width, 56}, 26, UiKit::kPale);
        text->autoSize = true;
        text->fontSizeMin = 14;
        text->fontSizeMax = 26;
        *targets[i] = text;
    }
    return row;
}

// A tab of the history: a switch that shows its caption and lights up when on.
platform::Toggle* Tab(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 position) {
    Node* tab = UiKit::Place(parent, std::move(name), position, {380, 84});
    kit.Picture(tab, "button_dark", UiKit::kSlate);
    Node* lit = UiKit::Place(tab, "Check", {0, 0}, {380, 84});
    kit.Picture(lit, "button_gold", UiKit::kGold)->raycastTarget = false;
    UiKit::Label(tab, "Label", std::move(caption), {0, 0}, {360, 70}, 32, UiKit::kPale, true);
    auto* toggle = tab->AddComponent<platform::Toggle>();
    // The toggle shows and hides this graphic with its state, so the gold picture covers the dark
    // one only while the tab is on.
    toggle->graphic = lit->GetComponent<platform::Image>();
    return toggle;
}

} // namespace

// One ShopManager is the hub: its fields receive the pack row, the method list, the waiting popup
// and the manual form, and the buttons call back into it through a handle. It sits on a child of
// menu and not on shopVeil, so hiding the shop screen or one of the popups does not deactivate it.
// The returned pointer refers to a component that lives with that child node.
ShopManager* BuildShop(Node& menu, Node& shopVeil, Node& shopPanel, const UiKit& kit) {
    auto* shop = menu.CreateChild("ShopManager")->AddComponent<ShopManager>();
    shop->shopPanel = &shopVeil;
    shopVeil.AddComponent<ShopPanelScript>()->shopManager = shop;

    UiKit::Label(&shopPanel, "PackCaption", "CHOOSE A PACK", {0, 268}, {800, 44}, 30, UiKit::kGold, true);
    Node* packs = UiKit::Place(&shopPanel, "Packs", {0, 160}, {1120, 150});
    auto* row = packs->AddComponent<platform::HorizontalLayoutGroup>();
    // Five packs need 5 * 190 + 4 * 22 = 1038 units and fit the row's 1120; a sixth would bring
    // the total to 1250.
    row->spacing = 22;
    row->childAlignment = TextAnchor::MiddleCenter;
    shop->ChipParent = packs;
    // The lambda keeps its own copy of the kit, because the shop calls it after BuildShop has
    // returned, when the caller's kit may no longer exist. The method and history row templates
    // copy it for the same reason.
    shop->chipTemplate = [kit](Node& where) { return BuildPackButton(where, kit); };

    Node* selection = UiKit::Place(&shopPanel, "Selection", {0, 20}, {1100, 110});
    shop->principal = Figure(kit, selection, "Amount", "PACK", {-360, 0});
    shop->bouns = Figure(kit, selection, "Bonus", "BONUS", {0, 0});
    shop->newAmount = Figure(kit, selection, "Total", "YOU GET", {360, 0});
    platform::Button* buy = kit.Button(&shopPanel, "Buy", "BUY CHIPS", {0, -92}, {420, 96}, "button_green");

    // The method choice.
    Node* methods = kit.Popup(&menu, "PayMethods", {900, 600}, "PAY WITH");
    Node* methodsPanel = methods->Find("Panel");
    Node* list = UiKit::Place(methodsPanel, "Methods", {0, 20}, {700, 340});
    auto* column = list->AddComponent<platform::VerticalLayoutGroup>();
    column->spacing = 18;
    column->childAlignment = TextAnchor::UpperCenter;
    shop->content = list;
    shop->methodTemplate = [kit](Node& where) { return BuildMethodButton(where, kit); };
    Handle<Node> methodsH(methods);
    OnClick(kit.Button(methodsPanel, "Close", "CLOSE", {0, -220}, {300, 90}, "button_dark"), [methodsH] { Hide(methodsH); });
    methods->SetActive(false);
    shop->paymenmtGatewayPanel = methods;
    Handle<ShopManager> shopH(shop);
    // The Buy button is connected only now because the callback needs the handle of the method
    // popup, which did not exist when the button was made. The click itself shows nothing; it
    // passes the popup to AddChipPopup and leaves the next step to the shop.
    OnClick(buy, [shopH, methodsH] {
        if (shopH) shopH->AddChipPopup(methodsH);
    });

    // Waiting for a gateway payment.
    Node* waitVeil = kit.Popup(&menu, "PaymentWait", {1100, 640}, "PAYMENT");
    Node* waitPanel = waitVeil->Find("Panel");
    auto* wait = waitVeil->AddComponent<PaymentWait>();
    // PaymentWait sits on the veil itself, so its panel field points back at its own node: hiding
    // that panel also deactivates the behaviour.
    wait->panel = waitVeil;
    wait->statusTxt = UiKit::Label(waitPanel, "Status", PaymentWait::kWaitingText, {0, 170}, {1000, 60}, 38,
                                   UiKit::kGold, true);
    UiKit::Label(waitPanel, "Hint", "Finish the payment on the gateway's page. Your chips arrive here by themselves.",
                 {0, 100}, {1000, 44}, 26, UiKit::kMuted);
    Node* addressBox = UiKit::Place(waitPanel, "Address", {0, -30}, {1000, 190});
    UiKit::Label(addressBox, "Caption", "No browser could open the payment page. Open this address in one:", {0, 60},
                 {980, 44}, 26, UiKit::kPale);
    Node* addressField = kit.Panel(addressBox, "Field", {0, 0}, {980, 64}, "input_field");
    Text* address = UiKit::Label(addressField, "Value", "", {0, 0}, {950, 56}, 22, UiKit::kPale);
    // Payment addresses can be long, so this text may shrink further than the form's other values,
    // from 22 down to 12, before it runs out of room in the field.
    address->autoSize = true;
    address->fontSizeMin = 12;
    address->fontSizeMax = 22;
    wait->addressTxt = address;
    platform::Button* copyAddress = kit.Button(addressBox, "Copy", "COPY ADDRESS", {0, -70}, {360, 76}, "button_blue");
    wait->addressBox = addressBox;
    // Hidden separately from the veil, so that opening the popup does not bring up the address
    // part along with it. The address text is still empty at this point; PaymentWait holds both
    // the box and the text.
    addressBox->SetActive(false);
    platform::Button* checkAgain = kit.Button(waitPanel, "CheckAgain", "CHECK AGAIN", {190, -220}, {340, 90}, "button_green");
    platform::Button* waitClose = kit.Button(waitPanel, "Close", "CLOSE", {-190, -220}, {300, 90}, "button_dark");
    Handle<PaymentWait> waitH(wait);
    OnClick(copyAddress, [waitH] {
        if (waitH) waitH->CopyAddress();
    });
    OnClick(checkAgain, [waitH] {
        if (waitH) waitH->CheckAgain();
    });
    // Close goes through Stop and not through Hide, so the waiting behaviour learns that the
    // player has left instead of merely becoming invisible.
    OnClick(waitClose, [waitH] {
        if (waitH) waitH->Stop();
    });
    waitVeil->SetActive(false);
    shop->paymentWait = wait;

    // The manual deposit form.
    Node* manual = kit.Popup(&menu, "ManualDeposit", {1560, 980}, "MANUAL DEPOSIT");
    Node* form = manual->Find("Panel");
    // The form's node gets a behaviour with a link to the shop, the same arrangement as
    // ShopPanelScript on the shop veil: both sit on nodes that are shown and hidden, while the
    // manager they point to stays active.
    manual->AddComponent<OpenManualPanel>()->shopManager = shop;
    shop->manualFormPanel = manual;

    UiKit::Label(form, "QrCaption", "SCAN TO PAY", {-480, 330}, {460, 44}, 28, UiKit::kGold, true);
    Node* qrFrame = kit.Panel(form, "QrFrame", {-480, 90}, {420, 420}, "input_field");
    platform::Image* qr = UiKit::Place(qrFrame, "Qr", {0, 0}, {380, 380})->AddComponent<platform::Image>();
    // A QR code has to keep its proportions to be readable, so a picture that is not square is
    // fitted inside the 380 by 380 area and not stretched to fill it.
    qr->preserveAspect = true;
    qr->raycastTarget = false;
    shop->QrImage = qr;
    shop->upiIdTxt = UiKit::Label(form, "UpiId", "", {-480, -160}, {460, 50}, 32, UiKit::kPale, true);
    platform::Button* copy = kit.Button(form, "CopyUpi", "COPY UPI ID", {-480, -240}, {340, 84}, "button_blue");

    UiKit::Label(form, "PayCaption", "PAY THIS AMOUNT, THEN SEND THE UTR", {250, 330}, {900, 44}, 28, UiKit::kGold, true);
    shop->userPhoneTxt = Readout(form, "Phone", "Phone", {250, 285}, 820);
    shop->amountTxt = Readout(form, "Amount", "Amount", {250, 240}, 820);
    shop->banckNameTxt = Readout(form, "BankName", "Bank", {250, 195}, 820);
    shop->bankaccountTxt = Readout(form, "BankAccount", "Account", {250, 150}, 820);
    shop->IfscIdTxt = Readout(form, "Ifsc", "IFSC", {250, 105}, 820);
    platform::InputField* utr = kit.Field(form, "Utr", "UTR number", "10 or more digits", {250, -20}, 820,
                                          platform::InputField::ContentType::IntegerNumber);
    // The field itself limits only the upper end, to 22 characters. The ten digits in the hint are
    // plain text and not a setting of the field.
    utr->characterLimit = 22;
    shop->UtrId = utr;

    Node* photoFrame = kit.Panel(form, "PhotoFrame", {-40, -200}, {180, 180}, "input_field");
    platform::Image* photo = UiKit::Place(photoFrame, "Photo", {0, 0}, {160, 160})->AddComponent<platform::Image>();
    photo->raycastTarget = false;
    // Nothing shows until a picture is chosen.
    photo->color = platform::Color::Clear();
    shop->uploadedImg = photo;
    // This label has two holders, the shop as photoUploadtxt and the picker as progressText. The
    // photo image is shared in the same way, as uploadedImg and imageRenderer. If one of these
    // widgets is replaced, both fields must follow, or the shop and the picker would work on
    // different ones.
    Text* photoStatus = UiKit::Label(form, "PhotoStatus", "Choose Photo", {380, -150}, {560, 50}, 28, UiKit::kPale);
    shop->photoUploadtxt = photoStatus;
    platform::Button* choose = kit.Button(form, "Screenshot", "CHOOSE SCREENSHOT", {280, -225}, {380, 80}, "button_blue");
    platform::InputField* path = kit.Field(form, "PhotoPath", "", "or type the picture's file path", {180, -320}, 580);
    platform::Button* loadPath = kit.Button(form, "LoadPath", "LOAD", {580, -320}, {180, 80}, "button_dark");

    platform::Button* submit = kit.Button(form, "Submit", "SUBMIT", {250, -420}, {360, 92}, "button_green");
    platform::Button* close = kit.Button(form, "Close", "CLOSE", {-480, -420}, {300, 92}, "button_dark");

    auto* picker = form->AddComponent<PickerController>();
    picker->progressText = photoStatus;
    picker->imageRenderer = photo;
    Handle<PickerController> pickerH(picker);
    Handle<platform::InputField> pathH(path);
    OnClick(choose, [pickerH] {
        if (pickerH) pickerH->OnPressShowPicker();
    });
    // One callback serves both the LOAD button and the submit event of the path field, and it
    // reads the field when it runs, not when it is subscribed. It is copied into the first
    // subscription and not moved, because the second still needs it.
    auto loadTyped = [pickerH, pathH] {
        if (pickerH && pathH) pickerH->LoadImage(pathH->GetText());
    };
    OnClick(loadPath, loadTyped);
    path->onSubmit.Subscribe([loadTyped](const std::string&) { loadTyped(); });
    OnClick(copy, [shopH] {
        if (shopH) shopH->CopyUPiID();
    });
    OnClick(submit, [shopH] {
        if (shopH) shopH->ManualPayemtRequest();
    });
    Handle<Node> manualH(manual);
    OnClick(close, [manualH] { Hide(manualH); });
    manual->SetActive(false);
    return shop;
}

// Adds the behaviour with no further wiring: it is given no widget, no callback and no link to the
// shop here.
ProcessDeepLinkMngr* BuildDeepLinkManager(Node& services) {
    return services.CreateChild("DeepLinks")->AddComponent<ProcessDeepLinkMngr>();
}

// The manager sits on its own node beside the popup and not on it, so it stays active while the
// popup is hidden and can be asked to open it. It receives both the popup and the phone-binding
// panel, since OpenPopup chooses between them.
WithDrawManager* BuildWithdrawPanel(Node& menu, const UiKit& kit, Handle<Node> phoneBindPanel) {
    auto* manager = menu.CreateChild("WithDrawManager")->AddComponent<WithDrawManager>();
    Node* veil = kit.Popup(&menu, "Withdraw", {1000, 700}, "WITHDRAW");
    Node* panel = veil->Find("Panel");
    BuildBalanceLabel(*panel, kit, "Winnings", "WINNINGS", Balance::Winning, {0, 180}, {520, 84});
    UiKit::Label(panel, "Note", "Winnings are paid to the bank account or UPI id of your profile.", {0, 100},
                 {900, 44}, 26, UiKit::kMuted);
    platform::InputField* amount = kit.Field(panel, "Amount", "Amount", "Whole chips", {0, -10}, 620,
                                             platform::InputField::ContentType::IntegerNumber);
    // Nine digits give at most 999999999, which fits a signed 32-bit integer; a tenth digit could
    // pass its limit of 2147483647.
    amount->characterLimit = 9;
    platform::Button* confirm = kit.Button(panel, "Confirm", "WITHDRAW", {170, -200}, {360, 96}, "button_green");
    platform::Button* close = kit.Button(panel, "Close", "CLOSE", {-230, -200}, {300, 96}, "button_dark");
    manager->withDrawPanel = veil;
    manager->phoneBindPanel = std::move(phoneBindPanel);
    manager->amounttxt = amount;
    Handle<WithDrawManager> managerH(manager);
    OnClick(confirm, [managerH] {
        if (managerH) managerH->WithDrawAmount();
    });
    // Submitting the field does the same as the WITHDRAW button. The submitted text is ignored
    // because the manager already holds the field in amounttxt.
    amount->onSubmit.Subscribe([managerH](const std::string&) {
        if (managerH) managerH->WithDrawAmount();
    });
    Handle<Node> veilH(veil);
    OnClick(close, [veilH] { Hide(veilH); });
    veil->SetActive(false);
    return manager;
}

// Both tabs feed one list: their callbacks go to a single HistoryManager, which has the row
// container and the row template. Unlike WithDrawManager, it sits on the popup's own veil, so
// showing the popup is also what activates the behaviour.
HistoryManager* BuildHistoryPanel(Node& menu, const UiKit& kit) {
    Node* veil = kit.Popup(&menu, "History", {1400, 940}, "HISTORY");
    Node* panel = veil->Find("Panel");
    auto* group = panel->AddComponent<platform::ToggleGroup>();
    platform::Toggle* deposits = Tab(kit, panel, "Deposits", "DEPOSITS", {-200, 330});
    platform::Toggle* withdrawals = Tab(kit, panel, "Withdrawals", "WITHDRAWALS", {200, 330});
    deposits->SetGroup(group);
    withdrawals->SetGroup(group);
    // Sets the starting tab without raising onValueChanged, so building the panel does not count
    // as a choice made by the player.
    deposits->SetIsOnWithoutNotify(true);

    Node* header = UiKit::Place(panel, "Header", {0, 250}, {1240, 50});
    struct Column {
        const char* name;
        const char* caption;
        float x, width;
    };
    const Column columns[] = {{"Number", "#", -560, 80},  {"Amount", "AMOUNT", -420, 160}, {"Id", "ID", -80, 480},
                              {"Date", "DATE", 300, 260}, {"Status", "STATUS", 520, 190}};
    for (const Column& c : columns) UiKit::Label(header, c.name, c.caption, {c.x, 0}, {c.width, 44}, 24, UiKit::kMuted, true);

    Node* viewport = UiKit::Place(panel, "List", {0, -70}, {1260, 580});
    viewport->AddComponent<platform::RectMask>();
    // An invisible image gives the viewport an area that pointer hits can land on. The row
    // pictures have raycasts off, so without it a drag across the list would have no such
    // background to start from.
    viewport->AddComponent<platform::Image>()->color = platform::Color::Clear();
    Node* rows = UiKit::Place(viewport, "Rows", {0, 0}, {1240, 580});
    // With anchors and pivot at the top centre, the list hangs from the upper edge of the viewport
    // and grows downwards. A centred pivot would make it grow both ways and push the first rows
    // out of view.
    rows->rect.anchorMin = {0.5f, 1};
    rows->rect.anchorMax = {0.5f, 1};
    rows->rect.pivot = {0.5f, 1};
    rows->rect.anchoredPosition = {0, 0};
    auto* column = rows->AddComponent<platform::VerticalLayoutGroup>();
    column->spacing = 8;
    column->childAlignment = TextAnchor::UpperCenter;
    auto* fitter = rows->AddComponent<platform::ContentSizeFitter>();
    // Makes the container as tall as its rows, which is what gives the scroll view something to
    // scroll. Eight rows of 64 with seven gaps of 8 take 568 units and fit the viewport's 580;
    // nine take 640 and no longer do.
    fitter->verticalFit = platform::ContentSizeFitter::FitMode::PreferredSize;
    auto* scroll = viewport->AddComponent<platform::ScrollRect>();
    scroll->content = rows;
    scroll->viewport = viewport;
    scroll->horizontal = false;
    UiKit::AddEmptyNote(viewport, rows);

    auto* history = veil->AddComponent<HistoryManager>();
    history->content = rows;
    history->rowTemplate = [kit](Node& where) { return BuildHistoryRow(where, kit); };
    history->depositToggle = deposits;
    history->withdrawToggle = withdrawals;
    Handle<HistoryManager> historyH(history);
    Handle<platform::Toggle> depositsH(deposits), withdrawalsH(withdrawals);
    // The tabs share a group, so turning one on turns the other off and a switch raises both
    // events. The bool is dropped and the toggle itself is passed on, which lets the manager read
    // whether that tab is now on.
    deposits->onValueChanged.Subscribe([historyH, depositsH](bool) {
        if (historyH && depositsH) historyH->ShowDepositeHistory(*depositsH);
    });
    withdrawals->onValueChanged.Subscribe([historyH, withdrawalsH](bool) {
        if (historyH && withdrawalsH) historyH->ShowWithDrawHistory(*withdrawalsH);
    });
    Handle<Node> veilH(veil);
    OnClick(kit.Button(panel, "Close", "CLOSE", {0, -410}, {300, 90}, "button_dark"), [veilH] { Hide(veilH); });
    veil->SetActive(false);
    return history;
}

// Returns only the two places that are filled from outside, the id label and the support row. The
// ShopManager pointer from BuildShop is not passed on.
ShopScreen BuildShopScreen(Node& menu, Node& shopVeil, Node& shopPanel, const UiKit& kit,
                           std::function<void()> onHidden) {
    ShopScreen built{};
    built.playerId = UiKit::Label(&shopPanel, "PlayerId", "ID:", {0, 325}, {600, 44}, 28, UiKit::kMuted);
    BuildShop(menu, shopVeil, shopPanel, kit);
    // Must come after BuildShop, which adds the ShopPanelScript to the veil; before that there
    // would be no component to subscribe to.
    shopVeil.GetComponent<ShopPanelScript>()->onHidden.Subscribe(std::move(onHidden));
    UiKit::Label(&shopPanel, "SupportCaption", "NEED HELP? CONTACT US", {0, -170}, {800, 44}, 28, UiKit::kGold,
                 true);
    // Filled by the support contacts with one button per channel; each name
    // sits to the right of its icon.
    built.supportList = UiKit::Place(&shopPanel, "SupportList", {-40, -240}, {900, 110});
    auto* row = built.supportList->AddComponent<platform::HorizontalLayoutGroup>();
    row->spacing = 250;
    row->childAlignment = TextAnchor::MiddleLeft;
    return built;
}

void BuildWalletPopups(Node& menu, const UiKit& kit, const WalletButtons& buttons, Handle<Node> phoneBindPanel) {
    // SafePopup sits on its popup's veil, so the component's node is the popup itself and can be
    // shown directly. The same holds for the history below. WithDrawManager has a node of its own,
    // so that button has to call OpenPopup instead of showing a node.
    Handle<Node> safeH(&BuildSafePopup(menu, kit)->node());
    shell::OnClick(buttons.safe, [safeH] {
        shell::Click();
        shell::Show(safeH, true);
    });
    Handle<WithDrawManager> withdrawH(BuildWithdrawPanel(menu, kit, std::move(phoneBindPanel)));
    shell::OnClick(buttons.withdraw, [withdrawH] {
        if (withdrawH) withdrawH->OpenPopup();
    });
    Handle<Node> historyH(&BuildHistoryPanel(menu, kit)->node());
    shell::OnClick(buttons.history, [historyH] {
        shell::Click();
        shell::Show(historyH, true);
    });
}

} // namespace wallet
