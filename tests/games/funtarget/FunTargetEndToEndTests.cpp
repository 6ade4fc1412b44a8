// The whole app against the embedded server with the development seed and
// clock: a player opens Fun Target from the lobby, bets on numbers through
// the UI driver and watches the wheel, the strip and the balance follow the
// server's rounds. Game time is stepped by hand; the server's clock is moved
// with dev/clock so every round ends in bounded time.

#include "scenes/SceneFixture.h"

#include "games/funtarget/FunTTimeManager.h"
#include "games/funtarget/NumberWheel.h"
#include "platform/http/HttpRequest.h"
#include "platform/json/JsonRecord.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <string>

namespace funtargettest {
namespace {

constexpr const char* kDevelopmentSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::int64_t kRoundMs = 60'000;
const std::string kScreen = "Games/FunTarget/";

std::string Hmac(const std::string& key, const std::string& message) {
    unsigned char out[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string Sha256(const std::string& bytes) {
    unsigned char out[32];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// The documented draw, worked out here on its own: the round's seed is
// HMAC(development seed, "fun_target:<id>"); with no player's seed in the
// round its key is SHA-256(HMAC(seed, salt ‖ M)), salt and M both the empty
// list's digest SHA-256(""); its stream the blocks HMAC(key,
// "fun_target:<id>:<i>"), the number uniform(10) by rejection.
int WinningNumber(std::int64_t round) {
    std::string master;
    for (size_t i = 0; i < 64; i += 2) master.push_back(static_cast<char>(std::stoi(std::string(kDevelopmentSeed + i, 2), nullptr, 16)));
    const std::string name = "fun_target:" + std::to_string(round);
    const std::string seed = Hmac(master, name);
    const std::string none = Sha256("");
    const std::string key = Sha256(Hmac(seed, none + none));
    std::string stream;
    for (int block = 0; block < 4; ++block) stream += Hmac(key, name + ":" + std::to_string(block));
    const std::uint64_t limit = ((std::uint64_t{1} << 32) / 10) * 10;
    for (size_t at = 0; at + 4 <= stream.size(); at += 4) {
        std::uint32_t x = 0;
        for (size_t i = 0; i < 4; ++i) x = (x << 8) | static_cast<unsigned char>(stream[at + i]);
        if (x < limit) return static_cast<int>(x % 10);
    }
    return -1;
}

struct ClockReply {
    std::string status;
    std::int64_t now = 0;
    JSON_FIELDS(ClockReply, status, now)
};

class FunTargetEndToEnd : public scenetest::SceneFixture {
public:
    void ConfigureServer(gameserver::ServerConfig& config) override { config.developmentSeed = kDevelopmentSeed; }
    // The results are known ahead only while no seed of this device goes in.
    void ConfigureApp(AppConfig&, App::Parts&) override { RoundSeeds::sending = false; }

    // Moves the server's clock on; the server's time afterwards, in ms.
    std::int64_t AdvanceServer(std::int64_t ms) {
        platform::HttpRequest request = platform::HttpRequest::Post(server->BaseAddress() + "dev/clock");
        request.AddField("advance", std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1));
        std::optional<std::string> body;
        app->Http().Start(std::move(request), [&](platform::HttpResponse response) { body = response.body; });
        EXPECT_TRUE(Until([&] { return body.has_value(); }));
        auto reply = body ? platform::FromJson<ClockReply>(*body) : std::nullopt;
        EXPECT_TRUE(reply && reply->status == "success") << body.value_or("no reply");
        return reply ? reply->now : 0;
    }
    // To `ms` into the next round.
    std::int64_t ToNextRound(std::int64_t ms) {
        std::int64_t now = AdvanceServer(1);
        return AdvanceServer(kRoundMs - now % kRoundMs + ms);
    }

    FunTTimeManager* Time() const { return Find("Games/FunTarget")->GetComponent<FunTTimeManager>(); }
    NumberWheel* Wheel() const { return Find(kScreen + "Wheel")->GetComponent<NumberWheel>(); }
    std::string Balance() const { return TextOf(kScreen + "Header/Balance/Amount"); }

    // Game time until the countdown ends and the wheel has stopped and
    // celebrated; about a minute of frames.
    void PlayOutTheRound() {
        ASSERT_TRUE(Until([&] { return Wheel()->spinning; }, 4200)) << Time()->totalTime << " s left";
        ASSERT_TRUE(Until([&] { return !Wheel()->spinning; }, 700));
        ASSERT_TRUE(Settle());
    }
};

TEST_F(FunTargetEndToEnd, WinningBetPaysNineTimesAndALosingBetCostsItsStake) {
    StartApp();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Settle());
    const std::int64_t round = ToNextRound(1000) / kRoundMs;
    const int win = WinningNumber(round);
    ASSERT_GE(win, 0);

    Press("Main/Menu/GameRow/FunTarget");
    Press("Main/Menu/Game2/Panel/Play");
    ASSERT_TRUE(Until([&] { return Find("Games/FunTarget") && Time()->startTime; })) << "the clock was asked";
    EXPECT_GT(Time()->timeRemaing, 50) << "the round has just begun";
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Until([&] { return Balance() == "1000"; })) << Balance();

    Press(kScreen + "Numbers/Number" + std::to_string(win));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(kScreen + "Numbers/Number" + std::to_string(win) + "/Bet"), "10");
    ASSERT_TRUE(Until([&] { return Balance() == "990"; })) << Balance();
    EXPECT_EQ(TextOf(kScreen + "Totals/TotalBet/Amount"), "10");
    EXPECT_EQ(TextOf(kScreen + "Totals/Bets/Amount"), "Bet 1 (10)");

    ToNextRound(300);
    PlayOutTheRound();
    EXPECT_FLOAT_EQ(Find(kScreen + "Wheel/Disc")->rect.localRotation.z, Wheel()->EndAngle(win));
    EXPECT_EQ(TextOf(kScreen + "LastResults/Result0/Text"), std::to_string(win));
    EXPECT_EQ(TextOf(kScreen + "Numbers/Number" + std::to_string(win) + "/Bet"), "0");
    ASSERT_TRUE(Until([&] { return Balance() == "1080"; })) << Balance();

    // The next round: a number the server will not draw.
    const int next = WinningNumber(round + 1);
    const int lose = (next + 1) % 10;
    EXPECT_TRUE(FunTTimeManager::isBettingEnable);
    Press(kScreen + "Chips/Chip10");
    Press(kScreen + "Numbers/Number" + std::to_string(lose));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Until([&] { return Balance() == "1070"; })) << Balance();
    EXPECT_EQ(TextOf(kScreen + "Totals/Win/Amount"), "90") << "the winnings of the round just settled";

    ToNextRound(300);
    PlayOutTheRound();
    EXPECT_EQ(TextOf(kScreen + "LastResults/Result0/Text"), std::to_string(next));
    EXPECT_EQ(TextOf(kScreen + "LastResults/Result1/Text"), std::to_string(win));
    Advance(1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Balance(), "1070");

    Press(kScreen + "Header/Home");
    Frames(1);
    EXPECT_EQ(Find("Games/FunTarget"), nullptr);
}

} // namespace
} // namespace funtargettest
