/*
 * Lays out the Aviator screen in code and connects it to the components that run it; rounds, bets
 * and flight are decided elsewhere. BuildAviatorScreen creates the manager first and then fills
 * its fields section by section, while the small helpers above it build the repeated pieces. Taps
 * travel from a button through a Handle to the manager, the rocket or the live list, and the
 * handle is tested at that moment, so an empty one makes the tap do nothing. Parts needed
 * repeatedly later, such as chips, axis labels and the explosion, are left behind as factory
 * functions. The rocket has to exist before the bet panels, because their cash-out buttons are
 * bound to it.
 */
#include "games/aviator/AviatorScreen.h"

#include "games/aviator/AviatorManager.h"
#include "games/aviator/DrawPath.h"
#include "games/aviator/ExplosionEffect.h"
#include "games/aviator/LiveBets.h"
#include "games/aviator/Rotate.h"
#include "games/aviator/RocketMover.h"
#include "games/aviator/ShineEffect.h"
#include "games/aviator/StarField.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"
#include "wallet/WalletPanels.h"

#include <string>

namespace aviator {

namespace {

using platform::Color;
using platform::Handle;
using platform::Node;
using platform::Text;
using platform::Vec2;

constexpr Color kSkyRed = Color::Rgb(0xe8394d);
constexpr Color kPill = Color::Rgb(0x1a1f33, 0.85f);

// A node whose anchors and pivot sit in its parent's bottom left corner, so
// that positions count from there, as the flight's constants do.
Node* Corner(Node* parent, std::string name, Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
    // Place sets the node up first and the anchors and pivot are overwritten afterwards, so this
    // order matters. The default pivot puts the node's middle at the position; {0, 0} puts its
    // lower left corner there, which the axes and the trail use.
    Node* n = UiKit::Place(parent, std::move(name), position, size);
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {0, 0};
    n->rect.pivot = pivot;
    return n;
}

// The closure keeps a Handle and a copy of the callable, not the raw pointer, and tests the handle
// on each click. T is deduced from the target, so one helper serves the manager, the rocket and
// the live list.
template <class T, class F>
void OnClick(platform::Button* button, T* target, F call) {
    button->onClick.Subscribe([handle = Handle<T>(target), call] {
        if (handle) call(*handle.Get());
    });
}

// The sound is optional: without a SoundManager instance the tap still goes on to its action.
void Click() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

// A rocket picture turned to climb to the right, with its flame behind.
Node* RocketPicture(const UiKit& kit, Node* parent, std::string name, Vec2 position) {
    // The outer node marks the flight position and stays unrotated; the tilt is on the body alone,
    // so code that moves the outer node need not allow for it.
    Node* rocket = Corner(parent, std::move(name), position, {90, 90});
    // Above and ahead of its anchor, so that it sits on the axis at take-off.
    Node* body = UiKit::Place(rocket, "Body", {14, 26}, {64, 128});
    body->rect.localRotation = {0, 0, -58};
    // Placed in the body's own coordinates, so it tilts with the body. The body is 128 tall and
    // ends at -64; the flame is 80 tall around -92, from -132 to -52, so the two overlap by 12.
    Node* flame = UiKit::Place(body, "Flame", {0, -92}, {40, 80});
    flame->rect.localRotation = {0, 0, 180};
    kit.Picture(flame, "flame", Color::Rgb(0xffb13b))->raycastTarget = false;
    kit.Picture(body, "rocket", Color::Rgb(0xf4f1e8))->raycastTarget = false;
    // Drawn after the flame: the body covers the flame's root.
    flame->SetAsFirstSibling();
    return rocket;
}

// Returns the box, not the text: callers position the box by its pivot, and the text fills it at
// the same size. The text starts empty and the box at the origin, for the caller to set.
Node* AxisLabel(Node& parent, Vec2 size, Vec2 pivot, platform::TextAnchor alignment) {
    Node* n = Corner(&parent, "Value", {0, 0}, size, pivot);
    Text* text = UiKit::Label(n, "Text", "", {0, 0}, size, 24, UiKit::kMuted);
    text->alignment = alignment;
    return n;
}

// Both win displays share this layout, scaled from the panel's size. For the 560 by 220 panel the
// amount is 121 high and centred 30.8 below the middle, and the caption is 66 high, 61.6 above it,
// in half the font size. The Amount label has to be created before the Caption to stay the first
// child. The panel starts hidden.
Node* WinPanel(const UiKit& kit, Node* parent, std::string name, Vec2 position, Vec2 size, int fontSize) {
    Node* panel = kit.Panel(parent, std::move(name), position, size, "panel_light");
    // The amount is the first child, as the win display expects.
    UiKit::Label(panel, "Amount", "0", {0, -size.y * 0.14f}, {size.x - 40, size.y * 0.55f}, fontSize, UiKit::kGold,
                 true);
    UiKit::Label(panel, "Caption", "YOU WON", {0, size.y * 0.28f}, {size.x - 40, size.y * 0.3f}, fontSize / 2,
                 UiKit::kPale, true);
    panel->SetActive(false);
    return panel;
}

// Bet panel `index` (0 or 1): the stacked amount (a tap selects the panel for
// the chip bar), its bet button with the cash-out button over it, and its
// automatic cash-out field with its arrows.
void BuildBetPanel(const UiKit& kit, Node& controls, AviatorManager& manager, RocketMover& rocket, int index) {
    AviatorManager::BetPanel& panel = manager.panels[index];
    // Panel 0 is centred at -50 and panel 1 at 610. At 640 wide they cover -370 to 270 and 290 to
    // 930, which leaves a gap of 20 and just fits the 1880 wide bar. A third panel would land at
    // 1270, outside it, so raising kPanels needs a new layout.
    Node* box = kit.Panel(&controls, "Panel" + std::to_string(index + 1), {-50.f + 660.f * float(index), 0},
                          {640, 172}, "panel_light");
    // Four units larger than the box on each side, so it shows as a rim. It is moved behind its
    // siblings, to keep the translucent gold from tinting the buttons, and it takes no taps.
    Node* mark = UiKit::Place(box, "Selected", {0, 0}, {648, 180});
    auto* outline = kit.Picture(mark, "rounded", UiKit::kGold);
    outline->color = Color::Rgb(0xffe08a, 0.22f);
    outline->raycastTarget = false;
    mark->SetAsFirstSibling();
    panel.selectedMark = mark;

    // The button's own label is left blank, since the caption and the amount are separate texts;
    // the manager gets only the amount.
    platform::Button* amount = kit.Button(box, "Amount", "", {-225, -6}, {170, 120}, "button_dark");
    UiKit::Label(&amount->node(), "Caption", "BET " + std::to_string(index + 1), {0, 34}, {160, 34}, 24,
                 UiKit::kMuted, true);
    panel.betTxt = UiKit::Label(&amount->node(), "Value", "0", {0, -14}, {160, 60}, 48, UiKit::kGold, true);
    amount->onClick.Subscribe([handle = Handle<AviatorManager>(&manager), index] {
        if (handle) handle->SelectPanel(index);
    });

    platform::Button* bet = kit.Button(box, "Bet", "BET", {-40, -6}, {180, 120}, "button_green");
    // Reaches 8 units past the button on each side and lies over its label, which stays readable
    // because the gold is translucent. With raycastTarget off, taps still reach the button.
    Node* highlight = UiKit::Place(&bet->node(), "Highlight", {0, 0}, {196, 136});
    auto* glow = kit.Picture(highlight, "rounded", UiKit::kGold);
    glow->color = Color::Rgb(0xffe08a, 0.35f);
    glow->raycastTarget = false;
    highlight->SetAsLastSibling();
    auto* betShine = bet->node().AddComponent<ShineEffect>();
    betShine->picture = kit.Picture("glow");
    panel.guessBtn = betShine;
    panel.betButton = bet;
    OnClick(bet, &manager, [index](AviatorManager& m) {
        Click();
        // Selecting first means that chips tapped afterwards stack into the panel just bet on.
        m.SelectPanel(index);
        m.PlaceBet(index);
    });

    // Over the bet button, which is closed while it can be shown.
    platform::Button* cashOut = kit.Button(box, "CashOut", "CASH OUT", {-40, -6}, {180, 120});
    // Unlike the panel's other buttons, this one calls the flight and not the manager. It has the
    // same place and size as the bet button and is created after it, so it covers that button
    // while shown; it starts hidden.
    OnClick(cashOut, &rocket, [index](RocketMover& r) { r.ClickCashOut(index); });
    cashOut->node().SetActive(false);
    panel.cashOutBtn = &cashOut->node();

    // A tab on the panel's top edge: automatic betting.
    platform::Button* autoTab = kit.Button(box, "AutoBet", "AUTO", {-225, 80}, {150, 40}, "button_dark");
    // Relies on kit.Button naming its text child "Label"; a change of that name in the kit has to
    // be followed here. The manager keeps this text so that it can change what the tab says.
    panel.autoTab = autoTab->node().Find("Label")->GetComponent<Text>();
    panel.autoTab->fontSizeMax = 22;
    OnClick(autoTab, &manager, [index](AviatorManager& m) {
        Click();
        m.ToggleAutoBet(index);
    });

    // The shine goes on this group node, not on the field, so it belongs to the hint, the arrows
    // and the field together.
    Node* autoCash = UiKit::Place(box, "AutoCashOut", {185, -6}, {250, 150});
    UiKit::Label(autoCash, "Hint", "AUTO CASH-OUT", {0, 52}, {250, 34}, 22, UiKit::kGold, true);
    platform::Button* down = kit.Button(autoCash, "Down", "-", {-92, -14}, {64, 64}, "button_dark");
    platform::InputField* flee = kit.Field(autoCash, "Field", "", "off", {0, -14}, 112,
                                           platform::InputField::ContentType::DecimalNumber);
    // Eight characters include the decimal point, so 99999.99 is the longest value with two
    // decimals.
    flee->characterLimit = 8;
    platform::Button* up = kit.Button(autoCash, "Up", "+", {92, -14}, {64, 64}, "button_dark");
    auto* fleeShine = autoCash->AddComponent<ShineEffect>();
    fleeShine->picture = kit.Picture("glow");
    panel.flee = fleeShine;
    panel.fleeCondition = flee;
    OnClick(down, &manager, [index](AviatorManager& m) {
        Click();
        m.FleeDown(index);
    });
    OnClick(up, &manager, [index](AviatorManager& m) {
        Click();
        m.FleeUP(index);
    });
    // The typed text is ignored here: the manager already holds the field as fleeCondition and
    // only needs to know which panel it belongs to.
    flee->onEndEdit.Subscribe([handle = Handle<AviatorManager>(&manager), index](const std::string&) {
        if (handle) handle->DisableFleeEffect(index);
    });
}

} // namespace

// Adds the screen under parent and returns the manager that sits on it. Siblings created later are
// drawn over earlier ones, so the order of the sections is also the stacking order: the popup, the
// win panels and the live board come after the flight and the controls they overlap.
AviatorManager* BuildAviatorScreen(Node& parent, const UiKit& kit, std::function<void()> onBack) {
    Node* screen = UiKit::Fill(&parent, "Aviator");
    kit.Picture(screen, "aviator_sky", Color::Rgb(0x0b1026));
    auto* manager = screen->AddComponent<AviatorManager>();

    // ---- Header: the way back, the balance, the period.
    Node* header = UiKit::Place(screen, "Header", {0, 480}, {1920, 120});
    kit.Picture(header, "bar_top", UiKit::kSlate);
    // The way back sits on the screen itself, where every game screen has it.
    platform::Button* back = kit.Button(screen, "Back", "LOBBY", {-820, 480}, {220, 84}, "button_dark");
    // Keeps its own copy of onBack, as the handler outlives this call. An empty function is
    // allowed and leaves just the sound, which is the closing one and not the usual click.
    back->onClick.Subscribe([onBack] {
        if (SoundManager::instance) SoundManager::instance->PlayClickCloseSound();
        if (onBack) onBack();
    });
    kit.Icon(header, "Logo", "icon_aviator", {-640, 0}, {90, 90});
    UiKit::Label(header, "Title", "AVIATOR", {-450, 0}, {260, 70}, 48, kSkyRed, true);
    wallet::BuildBalanceLabel(*header, kit, "Balance", "CHIPS", wallet::Balance::Playable, {690, 0}, {420, 84});

    // ---- The previous crash points, newest on the left.
    Node* results = UiKit::Place(screen, "Results", {0, 388}, {1860, 56});
    constexpr int kResults = 12;
    for (int i = 0; i < kResults; ++i) {
        // Twelve pills 140 wide at steps of 155 leave gaps of 15. The centres run from -852 to
        // -852 + 155 * 11 = 853, so the row fits the 1860 wide strip.
        Node* pill = UiKit::Place(results, "Result" + std::to_string(i), {-852.f + 155.f * float(i), 0}, {140, 48});
        kit.Picture(pill, "rounded", kPill)->color = kPill;
        Text* text = UiKit::Label(pill, "Text", "", {0, 0}, {130, 44}, 28, i == 0 ? UiKit::kGold : UiKit::kMuted,
                                  true);
        // The texts are stored from left to right, so index 0 is the gold one and must receive the
        // newest result.
        manager->preResultsTxt.emplace_back(text);
    }

    // ---- The flight.
    Node* flight = UiKit::Place(screen, "Flight", {0, 58}, kFlightSize);
    flight->AddComponent<platform::Image>()->color = Color::Rgb(0x05081a, 0.35f);
    // Clips what leaves the flight area. The axes need it: VAxis is as tall as the whole area but
    // starts 42 above its bottom, and HAxis is as wide but starts at 200.
    flight->AddComponent<platform::RectMask>();

    Node* stars = UiKit::Fill(flight, "Stars");
    auto* field = stars->AddComponent<StarField>();
    field->picture = kit.Picture("star");
    manager->starsParticlas = stars;

    // Axis lines, then the scrolling labels along them.
    Node* yLine = Corner(flight, "YLine", {118, 0}, {3, kFlightSize.y}, {0, 0});
    yLine->AddComponent<platform::Image>()->color = Color::Rgb(0xffffff, 0.18f);
    Node* xLine = Corner(flight, "XLine", {0, 38}, {kFlightSize.x, 3}, {0, 0});
    xLine->AddComponent<platform::Image>()->color = Color::Rgb(0xffffff, 0.18f);
    Node* vAxis = Corner(flight, "VAxis", {8, 42}, {110, kFlightSize.y}, {0, 0});
    Node* lineV = Corner(vAxis, "LineV", {0, 10.9f}, {110, 10}, {0, 0});
    Node* hAxis = Corner(flight, "HAxis", {200, 4}, {kFlightSize.x, 34}, {0, 0});
    Node* lineH = Corner(hAxis, "LineH", {0, 0}, {10, 34}, {0, 0});
    // The same two nodes go to the rocket below as vLine and hLine, so the manager and the flight
    // work on one set of labels.
    manager->lineV = lineV;
    manager->lineH = lineH;
    // The pivots match each axis. A vertical label is held at the middle of its left edge, so it
    // centres on its height; a horizontal one at the middle of its bottom edge, so it centres on
    // its x.
    manager->vlineValues = [](Node& p) {
        return AxisLabel(p, {104, 34}, {0, 0.5f}, platform::TextAnchor::MiddleLeft);
    };
    manager->hlineValues = [](Node& p) {
        return AxisLabel(p, {90, 32}, {0.5f, 0}, platform::TextAnchor::MiddleCenter);
    };

    // With its corner at the take-off point and a size equal to the distance to the target, the
    // picture's upper right corner falls on kTargetPoint. Changing either point therefore resizes
    // the trail to match.
    Node* trail = Corner(flight, "Trail", RocketMover::kTakeOff,
                         {kTargetPoint.x - RocketMover::kTakeOff.x, kTargetPoint.y - RocketMover::kTakeOff.y}, {0, 0});
    platform::Image* tail = kit.Picture(trail, "aviator_trail", Color::Rgb(0xe8394d, 0.4f));
    tail->fillMethod = platform::Image::FillMethod::Horizontal;
    tail->fillOrigin = platform::Image::kOriginLeft;
    // Nothing of the trail shows at first; raising the amount towards 1 uncovers it from the left,
    // the take-off side.
    tail->fillAmount = 0;
    tail->raycastTarget = false;

    Node* target = Corner(flight, "Target", kTargetPoint, {10, 10});

    // The waiting rocket is a picture of its own, grouped with the dotted path, so one SetActive
    // on this node shows or hides both. The rocket that flies is a separate node below.
    Node* idle = UiKit::Place(flight, "IdleRocket", {0, 0}, {10, 10});
    idle->rect.anchorMin = idle->rect.anchorMax = {0, 0};
    Node* path = Corner(idle, "Path", RocketMover::kTakeOff, {10, 10});
    auto* dots = path->AddComponent<DrawPath>();
    dots->unitSize = 70;
    dots->numberOfPoints = 24;
    dots->timeBetweenPoints = 0.07f;
    // Captures the picture itself rather than the kit reference, which may not outlast this call.
    dots->dot = [picture = kit.Picture("circle")](Node& p) {
        Node* d = UiKit::Place(&p, "Dot", {0, 0}, {16, 16});
        auto* image = d->AddComponent<platform::Image>();
        image->sprite = picture;
        image->color = Color::Rgb(0xffffff, 0.55f);
        image->raycastTarget = false;
        return d;
    };
    RocketPicture(kit, idle, "Rocket", RocketMover::kTakeOff);
    manager->idleRocket = idle;

    Node* rocketNode = RocketPicture(kit, flight, "Rocket", RocketMover::kTakeOff);
    // Switched off before RocketMover is added, so the fields below are all set before the rocket
    // is first shown.
    rocketNode->SetActive(false);
    auto* rocket = rocketNode->AddComponent<RocketMover>();
    rocket->flying = false;
    rocket->flyAt = 0;
    rocket->tail = tail;
    rocket->vLine = lineV;
    rocket->hLine = lineH;
    rocket->targetPosition = target;
    manager->Rocket = rocket;
    // Makes a new burst under the given parent on each call. Without a picture the image becomes a
    // plain orange square, so the crash is still visible.
    manager->destryEffect = [picture = kit.Picture("explosion")](Node& p) {
        Node* burst = UiKit::Place(&p, "Explosion", {0, 0}, {300, 300});
        auto* image = burst->AddComponent<platform::Image>();
        image->sprite = picture;
        if (!picture) image->color = Color::Rgb(0xff7a2a);
        image->raycastTarget = false;
        burst->AddComponent<ExplosionEffect>()->image = image;
        return burst;
    };

    Text* multiplier = UiKit::Label(flight, "Multiplier", "1.00x", {60, 70}, {900, 200}, 150, UiKit::kPale, true);
    rocket->distancetxt = multiplier;

    Node* waiting = UiKit::Place(flight, "Waiting", {60, -90}, {760, 200});
    // The manager wants the node and not the Text, since it shows and hides the caption as a
    // whole, together with the spinner beneath it.
    Node* startText = &UiKit::Label(waiting, "StartText", "PLACE YOUR BETS", {0, 60}, {760, 60}, 44, UiKit::kGold,
                                    true)->node();
    Node* bgBar = kit.Panel(waiting, "BgBar", {0, -10}, {640, 30}, "rounded");
    bgBar->GetComponent<platform::Image>()->color = Color::Rgb(0x2a3050);
    // Four units smaller than the bar on each side, which leaves the bar visible as a border. It
    // is a sibling of BgBar, not a child, so hiding one does not hide the other.
    Node* fill = UiKit::Place(waiting, "FillerBar", {0, -10}, {632, 22});
    auto* fillImage = kit.Picture(fill, "rounded", kSkyRed);
    fillImage->color = kSkyRed;
    fillImage->fillMethod = platform::Image::FillMethod::Horizontal;
    fillImage->raycastTarget = false;
    Text* timer = UiKit::Label(waiting, "Timer", "0", {0, -70}, {300, 60}, 44, UiKit::kPale, true);
    // On the caption, so that it goes with it at take-off.
    Node* spinner = UiKit::Place(startText, "Spinner", {-330, 0}, {54, 54});
    kit.Picture(spinner, "coin", UiKit::kGold)->raycastTarget = false;
    spinner->AddComponent<Rotate>();
    manager->starttxt = startText;
    manager->bgBar = bgBar;
    manager->fillerBar = fillImage;
    manager->timerTxt = timer;

    // ---- Controls: the chip bar, then the two bet panels.
    Node* controls = kit.Panel(screen, "Controls", {0, -372}, {1880, 190}, "panel_dark");
    Node* chips = UiKit::Place(controls, "Chips", {-660, 0}, {540, 120});
    auto* row = chips->AddComponent<platform::HorizontalLayoutGroup>();
    row->spacing = 8;
    row->childAlignment = platform::TextAnchor::MiddleCenter;
    manager->content = chips;
    // The template knows neither the chip's amount nor its picture, so it binds only the click
    // sound; whoever creates the chip adds the rest. "Label" has to stay the first child, ahead of
    // "Value".
    manager->chipTemplate = [](Node& p) {
        // Six fit the bar.
        Node* chip = UiKit::Place(&p, "Chip", {0, 0}, {82, 82});
        chip->AddComponent<platform::Image>();
        UiKit::Label(chip, "Label", "", {0, 0}, {78, 36}, 24, UiKit::kInk, true);
        // The chip's value, written over whatever picture the server sends.
        Text* value = UiKit::Label(chip, "Value", "", {0, 0}, {74, 40}, 26, UiKit::kPale, true);
        // Lets long amounts shrink to size 14 instead of running past the chip's edge.
        value->autoSize = true;
        value->fontSizeMin = 14;
        value->fontSizeMax = 28;
        chip->AddComponent<platform::Button>()->onClick.Subscribe(Click);
        return chip;
    };
    // Copies the kit, because the manager calls this long after the reference has gone. An amount
    // of 100 asks for the picture "chip_100".
    manager->chipPicture = [kit](int amount) { return kit.Picture("chip_" + std::to_string(amount)); };
    for (int i = 0; i < AviatorManager::kPanels; ++i) BuildBetPanel(kit, *controls, *manager, *rocket, i);

    // ---- Automatic betting: the stop conditions of one panel.
    Node* autoBet = kit.Panel(screen, "AutoBetPopup", {0, 40}, {760, 560}, "panel_dark");
    manager->autoBetPopup = autoBet;
    manager->autoTitle = UiKit::Label(autoBet, "Title", "AUTO BET", {0, 230}, {700, 56}, 40, UiKit::kGold, true);
    manager->autoStatus = UiKit::Label(autoBet, "Status", "", {0, 176}, {700, 40}, 26, UiKit::kPale, true);
    // Ties each row to the manager field that will hold its input, through a pointer to member, so
    // a single loop can build and connect them all.
    struct StopField {
        const char* name;
        const char* caption;
        platform::InputField::ContentType type;
        Handle<platform::InputField> AviatorManager::*field;
    };
    const StopField kStops[] = {
        {"Rounds", "NUMBER OF ROUNDS", platform::InputField::ContentType::IntegerNumber, &AviatorManager::autoRounds},
        {"Below", "STOP IF BALANCE BELOW", platform::InputField::ContentType::DecimalNumber, &AviatorManager::autoBelow},
        {"Above", "STOP IF BALANCE ABOVE", platform::InputField::ContentType::DecimalNumber, &AviatorManager::autoAbove},
        {"Win", "STOP IF A WIN IS ABOVE", platform::InputField::ContentType::DecimalNumber, &AviatorManager::autoWin},
    };
    // The count has to match kStops. The rows stand at y 110, 32, -46 and -124, above the buttons,
    // whose top edge is at -177; a fifth row at -202 would run into them.
    for (int i = 0; i < 4; ++i) {
        float y = 110.f - 78.f * float(i);
        UiKit::Label(autoBet, std::string(kStops[i].name) + "Caption", kStops[i].caption, {-150, y}, {400, 40}, 26,
                     UiKit::kMuted);
        platform::InputField* field = kit.Field(autoBet, kStops[i].name, "", "none", {200, y}, 240, kStops[i].type);
        field->characterLimit = 9;
        manager->*(kStops[i].field) = field;
    }
    platform::Button* start = kit.Button(autoBet, "Start", "START", {-140, -222}, {240, 90}, "button_green");
    OnClick(start, manager, [](AviatorManager& m) {
        Click();
        m.StartAutoBet();
    });
    platform::Button* cancel = kit.Button(autoBet, "Cancel", "CANCEL", {140, -222}, {240, 90}, "button_dark");
    OnClick(cancel, manager, [](AviatorManager& m) {
        Click();
        m.CloseAutoBet();
    });
    // Hidden only now that its fields are connected; the manager's handles reach them while the
    // popup is closed.
    autoBet->SetActive(false);

    // ---- Wins and the small print.
    manager->win1 = WinPanel(kit, screen, "Win1", {60, 150}, {560, 220}, 84);
    manager->win2 = WinPanel(kit, screen, "Win2", {800, -220}, {300, 110}, 44);
    Text* hash = UiKit::Label(screen, "Hash", "", {0, -504}, {1880, 30}, 18, UiKit::kMuted);
    manager->hashTxt = hash;
    // The text node itself is the button, so a tap anywhere on the small print switches between
    // the commitment and the revealed seed.
    hash->node().AddComponent<platform::Button>()->onClick.Subscribe([handle = Handle<AviatorManager>(manager)] {
        if (handle) handle->ToggleFairness();
    });

    // ---- The period's bets as they happen, and the day's top wins, over
    // the right of the flight when opened from the header.
    Node* board = kit.Panel(screen, "LiveBets", {690, 40}, {470, 560}, "panel_dark");
    auto* live = board->AddComponent<LiveBets>();
    live->title = UiKit::Label(board, "Title", "LIVE BETS", {0, 238}, {440, 44}, 30, UiKit::kGold, true);
    platform::Button* liveTab = kit.Button(board, "Live", "LIVE", {-110, 186}, {200, 56}, "button_dark");
    platform::Button* topTab = kit.Button(board, "Top", "TOP WINS", {110, 186}, {200, 56}, "button_dark");
    OnClick(liveTab, live, [](LiveBets& l) { l.ShowLive(); });
    OnClick(topTab, live, [](LiveBets& l) { l.ShowTopWins(); });
    const float columns[4] = {-150, -40, 60, 160};
    const char* heads[4] = {"PLAYER", "BET", "CASH OUT", "WIN"};
    for (int c = 0; c < 4; ++c)
        UiKit::Label(board, std::string("Head") + heads[c], heads[c], {columns[c], 136}, {110, 30}, 18, UiKit::kMuted,
                     true);
    // Each row holds its four texts in the order of the headings, so column 3, the gold one, is
    // the win. Rows go 40 down at a time, from 96 to -264, and their number is the most bets the
    // board can show at once.
    for (int r = 0; r < 10; ++r) {
        LiveBets::Row row;
        for (int c = 0; c < 4; ++c)
            row[static_cast<size_t>(c)] =
                UiKit::Label(board, "Row" + std::to_string(r) + "_" + std::to_string(c), "",
                             {columns[c], 96.f - 40.f * float(r)}, {110, 34}, 22, c == 3 ? UiKit::kGold : UiKit::kPale,
                             true);
        live->rows.push_back(row);
    }
    // Runs whether or not the board is open, so the list is told of each new period even while
    // hidden.
    manager->onPeriod = [liveH = Handle<LiveBets>(live)](int64_t period) {
        if (liveH) liveH->Watch(period);
    };
    board->SetActive(false);
    platform::Button* liveButton = kit.Button(screen, "LiveBetsButton", "LIVE BETS", {300, 480}, {220, 84},
                                              "button_dark");
    liveButton->onClick.Subscribe([boardH = Handle<Node>(board), handle = Handle<AviatorManager>(manager)] {
        Click();
        if (!boardH) return;
        // From here on ActiveSelf gives the new state, so the block below runs on opening and not
        // on closing. It passes the current period at once; otherwise the list would wait for the
        // next onPeriod call.
        boardH->SetActive(!boardH->ActiveSelf());
        if (handle && boardH->ActiveSelf()) {
            if (auto* l = boardH->GetComponent<LiveBets>()) l->Watch(handle->peridId);
        }
    });
    return manager;
}

} // namespace aviator
