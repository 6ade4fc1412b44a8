// The protection screens on a scripted transport, built by the builders the
// main scene uses, with the engine's clock stepped by hand.

#include "account/LoginManager.h"
#include "net/NetFixture.h"
#include "wallet/ToastStrip.h"

#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "protection/BreakScreen.h"
#include "protection/LimitsScreen.h"
#include "protection/ProtectionApi.h"
#include "protection/ProtectionPanels.h"
#include "protection/RealityCheck.h"
#include "protection/RecallScreen.h"
#include "protection/RoundVerifier.h"
#include "net/CommitmentStore.h"
#include "platform/std/Sha256.h"
#include "uikit/UiKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::HttpResponse;
using platform::Node;
using protection::ProtectionApi;

// Common ground for the protection screens: a logged-in player with id 42, a root node to build
// under, and a strip that records toasts. Fixtures and tests add the one screen they need below
// root.
struct ProtectionFixture : nettest::NetFixture {
    wallettest::ToastStrip toasts{engine};
    const UiKit kit{UiKit::PictureSource{}};
    Node* root = nullptr;

    ProtectionFixture() {
        prefs.SetInt(GameAPIs::user_id, 42);
        // The reality check counts play only while this flag is set, so without it the modal would
        // not open however long a test runs.
        prefs.SetInt(GameAPIs::login_Done, 1);
        root = engine.Build([&] { return engine.CreateRoot("Main"); });
    }

    // Gives the requests to one URL in the order they were sent, so index 0 is the first and
    // back() the latest. The pointers lead into the transport's log; call it again after a new
    // request, since an older list does not contain it.
    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }
    static std::string FieldOf(const platform::HttpRequest& request, const std::string& name) {
        for (const auto& field : request.fields)
            if (field.name == name) return field.value;
        return "<none>";
    }
    // Calls the button's handlers directly, so the effect that does not depend on a reply can be
    // read on the next line. What depends on a reply needs Settle first.
    void Press(Node* node) { node->GetComponent<platform::Button>()->onClick.Invoke(); }
    std::string TextAt(Node* from, const std::string& path) { return from->Find(path)->GetComponent<platform::Text>()->text; }
};

// ---- Reality check.

struct RealityFixture : ProtectionFixture {
    protection::RealityCheck* check = nullptr;
    // Counts calls of the log-out callback handed to the builder. The callback captures this, so
    // the fixture must not move after construction.
    int logOuts = 0;
    RealityFixture() {
        engine.Build([&] { check = protection::BuildRealityCheck(*root, kit, [this] { ++logOuts; }); });
    }
    Node* Modal() { return root->Find("RealityCheck/Modal"); }
    // Game time in whole seconds, one frame a second.
    void Play(int seconds) {
        // With steps of a second the modal can open a frame late or early, so tests stop two
        // seconds short of an interval and then go one past it: 3598 seconds, then 3601.
        for (int i = 0; i < seconds; ++i) engine.Frame(1.0);
    }
};

// 3725 seconds are 3600 + 125, and 125 seconds hold two whole minutes, hence "1 h 02 min" in the
// panel. An excluded_until of 0 means that no break is running.
constexpr const char* kFigures =
    R"({"status":"success","message":"Session figures","seconds":3725,"net":"-15","excluded_until":0})";

