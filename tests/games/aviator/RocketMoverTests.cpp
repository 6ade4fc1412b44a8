// The flight: the multiplier law, joining a flight under way (its position,
// trail and axes), the axis scroll, the rocket on its own with its callbacks,
// and the decorations around it.

#include "AviatorFixture.h"

#include "games/aviator/DrawPath.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace aviatortest {
namespace {

// The multiplier is 1 + t / 12, so each second adds about 0.083x and 2.00x takes twelve seconds.
TEST(RocketMover, TheMultiplierFollowsOnePlusTOverTwelve) {
    AviatorFixture f;
    f.Open();
    f.ReceiveClock(AviatorFixture::Clock("9", "3"));
    ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }));
    f.Frames(1);
    // The frames already flown are kept as an offset, so the height is compared with the flight's
    // real age and not with the nominal seconds.
    const float t0 = f.rocket->elapsedTime;
    struct Case {
        double at;
        const char* shown;
    };
    const Case cases[] = {{6, "1.50x"}, {12, "2.00x"}, {24, "3.00x"}};
    double done = 0;
    for (const Case& c : cases) {
        // The times count from take-off, so each pass runs only the difference: 6, 6 and 12
        // seconds.
        f.RunFor(c.at - done);
        done = c.at;
        EXPECT_NEAR(f.rocket->rocketHeight, 1 + (t0 + c.at) / 12, 1e-3) << c.at;
        EXPECT_EQ(f.Multiplier(), c.shown) << c.at;
    }
}

// Joining turns the multiplier back into flight time, (m - 1) * 12: 1.8 gives 9.6 s and 2.5 gives
// 18 s. Trail, axes and position are then set as if the flight had been watched from the start.
TEST(RocketMover, JoiningAFlightPlacesTheRocketTrailAndAxes) {
    struct Case {
        const char* flyAt;
        float elapsed;
        bool axesMoved;
    };
    const Case cases[] = {{"1.8", 9.6f, false}, {"2.5", 18, true}};
    for (const Case& c : cases) {
        AviatorFixture f;
        f.Open();
        Node* v = f.screen->Find("Flight/VAxis/LineV");
        Node* h = f.screen->Find("Flight/HAxis/LineH");
        const platform::Vec2 vHome = v->rect.anchoredPosition;
        f.ReceiveClock(AviatorFixture::Clock("14", "3", c.flyAt));
        ASSERT_TRUE(f.Until([&] { return f.rocket->node().ActiveSelf(); }));
        // Take-off state, before the first flight frame adds its time.
        EXPECT_NEAR(f.rocket->elapsedTime, c.elapsed, 0.05f) << c.flyAt;
        // The trail fills over 15 s, the time at which the multiplier reaches 2.25x; at 9.6 s it
        // is 0.64 full.
        EXPECT_NEAR(f.rocket->tail->fillAmount, f.rocket->elapsedTime / 15, 0.01f);
        if (c.axesMoved) {
            const float offset = RocketMover::AxisOffset(18);
            // The axes move about 0.6 units a frame, so 1.5 allows for the frames since joining.
            EXPECT_NEAR(v->rect.anchoredPosition.y, offset, 1.5f);
            EXPECT_NEAR(h->rect.anchoredPosition.x, offset, 1.5f);
            // Joined above 2.25x the rocket starts where 2.25x is.
            platform::Vec2 expected = f.rocket->InterpolatedPosition(2.25f);
            EXPECT_NEAR(expected.x, aviator::kTargetPoint.x - 0.7f, 0.01f);
            EXPECT_NEAR(expected.y, aviator::kTargetPoint.y, 0.01f);
            EXPECT_NEAR(f.rocket->interpolatedPosition.x, expected.x, 0.01f);
            // What is left of the move is the short way from the 2.25x point to the target, 0.7
            // units, covered at the rocket's normal speed.
            EXPECT_EQ(f.rocket->moveDuration, 0 + std::fabs(aviator::kTargetPoint.x - expected.x) /
                                                      f.rocket->speed);
        } else {
            EXPECT_EQ(v->rect.anchoredPosition.y, vHome.y) << "below 1.9x the axes stay";
            EXPECT_EQ(h->rect.anchoredPosition.x, 0);
        }
    }
}

