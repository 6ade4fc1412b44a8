#pragma once
// The whole app headless (manual clock, recording host, the real HTTP
// client) against a reference server of its own on loopback, with a
// temporary data folder and cheap password hashing. Waits for the server
// run frames with a bounded number of real-time polls.

#include "account/LoginManager.h"
#include "net/RoundSeeds.h"
#include "account/OTPManager.h"
#include "app/App.h"
#include "backend/headless/HeadlessPlatform.h"
#include "backend/headless/UiDriver.h"
#include "gameserver/EmbeddedServer.h"
#include "lobby/GameManager.h"
#include "net/GameAPIs.h"
#include "platform/Node.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace scenetest {

class SceneFixture : public ::testing::Test {
public:
    static constexpr const char* kDemoPhone = "9000000001";
    static constexpr const char* kDemoPassword = "demo1234";
    static constexpr double kFrame = platform::HeadlessPlatform::kFrameSeconds;

    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("scenes-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        gameserver::ServerConfig server;
        server.dataDir = (dir / "server").string();
        server.quiet = true;
        server.passwordOpsLimit = 1;
        server.passwordMemLimit = 8 * 1024;
        server.developmentMode = true;
        // Rounds draw at once and every round is in a signed epoch.
        server.fairnessDelayIterations = 1;
        server.saltWindowSeconds = 0;
        // The fixture is the players' phone.
        server.deliverSms = [this](const std::string& phone, const std::string& text) {
            std::lock_guard lock(smsMutex);
            sms.emplace_back(phone, text);
        };
        ConfigureServer(server);
        auto started = gameserver::EmbeddedServer::Start(server);
        ASSERT_TRUE(started) << "the reference server did not start";
        this->server.emplace(std::move(*started));
        ResetProcessFlags();
    }

    // Suites that need other server settings change them here.
    virtual void ConfigureServer(gameserver::ServerConfig&) {}
    // And other app settings here.
    virtual void ConfigureApp(AppConfig&, App::Parts&) {}

    // Also runs when SetUp failed, hence the check on the server. The app stops before the server
    // it talks to, and the folder goes last, once neither uses it. The error code overload keeps a
    // failed removal from throwing.
    void TearDown() override {
        StopApp();
        if (server) server->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void ResetProcessFlags() {
        OTPManager::startTimer = false;
        GameManager::homeFromRummy = false;
        GameManager::isColorGameOpen = false;
        RoundSeeds::sending = true;
    }

    void StartApp(int variant = 0) {
        AppConfig config;
        config.baseUrl = server->BaseAddress();
        config.loginCredential = gameserver::kDevelopmentLoginCredential;
        config.dataDir = (dir / "client").string();
        config.runtimeDir = (dir / "run").string();
        config.variant = variant;
        config.headless = true;
        App::Parts parts;
        parts.headless = true;
        parts.host = App::HostKind::Recording;
        ConfigureApp(config, parts);
        app = std::make_unique<App>(config);
        std::string error;
        ASSERT_TRUE(app->Start(parts, error)) << error;
        // The driver is built on the started app's headless platform, so it must be created after
        // Start and dropped before the app.
        driver.emplace(*app->Headless());
        Frames(2);
    }

    // Does nothing harmful when no app is running, so a test may stop the app itself and TearDown
    // can still call this.
    void StopApp() {
        driver.reset();
        if (app) app->Stop();
        app.reset();
        ResetProcessFlags();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app->Frame(kFrame);
    }
    // Adding 0.5 rounds to the nearest frame: a quotient of 29.99 runs 30 frames, not 29.
    void Advance(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // Frames until the condition holds; real waits between frames, bounded.
    bool Until(const std::function<bool()>& done, int maxFrames = 1500) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            app->Frame(kFrame);
            // Sleeps only while a request is in flight, so waits on pure game time run at full
            // speed.
            if (app->Http().InFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The last frame may have met the condition, so it is tested once more.
        return done();
    }
    // Frames until nothing is in flight.
    bool Settle() {
        // One frame goes first so that a request begun during it is also waited for.
        Frames(1);
        return Until([&] { return app->Http().InFlight() == 0; });
    }

    platform::Node* Find(const std::string& path) const { return app->Engine().Find(path); }
    bool Active(const std::string& path) const {
        // A missing node counts as inactive, so an expectation that something is not active also
        // holds for a path that does not exist.
        platform::Node* n = Find(path);
        return n && n->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& path) const {
        auto v = driver->TextOf(path);
        // A failed lookup returns its error in angle brackets, so a failed comparison shows the
        // reason.
        return v ? v.value : "<" + v.error + ">";
    }
    void Press(const std::string& path) {
        auto r = driver->Press(path);
        EXPECT_TRUE(r) << path << ": " << r.error;
    }
    void Type(const std::string& path, const std::string& text) {
        auto r = driver->Type(path, text);
        EXPECT_TRUE(r) << path << ": " << r.error;
    }
    std::string Toast() const {
        return Active("Services/ErrorMessage") ? TextOf("Services/ErrorMessage/Text") : std::string("<no toast>");
    }
    bool MenuShown() const { return Active("Main/Menu") && !Active("Main/Loading"); }

    platform::PreferenceStore& Prefs() const { return *GameAPIs::Store(); }

    // Logs in through the default form.
    void LogInByHand(const std::string& phone, const std::string& password) {
        Type("Main/Loading/LoginPanel/LoginForm/Phone", phone);
        Type("Main/Loading/LoginPanel/LoginForm/Password", password);
        Press("Main/Loading/LoginPanel/LoginForm/Login");
    }

    // The code of the last SMS to `phone` ("Table Stakes: 123456 is your
    // code"), empty when none came.
    std::string LastCodeSentTo(const std::string& phone) {
        std::lock_guard lock(smsMutex);
        // Newest first. In the sample text the colon is at index 12, so the six characters from
        // index 14 are the code; messages without a colon and space are passed over.
        for (auto message = sms.rbegin(); message != sms.rend(); ++message) {
            auto colon = message->second.find(": ");
            if (message->first == phone && colon != std::string::npos) return message->second.substr(colon + 2, 6);
        }
        return {};
    }

    std::filesystem::path dir;
    std::mutex smsMutex;
    std::vector<std::pair<std::string, std::string>> sms;
    // Members are destroyed in reverse order of declaration: the driver, then the app, then the
    // server.
    std::optional<gameserver::EmbeddedServer> server;
    std::unique_ptr<App> app;
    std::optional<platform::UiDriver> driver;
};

} // namespace scenetest