TEST(RealityCheck, OpensAfterEachIntervalOfPlayWithTheServersFiguresAndWaitsForAChoice) {
    RealityFixture f;
    // Queued ahead of the hour of play, because the request goes out when the modal opens.
    f.transport->QueueReplyFor(ProtectionApi::Session(), HttpResponse::Success(kFigures));
    f.Play(60 * 60 - 2);
    EXPECT_FALSE(f.Modal()->ActiveSelf()) << "the default interval is an hour";
    f.Play(3);
    ASSERT_TRUE(f.Modal()->ActiveSelf());
    f.Settle();
    auto sent = f.SentTo(ProtectionApi::Session());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(f.FieldOf(*sent[0], "userid"), "42");
    EXPECT_EQ(f.TextAt(f.Modal(), "Panel/Played"), "You have been playing for 1 h 02 min");
    EXPECT_EQ(f.TextAt(f.Modal(), "Panel/Net"), "Net result since login: -15 chips");

    // Play stays paused however long the player waits.
    f.Play(3 * 60 * 60);
    EXPECT_TRUE(f.Modal()->ActiveSelf());
    // Three more hours would have been enough for three further openings. The single request shows
    // that the count stands still while the modal waits.
    EXPECT_EQ(f.SentTo(ProtectionApi::Session()).size(), 1u);

    // The answer closes the modal and starts the count from zero, so another 3598 seconds keep it
    // closed and 3601 open it. No second reply is queued: the modal opens without waiting for
    // figures.
    f.Press(f.Modal()->Find("Panel/KeepPlaying"));
    EXPECT_FALSE(f.Modal()->ActiveSelf());
    f.Play(60 * 60 - 2);
    EXPECT_FALSE(f.Modal()->ActiveSelf()) << "the next hour starts when the player chose";
    f.Play(3);
    EXPECT_TRUE(f.Modal()->ActiveSelf());
    f.Press(f.Modal()->Find("Panel/LogOut"));
    EXPECT_FALSE(f.Modal()->ActiveSelf());
    EXPECT_EQ(f.logOuts, 1);
}

TEST(RealityCheck, TheIntervalIsASettingAndOnlyLoggedInPlayCounts) {
    struct Case {
        int stored;
        int minutes;
    };
    // 7 and 0 are not among the offered intervals, so they fall back to 60 minutes. For 15 the
    // modal has to be closed at 898 seconds and open at 901.
    for (Case c : {Case{15, 15}, Case{30, 30}, Case{120, 120}, Case{7, 60}, Case{0, 60}}) {
        RealityFixture f;
        // Stored after the check was built, so the interval has to be read while play runs and not
        // just once at construction.
        f.prefs.SetInt(protection::RealityCheck::kIntervalKey, c.stored);
        f.Play(c.minutes * 60 - 2);
        EXPECT_FALSE(f.Modal()->ActiveSelf()) << c.stored;
        f.Play(3);
        EXPECT_TRUE(f.Modal()->ActiveSelf()) << c.stored;
    }
    RealityFixture f;
    f.prefs.SetInt(GameAPIs::login_Done, 0);
    f.Play(3 * 60 * 60);
    EXPECT_FALSE(f.Modal()->ActiveSelf());
    // 45 is not offered either. Whether it is refused when set or ignored when read, the interval
    // in force stays at the default of 60.
    protection::RealityCheck::SetIntervalMinutes(45);
    EXPECT_EQ(protection::RealityCheck::IntervalMinutes(), 60) << "only the offered intervals are kept";
}

TEST(RealityCheck, ALoginStartsTheCountAfreshAndShowsWhenARunningBreakEnds) {
    RealityFixture f;
    // Fifty minutes leave ten to go. If the login did not reset the count, the modal would open
    // during the next fifty.
    f.Play(50 * 60);
    f.transport->QueueReplyFor(
        ProtectionApi::Session(),
        HttpResponse::Success(R"({"status":"success","seconds":0,"net":"0","excluded_until":1798797600,)"
                              R"("excluded_until_text":"2027-01-01 10:00 UTC"})"));
    // The login event makes the check ask for the session, which is why the reply is queued first.
    // A nonzero excluded_until leads to the toast, and the time in it is the server's own text.
    LoginManager::loginSuccess.Invoke();
    f.Settle();
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "You are taking a break from play until 2027-01-01 10:00 UTC");
    EXPECT_FALSE(f.Modal()->ActiveSelf()) << "a login answers the break, not the check";
    f.Play(50 * 60);
    EXPECT_FALSE(f.Modal()->ActiveSelf()) << "the hour restarted at the login";
    // 50 minutes and then 10 minutes and a second make 3601 seconds since the login, just past the
    // hour.
    f.Play(10 * 60 + 1);
    EXPECT_TRUE(f.Modal()->ActiveSelf());
}

