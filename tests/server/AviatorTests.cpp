/*
 * Plays the Aviator crash game against a running server and checks its timing, bets, cash-outs,
 * live list and published seeds. The Aviator fixture works out each period's times from a fixed
 * seed, so a test can pick a period with First, move the shared clock into it with At, and know
 * which multiplier the server must show. Tests then bet, cash out or let the server settle by
 * itself, and compare replies with stored balances and rows. The clock has to move forward through
 * the periods, because each period starts where the last one ended. AviatorHeld runs on the wall
 * clock instead, to test a reply that is held back until the crash.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"
#include "games/aviator/AviatorEndpoints.h"
#include "games/aviator/AviatorGame.h"

namespace servertest {
namespace {

using gameserver::AviatorGame;
using gameserver::Fairness;

// Sixty-four hex digits for the 32 bytes that FromHex is asked for. The crash points follow from
// this value, so another seed gives the tests other periods.
constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Milliseconds, like the other times in this fixture. Period 1 starts at this moment, because the
// clock stands here when the server first starts.
constexpr std::int64_t kStart = 1'700'000'000'000;

// Periods on a hand-stepped millisecond clock with the development seed, so
// every crash point, and with it every period's times, is known ahead.
class Aviator : public ServerHarness {
public:
    // The times are absolute milliseconds, and crashPoint is in hundredths, so 150 means 1.50x.
    struct Period {
        std::int64_t id, start, takeoff, crash, crashPoint;
    };

    void SetUp() override
    {
        // The seed and the clock are set before the base SetUp brings the server up. The first
        // period is laid out from the clock at that moment, and Schedule relies on it being
        // kStart.
        config.developmentSeed = kSeed;
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        ASSERT_FALSE(demoToken.empty()) << login.body;
    }

    static std::int64_t CrashPoint(std::int64_t id)
    {
        // Repeats the server's derivation for one period: a key from the seed, the game's name and
        // the period id, then the crash point from that key. It has to stay in step with the
        // server, or the schedules built here are wrong.
        std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "aviator", id);
        return Fairness::AviatorCrashHundredths(seed, id, 0.03);
    }

    // Period `id` as the server must lay it out: period 1 began when the
    // server first started, each next one 5 s after the crash before it.
    static Period Schedule(std::int64_t id)
    {
        // The walk starts at period 1 each time, because a period's start depends on the length of
        // all flights before it. An id below 1 is never reached, and the loop would not end.
        std::int64_t start = kStart;
        for (std::int64_t p = 1;; ++p) {
            std::int64_t c = CrashPoint(p);
            // Take-off comes 13 s after the start, and each 0.01x takes 120 ms. A crash point of
            // 150 gives 50 * 120 = 6'000 ms of flight, so the crash comes 19'000 ms after the
            // start and the next period begins at 24'000. At 100 the crash falls on the take-off
            // itself.
            Period period{p, start, start + 13'000, start + 13'000 + 120 * (c - 100), c};
            if (p == id)
                return period;
            start = period.crash + 5'000;
        }
    }

    // The first period from `from` whose crash point satisfies `wanted`.
    template <class F>
    static Period First(F wanted, std::int64_t from = 1)
    {
        // There is no upper bound, so the condition must be one that some crash point meets. Later
        // searches in a test pass the id after the last period used, since the clock cannot return
        // to an earlier one.
        for (std::int64_t id = from;; ++id)
            if (wanted(CrashPoint(id)))
                return Schedule(id);
    }

    // Moves the clock to `offset` ms after the start of `period`, through
    // every period on the way, as a server running all along would see it.
    void At(const Period& period, std::int64_t offset)
    {
        // Stops at the end of each earlier period's pause, which is the start of the next, and
        // makes a request there. Periods already behind the clock leave it where it is.
        for (std::int64_t id = 1; id < period.id; ++id) {
            Period p = Schedule(id);
            if (p.crash + 5'000 > nowMs)
                nowMs = p.crash + 5'000;
            Post("Aviator/game_starts_in", {});
        }
        // This sets the clock outright, even backwards, so a test has to call At with moments in
        // rising order.
        nowMs = period.start + offset;
    }

    HttpReply Clock() const { return Post("Aviator/game_starts_in", {}); }
    // Sends no panel field, which covers clients that know just one bet. The amount is in whole
    // chips, and a flee of "0" means no automatic cash-out.
    HttpReply Bet(const Period& p, const std::string& amount, const std::string& flee = "0") const
    {
        return Post("Aviator/place_bet",
                    {{"userid", demoId}, {"amount", amount}, {"period_id", std::to_string(p.id)}, {"flee_condition", flee}},
                    demoToken);
    }
    // Kept apart from Bet so that a request with a panel and one without are both exercised.
    HttpReply PanelBet(const Period& p, const std::string& panel, const std::string& amount,
                       const std::string& flee = "0") const
    {
        return Post("Aviator/place_bet",
                    {{"userid", demoId}, {"amount", amount}, {"period_id", std::to_string(p.id)},
                     {"flee_condition", flee}, {"panel", panel}},
                    demoToken);
    }
    HttpReply CashOut(const Period& p, const std::string& at) const
    {
        return Post("Aviator/cash_out", {{"userid", demoId}, {"cash_at", at}, {"period_id", std::to_string(p.id)}},
                    demoToken);
    }
    HttpReply PanelCashOut(const Period& p, const std::string& panel, const std::string& at) const
    {
        return Post("Aviator/cash_out",
                    {{"userid", demoId}, {"cash_at", at}, {"period_id", std::to_string(p.id)}, {"panel", panel}},
                    demoToken);
    }
    HttpReply Crash(std::int64_t id) const { return Post("Aviator/crash_at", {{"period_id", std::to_string(id)}}); }

    // The stakes come from the deposit chips and the payouts go to the
    // winnings; what the player can play with is both together.
    std::int64_t Chips() const
    {
        // Stored balances are in hundredths of a chip: a bet of "10" lowers this sum by 1'000.
        // Summing the parts keeps the tests independent of which one a stake or payout moves
        // through.
        Balances stored = StoredBalances(demoId);
        return stored.wallet + stored.winning + stored.bonus;
    }
    std::int64_t Winnings() const { return StoredBalances(demoId).winning; }
    void ExpectLedgerMatchesBalance() const { ExpectLedgerAgrees(demoId); }

    // Real-time wait for work the runner does on its own.
    bool WaitFor(const std::function<bool()>& done) const
    {
        // Measured on the steady clock, because the test's own clock stands still while the server
        // works. The condition is tried once more after the deadline, in case it came true during
        // the last sleep.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // The empty default means that a reply without the field matches neither "success" nor
    // "error".
    static std::string Status(const HttpReply& r) { return r.json.value("status", ""); }
    static std::string Message(const HttpReply& r) { return r.json.value("message", ""); }

    // Atomic because the server's threads read the clock while the test moves it.
    std::atomic<std::int64_t> nowMs{kStart};
    std::string demoId, demoToken;
};

TEST_F(Aviator, PeriodsFollowOneAnotherOnTheServerClock)
{
    for (std::int64_t id = 1; id <= 3; ++id) {
        Period p = Schedule(id);
        struct Case {
            std::int64_t offset;
            std::string time, flyAt;
        };
        // Zero for a crash point of 1.00x. Such a period has no moment in flight, so the in-flight
        // case is added only for longer ones.
        std::int64_t flight = p.crash - p.takeoff;
        std::vector<Case> cases = {
            {0, "0", "0"},
            {3'400, "3", "0"},
            {9'999, "9", "0"},
            // Betting has closed; the crash point is drawn, the flight waits.
            {12'900, "12", "0"},
        };
        // 6 s of flight is 1.50x, unless the flight is shorter.
        if (flight > 0)
            cases.push_back({13'000 + std::min<std::int64_t>(6'000, flight / 2), "", ""});
        for (const Case& c : cases) {
            At(p, c.offset);
            HttpReply clock = Clock();
            ASSERT_EQ(Status(clock), "success") << clock.body;
            EXPECT_EQ(clock.json.value("period_id", ""), std::to_string(id));
            // The hash is there from the first moment of the period, before any bet, so the result
            // is committed to while it is still unknown to players.
            EXPECT_EQ(clock.json.value("hash", "").size(), 64u);
            EXPECT_EQ(clock.json.value("time_ms", std::int64_t{-1}), c.offset) << "the same moment in milliseconds";
            EXPECT_EQ(clock.json.value("takeoff_ms", std::int64_t{-1}), 13'000);
            if (c.time.empty()) {
                // An empty time marks the in-flight case, whose values are worked out here. If the
                // crash is at 1.50x, half of the 6'000 ms flight is 3'000 ms, so the offset is
                // 16'000 and the multiplier 100 + 3'000 / 120 = 125, or 1.25x.
                std::int64_t m = 100 + (c.offset - 13'000) / 120;
                EXPECT_EQ(clock.json.value("fly_at", ""), AviatorGame::MultiplierText(m)) << clock.body;
                EXPECT_EQ(clock.json.value("time", ""), std::to_string(c.offset / 1000));
            } else {
                EXPECT_EQ(clock.json.value("time", ""), c.time) << id << " " << c.offset;
                EXPECT_EQ(clock.json.value("fly_at", ""), c.flyAt);
            }
        }
        // The pause after the crash already counts towards the next period.
        nowMs = p.crash + 2'000;
        // Two of the five seconds of pause have passed, so the next period is 3 s away and its
        // time is shown as negative.
        HttpReply pause = Clock();
        EXPECT_EQ(pause.json.value("period_id", ""), std::to_string(id + 1)) << pause.body;
        EXPECT_EQ(pause.json.value("time", ""), "-3");
        EXPECT_EQ(pause.json.value("time_ms", std::int64_t{0}), -3'000);
        EXPECT_EQ(pause.json.value("fly_at", ""), "0");
    }
    // The table holds what the seed says.
    for (std::int64_t id = 1; id <= 3; ++id) {
        // The columns are joined into one string, so a single comparison covers all four. Times
        // are in milliseconds and the crash point in hundredths, as in Period.
        Period p = Schedule(id);
        std::string row = QueryText("SELECT starts_at || ',' || takeoff_at || ',' || crash_at || ',' || crash_point "
                                    "FROM aviator_periods WHERE period_id = " + std::to_string(id));
        EXPECT_EQ(row, std::to_string(p.start) + "," + std::to_string(p.takeoff) + "," + std::to_string(p.crash) + ","
                           + std::to_string(p.crashPoint));
    }
}

TEST_F(Aviator, TheCrashPointIsNamedOnlyOnceTheFlightHasCrashed)
{
    Period p = First([](std::int64_t c) { return c >= 150; });
    // The last offset is one millisecond before the crash. Together with the check at the crash
    // itself it pins the moment of disclosure exactly.
    for (std::int64_t offset : {std::int64_t{0}, std::int64_t{9'000}, p.crash - p.start - 1}) {
        At(p, offset);
        HttpReply early = Crash(p.id);
        EXPECT_EQ(Status(early), "pending") << offset << " " << early.body;
        EXPECT_FALSE(early.json.contains("crash_at"));
        EXPECT_FALSE(early.json.contains("seed"));
    }
    At(p, p.crash - p.start);
    HttpReply crashed = Crash(p.id);
    ASSERT_EQ(Status(crashed), "success") << crashed.body;
    EXPECT_EQ(crashed.json.value("crash_at", ""), AviatorGame::MultiplierText(p.crashPoint));
    auto seed = Fairness::FromHex(crashed.json.value("seed", ""), 32);
    ASSERT_TRUE(seed);
    // The seed revealed after the crash must hash to the value shown with the period, which proves
    // that it was not exchanged in between.
    EXPECT_EQ(Fairness::Commitment(*seed), crashed.json.value("hash", ""));
    // The published seed gives the crash point through the round's key.
    std::string none = Fairness::ListDigest({});
    // This goes from the published seed through StreamKey, with two empty lists and the number 1,
    // while CrashPoint starts from the development seed. Both ways must end at the same crash
    // point, so a player can check it from what is published.
    EXPECT_EQ(Fairness::AviatorCrashHundredths(Fairness::StreamKey(*seed, none, none, 1), p.id, 0.03), p.crashPoint);

    Period next = Schedule(p.id + 1);
    At(next, 1'000);
    EXPECT_EQ(Crash(p.id).json.value("crash_at", ""), AviatorGame::MultiplierText(p.crashPoint)) << "a past period";
    // Zero, negative, malformed, far-off and empty ids all get the same answer, so the message
    // does not show which kind of mistake was made.
    for (const char* id : {"0", "-1", "abc", "999999", ""})
        EXPECT_EQ(Message(Post("Aviator/crash_at", {{"period_id", id}})), "Unknown period") << id;

    HttpReply results = Post("Aviator/results", {});
    ASSERT_GE(results.json["results"].size(), 1u);
    EXPECT_EQ(results.json["results"][0], AviatorGame::MultiplierText(p.crashPoint)) << "newest first";
}

TEST_F(Aviator, BetsAreTakenOncePerPeriodDuringItsBettingTime)
{
    // The search starts at 2 because the test also needs the period before. Schedule(0) would
    // never return.
    Period p = First([](std::int64_t c) { return c >= 120; }, 2);
    Period before = Schedule(p.id - 1);
    // One second into the pause after the earlier crash: the coming period already has its id but
    // takes no bets yet.
    At(before, before.crash - before.start + 1'000);
    EXPECT_EQ(Message(Bet(p, "10")), "Betting has not opened yet") << "during the pause";

    At(p, 2'000);
    struct Case {
        Fields fields;
        std::string message;
    };
    const std::string id = std::to_string(p.id);
    // The player holds 1'000 chips, so 1001 is one too many. 10001 is above both the balance and
    // the largest bet and gets the limit's message, so the limit is checked first.
    const Case cases[] = {
        {{{"userid", demoId}, {"amount", "0"}, {"period_id", id}}, "Enter an amount greater than 0"},
        {{{"userid", demoId}, {"amount", "-5"}, {"period_id", id}}, "Enter a whole amount of chips"},
        {{{"userid", demoId}, {"amount", "2.5"}, {"period_id", id}}, "Enter a whole amount of chips"},
        {{{"userid", demoId}, {"amount", "99999999999999"}, {"period_id", id}}, "Amount is too long"},
        {{{"userid", demoId}, {"amount", "10001"}, {"period_id", id}}, "The largest bet is 10000 chips"},
        {{{"userid", demoId}, {"amount", "1001"}, {"period_id", id}}, "Not enough chips"},
        {{{"userid", demoId}, {"amount", "10"}, {"period_id", std::to_string(p.id - 1)}}, "Betting is closed"},
        {{{"userid", demoId}, {"amount", "10"}, {"period_id", std::to_string(p.id + 5)}}, "Unknown period"},
        {{{"userid", demoId}, {"amount", "10"}, {"period_id", "x"}}, "Unknown period"},
        {{{"userid", demoId}, {"amount", "10"}, {"period_id", id}, {"flee_condition", "NaN"}},
         "Enter an automatic cash-out of at least 1.01x, or none"},
        {{{"userid", demoId}, {"amount", "10"}, {"period_id", id}, {"flee_condition", "-1"}},
         "Enter an automatic cash-out of at least 1.01x, or none"},
        {{{"userid", demoId}, {"amount", "10"}, {"period_id", id}, {"flee_condition", "abc"}},
         "Enter an automatic cash-out of at least 1.01x, or none"},
    };
    std::int64_t wallet = Chips();
    for (const Case& c : cases) {
        HttpReply reply = Post("Aviator/place_bet", c.fields, demoToken);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(Status(reply), "error") << reply.body;
        EXPECT_EQ(Message(reply), c.message) << reply.body;
    }
    // Compared once after all refusals, so a charge by any one of them would show.
    EXPECT_EQ(Chips(), wallet);

    HttpReply first = Bet(p, "10", "1.5");
    ASSERT_EQ(Status(first), "success") << first.body;
    EXPECT_EQ(Chips(), wallet - 1'000);
    // The second bet is refused whether it repeats the first or changes the amount and target; it
    // does not replace the first.
    EXPECT_EQ(Message(Bet(p, "10")), "Bet already placed");
    EXPECT_EQ(Message(Bet(p, "20", "2")), "Bet already placed");
    EXPECT_EQ(Chips(), wallet - 1'000) << "never charged twice";

    // Betting closes at exactly 10 s, which is still 3 s before take-off.
    At(p, 10'000);
    EXPECT_EQ(Message(Bet(p, "10")), "Betting is closed") << "at the close";
    ExpectLedgerMatchesBalance();
}

TEST_F(Aviator, TwoPanelsMakeTwoBetsEachSettledOnItsOwn)
{
    // Long enough to cash panel 1 out at 1.50x; panel 2 rides to the crash.
    Period p = First([](std::int64_t c) { return c > 160 && c < 400; });
    At(p, 1'000);
    std::int64_t before = Chips();
    ASSERT_EQ(Status(PanelBet(p, "1", "10")), "success");
    HttpReply second = PanelBet(p, "2", "20", "0");
    ASSERT_EQ(Status(second), "success") << second.body;
    EXPECT_EQ(second.json.value("panel", ""), "2");
    EXPECT_EQ(Chips(), before - 3'000);

    // A third bet, on either panel again or on one there is not, is refused
    // and costs nothing.
    struct Case {
        std::string panel, message;
    };
    for (const Case& c : {Case{"1", "Bet already placed"}, Case{"2", "Bet already placed"},
                          Case{"3", "Choose bet panel 1 or 2"}, Case{"0", "Choose bet panel 1 or 2"},
                          Case{"x", "Choose bet panel 1 or 2"}})
        EXPECT_EQ(Message(PanelBet(p, c.panel, "10")), c.message) << c.panel;
    // The flight has not taken off yet either, but the message is about the panel, so the panel is
    // checked first.
    EXPECT_EQ(Message(PanelCashOut(p, "3", "1.5")), "Choose bet panel 1 or 2");
    EXPECT_EQ(Chips(), before - 3'000);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "2");

    At(p, 19'000);  // 1.50x
    // At 19'000 ms the flight has lasted 6'000 ms, which is 50 steps of 120 ms. The lowest crash
    // point allowed here, 161, crashes at 20'320, so the flight is still in the air.
    HttpReply paid = PanelCashOut(p, "1", "1.5");
    ASSERT_EQ(Status(paid), "success") << paid.body;
    EXPECT_EQ(paid.json.value("winning", ""), "15");
    EXPECT_EQ(paid.json.value("panel", ""), "1");
    EXPECT_EQ(Chips(), before - 3'000 + 1'500) << "panel 2 is still riding";

    At(p, p.crash - p.start + 100);
    // A request after the crash gives the server occasion to settle the bet still riding on panel
    // 2 before it is asked about.
    Clock();
    EXPECT_EQ(Message(PanelCashOut(p, "2", "1.2")),
              "The flight crashed at " + AviatorGame::MultiplierText(p.crashPoint) + "x");
    // Asking again after the crash, and for more, returns the first settlement and not an error.
    EXPECT_EQ(PanelCashOut(p, "1", "2").json.value("winning", ""), "15") << "panel 1's settlement stands";
    // The stakes differ on purpose, so each bet can be found by its stake in hundredths: 1000 is
    // panel 1 and 2000 is panel 2.
    EXPECT_EQ(QueryText("SELECT payout FROM game_bets WHERE stake = 1000"), "1500");
    EXPECT_EQ(QueryText("SELECT payout FROM game_bets WHERE stake = 2000"), "0");
    // 30 chips were staked and 15 came back, which leaves 1'500 hundredths less than before.
    EXPECT_EQ(Chips(), before - 1'500);
    ExpectLedgerMatchesBalance();
}

TEST_F(Aviator, AnAutomaticCashOutIsOffOrAtLeastOnePointZeroOne)
{
    Period p = First([](std::int64_t c) { return c > 120; });
    At(p, 1'000);
    struct Case {
        std::string flee;
        bool accepted;
        std::string armed;  // the target kept with the bet, "" for none
    };
    // 0.001 must be refused although it would round to 0.00, which means no target. The accepted
    // rows fill both panels of one period and the first panel of another.
    const Case cases[] = {
        {"1.00", false, ""}, {"1", false, ""},   {"0.1", false, ""},  {"0.001", false, ""},
        {"1.01", true, "1.01"}, {"0", true, ""}, {"0.00", true, ""},
    };
    int placed = 0;
    for (const Case& c : cases) {
        // Each accepted case uses the next panel of the next period.
        if (placed == 2) {
            p = First([](std::int64_t c) { return c > 120; }, p.id + 1);
            At(p, 1'000);
            placed = 0;
        }
        // Refused rows do not raise the count, so the next row tries the same panel again and
        // would fail if a refused bet had been stored.
        HttpReply reply = PanelBet(p, std::to_string(placed + 1), "10", c.flee);
        if (!c.accepted) {
            EXPECT_EQ(Message(reply), "Enter an automatic cash-out of at least 1.01x, or none") << c.flee;
            continue;
        }
        ASSERT_EQ(Status(reply), "success") << c.flee << reply.body;
        ++placed;
        // The reply's bet id leads to the stored choice, so the check covers the target kept with
        // the bet and not merely the answer.
        std::string choice = QueryText("SELECT choice FROM game_bets WHERE id = " + std::to_string(
                                           reply.json.value("bet_id", std::int64_t{0})));
        EXPECT_EQ(AviatorGame::AutoTarget(choice).has_value(), !c.armed.empty()) << c.flee << choice;
        if (!c.armed.empty()) {
            EXPECT_EQ(AviatorGame::MultiplierText(*AviatorGame::AutoTarget(choice)), c.armed);
        }
    }
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "3");
}

TEST(AviatorLive, NamesAreMaskedToTheirFirstAndLastCharacter)
{
    struct Case {
        const char* name;
        const char* masked;
    };
    // Names are cut by characters, not bytes: the first letter of "Ömer" takes two bytes in UTF-8
    // and must stay whole. With two characters the last is left out, since showing both would show
    // the whole name, and blanks count as no name.
    for (const Case& c : {Case{"Asha Verma", "A***a"}, Case{"Li", "L***"}, Case{"", "***"}, Case{"  ", "***"},
                          Case{"Ömer", "Ö***r"}, Case{"Zoë", "Z***ë"}, Case{"X", "X***"}})
        EXPECT_EQ(gameserver::AviatorEndpoints::MaskedName(c.name), c.masked) << c.name;
}

TEST_F(Aviator, TheLiveListShowsMaskedBetsAsTheyHappenAndNothingBeforeItIsPublic)
{
    Period p = First([](std::int64_t c) { return c > 160 && c < 400; });
    ExecSql("UPDATE users SET name = 'Asha Verma' WHERE id = " + demoId);
    auto other = NewPlayer("9000000002", "Secret-nine-99");
    // The second player's balance is set directly, in hundredths, so that the 20-chip stake is
    // covered.
    ExecSql("UPDATE users SET name = 'Ravi Kumar', wallet = 100000 WHERE id = " + other.first);
    At(p, 1'000);
    const std::string id = std::to_string(p.id);
    // An empty version is answered at once with the current list, while the current version number
    // makes the server hold the request.
    auto live = [&](const std::string& version) {
        return Post("Aviator/live_bets", {{"period_id", id}, {"version", version}});
    };
    HttpReply empty = live("");
    ASSERT_EQ(Status(empty), "success") << empty.body;
    EXPECT_TRUE(empty.json["bets"].empty());
    const std::int64_t v0 = empty.json.value("version", std::int64_t{-1});

    // A request at the current version is held until a bet changes the list.
    HttpReply held;
    std::thread watcher([&] { held = live(std::to_string(v0)); });
    // Real time for the watcher's request to arrive and be held. If the bet came first, the
    // version would have moved on and nothing would be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // These are EXPECT and not ASSERT because an early return would destroy a thread that has not
    // been joined, which ends the whole program.
    EXPECT_EQ(Status(PanelBet(p, "1", "10", "1.5")), "success");
    EXPECT_EQ(Status(Post("Aviator/place_bet",
                          {{"userid", other.first}, {"amount", "20"}, {"period_id", id}, {"flee_condition", "0"}},
                          other.second)),
              "success");
    // The reply may be read only after the join, as the other thread writes it. It can hold one
    // bet or both, so only its version is checked.
    watcher.join();
    ASSERT_EQ(Status(held), "success") << held.body;
    EXPECT_GT(held.json.value("version", std::int64_t{0}), v0);

    HttpReply open = live("");
    ASSERT_EQ(open.json["bets"].size(), 2u) << open.body;
    EXPECT_EQ(open.json["bets"][0].value("name", ""), "R***r") << "largest stake first";
    EXPECT_EQ(open.json["bets"][0].value("stake", ""), "20");
    EXPECT_EQ(open.json["bets"][1].value("name", ""), "A***a");
    for (const auto& bet : open.json["bets"]) {
        // The first player's bet has a target of 1.5, and the list must not show it while the bet
        // is open. The "x" default makes a missing field fail.
        EXPECT_EQ(bet.value("cash_out", "x"), "") << "an open bet shows no target";
        EXPECT_EQ(bet.value("win", "x"), "");
    }

    // During the flight: the cash-out shows; nothing says where it crashes.
    At(p, 19'000);
    // The clock now stands at exactly 1.50x, the first player's target. The request gives the
    // server occasion to cash that bet out before the list is read.
    Clock();
    HttpReply flying = live("");
    EXPECT_EQ(flying.json["bets"][1].value("cash_out", ""), "1.50") << flying.body;
    EXPECT_EQ(flying.json["bets"][1].value("win", ""), "15");
    EXPECT_EQ(flying.json["bets"][0].value("win", "x"), "") << "still riding";
    const std::string crash = AviatorGame::MultiplierText(p.crashPoint);
    // All four replies were taken before the crash. They must contain neither the crash point,
    // even as plain text, nor a full name, nor the nine digits that both phones have in common.
    for (const HttpReply* reply : {&empty, &held, &open, &flying}) {
        EXPECT_FALSE(reply->json.contains("crash_at")) << reply->body;
        EXPECT_EQ(reply->body.find(crash), std::string::npos) << reply->body;
        EXPECT_EQ(reply->body.find("Verma"), std::string::npos);
        EXPECT_EQ(reply->body.find("Ravi"), std::string::npos);
        EXPECT_EQ(reply->body.find("900000000"), std::string::npos);
    }

    At(p, p.crash - p.start + 100);
    Clock();
    HttpReply after = live("");
    // A lost bet shows a win of "0", while one still riding shows an empty text, so the two can be
    // told apart.
    EXPECT_EQ(after.json["bets"][0].value("win", ""), "0") << "lost at the crash";
    EXPECT_EQ(after.json["bets"][0].value("cash_out", "x"), "");

    // The day's top wins carry the cash-out, masked too.
    HttpReply top = Post("Aviator/top_wins", {});
    ASSERT_EQ(Status(top), "success") << top.body;
    // Only the cashed-out bet is listed; the larger stake that was lost does not count as a win.
    ASSERT_EQ(top.json["wins"].size(), 1u);
    EXPECT_EQ(top.json["wins"][0].value("name", ""), "A***a");
    EXPECT_EQ(top.json["wins"][0].value("win", ""), "15");
    EXPECT_EQ(top.json["wins"][0].value("cash_out", ""), "1.50");

    for (const char* bad : {"", "x", "999999"})
        EXPECT_EQ(Message(Post("Aviator/live_bets", {{"period_id", bad}})), "Unknown period") << bad;
}

TEST_F(Aviator, AFloodOfLiveWatchersIsRefusedPastTheLimit)
{
    // Written after the server has started and without a restart, so the limit has to be read from
    // the table while the server runs.
    ExecSql("INSERT INTO settings(key, value) VALUES('aviator.live_watchers', '2')");
    Period p = Schedule(1);
    At(p, 1'000);
    const std::string id = std::to_string(p.id);
    std::int64_t version = Post("Aviator/live_bets", {{"period_id", id}}).json.value("version", std::int64_t{-1});
    // Sized beforehand so that each thread writes to its own element and the vector never moves
    // while they run.
    std::vector<HttpReply> replies(3);
    std::vector<std::thread> watchers;
    for (int i = 0; i < 3; ++i) {
        watchers.emplace_back([&, i] {
            replies[i] = Post("Aviator/live_bets", {{"period_id", id}, {"version", std::to_string(version)}});
        });
        // The pause lets the requests arrive one by one, so two are already being held when the
        // last one meets the limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The new bet changes the list, which releases the held requests; without it the joins would
    // have to wait until the server gave up holding them.
    EXPECT_EQ(Status(Bet(p, "10")), "success");  // lets the held ones go
    for (auto& watcher : watchers)
        watcher.join();
    int refused = 0, answered = 0;
    for (const HttpReply& reply : replies) {
        if (Message(reply) == "Too many players are watching; please try again shortly")
            ++refused;
        else if (Status(reply) == "success" && reply.json["bets"].size() == 1)
            ++answered;
    }
    // The test counts outcomes and does not name a thread, because the order of arrival is likely
    // but not certain.
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(answered, 2);
}

TEST_F(Aviator, FiftyConcurrentBetsFromOnePlayerMakeOneBet)
{
    Period p = Schedule(1);
    At(p, 4'000);
    std::atomic<int> accepted{0}, already{0};
    std::vector<std::thread> threads;
    // The bets are identical and sent at once, so a check for an existing bet that is separate
    // from storing it would let more than one through.
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&] {
            HttpReply reply = Bet(p, "30");
            if (Status(reply) == "success")
                ++accepted;
            else if (Message(reply) == "Bet already placed")
                ++already;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(accepted.load(), 1);
    // The other 49 must get the ordinary refusal, so a database conflict may not reach the player
    // as some other error.
    EXPECT_EQ(already.load(), 49);
    // One stake of 30 chips is taken from 100'000 hundredths; a second charge would leave 94'000.
    EXPECT_EQ(Chips(), 97'000);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "1");
    ExpectLedgerMatchesBalance();
}

TEST_F(Aviator, CashOutPaysTheLowerOfTheAskedAndTheServersMultiplierOnce)
{
    // Flights long enough to be at 1.50x 6 s after take-off.
    Period p = First([](std::int64_t c) { return c > 160; });
    At(p, 1'000);
    const std::string id = std::to_string(p.id);
    ASSERT_EQ(Status(Bet(p, "10")), "success");
    std::int64_t afterStake = Chips();
    // A cash-out during betting is refused but does not harm the bet, which is paid out in the
    // flight below.
    EXPECT_EQ(Message(CashOut(p, "1.2")), "The flight has not taken off yet");

    At(p, 19'000);  // the server is at 1.50x
    // Several of these are accepted by common number parsers, such as "inf", "NaN" and the
    // hexadecimal "0x2", so the server has to refuse them explicitly.
    for (const char* bad : {"0.5", "NaN", "abc", "", "inf", "0x2"})
        EXPECT_EQ(Message(CashOut(p, bad)), "Cash out at 1.00x or more") << bad;
    // A finite number, but one that would overflow a double if turned into hundredths. The server
    // pays its own 1.50x, so a large request gains nothing.
    HttpReply paid = CashOut(p, "1e308");
    ASSERT_EQ(Status(paid), "success") << paid.body;
    EXPECT_EQ(paid.json.value("winning", ""), "15") << "an inflated value gets the server's 1.50x";
    EXPECT_EQ(Chips(), afterStake + 1'500);
    EXPECT_EQ(Winnings(), 1'500) << "a cash-out pays the winnings";
    EXPECT_EQ(paid.json.value("winning_wallet", ""), "15") << paid.body;

    At(p, 23'000);
    // At 23'000 ms the multiplier is 1.83x if the flight is still up, and it may already have
    // crashed. The first settlement is returned either way.
    HttpReply again = CashOut(p, "1.8");
    EXPECT_EQ(again.json.value("winning", ""), "15") << "the first cash-out stands";
    EXPECT_EQ(Chips(), afterStake + 1'500);
    ExpectLedgerMatchesBalance();

    // A lower ask than the flight pays the ask.
    Period q = First([](std::int64_t c) { return c > 160; }, p.id + 1);
    At(q, 1'000);
    ASSERT_EQ(Status(Bet(q, "10")), "success");
    std::int64_t staked = Chips();
    At(q, 19'000);
    // 10 chips at the requested 1.20x give 12, although the flight stands at 1.50x, so a request
    // that was slow to arrive pays what the player asked for.
    EXPECT_EQ(CashOut(q, "1.2").json.value("winning", ""), "12");
    EXPECT_EQ(Chips(), staked + 1'200);

    // After the crash by the server's clock: refused, and the bet is lost.
    Period r = First([](std::int64_t c) { return c > 110; }, q.id + 1);
    At(r, 1'000);
    ASSERT_EQ(Status(Bet(r, "10")), "success");
    staked = Chips();
    // The clock stands on the very millisecond of the crash, which already counts as crashed.
    At(r, r.crash - r.start);
    EXPECT_EQ(Message(CashOut(r, "1.01")), "The flight crashed at " + AviatorGame::MultiplierText(r.crashPoint) + "x");
    EXPECT_EQ(Chips(), staked);
    EXPECT_EQ(Message(CashOut(Schedule(r.id + 1), "1.5")), "You have no bet in this round");
    ExpectLedgerMatchesBalance();
}

TEST_F(Aviator, TwoRacingCashOutsPayOnce)
{
    Period p = First([](std::int64_t c) { return c > 200; });
    At(p, 1'000);
    ASSERT_EQ(Status(Bet(p, "10")), "success");
    std::int64_t staked = Chips();
    // The flight has lasted 12'000 ms, or 100 steps. A crash point of 201 crashes at 25'120, so it
    // is still up, and the clock does not move while the threads run.
    At(p, 25'000);  // 2.00x
    std::vector<std::string> winnings(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { winnings[i] = CashOut(p, "3").json.value("winning", ""); });
    for (auto& thread : threads)
        thread.join();
    // Each caller is told of the same settlement at the server's 2.00x, while the balance below
    // shows that it was paid once.
    for (const auto& w : winnings)
        EXPECT_EQ(w, "20");
    EXPECT_EQ(Chips(), staked + 2'000);
    ExpectLedgerMatchesBalance();
}

TEST_F(Aviator, TheServerCashesOutAnArmedBetWithTheClientGone)
{
    Period won = First([](std::int64_t c) { return c > 150; });
    At(won, 1'000);
    ASSERT_EQ(Status(Bet(won, "10", "1.5")), "success");
    std::int64_t staked = Chips();
    // A client ahead of the server asks for the target before the server's
    // flight is there: it waits for the server's own cash-out.
    At(won, 13'000 + 5'000);
    // After 5'000 ms of flight the multiplier is 1.41x, still below the target, so the request is
    // turned away and nothing is paid yet.
    HttpReply early = CashOut(won, "1.5");
    EXPECT_EQ(Message(early), "Your automatic cash-out at 1.50x is armed") << early.body;
    EXPECT_EQ(Chips(), staked);
    // Past the target by the server's clock; nobody asks anything.
    nowMs = won.takeoff + 6'000 + 50;
    // The clock is 50 ms past the target but before the earliest crash allowed here, which comes
    // 6'120 ms after take-off. The server's own runner has to notice this, so the test waits in
    // real time.
    EXPECT_TRUE(WaitFor([&] { return Chips() == staked + 1'500; })) << Chips();
    HttpReply late = CashOut(won, "1.9");
    EXPECT_EQ(late.json.value("winning", ""), "15") << "the automatic settlement, again";
    EXPECT_EQ(late.json.value("cash_out", ""), "1.50");

    // A target above the crash point loses at the crash.
    Period lost = First([](std::int64_t c) { return c < 150; }, won.id + 1);
    At(lost, 1'000);
    ASSERT_EQ(Status(Bet(lost, "10", "1.5")), "success");
    staked = Chips();
    nowMs = lost.crash + 100;
    // The balance does not change when a bet is lost, so the wait watches the bet's state instead.
    EXPECT_TRUE(WaitFor([&] {
        return QueryText("SELECT state FROM game_bets WHERE round_id = " + std::to_string(lost.id)) == "settled";
    }));
    EXPECT_EQ(Chips(), staked);
    ExpectLedgerMatchesBalance();

    HttpReply history = Post("history/rounds", {{"userid", demoId}, {"game", "aviator"}}, demoToken);
    ASSERT_EQ(Status(history), "success") << history.body;
    const auto& data = history.json["data"];
    // Newest first: entry 0 is the lost round and entry 1 the won one. The size is asserted before
    // either is read.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].value("round_id", std::int64_t{0}), won.id);
    EXPECT_EQ(data[1].value("amount", ""), "10");
    EXPECT_EQ(data[1].value("payout", ""), "15");
    EXPECT_EQ(data[1]["result"].value("crash_at", ""), AviatorGame::MultiplierText(won.crashPoint));
    EXPECT_EQ(data[1]["bets"][0]["choice"].value("cash_out", ""), "1.50");
    EXPECT_EQ(data[1]["bets"][0]["choice"].value("auto", ""), "1.50");
    // The history carries seed and hash together, so a player can still verify a finished round
    // from it later.
    auto seed = Fairness::FromHex(data[1].value("seed", ""), 32);
    ASSERT_TRUE(seed);
    EXPECT_EQ(Fairness::Commitment(*seed), data[1].value("hash", ""));
    EXPECT_EQ(data[0].value("payout", ""), "0");
}

TEST_F(Aviator, ARestartSettlesWhatCrashedWhileTheServerWasAway)
{
    Period p = First([](std::int64_t c) { return c > 130; });
    At(p, 1'000);
    ASSERT_EQ(Status(Bet(p, "10", "1.3")), "success");
    std::int64_t staked = Chips();
    // The server is stopped before the clock moves, so nothing can settle the bet during the
    // flight and the work is left to the next start.
    server->Stop();
    nowMs = p.crash + 1'000;
    Restart();
    // Read straight after the restart without waiting, so the start itself must finish the
    // settlement. 10 chips at 1.30x pay 13, or 1'300 hundredths.
    EXPECT_EQ(Chips(), staked + 1'300) << "the target was reached before the crash";
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets WHERE state = 'open'"), "0");
    ExpectLedgerMatchesBalance();
}

// On the wall clock a crash notice asked for during a flight is held until the
// crash and then names it, instead of answering "pending" at once.
class AviatorHeld : public ServerHarness {
public:
    void SetUp() override
    {
        // The base class starts the server on its test clock first; the restart then takes that
        // clock away.
        ServerHarness::SetUp();
        // Back on the wall clock, moved only by dev/clock.
        Restart([](gameserver::ServerConfig& c) { c.nowSeconds = nullptr; });
    }
};

TEST_F(AviatorHeld, ACrashNoticeAskedForDuringTheFlightArrivesWithTheCrash)
{
    auto wallMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    std::int64_t advanced = 0;  // what dev/clock has added to the wall clock
    // Each pass either moves the clock towards a usable flight or finishes the test. The bound
    // keeps a server that never draws a crash point from looping forever.
    for (int attempt = 0; attempt < 20; ++attempt) {
        Post("Aviator/game_starts_in", {});
        // An undrawn crash time is NULL, and joining NULL to text would make the whole row NULL.
        // COALESCE turns it into -1, which the check below looks for.
        std::string row = QueryText(
            "SELECT period_id || ',' || COALESCE(crash_at, -1) FROM aviator_periods ORDER BY period_id DESC LIMIT 1");
        if (row.ends_with(",-1")) {
            // Not drawn before its betting closes: on past the close.
            Post("dev/clock", {{"advance", "4"}});
            // Kept in step with each dev/clock call, in milliseconds where the call takes seconds,
            // because the server's time is worked out from it.
            advanced += 4000;
            continue;
        }
        std::int64_t id = std::stoll(row.substr(0, row.find(',')));
        std::int64_t crashAt = std::stoll(row.substr(row.find(',') + 1));
        std::int64_t now = wallMs() + advanced;
        // With at least 600 ms left, the step below is at least 200 ms and never goes backwards.
        // When less is left, moving on by 6 s gets past the crash and the 5 s pause into the next
        // period.
        if (crashAt - now < 600) {
            // Crashed or about to: on to the next period.
            Post("dev/clock", {{"advance", "6"}});
            advanced += 6000;
            continue;
        }
        // Into the flight, a little before its crash.
        std::int64_t step = crashAt - now - 400;
        char text[32];
        // The endpoint takes seconds, so three decimals keep the milliseconds: a crash 9'000 ms
        // away gives a step of 8'600 and the text "8.600".
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(step) / 1000);
        ASSERT_EQ(Post("dev/clock", {{"advance", text}}).json.value("status", ""), "success");
        advanced += step;
        // About 400 ms of real time remain until the crash, so this call blocks for that long. An
        // immediate answer would be "pending" and fail the next check.
        HttpReply notice = Post("Aviator/crash_at", {{"period_id", std::to_string(id)}});
        EXPECT_EQ(notice.json.value("status", ""), "success") << notice.body;
        EXPECT_TRUE(notice.json.contains("crash_at")) << notice.body;
        EXPECT_EQ(notice.json.value("period_id", ""), std::to_string(id));
        return;
    }
    // Reached only when none of the attempts met a flight with enough time left, so the test
    // cannot pass without having asked for a notice.
    FAIL() << "no flight found to ask about";
}

}  // namespace
}  // namespace servertest
