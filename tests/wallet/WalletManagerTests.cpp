/*
 * Checks how the wallet manager turns server replies into stored balances, and how it orders, caps
 * and cancels its loads. The reply tests store sentinel values first, so a reply that must be
 * ignored shows by leaving them in place. Replies are queued where only the result matters, and
 * given by hand where two loads must wait together. Each table case builds its own fixture, so no
 * load or manager carries over.
 */
#include "wallet/WalletFixture.h"

#include "account/LoginManager.h"

#include <gtest/gtest.h>

namespace wallettest {
namespace {

// Only chips keep a fraction; winning, bonus and safe are whole numbers.
struct Stored {
    float chips;
    int32_t winning, bonus, safe;
    std::string upi;
};

// The braces fill Stored in the order of its fields. Three of them share a type, so two swapped
// getters would still compile.
Stored ReadStored() {
    return {GameAPIs::GetUserChips(), GameAPIs::GetUserWinChips(), GameAPIs::GetUserBouns(),
            GameAPIs::GetUserFreezChips(), GameAPIs::GetUserUPID()};
}

// Must equal what StoreSentinels writes, since finding these values again is the proof that
// nothing was stored.
const Stored kSentinels{1.5f, 2, 3, 4, "old@upi"};

// Uses EXPECT throughout, so one wrong value does not hide the others of the same case.
void ExpectStored(const Stored& want, const std::string& label) {
    Stored got = ReadStored();
    EXPECT_FLOAT_EQ(got.chips, want.chips) << label;
    EXPECT_EQ(got.winning, want.winning) << label;
    EXPECT_EQ(got.bonus, want.bonus) << label;
    EXPECT_EQ(got.safe, want.safe) << label;
    EXPECT_EQ(got.upi, want.upi) << label;
}

struct ReplyCase {
    const char* label;
    std::string body;
    bool stores;
    Stored want;
};

TEST(WalletManager, ReplyIsStoredOnlyWhenWholeAndSuccessful) {
    auto reply = [](const char* status, const char* wallet, const char* winning, const char* bonus,
                    const char* freeze) {
        return WalletFixture::WalletReply(wallet, winning, bonus, freeze, "asha@upi", status).body;
    };
    // Chips keep 105.5, while the whole-number balances round: 20.5 gives 20, 3.5 gives 4, 13.5
    // gives 14 and 12.49 gives 12. One bad figure blocks the entire reply, so the good ones beside
    // it must not be stored either.
    const ReplyCase cases[] = {
        {"figures of a success", reply("success", "105.5", "20.5", "7", "3.5"), true, {105.5f, 20, 7, 4, "asha@upi"}},
        {"halves go to the even neighbour", reply("success", "0", "12.5", "13.5", "12.49"), true,
         {0.f, 12, 14, 12, "asha@upi"}},
        {"blanks around a figure", reply("success", " 9 ", "1", "2", "3"), true, {9.f, 1, 2, 3, "asha@upi"}},
        {"refused", reply("error", "105.5", "20.5", "7", "3.5"), false, kSentinels},
        {"status in other case", reply("Success", "105.5", "20.5", "7", "3.5"), false, kSentinels},
        {"empty bonus", reply("success", "105.5", "20.5", "", "3.5"), false, kSentinels},
        {"wallet not a number", reply("success", "lots", "20.5", "7", "3.5"), false, kSentinels},
        {"trailing junk", reply("success", "10x", "20.5", "7", "3.5"), false, kSentinels},
        {"figure sent as a JSON number", R"({"status":"success","wallet":10,"winning_wallet":"1",)"
                                         R"("freeze_wallet":"1","bonus":"1","upi_id":""})",
         false, kSentinels},
        {"winning missing", R"({"status":"success","wallet":"10","freeze_wallet":"1","bonus":"1"})", false,
         kSentinels},
        {"not JSON", "<html>oops</html>", false, kSentinels},
    };
    for (const auto& c : cases) {
        WalletFixture f;
        f.prefs.SetString(GameAPIs::user_Phone, "9000000001");
        f.StoreSentinels();
        f.BuildManager();
        // Every body arrives as an HTTP success, so a case can only be turned down for what the
        // body says.
        f.transport->QueueReply(HttpResponse::Success(c.body));
        f.manager->LoadChipsFromServer();
        f.Settle();
        auto sent = f.SentTo(GameAPIs::walatandchipsAPi);
        // Stops the test here on a wrong count, because the next lines index into the list.
        ASSERT_EQ(sent.size(), 1u) << c.label;
        ASSERT_EQ(sent[0]->fields.size(), 1u) << c.label;
        EXPECT_EQ(sent[0]->fields[0].name, "phone");
        EXPECT_EQ(sent[0]->fields[0].value, "9000000001");
        ExpectStored(c.want, c.label);
    }
}

TEST(WalletManager, TransportFailureStoresNothing) {
    // The 500 carries a body that claims success, which must not count against the failed
    // transport.
    for (auto response : {HttpResponse::HttpError(500, R"({"status":"success","wallet":"9"})"),
                          HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused")}) {
        WalletFixture f;
        f.StoreSentinels();
        f.BuildManager();
        f.transport->QueueReply(response);
        f.manager->LoadChipsFromServer();
        f.Settle();
        ExpectStored(kSentinels, platform::ToString(response.outcome));
        // A failed load has to give back its place under the cap, or two failures would block
        // later loads.
        EXPECT_EQ(f.manager->LoadsInFlight(), 0);
    }
}

// Replies given by hand to two loads that are both waiting.
struct OrderCase {
    const char* label;
    bool firstAnswersFirst;
    // Goes into the reply to the second, newer load; the older reply is a success in every case.
    const char* firstStatus;
    float want;
};

TEST(WalletManager, OlderReplyNeverOverwritesANewerOne) {
    const OrderCase cases[] = {
        {"in order: the newer reply stands", true, "success", 200.f},
        {"out of order: the late older reply is dropped", false, "success", 200.f},
        {"a refused newer reply lets the older one apply", false, "error", 100.f},
    };
    for (const auto& c : cases) {
        WalletFixture f;
        f.StoreSentinels();
        f.BuildManager();
        f.manager->LoadChipsFromServer();
        f.manager->LoadChipsFromServer();
        // No reply is queued, so both requests are still open after this frame and the test picks
        // the order of the answers.
        f.engine.Frame(1.0 / 60);
        auto waiting = f.transport->Waiting();
        ASSERT_EQ(waiting.size(), 2u) << c.label;
        auto older = WalletFixture::WalletReply("100", "1", "1", "1");
        auto newer = WalletFixture::WalletReply("200", "2", "2", "2", "asha@upi", c.firstStatus);
        if (c.firstAnswersFirst) {
            f.transport->Complete(waiting[0], older);
            // Lets the first answer be handled before the second is given. Without it both could
            // be handled together and the order would prove nothing.
            f.Settle();
            f.transport->Complete(waiting[1], newer);
        } else {
            f.transport->Complete(waiting[1], newer);
            f.Settle();
            f.transport->Complete(waiting[0], older);
        }
        f.Settle();
        EXPECT_FLOAT_EQ(GameAPIs::GetUserChips(), c.want) << c.label;
    }
}

TEST(WalletManager, AtMostTwoLoadsInFlightAndCancelledLoadsAreReleased) {
    WalletFixture f;
    f.BuildManager();
    // Five calls in a row, but only two become requests.
    for (int i = 0; i < 5; ++i) f.manager->LoadChipsFromServer();
    f.engine.Frame(1.0 / 60);
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 2u);
    EXPECT_EQ(f.manager->LoadsInFlight(), 2);

    // Deactivation cancels both; the cap must not stay taken by them.
    f.manager->node().SetActive(false);
    EXPECT_EQ(f.manager->LoadsInFlight(), 0);
    f.manager->node().SetActive(true);
    f.manager->LoadChipsFromServer();
    f.engine.Frame(1.0 / 60);
    // Counts from the start of the test: the two cancelled requests plus this one. Reactivation by
    // itself sends none.
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 3u);
}

TEST(WalletManager, SingleInstanceLoadsOnLoginAndRestoresTimeScale) {
    WalletFixture f;
    // Starts from a stopped clock, so the scale of 1 checked below can only come from building the
    // manager.
    f.engine.SetTimeScale(0);
    f.BuildManager();
    EXPECT_FLOAT_EQ(f.engine.TimeScale(), 1.f);
    WalletManager* first = f.manager;
    // Builds a second manager under another Services root. The first must remain both the static
    // instance and the one Find reaches.
    f.BuildManager();
    f.engine.Frame(1.0 / 60);
    EXPECT_EQ(WalletManager::instance.Get(), first);
    EXPECT_EQ(f.engine.Find("Services"), &first->node().Root());

    f.transport->QueueReply(WalletFixture::WalletReply("55", "0", "0", "0"));
    // Nothing calls LoadChipsFromServer here, so the request can only come from the login event. A
    // count of one also shows that the second manager does not answer it.
    LoginManager::loginSuccess.Invoke();
    f.Settle();
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 1u);
    EXPECT_FLOAT_EQ(GameAPIs::GetUserChips(), 55.f);

    // Inactive, it no longer answers logins.
    first->node().SetActive(false);
    LoginManager::loginSuccess.Invoke();
    f.Settle();
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 1u);
}

} // namespace
} // namespace wallettest