TEST(RealityCheck, DurationsReadAsPlayersSayThem) {
    EXPECT_EQ(protection::RealityCheck::DurationText(0), "0 min");
    // Seconds are cut off and not rounded: 3599 seconds still read as 59 minutes. From a full hour
    // on, the minutes take two digits.
    EXPECT_EQ(protection::RealityCheck::DurationText(59 * 60 + 59), "59 min");
    EXPECT_EQ(protection::RealityCheck::DurationText(3600), "1 h 00 min");
    EXPECT_EQ(protection::RealityCheck::DurationText(2 * 3600 + 5 * 60), "2 h 05 min");
}

// ---- Recall.

struct RecallFixture : ProtectionFixture {
    protection::RecallScreen* screen = nullptr;
    RecallFixture() {
        engine.Build([&] { screen = protection::BuildHistoryScreen(*root, kit); });
    }
    // Activating this node is what opens the screen and asks for the first page, so replies have
    // to be queued before that.
    Node* Veil() { return &screen->node(); }
    // As a table does when the player bets in a round whose hash it showed.
    static void KeepCommitment(const std::string& game, int64_t round, const std::string& hash) {
        // KeepShown gets the game and the round but no hash, so the hash must have been passed to
        // Shown first.
        CommitmentStore::Shown(game, round, hash);
        CommitmentStore::KeepShown(game, round);
    }
    // Steps a frame before reading, to let the list finish its changes after a load. The pointers
    // belong to the current list; fetch them again after another page or tab has loaded.
    std::vector<Node*> Rows() {
        engine.Frame(1.0 / 60);
        std::vector<Node*> rows;
        Node* list = Veil()->Find("Panel/List/Rows");
        for (int i = 0; i < list->ChildCount(); ++i) rows.push_back(list->GetChild(i));
        return rows;
    }
};

// Two rounds of the development seed's published example: the first as the
// server drew it, the second with a result that does not follow from its seed.
const std::string kRounds = R"({"status":"success","game":"dragon_tiger","data":[
  {"round_id":56666666,"starts_at":1700000000000,"ends_at":1700000030000,
   "hash":"0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7",
   "seed":"21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad",
   "result":{"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"},"settled":true,"amount":"15","payout":"0",
   "bets":[{"id":1,"choice":"Dragon","amount":"10","payout":"0","state":"settled"},
           {"id":2,"choice":"Tie","amount":"5","payout":"0","state":"settled"}]},
  {"round_id":56666666,"starts_at":1699999970000,"ends_at":1700000000000,
   "hash":"0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7",
   "seed":"21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad",
   "result":{"dragon_card_id":16,"tiger_card_id":4,"win_card":"Dragon"},"settled":true,"amount":"10","payout":"20",
   "bets":[{"id":3,"choice":"Dragon","amount":"10","payout":"20","state":"settled"}]},
  {"round_id":56666667,"starts_at":1700000030000,"ends_at":1700000060000,"hash":"ab","seed":"","result":null,
   "settled":false,"amount":"10","payout":"0","bets":[{"id":4,"choice":"Tiger","amount":"10","payout":"0","state":"open"}]}
]})";

// The signed epoch of those rounds: round 56666666 is its link 7 (worked out
// with Python hashlib and libsodium from the development key).
// A round drawn before players' seeds were mixed in: no list, the key is the seed.
const std::string kNoSeedsRound = R"({"status":"success","message":"Round loaded","digest":"","contributions":null})";

// The epoch spans 100 rounds from 56666660, that is up to 56666759, so 56666666 and 56666668 both
// lie inside. Counted from 1, 56666666 is the seventh round, in line with link 7.
const std::string kEpoch = R"({"status":"success","message":"Epoch loaded","game":"dragon_tiger","number":3,
  "first_round":56666660,"rounds":100,"head":"fcc48e8660fd9634b130a4db5aac0976788d9365c7a5255f46c9ce2849032cd8",
  "delay":0,"salt_rule":"none","published_at":1699999800000,
  "signature":"82083b6f0a5eef78fc686f24adea818681624a8bf79a223d334cc289d30d154b22662faa72a66da512b05760f9ade4f900a79e862744d6ac285cd7dbe95fa70c"})";

