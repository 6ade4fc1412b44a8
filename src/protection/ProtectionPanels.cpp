/*
 * Builds the popups for round history, deposit limits, a break from play and the reality check out
 * of UiKit pieces. The builders share one pattern: make the popup and its behaviour, create the
 * labels, fields and toggles, store them in the behaviour's public members, and subscribe the
 * buttons to its methods. The builders send nothing to the server themselves; that is left to the
 * behaviours. Callbacks run long after a builder has returned, so they capture handles and values,
 * not references to its locals. Every popup is hidden as the last step before its builder returns.
 */
#include "protection/ProtectionPanels.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "protection/BreakScreen.h"
#include "protection/LimitsScreen.h"
#include "protection/RealityCheck.h"
#include "protection/RecallScreen.h"

using platform::Handle;
using platform::Node;
using platform::Text;
using platform::TextAnchor;
using platform::Vec2;

namespace protection {

namespace {

// The button keeps the callable, so whatever it captures has to stay valid for as long as the
// button can be clicked.
template <class F>
void OnClick(platform::Button* button, F call) {
    button->onClick.Subscribe(std::move(call));
}

// Does nothing once the node behind the handle is gone.
void Hide(const Handle<Node>& node) {
    if (node) node->SetActive(false);
}

// A switch that shows its caption and lights up while on.
platform::Toggle* Tab(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 position,
                      Vec2 size, platform::ToggleGroup* group) {
    Node* tab = UiKit::Place(parent, std::move(name), position, size);
    kit.Picture(tab, "button_dark", UiKit::kSlate);
    // The lit picture covers the whole tab and is the toggle's graphic, so it shows only while the
    // toggle is on. It ignores the pointer so that clicks reach the tab behind it.
    Node* lit = UiKit::Place(tab, "Check", {0, 0}, size);
    kit.Picture(lit, "button_green", UiKit::kFelt)->raycastTarget = false;
    Text* label = UiKit::Label(tab, "Label", std::move(caption), {0, 0}, {size.x - 20, size.y - 14}, 30, UiKit::kPale,
                               true);
    // Long captions shrink from 30 down to 16 to stay inside the label, which is 20 narrower than
    // the tab: 220 for a 240 wide one.
    label->autoSize = true;
    label->fontSizeMin = 16;
    label->fontSizeMax = 30;
    auto* toggle = tab->AddComponent<platform::Toggle>();
    toggle->graphic = lit->GetComponent<platform::Image>();
    // Tabs given the same group exclude each other: turning one on turns the previous one off.
    toggle->SetGroup(group);
    return toggle;
}

// One line of a history row, created empty because RecallRow::Set writes the text later. Text too
// long for the width shrinks from the given size, but not below 14.
Text* Cell(Node* row, std::string name, Vec2 position, float width, int size, platform::Color color,
           bool bold = false) {
    Text* text = UiKit::Label(row, std::move(name), "", position, {width, 40}, size, color, bold);
    text->autoSize = true;
    text->fontSizeMin = 14;
    text->fontSizeMax = size;
    return text;
}

// Builds one history row and gives its RecallRow every label and button it writes to. The row
// shows no data until RecallRow::Set is called on it.
Node* BuildRecallRow(Node& parent, const UiKit& kit) {
    Node* row = UiKit::Place(&parent, "Row", {0, 0}, {1480, 104});
    kit.Picture(row, "input_field", UiKit::kSlate)->raycastTarget = false;
    auto* recall = row->AddComponent<RecallRow>();
    recall->round = Cell(row, "Round", {-640, 20}, 180, 26, UiKit::kGold, true);
    recall->time = Cell(row, "Time", {-640, -22}, 180, 20, UiKit::kMuted);
    recall->bets = Cell(row, "Bets", {-360, 20}, 360, 24, UiKit::kPale);
    recall->staked = Cell(row, "Stake", {-100, 20}, 140, 24, UiKit::kPale);
    recall->payout = Cell(row, "Payout", {50, 20}, 140, 24, UiKit::kPale);
    recall->result = Cell(row, "Result", {300, 20}, 340, 24, UiKit::kPale);
    // A warning may name several faults: two lines of room.
    recall->verdict = Cell(row, "Verdict", {-60, -26}, 900, 21, UiKit::kMuted);
    // These two lines override what Cell has just set, a height of 40 and a minimum size of 14, so
    // they have to come after it.
    recall->verdict->node().rect.sizeDelta = {900, 50};
    recall->verdict->fontSizeMin = 17;
    platform::Button* verify = kit.Button(row, "Verify", "VERIFY", {620, 16}, {200, 60}, "button_blue");
    recall->verify = verify;
    Handle<RecallRow> target(recall);
    OnClick(verify, [target] {
        if (target) target->Verify();
    });
    // The checked round's signed record, for showing a dispute to anyone.
    platform::Button* share = kit.Button(row, "ShareRecord", "SHARE RECORD", {620, -32}, {200, 36}, "button_blue");
    // Stays off until a check has produced a record; RecallRow::Show turns it on.
    share->interactable = false;
    recall->share = share;
    OnClick(share, [target] {
        if (target) target->ShareRecord();
    });
    return row;
}

} // namespace

// Builds the history popup: game tabs on top, a scrolling list of rows in the middle and the
// paging buttons below. The rows themselves are made later by RecallScreen, through the
// rowTemplate it gets here.
RecallScreen* BuildHistoryScreen(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "RoundHistory", {1620, 980}, "GAME HISTORY");
    Node* panel = veil->Find("Panel");
    auto* screen = veil->AddComponent<RecallScreen>();
    auto* group = panel->AddComponent<platform::ToggleGroup>();
    struct Tabbed {
        const char* node;
        const char* caption;
        const char* game;
    };
    // The third value goes to the server as the game's name and also selects the wording in
    // RecallRow::BetsText and ResultText, so it must match the names compared there.
    const Tabbed tabs[] = {
        {"DragonTiger", "DRAGON TIGER", "dragon_tiger"}, {"Aviator", "AVIATOR", "aviator"},
        {"FunTarget", "FUN TARGET", "fun_target"}};
    Handle<RecallScreen> screenH(screen);
    // Tabs are centred at -420, 0 and 420; being 380 wide, they leave gaps of 40.
    float x = -420;
    for (const Tabbed& tab : tabs) {
        platform::Toggle* toggle = Tab(kit, panel, tab.node, tab.caption, {x, 350}, {380, 80}, group);
        x += 420;
        screen->games.push_back({tab.game, toggle});
        std::string game = tab.game;
        // A switch of tabs notifies both the one going off and the one going on. Acting only on
        // the latter gives one load per switch.
        toggle->onValueChanged.Subscribe([screenH, game](bool on) {
            if (on && screenH) screenH->ShowGame(game);
        });
    }
    // The first tab is lit without a notification, so building the screen sends no request;
    // RecallScreen::OnEnable reads the lit tab and loads its game.
    screen->games.front().tab->SetIsOnWithoutNotify(true);