TEST(RocketMover, TheAxesScrollThirtyFiveUnitsASecondFromOnePointNine) {
    AviatorFixture f;
    f.Open();
    Node* v = f.screen->Find("Flight/VAxis/LineV");
    Node* h = f.screen->Find("Flight/HAxis/LineH");
    f.ReceiveClock(AviatorFixture::Clock("9", "3"));
    ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }));
    // Scrolling starts at 1.9x, which is 0.9 * 12 = 10.8 s into the flight, so 10.5 s is just
    // before it.
    f.RunFor(10.5);
    EXPECT_FLOAT_EQ(h->rect.anchoredPosition.x, 0) << "1.875x: not yet";
    // Now at twelve seconds, about 1.2 s into the scroll; the rate is measured from here, clear of
    // the start.
    f.RunFor(1.5);
    const float x0 = h->rect.anchoredPosition.x;
    const float y0 = v->rect.anchoredPosition.y;
    EXPECT_LT(x0, 0);
    f.RunFor(2);
    // Two seconds at 35 units each, toward the negative side on both axes.
    EXPECT_NEAR(h->rect.anchoredPosition.x - x0, -70, 1.5);
    EXPECT_NEAR(v->rect.anchoredPosition.y - y0, -70, 1.5);
}

TEST(RocketMover, AfterTheCrashTheScreenReturnsToIdleAndAsksForTheClock) {
    AviatorFixture f;
    f.Open();
    f.ReceiveClock(AviatorFixture::Clock("9", "3"));
    ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }));
    // The flight is at about 2.08x, already past the 2.04 in the notice, so the crash comes with
    // the reply.
    f.RunFor(13);
    const int clocks = f.Count(GameAPIs::aviatorGameStartApi);
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorcrash_atApi, AviatorFixture::CrashReply("3", "2.04")));
    f.Frames(2);
    EXPECT_TRUE(f.Shown("Explosion"));
    f.RunFor(1.05);
    EXPECT_FALSE(f.Shown("Explosion")) << "the burst lasts a second";
    EXPECT_FALSE(f.Shown("Flight/IdleRocket"));
    // Brings the time since the crash just past five seconds, when the screen resets bets, axes
    // and trail and sends one new clock request.
    f.RunFor(4);
    EXPECT_TRUE(f.Shown("Flight/IdleRocket"));
    EXPECT_TRUE(f.Shown("Flight/Waiting/StartText"));
    EXPECT_EQ(f.manager->panels[0].betTxt->text, "0");
    EXPECT_EQ(f.screen->Find("Flight/HAxis/LineH")->rect.anchoredPosition.x, 0);
    EXPECT_EQ(f.rocket->tail->fillAmount, 0);
    EXPECT_EQ(f.Count(GameAPIs::aviatorGameStartApi), clocks + 1);
}

