#include "promo/BonusPanels.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "promo/BounsPanelReset.h"
#include "promo/DailyBounsManager.h"
#include "promo/GenericDataHolder.h"
#include "promo/ReferAndEarn.h"
#include "promo/ReferWinManager.h"
#include "promo/SocialShareing.h"
#include "promo/WheelAndTournamentPanels.h"
#include "promo/BonusWheel.h"
#include "promo/TornamentManager.h"
#include "shell/SoundManager.h"

#include <array>
#include <memory>

using platform::Button;
using platform::Color;
using platform::Handle;
using platform::Node;
using platform::Text;
using platform::Toggle;
using platform::Vec2;

namespace promo {

namespace {

// A press is simply silent when no SoundManager instance exists.
void Click() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

void CloseClick() {
    if (SoundManager::instance) SoundManager::instance->PlayClickCloseSound();
}

// The callable is taken by value and moved into the subscription, so whatever it captured lives on
// after the builder has returned.
template <class F>
void OnClick(Button* button, F call) {
    button->onClick.Subscribe(std::move(call));
}

// Closing only deactivates the popup's outer node. Nothing is destroyed, so the next
// SetActive(true) shows the same nodes with the state they had.
void CloseButton(const UiKit& kit, Node* panel, Node* veil, float y) {
    Handle<Node> veilH(veil);
    OnClick(kit.Button(panel, "Close", "CLOSE", {0, y}, {300, 88}, "button_dark"), [veilH] {
        CloseClick();
        if (veilH) veilH->SetActive(false);
    });
}

// The day button template: picture, coin, day label, amount label and the
// claimed mark (hidden).
Node* DayButton(const UiKit& kit, Node& parent) {
    // DailyBounsManager reaches the children of this button by index, so their order is fixed: 0
    // Coin, 1 Day, 2 Amount, 3 Claimed. A new child has to come after these four.
    Node* button = UiKit::Place(&parent, "Day", {0, 0}, {208, 300});
    kit.Picture(button, "button_dark", UiKit::kSlate);
    // The icon lies over the button's face. With its raycast target off, a press on it goes to the
    // button beneath.
    kit.Icon(button, "Coin", "coin", {0, 36}, {96, 96})->raycastTarget = false;
    UiKit::Label(button, "Day", "Day", {0, 108}, {190, 44}, 30, UiKit::kPale, true);
    Text* amount = UiKit::Label(button, "Amount", "", {0, -36}, {190, 44}, 28, UiKit::kGold, true);
    // A long amount shrinks from size 28 down to 16 before it can outgrow the 190 unit box.
    amount->autoSize = true;
    amount->fontSizeMin = 16;
    amount->fontSizeMax = 28;
    Node* mark = UiKit::Place(button, "Claimed", {0, -104}, {170, 48});
    kit.Picture(mark, "button_gold", UiKit::kGold)->raycastTarget = false;
    UiKit::Label(mark, "Label", "CLAIMED", {0, 1}, {160, 40}, 24, UiKit::kInk, true);
    mark->SetActive(false);
    button->AddComponent<Button>();
    return button;
}

// Centre x of each column, shared by ListRow and ColumnHeader so that captions stand above their
// values. Centres are 390 apart and labels 370 wide, which leaves gaps of 20. The outermost edge
// is 585 + 185 = 770, inside the row's half width of 780.
constexpr std::array<float, 4> kColumns = {-585, -195, 195, 585};

// A list row: four labels in columns over a dark strip.
Node* ListRow(const UiKit& kit, Node& parent) {
    Node* row = UiKit::Place(&parent, "Row", {0, 0}, {1560, 62});
    kit.Picture(row, "input_field", UiKit::kInk);
    // The holder gives the code that fills a row direct access to its labels. Its fields stand for
    // column places rather than fixed contents: on the Ranking page the caption above todayB reads
    // PLAYER ID.
    auto* holder = row->AddComponent<GenericDataHolder>();
    const char* names[] = {"Id", "Name", "TodayB", "TotalB"};
    Text* labels[4];
    for (int i = 0; i < 4; ++i) {
        labels[i] = UiKit::Label(row, names[i], "", {kColumns[i], 0}, {370, 52}, 28, i == 3 ? UiKit::kGold : UiKit::kPale);
        labels[i]->autoSize = true;
        labels[i]->fontSizeMin = 16;
        labels[i]->fontSizeMax = 28;
    }
    holder->id = labels[0];
    holder->name = labels[1];
    holder->todayB = labels[2];
    holder->totalB = labels[3];
    return row;
}

void ColumnHeader(Node* page, std::array<const char*, 4> captions) {
    Node* header = UiKit::Place(page, "Header", {0, 240}, {1600, 50});
    for (int i = 0; i < 4; ++i)
        UiKit::Label(header, "Column" + std::to_string(i), captions[i], {kColumns[i], 0}, {370, 44}, 24, UiKit::kMuted,
                     true);
}

// A clipped vertical scroll view; rows go into the returned content node.
Node* ScrollList(Node* page) {
    Node* view = UiKit::Place(page, "List", {0, -30}, {1600, 470});
    view->AddComponent<platform::Image>()->color = Color::Rgb(0x0b0e13, 0.6f);
    view->AddComponent<platform::RectMask>();
    Node* content = view->CreateChild("Content");
    content->rect.anchorMin = {0, 1};
    content->rect.anchorMax = {1, 1};
    content->rect.pivot = {0.5f, 1};
    content->rect.sizeDelta = {0, 0};
    auto* column = content->AddComponent<platform::VerticalLayoutGroup>();
    column->spacing = 8;
    column->padding = {20, 20, 12, 12};
    column->childAlignment = platform::TextAnchor::UpperCenter;
    content->AddComponent<platform::ContentSizeFitter>()->verticalFit = platform::ContentSizeFitter::FitMode::PreferredSize;
    auto* scroll = view->AddComponent<platform::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    UiKit::AddEmptyNote(view, content);
    return content;
}

// A tab: a toggle whose check is a green plate under its caption.
Toggle* Tab(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 position, Vec2 size,
            platform::ToggleGroup* group) {
    // The plate is 8 units smaller than the tab both ways, so a rim of 4 units of the dark picture
    // stays visible around it when the tab is on.
    Node* n = UiKit::Place(parent, std::move(name), position, size);
    kit.Picture(n, "button_dark", UiKit::kSlate);
    Node* check = UiKit::Place(n, "Check", {0, 0}, {size.x - 8, size.y - 8});
    kit.Picture(check, "button_green", UiKit::kFelt)->raycastTarget = false;
    Text* label = UiKit::Label(n, "Label", std::move(caption), {0, 1}, {size.x - 20, size.y - 12}, 30, UiKit::kPale, true);
    label->autoSize = true;
    label->fontSizeMin = 16;
    label->fontSizeMax = 30;
    auto* toggle = n->AddComponent<Toggle>();
    // The toggle shows and hides this image with its state, so the Check node itself is never
    // switched by hand. Its picture must therefore be added before this line.
    toggle->graphic = check->GetComponent<platform::Image>();
    toggle->SetGroup(group);
    return toggle;
}

// Returns the amount label, not the box, since that is the part the caller has to update. It reads
// "0" until then.
Text* Stat(const UiKit& kit, Node* parent, std::string name, std::string caption, float x) {
    Node* box = kit.Panel(parent, std::move(name), {x, 0}, {360, 120}, "input_field");
    UiKit::Label(box, "Caption", std::move(caption), {0, 30}, {330, 40}, 24, UiKit::kMuted, true);
    Text* amount = UiKit::Label(box, "Amount", "0", {0, -18}, {330, 56}, 40, UiKit::kGold, true);
    amount->autoSize = true;
    amount->fontSizeMin = 20;
    amount->fontSizeMax = 40;
    return amount;
}

} // namespace

DailyBounsManager* BuildDailyBonus(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "DailyBonus", {1700, 720}, "DAILY BONUS");
    Node* panel = veil->Find("Panel");
    UiKit::Label(panel, "Note", "Claim a bonus every day. Miss a day and the streak starts again at day 1.", {0, 210},
                 {1500, 46}, 28, UiKit::kMuted);
    Node* days = UiKit::Place(panel, "Days", {0, -10}, {1600, 320});
    auto* row = days->AddComponent<platform::HorizontalLayoutGroup>();
    row->spacing = 16;
    row->childAlignment = platform::TextAnchor::MiddleCenter;
    CloseButton(kit, panel, veil, -270);