    screen->pageTxt = UiKit::Label(panel, "Page", "", {-560, 285}, {400, 40}, 24, UiKit::kMuted);
    Node* header = UiKit::Place(panel, "Header", {0, 245}, {1480, 40});
    struct Column {
        const char* name;
        const char* caption;
        float x, width;
    };
    // Positions and widths repeat those of the cells in BuildRecallRow, so a column moved here has
    // to be moved there too. For example, Bets is centred at -360 and 360 wide, ending at -180,
    // just before Stake begins at -170.
    const Column columns[] = {{"Round", "ROUND", -640, 180}, {"Bets", "YOUR BETS", -360, 360},
                              {"Stake", "STAKE", -100, 140}, {"Payout", "PAYOUT", 50, 140},
                              {"Result", "RESULT", 300, 340}, {"Check", "FAIRNESS", 620, 200}};
    for (const Column& c : columns)
        UiKit::Label(header, c.name, c.caption, {c.x, 0}, {c.width, 40}, 22, UiKit::kMuted, true);

    Node* viewport = UiKit::Place(panel, "List", {0, -70}, {1500, 580});
    viewport->AddComponent<platform::RectMask>();
    // The invisible picture gives drags something to land on, since the rows' own background
    // pictures ignore the pointer.
    viewport->AddComponent<platform::Image>()->color = platform::Color::Clear();
    Node* rows = UiKit::Place(viewport, "Rows", {0, 0}, {1480, 580});
    // Anchors and pivot sit at the top centre, so the list grows downwards from the top edge of
    // the viewport as rows are added.
    rows->rect.anchorMin = {0.5f, 1};
    rows->rect.anchorMax = {0.5f, 1};
    rows->rect.pivot = {0.5f, 1};
    rows->rect.anchoredPosition = {0, 0};
    auto* column = rows->AddComponent<platform::VerticalLayoutGroup>();
    column->spacing = 8;
    column->childAlignment = TextAnchor::UpperCenter;
    // The list's height follows its rows, which is what gives the scroll view its range: 20 rows
    // of 104 with 19 gaps of 8 make 2232, against 580 visible.
    rows->AddComponent<platform::ContentSizeFitter>()->verticalFit = platform::ContentSizeFitter::FitMode::PreferredSize;
    auto* scroll = viewport->AddComponent<platform::ScrollRect>();
    scroll->content = rows;
    scroll->viewport = viewport;
    scroll->horizontal = false;
    screen->content = rows;
    // The kit is captured by value because the template is called for each loaded record, long
    // after the reference passed to this builder may have ended.
    screen->rowTemplate = [kit](Node& where) { return BuildRecallRow(where, kit); };
    screen->emptyTxt = UiKit::Label(panel, "Empty", "", {0, 60}, {900, 50}, 30, UiKit::kMuted);

