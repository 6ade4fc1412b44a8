/*
 * Exercises the server's wallet routes over HTTP and checks the replies against the database.
 * Every test starts with the demo player logged in, then moves chips between wallet and safe or
 * edits the row, and reads the result back. Requests carry whole chips while storage counts
 * hundredths, so 50 chips appear as 5000. Later steps build on the balances left by earlier ones,
 * so reordering them changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ServerHarness.h"

namespace servertest {
namespace {

// The expected values assume that the demo player begins each test with 100000 hundredths, or 1000
// chips, in the wallet and none in the safe.
class Wallet : public ServerHarness {
public:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
    // demoToken.
    void SetUp() override
    {
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        ASSERT_FALSE(demoToken.empty()) << login.body;
    }

    // Sends the demo player's id whatever the token, so a test can pair that account with somebody
    // else's token. The amount stays text so that malformed input reaches the server unchanged.
    HttpReply Move(const char* path, const std::string& amount, const std::string& token) const
    {
        return Post(path, {{"userid", demoId}, {"amount", amount}}, token);
    }

    // A balance edited with plain SQL has no ledger row behind it, so don't use this check after
    // such an edit.
    void ExpectLedgerMatchesBalances(const std::string& userId) const
    {
        Balances stored = StoredBalances(userId);
        Balances sums = LedgerSums(userId);
        EXPECT_EQ(sums.wallet, stored.wallet);
        EXPECT_EQ(sums.winning, stored.winning);
        EXPECT_EQ(sums.bonus, stored.bonus);
        EXPECT_EQ(sums.freeze, stored.freeze);
    }

    std::string demoId;
    std::string demoToken;
};

constexpr const char* kIntoSafe = "Wallet/wallet_to_freeze";
constexpr const char* kOutOfSafe = "Wallet/freeze_to_wallet";

TEST_F(Wallet, BalancesLeaveAsShortDecimalText)
{
    HttpReply fresh = Post("wallet", {{"phone", kDemoPhone}}, demoToken);
    EXPECT_EQ(fresh.json.value("status", ""), "success") << fresh.body;
    EXPECT_EQ(fresh.json.value("wallet", ""), "1000");
    EXPECT_EQ(fresh.json.value("chips", ""), "1000");
    for (const char* key : {"winning_wallet", "freeze_wallet", "bonus"})
        EXPECT_EQ(fresh.json.value(key, ""), "0") << key;
    EXPECT_TRUE(fresh.json["upi_id"].is_string());

    // 10550 hundredths lose the trailing zero and become 105.5, while a single one is padded to
    // 0.01.
    ExecSql("UPDATE users SET wallet = 10550, winning_wallet = 2050, bonus = 1, freeze_wallet = 350, upi_id = 'me@bank' "
            "WHERE id = " + demoId);
    HttpReply edited = Post("wallet", {{"phone", kDemoPhone}}, demoToken);
    EXPECT_EQ(edited.json.value("wallet", ""), "105.5");
    EXPECT_EQ(edited.json.value("winning_wallet", ""), "20.5");
    EXPECT_EQ(edited.json.value("bonus", ""), "0.01");
    EXPECT_EQ(edited.json.value("freeze_wallet", ""), "3.5");
    EXPECT_EQ(edited.json.value("upi_id", ""), "me@bank");
}

TEST_F(Wallet, SafeTransfersMoveWholeCoveredAmounts)
{
    HttpReply in = Move(kIntoSafe, "50", demoToken);
    EXPECT_EQ(in.json.value("status", ""), "success") << in.body;
    EXPECT_EQ(in.json.value("message", ""), "Moved 50 chips to safe");
    HttpReply out = Move(kOutOfSafe, " 020 ", demoToken);
    EXPECT_EQ(out.json.value("message", ""), "Moved 20 chips to wallet");
    Balances after = StoredBalances(demoId);
    EXPECT_EQ(after.wallet, 97000);
    EXPECT_EQ(after.freeze, 3000);

    struct Case {
        const char* path;
        std::string amount, message;
    };
    // The last two rows rely on the transfers above, which left 970 chips in the wallet and 30 in
    // the safe, so each asks for one chip too many.
    const Case refused[] = {
        {kIntoSafe, "0", "Enter an amount greater than 0"},
        {kIntoSafe, "-5", "Enter a whole amount of chips"},
        {kIntoSafe, "1.5", "Enter a whole amount of chips"},
        {kIntoSafe, "abc", "Enter a whole amount of chips"},
        {kIntoSafe, "", "Enter Amount"},
        {kIntoSafe, "99999999999", "Enter a whole amount of chips"},
        {kIntoSafe, "971", "Not enough chips in your wallet to move 971 chips"},
        {kOutOfSafe, "31", "Not enough chips in your safe to move 31 chips"},
    };
    for (const auto& c : refused) {
        HttpReply reply = Move(c.path, c.amount, demoToken);
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.amount;
        EXPECT_EQ(reply.json.value("message", ""), c.message) << c.amount;
    }
    EXPECT_EQ(Post(kIntoSafe, {{"userid", demoId}}, demoToken).json.value("message", ""), "Missing field: amount");
    Balances unchanged = StoredBalances(demoId);
    EXPECT_EQ(unchanged.wallet, 97000);
    EXPECT_EQ(unchanged.freeze, 3000);
    ExpectLedgerMatchesBalances(demoId);
    // Nine refusals came in between, so the count also shows that a refused transfer leaves no
    // ledger row.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE user_id = " + demoId), "5") << "seed plus two rows per transfer";
}

TEST_F(Wallet, OnlyTheTokensOwnerCanMoveChips)
{
    auto [otherId, otherToken] = NewPlayer("9811100001", "Secret-one-1");
    // An empty token would turn this player's case into the "no token" one.
    ASSERT_FALSE(otherToken.empty());
    // Logging out must end this second session alone, because demoToken is used again below.
    std::string revoked = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    ASSERT_EQ(Post("user/logout", {{"phone", kDemoPhone}}, revoked).json.value("status", ""), "success");

    struct Case {
        const char* what;
        std::string token;
    };
    const Case cases[] = {
        {"no token", ""},
        {"another player's token", otherToken},
        {"a revoked token", revoked},
        {"a made-up token", std::string(64, 'a')},
    };
    for (const auto& c : cases) {
        for (const char* path : {kIntoSafe, kOutOfSafe}) {
            HttpReply reply = Move(path, "10", c.token);
            EXPECT_EQ(reply.json.value("message", ""), "Session expired, please log in again") << c.what << " " << path;
        }
        EXPECT_EQ(Post("wallet", {{"phone", kDemoPhone}}, c.token).json.value("status", ""), "error") << c.what;
        EXPECT_EQ(Post("user/profile", {{"userid", demoId}, {"name", "Hijacked"}, {"upi_id", "x@y"}, {"bank_acc", "123456789"},
                                        {"bank_name", "Bank"}, {"bank_ifsc", "ABCD0123456"}},
                       c.token)
                      .json.value("status", ""),
                  "error")
            << c.what;
    }
    // Read before the owner's transfer below, which takes 1000 out of the wallet.
    Balances demo = StoredBalances(demoId);
    EXPECT_EQ(demo.wallet, 100000);
    EXPECT_EQ(demo.freeze, 0);
    EXPECT_EQ(QueryText("SELECT name FROM users WHERE id = " + demoId), "Demo Player");
    EXPECT_EQ(Move(kIntoSafe, "10", demoToken).json.value("status", ""), "success") << "the owner's token still works";

    // Without the check the userid in the body alone picks the account, so an unknown id is now
    // reported as such.
    Restart([](gameserver::ServerConfig& c) { c.requireToken = false; });
    EXPECT_EQ(Move(kIntoSafe, "10", "").json.value("status", ""), "success") << "token checks can be switched off";
    EXPECT_EQ(Post(kIntoSafe, {{"userid", "999999"}, {"amount", "1"}}).json.value("message", ""), "Unknown user");
}

TEST_F(Wallet, ConcurrentTransfersNeverOverdraw)
{
    // 50 requests of 30 chips against 1000: exactly 33 fit, whatever the order.
    auto burst = [this](const char* path, const char* amount) {
        // Sized up front because each thread writes its reply through a reference, which growing
        // the vector would leave dangling.
        std::vector<HttpReply> replies(50);
        std::vector<std::thread> senders;
        for (auto& reply : replies)
            senders.emplace_back([&, path, amount] { reply = Move(path, amount, demoToken); });
        for (auto& sender : senders)
            sender.join();
        int moved = 0;
        for (const auto& reply : replies) {
            // Refusals answer 200 too, so success is counted from the JSON status.
            EXPECT_EQ(reply.status, 200) << reply.body;
            moved += reply.json.value("status", "") == "success";
        }
        return moved;
    };
    EXPECT_EQ(burst(kIntoSafe, "30"), 33);
    Balances afterIn = StoredBalances(demoId);
    EXPECT_EQ(afterIn.wallet, 1000);
    EXPECT_EQ(afterIn.freeze, 99000);

    // The safe now holds 990 chips: 39 times 25 is 975, and a fortieth transfer would need 1000.
    // That leaves 15 chips, stored as 1500, and lifts the wallet from 10 to 985.
    EXPECT_EQ(burst(kOutOfSafe, "25"), 39);
    Balances afterOut = StoredBalances(demoId);
    EXPECT_EQ(afterOut.wallet, 98500);
    EXPECT_EQ(afterOut.freeze, 1500);
    ExpectLedgerMatchesBalances(demoId);
}

}  // namespace
}  // namespace servertest
