/*
 * Builds two popups in code, the bonus wheel and the tournament screens, and connects their parts
 * to the components that run them. Each builder creates a popup, adds its component, stores the
 * labels, containers and buttons in the component's fields, hides the popup and returns the
 * component. The tournament lists start empty: the builder supplies row templates, which
 * TornamentManager runs for the entries of a reply. Click handlers hold handles instead of raw
 * pointers, so a click after the target is gone leaves it alone.
 */
#include "promo/WheelAndTournamentPanels.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "promo/BonusWheel.h"
#include "promo/MyTickData.h"
#include "promo/SpinManager.h"
#include "promo/TornamentData.h"
#include "promo/TornamentDeatilsRank.h"
#include "promo/TornamentManager.h"
#include "promo/myTornamentListData.h"
#include "shell/SoundManager.h"

#include <cmath>
#include <vector>

using platform::Button;
using platform::Handle;
using platform::Node;
using platform::Text;
using platform::Toggle;
using platform::Vec2;

namespace promo {

namespace {

constexpr float kPi = 3.14159265f;

// Silent when there is no SoundManager, so the popups also work without sound.
void Click() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

// panel is where the button sits and target is what it hides. They differ because the button lies
// inside the popup's panel while the whole popup, veil included, has to go. Hiding keeps the
// nodes, so the popup can be shown again.
void CloseButton(const UiKit& kit, Node* panel, Node* target, Vec2 at) {
    Handle<Node> targetH(target);
    kit.Button(panel, "Close", "CLOSE", at, {300, 88}, "button_dark")->onClick.Subscribe([targetH] {
        if (SoundManager::instance) SoundManager::instance->PlayClickCloseSound();
        if (targetH) targetH->SetActive(false);
    });
}

// The given font size is the upper limit: longer text shrinks to fit its box, down to size 14.
// Callers can thus put server text of unknown length into fixed columns.
Text* Fitted(Node* parent, std::string name, std::string text, Vec2 at, Vec2 size, int font, platform::Color colour,
             bool bold = false) {
    Text* label = UiKit::Label(parent, std::move(name), std::move(text), at, size, font, colour, bold);
    label->autoSize = true;
    label->fontSizeMin = 14;
    label->fontSizeMax = font;
    return label;
}

// A clipped vertical scroll view; rows go into the returned content node.
Node* ScrollList(Node* page, std::string name, Vec2 at, Vec2 size) {
    Node* view = UiKit::Place(page, std::move(name), at, size);
    view->AddComponent<platform::Image>()->color = platform::Color::Rgb(0x0b0e13, 0.6f);
    view->AddComponent<platform::RectMask>();
    Node* content = view->CreateChild("Content");
    // Anchored across the top edge with a zero size delta, the content takes the view's width. The
    // pivot at its top makes it grow downward as rows are added.
    content->rect.anchorMin = {0, 1};
    content->rect.anchorMax = {1, 1};
    content->rect.pivot = {0.5f, 1};
    content->rect.sizeDelta = {0, 0};
    auto* column = content->AddComponent<platform::VerticalLayoutGroup>();
    column->spacing = 8;
    column->padding = {12, 12, 10, 10};
    column->childAlignment = platform::TextAnchor::UpperCenter;
    // The fitter sets the content height from its rows, which is what gives the scroll view
    // something to scroll. Rows 58 high with a spacing of 8 add 66 each.
    content->AddComponent<platform::ContentSizeFitter>()->verticalFit =
        platform::ContentSizeFitter::FitMode::PreferredSize;
    auto* scroll = view->AddComponent<platform::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    UiKit::AddEmptyNote(view, content);
    return content;
}

// A row of labels in equal columns over a dark strip.
std::vector<Text*> ColumnsRow(const UiKit& kit, Node& parent, Node*& row, float width, int columns,
                              int goldColumn = -1) {
    // The row node goes back through the reference parameter, since the return value holds the
    // labels; callers need both, to add a component and connect its fields. The position is zero
    // because the list's layout group places the row.
    row = UiKit::Place(&parent, "Row", {0, 0}, {width, 58});
    kit.Picture(row, "input_field", UiKit::kInk);
    std::vector<Text*> labels;
    const float step = width / static_cast<float>(columns);
    for (int i = 0; i < columns; ++i) {
        // Centre of column i, measured from the middle of the row. With width 570 and 3 columns
        // the step is 190 and the centres are -190, 0 and 190; each label is 180 wide, leaving a
        // gap of 10.
        float x = -width / 2 + step * (static_cast<float>(i) + 0.5f);
        // A goldColumn of -1 matches no index, so all labels stay pale.
        labels.push_back(Fitted(row, "C" + std::to_string(i), "", {x, 0}, {step - 10, 48}, 24,
                                i == goldColumn ? UiKit::kGold : UiKit::kPale));
    }
    return labels;
}

// Uses the same column formula as ColumnsRow, so captions line up with the rows if their number
// matches. The pages pass 1680 here and 1670 for rows: with 8 columns the first centres are -735
// and -730.6, close enough to read as one column.
void Header(Node* page, Vec2 at, float width, std::vector<const char*> captions) {
    Node* header = UiKit::Place(page, "Header", at, {width, 44});
    const float step = width / static_cast<float>(captions.size());
    for (size_t i = 0; i < captions.size(); ++i)
        Fitted(header, "H" + std::to_string(i), captions[i], {-width / 2 + step * (static_cast<float>(i) + 0.5f), 0},
               {step - 10, 40}, 22, UiKit::kMuted, true);
}

Toggle* Tab(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 at, Vec2 size,
            platform::ToggleGroup* group) {
    Node* n = UiKit::Place(parent, std::move(name), at, size);
    kit.Picture(n, "button_dark", UiKit::kSlate);
    Node* check = UiKit::Place(n, "Check", {0, 0}, {size.x - 8, size.y - 8});
    // The check picture covers nearly the whole tab, so it must not take clicks meant for the
    // toggle beneath it.
    kit.Picture(check, "button_green", UiKit::kFelt)->raycastTarget = false;
    Fitted(n, "Label", std::move(caption), {0, 1}, {size.x - 20, size.y - 12}, 30, UiKit::kPale, true);
    auto* toggle = n->AddComponent<Toggle>();
    // The toggle shows this picture while it is on, so the selected tab looks green and the others
    // dark.
    toggle->graphic = check->GetComponent<platform::Image>();
    toggle->SetGroup(group);
    return toggle;
}

// A caption with its value beneath, in a light box.
Text* Fact(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 at, Vec2 size = {250, 96}) {
    // Only the value label is returned, because the caption never changes. The value stays empty
    // until a reply fills it.
    Node* box = kit.Panel(parent, std::move(name), at, size, "input_field");
    Fitted(box, "Caption", std::move(caption), {0, 22}, {size.x - 16, 34}, 22, UiKit::kMuted);
    return Fitted(box, "Value", "", {0, -16}, {size.x - 16, 44}, 30, UiKit::kGold, true);
}

} // namespace

BonusWheel* BuildBonusWheel(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "BonusWheel", {1500, 960}, "BONUS WHEEL");
    Node* panel = veil->Find("Panel");
    auto* wheel = veil->AddComponent<BonusWheel>();
    auto* spins = veil->AddComponent<SpinManager>();
    spins->wheel = wheel;
    // Three hours between free spins; the sentence under the spin buttons states the same time and
    // has to change with it.
    wheel->TimerMaxHours = 3;
    wheel->TimerMaxMinutes = 0;
    wheel->TimerMaxSeconds = 0;

