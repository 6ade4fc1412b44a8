/*
 * Drives the daily bonus screen over a scripted transport and checks which requests leave and what
 * the day buttons then show. A scenario starts from a fresh fixture, queues a calendar reply,
 * activates the screen and settles the engine, since the buttons exist once the reply has been
 * handled. A button's state is read from its sprite, its mark child and its interactable flag. The
 * claim tests then click a button and compare those readings and the toast with the claim's
 * answer.
 */
#include "PromoFixture.h"

#include "promo/DailyBounsManager.h"

#include <gtest/gtest.h>

namespace promotest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The arguments are pasted in unescaped, so they must not contain quotes or backslashes. All four
// values become JSON strings, numbers included.
std::string Day(const std::string& id, const std::string& day, const std::string& amount, const std::string& status) {
    return R"({"id":")" + id + R"(","day":")" + day + R"(","amount":")" + amount + R"(","status":")" + status + R"("})";
}

// Everything but the status is derived from the index: entry i has id 100 + i, day i + 1 and
// amount 5 * (i + 1), so index 2 is id 102, day 3, amount 15. Claim tests use the id to tell which
// button sent a request.
std::string Calendar(const std::vector<std::string>& states) {
    std::string body = R"({"status":"success","message":"ok","data":[)";
    for (size_t i = 0; i < states.size(); ++i) {
        // A comma goes before each entry except the first; a trailing one would make the body
        // invalid JSON.
        if (i) body += ",";
        body += Day(std::to_string(100 + i), std::to_string(i + 1), std::to_string(5 * (i + 1)), states[i]);
    }
    return body + "]}";
}

struct DailyFixture : PromoFixture {
    // The base class is constructed first, so the menu that Add builds under already exists when
    // this initialiser runs.
    DailyBounsManager* manager = Add(promo::BuildDailyBonus);
    Node* Days() const { return manager->content.Get(); }
    Node* Button(int i) const { return Days()->GetChild(i); }
    platform::PictureRef SpriteOf(int i) const { return Button(i)->GetComponent<platform::Image>()->sprite; }
    bool Pressable(int i) const { return Button(i)->GetComponent<platform::Button>()->interactable; }
    // The claimed mark is found by position, as child 3 of the button, so reordering a day
    // button's children breaks this helper.
    bool Marked(int i) const { return Button(i)->GetChild(3)->ActiveSelf(); }
    void Open(const std::string& calendar) {
        // The reply must be queued before the activation, because showing the screen is what sends
        // the request.
        transport->QueueReplyFor(GameAPIs::dailyBounsAPi, Reply(calendar));
        manager->node().SetActive(true);
        Settle();
    }
    void Press(int i) {
        // Fires the click event directly, then settles so that a claim reply queued beforehand has
        // been handled on return.
        Button(i)->GetComponent<platform::Button>()->onClick.Invoke();
        Settle();
    }
};

TEST(DailyBonus, SevenDayCalendarShowsClaimedClaimableAndLockedDays) {
    DailyFixture f;
    f.Open(Calendar({"1", "1", "0", "2", "2", "2", "2"}));
    auto sent = f.SentTo(GameAPIs::dailyBounsAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PromoFixture::FieldsOf(*sent[0]), (Fields{{"userid", "17"}}));
    ASSERT_EQ(f.Days()->ChildCount(), 7);
    // The kit returns the same picture for the same name, so equality with this reference means
    // the button still has the template's picture.
    const auto templateLook = f.kit.Picture("button_dark");
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PromoFixture::TextAt(f.Button(i), "Day"), "Day " + std::to_string(i + 1));
        EXPECT_EQ(PromoFixture::TextAt(f.Button(i), "Amount"), "Bouns " + std::to_string(5 * (i + 1)));
        // With states 1, 1, 0, 2, 2, 2, 2, indexes 0 and 1 are claimed, 2 is claimable and 3 to 6
        // are locked. Locked days keep the template picture and differ by not being pressable,
        // while claimed days stay pressable.
        const bool claimed = i < 2, claimable = i == 2;
        EXPECT_EQ(f.SpriteOf(i), claimed ? f.manager->greenclaimSprite : claimable ? f.manager->greenSprite : templateLook);
        EXPECT_EQ(f.Marked(i), claimed);
        EXPECT_EQ(f.Pressable(i), i < 3);
    }
    // If both fields held one picture, the sprite checks above could not tell claimed from
    // claimable.
    EXPECT_NE(f.manager->greenSprite, f.manager->greenclaimSprite);
}