// The mover knows its screen only through the callbacks set here, so it can run without a manager.
// Panels count from 0 on this side.
TEST(RocketMover, AloneItReportsCashOutsTheCrashAndIdleThroughItsCallbacks) {
    platform::Engine engine;
    RocketMover* rocket = nullptr;
    Node* layer = nullptr;
    std::vector<std::pair<int, float>> cashOuts;
    std::vector<float> crashes;
    int idles = 0;
    engine.Build([&] {
        layer = engine.CreateRoot("Layer");
        Node* flight = layer->CreateChild("Flight");
        Node* rocketNode = flight->CreateChild("Rocket");
        // Kept inactive while the callbacks are set, because activating the node is what starts
        // the flight.
        rocketNode->SetActive(false);
        rocket = rocketNode->AddComponent<RocketMover>();
        rocket->flying = false;
        rocket->aviatorManager.onCashOut = [&](int panel, float multiplier) {
            cashOuts.emplace_back(panel, multiplier);
        };
        rocket->aviatorManager.betPlaced = [](int panel) { return panel == 0; };
        rocket->aviatorManager.onCrash = [&](float crashPoint) { crashes.push_back(crashPoint); };
        rocket->aviatorManager.onIdle = [&] { ++idles; };
        rocket->aviatorManager.explosion = [](Node& parent) { return parent.CreateChild("Explosion"); };
        rocket->aviatorManager.effectLayer = layer;
    });
    // Both panels armed at 1.5x; only the first has a bet.
    rocket->SetFleeValue(0, 1.5f, true);
    rocket->SetFleeValue(1, 1.5f, true);
    rocket->node().SetActive(true);
    // Seven seconds pass 1.5x, which comes at six, and leave a second in which a repeated cash-out
    // would show.
    for (int i = 0; i < 60 * 7; ++i) engine.Frame(1.0 / 60);
    ASSERT_EQ(cashOuts.size(), 1u) << "once, and only for the panel with a bet";
    // The reported value is the target itself, not the multiplier of the frame that passed it.
    EXPECT_EQ(cashOuts[0], std::make_pair(0, 1.5f));
    EXPECT_TRUE(crashes.empty());

    // The flight is at about 1.58x, so the crash does not wait for 2.04x: it happens within this
    // call, before another frame runs.
    rocket->DestroyAT(2.04f);
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_FLOAT_EQ(crashes[0], 2.04f);
    Node* burst = layer->Find("Explosion");
    ASSERT_NE(burst, nullptr) << "the explosion stays on the layer it was given";
    EXPECT_TRUE(burst->ActiveInHierarchy());
    EXPECT_FALSE(rocket->node().ActiveSelf());
    // Five seconds and a few frames: the explosion is gone by then and idle has been reported
    // once.
    for (int i = 0; i < 60 * 5 + 5; ++i) engine.Frame(1.0 / 60);
    EXPECT_EQ(layer->Find("Explosion"), nullptr);
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(cashOuts.size(), 1u);
}

TEST(RocketMover, AFlightThatOutlivesItsScreenReachesNothingOfIt) {
    AviatorFixture f;
    f.Open();
    f.ReceiveClock(AviatorFixture::Clock("9", "3"));
    ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }));
    Node* keep = f.engine.CreateRoot("Keep");
    // Moved out of the screen first; otherwise destroying the screen would take the rocket with
    // it.
    f.rocket->node().SetParent(keep, true);
    // From here f.screen and f.manager point to destroyed objects, so helpers such as Click and
    // Shown must not be used.
    f.engine.Destroy(f.screen);
    f.Frames(2);
    const size_t sent = f.transport->Requests().size();

    // The screen's going grounded the rocket; it takes off again alone.
    f.rocket->SetFleeValue(0, 1.05f, true);
    f.rocket->node().SetActive(true);
    f.RunFor(1);
    f.rocket->ClickCashOut(1);
    f.rocket->DestroyAT(1.2f);
    EXPECT_TRUE(f.rocket->hitDone);
    EXPECT_EQ(keep->Find("Explosion"), nullptr) << "the screen's explosion went with it";
    // Past the five-second return to idle, which on a living screen would send a clock request.
    f.RunFor(5.2);
    EXPECT_FALSE(f.rocket->flying);
    EXPECT_EQ(f.rocket->rocketHeight, 0);
    EXPECT_EQ(f.transport->Requests().size(), sent) << "no cash-out or clock request from a screen that is gone";
}

TEST(DrawPath, DotsFollowAThrowUnderGravityAndShrink) {
    platform::Engine engine;
    DrawPath* path = nullptr;
    engine.Build([&] {
        Node* root = engine.CreateRoot("Path");
        path = root->AddComponent<DrawPath>();
        path->numberOfPoints = 5;
        path->dot = [](Node& parent) { return parent.CreateChild("Dot"); };
    });
    engine.Frame(1.0 / 60);
    ASSERT_EQ(path->DotCount(), 5);
    // t = 0.2 s at 10 units a second and 45 degrees.
    platform::Vec2 p = path->PointAt(4);
    EXPECT_NEAR(p.x, 0.2f * 10 * 0.70710678f, 1e-4);
    EXPECT_NEAR(p.y, 0.2f * 10 * 0.70710678f - 0.5f * 9.81f * 0.04f, 1e-4);
    Node* fourth = path->node().GetChild(4);
    EXPECT_NEAR(fourth->LocalPosition().x, p.x, 1e-4);
    // Each dot is 0.8 times the size of the one before, so four steps give 0.4096.
    EXPECT_NEAR(fourth->rect.localScale.x, 0.8f * 0.8f * 0.8f * 0.8f, 1e-5);
}

} // namespace
} // namespace aviatortest