TEST(RecallScreen, ListsRoundsAndVerifiesEachFromItsSeedWarningOnAWrongResult) {
    RecallFixture f;
    // The hash is kept before the list is loaded, as it would be after a bet. Without it the first
    // row could not come out as verified, as the next test shows for a round with no kept hash.
    f.KeepCommitment("dragon_tiger", 56666666, "0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7");
    f.transport->QueueReplyFor(ProtectionApi::HistoryRounds(), HttpResponse::Success(kRounds));
    f.Veil()->SetActive(true);
    f.Settle();
    auto sent = f.SentTo(ProtectionApi::HistoryRounds());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(f.FieldOf(*sent[0], "game"), "dragon_tiger");
    EXPECT_EQ(f.FieldOf(*sent[0], "before"), "<none>");
    auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(f.TextAt(rows[0], "Round"), "#56666666");
    EXPECT_EQ(f.TextAt(rows[0], "Bets"), "Dragon 10, Tie 5");
    EXPECT_EQ(f.TextAt(rows[0], "Stake"), "15");
    // Card 16 reads as Diamonds 3 and card 4 as Hearts 4, which fits ids from 1 with 13 to a suit:
    // 16 - 13 = 3. The 4 beats the 3, so Tiger wins.
    EXPECT_EQ(f.TextAt(rows[0], "Result"), "Diamonds 3 v Hearts 4: Tiger");
    // The server sends a payout of "0" here, but the round is not settled, so the row says "open"
    // and does not show it as a loss.
    EXPECT_EQ(f.TextAt(rows[2], "Payout"), "open");
    EXPECT_FALSE(rows[2]->Find("Verify")->GetComponent<platform::Button>()->interactable)
        << "a round without its seed cannot be checked yet";

    // A verification asks for both the epoch and the round's seeds, so two presses need two
    // replies on each URL.
    for (int i = 0; i < 2; ++i) {
        f.transport->QueueReplyFor(ProtectionApi::FairnessEpoch(), HttpResponse::Success(kEpoch));
        f.transport->QueueReplyFor(ProtectionApi::FairnessRound(), HttpResponse::Success(kNoSeedsRound));
    }
    f.Press(rows[0]->Find("Verify"));
    // Read before Settle: the verdict changes as soon as the button is pressed, while the replies
    // are still on their way.
    EXPECT_EQ(f.TextAt(rows[0], "Verdict"), "Checking\u2026");
    f.Press(rows[1]->Find("Verify"));
    f.Settle();
    auto asked = f.SentTo(ProtectionApi::FairnessEpoch());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(f.FieldOf(*asked[0], "game"), "dragon_tiger");
    EXPECT_EQ(f.FieldOf(*asked[0], "round_id"), "56666666");
    // Both bets lost, on Dragon and on Tie, and both were paid 0. A lost bet counts as a matching
    // payout too, hence "all 2".
    EXPECT_EQ(f.TextAt(rows[0], "Verdict"),
              "\u2713 Verified: Dragon Diamonds 3, Tiger Hearts 4, Tiger wins; the seed is in signed epoch 3; all 2 "
              "payouts match");
    EXPECT_TRUE(rows[0]->GetComponent<protection::RecallRow>()->Verified());
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text. The second round has the same seed and cards as the first but claims Dragon, so
    // the winner alone is wrong.
    EXPECT_EQ(f.TextAt(rows[1], "Verdict").rfind("\u26a0 Result does not match the seed", 0), 0u)
        << f.TextAt(rows[1], "Verdict");
    EXPECT_FALSE(rows[1]->GetComponent<protection::RecallRow>()->Verified());
    EXPECT_NE(rows[0]->Find("Verdict")->GetComponent<platform::Text>()->color,
              rows[1]->Find("Verdict")->GetComponent<platform::Text>()->color);
}

