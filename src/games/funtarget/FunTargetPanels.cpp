/*
 * Builds the whole Fun Target screen as a node tree and wires its behaviours to one another. The
 * round clock, the timer request and the player's bets are components on the root, joined first;
 * each later section places its nodes and hands the labels, marks and outlines to them. Much of
 * that wiring is by position in a list, so the order of the loops is what makes an index mean a
 * number, a chip or the age of a result. Taps go from a button through a guarded handle to the
 * game component, and the wheel is given to the clock at the end.
 */
#include "games/funtarget/FunTargetPanels.h"

#include "games/funtarget/FunTTimeManager.h"
#include "games/funtarget/FunTargetCommitment.h"
#include "games/funtarget/FunTargetCounter.h"
#include "games/funtarget/HotColdMarks.h"
#include "games/funtarget/NumberWheel.h"
#include "games/funtarget/SpinGameManager.h"
#include "games/funtarget/testMyapi.h"
#include "platform/Node.h"
#include "platform/tween/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"
#include "wallet/WalletPanels.h"

#include <cmath>
#include <string>

using platform::Color;
using platform::Handle;
using platform::Node;
using platform::Text;
using platform::Vec2;
using platform::Vec3;

namespace funtarget {
namespace {

// With this centre and size the disc spans x from -840 to -100, which leaves the right-hand side
// to the betting panels.
constexpr Vec2 kWheelCentre{-470, -50};
constexpr float kWheelSize = 740;

// Stars that fly out from the wheel's hub and fade in size, looping while
// the celebration shows.
Node* BuildParticles(const UiKit& kit, Node* wheel) {
    Node* particles = UiKit::Fill(wheel, "Particles");
    // One looping state of 0.9 seconds. The last key of each track also falls at 0.9, so change
    // them together.
    platform::AnimatorState burst{"Burst", 0.9f, true, {}, {}};
    constexpr int kStars = 12;
    for (int i = 0; i < kStars; ++i) {
        // The tracks below find their star by this name, so node and tracks must share it.
        std::string name = "Star" + std::to_string(i);
        Node* star = UiKit::Place(particles, name, {0, 0}, {70, 70});
        kit.Picture(star, "star", UiKit::kGold)->color = i % 2 ? UiKit::kGold : UiKit::kPale;
        star->GetComponent<platform::Image>()->raycastTarget = false;
        // Stars stand 30 degrees apart. Star 3 has the angle pi / 2 and, being odd, a reach of
        // 300, so it flies to about (0, 300); star 0 flies to (380, 0), just past the disc's
        // radius of 370.
        float angle = 6.2831853f * static_cast<float>(i) / kStars;
        float reach = i % 2 ? 300.f : 380.f;
        Vec3 out{std::cos(angle) * reach, std::sin(angle) * reach, 0};
        burst.tracks.push_back({name, platform::AnimatedProperty::AnchoredPosition, {{0, {0, 0, 0}}, {0.9f, out}}, {}});
        burst.tracks.push_back(
            {name, platform::AnimatedProperty::LocalScale, {{0, {0.4f, 0.4f, 1}}, {0.5f, {1.3f, 1.3f, 1}}, {0.9f, {0.2f, 0.2f, 1}}}, {}});
        burst.tracks.push_back({name, platform::AnimatedProperty::LocalRotation, {{0, {0, 0, 0}}, {0.9f, {0, 0, 180}}}, {}});
    }
    particles->AddComponent<platform::Animator>()->AddState(std::move(burst));
    // Hidden until a spin lands; NumberWheel::Spin shows this node for the celebration and hides
    // it again.
    particles->SetActive(false);
    return particles;
}

NumberWheel* BuildWheel(const UiKit& kit, Node* root) {
    Node* wheel = UiKit::Place(root, "Wheel", kWheelCentre, {kWheelSize, kWheelSize});
    Node* glow = UiKit::Place(wheel, "Glow", {0, 0}, {kWheelSize + 120, kWheelSize + 120});
    kit.Picture(glow, "glow", Color::Rgb(0xf2c14e, 0.15f))->raycastTarget = false;
    Node* disc = UiKit::Fill(wheel, "Disc");
    kit.Picture(disc, "wheel", UiKit::kSlate)->raycastTarget = false;
    // The pointer is a child of the wheel and not of the disc, so it stays at the top while the
    // disc turns. Its centre lies 740 / 2 - 10 = 360 above the hub.
    Node* pointer = UiKit::Place(wheel, "Pointer", {0, kWheelSize / 2 - 10}, {72, 108});
    kit.Picture(pointer, "wheel_pointer", UiKit::kGold)->raycastTarget = false;
    BuildParticles(kit, wheel);

    auto* numberWheel = wheel->AddComponent<NumberWheel>();
    numberWheel->wheelToRotate = disc;
    // Found by the name BuildParticles gave it; the two must agree or the wheel has no stars to
    // show.
    numberWheel->winParticles = wheel->Find("Particles");
    // Ten prizes make ten sectors, so NumberWheel::Awake works out 360 / 10 = 36 degrees for each.
    numberWheel->prizes.assign(kWheelPrizes.begin(), kWheelPrizes.end());
    // Five whole turns in five seconds: a spin to 3 ends at 36 * 3 - 360 * 5 = -1692 degrees.
    numberWheel->speedMultiplier = 5;
    numberWheel->duration = 5;
    numberWheel->curve = platform::Ease::OutSine;
    return numberWheel;
}

// Makes one captioned totals box. The counter sits on the amount's own node and is returned with
// no show flag set, so the caller must set one to choose its total.
FunTargetCounter* Total(const UiKit& kit, Node* parent, std::string name, std::string caption, Vec2 position) {
    Node* panel = kit.Panel(parent, std::move(name), position, {290, 96}, "input_field");
    UiKit::Label(panel, "Caption", std::move(caption), {0, 26}, {270, 32}, 24, UiKit::kMuted);
    Text* amount = UiKit::Label(panel, "Amount", "0", {0, -14}, {270, 50}, 34, UiKit::kGold, true);
    // Long totals shrink from 34 down to 18 to stay inside the label.
    amount->autoSize = true;
    amount->fontSizeMin = 18;
    amount->fontSizeMax = 34;
    return amount->node().AddComponent<FunTargetCounter>();
}

// Plays a cue given as a member function pointer, and does nothing while there is no SoundManager.
void Sound(void (SoundManager::*cue)()) {
    if (SoundManager::instance) (SoundManager::instance.Get()->*cue)();
}

} // namespace

Node* BuildFunTargetScreen(Node& parent, const UiKit& kit, std::function<void()> closeGame) {
    Node* root = UiKit::Fill(&parent, "FunTarget");
    kit.Picture(root, "felt_green", UiKit::kFelt);

    auto* time = root->AddComponent<FunTTimeManager>();
    auto* clock = root->AddComponent<testMyapi>();
    auto* game = root->AddComponent<SpinGameManager>();
    // These two need each other: testMyapi asks for the seconds left when onTimeStart fires, and
    // hands them back through StartCountdown.
    clock->timeManager = time;
    time->testApi = clock;
    time->spinGameManager = game;
    // The callback is moved out of the parameter, so closeGame must not be used below this line.
    game->closeGame = std::move(closeGame);
    // Button callbacks hold this handle and not the raw pointer, so a tap that comes after the
    // component is gone does nothing.
    Handle<SpinGameManager> gameH(game);

    // Header: the way home, the title and the chips balance.
    Node* header = UiKit::Place(root, "Header", {0, 480}, {1920, 120});
    kit.Picture(header, "bar_top", UiKit::kSlate);
    platform::Button* home = kit.Button(header, "Home", "HOME", {-820, 0}, {230, 84}, "button_dark");
    home->onClick.Subscribe([gameH] {
        Sound(&SoundManager::PlayClickCloseSound);
        if (gameH) gameH->Home();
    });
    UiKit::Label(header, "Title", "FUN TARGET", {-420, 0}, {520, 90}, 60, UiKit::kGold, true);
    wallet::BuildBalanceLabel(*header, kit, "Balance", "CHIPS", wallet::Balance::Playable, {700, 0}, {420, 84});

    // Countdown and betting state.
    Node* timer = kit.Panel(root, "Timer", {150, 330}, {250, 120});
    UiKit::Label(timer, "Caption", "TIME LEFT", {0, 38}, {230, 32}, 24, UiKit::kMuted);
    time->timerTxt = UiKit::Label(timer, "Text", "--", {0, -14}, {230, 72}, 64, UiKit::kGold, true);
    Text* status = UiKit::Label(root, "Status", "", {600, 330}, {600, 70}, 44, UiKit::kPale, true);
    time->statusTxt = status;

    // The last ten winning numbers, newest on the left.
    Node* strip = kit.Panel(root, "LastResults", {470, 185}, {900, 120}, "panel_light");
    Text* stripCaption = UiKit::Label(strip, "Caption", "LAST RESULTS", {0, 38}, {800, 32}, 24, UiKit::kMuted);
    // Cells run from x = -378 to -378 + 84 * 9 = 378. They are pushed left to right, so index 0 is
    // the gold cell, and OnLastResults fills them in the order of the reply.
    for (int i = 0; i < 10; ++i) {
        Node* cell = UiKit::Place(strip, "Result" + std::to_string(i), {-378.f + 84.f * static_cast<float>(i), -14}, {68, 68});
        kit.Picture(cell, "circle", i == 0 ? UiKit::kGold : UiKit::kSlate)->color = i == 0 ? UiKit::kGold : UiKit::kSlate;
        Text* number = UiKit::Label(cell, "Text", "", {0, 0}, {60, 60}, 38, i == 0 ? UiKit::kInk : UiKit::kPale, true);
        game->LastTenresulttexts.push_back(number);
    }

    // Ten number buttons, each with the chips the player put on it and its
    // hot or cold mark.
    Node* numbers = UiKit::Place(root, "Numbers", {470, -45}, {900, 290});
    auto* hotCold = numbers->AddComponent<HotColdMarks>();
    // The strip's caption is shared: HotColdMarks rewrites it with the number of rounds it
    // counted.
    hotCold->caption = stripCaption;
    game->onResultsReload = [hotColdH = Handle<HotColdMarks>(hotCold)] {
        if (hotColdH) hotColdH->Load();
    };
    // Two rows of five: number 7 is in column 2 of the lower row, so x = -344 + 172 * 2 = 0 and y
    // = -72.
    for (int n = 0; n < 10; ++n) {
        Vec2 at{-344.f + 172.f * static_cast<float>(n % 5), n < 5 ? 72.f : -72.f};
        platform::Button* button =
            kit.Button(numbers, "Number" + std::to_string(n), std::to_string(n), at, {160, 132}, "button_blue");
        Text* label = button->node().Find("Label")->GetComponent<Text>();
        // The button's own label moves up to leave room below it for the bet plate.
        label->node().rect.anchoredPosition = {0, 18};
        label->node().rect.sizeDelta = {140, 80};
        label->fontSizeMax = 64;
        Node* betPlate = UiKit::Place(&button->node(), "Plate", {0, -40}, {132, 40});
        auto* plate = kit.Picture(betPlate, "rounded", UiKit::kInk);
        plate->color = Color::Rgb(0x05070a, 0.55f);
        plate->raycastTarget = false;
        Text* bet = UiKit::Label(&button->node(), "Bet", "0", {0, -40}, {128, 38}, 28, UiKit::kGold, true);
        // Pushed in number order, since OnBetReply and BetShowTextFUN index this list by the
        // number.
        game->betShowText.push_back(bet);
        Node* mark = UiKit::Place(&button->node(), "Mark", {34, 56}, {104, 30});
        kit.Picture(mark, "rounded", UiKit::kSlate)->raycastTarget = false;
        // This must stay the mark's first child, because HotColdMarks::OnReply writes to
        // GetChild(0).
        UiKit::Label(mark, "Text", "", {0, 0}, {100, 28}, 18, UiKit::kPale, true)->raycastTarget = false;
        // Hidden until a reply names this number as hot or cold.
        mark->SetActive(false);
        hotCold->marks.emplace_back(mark);
        button->onClick.Subscribe([gameH, n] {
            if (!gameH) return;
            Sound(&SoundManager::PlayChipBettingSound);
            gameH->PlaceBet(n);
            gameH->BetShowTextFUN(n);
        });
    }

    // Chip values with their highlight rings.
    Node* chips = UiKit::Place(root, "Chips", {470, -285}, {900, 150});
    // Chips run from x = -375 to 375 in steps of 150. Their outlines are pushed in the same order,
    // so index j lights the ring of chip j.
    for (size_t j = 0; j < kChipValues.size(); ++j) {
        int value = kChipValues[j];
        Node* chip = UiKit::Place(chips, "Chip" + std::to_string(value), {-375.f + 150.f * static_cast<float>(j), 0}, {130, 130});
        // The ring is 150 wide against a face of 120, so 15 of it shows on each side.
        Node* outline = UiKit::Place(chip, "Outline", {0, 0}, {150, 150});
        kit.Picture(outline, "circle", UiKit::kGold)->color = UiKit::kGold;
        outline->GetComponent<platform::Image>()->raycastTarget = false;
        Node* face = UiKit::Place(chip, "Face", {0, 0}, {120, 120});
        kit.Picture(face, "chip_" + std::to_string(value), UiKit::kSlate)->raycastTarget = false;
        // Without a picture for this value the chip shows its number as text.
        if (!kit.Picture("chip_" + std::to_string(value)))
            UiKit::Label(face, "Value", std::to_string(value), {0, 0}, {110, 60}, 34, UiKit::kPale, true);
        // The chip itself catches the pointer; its pictures do not.
        chip->AddComponent<platform::Image>()->color = Color::Rgb(0, 0.0f);
        game->betOutline.push_back(outline);
        platform::Button* button = chip->AddComponent<platform::Button>();
        int index = static_cast<int>(j);
        button->onClick.Subscribe([gameH, value, index] {
            if (!gameH) return;
            Sound(&SoundManager::PlayChipSelectSound);
            gameH->SelectedBetFun(value);
            gameH->ShowOutlineBet(index);
        });
    }
    // Comes after the loop because the outlines must exist by then. Without a first choice
    // Selectedbet would stay 0, below kMinimumBet, and PlaceBet would send nothing.
    game->SelectedBetFun(kChipValues[0]);
    game->ShowOutlineBet(0);

    // The player's totals, held by the server.
    Node* totals = UiKit::Place(root, "Totals", {470, -445}, {900, 100});
    auto* totalBet = Total(kit, totals, "TotalBet", "TOTAL BET", {-305, 0});
    totalBet->showtotalBet = true;
    auto* bets = Total(kit, totals, "Bets", "THIS ROUND", {0, 0});
    bets->showtotalBetANdAMount = true;
    auto* win = Total(kit, totals, "Win", "LAST WIN", {305, 0});
    win->showWinningBet = true;
    // OnBetReply calls Refresh on the counters in this list; one left out would not be refreshed
    // after a bet.
    game->targetCounter = {totalBet, bets, win};

    // The current round's commitment, in small print under the wheel.
    Text* commitment = UiKit::Label(root, "Commitment", "", {-470, -505}, {900, 28}, 20, UiKit::kMuted);
    commitment->node().AddComponent<FunTargetCommitment>();

    NumberWheel* wheel = BuildWheel(kit, root);
    // What the server paid for the round just spun; hidden after a loss.
    Text* banner = UiKit::Label(&wheel->node(), "WinBanner", "", {0, -150}, {620, 90}, 64, UiKit::kGold, true);
    // SpinGameManager::OnWinReply turns the banner on and HideRoundWin turns it off.
    banner->node().SetActive(false);
    game->winBanner = banner;
    time->wheel = wheel;
    return root;
}

} // namespace funtarget
