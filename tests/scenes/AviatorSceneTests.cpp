// Aviator end to end: the whole app headless, driven through the UI driver,
// against a reference server with the development seed whose clock stands
// still unless the test moves it with `dev/clock`, in step with the app's
// game time. With that seed (and no player's seed in the periods) period 1
// crashes at 6.27x and period 4 at 1.36x, so a bet of 10 with an automatic
// cash-out at 1.50x wins 5 in the first and loses 10 in the fourth.

#include "SceneFixture.h"

#include "games/aviator/AviatorManager.h"
#include "games/aviator/RocketMover.h"
#include "platform/http/HttpRequest.h"

#include <atomic>

namespace scenetest {
namespace {

constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

class AviatorScene : public SceneFixture {
public:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("aviator-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        gameserver::ServerConfig config;
        config.dataDir = (dir / "server").string();
        config.quiet = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8 * 1024;
        config.developmentMode = true;
        config.developmentSeed = kSeed;
        // Frozen: only dev/clock moves the server's time.
        config.nowMilliseconds = [] { return std::int64_t{1'700'000'000'000}; };
        auto started = gameserver::EmbeddedServer::Start(config);
        ASSERT_TRUE(started) << "the reference server did not start";
        server.emplace(std::move(*started));
        ResetProcessFlags();
        // The results are known ahead only while no seed of this device goes in.
        RoundSeeds::sending = false;
    }

    // Moves the server's clock forward and waits for its answer.
    bool AdvanceServer(double seconds) {
        platform::HttpRequest request = platform::HttpRequest::Post(server->BaseAddress() + "dev/clock");
        request.AddField("advance", std::to_string(seconds).substr(0, 5));
        std::atomic<bool> done{false};
        app->Http().Start(std::move(request), [&](platform::HttpResponse) { done = true; });
        for (int i = 0; i < 2000 && !done; ++i) {
            app->Http().Poll();
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done;
    }

    // Game time on both sides: the app's frames, then the server's clock,
    // a quarter of a second at a time; real waits only for replies.
    bool Play(double seconds, const std::function<bool()>& until = {}) {
        for (double t = 0; t < seconds; t += 0.25) {
            for (int i = 0; i < 15; ++i) {
                app->Frame(kFrame);
                if (app->Http().InFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            if (!AdvanceServer(0.25)) return false;
            if (until && until()) return true;
        }
        return !until;
    }

    AviatorManager* Manager() const {
        platform::Node* screen = Find("Games/Aviator");
        return screen ? screen->GetComponent<AviatorManager>() : nullptr;
    }
    std::string Balance() const { return TextOf("Games/Aviator/Header/Balance/Amount"); }

    // Waits for the betting time of `period`, then bets 10 with an automatic
    // cash-out at 1.5 (the field keeps its value from one round to the next).
    void BetInPeriod(int period) {
        ASSERT_TRUE(Play(120, [&] {
            AviatorManager* m = Manager();
            return m && m->peridId == period && m->isGameStart && !m->startRocket && m->remiangTime > 3;
        })) << "period " << period << " never opened";
        Press("Games/Aviator/Controls/Chips/Chip");
        if (TextOf("Games/Aviator/Controls/Panel1/AutoCashOut/Field/Text").empty())
            Type("Games/Aviator/Controls/Panel1/AutoCashOut/Field", "1.5");
        EXPECT_EQ(TextOf("Games/Aviator/Controls/Panel1/AutoCashOut/Field/Text"), "1.5");
        Press("Games/Aviator/Controls/Panel1/Bet");
        ASSERT_TRUE(Play(5, [&] { return Manager()->panels[0].isBetPlaced; })) << "the bet was not accepted";
    }

    // Plays until the period has crashed and the screen is idle again.
    void FinishPeriod(int period) {
        ASSERT_TRUE(Play(120, [&] { return Manager()->peridId > period; })) << "period " << period << " never ended";
    }
};

TEST_F(AviatorScene, AnAutomaticCashOutWinsAboveItsTargetAndLosesBelow) {
    StartApp();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Settle());
    Press("Main/Menu/GameRow/Aviator");
    Press("Main/Menu/Game1/Panel/Play");
    Frames(1);
    ASSERT_TRUE(Active("Games/Aviator"));
    ASSERT_TRUE(Play(2, [&] { return Balance() == "1000"; })) << Balance();

    BetInPeriod(1);
    EXPECT_TRUE(Play(2, [&] { return Balance() == "990"; })) << Balance();
    FinishPeriod(1);
    EXPECT_TRUE(Play(2, [&] { return Balance() == "1005"; })) << "6.27x beats 1.50x: " << Balance();
    EXPECT_EQ(TextOf("Games/Aviator/Results/Result0/Text"), "6.27x");

    BetInPeriod(4);
    FinishPeriod(4);
    EXPECT_TRUE(Play(2, [&] { return Balance() == "995"; })) << "1.36x is below 1.50x: " << Balance();
    EXPECT_EQ(TextOf("Games/Aviator/Results/Result0/Text"), "1.36x");
    EXPECT_EQ(TextOf("Games/Aviator/Results/Result1/Text"), "5.24x");

    Press("Games/Aviator/Back");
    Frames(1);
    EXPECT_EQ(Find("Games/Aviator"), nullptr);
}

} // namespace
} // namespace scenetest
