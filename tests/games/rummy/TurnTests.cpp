/*
 * Runs rummy tables headless, frame by frame, and checks how turns start, how long they last, and
 * what local and computer seats do in them. TurnFixture deals, starts the first turn by hand and
 * then notices each later start by comparing the turn counter after a frame. Its clock is the
 * engine's time, so lengths are exact to about a frame. An optional second device hears what the
 * table sends to others. The last test drops the table and gives the turn clock a small match of
 * its own, linked through handles that go empty with it.
 */
#include "TableFixture.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rummytest;
using G = RummyController;

namespace {

// One person (PlayerIndex 1, seat 0) and computer seats at a table of
// `seats`; the first turn starts once the deal is done.
struct TurnFixture {
    // Has to outlive both devices, whose clients are connected through it, so it comes first.
    platform::RoomHub hub;
    Device d;
    std::unique_ptr<Device> observer;  // a second person in the room who only listens
    double turnStartedAt = 0;
    std::vector<int> turnOrder;
    int lastTurns = 0;

    explicit TurnFixture(int seats, bool withObserver = false, uint64_t seed = 3) : d(hub, 1, "Room_1", seed) {
        if (withObserver) observer = std::make_unique<Device>(hub, 2);
        d.BuildTable(seats);
        // Leaves time for the opening deal before the first turn is started explicitly. Watch then
        // adds one entry to turnOrder, however far the counter has moved by that point.
        d.Advance(2.1);
        d.turns().StartNextTurn(0);
        Watch();
    }
    double Now() { return d.engine().Time().time; }
    // Records a turn start; true when one started in the last frame.
    bool Watch() {
        // Compares the counter and not the seat, so a turn given to the same seat again would
        // count too. It is looked at only after a frame of this fixture: a start that happens
        // inside d.Advance is recorded late, with the time of the next check.
        if (d.turns().TurnsStarted() == lastTurns) return false;
        lastTurns = d.turns().TurnsStarted();
        turnOrder.push_back(d.turns().currentPlayerIndex);
        turnStartedAt = Now();
        return true;
    }
    bool Frame() {
        d.Frame();
        if (observer) observer->Frame();
        return Watch();
    }
    // Runs frames until the next turn starts (bounded).
    void ToNextTurn() {
        // 2400 frames are 40 s, comfortably more than the 30 s of a local turn, so a stopped table
        // fails here instead of hanging the run.
        for (int i = 0; i < 40 * 60; ++i)
            if (Frame()) return;
        // FAIL returns from this helper only; the test that called it goes on with its next
        // statement.
        FAIL() << "no turn started";
    }
    // Cards in play, a computer drop still flying to the open pile included.
    int TableCards() {
        // A card on its way has left the computer's hand and is not yet a child of the pile, so
        // neither count has it. It is found under the seat by its open-pile flag.
        int flying = 0;
        for (Node* seat : d.table.seats)
            for (CardView* v : Device::CardsUnder(seat)) flying += v->IscardOnOpenDeck;
        return int(d.HandCards().size()) + d.BotCards() + int(d.OpenPileCards().size()) +
               int(d.cards().cardDeck.cards.size()) + flying;
    }
};

TEST(Turns, RotateThroughTheSeatsTheLocalTurnLastingTheTurnDurationAComputerTurnTwoToFourSeconds) {
    for (int seats : {2, 4}) {
        TurnFixture f(seats);
        std::vector<double> starts{f.Now()};
        for (int i = 0; i < seats + 2; ++i) {
            f.ToNextTurn();
            starts.push_back(f.Now());
        }
        std::vector<int> expected;
        // The first turn plus seats + 2 later ones. With two seats that is 0, 1, 0, 1, 0.
        for (int i = 0; i < seats + 3; ++i) expected.push_back(i % seats);
        EXPECT_EQ(f.turnOrder, expected) << seats << " seats";
        for (size_t i = 1; i < starts.size(); ++i) {
            const double length = starts[i] - starts[i - 1];
            // The gap before start i is the length of turn i - 1, so that turn's seat decides
            // which limits apply.
            if (f.turnOrder[i - 1] == 0) {
                EXPECT_NEAR(length, 30, 1.0 / 60 + 1e-6) << seats << " seats, turn " << i;
            } else {
                EXPECT_GE(length, 2) << seats << " seats, turn " << i;
                // The computer's steps each take effect on a frame, so up to three frames are
                // allowed on top of the 4 s.
                EXPECT_LE(length, 4 + 3.0 / 60) << seats << " seats, turn " << i;
            }
        }
    }
}

TEST(Turns, EveryTurnStartResetsTheRingsAndClocksAndShowsOnlyTheCurrentSeats) {
    TurnFixture f(4);
    auto& t = f.d.turns();
    platform::NullAudioDevice audio;
    // Attached after the fixture has started the first turn, so that start is not in the list and
    // the count after the first pass is 1.
    f.d.platform.SetAudio(&audio);
    t.turnSound->clip = std::make_shared<const platform::AudioClip>(platform::AudioClip{"turn", 48000, 1, {0.f}});
    for (int turn = 0; turn < 3; ++turn) {
        int current = t.currentPlayerIndex;
        for (int seat = 0; seat < 4; ++seat) {
            platform::Image* ring = t.TimerRing(seat);
            ASSERT_NE(ring, nullptr);
            if (seat == current) {
                EXPECT_TRUE(ring->Enabled());
                // Not exactly 0, as the clock may already have run for a frame when the start is
                // noticed.
                EXPECT_LT(ring->fillAmount, 0.01f);
            } else {
                EXPECT_FALSE(ring->Enabled()) << seat;
                EXPECT_EQ(ring->fillAmount, 0) << seat;
            }
        }
        f.d.Advance(1);
        // One second of a 30 s turn is about 0.033 of the ring. Computer seats are measured
        // against the same 30 s, though they pass much earlier.
        EXPECT_NEAR(t.TimerRing(current)->fillAmount, 1.f / 30, 0.01f);
        for (int seat = 0; seat < 4; ++seat) {
            platform::Text* clock = t.Clock(seat);
            ASSERT_NE(clock, nullptr);
            // The clock text sits on a badge, and it is the badge that is shown or hidden.
            EXPECT_EQ(clock->node().Parent()->ActiveSelf(), seat == current) << seat;
            if (seat == current) {
                EXPECT_EQ(clock->text, "29") << "whole seconds left, rounded up";
            }
        }
        if (current == 0) {  // a computer seat is done before the middle of its turn
            // With the second already run this makes 15 s, half of the local turn.
            f.d.Advance(14);
            EXPECT_NEAR(t.TimerRing(current)->fillAmount, 0.5f, 0.01f);
        }
        f.ToNextTurn();
        EXPECT_EQ(audio.played.size(), size_t(turn + 1)) << "the turn sound plays at every turn start";
    }
    // The audio device is declared after the fixture and so destroyed before it; the platform must
    // let go of the pointer first.
    f.d.platform.SetAudio(nullptr);
}

TEST(Turns, AComputerSeatPicksOnAWholeSecondDropsASecondLaterAndPassesTheTurn) {
    TurnFixture f(4, false, 21);
    int picks = 0, drops = 0;
    for (int turn = 0; turn < 12; ++turn) {
        int seat = f.d.turns().currentPlayerIndex;
        BotHand* hand = f.d.cards().GetBotHand(seat);
        // The local seat has no computer hand, so its turn is run through without being measured.
        if (!hand) {  // the local player's turn
            f.ToNextTurn();
            continue;
        }
        const size_t size = hand->cards.size();
        const double start = f.Now();
        double pickedAt = -1, droppedAt = -1;
        while (true) {
            // The switch is kept and looked at last, so a drop seen in the same frame as the next
            // start is still recorded before the loop ends.
            bool switched = f.Frame();
            if (pickedAt < 0 && hand->cards.size() == size + 1) {
                pickedAt = f.Now() - start;
                ++picks;
                EXPECT_GE(pickedAt, 1 - 1e-6);
                EXPECT_LE(pickedAt, 3 + 1.0 / 60 + 1e-6);
                // The fraction above the whole second must stay within one frame: 2.0167 s passes,
                // 2.5 s does not. The small amount inside floor makes 1.9999999 count as 2 rather
                // than as 1 and a large fraction.
                EXPECT_LT(pickedAt - std::floor(pickedAt + 1e-6), 1.0 / 60 + 1e-6) << "whole seconds: " << pickedAt;
            }
            // A hand back at its old size means a drop only once a pick has been seen; before that
            // it simply has not changed.
            if (droppedAt < 0 && pickedAt >= 0 && hand->cards.size() == size) {
                droppedAt = f.Now() - start;
                ++drops;
                EXPECT_NEAR(droppedAt - pickedAt, 1, 1.0 / 60 + 1e-6);
            }
            if (switched) {
                ASSERT_GE(droppedAt, 0) << "the turn passed after the drop";
                EXPECT_LE(f.Now() - start - droppedAt, 2.0 / 60 + 1e-6) << "and right after it";
                EXPECT_LE(f.Now() - start, 4 + 3.0 / 60);
                break;
            }
            ASSERT_LT(f.Now() - start, 31) << "the turn did not end";
        }
    }
    // Twelve turns are three rounds of four seats. The local seat takes three of them, which
    // leaves nine for the computer seats.
    EXPECT_EQ(picks, 9) << "the closed pile is never empty here";
    EXPECT_EQ(drops, 9);
}

TEST(Turns, WithAnEmptyLiveDeckComputerSeatsPickFromTheOpenPile) {
    TurnFixture f(4);
    // The closed pile offers nothing from here on, and the single open card is passed along: each
    // computer seat takes it and drops a card for the next one.
    f.d.cards().cardDeck.cards.clear();
    f.d.PutOnOpenPile(CardData::Rank::Four, CardData::Suit::Spades);
    // Two full rounds from seat 0 end two local turns and six computer turns, hence the sixes
    // below. The local player does not pick, so the open card stays for seat 1.
    for (int i = 0; i < 8; ++i) f.ToNextTurn();
    f.Frame();  // the last drop's echo
    EXPECT_EQ(f.d.EventsWithCode(G::pickCardByBotCloseDeck), 0);
    EXPECT_EQ(f.d.EventsWithCode(G::pickCardByBotOpenDeck), 6) << "every computer turn took the open card";
    EXPECT_EQ(f.d.EventsWithCode(G::DropCardByBot), 6);
}

TEST(Turns, AComputerPickThatEmptiesTheDeckHidesThePickControl) {
    TurnFixture f(4, true);
    bool emptied = false;
    // The seat may choose either pile, so the turn is repeated until it takes the closed one.
    for (int attempt = 0; attempt < 40 && !emptied; ++attempt) {
        // Back to a single card before every attempt, so that one closed pick is enough to empty
        // the deck.
        f.d.cards().cardDeck.cards.resize(1);
        f.d.turns().StartNextTurn(1);
        // Longer than the 4 s a computer turn may last, so the pick has been made by now.
        f.d.Advance(4.1);
        emptied = f.d.cards().cardDeck.cards.empty();
    }
    ASSERT_TRUE(emptied) << "a computer seat chose the closed pile within 40 turns";
    EXPECT_FALSE(f.d.table.pickButton->node().ActiveSelf());
    // Advance ran the table's device alone; the second device needs a frame to take in what was
    // sent.
    f.observer->Frame();
    EXPECT_GE(f.observer->EventsWithCode(G::EmptyCloseDeck), 1);
    // The sending device does not get this event back, unlike the computer picks and drops, which
    // it counts among its own events in the test before.
    EXPECT_EQ(f.d.EventsWithCode(G::EmptyCloseDeck), 0);
}

TEST(Turns, ALocalTurnWithAPickAndNoDropEndsWithTheAutomaticDrop) {
    TurnFixture f(4, true);
    ASSERT_TRUE(f.d.match().isMyTurn);
    f.d.Advance(3);
    f.d.cards().PickMe();
    // Remembered now, so that the card on the pile can be checked to be the very one picked.
    CardView* picked = f.d.cards().lastPickedCard.Get();
    ASSERT_NE(picked, nullptr);
    f.ToNextTurn();
    EXPECT_EQ(f.turnOrder.back(), 1);
    ASSERT_FALSE(f.d.OpenPileCards().empty());
    // The automatic drop gives back the picked card, not another from the hand, which brings the
    // hand from 14 to 13.
    EXPECT_EQ(f.d.OpenPileCards().back(), picked);
    // One more frame on both sides of the turn change, for a drop sent just as the turn ended.
    f.observer->Frame();
    EXPECT_EQ(f.observer->EventsWithCode(G::DropCard), 1);
    EXPECT_EQ(f.d.HandCards().size(), 13u);
}

TEST(Turns, ALocalTurnWithAnEarlyDropStillRunsItsFullTime) {
    TurnFixture f(4, true);
    double start = f.Now();
    f.d.Advance(2);
    f.d.cards().PickMe();
    f.d.Advance(3);
    // The hand input drops a card on the open pile after the pick.
    CardManager& m = f.d.cards();
    // These steps stand in for the pointer input: the card is selected and the drop flag set
    // before DropZone takes the selected card, and the turn flag is cleared last.
    m.selectedCard = f.d.HandCards().front();
    f.d.match().isCardDroped = true;
    m.DropZone(f.d.table.openPile);
    f.d.match().isMyTurn = false;
    f.ToNextTurn();
    // The drop came 5 s in, yet the next turn starts at 30 s: clearing isMyTurn does not cut the
    // clock short.
    EXPECT_NEAR(f.Now() - start, 30, 1.0 / 60 + 1e-6);
    f.observer->Frame();
    EXPECT_EQ(f.observer->EventsWithCode(G::DropCard), 1) << "no automatic drop after a drop";
    EXPECT_EQ(f.d.HandCards().size(), 13u);
}

TEST(Turns, TwentyTurnsOfFourSeatsConserveTheCards) {
    TurnFixture f(4, false, 77);
    int turnsEnded = 0;
    // Holds the count of the frame before, because once a switch is noticed the frame may already
    // belong to the next turn.
    int previous = f.TableCards();
    int localTurns = 0;
    while (turnsEnded < 20) {
        // The local player picks in every other turn of its own, 3 s in.
        if (f.d.match().isMyTurn && !f.d.match().isCardPicked && localTurns % 2 == 0 &&
            f.Now() - f.turnStartedAt >= 3)
            f.d.cards().PickMe();
        bool switched = f.Frame();
        if (switched) {
            // The state of the last frame of the ending turn.
            EXPECT_EQ(previous, 52) << "turn " << turnsEnded;
            ++turnsEnded;
            // Counts the returns to seat 0, so the local player picks in its first, third and
            // fifth turns and lets the others run out without a pick.
            if (f.d.turns().currentPlayerIndex == 0) ++localTurns;
        }
        previous = f.TableCards();
        // The set-up time plus 21 turns at the longest length, 30 s; a table that stops fails here
        // and does not loop for ever.
        ASSERT_LT(f.Now(), 2.2 + 21 * 30) << "turns stopped";
    }
    EXPECT_EQ(f.turnOrder.size(), 21u);
    // Of the 20 finished turns, five belong to seat 0 and fifteen to computer seats, so more than
    // ten drops leaves some room.
    EXPECT_GT(f.d.EventsWithCode(G::DropCardByBot), 10);
}

TEST(Turns, ATableWhoseMatchControllerIsGoneEndsItsTurnAndStartsNoOther) {
    TurnFixture f(4);
    f.d.engine().Destroy(&f.d.match());
    // The fixture's own pointer is cleared as well, since it would otherwise point at the
    // destroyed controller.
    f.d.table.controller = nullptr;
    const int started = f.d.turns().TurnsStarted();
    // Beyond the 30 s of the running local turn, so its end falls within this time.
    f.d.Advance(35);
    EXPECT_EQ(f.d.turns().TurnsStarted(), started);
    EXPECT_EQ(f.d.turns().TimerRing(0), nullptr) << "no seats without the match";
    f.d.cards().PickMe();
    EXPECT_EQ(f.d.cards().lastPickedCard.Get(), nullptr) << "no turn flags, no pick";
}

} // namespace

