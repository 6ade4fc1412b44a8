// A whole Dragon Tiger round through the UI driver, against the reference
// server on loopback. The server runs with the development seed, so every
// round's cards are known, and on a clock that follows the app's game time,
// so the round takes 30 s of game time and no waiting in real time.

#include "SceneFixture.h"

#include "games/Fairness.h"
#include "games/dragontiger/DTcontroller.h"
#include "games/dragontiger/DragonTigerGame.h"
#include "platform/Engine.h"

#include <atomic>
#include <cmath>

namespace scenetest {
namespace {

constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string kTable = "Games/DragonTiger/";

std::string WinnerOf(std::int64_t round) {
    using gameserver::Fairness;
    return gameserver::DragonTigerGame::Deal(
               Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "dragon_tiger", round), round)
        .winner;
}

class DragonTigerScene : public SceneFixture {
public:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("dt-scene-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        // Two Dragon rounds in a row, entered a second into the first.
        round = 56'666'000;
        while (WinnerOf(round) != "Dragon" || WinnerOf(round + 1) != "Dragon") ++round;
        serverMs = round * 30'000 + 1000;
        gameserver::ServerConfig config;
        config.dataDir = (dir / "server").string();
        config.quiet = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8 * 1024;
        config.developmentMode = true;
        config.developmentSeed = kSeed;
        config.nowMilliseconds = [this] { return serverMs.load(); };
        auto started = gameserver::EmbeddedServer::Start(config);
        ASSERT_TRUE(started) << "the reference server did not start";
        server.emplace(std::move(*started));
        ResetProcessFlags();
        // The results are known ahead only while no seed of this device goes in.
        RoundSeeds::sending = false;
    }

    // The server's clock follows the app's game time from here on.
    void CoupleClocks() {
        std::int64_t base = serverMs.load();
        double start = app->Engine().Time().time;
        app->Engine().AddPump([this, base, start] {
            serverMs = base + std::llround((app->Engine().Time().time - start) * 1000);
        });
    }

    std::int64_t round = 0;
    std::atomic<std::int64_t> serverMs{0};
};

TEST_F(DragonTigerScene, ABetOnDragonMovesTheBalanceByTheServersPayout) {
    StartApp();
    CoupleClocks();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Until([&] { return Active("Main/Menu/GameRow/DragonTiger"); }));
    Press("Main/Menu/GameRow/DragonTiger");
    Press("Main/Menu/Game0/Panel/Play");
    ASSERT_TRUE(Settle());
    auto* table = Find(kTable.substr(0, kTable.size() - 1))->GetComponent<DTcontroller>();
    ASSERT_TRUE(Until([&] { return table->gamestart; }));
    ASSERT_TRUE(Until([&] { return TextOf(kTable + "Header/Balance/Amount") == "1000"; }));

    // Wait for betting, choose the 10 chip and bet on Dragon.
    ASSERT_TRUE(Until([&] { return table->currentGameState == GameState::Betting && !Active(kTable + "Blocker"); }, 60 * 30));
    Advance(0.5);
    ASSERT_EQ(TextOf(kTable + "ChipBar/Content/ChipButton/Value"), "10");
    Press(kTable + "ChipBar/Content/ChipButton");
    std::int64_t betRound = serverMs.load() / 30'000;
    Press(kTable + "Sides/Dragon");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(kTable + "Sides/Dragon/Mine/Amount"), "10");
    EXPECT_TRUE(Active(kTable + "Sides/Dragon/Mine/Amount")) << "the server took the bet";
    EXPECT_FALSE(Active(kTable + "NoBalance")) << TextOf(kTable + "NoBalance/Box/Message");
    ASSERT_TRUE(Until([&] { return TextOf(kTable + "Header/Balance/Amount") == "990"; }));

    // The round plays out: cards, the winner, the strip, the payout.
    ASSERT_EQ(WinnerOf(betRound), "Dragon");
    ASSERT_TRUE(Until([&] { return Active(kTable + "DragonWin"); }, 60 * 30));
    EXPECT_TRUE(Active(kTable + "Cards/DragonCard/Face"));
    EXPECT_EQ(table->winnerId, 0);
    EXPECT_NE(TextOf(kTable + "Fairness").find("seed"), std::string::npos);
    ASSERT_TRUE(Until([&] { return table->currentGameState == GameState::Waiting; }, 60 * 15));
    // A Dragon win returns 2x the stake: 990 + 20.
    ASSERT_TRUE(Until([&] { return TextOf(kTable + "Header/Balance/Amount") == "1010"; }, 60 * 5))
        << TextOf(kTable + "Header/Balance/Amount");
    EXPECT_EQ(TextOf(kTable + "Sides/Dragon/Mine/Amount"), "") << "the next round starts clean";

    Press(kTable + "Back");
    Frames(1);
    EXPECT_EQ(Find("Games/DragonTiger"), nullptr);
}

} // namespace
} // namespace scenetest