    auto* manager = veil->AddComponent<DailyBounsManager>();
    manager->content = days;
    manager->greenSprite = kit.Picture("button_green");
    manager->greenclaimSprite = kit.Picture("button_blue");
    manager->orangeSprite = kit.Picture("button_gold");
    // Named by place among the live days: a reloaded calendar starts at Day1 again.
    manager->dayButton = [kit](Node& container) {
        int live = 0;
        for (const auto& day : container.Children()) live += !day->IsDestroyed();
        Node* button = DayButton(kit, container);
        button->SetName("Day" + std::to_string(live + 1));
        return button;
    };
    veil->SetActive(false);
    return manager;
}

// The screen component is created first because the click and toggle handlers below all need a
// handle to it. Its labels, pages, list containers and row factories are then assigned as each
// part is built.
ReferAndEarn* BuildReferAndEarn(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "ReferEarn", {1800, 1010}, "REFER & EARN");
    Node* panel = veil->Find("Panel");
    auto* screen = veil->AddComponent<ReferAndEarn>();
    Handle<ReferAndEarn> screenH(screen);

    Node* summary = UiKit::Place(panel, "Summary", {0, 330}, {1700, 120});
    screen->total = Stat(kit, summary, "Total", "TOTAL BONUS", -640);
    screen->current = Stat(kit, summary, "Current", "TO CLAIM", -260);
    screen->yesterday = Stat(kit, summary, "Yesterday", "YESTERDAY", 120);
    OnClick(kit.Button(summary, "Claim", "CLAIM BONUS", {560, 0}, {400, 104}, "button_green"), [screenH] {
        Click();
        if (screenH) screenH->ClaimBouns();
    });

    Node* pages = UiKit::Place(panel, "Pages", {0, -120}, {1680, 560});
    const char* pageNames[] = {"Invite", "Team", "Ranking", "Records", "MyRecords"};
    Node* page[5];
    // Pages enter popups in this order, and the tabs below pass the same index to OpenPopup.
    // Moving a page means moving its name, caption and switch case too.
    for (int i = 0; i < 5; ++i) {
        page[i] = UiKit::Place(pages, pageNames[i], {0, 0}, {1680, 560});
        page[i]->SetActive(false);
        screen->popups.push_back(page[i]);
    }

    // Invitation and the level table.
    Node* invite = page[0];
    UiKit::Label(invite, "Caption", "INVITE FRIENDS AND EARN TOGETHER", {0, 245}, {1400, 50}, 32, UiKit::kGold, true);
    Node* previewBox = kit.Panel(invite, "Preview", {0, 175}, {1620, 80}, "input_field");
    Text* preview = UiKit::Label(previewBox, "Text", "", {0, 0}, {1580, 64}, 28, UiKit::kPale);
    preview->autoSize = true;
    preview->fontSizeMin = 14;
    preview->fontSizeMax = 28;
    auto* sharing = invite->AddComponent<SocialShareing>();
    sharing->GameURL = "Play Dragon Tiger, Aviator, Fun Target and Rummy with me on Table Stakes!";
    sharing->preview = preview;
    Handle<SocialShareing> shareH(sharing);
    OnClick(kit.Button(invite, "WhatsApp", "WHATSAPP", {-420, 75}, {360, 88}, "button_green"), [shareH] {
        Click();
        if (shareH) shareH->ShareOnWhatsApp();
    });
    OnClick(kit.Button(invite, "Share", "SHARE", {0, 75}, {360, 88}, "button_blue"), [shareH] {
        Click();
        if (shareH) shareH->ShareOnFb();
    });
    OnClick(kit.Button(invite, "Copy", "COPY", {420, 75}, {360, 88}), [shareH] {
        Click();
        if (shareH) shareH->CopyGameLin();
    });
    UiKit::Label(invite, "About",
                 "You earn a share of each friend's first deposit, and a reward when your team reaches a level.",
                 {0, -5}, {1600, 44}, 26, UiKit::kMuted);
    Node* levels = UiKit::Place(invite, "Levels", {0, -160}, {1640, 180});
    auto* levelRow = levels->AddComponent<platform::HorizontalLayoutGroup>();
    levelRow->spacing = 12;
    levelRow->childAlignment = platform::TextAnchor::MiddleCenter;
    Node* header = kit.Panel(levels, "Header", {0, 0}, {250, 160}, "panel_light");
    UiKit::Label(header, "Label", "TEAM LEVELS", {0, 0}, {230, 60}, 28, UiKit::kInk, true);
    // The tiles start hidden and without texts. Header is child 0 of Levels, so tile Level1 is
    // child 1 and Level5 is child 5.
    for (int k = 0; k < 5; ++k) {
        Node* tile = kit.Panel(levels, "Level" + std::to_string(k + 1), {0, 0}, {258, 160}, "input_field");
        UiKit::Label(tile, "Amount", "", {0, 24}, {230, 60}, 40, UiKit::kGold, true)->autoSize = true;
        UiKit::Label(tile, "Members", "", {0, -38}, {230, 44}, 28, UiKit::kPale);
        tile->SetActive(false);
    }
    levels->AddComponent<ReferWinManager>()->content = levels;

    // The four lists.
    ColumnHeader(page[1], {"PLAYER ID", "NAME", "TODAY", "TOTAL"});
    ColumnHeader(page[2], {"RANK", "", "PLAYER ID", "PRIZE"});
    ColumnHeader(page[3], {"FROM", "DATE", "AMOUNT", "TYPE"});
    // The empty fourth caption leaves room for the duration selector, which is placed at the same
    // spot, x 585 and y 240.
    ColumnHeader(page[4], {"RECORD", "AMOUNT", "DATE", ""});
    // The factory is stored in the screen and runs long after this function returns, so it keeps
    // its own copy of kit instead of the reference.
    auto row = [kit](Node& container) { return ListRow(kit, container); };
    screen->refContent = ScrollList(page[1]);
    screen->rankContent = ScrollList(page[2]);
    screen->allRecContent = ScrollList(page[3]);
    screen->specificContent = ScrollList(page[4]);
    screen->refTemplate = row;
    screen->rankTemplate = row;
    screen->allRecTemplate = row;
    screen->specificTemplate = row;

    // The duration selector of the own records, over the list.
    Node* range = UiKit::Place(page[4], "Range", {585, 240}, {370, 60});
    kit.Picture(range, "button_dark", UiKit::kSlate);
    Text* rangeLabel = UiKit::Label(range, "Label", "", {0, 1}, {350, 50}, 26, UiKit::kGold, true);
    auto* opener = range->AddComponent<Button>();
    Node* choices = UiKit::Place(range, "Choices", {0, -100}, {370, 140});
    kit.Picture(choices, "panel_dark", UiKit::kSlate);
    auto* durations = choices->AddComponent<platform::ToggleGroup>();
    // Last7Days must stay the first child of Choices: BounsPanelReset shows the first child's
    // label as the default whenever the selector is activated.
    Toggle* last7 = Tab(kit, choices, "Last7Days", "Last 7 days", {0, 34}, {350, 62}, durations);
    Toggle* lastMonth = Tab(kit, choices, "LastMonth", "Last month", {0, -34}, {350, 62}, durations);
    // Marks the default choice without raising a change event, so building the screen sends no
    // request.
    last7->SetIsOnWithoutNotify(true);
    auto* selector = range->AddComponent<BounsPanelReset>();
    selector->mainTxt = rangeLabel;
    selector->dropDown = choices;
    Handle<Node> choicesH(choices);
    OnClick(opener, [choicesH] {
        Click();
        if (choicesH) choicesH->SetActive(!choicesH->ActiveSelf());
    });
    Handle<BounsPanelReset> selectorH(selector);
    Handle<Toggle> last7H(last7), lastMonthH(lastMonth);
    // Switching between the two choices raises an event on both toggles. The one going off returns
    // at once, so a change sends one request. UpdateMainText then also closes the list of choices.
    last7->onValueChanged.Subscribe([screenH, selectorH, last7H](bool on) {
        if (!on || !screenH || !last7H) return;
        screenH->SpecificRecordRequest(*last7H);
        if (selectorH) selectorH->UpdateMainText(*last7H->node().Find("Label")->GetComponent<Text>());
    });
    lastMonth->onValueChanged.Subscribe([screenH, selectorH, lastMonthH](bool on) {
        if (!on || !screenH || !lastMonthH) return;
        screenH->SpecificRecordRequestForLastMonth(*lastMonthH);
        if (selectorH) selectorH->UpdateMainText(*lastMonthH->node().Find("Label")->GetComponent<Text>());
    });

    // Tabs: each shows its page; a list tab also reloads its list.
    Node* tabs = UiKit::Place(panel, "Tabs", {0, 205}, {1700, 80});
    auto* group = tabs->AddComponent<platform::ToggleGroup>();
    const char* captions[] = {"INVITE", "MY TEAM", "RANKING", "ALL RECORDS", "MY RECORDS"};
    // Tabs are 320 wide and 340 apart, so their centres fall at -680, -340, 0, 340 and 680.
    for (int i = 0; i < 5; ++i) {
        Toggle* tab = Tab(kit, tabs, pageNames[i], captions[i], {-680.f + 340.f * static_cast<float>(i), 0}, {320, 76},
                          group);
        if (i == 0) {
            tab->SetIsOnWithoutNotify(true);
            Handle<Toggle> firstTab(tab);
            // When the screen reports another player, the mark goes back to the first tab. Setting
            // it without notification keeps the click sound and the handler below from running.
            screen->playerChanged.Subscribe([firstTab] {
                if (firstTab) firstTab->SetIsOnWithoutNotify(true);
            });
        }
        Handle<Toggle> tabH(tab);
        // The page is opened before its list is requested. For page 4 that order matters, since
        // activation resets the selector's label and the toggle must follow. If Last7Days is off,
        // switching it on runs its own handler, which sends the request. If it is already on, no
        // change event would come, so the request is made directly. Either way one request goes
        // out.
        tab->onValueChanged.Subscribe([screenH, tabH, i, last7H, lastMonthH](bool on) {
            if (!on || !screenH || !tabH) return;
            Click();
            screenH->OpenPopup(i);
            switch (i) {
            case 1: screenH->RefreeRequest(*tabH); break;
            case 2: screenH->RankRequest(*tabH); break;
            case 3: screenH->AllRecordRequest(*tabH); break;
            case 4:
                // The selector has just reset to its first choice.
                if (last7H && !last7H->IsOn()) last7H->SetIsOn(true);
                else if (last7H) screenH->SpecificRecordRequest(*last7H);
                break;
            default: break;
            }
        });
    }
    CloseButton(kit, panel, veil, -450);
    veil->SetActive(false);
    return screen;
}

