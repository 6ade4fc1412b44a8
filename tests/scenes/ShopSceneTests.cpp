// The shop end to end: the real app headless against the embedded server,
// the sandbox gateway played by an HTTP client in the browser's place (its
// Pay notifies the server, which credits the pack), and
// the operator's review through the gameserver's admin commands.

#include "scenes/SceneFixture.h"

#include "gameserver/Admin.h"
#include "platform/host/Host.h"
#include "platform/host/RecordingHost.h"
#include "platform/ui/Text.h"

#include <httplib.h>
#include <sqlite3.h>

#include <regex>

namespace scenetest {
namespace {

// Balance, Toasted and HistoryRows read what the app's nodes show, while Admin and Sql work
// directly on the server's data folder. A change made through the second group reaches the first
// only after app frames have run, so wait with Until before checking it.
class ShopScene : public SceneFixture {
public:
    // The cast is unchecked: it relies on StartApp asking for HostKind::Recording, so a
    // ConfigureApp override must not choose another host.
    platform::RecordingHost& Host() const { return static_cast<platform::RecordingHost&>(app->Host()); }
    std::string Balance() const { return TextOf("Main/Menu/Header/Balance/Amount"); }
    // Unlike Toast(), this doesn't ask whether the message is active, so an earlier message with
    // the same text also matches.
    std::string Toasted() const { return TextOf("Services/ErrorMessage/Text"); }

    void LogIn() {
        LogInByHand(kDemoPhone, kDemoPassword);
        // The later totals build on this 1000. A failed ASSERT here returns from LogIn only, and
        // the calling test goes on.
        ASSERT_TRUE(Until([&] { return MenuShown() && Balance() == "1000"; })) << Balance();
    }

    // Runs the operator's command in this process and returns its exit code. The folder must be
    // the one SetUp gave the server, or the command would work on other data. Output goes to a
    // temporary file that is dropped.
    int Admin(std::vector<std::string> arguments) const {
        gameserver::ServerConfig config;
        config.dataDir = (dir / "server").string();
        std::FILE* sink = std::tmpfile();
        int code = gameserver::RunAdmin(config, arguments, sink, sink);
        std::fclose(sink);
        return code;
    }

