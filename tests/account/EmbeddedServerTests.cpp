#include "AccountFixture.h"

#include "gameserver/EmbeddedServer.h"
#include "platform/http/CurlTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace accounttest {
namespace {

// The account screens against a reference server on loopback, over the real
// HTTP client. Waits are bounded: frames with short real pauses between them.
struct ServerScene : AccountFixture {
    std::mutex smsMutex;
    std::string lastSms;
    std::string SmsCode() {
        std::lock_guard lock(smsMutex);
        auto colon = lastSms.find(": ");
        return colon == std::string::npos ? std::string() : lastSms.substr(colon + 2, 6);
    }
    std::filesystem::path dir;
    std::optional<gameserver::EmbeddedServer> server;

    ServerScene() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("account-" + std::to_string(rd()) + std::to_string(rd()));
        gameserver::ServerConfig config;
        config.dataDir = (dir / "server").string();
        config.quiet = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8 * 1024;
        config.developmentMode = true;
        config.deliverSms = [this](const std::string&, const std::string& text) {
            std::lock_guard lock(smsMutex);
            lastSms = text;
        };
        config.loginCredential = kCredential;
        server = gameserver::EmbeddedServer::Start(config);
        transport = nullptr;  // the scripted transport goes with its client
        http = std::make_unique<platform::HttpClient>(std::make_unique<platform::CurlTransport>());
        engine.services().http = http.get();
        if (server) GameAPIs::Configure(server->BaseAddress(), &prefs);
    }
    ~ServerScene() {
        if (server) server->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    bool Until(const std::function<bool()>& done, int maxFrames = 1500) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine.Frame(1.0 / 60);
            if (http->InFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

TEST(AccountWithServer, RegisterWithTheCodeLogInAndLogOut) {
    ServerScene f;
    ASSERT_TRUE(f.server) << "the reference server did not start";
    f.BuildScene();

    f.registration.phone->SetText("9811122233");
    Click(f.registration.otpBtn);
    ASSERT_TRUE(f.Until([&] { return !f.login->userphone.empty(); })) << "no code reply arrived";
    EXPECT_EQ(f.login->userphone, "9811122233");
    EXPECT_EQ(f.login->userOtp, "") << "the reply carries no code; the server checks the typed one";
    std::string code = f.SmsCode();
    ASSERT_EQ(code.size(), 6u) << "the code came by SMS";
    // A wrong code is the server's refusal, shown as a toast.
    f.rOtp->SetText(code == "000000" ? "111111" : "000000");
    f.rPassword->SetText("Secret-one-1");
    Click(f.registerButton);
    ASSERT_TRUE(f.Until([&] { return f.ToastText() == "Incorrect OTP"; })) << f.ToastText();
    f.rOtp->SetText(code);
    f.rPassword->SetText("Secret-one-1");
    f.rName->SetText("Asha");
    Click(f.registerButton);
    ASSERT_TRUE(f.Until([&] { return !f.events.empty(); })) << f.ToastText();

    EXPECT_EQ(f.events, (std::vector<std::string>{"loginSuccess"}));
    EXPECT_GT(GameAPIs::GetUserID(), 0);
    EXPECT_EQ(f.idLabel->text, "ID:" + std::to_string(GameAPIs::GetUserID()));
    EXPECT_EQ(GameAPIs::GetUserPhone(), "9811122233");
    EXPECT_EQ(GameAPIs::GetUserPassword(), "Secret-one-1");
    EXPECT_EQ(GameAPIs::GetUserName(), "Asha");
    EXPECT_FALSE(GameAPIs::GetSessionToken().empty());
    EXPECT_EQ(f.prefs.GetInt(GameAPIs::login_Done), 1);

    f.settings->SetActive(true);
    Click(f.logoutButton);
    ASSERT_TRUE(f.Until([&] { return f.events.size() == 2; }));
    EXPECT_EQ(f.events.back(), "loginOut");
    EXPECT_FALSE(f.prefs.HasKey(GameAPIs::login_Done));
    EXPECT_EQ(GameAPIs::GetSessionToken(), "");
    EXPECT_EQ(GameAPIs::GetUserPassword(), "");
    EXPECT_TRUE(f.loginUI->ActiveSelf());
    EXPECT_FALSE(f.settings->ActiveSelf());

    // The account stays usable: the password typed again logs in.
    f.phone->SetText("9811122233");
    f.password->SetText("Secret-one-1");
    Click(f.loginButton);
    ASSERT_TRUE(f.Until([&] { return f.events.size() == 3; })) << f.ToastText();
    EXPECT_EQ(f.events.back(), "loginSuccess");
}

} // namespace
} // namespace accounttest
