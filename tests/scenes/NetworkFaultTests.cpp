// The whole app against the reference server through a proxy that spoils one
// exchange at a time: each kind of fault, against eight endpoints, three
// times each. For every case: the app keeps running and the request ends
// (no hang), the screen shows what a failed request shows (nothing: no
// toast, no change, the screen as it was before the request), a request that
// moves money went out with its own Idempotency-Key (once, or twice with the
// same key when no answer came; the proxy then spoils the repeat too), and afterwards
// every player's balances equal the sums of their ledger rows and the header
// shows the server's balance. The server's clock stands still inside Dragon
// Tiger's betting time, so bets are always open.

#include "FaultProxy.h"
#include "SceneFixture.h"

#include "games/dragontiger/BetManager.h"
#include "lobby/ShowGamesApi.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "notices/NoticePopupManager.h"
#include "profile/PlayerProfile.h"
#include "wallet/WalletManager.h"

#include <sqlite3.h>

#include <cmath>
#include <set>

namespace scenetest {
namespace {

const std::string kHeader = "Main/Menu/Header/";
const std::string kWallet = "Main/Menu/Wallet/Panel/";
const std::string kSafe = "Main/Menu/Safe/Panel/";
const std::string kEditor = "Main/Profile/Editor/Panel/";
const std::string kBoard = "Main/Menu/Notices/Panel/";
const std::string kDaily = "Main/Menu/DailyBonus/Panel/";
const std::string kTable = "Games/DragonTiger/";
constexpr int kRepeats = 3;
// Long enough for any honest reply on loopback, short enough that the stall
// and drip cases end quickly.
constexpr int kClientTimeoutMs = 700;

std::int64_t QueryNumber(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return value;
}

struct Endpoint {
    const char* name;
    const char* path;
    bool movesMoney;
    bool everyRequest = false;
};

const Endpoint kEndpoints[] = {
    {"login", "auth/login", false},
    // The balance labels load the wallet on their own as well: every load
    // in the case is spoilt, or a later good one would change the label.
    {"wallet", "wallet", false, true},
    {"lobby", "game_settings/games", false},
    {"safe transfer", "Wallet/wallet_to_freeze", true},
    {"profile update", "user/profile", true},
    {"notices", "Game_settings/notices", false},
    {"dragon tiger bet", "dragon_tiger/place_bet", true},
    {"daily bonus claim", "Daily_bonus/claim_amount", true},
};

class NetworkFaults : public SceneFixture, public ::testing::WithParamInterface<Fault> {
public:
    void ConfigureServer(gameserver::ServerConfig& config) override {
        // Ten seconds into a Dragon Tiger round, for good: betting is open.
        config.nowMilliseconds = [] { return std::int64_t{56'666'666} * 30'000 + 10'000; };
    }
    void SetUp() override {
        SceneFixture::SetUp();
        if (server) proxy = std::make_unique<FaultProxy>(server->Port());
    }
    void TearDown() override {
        StopApp();
        if (proxy) proxy->Stop();
        SceneFixture::TearDown();
    }

    void ConfigureApp(AppConfig& config, App::Parts& parts) override {
        config.baseUrl = proxy->BaseAddress();
        std::filesystem::create_directories(config.runtimeDir);
        parts.httpTimeoutCapMs = kClientTimeoutMs;
    }

