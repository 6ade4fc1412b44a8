/*
 * Tests the bonus wheel against scripted server replies, with a hand-moved clock and frames
 * stepped one by one. For a free spin the server draws the sector and the prize: a click sends the
 * request, the reply starts the turn, and the stop adds the prize to the local tally and reports
 * it. A paid spin is drawn on the device from the sector weights, costs coins of that tally and is
 * not reported. Replies have to be queued before the action that sends the request, so tests call
 * ServerDraws ahead of SpinForFree.
 */
#include "PromoFixture.h"

#include "net/ClientSeed.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/std/TickSource.h"
#include "promo/BonusWheel.h"
#include "promo/SpinManager.h"
#include "promo/WheelAndTournamentPanels.h"

#include <gtest/gtest.h>

namespace promotest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Ids count from 1 while sectors count from 0. Amounts are inserted as given, inside quotes, which
// lets a test pass a malformed one such as "8.5".
std::string Prizes(const std::vector<std::string>& amounts) {
    std::string body = R"({"status":"success","data":[)";
    for (size_t i = 0; i < amounts.size(); ++i)
        body += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i + 1) + R"(","amount":")" + amounts[i] + "\"}";
    return body + "]}";
}

struct WheelFixture : PromoFixture {
    platform::ManualTickSource ticks{*platform::TicksFromCivil(2026, 12, 25, 10, 0, 0)};
    BonusWheel* wheel = Add(promo::BuildBonusWheel);

    WheelFixture() {
        wheel->clock = &ticks;
        wheel->TimerMaxHours = 0;
        wheel->TimerMaxSeconds = 10;
    }
    static std::string StateUrl() { return GameAPIs::baseUrl + SpinManager::kStatePath; }
    static std::string SpinUrl() { return GameAPIs::baseUrl + SpinManager::kSpinPath; }
    // The due flag follows from the seconds: Due(0) says due "1", Due(6) says due "0" with "6"
    // seconds left. Numbers travel as strings.
    static std::string Due(int secondsLeft) {
        return std::string(R"({"status":"success","due":")") + (secondsLeft > 0 ? "0" : "1") + R"(","seconds_left":")"
             + std::to_string(secondsLeft) + "\"}";
    }
    // Opens the wheel with this prize reply and the server's word on the
    // free spin (no word when `state` is empty).
    void Open(const std::string& prizes, const std::string& state = Due(0)) {
        // Both replies are queued before the node is activated, because activation is what sends
        // the two requests. Settle then lets the answers arrive.
        transport->QueueReplyFor(GameAPIs::getSpinValuesAPi, Reply(prizes));
        if (!state.empty()) transport->QueueReplyFor(StateUrl(), Reply(state));
        wheel->node().SetActive(true);
        Settle();
    }
    // The server's draw for the next free spin asked for.
    void ServerDraws(int sector, int prize, int secondsLeft = 10) {
        transport->QueueReplyFor(SpinUrl(), Reply(R"({"status":"success","sector":")" + std::to_string(sector)
                                                  + R"(","amount":")" + std::to_string(prize)
                                                  + R"(","seconds_left":")" + std::to_string(secondsLeft) + "\"}"));
    }
    // Asks for the free spin and lets the server's draw arrive.
    void SpinForFree() {
        wheel->TurnWheelButtonClick();
        Settle();
    }
    // Frames of 1/60 s; the wall clock moves with them.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so 2.1 s gives 126 frames even if the product
        // falls just below that.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) Step();
    }
    void Step() {
        // The clock moves first, so the frame already sees the new time.
        ticks.Set(ticks.NowLocalTicks() + platform::TicksPerSecond / 60);
        engine.Frame(1.0 / 60);
    }
    // Only sector `k` can win.
    void OnlySector(size_t k) {
        // Zero weights never raise the running total to a ticket of 1 or more, so the draw passes
        // over them and stops at k. This steers only draws made on the device.
        for (size_t i = 0; i < wheel->Sectors.size(); ++i) wheel->Sectors[i].Probability = i == k ? 100 : 0;
    }
    std::string Label(const std::string& path) const { return TextAt(&wheel->node(), "Panel/" + path); }
    bool Active(const std::string& path) const { return wheel->node().Find("Panel/" + path)->ActiveSelf(); }
    // The angle is not reduced to one turn, so a finished spin can read 1935.
    float Angle() const { return wheel->Circle->rect.localRotation.z; }
    bool PaidPressable() const { return wheel->PaidTurnButton->interactable; }
};