TEST(DailyBonus, UnknownStateAndMissingKeysKeepTheTemplateLookAndStayPressable) {
    DailyFixture f;
    // The first entry is complete but has a status other than 0, 1 or 2; the second has nothing
    // but an id. Both must still produce a button.
    f.Open(R"({"status":"success","data":[)" + Day("7", "1", "5", "3") + R"(,{"id":"8"}]})");
    ASSERT_EQ(f.Days()->ChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.SpriteOf(i), f.kit.Picture("button_dark")) << i;
        EXPECT_FALSE(f.Marked(i)) << i;
        EXPECT_TRUE(f.Pressable(i)) << i;
    }
    // A missing key reads as empty text, which leaves the label's prefix with its trailing space.
    EXPECT_EQ(PromoFixture::TextAt(f.Button(1), "Day"), "Day ");
    EXPECT_EQ(PromoFixture::TextAt(f.Button(1), "Amount"), "Bouns ");
    f.Press(0);
    ASSERT_EQ(f.SentTo(GameAPIs::bounsClaimAPi).size(), 1u) << "state 3 is pressable";
}

TEST(DailyBonus, CalendarThatIsNotASuccessShowsNoDays) {
    // The status must match "success" exactly, so "Success" shows nothing even with a valid list.
    // A success without data, or with data that is not an array, also yields no days, and the last
    // two bodies are not JSON at all.
    const char* replies[] = {
        R"({"status":"error","message":"Session expired, please log in again"})",
        R"({"status":"Success","data":[{"id":"1","day":"1","amount":"5","status":"0"}]})",
        R"({"status":"success","message":"no data"})",
        R"({"status":"success","data":"none"})",
        "not json",
        "Error: made up",
    };
    for (const char* reply : replies) {
        DailyFixture f;
        f.Open(reply);
        EXPECT_EQ(f.Days()->ChildCount(), 0) << reply;
    }
    DailyFixture f;
    // Open wraps its text in a delivered reply, so a failed connection has to be queued by hand.
    f.transport->QueueReplyFor(GameAPIs::dailyBounsAPi, PromoFixture::Unreachable());
    f.manager->node().SetActive(true);
    f.Settle();
    EXPECT_EQ(f.Days()->ChildCount(), 0);
    EXPECT_FALSE(f.toasts.Shown());
}

TEST(DailyBonus, CalendarLoadsOnceAndAReloadAddsASecondSet) {
    DailyFixture f;
    f.Open(Calendar({"0", "2"}));
    // Hiding and showing again for the same player sends nothing: the request count stays at 1 and
    // the two days are kept.
    f.manager->node().SetActive(false);
    f.manager->node().SetActive(true);
    f.Settle();
    EXPECT_EQ(f.SentTo(GameAPIs::dailyBounsAPi).size(), 1u);
    EXPECT_EQ(f.Days()->ChildCount(), 2);
    f.transport->QueueReplyFor(GameAPIs::dailyBounsAPi, PromoFixture::Reply(Calendar({"1", "0"})));
    // Calling the request directly loads again despite the earlier load, and the new days are
    // appended to the old: 2 + 2 = 4.
    f.manager->MakeServerRequest();
    f.Settle();
    EXPECT_EQ(f.Days()->ChildCount(), 4);
}

TEST(DailyBonus, AnotherPlayerGetsTheirOwnCalendar) {
    DailyFixture f;
    f.Open(Calendar({"1", "0", "2"}));
    f.manager->node().SetActive(false);
    // The player changes while the screen is hidden, so the next activation must notice it. The
    // three old days are replaced by two new ones, not extended to five.
    f.prefs.SetInt(GameAPIs::user_id, 18);
    f.transport->QueueReplyFor(GameAPIs::dailyBounsAPi, PromoFixture::Reply(Calendar({"0", "2"})));
    f.manager->node().SetActive(true);
    f.Settle();
    auto sent = f.SentTo(GameAPIs::dailyBounsAPi);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(PromoFixture::FieldsOf(*sent[1]), (Fields{{"userid", "18"}}));
    ASSERT_EQ(f.Days()->ChildCount(), 2) << "the first player's days are gone";
    EXPECT_EQ(f.SpriteOf(0), f.manager->greenSprite);
}

