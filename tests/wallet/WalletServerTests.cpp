// The wallet against the reference server on loopback, over the real HTTP
// client: log in, move chips into the safe and back, and watch the menu's
// chips and safe labels follow. Waits are bounded in wall-clock time.

#include "wallet/ToastStrip.h"

#include "account/LoginManager.h"
#include "gameserver/EmbeddedServer.h"
#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/http/CurlTransport.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"
#include "wallet/Counter.h"
#include "wallet/SafePopup.h"
#include "wallet/WalletManager.h"
#include "wallet/WalletPanels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

namespace wallettest {
namespace {

using platform::Node;

// Gives each test its own server, HTTP client, engine and data folder. The engine, GameAPIs and
// LoginManager are handed pointers or static values in SetUp, and TearDown takes them back before
// their owners go.
class WalletServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // The random number keeps test runs on the same machine out of each other's folders.
        dataDir = std::filesystem::temp_directory_path() / ("wallet-test-" + std::to_string(seed()));
        std::filesystem::create_directories(dataDir);
        gameserver::ServerConfig config;
        config.dataDir = dataDir.string();
        config.quiet = true;
        config.threads = 4;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8192;
        config.developmentMode = true;
        server = gameserver::EmbeddedServer::Start(config);
        // On failure the test body is skipped but TearDown still runs, so the steps there must
        // cope with members that were never filled.
        ASSERT_TRUE(server);
        // SetUp sets neither value, so these are the config's defaults, used below to log in.
        demoPhone = config.demoPhone;
        demoPassword = config.demoPassword;

        http = std::make_unique<platform::HttpClient>(std::make_unique<platform::CurlTransport>());
        engine.services().http = http.get();
        engine.services().prefs = &prefs;
        // Frames drive the network: replies are taken in only when the client is polled. The null
        // check covers the time after TearDown has dropped the client while the engine and this
        // pump live on.
        engine.AddPump([this] {
            if (http) http->Poll();
        });
        GameAPIs::Configure(server->BaseAddress(), &prefs);
        LoginManager::loginCredential = gameserver::kDevelopmentLoginCredential;
        toasts = std::make_unique<ToastStrip>(engine);
    }

    void TearDown() override {
        // The nodes go first, while the client, preferences and toasts they may use still exist. A
        // root is missing if the test stopped before building it.
        if (Node* menu = engine.Find("Menu")) engine.DestroyImmediate(menu);
        if (Node* services = engine.Find("Services")) engine.DestroyImmediate(services);
        WalletManager::instance.Reset();
        LoginManager::loginCredential.clear();
        // Drops the static pointer to prefs, which dies with this fixture.
        GameAPIs::Configure("", nullptr);
        toasts.reset();
        // Closing the client's kept-alive connections first lets the server
        // stop at once instead of waiting them out.
        engine.services().http = nullptr;
        http.reset();
        server.reset();
        // With an error code, a failed removal does not throw, so leftover files cannot fail the
        // test. The server is gone by now and no longer uses the folder.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    // Frames of game time 1/60 s, until done or 15 s of wall-clock time.
    bool RunUntil(const std::function<bool()>& done) {
        // The steady clock is not moved by changes to the system time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            engine.Frame(1.0 / 60);
            if (done()) return true;
            // Yields to the server's threads instead of spinning. A pass may take far less than
            // 1/60 s, so game time can run ahead of real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::filesystem::path dataDir;
    std::optional<gameserver::EmbeddedServer> server;
    std::string demoPhone, demoPassword;
    // Must stay above prefs, which is built from it.
    std::shared_ptr<platform::MemoryCredentialStore> credentials = std::make_shared<platform::MemoryCredentialStore>();
    platform::MemoryPreferenceStore prefs{credentials};
    std::unique_ptr<platform::HttpClient> http;
    platform::Engine engine;
    std::unique_ptr<ToastStrip> toasts;
};

TEST_F(WalletServer, SafeTransfersShowOnBothBalanceLabels) {
    const UiKit kit{UiKit::PictureSource{}};
    LoginManager* login = nullptr;
    Counter *chips = nullptr, *safe = nullptr;
    SafePopup* popup = nullptr;
    engine.Build([&] {
        wallet::BuildWalletManager(*engine.CreateRoot("Services"));
        Node* menu = engine.CreateRoot("Menu");
        chips = wallet::BuildBalanceLabel(*menu, kit, "Chips", "BALANCE", wallet::Balance::Chips, {0, 400});
        safe = wallet::BuildBalanceLabel(*menu, kit, "Locked", "SAFE", wallet::Balance::Safe, {500, 400});
        popup = wallet::BuildSafePopup(*menu, kit);
        login = menu->AddComponent<LoginManager>();
        login->user_number = kit.Field(menu, "Phone", "Phone", "", {0, 0});
        login->user_password = kit.Field(menu, "Password", "Password", "", {0, -100});
    });
    // The login goes through the same fields and handler as a player's, and the balances below
    // load because of it.
    login->user_number->SetText(demoPhone);
    login->user_password->SetText(demoPassword);
    login->BTN_Login();

    // The returned check runs after this call has ended, so it copies the label pointers and both
    // strings. The labels must be built before shows is called.
    auto shows = [&](const char* wallet, const char* locked) {
        return [=] { return chips->text->text == wallet && safe->text->text == locked; };
    };
    // The moves below count from this start of 1000 chips and an empty safe.
    ASSERT_TRUE(RunUntil(shows("1000", "0"))) << chips->text->text << " / " << safe->text->text;

    struct Move {
        const char* direction;
        const char* amount;
        const char* wallet;
        const char* locked;
    };
    // Each move builds on the one before, so their order matters: 1000 - 300 = 700 with 300
    // locked, then 700 + 120 = 820 with 180 locked, then 820 + 180 = 1000 with 0. The two labels
    // add up to 1000 each time.
    const Move moves[] = {{"Into", "300", "700", "300"}, {"Out", "120", "820", "180"}, {"Out", "180", "1000", "0"}};
    Node* panel = popup->node().Find("Panel");
    for (const auto& move : moves) {
        // A finished transfer hides the popup, so each move has to open it again.
        popup->node().SetActive(true);
        engine.Frame(1.0 / 60);
        panel->Find(move.direction)->GetComponent<platform::Button>()->onClick.Invoke();
        popup->amount->SetText(move.amount);
        panel->Find("Save")->GetComponent<platform::Button>()->onClick.Invoke();
        // The popup closing marks the end of the transfer. The labels get a wait of their own, as
        // they may change some frames later.
        ASSERT_TRUE(RunUntil([&] { return !popup->node().ActiveSelf(); })) << move.direction << move.amount;
        EXPECT_TRUE(toasts->IsSuccess()) << toasts->Text();
            EXPECT_TRUE(RunUntil(shows(move.wallet, move.locked)))
            << move.direction << " " << move.amount << ": " << chips->text->text << " / " << safe->text->text;
    }
}

} // namespace
} // namespace wallettest