TEST(BonusWheel, WeightedDrawPicksTheFirstSectorWhoseRunningTotalReachesTheTicket) {
    WheelFixture f;
    f.wheel->Sectors.resize(3);
    for (auto& sector : f.wheel->Sectors) sector.Probability = 100;
    // The running totals are 100, 200 and 300. Ticket 100 still reaches sector 0 and 101 is the
    // first for sector 1. Ticket 301 lies beyond the total and falls back to sector 0.
    const std::pair<int, int> cases[] = {{1, 0}, {100, 0}, {101, 1}, {200, 1}, {201, 2}, {299, 2}, {300, 2}, {301, 0}};
    for (auto [r, sector] : cases) EXPECT_EQ(BonusWheel::SectorFor(f.wheel->Sectors, r), sector) << r;
    // The start values lie outside the range, so the first draw replaces both. With 299 possible
    // tickets, 5000 draws make it practically certain that both ends turn up.
    int lowest = 1000, highest = 0;
    for (int i = 0; i < 5000; ++i) {
        int r = f.wheel->DrawTicket();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 299) << "r runs from 1 to S - 1";
    f.wheel->Sectors.resize(1);
    f.wheel->Sectors[0].Probability = 1;
    // A total weight of 1 leaves no number between 1 and S - 1, yet the ticket is still 1.
    EXPECT_EQ(f.wheel->DrawTicket(), 1);
}

TEST(BonusWheel, SectorAnglesStepByWholeDegrees) {
    struct Case {
        int sectors, index, angle;
    };
    // The degrees per sector are cut to a whole number before multiplying by index + 1. Seven
    // sectors get 51 each, so the last one ends at 357, not 360; with eight, index 2 gives 45 * 3
    // = 135.
    const Case cases[] = {{8, 0, 45}, {8, 2, 135}, {8, 7, 360}, {7, 0, 51}, {7, 6, 357}, {3, 1, 240}};
    for (const Case& c : cases) EXPECT_EQ(BonusWheel::SectorAngle(c.sectors, c.index), c.angle) << c.sectors << " " << c.index;
}

TEST(BonusWheel, EightSectorsStopAtFiveTurnsPlusTheSectorAndTheNextSpinStartsThere) {
    WheelFixture f;
    f.Open(Prizes({"10", "20", "50", "100", "5", "200", "25", "500"}));
    f.Step();
    ASSERT_TRUE(f.wheel->FreeSpinAvailable()) << "the server said the free spin is due";
    f.ServerDraws(2, 50);
    f.SpinForFree();
    // Five turns are 1800 degrees, and sector 2 adds 135.
    EXPECT_EQ(f.wheel->FinalAngle(), 1935);
    f.Run(2);
    EXPECT_GT(f.Angle(), 0);
    EXPECT_LT(f.Angle(), 1935);
    EXPECT_TRUE(f.wheel->IsSpinning());
    f.Run(2.1);
    EXPECT_FALSE(f.wheel->IsSpinning());
    EXPECT_EQ(f.Angle(), 1935);
    // The circle stays at 1935, but the start of the next spin is reduced to 135.
    EXPECT_EQ(f.wheel->StartAngle(), 135);
    EXPECT_EQ(f.wheel->currentAwardCoins, 50);

    // The next spin turns on from 135 degrees.
    f.ServerDraws(2, 50);
    // Called directly and not through the button: the last reply set ten seconds to wait and only
    // about four have passed, so the free spin is not due.
    f.wheel->TurnWheelForFree();
    f.Settle();
    EXPECT_TRUE(f.wheel->IsSpinning()) << "a spin to the sector it stands on still turns";
    // A few frames into the turn, from 135 on.
    EXPECT_EQ(f.wheel->StartAngle(), 135);
    EXPECT_GE(f.Angle(), 135);
    EXPECT_LT(f.Angle(), 180);
}

