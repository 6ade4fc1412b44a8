/*
 * Drives the Dragon Tiger table over HTTP on a server whose clock the fixture sets by hand.
 * Because the seed is fixed, a test can pick a coming round by its winner, put the clock at a
 * chosen second of it, bet, and then compare replies, stored balances and ledger rows with amounts
 * worked out beforehand. The cases pin the round's timetable: betting from second 5 up to second
 * 20, cards shown after that, payouts by second 25.5. Replies carry chips as text, while the
 * database and the helpers here count hundredths of a chip.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"
#include "games/dragontiger/DragonTigerGame.h"

namespace servertest {
namespace {

using gameserver::DragonTigerGame;
using gameserver::Fairness;

constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Length of a round in milliseconds. Round numbers are the clock divided by this, so round r
// begins at r * 30000.
constexpr std::int64_t kRound = 30'000;

// The table on a hand-stepped millisecond clock with the development seed,
// so every round's cards are known before it is played.
class DragonTiger : public ServerHarness {
public:
    // The seed and the clock go into config before the base SetUp, which takes them over when it
    // starts the server. The clock callback reads nowMs through this fixture, so a later change to
    // nowMs is seen by the running server without a restart. A failed login stops the test here,
    // since an empty token would make the bets fail for the wrong reason.
    void SetUp() override
    {
        config.developmentSeed = kSeed;
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        ASSERT_FALSE(demoToken.empty()) << login.body;
    }

    // Repeats the server's deal outside the server: the stream key comes from the development
    // seed, the game name and the round number, so the same round gives the same cards on every
    // call. The unchecked dereference relies on kSeed being 64 hex digits, which is 32 bytes.
    static gameserver::DragonTigerResult Cards(std::int64_t round)
    {
        std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "dragon_tiger", round);
        return DragonTigerGame::Deal(seed, round);
    }

    // The next round from the current one on whose cards `winner` wins.
    std::int64_t NextRoundWon(const std::string& winner) const
    {
        // Starts at the round after the current one, so its whole betting time still lies ahead.
        // The loop has no upper bound: a winner other than "Dragon", "Tiger" or "Tie", spelled
        // exactly so, would keep it running forever.
        for (std::int64_t round = nowMs / kRound + 1;; ++round)
            if (Cards(round).winner == winner)
                return round;
    }

    // Sets the clock outright instead of moving it on, so it can also go backwards. Round r at
    // 20.5 becomes r * 30000 + 20500 ms.
    void At(std::int64_t round, double seconds) { nowMs = round * kRound + static_cast<std::int64_t>(seconds * 1000); }

    // Hands back the reply unchecked, because many callers expect a refusal. The amount is text in
    // whole chips, so "10" takes 1000 from the stored balances. It changes nothing in the fixture,
    // which lets several threads call it at once.
    HttpReply Bet(const std::string& card, const std::string& amount) const
    {
        return Post("dragon_tiger/place_bet", {{"userid", demoId}, {"card", card}, {"amount", amount}}, demoToken);
    }

    // The stakes come from the deposit chips and the payouts go to the
    // winnings; what the player can play with is both together.
    std::int64_t Chips() const
    {
        // Bonus counts too, so a stake lowers this sum by its full amount whichever accounts it
        // was split over. The sum is in hundredths: 1000 chips read as 100000.
        Balances stored = StoredBalances(demoId);
        return stored.wallet + stored.winning + stored.bonus;
    }
    std::int64_t Winnings() const { return StoredBalances(demoId).winning; }

    // Meant for the end of a test: a balance that moved without a matching ledger row shows up
    // here even when the totals looked right on the way.
    void ExpectLedgerMatchesBalance() const { ExpectLedgerAgrees(demoId); }

    // Starts at 1 s into a round.
    std::atomic<std::int64_t> nowMs{56'666'700LL * kRound + 1000};
    // Filled in by SetUp from the login reply. The id is kept as text because it goes both into
    // form fields and straight into SQL strings.
    std::string demoId, demoToken;
};

TEST_F(DragonTiger, BetsAreTakenOnlyWhileTheServerClockIsInBetting)
{
    // A Tiger round: its settlement (due during the last cases) pays these
    // Dragon bets nothing, so the balance only shows the stakes.
    std::int64_t round = NextRoundWon("Tiger");
    // The second within the round at which a bet is sent, and whether the table should take it.
    struct Case {
        double second;
        bool accepted;
    };
    // The edges are the point of the list: 5.0 is in and 20.0 is out, so betting covers 5 <=
    // second < 20. The seconds rise, so the clock runs forward through one round as it would in
    // play.
    const Case cases[] = {{0, false}, {4.9, false}, {5.0, true}, {12, true}, {19.9, true}, {20.0, false},
                          {20.1, false}, {29.9, false}};
    std::int64_t expected = Chips();
    for (const Case& c : cases) {
        At(round, c.second);
        HttpReply reply = Bet("Dragon", "10");
        if (c.accepted) {
            EXPECT_EQ(reply.json.value("status", ""), "success") << c.second << " " << reply.body;
            // Ten chips in hundredths. Three cases are accepted, so the balance ends 3000 lower.
            expected -= 1000;
        } else {
            EXPECT_EQ(reply.json.value("message", ""), "Betting is closed") << c.second << " " << reply.body;
        }
        // Checked after refusals as well, so a bet that is turned down but still charged fails at
        // the second where it happened.
        EXPECT_EQ(Chips(), expected) << c.second;
    }
    ExpectLedgerMatchesBalance();
}

TEST_F(DragonTiger, ACancelWhileBettingIsOpenRefundsTheSplitAndNothingAfter)
{
    // Bonus 50, deposit chips 5, winnings 100: a 20-chip stake takes 2 from
    // the bonus (its 10 %), 5 from the chips and 13 from the winnings.
    auto set = [&](const char* account, std::int64_t to, std::int64_t from) {
        // Changing only the users row would break the ledger check at the end of the test. The
        // second statement therefore books the difference between the new and the old value, as if
        // it had been an ordinary movement.
        ExecSql(std::string("UPDATE users SET ") + account + " = " + std::to_string(to) + " WHERE id = " + demoId);
        ExecSql(std::string("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(")
                + demoId + ", '" + account + "', " + std::to_string(to - from) + ", " + std::to_string(to)
                + ", 'test balance', 0)");
    };
    // Read before the balances are overwritten, since the booked differences are counted from
    // these values.
    Balances start = StoredBalances(demoId);
    set("bonus", 5'000, start.bonus);
    set("wallet", 500, start.wallet);
    set("winning_wallet", 10'000, start.winning);
    Balances before = StoredBalances(demoId);

    std::int64_t round = NextRoundWon("Dragon");
    At(round, 6);
    HttpReply placed = Bet("Dragon", "20");
    ASSERT_EQ(placed.json.value("status", ""), "success") << placed.body;
    const std::string betId = std::to_string(placed.json.value("bet_id", std::int64_t{0}));
    Balances staked = StoredBalances(demoId);
    // The stake is 2000 hundredths: 200 from the bonus, then all 500 of the chips, and the
    // remaining 1300 from the winnings.
    EXPECT_EQ(before.bonus - staked.bonus, 200);
    EXPECT_EQ(before.wallet - staked.wallet, 500);
    EXPECT_EQ(before.winning - staked.winning, 1'300);

    // User and token are separate arguments so that a request can name one player and carry the
    // session of another.
    auto cancel = [&](const std::string& id, const std::string& user, const std::string& token) {
        return Post("dragon_tiger/cancel_bet", {{"userid", user}, {"bet_id", id}}, token);
    };
    // Somebody else's bet, or none at all: refused, nothing moves.
    auto other = NewPlayer("9000000002", "Secret-nine-99");
    struct Case {
        std::string id, user, token, message;
    };
    // The bet id varies from a real one to an unknown number, a word and an empty field. An empty
    // message means only the error status is checked, because that refusal comes from the session
    // check and not from the table.
    const Case refused[] = {
        {betId, other.first, other.second, "You have no such bet"},
        {betId, demoId, other.second, ""},  // acting for someone else: the session's refusal
        {"999999", demoId, demoToken, "You have no such bet"},
        {"x", demoId, demoToken, "You have no such bet"},
        {"", demoId, demoToken, "You have no such bet"},
    };
    for (const Case& c : refused) {
        HttpReply reply = cancel(c.id, c.user, c.token);
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.id << " " << reply.body;
        if (!c.message.empty()) {
            EXPECT_EQ(reply.json.value("message", ""), c.message) << reply.body;
        }
    }
    // The bet must survive all the refused cancels, otherwise the successful one below would have
    // nothing to refund.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "1");

    // Still before second 20, so the cancel is in time although the clock has moved on since the
    // bet.
    At(round, 12);
    HttpReply done = cancel(betId, demoId, demoToken);
    ASSERT_EQ(done.json.value("status", ""), "success") << done.body;
    Balances back = StoredBalances(demoId);
    EXPECT_EQ(back.bonus, before.bonus) << "each part back where it came from";
    EXPECT_EQ(back.wallet, before.wallet);
    EXPECT_EQ(back.winning, before.winning);
    EXPECT_EQ(done.json.value("winning_wallet", ""), "100") << done.body;
    // A cancelled bet loses its row, while its ledger entries stay. That is why the next check can
    // still count both the stake and the refund by bet id.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "0");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE bet_id = " + betId), "6") << "three parts out, three back";
    EXPECT_EQ(cancel(betId, demoId, demoToken).json.value("message", ""), "You have no such bet") << "only once";

    // After betting closes the bet stands, and is settled with the round.
    HttpReply kept = Bet("Dragon", "10");
    ASSERT_EQ(kept.json.value("status", ""), "success");
    // Half a second past closing. The same request that worked at second 12 is now refused, and
    // the bet row has to stay for the settlement.
    At(round, 20.5);
    HttpReply late = cancel(std::to_string(kept.json.value("bet_id", std::int64_t{0})), demoId, demoToken);
    EXPECT_EQ(late.json.value("message", ""), "Betting is closed") << late.body;
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "1");
    ExpectLedgerMatchesBalance();
}

TEST_F(DragonTiger, TheRoadListsTheLast72ResultsOldestFirstWithTheirCounts)
{
    // The round under way when the test starts is the first one played, so the ids expected below
    // are counted from it.
    std::int64_t first = nowMs / kRound;
    HttpReply empty = Post("dragon_tiger/road", {});
    ASSERT_EQ(empty.json.value("status", ""), "success") << empty.body;
    // Rounds played one after the other, as a running server sees them.
    for (std::int64_t round = first; round < first + 80; ++round) {
        // Half a second before betting closes the newest entry must belong to an earlier round;
        // showing this one would give the result away while bets are still taken. On the first
        // pass the list may be empty, hence the guard.
        At(round, 19.5);
        HttpReply before = Post("dragon_tiger/road", {});
        if (!before.json["results"].empty()) {
            EXPECT_LT(std::stoll(before.json["results"].back().value("id", "0")), round) << "not before its draw";
        }
        // Past second 20 the cards are out, and this request makes the server deal with the round
        // before the clock moves on to the next.
        At(round, 21);
        Post("Dragon_tiger/show_card", {});
    }
    HttpReply road = Post("dragon_tiger/road", {});
    ASSERT_EQ(road.json.value("status", ""), "success") << road.body;
    const auto& results = road.json["results"];
    ASSERT_EQ(results.size(), 72u);
    std::map<std::string, std::int64_t> counts;
    for (std::size_t i = 0; i < results.size(); ++i) {
        std::int64_t id = std::stoll(results[i].value("id", "0"));
        // Of the 80 rounds played the first 8 have dropped out, so index 0 is first + 8 and index
        // 71 is first + 79.
        EXPECT_EQ(id, first + 8 + static_cast<std::int64_t>(i)) << "oldest first, the newest last";
        EXPECT_EQ(results[i].value("win_card", ""), Cards(id).winner) << id;
        ++counts[results[i].value("win_card", "")];
    }
    // The fallback of -1 keeps a missing field from passing as a count of zero. A winner that did
    // not occur reads as 0 from the map.
    EXPECT_EQ(road.json.value("dragon", std::int64_t{-1}), counts["Dragon"]);
    EXPECT_EQ(road.json.value("tiger", std::int64_t{-1}), counts["Tiger"]);
    EXPECT_EQ(road.json.value("tie", std::int64_t{-1}), counts["Tie"]);
    EXPECT_GT(counts["Tie"], 0) << "72 rounds hold a tie or more with these seeds";
}

TEST_F(DragonTiger, BadBetsAreRefusedWithAClearMessageAndNoBalanceChange)
{
    // Second 8 is within betting, so no case can be refused because of the clock.
    At(nowMs / kRound + 1, 8);
    auto other = NewPlayer("9000000002", "Secret-nine-99");
    struct Case {
        Fields fields;
        std::string message;
    };
    // Two amounts show the order of the checks: 10001 is over both the limit and the balance and
    // gets the limit's message, while 1001 is under the limit and fails only on the 1000 chips
    // held. The side must match exactly, so "dragon" is refused like "Lion", and so is a missing
    // card.
    const Case cases[] = {
        {{{"userid", demoId}, {"card", "Lion"}, {"amount", "10"}}, "Choose Dragon, Tie or Tiger"},
        {{{"userid", demoId}, {"card", "dragon"}, {"amount", "10"}}, "Choose Dragon, Tie or Tiger"},
        {{{"userid", demoId}, {"amount", "10"}}, "Choose Dragon, Tie or Tiger"},
        {{{"userid", demoId}, {"card", "Tie"}, {"amount", "0"}}, "Enter an amount greater than 0"},
        {{{"userid", demoId}, {"card", "Tie"}, {"amount", "-5"}}, "Enter a whole amount of chips"},
        {{{"userid", demoId}, {"card", "Tie"}, {"amount", "2.5"}}, "Enter a whole amount of chips"},
        {{{"userid", demoId}, {"card", "Tie"}, {"amount", "ten"}}, "Enter a whole amount of chips"},
        {{{"userid", demoId}, {"card", "Tie"}, {"amount", "10001"}}, "The largest bet is 10000 chips"},
        {{{"userid", demoId}, {"card", "Tie"}, {"amount", "1001"}}, "Not enough chips"},
        {{{"userid", other.first}, {"card", "Tie"}, {"amount", "10"}}, "Session expired, please log in again"},
    };
    std::int64_t before = Chips();
    for (const Case& c : cases) {
        HttpReply reply = Post("dragon_tiger/place_bet", c.fields, demoToken);
        // A refusal is still HTTP 200; only the status in the JSON body tells it from a success.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json.value("status", ""), "error") << reply.body;
        EXPECT_EQ(reply.json.value("message", ""), c.message) << reply.body;
    }
    EXPECT_EQ(Chips(), before);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), "0");
}

TEST_F(DragonTiger, ConcurrentBetsNeverOverdraw)
{
    At(nowMs / kRound + 1, 6);
    // Counted from many threads, hence atomic. A reply that is neither a success nor "Not enough
    // chips" adds to neither, so the two totals would then miss 50.
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&, i] {
            // The threads spread over the three sides, so the limit has to hold for the player's
            // balance as a whole and not only per side.
            HttpReply reply = Bet(i % 3 == 0 ? "Tie" : i % 3 == 1 ? "Dragon" : "Tiger", "30");
            if (reply.json.value("status", "") == "success")
                ++accepted;
            else if (reply.json.value("message", "") == "Not enough chips")
                ++refused;
        });
    for (auto& thread : threads)
        thread.join();
    // 1000 chips cover 33 bets of 30.
    EXPECT_EQ(accepted.load(), 33);
    // The 50 bets ask for 1500 chips. After 33 of them 990 are spent and 10 are left, too few for
    // another 30, which leaves 17 refusals and 1000 hundredths.
    EXPECT_EQ(refused.load(), 17);
    EXPECT_EQ(Chips(), 1000);
    ExpectLedgerMatchesBalance();
}

TEST_F(DragonTiger, SettlementPaysTheTableOnce)
{
    struct Case {
        const char* winner;
        std::int64_t dragon, tie, tiger;  // payouts in hundredths for bets of 10 on each side
    };
    // A win returns twice the stake, a tie bet nine times, and a tie gives Dragon and Tiger bets
    // half back. With 10 on each side a tie pays 500 + 9000 + 500.
    const Case cases[] = {{"Dragon", 2000, 0, 0}, {"Tiger", 0, 0, 2000}, {"Tie", 500, 9000, 500}};
    for (const Case& c : cases) {
        // The search starts from where the last case left the clock, so the three rounds lie one
        // after another and do not share bets.
        std::int64_t round = NextRoundWon(c.winner);
        At(round, 10);
        for (const char* side : {"Dragon", "Tie", "Tiger"})
            ASSERT_EQ(Bet(side, "10").json.value("status", ""), "success");
        std::int64_t afterBets = Chips();
        std::int64_t winningsBefore = Winnings();
        // The draw is already visible at this point but the money is not: the payout has to wait
        // for second 25.
        At(round, 24.9);
        HttpReply cards = Post("Dragon_tiger/show_card", {});
        EXPECT_EQ(cards.json.value("win_card", ""), c.winner) << cards.body;
        EXPECT_EQ(Chips(), afterBets) << "settled before second 25";
        At(round, 25.5);
        HttpReply results = Post("Dragon_tiger/results", {});
        ASSERT_EQ(results.json.value("status", ""), "success");
        EXPECT_EQ(Chips(), afterBets + c.dragon + c.tie + c.tiger) << c.winner;
        EXPECT_EQ(Winnings(), winningsBefore + c.dragon + c.tie + c.tiger) << "payouts go to the winnings";
        std::string where = " FROM game_bets WHERE round_id = " + std::to_string(round);
        // Sorted by id, the payouts come in the order the bets were placed above: Dragon, Tie,
        // Tiger.
        EXPECT_EQ(QueryColumn("SELECT payout" + where + " ORDER BY id"),
                  (std::vector<std::string>{std::to_string(c.dragon), std::to_string(c.tie), std::to_string(c.tiger)}));
        EXPECT_EQ(QueryText("SELECT COUNT(*)" + where + " AND state = 'open'"), "0");
    }
    ExpectLedgerMatchesBalance();
}

TEST_F(DragonTiger, ARestartBetweenDrawAndSettlementSettlesOnceOnStart)
{
    std::int64_t round = NextRoundWon("Dragon");
    At(round, 10);
    ASSERT_EQ(Bet("Dragon", "10").json.value("status", ""), "success");
    At(round, 21);
    EXPECT_EQ(Post("Dragon_tiger/show_card", {}).json.value("win_card", ""), "Dragon");
    // The server goes down after the draw and before the payout, and the clock passes second 25
    // while nothing is running. The bet is then open in the database with its settlement overdue.
    server.reset();
    At(round, 27);
    Restart();
    // The runner settled at start, before any request.
    EXPECT_EQ(Chips(), 1000 * 100 + 1000);
    // A second settlement of the same round (another runner, a lost mark)
    // finds no open bet and pays nothing.
    ExecSql("UPDATE game_rounds SET settled_at = NULL WHERE round_id = " + std::to_string(round));
    Restart();
    Post("Dragon_tiger/results", {});
    // From 100000, the stake took 1000 and the win paid 2000. A second payout would show as
    // 103000.
    EXPECT_EQ(Chips(), 1000 * 100 + 1000);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE reason = 'dragon_tiger payout'"), "1");
    ExpectLedgerMatchesBalance();
}

TEST_F(DragonTiger, TheClockRoundAndCardsAnswerWhatTheTableReads)
{
    std::int64_t round = nowMs / kRound + 1;
    At(round, 7.25);
    HttpReply clock = Post("Dragon_tiger/timer", {});
    // The timer reply has whole seconds in local time, so the milliseconds are cut off before the
    // conversion. At 7.25 s the clock text ends in a whole second and the header alone carries the
    // 250 ms.
    std::time_t t = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char expected[16];
    std::snprintf(expected, sizeof expected, "\"%02d:%02d:%02d\"", local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_EQ(clock.body, expected);
    // The line end is part of the searched text, so a longer number that merely begins with these
    // digits does not match.
    EXPECT_NE(clock.headers.find("X-Server-Time-Ms: " + std::to_string(nowMs) + "\r\n"), std::string::npos)
        << "the same moment in milliseconds: " << clock.headers;

    HttpReply current = Post("dragon_tiger/round", {});
    EXPECT_EQ(current.json.value("phase", ""), "Betting");
    EXPECT_EQ(current.json.value("round_id", std::int64_t{0}), round);
    // The published seed comes from DerivedSeed, whereas Cards deals from DevelopmentStreamKey;
    // both are fed the same development seed, game name and round. During betting only the
    // commitment to this seed is out.
    std::string seed = Fairness::DerivedSeed(*Fairness::FromHex(kSeed, 32), "dragon_tiger", round);
    EXPECT_EQ(current.json.value("hash", ""), Fairness::Commitment(seed));

    // While betting is open the cards are the previous round's.
    HttpReply early = Post("Dragon_tiger/show_card", {});
    EXPECT_EQ(early.json.value("round_id", std::int64_t{0}), round - 1);
    At(round, 20.2);
    HttpReply cards = Post("Dragon_tiger/show_card", {});
    auto dealt = Cards(round);
    EXPECT_EQ(cards.json.value("round_id", std::int64_t{0}), round);
    EXPECT_EQ(cards.json.value("dragon_card_id", 0), dealt.dragonCard);
    EXPECT_EQ(cards.json.value("tiger_card_id", 0), dealt.tigerCard);
    EXPECT_EQ(cards.json.value("win_card", ""), dealt.winner);
    // Once the cards are shown the seed is shown too, and it must fit the hash that was announced
    // while bets were open.
    EXPECT_EQ(cards.json.value("seed", ""), Fairness::ToHex(seed));
    EXPECT_EQ(cards.json.value("hash", ""), Fairness::Commitment(seed));

    HttpReply results = Post("Dragon_tiger/results", {});
    ASSERT_TRUE(results.json["results"].is_array()) << results.body;
    const auto& list = results.json["results"];
    // Has to stop the test when it fails, because the entries below are read by index. The list is
    // newest first, the opposite of the road.
    ASSERT_GE(list.size(), 11u);
    EXPECT_EQ(list[0].value("id", ""), std::to_string(round));
    EXPECT_EQ(list[0].value("win_card", ""), dealt.winner);
    EXPECT_EQ(list[1].value("id", ""), std::to_string(round - 1));
    EXPECT_EQ(list[1].value("win_card", ""), Cards(round - 1).winner);

    EXPECT_EQ(Post("dragon_tiger/update_period", {}).json.value("status", ""), "success");
}

TEST_F(DragonTiger, HistoryListsThePlayersRoundsWithBetsPayoutsAndSeeds)
{
    std::int64_t first = NextRoundWon("Dragon");
    At(first, 6);
    Bet("Dragon", "10");
    Bet("Tiger", "20");
    std::int64_t second = first + 1;
    // Moving into the next round also takes the clock past the first round's settlement, so its
    // bets have payouts by the time the history is read.
    At(second, 6);
    Bet("Tie", "5");
    At(second, 8);

    HttpReply history = Post("history/rounds", {{"userid", demoId}, {"game", "dragon_tiger"}}, demoToken);
    ASSERT_EQ(history.json.value("status", ""), "success") << history.body;
    const auto& data = history.json["data"];
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].value("round_id", std::int64_t{0}), second);
    // The fallback "?" tells a missing field from one that is present and empty.
    EXPECT_EQ(data[0].value("seed", "?"), "") << "the seed stays secret while betting is open";
    EXPECT_TRUE(data[0]["result"].is_null());
    EXPECT_EQ(data[1].value("round_id", std::int64_t{0}), first);
    // The round adds up its bets: 10 on Dragon and 20 on Tiger make 30 staked, and only the Dragon
    // bet pays, 20.
    EXPECT_EQ(data[1].value("amount", ""), "30");
    EXPECT_EQ(data[1].value("payout", ""), "20");
    EXPECT_EQ(data[1]["result"].value("win_card", ""), "Dragon");
    auto seed = Fairness::FromHex(data[1].value("seed", ""), 32);
    ASSERT_TRUE(seed);
    EXPECT_EQ(Fairness::Commitment(*seed), data[1].value("hash", ""));
    ASSERT_EQ(data[1]["bets"].size(), 2u);
    EXPECT_EQ(data[1]["bets"][0].value("choice", ""), "Dragon");
    EXPECT_EQ(data[1]["bets"][0].value("payout", ""), "20");
    EXPECT_EQ(data[1]["bets"][0].value("state", ""), "settled");
    EXPECT_TRUE(data[1]["bets"][0]["payout_ledger_id"].is_number());

    // The limit given in "before" is itself left out: asking before the second round returns the
    // first one alone.
    HttpReply older = Post("history/rounds", {{"userid", demoId}, {"game", "dragon_tiger"},
                                              {"before", std::to_string(second)}}, demoToken);
    ASSERT_EQ(older.json["data"].size(), 1u);
    EXPECT_EQ(older.json["data"][0].value("round_id", std::int64_t{0}), first);
    // A game name with quotes in it gets the same plain refusal as any other unknown name.
    EXPECT_EQ(Post("history/rounds", {{"userid", demoId}, {"game", "Robert'); DROP"}}, demoToken)
                  .json.value("message", ""),
              "Unknown game");
}

TEST_F(DragonTiger, TheDevelopmentClockCatchesUpLikeARestart)
{
    std::int64_t round = NextRoundWon("Tie");
    At(round, 10);
    ASSERT_EQ(Bet("Tiger", "10").json.value("status", ""), "success");
    // Twenty seconds on from second 10 is the start of the next round, so the settlement at second
    // 25 has been jumped over and must be made up for.
    HttpReply moved = Post("dev/clock", {{"advance", "20"}});
    ASSERT_EQ(moved.json.value("status", ""), "success") << moved.body;
    // A tie returns half of a Tiger bet.
    EXPECT_EQ(Chips(), 1000 * 100 - 1000 + 500);
}

}  // namespace
}  // namespace servertest
