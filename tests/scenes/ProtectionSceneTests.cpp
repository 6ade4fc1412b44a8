// Player protection through the UI driver against the reference server: a
// Dragon Tiger round is played, then found in the game history and verified
// on the client against its signed epoch; the reality check then covers the screen until the player
// chooses.

#include "SceneFixture.h"
#include "net/RoundSeeds.h"

#include "games/dragontiger/DTcontroller.h"
#include "platform/Engine.h"
#include "protection/RealityCheck.h"

#include <atomic>
#include <cmath>

namespace scenetest {
namespace {

const std::string kTable = "Games/DragonTiger/";
const std::string kHistory = "Main/RoundHistory/Panel/";

class ProtectionScene : public SceneFixture {
public:
    void ConfigureServer(gameserver::ServerConfig& config) override {
        // No development seed: the round's seed comes from its signed epoch.
        config.nowMilliseconds = [this] { return serverMs.load(); };
    }
    // The server's clock follows the app's game time from here on.
    void CoupleClocks() {
        std::int64_t base = serverMs.load();
        double start = app->Engine().Time().time;
        app->Engine().AddPump([this, base, start] {
            serverMs = base + std::llround((app->Engine().Time().time - start) * 1000);
        });
    }
    std::atomic<std::int64_t> serverMs{56'666'700LL * 30'000 + 1000};
};

TEST_F(ProtectionScene, ARoundPlayedAtTheTableIsVerifiedInTheHistoryAndTheRealityCheckStopsPlay) {
    StartApp();
    CoupleClocks();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Until([&] { return Active("Main/Menu/GameRow/DragonTiger"); }));
    Press("Main/Menu/GameRow/DragonTiger");
    Press("Main/Menu/Game0/Panel/Play");
    ASSERT_TRUE(Settle());
    auto* table = Find("Games/DragonTiger")->GetComponent<DTcontroller>();
    ASSERT_TRUE(Until([&] { return table->currentGameState == GameState::Betting && !Active(kTable + "Blocker"); },
                      60 * 40));
    Advance(0.5);
    Press(kTable + "ChipBar/Content/ChipButton");
    std::int64_t betRound = serverMs.load() / 30'000;
    Press(kTable + "Sides/Tiger");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Active(kTable + "Sides/Tiger/Mine/Amount")) << "the server took the bet";
    // Past the round's settlement.
    ASSERT_TRUE(Until([&] { return serverMs.load() > (betRound + 1) * 30'000 + 1000; }, 60 * 40));
    Press(kTable + "Back");
    Frames(2);

    Press("Main/Menu/Header/Avatar");
    ASSERT_TRUE(Settle());
    Press("Main/Profile/Editor/Panel/History");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Until([&] { return Active(kHistory + "List/Rows/Row"); }));
    EXPECT_EQ(TextOf(kHistory + "List/Rows/Row/Round"), "#" + std::to_string(betRound));
    EXPECT_EQ(TextOf(kHistory + "List/Rows/Row/Bets"), "Tiger 10");
    Press(kHistory + "List/Rows/Row/Verify");
    ASSERT_TRUE(Settle());
    std::string verdict = TextOf(kHistory + "List/Rows/Row/Verdict");
    EXPECT_EQ(verdict.rfind("\u2713 Verified: Dragon ", 0), 0u) << verdict;
    EXPECT_NE(verdict.find("; the seed is in signed epoch 1"), std::string::npos) << verdict;
    // The table sent this device's own seed in the round's last seconds of betting.
    EXPECT_NE(verdict.find("; your seed is in the round's list"), std::string::npos) << verdict;
    EXPECT_TRUE(RoundSeeds::Sent("dragon_tiger", betRound).has_value());
    Press(kHistory + "Close");
    Press("Main/Profile/Editor/Panel/Close");
    Frames(1);

    // Fifteen minutes of play bring the check up; under it nothing can be pressed.
    Prefs().SetInt(protection::RealityCheck::kIntervalKey, 15);
    for (int i = 0; i < 15 * 60 && !Active("Protection/RealityCheck/Modal"); ++i) app->Frame(1.0);
    ASSERT_TRUE(Active("Protection/RealityCheck/Modal"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf("Protection/RealityCheck/Modal/Panel/Net").rfind("Net result since login: ", 0), 0u);
    EXPECT_NE(TextOf("Protection/RealityCheck/Modal/Panel/Net"), "Net result since login: \u2026");
    auto blocked = driver->Press("Main/Menu/Header/Settings");
    EXPECT_FALSE(blocked) << "the check covers the menu";
    Press("Protection/RealityCheck/Modal/Panel/KeepPlaying");
    Frames(1);
    EXPECT_FALSE(Active("Protection/RealityCheck/Modal"));
    Press("Main/Menu/Header/Settings");
    EXPECT_TRUE(Active("Main/Menu/Settings"));
}

} // namespace
} // namespace scenetest