TEST(BonusWheel, PrizeIsReportedAndTheTallyCountsUpInHalfASecond) {
    WheelFixture f;
    f.Open(Prizes({"10", "20", "50", "100", "5", "200", "25", "500"}));
    ASSERT_EQ(f.SentTo(GameAPIs::getSpinValuesAPi).size(), 1u);
    EXPECT_TRUE(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::getSpinValuesAPi)[0]).empty());
    EXPECT_EQ(f.Label("Wheel/Circle/Sector2/Value"), "50");
    ASSERT_EQ(f.SentTo(WheelFixture::StateUrl()).size(), 1u);
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(WheelFixture::StateUrl())[0]), (Fields{{"userid", "17"}}));
    // The device's weights play no part in a free spin.
    f.OnlySector(5);
    f.Step();
    f.ServerDraws(2, 50);
    f.SpinForFree();
    ASSERT_EQ(f.SentTo(WheelFixture::SpinUrl()).size(), 1u);
    // The device's client seed goes with the spin, to be mixed into the draw.
    std::string seed = ClientSeed::Current();
    ASSERT_EQ(seed.size(), 64u);
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(WheelFixture::SpinUrl())[0]),
              (Fields{{"userid", "17"}, {"client_seed", seed}}));
    // Had the device's weights decided, sector 5 would have given 1800 + 270 = 2070.
    EXPECT_EQ(f.wheel->FinalAngle(), 1935) << "the sector the server drew";
    // Frames until the stop, then the count-up.
    while (f.wheel->IsSpinning()) f.Step();
    EXPECT_EQ(f.Label("Side/Delta"), "+50");
    EXPECT_TRUE(f.Active("Side/Delta"));
    std::vector<int> shown;
    // Forty frames cover the half second of counting, about 30 frames, with some to spare. The
    // label is read before each step, so the first value is the one shown at the stop.
    for (int i = 0; i < 40; ++i) {
        shown.push_back(std::stoi(f.Label("Side/Coins")));
        f.Step();
    }
    EXPECT_EQ(shown.front(), 0);
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](int v) { return v > 0 && v < 50; }), 10);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(f.Label("Side/Coins"), "50");
    EXPECT_EQ(f.prefs.GetInt("Spin"), 1);
    f.Settle();
    auto reports = f.SentTo(GameAPIs::spinWinAPi);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(PromoFixture::FieldsOf(*reports[0]), (Fields{{"userid", "17"}, {"amount", "50"}}));
    f.Run(1);
    EXPECT_FALSE(f.Active("Side/Delta")) << "the delta hides after a second";
}

TEST(BonusWheel, FreeSpinCountdownRunsFromNineToOneThenReady) {
    WheelFixture f;
    f.Open(Prizes({"10"}));
    f.Step();
    f.ServerDraws(0, 10, 10);
    f.SpinForFree();
    EXPECT_FALSE(f.prefs.GetString("LastFreeTurnTimeTicks").empty());
    std::vector<std::string> texts;
    // Only changes of the label are collected, so each text appears once however many frames it
    // stays. The frame bound ends the loop if "Ready!" never comes.
    for (int i = 0; i < 11 * 60 && (texts.empty() || texts.back() != "Ready!"); ++i) {
        f.Step();
        std::string text = f.Label("Side/Timer/Text");
        if (texts.empty() || texts.back() != text) texts.push_back(text);
    }
    // The first step already leaves less than ten seconds, and fractions are cut off, hence 9.
    // After 00:00:01 the label goes straight to "Ready!", without showing 00:00:00.
    EXPECT_EQ(texts, (std::vector<std::string>{"00:00:09", "00:00:08", "00:00:07", "00:00:06", "00:00:05", "00:00:04",
                                               "00:00:03", "00:00:02", "00:00:01", "Ready!"}));
    EXPECT_EQ(f.prefs.GetInt("Spin"), 0);
    f.Step();
    EXPECT_TRUE(f.Active("Side/FreeSpin"));
    EXPECT_FALSE(f.Active("Side/PaidSpin"));
}

