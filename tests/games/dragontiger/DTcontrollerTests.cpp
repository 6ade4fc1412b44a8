/*
 * Checks how a Dragon Tiger round runs on screen: the server's clock places the table in one of
 * three phases, the phases then follow one another, and the card reply feeds the reveal, the win
 * animation and the result strip. A round takes 30 s: 5 of waiting, 15 of betting and 10 of
 * winning. Tests script the replies, move time on with RunFor, and look at nodes, sounds and
 * DTcontroller's static flags. Reveal takes a table from the last second of betting to about 1.1 s
 * into the winning phase, and the waits that follow it are counted from there.
 */
#include "TableFixture.h"

#include "games/dragontiger/CardWithDraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dttest {
namespace {

TEST(DTcontroller, TheClockReplyPlacesTheScreenInTheRound) {
    struct Case {
        const char* clock;
        GameState state;
        // Seconds the phase still has to run when the clock reply arrives.
        float left;
        bool gameStartPopup, blocked;
        // How often each event is raised by joining in this phase.
        int betActions, winnerCalls;
    };
    // The clock's place within its half minute decides. 12:00:31 is second 1 and leaves 4 of the 5
    // waiting seconds; 23:59:52 is second 22 and leaves 8 of the 10 winning seconds. A clock
    // wrapped in quotes is read like a bare one.
    const Case cases[] = {
        {"12:00:00", GameState::Waiting, 5, false, true, 0, 0},
        {"\"12:00:03\"", GameState::Waiting, 2, true, true, 0, 0},
        {"12:00:05", GameState::Betting, 15, false, false, 1, 0},
        {"12:00:19", GameState::Betting, 1, false, false, 1, 0},
        {"12:00:20", GameState::Winning, 10, false, true, 0, 1},
        {"12:00:31", GameState::Waiting, 4, false, true, 0, 0},
        {"23:59:52", GameState::Winning, 8, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case needs its own table, as the clock places it on opening.
        TableFixture f;
        f.Open(c.clock);
        ASSERT_TRUE(f.controller->gamestart) << c.clock;
        EXPECT_EQ(f.controller->currentGameState, c.state) << c.clock;
        // Settling took a few frames of countdown.
        EXPECT_NEAR(f.controller->timeRemaining, c.left, 0.1f) << c.clock;
        EXPECT_EQ(f.Shown("Popups/GameStart"), c.gameStartPopup) << c.clock;
        EXPECT_EQ(f.Shown("Blocker"), c.blocked) << c.clock;
        EXPECT_EQ(DTcontroller::betStart, c.state == GameState::Betting) << c.clock;
        EXPECT_EQ(f.betActions, c.betActions) << c.clock;
        EXPECT_EQ(f.winnerCalls, c.winnerCalls) << c.clock;
        EXPECT_EQ(f.Shown("Cards/Timer"), c.state != GameState::Winning) << c.clock;
        EXPECT_EQ(f.starts, 0) << c.clock << ": joining the round raises no round start";
    }

    // 12:00:30 is Winning with nothing left, which switches to Waiting on
    // the first frame after the reply.
    TableFixture f;
    f.Open("12:00:30");
    EXPECT_EQ(f.winnerCalls, 1);
    EXPECT_EQ(f.controller->currentGameState, GameState::Waiting);
    // Unlike the cases above, the waiting phase is entered here by a switch and not by joining, so
    // the round start is raised.
    EXPECT_EQ(f.starts, 1);
    EXPECT_NEAR(f.controller->timeRemaining, 5, 0.1f);
}

TEST(DTcontroller, TheClocksMillisecondsPlaceTheTableAndBettingClosesAQuarterSecondEarly) {
    // 12:00:19 and some milliseconds: betting closes at 12:00:20 on the
    // server, so on screen at 19.75 s.
    struct Case {
        const char* ms;
        // Seconds of betting left on the server, before the quarter-second margin is taken off.
        float left;
    };
    // The value ending in 819500 is half a second past 12:00:19, so 0.5 s is left until second 20.
    // Unreadable text falls back on the whole-second clock, which gives 1.0.
    const Case cases[] = {{"1767268819000", 1.0f}, {"1767268819500", 0.5f}, {"1767268819600", 0.4f}, {"junk", 1.0f}};
    for (const Case& c : cases) {
        TableFixture f;
        f.Open("12:00:19", R"({"status":"success","results":[]})", c.ms);
        ASSERT_EQ(f.controller->currentGameState, GameState::Betting) << c.ms;
        EXPECT_NEAR(f.controller->timeRemaining, c.left, 0.1f) << c.ms;
        EXPECT_TRUE(DTcontroller::betStart) << c.ms;
        // Stops a tenth of a second short of the margin; for 1.0 s left that is a run of 0.65 s.
        // The next 0.15 s then carries the table just past it.
        f.RunFor(c.left - 0.25f - 0.1f);
        EXPECT_TRUE(DTcontroller::betStart) << c.ms << ": still open before the margin";
        f.RunFor(0.15f);
        EXPECT_FALSE(DTcontroller::betStart) << c.ms << ": closed a quarter second before the server";
        EXPECT_TRUE(f.Shown("Blocker")) << c.ms;
        EXPECT_EQ(f.controller->currentGameState, GameState::Betting) << c.ms << ": the phase itself ends at 0";
    }
}

TEST(DTcontroller, AMalformedClockLeavesTheTableBlocked) {
    // Out of range, empty, an object instead of a time, no seconds, and a trailing space: the
    // format is taken strictly.
    for (std::string clock : {"25:61:00", "", R"({"status":"success"})", "12:00", "12:00:05 "}) {
        TableFixture f;
        f.Open(clock);
        // Two seconds of frames show that the table does not start by itself later on.
        f.RunFor(2);
        EXPECT_FALSE(f.controller->gamestart) << clock;
        EXPECT_TRUE(f.Shown("Blocker")) << clock;
        EXPECT_EQ(f.Text("Cards/Timer/Text"), "") << clock;
        EXPECT_EQ(f.Text("Header/ServerTime"), "") << clock;
    }
}

TEST(DTcontroller, ThePhasesRunOnTheirOwnWithLabelsAndBeeps) {
    TableFixture f;
    // One second before betting, so the switch into it can be watched.
    f.Open("12:00:04");
    EXPECT_EQ(f.Text("Header/ServerTime"), "Server Time: 12:00:04");
    // Reads 1 although a few frames have already been taken off the last second.
    EXPECT_EQ(f.Text("Cards/Timer/Text"), "Free Time 1");
    // Betting begins by a phase switch: popup, sound, event; beeps follow at
    // about 3, 2 and 1 s before it closes, and none after.
    std::vector<double> beeps;
    // Stays at -1 if the switch is never seen, which the asserts after the loop catch.
    double openedAt = -1, closedAt = -1;
    bool stopShown = false, blockedAtClose = false;
    // Eighteen seconds at 60 frames a second cover the last second of waiting, the 15 of betting
    // and about two of winning.
    for (int frame = 0; frame < 60 * 18; ++frame) {
        // Sound count and phase are read before each frame, so that a beep or a switch can be
        // pinned to the frame that made it.
        int before = f.Played("countDown");
        auto state = f.controller->currentGameState;
        f.engine.Frame(1.0 / 60);
        double now = f.engine.Time().time;
        if (f.Played("countDown") > before) beeps.push_back(now);
        if (state == GameState::Waiting && f.controller->currentGameState == GameState::Betting) openedAt = now;
        if (state == GameState::Betting && f.controller->currentGameState == GameState::Winning) {
            closedAt = now;
            // Read in the very frame of the switch, because by the end of the loop the popup may
            // be gone.
            stopShown = f.Shown("Popups/StopBet");
            blockedAtClose = f.Shown("Blocker");
        }
    }
    ASSERT_GT(openedAt, 0);
    ASSERT_GT(closedAt, 0);
    EXPECT_NEAR(closedAt - openedAt, 15, 0.05);
    EXPECT_EQ(f.betActions, 1);
    ASSERT_EQ(beeps.size(), 3u);
    // The first beep comes 3 s before the close, the second 2 s and the third 1 s.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(closedAt - beeps[static_cast<size_t>(i)], 3 - i, 0.1) << i;
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(blockedAtClose);
    EXPECT_FALSE(f.Shown("Cards/Timer"));
    EXPECT_GE(f.Played("popup"), 2) << "the place-bet and stop-bet popups sound";
}

// Plays from 12:00:19 into the reveal with `cards` as the card reply.
void Reveal(TableFixture& f, const std::string& cards) {
    f.Open("12:00:19");
    f.transport->QueueReplyFor(GameAPIs::withDrawCardsAPi, HttpResponse::Success(cards));
    f.RunFor(1.0 + 1.1);  // Winning begins; the cards are asked for a second later
    f.Settle();
}

TEST(DTcontroller, ThePlayersOwnWinShowsOnTheirSeatAfterTheSettlement) {
    struct Case {
        const char* history;
        const char* shown;  // nullptr: no badge
    };
    // Only the first entry earns a badge. The others each break one condition: a payout above
    // zero, the round just played, and a settled bet.
    const Case cases[] = {
        {R"({"status":"success","data":[{"round_id":41,"settled":true,"payout":"200"}]})", "+200"},
        {R"({"status":"success","data":[{"round_id":41,"settled":true,"payout":"0"}]})", nullptr},
        {R"({"status":"success","data":[{"round_id":40,"settled":true,"payout":"50"}]})", nullptr},
        {R"({"status":"success","data":[{"round_id":41,"settled":false,"payout":"200"}]})", nullptr},
    };
    for (const Case& c : cases) {
        TableFixture f;
        Reveal(f, R"({"status":"success","dragon_card_id":1,"tiger_card_id":52,"win_card":"Tiger beats Dragon","round_id":41})");
        f.transport->QueueReplyFor(GameAPIs::baseUrl + DTcontroller::kHistoryPath, HttpResponse::Success(c.history));
        EXPECT_FALSE(f.Shown("You/Flash"));
        // Reveal has already used 1.1 s of the winning phase, so this ends a tenth of a second
        // after the history is due.
        f.RunFor(DTcontroller::kOwnWinAfter - 1.1 + 0.1);
        f.Settle();
        auto sent = f.transport->Requests();
        // A badge that stays hidden proves nothing unless the history was really asked for, so the
        // request itself is looked up.
        bool asked = false;
        for (const auto& r : sent) asked |= r.request.url == GameAPIs::baseUrl + DTcontroller::kHistoryPath;
        EXPECT_TRUE(asked) << c.history;
        EXPECT_EQ(f.Shown("You/Flash"), c.shown != nullptr) << c.history;
        if (c.shown) {
            EXPECT_EQ(f.Text("You/Flash/Badge/Text"), c.shown);
            f.RunFor(2.1);
            EXPECT_FALSE(f.Shown("You/Flash")) << "the badge goes after two seconds";
        }
    }
}

TEST(DTcontroller, TheRevealShowsTheDealtFacesAndAnimatesTheWinner) {
    TableFixture f;
    Reveal(f, R"({"status":"success","dragon_card_id":1,"tiger_card_id":52,"win_card":"Tiger beats Dragon","seed":"ab","round_id":41})");
    // The text names both sides, so the order of the tests decides: Tiger is found first and gives
    // 2.
    EXPECT_EQ(f.controller->winnerId, 2) << "Tiger is tested first";
    // The pictures are set as soon as the reply is in, while the faces are still hidden. Id 1
    // gives card_AH and id 52 gives card_KS.
    EXPECT_EQ(f.PictureOf("Cards/DragonCard/Face"), "card_AH");
    EXPECT_EQ(f.PictureOf("Cards/TigerCard/Face"), "card_KS");
    EXPECT_FALSE(f.Shown("Cards/DragonCard/Face")) << "faces show at the card draw's edge-on moment";
    f.RunFor(1.9);  // ShowDragonCard 2.5 s into Winning, edge-on 0.45 s later
    EXPECT_TRUE(f.Shown("Cards/DragonCard/Face"));
    EXPECT_FALSE(f.Shown("Cards/TigerCard/Face"));
    EXPECT_GE(f.Played("cardFlip"), 1);
    // Now about 4 s into the phase, after the Tiger card's turn as well.
    f.RunFor(1.0);
    EXPECT_TRUE(f.Shown("Cards/TigerCard/Face"));
    // Taken just before the animation, so the check below sees only the one call it adds.
    int calls = f.winnerCalls;
    f.RunFor(0.5);  // 4.5 s: the win animation
    EXPECT_TRUE(f.Shown("TigerWin"));
    EXPECT_FALSE(f.Shown("DragonWin"));
    EXPECT_EQ(f.winnerCalls, calls + 1);
    f.RunFor(0.4);
    EXPECT_TRUE(BetManager::startChipMover) << "the animation starts the winners' chips";
    EXPECT_GT(f.At("You")->ChildCount(), 3);
    // This reaches about 6.2 s: the chips have stopped, the marker has landed in the strip and
    // DTcontroller::mover is raised.
    f.RunFor(1.3);
    EXPECT_FALSE(BetManager::startChipMover);
    EXPECT_TRUE(DTcontroller::mover);
    EXPECT_EQ(f.PictureOf("Strip/Slot0"), "dt_marker_tiger");
    // At about 7.2 s the flag and the winner's animation have both been cleared again.
    f.RunFor(1.0);
    EXPECT_FALSE(DTcontroller::mover);
    EXPECT_FALSE(f.Shown("TigerWin"));
    EXPECT_NE(f.Text("Fairness").find("seed ab"), std::string::npos);
}

TEST(DTcontroller, ATieSendsOneMarkerAndTheStripAdvancesOnce) {
    // Three previous results: slot 0 shows the second, slot 1 the third; the
    // rest keep the scene's picture.
    TableFixture f;
    // The newest result comes first in the list, and the strip leaves it out: slot 0 starts with
    // id 2, slot 1 with id 1.
    const std::string results =
        R"({"status":"success","results":[{"id":"3","win_card":"Dragon"},{"id":"2","win_card":"Tiger"},{"id":"1","win_card":"Tie"}]})";
    f.transport->QueueReplyFor(GameAPIs::withDrawCardsAPi,
                               HttpResponse::Success(R"({"status":"success","dragon_card_id":5,"tiger_card_id":18,"win_card":"Tie"})"));
    f.Open("12:00:19", results);
    EXPECT_EQ(f.PictureOf("Strip/Slot0"), "dt_marker_tiger");
    EXPECT_EQ(f.PictureOf("Strip/Slot1"), "dt_marker_tie");
    EXPECT_EQ(f.PictureOf("Strip/Slot2"), "circle");
    // One second ends betting, and 4.6 s reaches just past the result moment at 4.5 s.
    f.RunFor(1.0 + 4.6);
    f.Settle();
    EXPECT_EQ(f.controller->winnerId, 1);
    // The new tie takes slot 0, and the earlier Tiger and Tie each move on by one. Slot 3 keeping
    // its circle shows that the strip moved once and not twice.
    EXPECT_EQ(f.PictureOf("Strip/Slot0"), "dt_marker_tie");
    EXPECT_EQ(f.PictureOf("Strip/Slot1"), "dt_marker_tiger");
    EXPECT_EQ(f.PictureOf("Strip/Slot2"), "dt_marker_tie");
    EXPECT_EQ(f.PictureOf("Strip/Slot3"), "circle");
    EXPECT_FALSE(f.Shown("DragonWin"));
    EXPECT_FALSE(f.Shown("TigerWin"));
    f.RunFor(0.7);
    EXPECT_EQ(f.At("Strip/Slot0")->ChildCount(), 0) << "the one marker has landed";
}

TEST(DTcontroller, ABadCardReplyLeavesTheFacesAndThePreviousWinner) {
    // In the first reply both ids lie outside 1 to 52 and no side is named. In the second only the
    // Dragon id has the wrong type, yet Tiger's face must stay unchanged too, so the reply is
    // dropped as a whole.
    const std::string replies[] = {
        R"({"status":"success","dragon_card_id":0,"tiger_card_id":99,"win_card":"nobody"})",
        R"({"status":"success","dragon_card_id":"5","tiger_card_id":6,"win_card":"Dragon"})",
        "12:00:05",
        "",
    };
    for (const std::string& reply : replies) {
        TableFixture f;
        f.controller = nullptr;
        Reveal(f, reply);
        // Winner 0 is Dragon and also the starting value, which is why DragonWin plays below.
        EXPECT_EQ(f.controller->winnerId, 0) << reply;
        EXPECT_EQ(f.PictureOf("Cards/DragonCard/Face"), "card_AH") << reply;
        EXPECT_EQ(f.PictureOf("Cards/TigerCard/Face"), "card_AH") << reply;
        // Brings the phase to about 4.6 s, just after the win animation starts at 4.5 s.
        f.RunFor(3.5);
        EXPECT_TRUE(f.Shown("DragonWin")) << "the previous winner is animated again: " << reply;
    }
}

TEST(DTcontroller, ARoundEndingBeforeThePreviousResultsFillsTheStripFromItsFirstSlot) {
    TableFixture f;
    f.transport->QueueReplyFor(GameAPIs::withDrawCardsAPi,
                               HttpResponse::Success(R"({"status":"success","dragon_card_id":13,"tiger_card_id":1,"win_card":"Dragon"})"));
    // The results request gets text that is not JSON, so the strip has nothing to begin with.
    f.Open("12:00:19", "Error: no results");
    f.RunFor(1.0 + 7);
    f.Settle();
    EXPECT_EQ(f.PictureOf("Strip/Slot0"), "dt_marker_dragon");
    // Only the first slot is filled; the rest keep the scene's picture.
    EXPECT_EQ(f.PictureOf("Strip/Slot1"), "circle");
}

TEST(DTcontroller, LeavingStopsTheMusicAndTheBeepsAndUnsubscribes) {
    TableFixture f;
    // Four seconds of betting are left, so the beeps at 3, 2 and 1 s are still to come.
    f.Open("12:00:16");
    f.RunFor(0.2);
    EXPECT_TRUE(f.controller->IsInvoking("PlayCoundDownSound"));
    size_t subscribers = DTcontroller::startWinerSpriteMove.Count();
    f.table->SetActive(false);
    EXPECT_FALSE(f.controller->IsInvoking("PlayCoundDownSound"));
    // Exactly one handler goes, so whatever else subscribes is left alone.
    EXPECT_EQ(DTcontroller::startWinerSpriteMove.Count(), subscribers - 1);
    int beeps = f.Played("countDown");
    // Long enough for all three beeps to have sounded had they not been cancelled.
    f.RunFor(4);
    EXPECT_EQ(f.Played("countDown"), beeps);
}

TEST(CardWithDraw, SwellsTurnsEdgeOnAndSettlesInThreeQuartersOfASecond) {
    TableFixture f;
    // The waiting phase lasts 5 s, so the table's own reveal does not touch the card during the
    // test.
    f.Open("12:00:00");
    auto* card = f.At("Cards/DragonCard")->GetComponent<CardWithDraw>();
    double edgeOn = -1;
    // This event fires when the card stands edge-on and not at the end of the animation, which is
    // the moment the reveal shows a face.
    card->onAnimationComplete.Subscribe([&] { edgeOn = f.engine.Time().time; });
    double start = f.engine.Time().time;
    card->StartCardAnimation();
    f.RunFor(0.3);
    EXPECT_NEAR(card->node().rect.localScale.y, 1.2f, 0.01f);
    // With the 0.3 s before, this makes 0.8 s, just past the full 0.75 s, so both scales must be
    // back at exactly 1.
    f.RunFor(0.5);
    EXPECT_NEAR(edgeOn - start, 0.45, 0.04);
    EXPECT_FLOAT_EQ(card->node().rect.localScale.x, 1);
    EXPECT_FLOAT_EQ(card->node().rect.localScale.y, 1);
}

} // namespace
} // namespace dttest