    Node* holder = UiKit::Place(panel, "Wheel", {-300, -40}, {680, 680});
    Node* circle = UiKit::Place(holder, "Circle", {0, 0}, {640, 640});
    kit.Picture(circle, "bonus_wheel", UiKit::kFelt)->raycastTarget = false;
    wheel->Circle = circle;
    // Sector i sits (360 / n) * (i + 1) degrees clockwise from the pointer.
    static constexpr int kPrizes[] = {10, 20, 50, 100, 5, 200, 25, 500};
    // Must equal the number of entries in kPrizes, which the loop indexes up to n - 1.
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        float degrees = static_cast<float>(BonusWheel::SectorAngle(n, i));
        float a = degrees * kPi / 180;
        // Sine gives x and cosine gives y, so angles run clockwise from the top. By the formula
        // above, sector 0 is at 45 degrees, about (152, 152), and sector 7 at 360 degrees,
        // straight under the pointer.
        Node* sector = UiKit::Place(circle, "Sector" + std::to_string(i), {std::sin(a) * 215, std::cos(a) * 215},
                                    {150, 70});
        // Turns the text to face outward. Positive rotation runs counter-clockwise, so 360 - 45 =
        // 315 tilts sector 0 by 45 degrees clockwise.
        sector->rect.localRotation.z = 360 - degrees;
        Fitted(sector, "Value", std::to_string(kPrizes[i]), {0, 0}, {150, 70}, 44, UiKit::kPale, true);
        WheelSector entry;
        entry.ValueTextObject = sector;
        entry.RewardValue = kPrizes[i];
        // Sectors are added in index order, so an entry's place in the list matches the angle its
        // text was drawn at.
        wheel->Sectors.push_back(std::move(entry));
    }
    kit.Icon(holder, "Pointer", "wheel_pointer", {0, 318}, {64, 96})->raycastTarget = false;

    Node* side = UiKit::Place(panel, "Side", {400, -40}, {560, 700});
    Fitted(side, "CoinsCaption", "WHEEL COINS", {0, 290}, {520, 40}, 28, UiKit::kMuted, true);
    Node* coinsBox = kit.Panel(side, "CoinsBox", {0, 215}, {420, 100}, "input_field");
    kit.Icon(coinsBox, "Coin", "coin", {-150, 0}, {72, 72})->raycastTarget = false;
    Text* coins = Fitted(coinsBox, "Coins", "0", {40, 0}, {300, 80}, 52, UiKit::kGold, true);
    coins->node().SetParent(side);
    // Moving the label from the box to the side panel changes what its position is measured from.
    // The box sits at (0, 215) and the label at (40, 0) in it, so (40, 215) keeps it in the same
    // place.
    coins->node().rect.anchoredPosition = {40, 215};
    wheel->CurrentCoinsText = coins;
    Text* delta = Fitted(side, "Delta", "", {0, 140}, {300, 50}, 40, UiKit::kPale, true);
    delta->node().SetActive(false);
    wheel->DeltaCoinsText = delta;

    Node* timer = UiKit::Place(side, "Timer", {0, 40}, {520, 120});
    Fitted(timer, "Caption", "NEXT FREE SPIN", {0, 30}, {500, 40}, 28, UiKit::kMuted, true);
    wheel->NextFreeTurnTimerText = Fitted(timer, "Text", "Ready!", {0, -22}, {500, 60}, 48, UiKit::kPale, true);
    wheel->NextTurnTimerWrapper = timer;

    Handle<BonusWheel> wheelH(wheel);
    // Both spin buttons share this handler, and the wheel itself decides what a press does.
    auto spin = [wheelH] {
        Click();
        if (wheelH) wheelH->TurnWheelButtonClick();
    };
    Button* free = kit.Button(side, "FreeSpin", "FREE SPIN", {0, -90}, {420, 110}, "button_green");
    free->onClick.Subscribe(spin);
    // Takes the same spot as the free button; the wheel is given both. The price is read from
    // TurnCost once, here, so a later change of TurnCost does not reach the caption.
    Button* paid = kit.Button(side, "PaidSpin", "SPIN FOR " + std::to_string(wheel->TurnCost), {0, -90}, {420, 110});
    paid->onClick.Subscribe(spin);
    wheel->FreeTurnButton = free;
    wheel->PaidTurnButton = paid;
    Fitted(side, "About",
           "A free spin every 3 hours pays into your bonus balance.", {0, -190}, {540, 40}, 24, UiKit::kMuted);
    Fitted(side, "About2", "Wheel coins buy extra spins, just for fun.", {0, -230}, {540, 40}, 24, UiKit::kMuted);
    CloseButton(kit, panel, veil, {400, -380});
    veil->SetActive(false);
    return wheel;
}