// All four popups are built first, under popupParent, because the table below needs their nodes.
// The menu panel itself receives only the buttons and a line of text for each.
void BuildPromotionsMenu(Node& menuPanel, Node& popupParent, const UiKit& kit) {
    DailyBounsManager* daily = BuildDailyBonus(popupParent, kit);
    ReferAndEarn* refer = BuildReferAndEarn(popupParent, kit);
    BonusWheel* wheel = BuildBonusWheel(popupParent, kit);
    TornamentManager* tournaments = BuildTournaments(popupParent, kit);
    struct Entry {
        const char* name;
        const char* caption;
        const char* about;
        const char* picture;
        Vec2 at;
        Node* popup;
    };
    // One row per button, set out in two columns at x -270 and 270 and two lines at y 180 and -30.
    // The popup is the node its component sits on, so each builder must return a component.
    const Entry entries[] = {
        {"DailyBonus", "DAILY BONUS", "A bonus every day of the week", "button_green", {-270, 180}, &daily->node()},
        {"ReferEarn", "REFER & EARN", "Invite friends, earn from their play", "button_blue", {270, 180}, &refer->node()},
        {"BonusWheel", "BONUS WHEEL", "A free spin every 3 hours", "button_gold", {-270, -30}, &wheel->node()},
        {"Tournaments", "TOURNAMENTS", "Play for the prize pool", "button_blue", {270, -30}, &tournaments->node()},
    };
    Handle<TornamentManager> tournamentsH(tournaments);
    for (const Entry& entry : entries) {
        Button* open = kit.Button(&menuPanel, entry.name, entry.caption, entry.at, {460, 120}, entry.picture);
        // The text is centred 88 below the button's centre. Half the button's height is 60 and
        // half the label's is 20, which leaves a gap of 8.
        UiKit::Label(&menuPanel, std::string(entry.name) + "About", entry.about, {entry.at.x, entry.at.y - 88},
                     {480, 40}, 24, UiKit::kMuted);
        // The handler outlives the local table, so it captures this handle and the flag below
        // rather than the entry.
        Handle<Node> popupH(entry.popup);
        // Only the tournaments entry needs more than showing its popup. The handler of the other
        // three returns right after SetActive.
        const bool listsTournaments = entry.popup == &tournaments->node();
        OnClick(open, [popupH, listsTournaments, tournamentsH] {
            Click();
            if (popupH) popupH->SetActive(true);
            if (!listsTournaments || !tournamentsH) return;
            // The tournament screen opens on its current list, loaded afresh.
            Node* tab = tournamentsH->node().Find("Panel/Tabs/Current");
            Toggle* current = tab ? tab->GetComponent<Toggle>() : nullptr;
            // Setting a toggle that is already on raises no change event, so in that case the list
            // is requested directly. The same call serves when the tab cannot be found.
            if (current && !current->IsOn()) current->SetIsOn(true);
            else tournamentsH->SetCurrtentActiveTornaments();
        });
    }
}

} // namespace promo