TEST(BonusWheel, TheServersCountdownDecidesNotTheDevice) {
    // A fresh install (nothing stored) whose player spun on another device.
    WheelFixture f;
    f.Open(Prizes({"10"}), WheelFixture::Due(6));
    f.Step();
    EXPECT_EQ(f.Label("Side/Timer/Text"), "00:00:05");
    EXPECT_FALSE(f.wheel->FreeSpinAvailable());
    EXPECT_TRUE(f.Active("Side/PaidSpin"));
    EXPECT_FALSE(f.PaidPressable()) << "no wheel coins for a paid spin";
    // With neither a free spin due nor coins in the tally, the click must not start a turn or send
    // a request.
    f.wheel->TurnWheelButtonClick();
    f.Settle();
    EXPECT_FALSE(f.wheel->IsSpinning());
    EXPECT_TRUE(f.SentTo(WheelFixture::SpinUrl()).empty());
}

TEST(BonusWheel, NoFreeSpinIsOfferedBeforeTheServerAnswers) {
    WheelFixture f;
    f.Open(Prizes({"10"}), "");
    f.Run(1);
    EXPECT_FALSE(f.wheel->FreeSpinAvailable());
    EXPECT_EQ(f.Label("Side/Timer/Text"), "--:--:--");
    f.wheel->TurnWheelButtonClick();
    f.Settle();
    EXPECT_TRUE(f.SentTo(WheelFixture::SpinUrl()).empty());
    EXPECT_EQ(f.Label("Side/Delta").find('+'), std::string::npos);
}

TEST(BonusWheel, ARefusedSpinSaysWhyAndShowsNoPrize) {
    WheelFixture f;
    f.Open(Prizes({"10", "20", "50", "100", "5", "200", "25", "500"}));
    f.Step();
    ASSERT_TRUE(f.wheel->FreeSpinAvailable());
    f.transport->QueueReplyFor(WheelFixture::SpinUrl(),
                               PromoFixture::Reply(R"({"status":"error","message":"Your next free spin is not ready )"
                                                   R"(yet","due":"0","seconds_left":"3600"})"));
    f.SpinForFree();
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "Your next free spin is not ready yet");
    EXPECT_FALSE(f.wheel->IsSpinning());
    f.Run(4.5);
    f.Settle();
    EXPECT_EQ(f.wheel->CurrentCoins(), 0);
    EXPECT_TRUE(f.SentTo(GameAPIs::spinWinAPi).empty());
    // The 3600 seconds of the refusal, less the 4.5 s just run, leave about 3595.5, shown as 59
    // minutes and 55 whole seconds. The run is also longer than a turn, so a prize wrongly granted
    // would have shown up by now.
    EXPECT_EQ(f.Label("Side/Timer/Text"), "00:59:55");
    EXPECT_FALSE(f.wheel->FreeSpinAvailable());
}

TEST(BonusWheel, FewerPrizeRecordsThanSectorsChangeOnlyTheFirstSectors) {
    WheelFixture f;
    f.Open(Prizes({"7", "8"}));
    EXPECT_EQ(f.Label("Wheel/Circle/Sector0/Value"), "7");
    EXPECT_EQ(f.Label("Wheel/Circle/Sector1/Value"), "8");
    EXPECT_EQ(f.Label("Wheel/Circle/Sector2/Value"), "50");
    EXPECT_EQ(f.wheel->Sectors[7].RewardValue, 500);
}