    platform::Button* newest = kit.Button(panel, "Newest", "NEWEST", {-420, -420}, {300, 84}, "button_blue");
    platform::Button* older = kit.Button(panel, "Older", "OLDER", {0, -420}, {300, 84}, "button_blue");
    // The screen needs this button itself, not just its clicks, to switch it off while loading and
    // after a short page.
    screen->older = older;
    OnClick(newest, [screenH] {
        if (screenH) screenH->ShowNewest();
    });
    OnClick(older, [screenH] {
        if (screenH) screenH->ShowOlder();
    });
    Handle<Node> veilH(veil);
    OnClick(kit.Button(panel, "Close", "CLOSE", {420, -420}, {300, 84}, "button_dark"), [veilH] { Hide(veilH); });
    veil->SetActive(false);
    return screen;
}

LimitsScreen* BuildLimitsScreen(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "Limits", {1300, 980}, "DEPOSIT LIMITS");
    Node* panel = veil->Find("Panel");
    auto* screen = veil->AddComponent<LimitsScreen>();
    UiKit::Label(panel, "Note", "Lower limits apply at once; higher ones, or none, 24 hours after you ask.",
                 {0, 330}, {1160, 40}, 24, UiKit::kMuted);
    const char* names[] = {"Daily", "Weekly", "Monthly"};
    const char* captions[] = {"Daily limit (chips)", "Weekly limit (chips)", "Monthly limit (chips)"};
    // The index ties a field to its info label and to LimitsScreen::kPeriods, so the names and
    // captions must keep the order daily, weekly, monthly. The lines fall at heights 210, 45 and
    // -120.
    for (size_t i = 0; i < 3; ++i) {
        float y = 210 - 165 * static_cast<float>(i);
        screen->fields[i] = kit.Field(panel, names[i], captions[i], "No limit", {-320, y}, 460,
                                      platform::InputField::ContentType::IntegerNumber);
        Text* info = UiKit::Label(panel, std::string(names[i]) + "Info", "", {300, y + 10}, {620, 110}, 24,
                                  UiKit::kPale);
        info->alignment = platform::TextAnchor::MiddleLeft;
        screen->infos[i] = info;
    }
    Text* every = UiKit::Label(panel, "RealityCaption", "Reality check every", {-430, -250}, {340, 50}, 28,
                               UiKit::kPale);
    every->alignment = platform::TextAnchor::MiddleLeft;
    auto* group = panel->AddComponent<platform::ToggleGroup>();
    Handle<LimitsScreen> screenH(screen);
    // Four chips of 170 stand at -100, 90, 280 and 470, 20 apart. Another entry in
    // RealityCheck::kIntervals would be placed at 660, beyond the half width of 650 of this popup.
    float x = -100;
    for (int minutes : RealityCheck::kIntervals) {
        platform::Toggle* chip = Tab(kit, panel, "Every" + std::to_string(minutes), std::to_string(minutes) + " MIN",
                                     {x, -250}, {170, 70}, group);
        x += 190;
        screen->intervals.emplace_back(minutes, chip);
        chip->onValueChanged.Subscribe([screenH, minutes](bool on) {
            if (on && screenH) screenH->ChooseInterval(minutes);
        });
    }
    platform::Button* save = kit.Button(panel, "Save", "SAVE LIMITS", {230, -390}, {380, 90});
    OnClick(save, [screenH] {
        if (screenH) screenH->Save();
    });
    Handle<Node> veilH(veil);
    OnClick(kit.Button(panel, "Close", "CLOSE", {-230, -390}, {300, 90}, "button_dark"), [veilH] { Hide(veilH); });
    veil->SetActive(false);
    return screen;
}