// The server rewrote a round's seed and hash after it, consistently with each
// other, and paid one bet short.
TEST(RecallScreen, VerifyChecksTheSeedAgainstTheHashKeptAtTheBetAndNamesAWrongPayout) {
    RecallFixture f;
    const std::string shown = "0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7";
    // The same hash is kept for both rounds. It belongs to the seed of 56666666, so that round
    // passes the hash check, while 56666668 arrives with a different seed and hash and fails it.
    f.KeepCommitment("dragon_tiger", 56666666, shown);
    f.KeepCommitment("dragon_tiger", 56666668, shown);
    std::string other = "981735956b57ebd981968f74aa81e4f0806161d8f670941c9eb26597bfbc021f";
    // The cards come from the verifier itself, so the stated result agrees with the replaced seed.
    // What is left to object to is the kept hash and the signed epoch. FromHex is dereferenced
    // unchecked, so the string must be valid hex.
    auto cards = protection::RoundVerifier::DragonTigerCards(*platform::Sha256::FromHex(other), 56666668);
    std::string otherResult = R"({"dragon_card_id":)" + std::to_string(cards[0]) + R"(,"tiger_card_id":)" +
                              std::to_string(cards[1]) + R"(,"win_card":")" +
                              protection::RoundVerifier::DragonTigerWinner(cards[0], cards[1]) + R"("})";
    // Three rounds, one concern each: 56666668 with a replaced seed, 56666666 with a bet paid
    // short, and 56666660 for which no hash was kept on the device.
    std::string reply = R"({"status":"success","game":"dragon_tiger","data":[
      {"round_id":56666668,"hash":"c665e79884d10653e781b35bcbfc3718e9b3ef19e32e901355d038f53211baaa",
       "seed":")" + other + R"(","result":)" + otherResult + R"(,"settled":true,"amount":"0","payout":"0","bets":[]},
      {"round_id":56666666,"hash":")" + shown + R"(",
       "seed":"21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad",
       "result":{"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"},"settled":true,"amount":"10","payout":"10",
       "bets":[{"id":3,"choice":"Tiger","amount":"10","payout":"10","state":"settled"}]},
      {"round_id":56666660,"hash":")" + shown + R"(",
       "seed":"21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad",
       "result":{"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"},"settled":true,"amount":"0","payout":"0",
       "bets":[]}]})";
    f.transport->QueueReplyFor(ProtectionApi::HistoryRounds(), HttpResponse::Success(reply));
    f.Veil()->SetActive(true);
    f.Settle();
    auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 3u);
    // Before any check the row shows the first 16 digits of the hash kept at the bet, even though
    // the server now sends another one. Where nothing was kept, it says so and shows the server's
    // hash.
    EXPECT_EQ(f.TextAt(rows[0], "Verdict"), "Hash kept at your bet 0e30f9f85e0e7f2a\u2026");
    EXPECT_EQ(f.TextAt(rows[2], "Verdict"), "No hash kept on this device; the server's is 0e30f9f85e0e7f2a\u2026");
    // The first two rounds lie in the signed epoch; the server names none
    // for the last.
    for (int i = 0; i < 2; ++i) f.transport->QueueReplyFor(ProtectionApi::FairnessEpoch(), HttpResponse::Success(kEpoch));
    f.transport->QueueReplyFor(ProtectionApi::FairnessEpoch(),
                               HttpResponse::Success(R"({"status":"error","message":"No signed epoch covers this round"})"));
    for (int i = 0; i < 3; ++i)
        f.transport->QueueReplyFor(ProtectionApi::FairnessRound(), HttpResponse::Success(kNoSeedsRound));
    // Pressed from top to bottom, so that the epoch replies queued above meet their rounds: the
    // signed epoch for the first two rows and the error for the third.
    for (Node* row : rows) f.Press(row->Find("Verify"));
    f.Settle();
    // The findings are listed together and the check does not stop at the first one: seed against
    // the kept hash, the server's changed hash, and the epoch.
    EXPECT_EQ(f.TextAt(rows[0], "Verdict"),
              "\u26a0 The seed does not match the hash shown before the round (0e30f9f8\u2026); the server's hash "
              "has changed since (c665e798\u2026); The seed does not lead to the head of signed epoch 3");
    // Tiger won and the stake was 10. The table pays double the stake, so 20 is due, as in the
    // other list where a bet of 10 on Dragon shows a payout of 20.
    EXPECT_EQ(f.TextAt(rows[1], "Verdict"), "\u26a0 Bet #3 should pay 20 by the payout table, the server paid 10");
    EXPECT_EQ(f.TextAt(rows[2], "Verdict").rfind("\u26a0 No hash from before the round was kept on this device", 0),
              0u);
    // A single problem withholds the verified mark, and so does having no hash from the time of
    // the bet, since there is then nothing of the player's own to compare with.
    for (Node* row : rows) EXPECT_FALSE(row->GetComponent<protection::RecallRow>()->Verified());
}

