/*
 * Tests how a stake is divided between the bonus, deposit and winnings balances, and how that
 * division is recorded, refunded and carried through a schema change. The first test calls the
 * split rule directly with a table of cases. The others go through the HTTP endpoints with a
 * fixture whose clock moves only when a test moves it, and then compare the replies with the
 * balances and rows in the database. The usual path is to set the balances, pick a round with a
 * known winner, step the clock, post a request and read back what was stored. Amounts in the
 * database are hundredths of a chip, while requests and replies use chips as text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"
#include "games/dragontiger/DragonTigerGame.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace servertest {
namespace {

using gameserver::BalanceSet;
using gameserver::DragonTigerGame;
using gameserver::Fairness;
using gameserver::StakeSplit;

// Must stay 64 hex digits: Winner() decodes it as 32 bytes and dereferences the result directly.
// The server gets the same text in SetUp(), which is what makes the predicted winners match the
// dealt ones.
constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Round numbers are the clock divided by this length, so it has to equal the Dragon Tiger round
// length the server uses.
constexpr std::int64_t kRoundMs = 30'000;

// The bonus pays the stake times the percentage, capped by what it holds; the deposit chips pay
// what they can of the rest and the winnings cover the remainder. With 5000/300/2000 and a stake
// of 1000 at 10 percent, the bonus gives 100, the wallet its whole 300 and the winnings 600.
TEST(StakeSplit, TakesTheBonusShareThenDepositChipsThenWinnings)
{
    struct Case {
        std::int64_t bonus, wallet, winning, stake, percent;
        // Empty when the three balances cannot cover the stake under the rule. With 100/400/499
        // the total reachable is 999, one hundredth short of 1000.
        std::optional<StakeSplit> split;
    };
    const Case cases[] = {
        {0, 2000, 0, 1000, 10, StakeSplit{0, 1000, 0}},
        {5000, 2000, 0, 1000, 10, StakeSplit{100, 900, 0}},
        {50, 2000, 0, 1000, 10, StakeSplit{50, 950, 0}},
        {5000, 300, 2000, 1000, 10, StakeSplit{100, 300, 600}},
        {5000, 0, 2000, 1000, 10, StakeSplit{100, 0, 900}},
        {0, 0, 1000, 1000, 10, StakeSplit{0, 0, 1000}},
        {100, 400, 500, 1000, 10, StakeSplit{100, 400, 500}},
        {100, 400, 499, 1000, 10, std::nullopt},
        // The bonus pays its share of a stake and no more.
        {5000, 0, 0, 1000, 10, std::nullopt},
        {0, 0, 0, 1, 10, std::nullopt},
        // The share is rounded down to the hundredth.
        {1000, 1000, 0, 15, 10, StakeSplit{1, 14, 0}},
        {1000, 1000, 0, 1000, 0, StakeSplit{0, 1000, 0}},
        {1000, 1000, 0, 1000, 100, StakeSplit{1000, 0, 0}},
        {5000, 2000, 0, 1000, 25, StakeSplit{250, 750, 0}},
    };
    for (const Case& c : cases) {
        // The order here is wallet, winnings, bonus, unlike the bonus-first order of the cases.
        // The fourth amount is not zero, yet it must not help to pay: the refused cases would
        // still be refused.
        BalanceSet have{c.wallet, c.winning, c.bonus, 777};
        auto split = gameserver::Balances::Split(have, c.stake, c.percent);
        // Compares presence first and leaves the test on a mismatch, so the dereference of the
        // expected split below is only reached when it holds a value.
        ASSERT_EQ(split.has_value(), c.split.has_value()) << c.bonus << "/" << c.wallet << "/" << c.winning;
        if (split) {
            EXPECT_EQ(*split, *c.split) << c.bonus << "/" << c.wallet << "/" << c.winning << " -> " << split->bonus
                                        << "/" << split->wallet << "/" << split->winning;
            // The parts must add up to the stake exactly, so what rounding takes off the bonus
            // share falls to the other balances: 15 at 10 percent is 1 plus 14.
            EXPECT_EQ(split->Total(), c.stake);
        }
    }
}

// The money rules through the endpoints, on a hand-stepped clock with the
// development seed so that every Dragon Tiger round's winner is known.
class MoneyRules : public ServerHarness {
public:
    // The seed and clock go into the config before the base SetUp() runs, and the login follows it
    // because it needs a running server. An empty token stops the setup here, since the later
    // requests depend on it.
    void SetUp() override
    {
        config.developmentSeed = kSeed;
        // Reads the member at each call, so a test that assigns nowMs moves the server's time
        // without a restart.
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        ASSERT_FALSE(demoToken.empty()) << login.body;
    }

    // Sets the three playable balances, each change with its ledger row.
    void SetBalances(const std::string& id, std::int64_t bonus, std::int64_t wallet, std::int64_t winning) const
    {
        // Read once up front, as each change needs the old amount to work out its delta. The
        // frozen balance is left alone.
        Balances now = StoredBalances(id);
        const struct {
            const char* account;
            std::int64_t from, to;
        } changes[] = {{"bonus", now.bonus, bonus}, {"wallet", now.wallet, wallet}, {"winning_wallet", now.winning, winning}};
        // Going from 2000 to 5000 writes a row with delta 3000 and balance_after 5000. Without
        // that row the ledger would no longer add up to the stored balance and
        // ExpectLedgerAgrees() would fail.
        for (const auto& change : changes) {
            // An unchanged balance gets no row, so the ledger holds no zero deltas from here.
            if (change.from == change.to)
                continue;
            ExecSql(std::string("UPDATE users SET ") + change.account + " = " + std::to_string(change.to)
                    + " WHERE id = " + id);
            ExecSql(std::string("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(")
                    + id + ", '" + change.account + "', " + std::to_string(change.to - change.from) + ", "
                    + std::to_string(change.to) + ", 'test balance', 0)");
        }
    }

    static void ExpectNamesAllFour(const HttpReply& reply, const Balances& stored)
    {
        auto chips = [](std::int64_t hundredths) { return gameserver::Money::FormatHundredths(hundredths); };
        EXPECT_EQ(reply.json.value("wallet", "<none>"), chips(stored.wallet)) << reply.body;
        EXPECT_EQ(reply.json.value("winning_wallet", "<none>"), chips(stored.winning)) << reply.body;
        EXPECT_EQ(reply.json.value("bonus", "<none>"), chips(stored.bonus)) << reply.body;
        EXPECT_EQ(reply.json.value("freeze_wallet", "<none>"), chips(stored.freeze)) << reply.body;
    }

    // Repeats the deal outside the server: the stream key is derived from the seed, the game's
    // name and the round number, then dealt. The name and round must match what the server uses,
    // or the prediction is worthless.
    static std::string Winner(std::int64_t round)
    {
        std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "dragon_tiger", round);
        return DragonTigerGame::Deal(seed, round).winner;
    }

    // Starts at the round after the current one, so the clock only has to go forward and a round
    // already played is not picked again. It has no upper limit: a winner name that Deal() does
    // not produce would loop forever.
    std::int64_t NextRoundWon(const std::string& winner) const
    {
        for (std::int64_t round = nowMs / kRoundMs + 1;; ++round)
            if (Winner(round) == winner)
                return round;
    }

    // Sets the clock to an offset within a round; At(round, 6) is 6000 ms after its start. Nothing
    // is sent to the server, so a test posts a request afterwards to see the effect.
    void At(std::int64_t round, double seconds)
    {
        nowMs = round * kRoundMs + static_cast<std::int64_t>(seconds * 1000);
    }

    // The amount is in whole chips as text: "10" takes 1000 hundredths. Callers check the status
    // themselves, since some of them expect a refusal.
    HttpReply Bet(const std::string& card, const std::string& amount) const
    {
        return Post("dragon_tiger/place_bet", {{"userid", demoId}, {"card", card}, {"amount", amount}}, demoToken);
    }

    // Starts one second into round 56,666,700, a fixed time that makes runs repeatable. Atomic so
    // that the clock callback can read it from another thread while a test steps it.
    std::atomic<std::int64_t> nowMs{56'666'700LL * kRoundMs + 1000};
    std::string demoId, demoToken;
};

TEST_F(MoneyRules, ABetTakesItsStakeByTheSplitAndKeepsItOnTheBetRow)
{
    struct Case {
        std::int64_t bonus, wallet, winning;
        std::optional<StakeSplit> split;  // of a bet of 10 chips; none: refused
    };
    const Case cases[] = {
        {0, 2000, 0, StakeSplit{0, 1000, 0}},       {5000, 2000, 0, StakeSplit{100, 900, 0}},
        {50, 2000, 0, StakeSplit{50, 950, 0}},      {5000, 300, 2000, StakeSplit{100, 300, 600}},
        {5000, 0, 2000, StakeSplit{100, 0, 900}},   {0, 0, 1000, StakeSplit{0, 0, 1000}},
        {100, 400, 499, std::nullopt},              {5000, 0, 0, std::nullopt},
    };
    // The bets go on Dragon in a round Tiger wins, so no payout can blur the balances being
    // checked.
    std::int64_t round = NextRoundWon("Tiger");
    // The clock then stands still, so all the bets below fall in this one round and show up
    // together in its history.
    At(round, 6);
    for (const Case& c : cases) {
        // Resets the balances before each bet, so no case depends on what the one before it left.
        SetBalances(demoId, c.bonus, c.wallet, c.winning);
        HttpReply reply = Bet("Dragon", "10");
        Balances after = StoredBalances(demoId);
        // A refusal must leave the three balances as they were, with no part of the stake taken.
        if (!c.split) {
            EXPECT_EQ(reply.json.value("message", ""), "Not enough chips") << reply.body;
            EXPECT_EQ(after.bonus, c.bonus);
            EXPECT_EQ(after.wallet, c.wallet);
            EXPECT_EQ(after.winning, c.winning);
            continue;
        }
        ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
        EXPECT_EQ(after.bonus, c.bonus - c.split->bonus);
        EXPECT_EQ(after.wallet, c.wallet - c.split->wallet);
        EXPECT_EQ(after.winning, c.winning - c.split->winning);
        ExpectNamesAllFour(reply, after);
        std::string bet = std::to_string(reply.json.value("bet_id", 0));
        // Puts the three parts in one column, in the order bonus, wallet, winnings. UNION ALL
        // matters: plain UNION would merge equal values, such as the two zeros of 0/1000/0.
        EXPECT_EQ(QueryColumn("SELECT stake_bonus FROM game_bets WHERE id = " + bet + " UNION ALL SELECT stake_wallet "
                              "FROM game_bets WHERE id = " + bet + " UNION ALL SELECT stake_winning FROM game_bets "
                              "WHERE id = " + bet),
                  (std::vector<std::string>{std::to_string(c.split->bonus), std::to_string(c.split->wallet),
                                            std::to_string(c.split->winning)}));
        // One ledger row per balance the stake came from, each naming the bet.
        int parts = (c.split->bonus > 0) + (c.split->wallet > 0) + (c.split->winning > 0);
        // A part of zero writes no row: the split 100/900/0 must give two rows, 0/1000/0 just one.
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE bet_id = " + bet + " AND delta < 0"),
                  std::to_string(parts));
    }
    // The round's record keeps the split of each bet.
    HttpReply history = Post("history/rounds", {{"userid", demoId}, {"game", "dragon_tiger"}}, demoToken);
    ASSERT_EQ(history.json.value("status", ""), "success") << history.body;
    const auto& bets = history.json["data"][0]["bets"];
    // Eight cases were posted and the last two refused, which leaves six bets.
    ASSERT_EQ(bets.size(), 6u) << history.body;
    // Index 3 is the fourth case, split 100/300/600, shown here in chips. Adding or reordering
    // cases above changes both this index and the count.
    EXPECT_EQ(bets[3]["stake_from"], (nlohmann::json{{"bonus", "1"}, {"wallet", "3"}, {"winning_wallet", "6"}}));
    ExpectLedgerAgrees(demoId);
}

TEST_F(MoneyRules, EveryReplyThatMovesMoneyNamesAllFourBalances)
{
    SetBalances(demoId, 5000, 100000, 2000);
    // Days since 1970 by the stepped clock, 19675 at the starting time. It must come from nowMs,
    // not the machine's date, to agree with the server's idea of today.
    const std::string day = std::to_string(nowMs / 1000 / 86400);
    const struct {
        const char* path;
        Fields fields;
    } requests[] = {
        {"wallet", {{"phone", kDemoPhone}}},
        {"Wallet/wallet_to_freeze", {{"userid", demoId}, {"amount", "10"}}},
        {"Wallet/freeze_to_wallet", {{"userid", demoId}, {"amount", "4"}}},
        {"Daily_bonus/claim_amount", {{"userid", demoId}, {"bonus_id", day}}},
        {"Funtarget/place_bet", {{"userid", demoId}, {"amount", "10"}, {"number", "3"}}},
    };
    // The requests run in the listed order against the same account. Ten chips are frozen before
    // four are released, so there is something to give back.
    for (const auto& request : requests) {
        HttpReply reply = Post(request.path, request.fields, demoToken);
        ASSERT_EQ(reply.json.value("status", ""), "success") << request.path << " " << reply.body;
        ExpectNamesAllFour(reply, StoredBalances(demoId));
    }
    ExpectLedgerAgrees(demoId);
}

TEST_F(MoneyRules, PayoutsGoToTheWinningsAndABigWinBecomesTheLobbyNote)
{
    HttpReply seeded = Post("Game_settings/user_note", {});
    ASSERT_EQ(seeded.json.value("status", ""), "success") << seeded.body;
    // Kept so that the later check can tell that a win below the limit left the note unchanged.
    const std::string seededName = seeded.json["data"].value("name", "");

    // The name has two spaces between its words, so the initial in the note must come from the
    // second word and not from the empty text between them.
    ExecSql("UPDATE users SET name = 'Asha  Verma' WHERE id = " + demoId);
    // With no bonus, the whole stake comes from the wallet. It also covers both bets (24900, then
    // 25000 of the remaining 75100), so the winnings change by payouts alone.
    SetBalances(demoId, 0, 100000, 0);
    std::int64_t round = NextRoundWon("Dragon");
    At(round, 6);
    // 249 chips win 498, below the 500 of a note; 250 win 500.
    ASSERT_EQ(Bet("Dragon", "249").json.value("status", ""), "success");
    // The results are requested at second 26 of the round, and the balances are read after that,
    // once the win has been paid.
    At(round, 26);
    Post("Dragon_tiger/results", {});
    EXPECT_EQ(StoredBalances(demoId).winning, 49800);
    EXPECT_EQ(StoredBalances(demoId).wallet, 100000 - 24900);
    EXPECT_EQ(Post("Game_settings/user_note", {}).json["data"].value("name", ""), seededName)
        << "the seeded notes stay while no win reached the setting";

    round = NextRoundWon("Dragon");
    At(round, 6);
    ASSERT_EQ(Bet("Dragon", "250").json.value("status", ""), "success");
    At(round, 26);
    Post("Dragon_tiger/results", {});
    // The first payout stays and the second is added to it: 498 and 500 chips make 99800
    // hundredths.
    EXPECT_EQ(StoredBalances(demoId).winning, 49800 + 50000);
    HttpReply note = Post("Game_settings/user_note", {});
    ASSERT_EQ(note.json.value("status", ""), "success") << note.body;
    EXPECT_EQ(note.json["data"].value("name", ""), "Asha V.");
    EXPECT_EQ(note.json["data"].value("game", ""), "Dragon Tiger");
    EXPECT_EQ(note.json["data"].value("amount", ""), "500");

    // Settling again (a second runner) notes nothing twice.
    Restart();
    // Counts only notes tied to a bet, which leaves out the seeded ones. The first win was too
    // small for a note, so one is right both before and after the restart.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM user_notes WHERE bet_id IS NOT NULL"), "1");
    ExpectLedgerAgrees(demoId);
}

// The refund must undo each recorded split. Putting the fees back into one balance would give the
// right total but fail the separate checks at the end.
TEST_F(MoneyRules, ACancelledTournamentRefundsEachFeeToTheBalancesItCameFrom)
{
    std::int64_t now = nowMs / 1000;
    SetBalances(demoId, 5000, 15000, 100000);
    struct Entry {
        std::int64_t fee;
        StakeSplit split;
    };
    // Each fee takes from what the ones before it left.
    const Entry entries[] = {{10000, {1000, 9000, 0}}, {10000, {1000, 6000, 3000}}, {50000, {3000, 0, 47000}}};
    std::vector<std::string> tournaments;
    for (const Entry& entry : entries) {
        ExecSql("INSERT INTO tournaments(game, game_name, game_id, register_fee, prize_pool, starts_at, ends_at, "
                "min_players, max_players) VALUES('dragon_tiger', 'Dragon Tiger', 'dragon_tiger', "
                + std::to_string(entry.fee) + ", 100000, " + std::to_string(now + 60) + ", " + std::to_string(now + 600)
                + ", 5, 10)");
        // The row just inserted has the highest id, so this must run before anything else adds a
        // tournament.
        tournaments.push_back(QueryText("SELECT MAX(id) FROM tournaments"));
        HttpReply reply = Post("tournament/register", {{"userid", demoId}, {"tournament_id", tournaments.back()}},
                               demoToken);
        ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
        ExpectNamesAllFour(reply, StoredBalances(demoId));
        std::string where = " FROM tournament_entries WHERE tournament_id = " + tournaments.back();
        EXPECT_EQ(QueryText("SELECT fee_bonus" + where), std::to_string(entry.split.bonus));
        EXPECT_EQ(QueryText("SELECT fee_wallet" + where), std::to_string(entry.split.wallet));
        EXPECT_EQ(QueryText("SELECT fee_winning" + where), std::to_string(entry.split.winning));
    }
    Balances paid = StoredBalances(demoId);
    EXPECT_EQ(paid.bonus, 0);
    EXPECT_EQ(paid.wallet, 0);
    EXPECT_EQ(paid.winning, 50000);

    // Short of players at the start: cancelled, every fee back where it came from.
    nowMs += 61'000;
    // One player entered each tournament and five are needed. The starts lie 60 seconds after the
    // time read at the top, so a step of 61 passes all three, and this request then brings the
    // cancellation about.
    Post("tournament", {});
    Balances refunded = StoredBalances(demoId);
    EXPECT_EQ(refunded.bonus, 5000);
    EXPECT_EQ(refunded.wallet, 15000);
    EXPECT_EQ(refunded.winning, 100000);
    ExpectLedgerAgrees(demoId);
}

TEST_F(MoneyRules, WithdrawalsTakeOnlyFromTheWinnings)
{
    ExecSql("UPDATE users SET is_bounded = 1, upi_id = 'player@upi' WHERE id = " + demoId);
    SetBalances(demoId, 100000, 100000, 30000);
    auto withdraw = [this](const std::string& amount) {
        return Post("Wallet/withdraw", {{"phone", kDemoPhone}, {"amount", amount}}, demoToken);
    };
    struct Case {
        const char* amount;
        const char* message;
        std::int64_t winningAfter;
    };
    // The order matters: the refused amounts come first because the last one empties the winnings.
    // 301 is one chip over the 300 available, and 300 shows that the whole balance may be taken.
    const Case cases[] = {
        {"301", "You can withdraw up to 300 chips of winnings", 30000},
        {"1000", "You can withdraw up to 300 chips of winnings", 30000},
        {"300", "Withdrawal of 300 chips requested", 0},
    };
    for (const Case& c : cases) {
        HttpReply reply = withdraw(c.amount);
        EXPECT_EQ(reply.json.value("message", ""), c.message) << reply.body;
        Balances after = StoredBalances(demoId);
        EXPECT_EQ(after.winning, c.winningAfter) << c.amount;
        EXPECT_EQ(after.wallet, 100000) << "deposit chips are never withdrawn";
        EXPECT_EQ(after.bonus, 100000) << "the bonus is never withdrawn";
        // Only a granted withdrawal moves money, so only its reply is held to naming the balances.
        if (reply.json.value("status", "") == "success")
            ExpectNamesAllFour(reply, after);
    }
    ExpectLedgerAgrees(demoId);
}

TEST_F(MoneyRules, TheSchemaStepKeepsEveryBalanceAndGivesOldStakesToTheDepositChips)
{
    // A database as the server before the split left it: an open bet and a
    // tournament entry whose stakes came wholly from the wallet.
    SetBalances(demoId, 0, 50000, 7000);
    std::int64_t round = NextRoundWon("Tiger");
    At(round, 6);
    ASSERT_EQ(Bet("Dragon", "10").json.value("status", ""), "success");
    std::int64_t now = nowMs / 1000;
    ExecSql("INSERT INTO tournaments(game, game_name, game_id, register_fee, prize_pool, starts_at, ends_at, "
            "min_players, max_players) VALUES('dragon_tiger', 'Dragon Tiger', 'dragon_tiger', 3000, 100000, "
            + std::to_string(now + 60) + ", " + std::to_string(now + 600) + ", 5, 10)");
    std::string tournament = QueryText("SELECT MAX(id) FROM tournaments");
    ASSERT_EQ(Post("tournament/register", {{"userid", demoId}, {"tournament_id", tournament}}, demoToken)
                  .json.value("status", ""),
              "success");
    // The bonus is filled only after the stakes were paid. A schema step that wrongly worked out a
    // fresh split would now give the bet 100/900 instead of 0/1000. The other two balances keep
    // their values and get no ledger row.
    SetBalances(demoId, 2500, StoredBalances(demoId).wallet, 7000);
    // The server is taken down before its tables change underneath it; Restart() brings it up
    // again on the altered database.
    server.reset();
    // The index goes before the column, as a database such as SQLite refuses to drop a column that
    // an index still uses. Deleting the names from schema_migrations is what makes the restart
    // apply those steps again.
    for (const char* sql : {"DROP TABLE spin_draws", "DROP INDEX user_notes_by_bet",
                            "ALTER TABLE user_notes DROP COLUMN bet_id",
                            "ALTER TABLE game_bets DROP COLUMN stake_bonus",
                            "ALTER TABLE game_bets DROP COLUMN stake_wallet",
                            "ALTER TABLE game_bets DROP COLUMN stake_winning",
                            "ALTER TABLE tournament_entries DROP COLUMN fee_bonus",
                            "ALTER TABLE tournament_entries DROP COLUMN fee_wallet",
                            "ALTER TABLE tournament_entries DROP COLUMN fee_winning",
                            "DELETE FROM settings WHERE key IN ('bonus_stake_percent', 'big_win_min_chips')",
                            "DELETE FROM schema_migrations WHERE name IN ('balances-1', 'promo-3')"})
        ExecSql(sql);
    // Confirms that the step is really pending. Otherwise the unchanged balances below could pass
    // without it having run.
    ASSERT_EQ(QueryText("SELECT COUNT(*) FROM schema_migrations WHERE name = 'balances-1'"), "0");
    Balances before = StoredBalances(demoId);

    Restart();
    Balances after = StoredBalances(demoId);
    EXPECT_EQ(after.wallet, before.wallet);
    EXPECT_EQ(after.winning, before.winning);
    EXPECT_EQ(after.bonus, before.bonus);
    EXPECT_EQ(after.freeze, before.freeze);
    EXPECT_EQ(QueryText("SELECT stake_wallet FROM game_bets WHERE round_id = " + std::to_string(round)), "1000");
    // Adding a NULL gives NULL in SQL, so a result of "0" also shows that both columns were filled
    // in.
    EXPECT_EQ(QueryText("SELECT stake_bonus + stake_winning FROM game_bets WHERE round_id = " + std::to_string(round)),
              "0");
    EXPECT_EQ(QueryText("SELECT fee_wallet FROM tournament_entries WHERE tournament_id = " + tournament), "3000");
    // The setting was deleted above, so finding it shows that the restart put it back.
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'bonus_stake_percent'"), "10");
    ExpectLedgerAgrees(demoId);

    // The entry's refund follows the split it was given.
    nowMs += 61'000;
    Post("tournament", {});
    // The whole fee of 3000 returns to the wallet, 46000 to 49000, although the account now holds
    // a bonus. The 1000 staked on the bet stays spent.
    EXPECT_EQ(StoredBalances(demoId).wallet, before.wallet + 3000);
    EXPECT_EQ(StoredBalances(demoId).bonus, before.bonus);
    ExpectLedgerAgrees(demoId);
}

}  // namespace
}  // namespace servertest