TEST(DailyBonus, RefusedClaimShowsTheServersMessageAndKeepsTheButton) {
    DailyFixture f;
    f.Open(Calendar({"1", "0", "2"}));
    f.transport->QueueReplyFor(GameAPIs::bounsClaimAPi,
                               PromoFixture::Reply(R"({"status":"error","message":"Already claimed today"})"));
    // Index 0 is already claimed yet still sends its id, 100, and leaves the decision to the
    // server.
    f.Press(0);
    auto sent = f.SentTo(GameAPIs::bounsClaimAPi);
    ASSERT_EQ(sent.size(), 1u) << "a claimed day still sends its claim";
    EXPECT_EQ(PromoFixture::FieldsOf(*sent[0]), (Fields{{"userid", "17"}, {"bonus_id", "100"}}));
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "Already claimed today");
    EXPECT_FALSE(f.toasts.IsSuccess());
    EXPECT_EQ(f.SpriteOf(0), f.manager->greenclaimSprite);
    EXPECT_EQ(f.SpriteOf(1), f.manager->greenSprite);
    EXPECT_FALSE(f.Marked(1));
}

TEST(DailyBonus, SuccessfulClaimTurnsOnlyItsButtonToClaimed) {
    DailyFixture f;
    f.Open(Calendar({"1", "0", "2", "3"}));
    // The looks are recorded before the claim so that the other three buttons can be compared with
    // their own earlier state.
    std::vector<platform::PictureRef> before;
    for (int i = 0; i < 4; ++i) before.push_back(f.SpriteOf(i));
    f.transport->QueueReplyFor(GameAPIs::bounsClaimAPi,
                               PromoFixture::Reply(R"({"status":"success","message":"Day 2 bonus added"})"));
    f.Press(1);
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::bounsClaimAPi)[0]),
              (Fields{{"userid", "17"}, {"bonus_id", "101"}}));
    EXPECT_EQ(f.toasts.Text(), "Day 2 bonus added");
    EXPECT_TRUE(f.toasts.IsSuccess());
    EXPECT_EQ(f.SpriteOf(1), f.manager->greenclaimSprite);
    EXPECT_TRUE(f.Marked(1));
    EXPECT_TRUE(f.Pressable(1)) << "the server answers a second claim";
    // Index 1 is left out because it was claimed. Index 0 is marked too, but from the calendar and
    // not from this claim.
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(f.SpriteOf(i), before[i]) << i;
        EXPECT_EQ(f.Marked(i), i == 0) << i;
    }
}

TEST(DailyBonus, ClaimThatFailsInTransportChangesNothing) {
    // Covers a connection that fails and a delivered body that is not JSON; neither may raise a
    // toast or alter the button.
    for (bool unreachable : {true, false}) {
        DailyFixture f;
        f.Open(Calendar({"0"}));
        f.transport->QueueReplyFor(GameAPIs::bounsClaimAPi,
                                   unreachable ? PromoFixture::Unreachable() : PromoFixture::Reply("<html>busy</html>"));
        f.Press(0);
        EXPECT_FALSE(f.toasts.Shown()) << unreachable;
        EXPECT_EQ(f.SpriteOf(0), f.manager->greenSprite) << unreachable;
        EXPECT_FALSE(f.Marked(0)) << unreachable;
    }
}

TEST(DailyBonus, TwoClaimsInFlightEachUpdateTheirOwnButton) {
    DailyFixture f;
    f.Open(Calendar({"0", "3"}));
    // Both clicks happen before a frame runs and no claim reply is queued, so the two requests
    // wait together. Press would settle between them.
    f.Button(0)->GetComponent<platform::Button>()->onClick.Invoke();
    f.Button(1)->GetComponent<platform::Button>()->onClick.Invoke();
    f.Frames(1);
    auto waiting = f.transport->Waiting();
    ASSERT_EQ(waiting.size(), 2u);
    // The second answers first, with a refusal; the first succeeds.
    f.transport->Complete(waiting[1], PromoFixture::Reply(R"({"status":"error","message":"Unknown bonus"})"));
    f.Frames(2);
    f.transport->Complete(waiting[0], PromoFixture::Reply(R"({"status":"success","message":"ok"})"));
    f.Frames(2);
    // Each answer must reach the button that sent the claim, even though the answers arrive in
    // reverse order.
    EXPECT_TRUE(f.Marked(0));
    EXPECT_FALSE(f.Marked(1));
    EXPECT_EQ(f.SpriteOf(1), f.kit.Picture("button_dark"));
}

} // namespace
} // namespace promotest