TEST(RecallScreen, TabsAndPagesAskForTheirRoundsAndALateReplyOfAnotherTabIsDropped) {
    RecallFixture f;
    // A full page of 20 Fun Target rounds, numbered down from 120.
    std::string page = R"({"status":"success","game":"fun_target","data":[)";
    // For i = 0 the round is 120 and for i = 19 it is 101. The result is a bare number here, not
    // an object as in Dragon Tiger.
    for (int i = 0; i < 20; ++i)
        page += std::string(i ? "," : "") + R"({"round_id":)" + std::to_string(120 - i) +
                R"(,"hash":"","seed":"","result":7,"settled":true,"amount":"10","payout":"0","bets":[]})";
    page += "]}";
    f.transport->QueueReplyFor(ProtectionApi::HistoryRounds(), HttpResponse::Success(kRounds), 30);
    f.Veil()->SetActive(true);
    // One frame lets the Dragon Tiger request go out and take the delayed reply, so that the tab
    // change happens while it is still open.
    f.engine.Frame(1.0 / 60);
    f.transport->QueueReplyFor(ProtectionApi::HistoryRounds(), HttpResponse::Success(page));
    f.Veil()->Find("Panel/FunTarget")->GetComponent<platform::Toggle>()->SetIsOn(true);
    // Sixty outlasts the delay of 30, so the old reply really does arrive. It holds 3 rounds and
    // the new one 20, which makes the row count show which of them filled the list.
    f.Settle(60);
    auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 20u) << "the Dragon Tiger reply came late and was dropped";
    EXPECT_EQ(f.TextAt(rows[0], "Result"), "Number 7");
    EXPECT_EQ(f.screen->CurrentGame(), "fun_target");

    f.transport->QueueReplyFor(ProtectionApi::HistoryRounds(),
                               HttpResponse::Success(R"({"status":"success","game":"fun_target","data":[]})"));
    f.Press(f.Veil()->Find("Panel/Older"));
    f.Settle();
    auto sent = f.SentTo(ProtectionApi::HistoryRounds());
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(f.FieldOf(*sent[1], "game"), "fun_target");
    // The next page is asked for by the lowest round on the current one, 101, and not by a page
    // number.
    EXPECT_EQ(f.FieldOf(*sent[2], "before"), "101");
    // An empty page clears the 20 rows that were there and puts a note in their place.
    EXPECT_TRUE(f.Rows().empty());
    EXPECT_EQ(f.TextAt(f.Veil(), "Panel/Empty"), "No older rounds");

    f.transport->QueueReplyFor(ProtectionApi::HistoryRounds(),
                               HttpResponse::Success(R"({"status":"error","message":"Unknown game"})"));
    f.Press(f.Veil()->Find("Panel/Newest"));
    f.Settle();
    // Going to the newest page leaves out "before" altogether, just like the first opening. The
    // error reply then reaches the player as a toast with the server's message.
    EXPECT_EQ(f.FieldOf(*f.SentTo(ProtectionApi::HistoryRounds()).back(), "before"), "<none>");
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "Unknown game");
}

// ---- Limits and breaks.