    std::filesystem::path Database() const { return dir / "server" / "gameserver.db"; }
    // Players whose stored balances differ from their ledger sums.
    std::int64_t PlayersOutOfBalance() const {
        return QueryNumber(Database(), R"(
            SELECT COUNT(*) FROM users u WHERE
              u.wallet != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'wallet') OR
              u.winning_wallet != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'winning_wallet') OR
              u.bonus != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'bonus') OR
              u.freeze_wallet != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'freeze_wallet'))");
    }
    void CreditOnTheServer(std::int64_t hundredths) const {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open_v2(Database().c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(handle, 5000);
        const std::string id = std::to_string(GameAPIs::GetUserID()), amount = std::to_string(hundredths);
        const std::string sql = "BEGIN IMMEDIATE; UPDATE users SET wallet = wallet + " + amount + " WHERE id = " + id +
                                "; INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) "
                                "SELECT id, 'wallet', " + amount + ", wallet, 'test credit', 0 FROM users WHERE id = " +
                                id + "; COMMIT;";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(handle);
    }
    std::int64_t StoredWallet() const {
        return QueryNumber(Database(), "SELECT wallet FROM users WHERE id = " + std::to_string(GameAPIs::GetUserID()));
    }
    static std::int64_t Hundredths(const std::string& text) {
        try {
            return std::llround(std::stod(text) * 100);
        } catch (...) {
            return -1;
        }
    }

    // Frames (real time passing while anything is in flight) until the
    // armed fault has fired and nothing is in flight any more.
    // A keyed request without an answer is sent `attempts` times.
    bool FaultedRequestEnded(Fault fault, bool everyRequest, int attempts) {
        if (fault == Fault::Refused) {
            bool ended = Until([&] { return app->Http().InFlight() == 0; }, 6000);
            for (int attempt = 1; attempt < attempts; ++attempt) {
                Frames(5);
                ended = ended && Until([&] { return app->Http().InFlight() == 0; }, 6000);
            }
            return ended;
        }
        bool ended = Until(
            [&] { return proxy->FaultsEnded() >= attempts && (everyRequest || app->Http().InFlight() == 0); }, 6000);
        Frames(3);  // the client takes the outcome in
        return ended;
    }
    bool NoToast() {
        return Until([&] { return !Active("Services/ErrorMessage"); }, 60 * 6);
    }

    // Faults that leave a request with no answer at all (a connection failure).
    static bool Unanswered(Fault fault) {
        return fault == Fault::Refused || fault == Fault::ResetBeforeReply || fault == Fault::ResetMidBody ||
               fault == Fault::Stall || fault == Fault::TruncatedBody || fault == Fault::SlowDrip;
    }

    static int FailedParts() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    // One case: `act` sends the request, `unchanged` says whether the screen
    // is as it was.
    void RunCase(const Endpoint& endpoint, int repeat, const std::function<void()>& act,
                 const std::function<bool()>& unchanged) {
        const Fault fault = GetParam();
        SCOPED_TRACE(std::string(endpoint.name) + " #" + std::to_string(repeat + 1) + ", " + ToString(fault));
        const int failedBefore = FailedParts();
        ASSERT_TRUE(NoToast()) << Toast();
        proxy->ClearSeen();
        const bool keyed = endpoint.movesMoney || endpoint.path == std::string("auth/login");
        const int attempts = keyed && Unanswered(fault) ? 2 : 1;
        // libcurl sends a request once more by itself when a reused
        // connection dies before any byte of the reply; every repeat is
        // spoilt as well, so that the request fails however it went out.
        const bool curlRepeats = fault == Fault::ResetBeforeReply;
        if (fault == Fault::Refused)
            proxy->Refuse();
        else
            proxy->Arm(endpoint.path, fault, endpoint.everyRequest || attempts > 1 || curlRepeats);
        // A request the client sends on its own may already be on its way
        // when the fault is armed; once one has been spoilt, all are.
        if (endpoint.everyRequest && fault != Fault::Refused) {
            EXPECT_TRUE(Until([&] { return proxy->Fired(); }, 6000));
            Frames(3);
        }
        act();
        bool ended = FaultedRequestEnded(fault, endpoint.everyRequest, attempts);
        EXPECT_EQ(Toast(), "<no toast>");
        EXPECT_TRUE(unchanged()) << "the screen changed on a failed request";
        proxy->Disarm();
        proxy->Listen();
        ended = ended && Until([&] { return app->Http().InFlight() == 0; }, 6000);
        ++cases;
        EXPECT_TRUE(ended) << "the request is still in flight";
        int sent = 0;
        std::set<std::string> caseKeys;
        for (const auto& seen : proxy->SeenRequests()) {
            if (seen.path != endpoint.path) continue;
            ++sent;
            if (!endpoint.movesMoney) continue;
            EXPECT_FALSE(seen.idempotencyKey.empty()) << "a money request without its key";
            caseKeys.insert(seen.idempotencyKey);
        }
        EXPECT_LE(caseKeys.size(), 1u) << "a repeat carries the key of the request it repeats";
        for (const std::string& key : caseKeys) EXPECT_TRUE(keys.insert(key).second) << "a key used twice: " << key;
        if (keyed && curlRepeats) {
            // libcurl may repeat each attempt on other kept-alive connections;
            // every copy carries the one key (checked above).
            EXPECT_GE(sent, attempts) << "the request went out " << sent << " times";
        } else if (keyed) {
            EXPECT_EQ(sent, fault == Fault::Refused ? 0 : attempts) << "the request went out " << sent << " times";
        }
        EXPECT_EQ(PlayersOutOfBalance(), 0);
        if (FailedParts() == failedBefore) ++passed;
    }

    // After a faulted request, a clean wallet load shows the server's balance.
    void ExpectShownBalanceIsTheServers(const std::string& label) {
        auto* wallet = WalletManager::instance.Get();
        ASSERT_NE(wallet, nullptr);
        wallet->LoadChipsFromServer();
        EXPECT_TRUE(Until([&] { return Hundredths(TextOf(label)) == StoredWallet(); })) << TextOf(label) << " vs "
                                                                                          << StoredWallet();
    }

    std::unique_ptr<FaultProxy> proxy;
    std::set<std::string> keys;
    int cases = 0;
    int passed = 0;
};

