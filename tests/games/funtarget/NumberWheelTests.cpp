// The wheel on its own: sector angles, the end angle of a spin, the easing
// path, what it reports to its owner and the coin tally kept in "COINS_COUNT".

#include "FunTargetFixture.h"

#include "platform/Engine.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace funtargettest {
namespace {

// A wheel built straight on the fixture's engine, without opening the screen, so that a test picks
// the prizes and turns itself. The size of prizes is the number of sectors. A spin takes 4 s,
// which is why the tests run 4.1 s to find the disc at rest.
struct Wheel {
    FunTargetFixture f;
    NumberWheel* wheel = nullptr;
    Node* disc = nullptr;

    explicit Wheel(std::vector<int> prizes, int turns = 5) {
        // The fields are filled in the same callback that adds the component; anglePerReward is
        // expected to be right once Build has returned, before the first spin.
        f.engine.Build([&] {
            Node* root = f.engine.CreateRoot("Wheel");
            disc = root->CreateChild("Disc");
            wheel = root->AddComponent<NumberWheel>();
            wheel->wheelToRotate = disc;
            wheel->prizes = std::move(prizes);
            wheel->speedMultiplier = turns;
            wheel->duration = 4;
            wheel->curve = platform::Ease::Linear;
        });
    }
};

TEST(NumberWheel, SectorAnglesAreWholeDegreesAndTheSpinEndsOnTheTargetsSector) {
    struct Case {
        int sectors, turns, target;
        float perSector, end;
    };
    // The end angle is target x sector angle - 360 x turns. With 7 sectors the angle is cut to 51,
    // so target 6 after 2 turns ends at 306 - 720 = -414. SectorAt has to lead from that angle
    // back to the target.
    const Case cases[] = {
        {12, 5, 3, 30, -1710},  // 3 x 30 - 1800
        {10, 5, 7, 36, -1548},
        {7, 2, 6, 51, -414},    // 360 / 7 in integers
        {10, 0, 0, 36, 0},
    };
    for (const Case& c : cases) {
        Wheel w(std::vector<int>(c.sectors, 300), c.turns);
        EXPECT_FLOAT_EQ(w.wheel->anglePerReward, c.perSector) << c.sectors;
        w.wheel->targetToStopOn = c.target;
        w.wheel->onClickSpinNow();
        w.f.RunFor(4.1);
        EXPECT_FLOAT_EQ(w.disc->rect.localRotation.z, c.end) << c.sectors << " sectors, target " << c.target;
        EXPECT_EQ(w.wheel->SectorAt(w.disc->rect.localRotation.z), c.target);
    }
}

TEST(NumberWheel, DiscFollowsTheCurveAndASecondSpinIsAsLongAsTheFirst) {
    Wheel w(std::vector<int>(12, 300));
    w.wheel->targetToStopOn = 3;
    w.wheel->onClickSpinNow();
    // The disc covers 1710 degrees in 4 s, about 428 a second, so the tolerance of 10 degrees
    // below leaves room for some 23 ms of frame timing.
    w.f.RunFor(2);
    // Linear curve, halfway: half of the way from 0 to -1710.
    EXPECT_NEAR(w.disc->rect.localRotation.z, -855, 10);
    EXPECT_TRUE(w.wheel->spinning);
    // The target changes in mid-spin, yet the disc must still end at -1710: a spin under way keeps
    // the end it started with.
    w.wheel->targetToStopOn = 9;
    w.wheel->onClickSpinNow();
    w.f.RunFor(2.1);
    EXPECT_FLOAT_EQ(w.disc->rect.localRotation.z, -1710) << "a tap while spinning changes nothing";
    // spinning stays true through the celebration, so that has to run out before another spin is
    // accepted.
    w.f.RunFor(NumberWheel::kCelebrationSeconds);
    ASSERT_FALSE(w.wheel->spinning);

    // From -1710 (90 degrees within the turn) to 9 x 30 - 1800.
    w.wheel->targetToStopOn = 9;
    // The start brings the angle back into one turn: -1710 + 1800 = 90. Without that the disc
    // would travel only 180 degrees to -1530 instead of 1620.
    w.wheel->onClickSpinNow();
    EXPECT_FLOAT_EQ(w.disc->rect.localRotation.z, 90) << "the spin starts from the same orientation";
    w.f.RunFor(4.1);
    EXPECT_FLOAT_EQ(w.disc->rect.localRotation.z, -1530);
}

TEST(NumberWheel, ReportsTheLandingAndThenTheEndOfTheCelebration) {
    Wheel w(std::vector<int>(10, 300));
    std::vector<std::string> told;
    w.wheel->onLanded = [&] {
        told.push_back("landed " + std::to_string(w.wheel->SectorAt(w.disc->rect.localRotation.z)));
    };
    // Notes the state of spinning at the moment of the call: it must already be cleared when the
    // owner is told.
    w.wheel->onSpinEnded = [&] { told.push_back(w.wheel->spinning ? "ended while spinning" : "ended"); };
    w.wheel->targetToStopOn = 6;
    w.wheel->onClickSpinNow();
    w.f.RunFor(3.9);
    EXPECT_TRUE(told.empty()) << "nothing before the disc rests";
    w.f.RunFor(0.2);
    EXPECT_EQ(told, std::vector<std::string>{"landed 6"});
    // The time so far is 3.9 + 0.2 + 2.3 = 6.4 s, just short of 4 + 2.5 = 6.5; the next 0.2 s
    // passes it.
    w.f.RunFor(NumberWheel::kCelebrationSeconds - 0.2);
    EXPECT_EQ(told.size(), 1u) << "the celebration lasts 2.5 s";
    w.f.RunFor(0.2);
    EXPECT_EQ(told, (std::vector<std::string>{"landed 6", "ended"}));

    // A spin the tally cannot pay tells nothing.
    w.f.prefs.SetInt(NumberWheel::kCoinsKey, NumberWheel::kSpinCost - 1);
    w.wheel->onClickSpinNow();
    // Longer than a whole spin with its celebration, so a late report would be seen too.
    w.f.RunFor(8);
    EXPECT_EQ(told.size(), 2u);
}

TEST(NumberWheel, TallyPaysThreeHundredASpinAndGainsTheSectorsPrize) {
    std::vector<int> prizes = {300, 350, 300, 400, 300, 500, 300, 350, 300, 450};
    Wheel w(prizes);
    EXPECT_EQ(w.wheel->CoinsCount(), 3000) << "the tally starts at 3000";
    w.wheel->targetToStopOn = 5;
    w.wheel->onClickSpinNow();
    // The cost goes at the tap, 3000 - 300 = 2700; the prize of sector 5 then makes it 2700 + 500
    // = 3200 by the end of the celebration.
    EXPECT_EQ(w.f.prefs.GetInt(NumberWheel::kCoinsKey), 2700);
    w.f.RunFor(4.1 + NumberWheel::kCelebrationSeconds);
    EXPECT_EQ(w.f.prefs.GetInt(NumberWheel::kCoinsKey), 3200);
}

TEST(NumberWheel, TallyBelowTheCostRefusesTheSpin) {
    Wheel w(std::vector<int>(10, 300));
    w.f.prefs.SetInt(NumberWheel::kCoinsKey, 299);
    w.wheel->targetToStopOn = 4;
    w.wheel->onClickSpinNow();
    w.f.RunFor(5);
    EXPECT_FALSE(w.wheel->spinning);
    EXPECT_FLOAT_EQ(w.disc->rect.localRotation.z, 0);
    EXPECT_EQ(w.f.prefs.GetInt(NumberWheel::kCoinsKey), 299);
}

TEST(NumberWheel, TheScreensPrizesKeepTheTallyAboveTheCostRoundAfterRound) {
    // If the smallest prize covers the cost, no round can lower the tally. The loop checks this on
    // the real screen, landing on each of the ten sectors three times.
    EXPECT_GE(*std::min_element(funtarget::kWheelPrizes.begin(), funtarget::kWheelPrizes.end()), NumberWheel::kSpinCost);
    FunTargetFixture f;
    f.Open();
    for (int round = 0; round < 30; ++round) {
        f.wheel->targetToStopOn = round % 10;
        f.wheel->onClickSpinNow();
        ASSERT_TRUE(f.wheel->spinning) << "round " << round;
        // The extra 0.1 s lets the spin end before the next tap, which would otherwise be ignored.
        f.RunFor(f.wheel->duration + NumberWheel::kCelebrationSeconds + 0.1);
        ASSERT_GE(f.wheel->CoinsCount(), NumberWheel::kSpinCost);
    }
}

} // namespace
} // namespace funtargettest