TEST(LimitsScreen, ShowsLimitsWithPendingIncreasesAndSavesAllThree) {
    ProtectionFixture f;
    protection::LimitsScreen* screen = nullptr;
    f.engine.Build([&] { screen = protection::BuildLimitsScreen(*f.root, f.kit); });
    // In "amount" and in "pending" a "0" stands for no limit, while an empty "pending" means that
    // no change is waiting. So the weekly period has no limit, and the monthly one of 3000 is
    // about to be lifted.
    const std::string limits = R"({"status":"success","message":"Limits loaded","data":[
      {"period":"daily","amount":"500","used":"300","left":"200","resets_at_text":"2026-12-26 00:00 UTC",
       "pending":"800","pending_at_text":"2026-12-26 11:00 UTC"},
      {"period":"weekly","amount":"0","used":"300","left":"","resets_at_text":"2026-12-28 00:00 UTC","pending":""},
      {"period":"monthly","amount":"3000","used":"300","left":"2700","resets_at_text":"2027-01-01 00:00 UTC",
       "pending":"0","pending_at_text":"2026-12-26 11:00 UTC"}]})";
    f.transport->QueueReplyFor(ProtectionApi::Limits(), HttpResponse::Success(limits));
    Node* veil = &screen->node();
    veil->SetActive(true);
    f.Settle();
    EXPECT_EQ(screen->fields[0]->GetText(), "500");
    // No limit is shown as an empty field and not as "0"; saving turns it back into "0".
    EXPECT_EQ(screen->fields[1]->GetText(), "");
    EXPECT_EQ(f.TextAt(veil, "Panel/DailyInfo"),
              "200 of 500 left, 300 deposited; resets 2026-12-26 00:00 UTC\nChanges to 800 at 2026-12-26 11:00 UTC");
    EXPECT_EQ(f.TextAt(veil, "Panel/WeeklyInfo"), "No limit, 300 deposited; resets 2026-12-28 00:00 UTC");
    EXPECT_NE(f.TextAt(veil, "Panel/MonthlyInfo").find("Changes to no limit"), std::string::npos);
    // Nothing has been stored for the interval, so the screen marks the default of 60 minutes.
    EXPECT_TRUE(veil->Find("Panel/Every60")->GetComponent<platform::Toggle>()->IsOn());

    veil->Find("Panel/Every15")->GetComponent<platform::Toggle>()->SetIsOn(true);
    // The interval is kept on the device the moment its toggle is set. It needs no press on Save
    // and no request, as the count of two requests below confirms.
    EXPECT_EQ(protection::RealityCheck::IntervalMinutes(), 15);

    screen->fields[0]->SetText("250");
    f.transport->QueueReplyFor(ProtectionApi::Limits(),
                               HttpResponse::Success(R"({"status":"error","message":"A limit can be at most 10000000 chips"})"));
    f.Press(veil->Find("Panel/Save"));
    f.Settle();
    auto sent = f.SentTo(ProtectionApi::Limits());
    // Loading and saving use the same URL, so the first request is the load and the second the
    // save. One field was edited, but the daily, weekly and monthly limits are sent together.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(f.FieldOf(*sent[1], "daily"), "250");
    EXPECT_EQ(f.FieldOf(*sent[1], "weekly"), "0") << "an empty field is no limit";
    EXPECT_EQ(f.FieldOf(*sent[1], "monthly"), "3000");
    EXPECT_EQ(f.toasts.Text(), "A limit can be at most 10000000 chips");
    EXPECT_FALSE(f.toasts.IsSuccess());
}