    // Opens a second connection to the database while the server is running. The timeout lets it
    // wait up to two seconds for a lock instead of failing at once. Several statements may be
    // passed, separated by semicolons; the first error ends the run.
    void Sql(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "server" / "gameserver.db").string().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The history's rows: "amount|id|status" each.
    std::vector<std::string> HistoryRows() const {
        std::vector<std::string> rows;
        // A list that isn't found gives no rows, because the loop condition tests the pointer
        // first.
        platform::Node* list = Find("Main/Menu/History/Panel/List/Rows");
        for (int i = 0; list && i < list->ChildCount(); ++i) {
            // Destroyed rows can still be among the children and must not be counted.
            if (list->GetChild(i)->IsDestroyed()) continue;
            auto text = [&](const char* name) {
                platform::Node* n = list->GetChild(i)->Find(name);
                // A missing cell becomes empty text, as in "100||Paid", so the comparison fails
                // instead of the test crashing. A cell that exists must carry a Text.
                return n ? n->GetComponent<platform::Text>()->text : std::string();
            };
            rows.push_back(text("Amount") + "|" + text("Id") + "|" + text("Status"));
        }
        return rows;
    }
};

// The link is taken from the paid page but held back until the new balance shows, so the credit
// can't have come from the link.
TEST_F(ShopScene, BuyAPackThroughTheSandboxGatewayWithoutTheLink) {
    StartApp();
    LogIn();
    Press("Main/Menu/BottomBar/Shop");
    // The packs and the methods arrive by separate requests.
    ASSERT_TRUE(Until([&] {
        return Find("Main/Menu/PayMethods/Panel/Methods/Method1") != nullptr &&
               Find("Main/Menu/Shop/Panel/Packs/Pack1") != nullptr;
    }));
    Press("Main/Menu/Shop/Panel/Packs/Pack1");  // 500 + 50
    EXPECT_EQ(TextOf("Main/Menu/Shop/Panel/Selection/Total/Value"), "550");
    Press("Main/Menu/Shop/Panel/Buy");
    Press("Main/Menu/PayMethods/Panel/Methods/Method0");
    ASSERT_EQ(Host().openedUrls.size(), 1u);
    std::string address = Host().openedUrls[0];
    std::smatch parts;
    // Group 1 is the server's address, group 2 the page with its query, group 3 the transaction
    // id. The groups point into the address string, which must stay alive and unchanged while they
    // are used.
    ASSERT_TRUE(std::regex_match(address, parts,
                                 std::regex("(http://[^/]+)/(payments/sandbox\\?userid=1&chip_id=2&transaction_id=([0-9a-f-]{36}))")))
        << address;

    // The browser: the page, then Pay.
    httplib::Client browser(parts[1].str());
    auto page = browser.Get("/" + parts[2].str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("550 chips"), std::string::npos);
    auto paid = browser.Post("/payments/sandbox/pay", httplib::Params{{"transaction_id", parts[3].str()}});
    ASSERT_TRUE(paid);
    std::smatch link;
    ASSERT_TRUE(std::regex_search(paid->body, link, std::regex("href=\"(tablestakes:[^\"]+)\""))) << paid->body;
    // The page escapes ampersands in the attribute, so "a=1&amp;b=2" has to become "a=1&b=2"
    // before the app gets it.
    std::string deepLink = std::regex_replace(link[1].str(), std::regex("&amp;"), "&");
    // The gateway's notification has credited it; the app learns it by
    // itself, without the link.
    EXPECT_TRUE(Active("Main/Menu/PaymentWait"));
    // Moves the app's manual clock 5.1 seconds in fixed frames without waiting that long; Until
    // then gives the real replies time to arrive.
    Advance(5.1);
    ASSERT_TRUE(Until([&] { return Balance() == "1550"; })) << Balance();
    ASSERT_TRUE(Until([&] { return Toasted() == "Payment received: 550 chips credited"; })) << Toasted();
    EXPECT_FALSE(Active("Main/Menu/PaymentWait"));
    EXPECT_FALSE(Active("Main/Menu/PayMethods"));

    // A link that arrives later credits nothing more.
    app->Host().deepLinkActivated.Invoke(deepLink);
    EXPECT_FALSE(Active("Main/Menu/Shop"));
    Advance(1);
    // Without this wait the checks below could pass while a request started by the link was still
    // on its way.
    Settle();
    EXPECT_EQ(Toasted(), "Payment received: 550 chips credited");
    EXPECT_EQ(Balance(), "1550");
}

TEST_F(ShopScene, ManualDepositApprovedByTheOperatorAndARejectedWithdrawal) {
    StartApp();
    LogIn();
    Press("Main/Menu/BottomBar/Shop");
    // The packs and the methods arrive by separate requests.
    ASSERT_TRUE(Until([&] {
        return Find("Main/Menu/PayMethods/Panel/Methods/Method1") != nullptr &&
               Find("Main/Menu/Shop/Panel/Packs/Pack1") != nullptr;
    }));
    Press("Main/Menu/Shop/Panel/Packs/Pack0");  // 100 + 0
    Press("Main/Menu/Shop/Panel/Buy");
    Press("Main/Menu/PayMethods/Panel/Methods/Method1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf("Main/Menu/ManualDeposit/Panel/UpiId"), "deposits@upi");
    auto shot = std::make_shared<platform::Picture>(8, 6);
    for (auto& byte : shot->MutablePixels()) byte = 200;
    // Set before the press, because this is the picture the host hands back when the form asks for
    // one.
    Host().pickedPicture = shot;
    Press("Main/Menu/ManualDeposit/Panel/Screenshot");
    Type("Main/Menu/ManualDeposit/Panel/Utr", "998877665544");
    Press("Main/Menu/ManualDeposit/Panel/Submit");
    ASSERT_TRUE(Until([&] { return Toasted() == "success"; })) << Toasted();
    EXPECT_FALSE(Active("Main/Menu/ManualDeposit"));

    EXPECT_EQ(Admin({"deposits", "approve", "1", "seen on statement"}), 0);
    // A second approval of the same deposit is refused, and the balance below rises by one pack
    // only: 1000 + 100 = 1100.
    EXPECT_EQ(Admin({"deposits", "approve", "1"}), 1);
    ASSERT_TRUE(Until([&] { return Balance() == "1100"; })) << Balance();

    Press("Main/Menu/BottomBar/Wallet");
    Press("Main/Menu/Wallet/Panel/History");
    ASSERT_TRUE(Until([&] { return HistoryRows().size() == 1; }));
    EXPECT_EQ(HistoryRows()[0], "100|998877665544|Paid");
    Press("Main/Menu/History/Panel/Close");

    // Winnings to withdraw, a bound phone and a UPI id to pay to.
    Sql("UPDATE users SET is_bounded = 1, upi_id = 'demo@upi', winning_wallet = 50000 WHERE id = 1;"
        "INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) "
        "VALUES(1, 'winning_wallet', 50000, 50000, 'test winnings', 0);");
    // The SQL above binds the phone on the server's side; this sets the app's own stored flag to
    // match.
    Prefs().SetInt(GameAPIs::phoneBinding_Done, 1);
    Press("Main/Menu/Wallet/Panel/Withdraw");
    ASSERT_TRUE(Active("Main/Menu/Withdraw"));
    Type("Main/Menu/Withdraw/Panel/Amount", "300");
    Press("Main/Menu/Withdraw/Panel/Confirm");
    ASSERT_TRUE(Until([&] { return Toasted() == "Withdrawal of 300 chips requested"; })) << Toasted();
    // The 50000 stored above shows as 500, so asking for 300 leaves 200 at once, before the
    // operator decides. The rejection below gives the 300 back.
    ASSERT_TRUE(Until([&] { return TextOf("Main/Menu/Wallet/Panel/Balances/Winning/Amount") == "200"; }));
    EXPECT_EQ(Admin({"withdrawals", "reject", "1", "name", "mismatch"}), 0);
    ASSERT_TRUE(Until([&] { return TextOf("Main/Menu/Wallet/Panel/Balances/Winning/Amount") == "500"; }));

    Press("Main/Menu/Wallet/Panel/History");
    Press("Main/Menu/History/Panel/Withdrawals");
    // The deposit list also has one row, so the size alone could match before the withdrawals
    // replace it. The size test comes first to keep the index valid.
    ASSERT_TRUE(Until([&] { return HistoryRows().size() == 1 && HistoryRows()[0] == "300|1|Rejected"; }))
        << (HistoryRows().empty() ? "" : HistoryRows()[0]);
}

} // namespace
} // namespace scenetest