// Builds both steps of the break popup in the same panel: choosing a period and confirming it.
// BreakScreen gets the two nodes as chooser and confirmation, so it can switch between them.
BreakScreen* BuildBreakScreen(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "TakeABreak", {1200, 860}, "TAKE A BREAK");
    Node* panel = veil->Find("Panel");
    auto* screen = veil->AddComponent<BreakScreen>();
    screen->statusTxt = UiKit::Label(panel, "Status", "", {0, 290}, {1000, 44}, 28, UiKit::kGold);

    Node* choose = UiKit::Place(panel, "Choose", {0, 0}, {1100, 600});
    UiKit::Label(choose, "Text", "Need time away? Choose how long you want to stop betting and depositing.",
                 {0, 180}, {1000, 80}, 28, UiKit::kPale);
    auto* group = choose->AddComponent<platform::ToggleGroup>();
    struct Period {
        const char* node;
        const char* caption;
        const char* period;
    };
    // The last value is the period name stored with each toggle; it is the server's spelling, so
    // the captions can change without it.
    const Period choices[] = {
        {"Days1", "1 DAY", "1d"}, {"Days7", "7 DAYS", "7d"}, {"Days30", "30 DAYS", "30d"}, {"Days180", "180 DAYS", "180d"}};
    // Centres run -390, -130, 130 and 390, which leaves 20 between toggles 240 wide.
    float x = -390;
    for (const Period& p : choices) {
        screen->periods.emplace_back(p.period, Tab(kit, choose, p.node, p.caption, {x, 40}, {240, 90}, group));
        x += 260;
    }
    Handle<BreakScreen> screenH(screen);
    OnClick(kit.Button(choose, "Continue", "CONTINUE", {0, -130}, {380, 90}, "button_gold"), [screenH] {
        if (screenH) screenH->AskToConfirm();
    });

    Node* confirm = UiKit::Place(panel, "Confirm", {0, -20}, {1080, 480});
    // The confirmation lies over the chooser and its picture takes the pointer, so a click beside
    // its buttons cannot reach the toggles or Continue underneath.
    kit.Picture(confirm, "panel_dark", UiKit::kSlate)->raycastTarget = true;
    screen->confirmTxt = UiKit::Label(confirm, "Text", "", {0, 70}, {960, 220}, 30, UiKit::kPale);
    OnClick(kit.Button(confirm, "Confirm", "YES, TAKE THE BREAK", {230, -140}, {440, 90}, "button_red"), [screenH] {
        if (screenH) screenH->Confirm();
    });
    OnClick(kit.Button(confirm, "Back", "GO BACK", {-250, -140}, {320, 90}, "button_dark"), [screenH] {
        if (screenH) screenH->Back();
    });
    screen->chooser = choose;
    screen->confirmation = confirm;
    confirm->SetActive(false);

    Handle<Node> veilH(veil);
    // Close belongs to the panel and not to either step. Its top edge at -308 lies below the
    // confirmation's bottom edge at -260, so it can be reached during both.
    OnClick(kit.Button(panel, "Close", "CLOSE", {0, -350}, {300, 84}, "button_dark"), [veilH] { Hide(veilH); });
    veil->SetActive(false);
    return screen;
}

RealityCheck* BuildRealityCheck(Node& parent, const UiKit& kit, std::function<void()> logOut) {
    // The holder stays active and only the modal inside it is hidden, so hiding the modal does not
    // disable the behaviour.
    Node* holder = UiKit::Fill(&parent, "RealityCheck");
    auto* check = holder->AddComponent<RealityCheck>();
    Node* modal = kit.Popup(holder, "Modal", {1100, 620}, "REALITY CHECK");
    Node* panel = modal->Find("Panel");
    check->playedTxt = UiKit::Label(panel, "Played", "", {0, 120}, {980, 56}, 36, UiKit::kPale, true);
    check->netTxt = UiKit::Label(panel, "Net", "", {0, 40}, {980, 56}, 36, UiKit::kGold, true);
    UiKit::Label(panel, "Note", "Take a moment. Is this still the amount of play you planned?", {0, -50},
                 {980, 44}, 26, UiKit::kMuted);
    Handle<RealityCheck> checkH(check);
    // The modal gets no Close button here, unlike the other popups: the player has to choose
    // between these two.
    OnClick(kit.Button(panel, "KeepPlaying", "KEEP PLAYING", {230, -190}, {400, 96}), [checkH] {
        if (checkH) checkH->KeepPlaying();
    });
    OnClick(kit.Button(panel, "LogOut", "LOG OUT", {-230, -190}, {360, 96}, "button_red"), [checkH] {
        if (checkH) checkH->LogOut();
    });
    check->modal = modal;
    // The caller decides what logging out does; the function is stored for RealityCheck::LogOut.
    check->logOut = std::move(logOut);
    modal->SetActive(false);
    return check;
}

} // namespace protection