TornamentManager* BuildTournaments(Node& parent, const UiKit& kit) {
    Node* veil = kit.Popup(&parent, "Tournaments", {1800, 1010}, "TOURNAMENTS");
    Node* panel = veil->Find("Panel");
    auto* screen = veil->AddComponent<TornamentManager>();
    Handle<TornamentManager> screenH(screen);

    Node* pages = UiKit::Place(panel, "Pages", {0, -90}, {1720, 640});
    // The index ties everything together: page i, tab i and caption i belong to one another, and
    // the tab handler picks its request by the same number. Reordering one list means reordering
    // them all.
    const char* pageNames[] = {"Current", "Tickets", "Mine"};
    std::vector<Handle<Node>> page;
    for (const char* name : pageNames) {
        Node* p = UiKit::Place(pages, name, {0, 0}, {1720, 640});
        // The three pages lie on top of each other, so just one may be active; it must be the one
        // whose tab is switched on below.
        p->SetActive(std::string_view(name) == "Current");
        page.push_back(p);
    }

    // Current tournaments: one button each, the same picture for all.
    Fitted(page[0].Get(), "Hint", "Pick a tournament to see its details, prizes and ranking.", {0, 290}, {1500, 44},
           28, UiKit::kMuted);
    screen->tornamentsImagesHolder = ScrollList(page[0].Get(), "List", {0, -30}, {1000, 580});
    // The kit is captured by copy, because the template runs long after this builder and its
    // reference parameter are gone. The other row templates do the same.
    screen->tornamentButton = [kit](Node& container) {
        Node* n = UiKit::Place(&container, "Tournament", {0, 0}, {940, 130});
        kit.Picture(n, "button_blue", UiKit::kSlate);
        kit.Icon(n, "Icon", "star", {-380, 0}, {96, 96})->raycastTarget = false;
        // OnCurrent finds this node and the next by the names "Label" and "Facts", so renaming
        // them would leave the buttons without server text. "TOURNAMENT" stays when an entry has
        // no game name.
        Fitted(n, "Label", "TOURNAMENT", {40, 22}, {700, 56}, 36, UiKit::kPale, true);
        Fitted(n, "Facts", "", {40, -30}, {760, 40}, 24, UiKit::kGold);
        // Needed even though nothing is subscribed here: OnCurrent looks for this component and
        // attaches the click that opens the tournament.
        n->AddComponent<Button>();
        return n;
    };

    Header(page[1].Get(), {0, 290}, 1680, {"TICKET", "TOURNAMENT", "TYPE", "ISSUED", "EXPIRES", "STATUS", "T. ID", "PLAYER"});
    screen->content = ScrollList(page[1].Get(), "List", {0, -30}, {1700, 580});
    screen->ticketRow = [kit](Node& container) {
        Node* row = nullptr;
        // Eight columns to match the eight captions above, with the status, column 5, in gold.
        auto labels = ColumnsRow(kit, container, row, 1670, 8, 5);
        auto* values = row->AddComponent<MyTickData>();
        values->tickedId = labels[0];
        values->tornamentType = labels[1];
        values->ticketType = labels[2];
        values->collectionTime = labels[3];
        values->expireTime = labels[4];
        values->status = labels[5];
        values->tornamentId = labels[6];
        values->userId = labels[7];
        return row;
    };

    Header(page[2].Get(), {0, 290}, 1680, {"GAME", "STARTS", "T. ID", "TICKET", "RANK", "STATUS", "WON"});
    screen->myTornamentListHolder = ScrollList(page[2].Get(), "List", {0, -30}, {1700, 580});
    screen->myTornamentRow = [kit](Node& container) {
        Node* row = nullptr;
        // Seven columns to match the captions above; the amount won, column 6, is gold.
        auto labels = ColumnsRow(kit, container, row, 1670, 7, 6);
        auto* values = row->AddComponent<myTornamentListData>();
        values->game_name = labels[0];
        values->start_date = labels[1];
        values->tournament_id = labels[2];
        values->ticket_id = labels[3];
        values->rank = labels[4];
        values->status = labels[5];
        values->winning_amount = labels[6];
        return row;
    };

    Node* tabs = UiKit::Place(panel, "Tabs", {0, 330}, {1500, 80});
    auto* group = tabs->AddComponent<platform::ToggleGroup>();
    const char* captions[] = {"CURRENT", "MY TICKETS", "MY TOURNAMENTS"};
    for (int i = 0; i < 3; ++i) {
        // Tabs are centred at -500, 0 and 500; at 460 wide they leave gaps of 40.
        Toggle* tab = Tab(kit, tabs, pageNames[i], captions[i], {-500.f + 500.f * static_cast<float>(i), 0}, {460, 76},
                          group);
        // Switched on without notice, so building the screen plays no click and sends no request.
        // The current list is first requested by a call to SetCurrtentActiveTornaments.
        if (i == 0) tab->SetIsOnWithoutNotify(true);
        // Changing tabs also reports the old tab going off; that call is ignored, so one change
        // makes one sound and one request. The page handles are copied into the handler because
        // the local vector ends with this function.
        tab->onValueChanged.Subscribe([screenH, page, i](bool on) {
            if (!on || !screenH) return;
            Click();
            for (size_t k = 0; k < page.size(); ++k)
                if (page[k]) page[k]->SetActive(static_cast<int>(k) == i);
            // Every visit to a tab asks the server again, so a list is renewed each time its page
            // is shown.
            if (i == 0) screenH->SetCurrtentActiveTornaments();
            else if (i == 1) screenH->ShowMytickts();
            else screenH->ShowMyTornamentList();
        });
    }
    CloseButton(kit, panel, veil, {0, -450});

    // The detail panel, over the lists.
    Node* details = kit.Popup(veil, "Details", {1700, 960}, "");
    Node* box = details->Find("Panel");
    // OpenSelectedTornament shows this node; until then it stays hidden.
    screen->mainPanel = details;
    // The popup is created with an empty title, which OnDetails later fills with the game name.
    // This relies on Popup giving its panel a "Title" node that has a Text.
    screen->GameName = box->Find("Title")->GetComponent<Text>();
    // The banner repeats five of the facts below, which is why the screen has a second set of
    // labels ending in 2; OnDetails writes both sets from the same values.
    Node* banner = kit.Panel(box, "Banner", {0, 330}, {1560, 70}, "input_field");
    screen->GameName2 = Fitted(banner, "Game", "", {-620, 0}, {300, 56}, 28, UiKit::kPale, true);
    screen->startDate2 = Fitted(banner, "Start", "", {-300, 0}, {320, 56}, 26, UiKit::kPale);
    screen->prizePool2 = Fitted(banner, "Prize", "", {20, 0}, {300, 56}, 28, UiKit::kGold, true);
    screen->registerFee2 = Fitted(banner, "Fee", "", {320, 0}, {280, 56}, 28, UiKit::kPale);
    screen->registerPlayers2 = Fitted(banner, "Players", "", {610, 0}, {260, 56}, 28, UiKit::kPale);
    Fitted(banner, "PrizeCaption", "prize", {20, -44}, {300, 26}, 18, UiKit::kMuted);
    Fitted(banner, "FeeCaption", "entry", {320, -44}, {280, 26}, 18, UiKit::kMuted);
    Fitted(banner, "PlayersCaption", "players", {610, -44}, {260, 26}, 18, UiKit::kMuted);

    Node* facts = UiKit::Place(box, "Facts", {-540, -20}, {560, 560});
    // Two columns of boxes: centres at -140 and 140 with a width of 250 leave 30 between them, and
    // rows 110 apart with a height of 96 leave 14.
    screen->tornamentId = Fact(kit, facts, "Id", "TOURNAMENT ID", {-140, 220});
    screen->startDate = Fact(kit, facts, "Start", "STARTS", {140, 220});
    screen->prizePool = Fact(kit, facts, "Prize", "PRIZE POOL", {-140, 110});
    screen->registerFee = Fact(kit, facts, "Fee", "ENTRY FEE", {140, 110});
    screen->registerPlayers = Fact(kit, facts, "Players", "REGISTERED", {-140, 0});
    screen->minPaleyr = Fact(kit, facts, "Min", "MIN PLAYERS", {140, 0});
    screen->maxPaleyr = Fact(kit, facts, "Max", "MAX PLAYERS", {-140, -110});
    Button* registerButton = kit.Button(facts, "Register", "REGISTER", {0, -230}, {520, 104}, "button_green");
    registerButton->node().SetParent(box);
    // Restates the position relative to the new parent: the facts node is at (-540, -20) and the
    // button was at (0, -230) in it, which adds up to (-540, -250).
    registerButton->node().rect.anchoredPosition = {-540, -250};
    registerButton->onClick.Subscribe([screenH] {
        Click();
        if (screenH) screenH->RegisterTornament();
    });

    Fitted(box, "RewardsCaption", "RANK REWARDS", {-20, 250}, {420, 40}, 26, UiKit::kGold, true);
    // OnRewards empties and refills this list, so nothing permanent should be put in its content.
    screen->rankRewardsHolder = ScrollList(box, "Rewards", {-20, -20}, {420, 500});
    screen->rewardRow = [kit](Node& container) {
        Node* row = nullptr;
        auto labels = ColumnsRow(kit, container, row, 390, 2, 1);
        // OnRewards looks for this component on the node the template returns, so it has to sit on
        // the row itself, not on a child. The same holds for the other row templates.
        auto* values = row->AddComponent<TornamentDeatilsRank>();
        values->Rank = labels[0];
        values->reward = labels[1];
        return row;
    };
    Fitted(box, "RankingCaption", "TOP WINNERS", {520, 250}, {560, 40}, 26, UiKit::kGold, true);
    screen->tornamentsMainRanksHolder = ScrollList(box, "Ranking", {520, -20}, {600, 500});
    screen->rankRow = [kit](Node& container) {
        Node* row = nullptr;
        // Three columns for number, name and awards, with the awards in gold.
        auto labels = ColumnsRow(kit, container, row, 570, 3, 2);
        auto* values = row->AddComponent<TornamentData>();
        values->num = labels[0];
        values->tname = labels[1];
        values->awards = labels[2];
        return row;
    };
    // Hides the detail panel only, so the player returns to the list underneath; the selected id
    // is kept.
    CloseButton(kit, box, details, {520, -400});
    details->SetActive(false);
    veil->SetActive(false);
    return screen;
}

} // namespace promo