TEST(BonusWheel, NonIntegerPrizeEndsTheListAndTheSectorsBeforeItKeepTheirNewPrizes) {
    WheelFixture f;
    f.Open(Prizes({"7", "8.5", "9"}));
    EXPECT_EQ(f.wheel->Sectors[0].RewardValue, 7);
    // Reading stops at "8.5", so this sector keeps its built-in 20, and the valid "9" after it
    // never reaches sector 2.
    EXPECT_EQ(f.wheel->Sectors[1].RewardValue, 20);
    EXPECT_EQ(f.wheel->Sectors[2].RewardValue, 50);
    ASSERT_TRUE(f.wheel->RewardsSet());
    EXPECT_EQ(f.Label("Wheel/Circle/Sector0/Value"), "7");
    EXPECT_EQ(f.Label("Wheel/Circle/Sector1/Value"), "20");
    f.Step();
    f.ServerDraws(0, 7);
    f.SpinForFree();
    f.Run(4.5);
    f.Settle();
    EXPECT_EQ(f.wheel->CurrentCoins(), 7);
    ASSERT_EQ(f.SentTo(GameAPIs::spinWinAPi).size(), 1u);
}

TEST(BonusWheel, AloneItAsksForEachFreeSpinOnceAndReportsOnlyTheServersPrize) {
    PromoFixture f;
    platform::ManualTickSource ticks{*platform::TicksFromCivil(2026, 12, 25, 10, 0, 0)};
    int asked = 0, reported = 0;
    std::vector<int32_t> prizes;
    BonusWheel* wheel = f.engine.Build([&] {
        auto* w = f.engine.CreateRoot("Wheel")->AddComponent<BonusWheel>();
        w->clock = &ticks;
        w->Sectors.resize(4);
        w->TurnCost = 10;
        w->SpinManager.requestSpin = [&] { ++asked; };
        // w is captured by value because it is a local of the build function, while the counters
        // are captured by reference and live until the test ends.
        w->SpinManager.onFreeSpinWon = [&reported, &prizes, w] {
            ++reported;
            prizes.push_back(w->currentAwardCoins);
        };
        return w;
    });
    wheel->SetSpinRewards();
    wheel->SetFreeSpinDue(0);
    wheel->TurnWheelButtonClick();
    wheel->TurnWheelButtonClick();
    EXPECT_EQ(asked, 1) << "one request until the server has answered";
    // Plays the part of the server's answer: sector 2 with a prize of 40.
    ASSERT_TRUE(wheel->TurnToSector(2, 40));
    f.Frames(60 * 4 + 6);
    EXPECT_FALSE(wheel->IsSpinning());
    EXPECT_EQ(prizes, std::vector<int32_t>{40}) << "the server's prize, not the sector's own";

    // A paid spin is the device's: it asks nothing and reports nothing.
    wheel->TurnWheelForCoins();
    f.Frames(60 * 4 + 6);
    // The 40 won, less the turn cost of 10, plus 100, the reward that the untouched sectors carry
    // by default.
    EXPECT_EQ(wheel->CurrentCoins(), 40 - 10 + 100);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reported, 1);
}

TEST(BonusWheel, PaidSpinCostsTheTurnCostOfTheLocalTally) {
    WheelFixture f;
    f.Open(Prizes({"10", "20", "50", "100", "5", "200", "25", "500"}));
    f.Step();
    f.ServerDraws(7, 500);
    f.SpinForFree();
    f.Run(4.5);
    ASSERT_EQ(f.wheel->CurrentCoins(), 500);
    f.Step();
    ASSERT_TRUE(f.Active("Side/PaidSpin"));
    EXPECT_TRUE(f.PaidPressable());
    f.OnlySector(0);
    // The free spin's ten-second wait is still running, so the click takes the paid path. The cost
    // of 300 leaves the tally at once, 500 to 200, and sector 0 adds its 10 at the stop.
    f.wheel->TurnWheelButtonClick();
    EXPECT_EQ(f.wheel->CurrentCoins(), 200);
    EXPECT_EQ(f.Label("Side/Delta"), "-300");
    f.Step();
    EXPECT_FALSE(f.PaidPressable()) << "disabled while the wheel turns";
    f.Run(4.5);
    EXPECT_EQ(f.wheel->CurrentCoins(), 210);
    EXPECT_FALSE(f.PaidPressable()) << "210 coins are less than a paid spin";
    f.Settle();
    // The one report belongs to the free spin that won the 500.
    EXPECT_EQ(f.SentTo(GameAPIs::spinWinAPi).size(), 1u) << "wheel coins of a paid spin are never reported";
}

} // namespace
} // namespace promotest