TEST_P(NetworkFaults, EveryEndpointFailsQuietlyAndTheLedgerAgrees) {
    StartApp();
    const Endpoint& login = kEndpoints[0];
    const std::string form = "Main/Loading/LoginPanel/LoginForm/";
    Type(form + "Phone", kDemoPhone);
    Type(form + "Password", kDemoPassword);
    for (int i = 0; i < kRepeats; ++i)
        RunCase(login, i, [&] { Press(form + "Login"); },
                [&] { return !MenuShown() && Active(form + "Login") && TextOf(form + "Phone") == kDemoPhone; });
    Press(form + "Login");
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Settle());
    ExpectShownBalanceIsTheServers(kHeader + "Balance/Amount");

    const std::string shownBalance = kHeader + "Balance/Amount";
    // The server's balance moves (with its ledger row) once every wallet
    // request is spoilt, so only a reply that was read could change the label.
    for (int i = 0; i < kRepeats; ++i) {
        std::string before;
        RunCase(kEndpoints[1], i,
                [&] {
                    CreditOnTheServer(100);
                    before = TextOf(shownBalance);
                    WalletManager::instance.Get()->LoadChipsFromServer();
                },
                [&] { return TextOf(shownBalance) == before; });
    }
    ExpectShownBalanceIsTheServers(shownBalance);

    auto* games = Find("Main/Menu/GameRow")->GetComponent<ShowGamesApi>();
    for (int i = 0; i < kRepeats; ++i) {
        auto icons = Find("Main/Menu/GameRow")->ChildCount();
        RunCase(kEndpoints[2], i, [&] { games->ShowAvailableGames(); },
                [&] { return Find("Main/Menu/GameRow")->ChildCount() == icons && Active("Main/Menu/GameRow/DragonTiger"); });
    }

    Press("Main/Menu/BottomBar/Wallet");
    ASSERT_TRUE(Active("Main/Menu/Wallet"));
    for (int i = 0; i < kRepeats; ++i) {
        Press(kWallet + "Safe");
        ASSERT_TRUE(Active("Main/Menu/Safe"));
        Press(kSafe + "Into");
        Type(kSafe + "Amount", "40");
        RunCase(kEndpoints[3], i, [&] { Press(kSafe + "Save"); }, [&] { return Active("Main/Menu/Safe"); });
        ExpectShownBalanceIsTheServers(shownBalance);
        Press(kSafe + "Close");
        Frames(2);
    }
    Press(kWallet + "Close");

    Press(kHeader + "Avatar");
    ASSERT_TRUE(Active("Main/Profile/Editor"));
    auto* profile = Find("Main/Profile")->GetComponent<PlayerProfile>();
    const std::string name = GameAPIs::GetUserName();
    for (int i = 0; i < kRepeats; ++i) {
        profile->nameTxt->SetText("Renamed " + std::to_string(i));
        profile->upId->SetText("demo@upi");
        profile->bankName->SetText("Loopback Bank");
        profile->bankAccount->SetText("1234567890");
        profile->bankIFSEID->SetText("LOOP0001234");
        RunCase(kEndpoints[4], i, [&] { profile->UpdateUserProfile(); },
                [&] { return Active("Main/Profile/Editor") && GameAPIs::GetUserName() == name; });
    }
    Press(kEditor + "Close");

    for (int i = 0; i < kRepeats; ++i) {
        const std::string slot = kBoard + "HotsPage/Slot0/Title";
        std::string title = TextOf(slot);
        RunCase(kEndpoints[5], i, [&] { Press(kHeader + "Notices"); },
                [&] { return Active("Main/Menu/Notices") && TextOf(slot) == title; });
        Press(kBoard + "Close");
    }

    Press("Main/Menu/BottomBar/Promotions");
    Press("Main/Menu/Promotions/Panel/DailyBonus");
    ASSERT_TRUE(Active("Main/Menu/DailyBonus"));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Active(kDaily + "Days/Day1"));
    for (int i = 0; i < kRepeats; ++i)
        RunCase(kEndpoints[7], i, [&] { Press(kDaily + "Days/Day1"); },
                [&] { return !Active(kDaily + "Days/Day1/Claimed"); });
    Press("Main/Menu/DailyBonus/Panel/Close");
    Press("Main/Menu/Promotions/Panel/Close");

    ASSERT_TRUE(Until([&] { return Active("Main/Menu/GameRow/DragonTiger"); }));
    Press("Main/Menu/GameRow/DragonTiger");
    Press("Main/Menu/Game0/Panel/Play");
    ASSERT_TRUE(Settle());
    platform::Node* table = Find(kTable.substr(0, kTable.size() - 1));
    ASSERT_NE(table, nullptr);
    auto* bets = table->GetComponent<BetManager>();
    for (int i = 0; i < kRepeats; ++i) {
        // What pressing the side does, without waiting for the table's own
        // betting phase: the label counts the chip at once, and only a
        // success reply shows it.
        platform::Node* mine = Find(kTable + "Sides/Dragon/Mine/Amount");
        ASSERT_NE(mine, nullptr);
        mine->SetActive(false);
        bets->BTN_SetBettingAmount(10);
        RunCase(kEndpoints[6], i,
                [&] {
                    bets->UpdateUserBettingTxt(*mine->GetComponent<platform::Text>());
                    bets->BTN_Bet("Dragon");
                },
                [&] { return !Active(kTable + "Sides/Dragon/Mine/Amount") && !Active(kTable + "NoBalance"); });
        ExpectShownBalanceIsTheServers(kTable + "Header/Balance/Amount");
    }

    EXPECT_EQ(cases, 8 * kRepeats);
    std::cout << "fault proxy: " << ToString(GetParam()) << ": " << passed << " of " << cases
              << " cases held\n";
}

INSTANTIATE_TEST_SUITE_P(EachKind, NetworkFaults,
                         ::testing::Values(Fault::Refused, Fault::ResetBeforeReply, Fault::ResetMidBody, Fault::Stall,
                                           Fault::TruncatedBody, Fault::NotJson, Fault::HtmlErrorPage, Fault::Http500,
                                           Fault::Http502, Fault::Http503, Fault::SlowDrip, Fault::DoubleSize),
                         [](const auto& info) {
                             std::string name = ToString(info.param);
                             std::string out;
                             bool upper = true;
                             for (char c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     upper = true;
                                     continue;
                                 }
                                 out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                                 upper = false;
                             }
                             return out;
                         });

} // namespace
} // namespace scenetest