namespace {

// The turn clock alone, on a match of its own: three seats shaped as the
// table's (the timer ring third, its clock on a badge) and the turn flags,
// handed over as the match controller hands them. Without a table every seat
// is a computer seat that plays nothing and passes after 2 to 4 seconds.
struct LoneMatch : platform::Behaviour, TurnFlags {
    std::vector<platform::Handle<Node>> seats;
    MatchLink Link() {
        // Both functions capture this handle and not `this`, so they can still be called after the
        // match is destroyed and then give no seats and no flags.
        platform::Handle<LoneMatch> self(this);
        MatchLink link;
        link.seats = [self]() -> MatchLink::Seats {
            if (!self) return {};
            return self->seats;
        };
        link.turn = [self]() -> TurnFlags* { return self.Get(); };
        return link;
    }
};

TEST(TurnManager, RunsTheTurnsOfTheMatchItIsGivenAndStopsOnceThatMatchIsGone) {
    platform::HeadlessPlatform p;
    platform::Engine& engine = p.engine();
    Node* matchNode = nullptr;
    LoneMatch* match = nullptr;
    TurnManager* turns = nullptr;
    engine.Build([&] {
        matchNode = engine.CreateRoot("Match");
        match = matchNode->AddComponent<LoneMatch>();
        for (int i = 0; i < 3; ++i) {
            Node* seat = matchNode->CreateChild("Seat" + std::to_string(i));
            // The order of children matters: two fillers come first so that the ring is the third
            // child, where the turn clock finds it.
            seat->CreateChild("Rim");
            seat->CreateChild("Name");
            Node* ring = seat->CreateChild("TimerRing");
            // Ring and badge start switched off, so whatever is on later was switched on by the
            // turn clock.
            ring->AddComponent<platform::Image>()->SetEnabled(false);
            Node* badge = ring->CreateChild("ClockBadge");
            badge->CreateChild("Clock")->AddComponent<platform::Text>();
            badge->SetActive(false);
            match->seats.emplace_back(seat);
        }
        turns = engine.CreateRoot("Clock")->AddComponent<TurnManager>();
        turns->controller = match->Link();
        turns->SetActivePLayersCounT(3);
    });

    turns->StartNextTurn(0);
    EXPECT_FALSE(match->isMyTurn);
    EXPECT_TRUE(match->isBotTurn);
    for (int turn = 0; turn < 4; ++turn) {
        // Three seats and four turns give 0, 1, 2, 0, so the step from the last seat back to the
        // first is covered.
        const int current = turn % 3;
        ASSERT_EQ(turns->currentPlayerIndex, current);
        for (int seat = 0; seat < 3; ++seat) {
            EXPECT_EQ(turns->TimerRing(seat)->Enabled(), seat == current) << "turn " << turn << ", seat " << seat;
            EXPECT_EQ(turns->Clock(seat)->node().Parent()->ActiveSelf(), seat == current) << "turn " << turn;
        }
        match->isCardPicked = true;  // cleared by the next turn's start
        const int started = turns->TurnsStarted();
        // At most 300 frames, or 5 s: enough for the longest computer turn, and the assertion
        // after it reports a turn that never passed.
        for (int frame = 0; frame < 5 * 60 && turns->TurnsStarted() == started; ++frame) p.Frame();
        ASSERT_EQ(turns->TurnsStarted(), started + 1) << "a computer turn passes within 4 s";
        EXPECT_FALSE(match->isCardPicked);
        EXPECT_TRUE(match->isBotTurn);
    }

    // The match goes while a turn runs: its end starts nothing.
    engine.Destroy(matchNode);
    // Read after the match is gone but while its last turn is still running, so the 35 s that
    // follow cover the end of that turn.
    const int started = turns->TurnsStarted();
    p.Advance(35);
    EXPECT_EQ(turns->TurnsStarted(), started);
    EXPECT_EQ(turns->TimerRing(0), nullptr);
}

} // namespace
