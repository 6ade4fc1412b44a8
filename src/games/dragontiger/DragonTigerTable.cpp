/*
 * Builds the whole Dragon Tiger screen as a tree of nodes and returns its root. DTcontroller and
 * BetManager are added to that root, and as each part is made its handle goes into a field of one
 * of them, or of a seat's or board's own component; the tree is built once and driven through
 * those fields. Control comes back here only through the stored callbacks: button taps, animation
 * events, the banners' timers and the two node templates. Creation order matters, because later
 * siblings lie above earlier ones. Lists about the betting sides share one order: Dragon, Tie,
 * Tiger.
 */
#include "games/dragontiger/DragonTigerTable.h"

#include "art/ArtLibrary.h"
#include "games/dragontiger/BetManager.h"
#include "games/dragontiger/CardWithDraw.h"
#include "games/dragontiger/ChipMover.h"
#include "games/dragontiger/ChipSelectedAnimation.h"
#include "games/dragontiger/DTcontroller.h"
#include "games/dragontiger/HideAnimation.h"
#include "games/dragontiger/Profiles.h"
#include "games/dragontiger/RoadBoard.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/PopupAnimtion.h"
#include "shell/SoundManager.h"
#include "wallet/WalletPanels.h"

#include <array>
#include <memory>
#include <string>

using platform::Button;
using platform::Color;
using platform::Handle;
using platform::Image;
using platform::Node;
using platform::Text;
using platform::Vec2;