TEST(BreakScreen, AsksForAPlainConfirmationBeforeSendingTheBreak) {
    ProtectionFixture f;
    protection::BreakScreen* screen = nullptr;
    f.engine.Build([&] { screen = protection::BuildBreakScreen(*f.root, f.kit); });
    // Opening the screen asks for the current state on the same URL that later starts a break. The
    // request without a "period" is the question, and an ends_at of 0 answers that no break is
    // running.
    f.transport->QueueReplyFor(ProtectionApi::SelfExclude(),
                               HttpResponse::Success(R"({"status":"success","message":"","ends_at":0})"));
    Node* veil = &screen->node();
    veil->SetActive(true);
    f.Settle();
    EXPECT_EQ(f.TextAt(veil, "Panel/Status"), "You are not taking a break");
    EXPECT_EQ(f.FieldOf(*f.SentTo(ProtectionApi::SelfExclude())[0], "period"), "<none>");

    // With no length chosen, Continue gives a hint and stays on the same step.
    f.Press(veil->Find("Panel/Choose/Continue"));
    EXPECT_EQ(f.toasts.Text(), "Choose how long your break should be");
    EXPECT_FALSE(veil->Find("Panel/Confirm")->ActiveSelf());

    veil->Find("Panel/Choose/Days7")->GetComponent<platform::Toggle>()->SetIsOn(true);
    f.Press(veil->Find("Panel/Choose/Continue"));
    ASSERT_TRUE(veil->Find("Panel/Confirm")->ActiveSelf());
    EXPECT_FALSE(veil->Find("Panel/Choose")->ActiveSelf());
    EXPECT_EQ(f.TextAt(veil, "Panel/Confirm/Text").rfind("Take a break of 7 days?", 0), 0u);
    f.Press(veil->Find("Panel/Confirm/Back"));
    f.Settle();
    EXPECT_EQ(f.SentTo(ProtectionApi::SelfExclude()).size(), 1u) << "going back sends nothing";

    // Continue works again without a new choice, so going back keeps the 7 days selected.
    f.Press(veil->Find("Panel/Choose/Continue"));
    f.transport->QueueReplyFor(
        ProtectionApi::SelfExclude(),
        HttpResponse::Success(R"({"status":"success","message":"You are taking a break until 2027-01-01 10:00 UTC",)"
                              R"("ends_at":1798797600,"ends_at_text":"2027-01-01 10:00 UTC"})"));
    // This is the press that sends the break. The earlier steps only change what is shown, so the
    // count of requests goes from one to two here.
    f.Press(veil->Find("Panel/Confirm/Confirm"));
    f.Settle();
    auto sent = f.SentTo(ProtectionApi::SelfExclude());
    ASSERT_EQ(sent.size(), 2u);
    // The toggle Days7 travels as "7d". The status line then takes the end of the break from the
    // server's text, not from the number in ends_at.
    EXPECT_EQ(f.FieldOf(*sent[1], "period"), "7d");
    EXPECT_EQ(f.TextAt(veil, "Panel/Status"), "Your break runs until 2027-01-01 10:00 UTC");
    EXPECT_TRUE(f.toasts.IsSuccess());
}

} // namespace

namespace {

TEST(RecallRow, BetsAndResultsReadAsEachGameNamesThem) {
    // Wraps the bets in a full reply, so they pass through the same parsing as a server's answer.
    // A text that does not parse gives an empty list, and the comparison that uses it then fails.
    auto bets = [](const char* json) {
        std::vector<protection::RecallBet> list;
        auto parsed = platform::FromJson<protection::RecallReply>(std::string(R"({"data":[{"bets":)") + json + "}]}");
        return parsed ? parsed->data.at(0).bets : list;
    };
    using protection::RecallRow;
    // The actual cash-out comes first, the automatic one follows in brackets, and the stake stands
    // last. With neither in the choice, the text reads "no cash-out" and the stake.
    EXPECT_EQ(RecallRow::BetsText("aviator", bets(R"([{"choice":{"auto":"2.00","cash_out":"1.50"},"amount":"10"}])")),
              "out at 1.50x (auto 2.00x) 10");
    EXPECT_EQ(RecallRow::BetsText("aviator", bets(R"([{"choice":{},"amount":"5"}])")), "no cash-out 5");
    // The number chosen and the stake stand side by side: "No. 7 10" is 10 chips on number 7.
    // Number 0 is a choice like the others and not a missing one.
    EXPECT_EQ(RecallRow::BetsText("fun_target", bets(R"([{"choice":"7","amount":"10"},{"choice":"0","amount":"20"}])")),
              "No. 7 10, No. 0 20");
    EXPECT_EQ(RecallRow::ResultText("aviator", *platform::JsonValue::Parse(R"({"crash_at":"1.86"})")), "Crash 1.86x");
    EXPECT_EQ(RecallRow::ResultText("fun_target", *platform::JsonValue::Parse("9")), "Number 9");
    // A default-constructed value stands for a result that is not there, which must read as a
    // round still to be drawn and not as an empty text.
    EXPECT_EQ(RecallRow::ResultText("dragon_tiger", platform::JsonValue()), "Not drawn yet");
}

} // namespace