namespace dragontiger {

namespace {

// Hides a banner a moment after it was shown.
class TimedHide : public platform::Behaviour {
public:
    // Counted from activation, so it includes the banner's 0.35 s pop-in and leaves about 1.25 s
    // for reading the text.
    float seconds = 1.6f;

protected:
    void OnEnable() override {
        // The timer is started on activation rather than at creation, so one banner node can be
        // shown again round after round.
        Invoke("Hide", seconds, [this] { node().SetActive(false); });
    }
};

constexpr int kSlots = 10;
// The index in this array is the side's number throughout: titles, areas, positions, sizes and
// BetManager's lists are read or filled with the same i. The strings also travel to BetManager as
// the side of a bet, so renaming one here changes more than a node's name.
constexpr const char* kSideNames[] = {"Dragon", "Tie", "Tiger"};
constexpr const char* kSideTitles[] = {"DRAGON  1:1", "TIE  8:1", "TIGER  1:1"};
constexpr const char* kAreas[] = {"dt_area_dragon", "dt_area_tie", "dt_area_tiger"};
// Centres within the 1500-wide row. With the widths below, Dragon covers -750 to -290, Tie -170 to
// 170 and Tiger 290 to 750, so the row is filled exactly, with gaps of 120 between the sides.
constexpr float kSideX[] = {-520, 0, 520};
constexpr Vec2 kSideSize[] = {{460, 300}, {340, 300}, {460, 300}};
// In rising order. The player's bar takes all five, while the decorative seats take only the first
// four.
constexpr const char* kChips[] = {"chip_10", "chip_50", "chip_100", "chip_500", "chip_1000"};
// The first six label the seats when they are built; the full list goes to each seat's Profiles as
// its pool of names.
constexpr const char* kNames[] = {"Aarav", "Priya", "Rohan", "Meera", "Kabir", "Ananya", "Vikram",
                                  "Isha",  "Arjun", "Sana",  "Dev",   "Tara",  "Guest"};

// Pictures ignore taps unless the caller asks otherwise, so art laid over a side or a button does
// not swallow the tap meant for it. Surfaces that must catch taps, such as the sides and the
// header bar, pass true.
Image* Picture(const UiKit& kit, Node* node, std::string_view picture, Color fallback, bool raycast = false) {
    Image* image = kit.Picture(node, picture, fallback);
    image->raycastTarget = raycast;
    return image;
}

// A label that shrinks to fit its box: the given size is the upper limit and half of it the lower,
// but not below 10. A size of 56 may shrink to 28, while 18 stops at 10 instead of 9.
Text* Caption(Node* parent, std::string name, std::string text, Vec2 position, Vec2 size, int fontSize,
              Color color = UiKit::kPale, bool bold = false) {
    Text* label = UiKit::Label(parent, std::move(name), std::move(text), position, size, fontSize, color, bold);
    label->autoSize = true;
    label->fontSizeMax = fontSize;
    label->fontSizeMin = std::max(10, fontSize / 2);
    return label;
}

// A banner over the table that pops in and hides itself.
Node* Banner(const UiKit& kit, Node* parent, std::string name, std::string text, std::string_view picture) {
    Node* banner = UiKit::Place(parent, std::move(name), {0, -10}, {760, 120});
    Node* body = UiKit::Fill(banner, "Body");
    Picture(kit, body, picture, UiKit::kSlate);
    Caption(body, "Text", std::move(text), {0, 2}, {700, 90}, 56, UiKit::kPale, true);
    auto* pop = banner->AddComponent<PopupAnimtion>();
    // The pop works on Body, while the outer node is the one switched on and off. Art and text
    // therefore hang under Body, so that they move together.
    pop->imageRectTransform = body;
    pop->animationDuration = 0.35f;
    banner->AddComponent<TimedHide>();
    // Left hidden once both components are in place; activating the node is all it takes to play
    // the pop and start the hide timer.
    banner->SetActive(false);
    return banner;
}

// The winning side's animation: the emblem bursts over its side while the
// winners' chips stream, then it hides itself.
Node* WinAnimation(const UiKit& kit, Node* parent, std::string name, std::string_view emblem, float x,
                   std::string wins) {
    // The same height and size as the Dragon and Tiger betting areas, so passing a side's x lays
    // the burst exactly over that side.
    Node* root = UiKit::Place(parent, std::move(name), {x, -120}, {460, 300});
    Node* glow = UiKit::Place(root, "Glow", {0, 30}, {420, 420});
    Picture(kit, glow, "glow", Color::Rgb(0xffe08a, 0.4f));
    Node* picture = UiKit::Place(root, "Emblem", {0, 30}, {240, 240});
    Picture(kit, picture, emblem, UiKit::kGold);
    Caption(root, "Wins", std::move(wins), {0, -120}, {440, 70}, 54, UiKit::kGold, true);
    auto* hide = root->AddComponent<HideAnimation>();
    // The animator's events keep this handle instead of a raw pointer and test it on each call, so
    // an event that fires after the component is gone does nothing.
    Handle<HideAnimation> h(hide);
    auto* animator = root->AddComponent<platform::Animator>();
    platform::AnimatorState state;
    state.name = "Win";
    state.duration = 2.2f;
    // Tracks find their target by child name, so "Emblem" and "Glow" must match the nodes placed
    // above. The emblem grows from 0.4 to 1.35 in the first 0.35 s, settles at 1 by 0.6 s, then
    // swells and shrinks slightly until the end.
    state.tracks.push_back({"Emblem", platform::AnimatedProperty::LocalScale,
                            {{0, {0.4f, 0.4f, 1}}, {0.35f, {1.35f, 1.35f, 1}}, {0.6f, {1, 1, 1}},
                             {1.6f, {1.1f, 1.1f, 1}}, {2.2f, {0.9f, 0.9f, 1}}}, {}});
    state.tracks.push_back({"Glow", platform::AnimatedProperty::LocalRotation,
                            {{0, {0, 0, 0}}, {2.2f, {0, 0, 160}}}, {}});
    // Times are seconds into the 2.2 s state. Chips are sent once the emblem is nearly at full
    // size, reported done at 1.5 s, and the node hides exactly when the state ends; a longer state
    // needs the last event moved with it.
    state.events.push_back({0.3f, [h] { if (h) h->SendWinerChip(); }});
    state.events.push_back({1.5f, [h] { if (h) h->DoneWinerChip(); }});
    state.events.push_back({2.2f, [h] { if (h) h->HideObject(); }});
    animator->AddState(std::move(state));
    root->SetActive(false);
    return root;
}

std::shared_ptr<CardsData> CardTable(const UiKit& kit) {
    // Card id = suit * 13 + rank + 1 with suits Hearts, Diamonds, Clubs,
    // Spades and ranks Ace .. King.
    static constexpr char kSuits[] = {'H', 'D', 'C', 'S'};
    auto deck = std::make_shared<CardsData>();
    // The id stored is i + 1, which keeps the deck in the order CardsData expects, with id N at
    // entry N - 1. For example, i = 14 gives rank 14 % 13 + 1 = 2 and suit 14 / 13 = 1, the two of
    // Diamonds, with id 15.
    for (int i = 0; i < 52; ++i)
        deck->cards.push_back({kit.Picture(art::ArtLibrary::CardName(i % 13 + 1, kSuits[i / 13])), i + 1});
    return deck;
}

} // namespace

// `onBack` runs when the LOBBY button is tapped and may be empty. `kit` need only live for the
// call, since the templates that outlast it capture their own copy.
Node* BuildTable(Node& parent, const UiKit& kit, std::function<void()> onBack) {
    Node* screen = UiKit::Fill(&parent, "DragonTiger");
    Picture(kit, screen, "felt_green", UiKit::kFelt, true);
    Node* table = UiKit::Place(screen, "Table", {0, 40}, {1700, 760});
    Picture(kit, table, "felt_table", Color::Rgb(0x0f6b3a, 0.6f));

    auto* controller = screen->AddComponent<DTcontroller>();
    auto* bets = screen->AddComponent<BetManager>();
    // Set directly because the controller reaches BetManager without going through the shared
    // round events.
    controller->betManager = bets;

    // Result strip.
    Node* strip = UiKit::Place(screen, "Strip", {0, 380}, {780, 76});
    Picture(kit, strip, "panel_dark", UiKit::kSlate);
    for (int i = 0; i < kSlots; ++i) {
        // Ten slots at a pitch of 68 span 612, so starting at -306 centres them: slot 0 sits at
        // -306 and slot 9 at 306. A change to kSlots needs a new start value, and perhaps a wider
        // strip.
        Node* slot = UiKit::Place(strip, "Slot" + std::to_string(i), {-306 + i * 68.f, 0}, {54, 54});
        Image* image = Picture(kit, slot, "circle", Color::Rgb(0x2a3040));
        image->color = Color::Rgb(0xffffff, 0.9f);
        controller->resultImages.push_back(image);
    }
    // The strip's children are just the slots, so child 0 is Slot0, the same node as the first
    // result image. This must follow the loop, since front() needs a filled list.
    controller->targetImage = controller->resultImages.front()->node().Parent()->GetChild(0);
    controller->sprites = {kit.Picture("dt_marker_dragon"), kit.Picture("dt_marker_tie"), kit.Picture("dt_marker_tiger")};
    // Pairs each marker with its side's name, reusing the pictures just loaded, so both lists hold
    // the same three in the same order.
    controller->resultSprites = {{controller->sprites[0], "Dragon"}, {controller->sprites[1], "Tie"},
                                 {controller->sprites[2], "Tiger"}};
    // A template called later with the node to build under. Each marker starts with the dragon
    // picture, whichever side it ends up standing for.
    controller->images = [kit](Node& where) {
        Node* marker = UiKit::Place(&where, "Marker", {0, 0}, {54, 54});
        Picture(kit, marker, "dt_marker_dragon", UiKit::kGold);
        return marker;
    };
    Text* rate = Caption(screen, "Rate", "", {0, 318}, {300, 36}, 26, UiKit::kGold);
    controller->Percentage = rate;

    // Cards, emblems and the timer.
    Node* cards = UiKit::Place(screen, "Cards", {0, 190}, {1400, 260});
    struct Side {
        const char* card;
        const char* emblem;
        const char* title;
        float x;
    };
    // x is only a sign that mirrors the layout: Dragon's emblem lands at -520 and its card at
    // -170, Tiger's at 520 and 170. Entry 0 must stay Dragon, because the results are handed to
    // the controller by index after the loop.
    const Side sides[] = {{"DragonCard", "dt_dragon", "Dragon", -1}, {"TigerCard", "dt_tiger", "Tiger", 1}};
    std::array<CardWithDraw*, 2> draws{};
    std::array<Image*, 2> faces{};
    std::array<Node*, 2> rateBars{};
    for (int i = 0; i < 2; ++i) {
        const Side& s = sides[i];
        Node* emblem = UiKit::Place(cards, s.title, {s.x * 520, 0}, {230, 230});
        Picture(kit, emblem, s.emblem, UiKit::kGold);
        Node* bar = UiKit::Place(emblem, "RateBar", {0, -140}, {240, 20});
        Color tint = i == 0 ? Color::Rgb(0xe0313f) : Color::Rgb(0xf39a2a);
        // The colour is assigned again after the call, so the bar has its tint whether the picture
        // or the fallback was used.
        Picture(kit, bar, "rounded", tint)->color = tint;
        bar->SetActive(false);
        rateBars[static_cast<size_t>(i)] = bar;
        Node* card = UiKit::Place(cards, s.card, {s.x * 170, 0}, {150, 210});
        Picture(kit, card, "card_back", Color::Rgb(0x8e1020));
        draws[static_cast<size_t>(i)] = card->AddComponent<CardWithDraw>();
        Node* face = UiKit::Fill(card, "Face");
        faces[static_cast<size_t>(i)] = Picture(kit, face, "card_AH", UiKit::kPale);
        // The face lies over the card's back and starts hidden, so the card in it cannot be seen
        // before the draw animation has finished. The ace of hearts is only a starting picture.
        face->SetActive(false);
        Handle<Node> faceH(face);
        // Reaching the end of the card's animation is what uncovers the face, so the right picture
        // has to be set on it before then.
        draws[static_cast<size_t>(i)]->onAnimationComplete.Subscribe([faceH] {
            if (faceH) faceH->SetActive(true);
        });
    }
    controller->dragonCard = draws[0];
    controller->tigerCard = draws[1];
    controller->dragonTempCard = faces[0];
    controller->tigerTempCard = faces[1];
    controller->drgonbar = rateBars[0];
    controller->tigerBar = rateBars[1];
    controller->cardDeck = CardTable(kit);
    Node* timer = UiKit::Place(cards, "Timer", {0, 0}, {170, 170});
    Picture(kit, timer, "circle", Color::Rgb(0x15171c, 0.85f))->color = Color::Rgb(0x15171c, 0.85f);
    Text* timerText = Caption(timer, "Text", "", {0, 0}, {160, 120}, 30, UiKit::kGold, true);
    controller->timerHolder = timer;
    controller->timerTxt = timerText;
    Node* vs = UiKit::Place(cards, "Vs", {0, -120}, {120, 40});
    Caption(vs, "Text", "VS", {0, 0}, {120, 40}, 30, UiKit::kMuted, true);
    controller->startPos = timer;

    // The three sides.
    Node* sideRow = UiKit::Place(screen, "Sides", {0, -120}, {1500, 320});
    for (int i = 0; i < 3; ++i) {
        Vec2 size = kSideSize[i];
        Node* side = UiKit::Place(sideRow, kSideNames[i], {kSideX[i], 0}, size);
        Picture(kit, side, kAreas[i], Color::Rgb(0x0f6b3a, 0.6f), true);
        // Chips land under the labels.
        Node* area = UiKit::Place(side, "Chips", {0, -10}, {size.x - 80, size.y - 150});
        // Offsets are taken from the side's height. At 300 high the title sits at 110, the total
        // at 58 and the player's amount at -114, while the chip area covers -85 to 65.
        Caption(side, "Title", kSideTitles[i], {0, size.y / 2 - 40}, {size.x - 40, 50}, 38, UiKit::kGold, true);
        Text* total = Caption(side, "Total", " ", {0, size.y / 2 - 92}, {size.x - 40, 50}, 40, UiKit::kPale, true);
        Node* mine = UiKit::Place(side, "Mine", {0, -size.y / 2 + 36}, {220, 46});
        Picture(kit, mine, "input_field", UiKit::kInk);
        Text* own = Caption(mine, "Amount", "", {0, 0}, {200, 40}, 30, UiKit::kGold, true);
        // These three lists grow together, one entry per side, so the same index finds a side's
        // chip area, its table total and the player's own amount.
        bets->userSelctedBetCard.push_back({area, kSideNames[i], i});
        bets->bettingTexts.push_back(total);
        bets->userBettingTxts.push_back(own);
        auto* button = side->AddComponent<Button>();
        Handle<BetManager> betsH(bets);
        Handle<Text> ownH(own);
        std::string name = kSideNames[i];
        // The side's amount label is handed over before the bet is made, and the two calls should
        // keep that order. If either object is gone the tap does nothing, so a bet is not placed
        // without its label.
        button->onClick.Subscribe([betsH, ownH, name] {
            if (!betsH || !ownH) return;
            betsH->UpdateUserBettingTxt(*ownH);
            betsH->BTN_Bet(name);
        });
    }

    // Decorative seats: three on each side of the table; all bet dummy chips,
    // two of them also throw bundles.
    Node* seats = UiKit::Place(screen, "Seats", {0, 0}, {1920, 1080});
    // Collects the three chip areas as targets for the decorative chips. It has to come after the
    // loop over the sides; earlier, the list would be empty and the seats would have nowhere to
    // throw.
    std::vector<std::vector<Handle<Node>>> areas(1);
    for (const auto& side : bets->userSelctedBetCard) areas[0].push_back(side.betImage);
    std::vector<platform::PictureRef> avatars;
    for (int i = 0; i < 10; ++i) avatars.push_back(kit.Picture("avatar_" + std::to_string(i)));
    controller->spritsBluYellow = {kit.Picture("dt_flash_win"), kit.Picture("dt_flash_lose")};
    for (int i = 0; i < 6; ++i) {
        // Seats 0 to 2 go down the left edge and 3 to 5 down the right, at heights 170, -20 and
        // -210. Seat 4, for instance, has sign 1 and i % 3 = 1, so it stands at (860, -20).
        float sign = i < 3 ? -1.f : 1.f;
        float y = 170 - static_cast<float>(i % 3) * 190;
        Node* seat = UiKit::Place(seats, "Seat" + std::to_string(i), {sign * 860, y}, {170, 180});
        Node* avatar = UiKit::Place(seat, "Avatar", {0, 24}, {112, 112});
        Image* portrait = Picture(kit, avatar, "avatar_" + std::to_string(i), UiKit::kMuted);
        Text* name = Caption(seat, "Name", kNames[i], {0, -50}, {170, 32}, 24, UiKit::kPale, true);
        Text* chipsText = Caption(seat, "Chips", "5000", {0, -78}, {170, 28}, 22, UiKit::kGold);
        auto* profile = seat->AddComponent<Profiles>();
        profile->pic = portrait;
        profile->chips = chipsText;
        profile->nameTxt = name;
        profile->allDummyPics = avatars;
        profile->allDummyNames.assign(std::begin(kNames), std::end(kNames));

        auto* mover = seat->AddComponent<ChipMover>();
        for (int c = 0; c < 4; ++c) mover->chipTemplates.push_back(kit.Picture(kChips[c]));
        mover->chipStartPonits = avatar;
        mover->targetCardImage = areas[0];
        mover->duration = 0.45f;
        mover->timeToPlayprofileAnim = 0.15f;
        mover->moveB = 0;
        // 36 for the left seats and -36 for the right ones, so the sign points from either edge
        // toward the middle of the table.
        mover->moveF = -sign * 36;
        mover->BundleBet = i == 1 || i == 4;
        bets->dummyPlayers.push_back(mover);

        // The flash is a 1 by 1 anchor above the avatar that is switched as a whole. Its picture
        // and text hang below it as "Badge" and "Text", the same shape as the badge on the
        // player's own seat.
        Node* flash = UiKit::Place(seat, "Flash", {0, 100}, {1, 1});
        Node* badge = UiKit::Place(flash, "Badge", {0, 0}, {170, 56});
        Picture(kit, badge, "dt_flash_win", UiKit::kGold);
        Caption(badge, "Text", "+0", {0, 2}, {150, 44}, 32, UiKit::kPale, true);
        flash->SetActive(false);
        // Added in seat order, so entry i belongs to the same seat as BetManager's dummyPlayers
        // entry i.
        controller->anims.push_back(flash);
    }

    // The chip bar, the player's seat and the winners' area.
    Node* chipBar = UiKit::Place(screen, "ChipBar", {0, -430}, {1100, 200});
    Picture(kit, chipBar, "bar_top", UiKit::kSlate, true);
    Node* content = UiKit::Place(chipBar, "Content", {0, 80}, {1000, 10});
    bets->content = content;
    // A template for one button of the chip bar. The value label is left empty and no tap handler
    // is attached, so both are up to whoever calls it.
    bets->chipButton = [kit](Node& where) {
        Node* chip = UiKit::Place(&where, "ChipButton", {0, -94}, {112, 112});
        kit.Picture(chip, "chip_10", UiKit::kGold);
        Text* value = Caption(chip, "Value", "", {0, 0}, {70, 40}, 30, UiKit::kPale, true);
        value->color = Color::Rgb(0xffffff);
        chip->AddComponent<Button>();
        chip->AddComponent<buttoncounter>();
        return chip;
    };
    bets->chipSpacing = 132;
    bets->chipSelector = chipBar->AddComponent<ChipSelectedAnimation>();
    for (const char* chip : {kChips[0], kChips[1], kChips[2], kChips[3], kChips[4]})
        bets->chips.push_back({kit.Picture(chip), 0});
    // Undo, repeat and double, beside the chip bar and under the blocker.
    Node* tools = UiKit::Place(screen, "BetTools", {735, -430}, {360, 100});
    struct Tool {
        const char* name;
        const char* label;
        void (BetManager::*action)();
    };
    // Holding the action as a member pointer lets one loop build all three buttons, and a further
    // tool needs only a row here and a place in the x formula below.
    const Tool kTools[] = {{"Undo", "UNDO", &BetManager::UndoLastBet},
                           {"Repeat", "REPEAT", &BetManager::RepeatLastRound},
                           {"Double", "x2", &BetManager::DoubleBets}};
    for (int i = 0; i < 3; ++i) {
        Button* tool = kit.Button(tools, kTools[i].name, kTools[i].label, {-120.f + 120.f * float(i), 0}, {112, 84},
                                  "button_dark");
        // The action is copied into the callback because the table of tools ends with this
        // function. Get() supplies the raw pointer that a call through a member pointer needs.
        tool->onClick.Subscribe([betsH = Handle<BetManager>(bets), action = kTools[i].action] {
            if (SoundManager::instance) SoundManager::instance->PlayClickSound();
            if (betsH) (betsH.Get()->*action)();
        });
    }
    Node* you = UiKit::Place(screen, "You", {-760, -430}, {140, 140});
    Picture(kit, you, "avatar_7", UiKit::kMuted);
    Caption(you, "Name", "YOU", {0, -82}, {140, 30}, 24, UiKit::kGold, true);
    // The player's own win, as the decorative seats show theirs.
    Node* ownFlash = UiKit::Place(you, "Flash", {0, 100}, {1, 1});
    Node* ownBadge = UiKit::Place(ownFlash, "Badge", {0, 0}, {170, 56});
    Picture(kit, ownBadge, "dt_flash_win", UiKit::kGold);
    Caption(ownBadge, "Text", "+0", {0, 2}, {150, 44}, 32, UiKit::kPale, true);
    ownFlash->SetActive(false);
    // Kept apart from the seats' `anims`, so the player's real payout is not mixed with the
    // decorative flashes.
    controller->ownWinBadge = ownFlash;
    bets->chipStartPonits = you;
    bets->winTargetImage = you;
    bets->duration = 0.45f;

    Text* fairness = Caption(screen, "Fairness", "", {0, -300}, {1100, 30}, 20, UiKit::kMuted);
    controller->fairnessText = fairness;

    // Closed betting blocks the table; the header stays usable above it.
    Node* blocker = UiKit::Fill(screen, "Blocker");
    // Fully transparent, yet still an image that covers the screen and catches taps. Anything that
    // must work while betting is closed has to be created after this point, and anything that must
    // be blocked before it.
    blocker->AddComponent<Image>()->color = Color::Clear();
    controller->stopInputPopup = blocker;

    Node* header = UiKit::Place(screen, "Header", {0, 485}, {1920, 110});
    Picture(kit, header, "bar_top", UiKit::kSlate, true);
    // A child of the screen rather than of the header, placed at the same height and created after
    // it, so it lies on top of the bar that also catches taps.
    Button* back = kit.Button(screen, "Back", "LOBBY", {-830, 485}, {220, 80}, "button_dark");
    back->onClick.Subscribe([onBack] {
        if (SoundManager::instance) SoundManager::instance->PlayClickCloseSound();
        if (onBack) onBack();
    });
    Caption(header, "Title", "DRAGON TIGER", {-420, 0}, {460, 70}, 50, UiKit::kGold, true);
    wallet::BuildBalanceLabel(*header, kit, "Balance", "CHIPS", wallet::Balance::Playable, {560, 0}, {420, 84});
    controller->timerTest = Caption(header, "ServerTime", "", {130, 14}, {360, 40}, 28, UiKit::kPale);
    // The name of the request in flight is for diagnosis, not for players.
    Text* apiName = Caption(header, "Api", "", {130, -26}, {360, 28}, 18, UiKit::kMuted);
    // Only hidden, not left out, so the controller still has a label to write to, and activating
    // this node is enough to see it.
    apiName->node().SetActive(false);
    controller->APIName = apiName;

    // The road boards, opened from the header over the top of the table.
    Node* roads = kit.Panel(screen, "Roads", {0, 236}, {1500, 390}, "panel_dark");
    // Hidden before the RoadBoard is added, so all of the board's fields are filled by the time
    // the panel is first opened.
    roads->SetActive(false);
    Caption(roads, "Title", "ROADS  -  LAST 72 ROUNDS", {-430, 162}, {620, 40}, 26, UiKit::kGold);
    Text* dragonCount = Caption(roads, "Dragon", "", {230, 162}, {220, 40}, 28, UiKit::kPale, true);
    Text* tigerCount = Caption(roads, "Tiger", "", {450, 162}, {220, 40}, 28, UiKit::kPale, true);
    Text* tieCount = Caption(roads, "Tie", "", {640, 162}, {160, 40}, 28, UiKit::kPale, true);
    // The size follows from the cell size set below: 576 by 288 at 48 a cell gives 12 columns of
    // 6, exactly the 72 rounds named in the title. Change the plate, the cell or the title
    // together.
    Node* bead = UiKit::Place(roads, "BeadPlate", {-432, -34}, {576, 288});
    Picture(kit, bead, "rounded", Color::Rgb(0xf4f1e8, 0.08f))->color = Color::Rgb(0xf4f1e8, 0.08f);
    // At 32 a cell this holds 24 columns of 6 rows.
    Node* big = UiKit::Place(roads, "BigRoad", {290, 14}, {768, 192});
    Picture(kit, big, "rounded", Color::Rgb(0xf4f1e8, 0.08f))->color = Color::Rgb(0xf4f1e8, 0.08f);
    auto* board = roads->AddComponent<RoadBoard>();
    board->beadPlate = bead;
    board->bigRoad = big;
    board->beadCell = 48;
    board->bigCell = 32;
    board->dot = kit.Picture("circle");
    board->ring = kit.Picture("ring");
    board->dragonCount = dragonCount;
    board->tigerCount = tigerCount;
    board->tieCount = tieCount;
    Button* roadsButton = kit.Button(screen, "RoadsButton", "ROADS", {865, 485}, {150, 70}, "button_dark");
    roadsButton->onClick.Subscribe([roadsH = Handle<Node>(roads)] {
        if (SoundManager::instance) SoundManager::instance->PlayClickSound();
        // Toggles on the panel's own flag, so the same button opens and closes it, and being
        // created after the panel it stays reachable.
        if (roadsH) roadsH->SetActive(!roadsH->ActiveSelf());
    });

    // Created after the blocker and the road boards, so the banners show above both.
    Node* popups = UiKit::Place(screen, "Popups", {0, 0}, {1920, 1080});
    controller->placeBetPopup = Banner(kit, popups, "PlaceBet", "PLACE YOUR BETS", "button_green");
    controller->stopBetPopup = Banner(kit, popups, "StopBet", "STOP BETTING", "button_red");
    controller->gameStartPopup = Banner(kit, popups, "GameStart", "NEW ROUND", "button_blue");
    // Only Dragon and Tiger have a winning animation; none is built for a tie.
    controller->dragonAnimation = WinAnimation(kit, screen, "DragonWin", "dt_dragon", kSideX[0], "DRAGON WINS");
    controller->tigerAnimation = WinAnimation(kit, screen, "TigerWin", "dt_tiger", kSideX[2], "TIGER WINS");

    // Placed last so that the message is not covered by anything else on the screen. The text
    // starts empty, so it must be filled before the node is shown.
    Node* noBalance = UiKit::Place(screen, "NoBalance", {0, -20}, {900, 140});
    Node* box = UiKit::Fill(noBalance, "Box");
    Picture(kit, box, "button_red", Color::Rgb(0xb3261e));
    Caption(box, "Message", "", {0, 2}, {840, 100}, 40, UiKit::kPale, true);
    noBalance->SetActive(false);
    bets->noBalance = noBalance;
    return screen;
}

} // namespace dragontiger
