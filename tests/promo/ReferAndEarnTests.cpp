/*
 * Runs the refer-and-earn screen against scripted server replies and checks the form fields it
 * sends, the labels and rows it fills, and what reaches the share host and the clipboard. A test
 * first queues a reply for a URL, then triggers the request by showing the screen, turning on a
 * tab or pressing a button, and then lets the engine settle before it reads the nodes. That order
 * matters, because the trigger is what sends the request. The tests build a new fixture for each
 * scenario, so rows and labels start from the built screen.
 */
#include "PromoFixture.h"

#include "platform/host/RecordingHost.h"
#include "platform/ui/MemoryClipboard.h"
#include "promo/BounsPanelReset.h"
#include "promo/ReferAndEarn.h"
#include "promo/ReferWinManager.h"
#include "promo/SocialShareing.h"
#include "shell/ToastManager.h"

#include <gtest/gtest.h>

namespace promotest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using platform::Toggle;

// The three figures differ from one another, so a label filled from the wrong key fails its test.
// The amounts are strings; a numeric total is one of the replies that must leave the labels alone.
const std::string kSummary = R"({"status":"success","total":"120.5","current":"20","yesterday":"7"})";

// The engine's services hold the addresses of host and clipboard, so a fixture has to stay where
// it was constructed and must not be copied or moved.
struct ReferFixture : PromoFixture {
    platform::RecordingHost host;
    platform::MemoryClipboard clipboard;
    Node* shortToast = nullptr;
    ReferAndEarn* screen = nullptr;
    Node* panel = nullptr;

    // The services are set before the screen is built. The toast node starts inactive, so finding
    // it active later proves that a short message was shown.
    ReferFixture() {
        engine.services().host = &host;
        engine.services().clipboard = &clipboard;
        engine.Build([&] {
            shortToast = engine.CreateRoot("Short");
            shortToast->AddComponent<platform::Text>();
            shortToast->SetActive(false);
        });
        // The manager is used through its static instance, which therefore has to exist by now;
        // the base fixture is constructed before this body runs.
        ToastManager::instance->shortmessagePanel = shortToast;
        ToastManager::instance->shorterrorTxt = shortToast->GetComponent<platform::Text>();
        screen = Add(promo::BuildReferAndEarn);
        panel = screen->node().Find("Panel");
    }

    // Shows the screen with the replies its first showing asks for.
    void Open(const std::string& summary = kSummary, const std::string& levels = R"({"status":"success","data":[]})",
              const std::string& text = R"({"status":"success","message":"Join with code ABC"})") {
        // Replies are matched by URL, so the order in which the screen sends its three requests
        // does not matter. They have to be queued before SetActive, which triggers the requests.
        transport->QueueReplyFor(GameAPIs::firstBounsAPi, Reply(summary));
        transport->QueueReplyFor(GameAPIs::referAndWinAPi, Reply(levels));
        transport->QueueReplyFor(GameAPIs::gameLinkAPi, Reply(text));
        screen->node().SetActive(true);
        Settle();
    }
    // A tab and its page share a name, so "Team" leads to both Tabs/Team and Pages/Team.
    Toggle* Tab(const std::string& name) const { return panel->Find("Tabs/" + name)->GetComponent<Toggle>(); }
    Node* Page(const std::string& name) const { return panel->Find("Pages/" + name); }
    Node* Rows(const std::string& page) const { return Page(page)->Find("List/Content"); }
    // Destroyed rows can still hang under the list for a while, so they are left out here.
    // ChildCount would include them and could report three where one row is live.
    int LiveRows(const std::string& page) const {
        int n = 0;
        for (const auto& child : Rows(page)->Children()) n += !child->IsDestroyed();
        return n;
    }
    // The index counts raw children, destroyed ones included, unlike LiveRows. The labels are
    // named after the row template and not after the data: in the ranking, Id holds the rank,
    // TodayB the game id and TotalB the prize.
    std::vector<std::string> Row(const std::string& page, int i) const {
        Node* row = Rows(page)->GetChild(i);
        return {TextAt(row, "Id"), TextAt(row, "Name"), TextAt(row, "TodayB"), TextAt(row, "TotalB")};
    }
    // Works on a tab that is currently off, since the request comes from the change to on. To load
    // the same list twice, switch to another tab in between.
    void SwitchOn(const std::string& tab, const std::string& url, const std::string& reply) {
        transport->QueueReplyFor(url, Reply(reply));
        Tab(tab)->SetIsOn(true);
        Settle();
    }
    std::string Summary(const std::string& name) const { return TextAt(panel, "Summary/" + name + "/Amount"); }
};

TEST(ReferAndEarn, FirstShowingOpensTheFirstPageAndFillsTheSummary) {
    ReferFixture f;
    f.Open();
    EXPECT_TRUE(f.Page("Invite")->ActiveSelf());
    for (const char* page : {"Team", "Ranking", "Records", "MyRecords"}) EXPECT_FALSE(f.Page(page)->ActiveSelf()) << page;
    auto sent = f.SentTo(GameAPIs::firstBounsAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PromoFixture::FieldsOf(*sent[0]), (Fields{{"userid", "17"}}));
    EXPECT_EQ(f.Summary("Total"), "120.5");
    EXPECT_EQ(f.Summary("Current"), "20");
    EXPECT_EQ(f.Summary("Yesterday"), "7");

    // The index counts pages from 0 in tab order: Invite 0, Team 1, Ranking 2, Records 3,
    // MyRecords 4. So 3 opens Records and has to close Invite, which the first showing opened.
    f.screen->OpenPopup(3);
    for (const char* page : {"Invite", "Team", "Ranking", "MyRecords"}) EXPECT_FALSE(f.Page(page)->ActiveSelf()) << page;
    EXPECT_TRUE(f.Page("Records")->ActiveSelf());
}

TEST(ReferAndEarn, SummaryThatIsNotASuccessLeavesTheLabels) {
    // Four ways to fail: a wrong status, a body that is not JSON, a success whose total is a
    // number and whose other keys are missing, and an array in place of an object. The labels keep
    // the "0" they were built with.
    for (const char* reply : {R"({"status":"error","total":"9","current":"9","yesterday":"9"})", "Error: refused",
                              R"({"status":"success","total":5})", "[]"}) {
        ReferFixture f;
        f.Open(reply);
        EXPECT_EQ(f.Summary("Total"), "0") << reply;
        EXPECT_EQ(f.Summary("Current"), "0") << reply;
    }
}

TEST(ReferAndEarn, EachListFillsItsOwnColumns) {
    ReferFixture f;
    f.Open();
    // The toggle is put off silently and the page is shown by hand, so the empty list can be seen
    // before anything is requested. The first request to the team URL is then the one SwitchOn
    // causes below.
    f.Tab("Team")->SetIsOnWithoutNotify(false);
    f.Page("Team")->SetActive(true);
    f.Frames(1);
    EXPECT_TRUE(f.Page("Team")->Find("List/Empty")->ActiveSelf()) << "an empty list says so";
    EXPECT_EQ(PromoFixture::TextAt(f.Page("Team"), "List/Empty"), "Nothing here yet");
    f.SwitchOn("Team", GameAPIs::referEarnRefreeAPi,
               R"({"status":"success","data":[{"userid":"42","name":"Asha","todays_bonus":"5","total_bonus":"40"}]})");
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::referEarnRefreeAPi)[0]), (Fields{{"userid", "17"}}));
    ASSERT_EQ(f.LiveRows("Team"), 1);
    EXPECT_EQ(f.Row("Team", 0), (std::vector<std::string>{"42", "Asha", "5", "40"}));
    EXPECT_FALSE(f.Page("Team")->Find("List/Empty")->ActiveSelf());
    EXPECT_TRUE(f.Page("Team")->ActiveSelf());

    f.SwitchOn("Ranking", GameAPIs::referEarnRankAPi,
               R"({"status":"success","data":[{"rank":"1","gameid":"42","prize":"900","name":"Bob"}]})");
    EXPECT_TRUE(f.SentTo(GameAPIs::referEarnRankAPi)[0]->fields.empty()) << "the ranking sends an empty form";
    ASSERT_EQ(f.LiveRows("Ranking"), 1);
    // The reply names Bob, yet the Name label stays empty: the ranking fills three of the four
    // labels.
    EXPECT_EQ(f.Row("Ranking", 0), (std::vector<std::string>{"1", "", "42", "900"})) << "the name keeps the template's";

    // This reply has no status at all and still fills a row. The sender goes to Id, the date to
    // Name, the amount to TodayB and the type to TotalB.
    f.SwitchOn("Records", GameAPIs::bounRecordAllAPi,
               R"({"data":[{"from_user":"42","date":"2026-12-24","amount":"12","type":"First deposit"}]})");
    ASSERT_EQ(f.LiveRows("Records"), 1);
    EXPECT_EQ(f.Row("Records", 0), (std::vector<std::string>{"42", "2026-12-24", "12", "First deposit"}));

    // No duration was chosen, so the request carries last_7_days. The columns differ from the
    // records of the previous tab: amount comes before date, and the type is not shown.
    f.SwitchOn("MyRecords", GameAPIs::sepecificRecordBounsAPi,
               R"({"status":"error","data":[{"id":"9","amount":"12","date":"2026-12-24","type":"x"}]})");
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::sepecificRecordBounsAPi)[0]),
              (Fields{{"userid", "17"}, {"duration", "last_7_days"}}));
    ASSERT_EQ(f.LiveRows("MyRecords"), 1) << "a list's status is not tested";
    EXPECT_EQ(f.Row("MyRecords", 0), (std::vector<std::string>{"9", "12", "2026-12-24", ""}));
}

TEST(ReferAndEarn, ListsEmptyOnSendAndTakeWhateverRowsArrive) {
    ReferFixture f;
    f.Open();
    f.SwitchOn("Team", GameAPIs::referEarnRefreeAPi,
               R"({"data":[{"userid":"1"},{"userid":"2","name":"B"},{}]})");
    ASSERT_EQ(f.LiveRows("Team"), 3) << "rows with missing keys are still rows";
    EXPECT_EQ(f.Row("Team", 0), (std::vector<std::string>{"1", "", "", ""}));

    struct Case {
        const char* reply;
        int rows;
    };
    // The first case starts from the three rows above and must end with none, which shows that old
    // rows go even when the reply brings no list. The last case shows that the list still fills
    // after failed replies.
    const Case cases[] = {
        {R"({"status":"success","message":"none"})", 0},
        {"Error: Couldn't connect", 0},
        {R"({"data":"broken"})", 0},
        {R"({"data":[{"userid":"7"}]})", 1},
    };
    for (const Case& c : cases) {
        // Turning Invite on turns Team off, so that SwitchOn makes a real change and sends again.
        f.Tab("Invite")->SetIsOn(true);
        f.SwitchOn("Team", GameAPIs::referEarnRefreeAPi, c.reply);
        EXPECT_EQ(f.LiveRows("Team"), c.rows) << c.reply;
    }
}

TEST(ReferAndEarn, SwitchingAListToggleOffLeavesItsList) {
    ReferFixture f;
    f.Open();
    f.SwitchOn("Team", GameAPIs::referEarnRefreeAPi, R"({"data":[{"userid":"1"},{"userid":"2"}]})");
    // Counted after the team list has loaded, so any later growth would come from switching the
    // toggle off.
    const size_t sent = f.transport->Requests().size();
    f.Tab("Invite")->SetIsOn(true);
    f.Settle();
    EXPECT_FALSE(f.Tab("Team")->IsOn());
    EXPECT_EQ(f.LiveRows("Team"), 2);
    EXPECT_EQ(f.transport->Requests().size(), sent);

    // Called by hand with a toggle that is off: nothing is sent, nothing removed.
    f.screen->RefreeRequest(*f.Tab("Team"));
    f.Settle();
    EXPECT_EQ(f.transport->Requests().size(), sent);
    EXPECT_EQ(f.LiveRows("Team"), 2);
}

TEST(ReferAndEarn, BothDurationsFillTheOwnRecordsAndTheSelectorFollows) {
    ReferFixture f;
    f.Open();
    Node* range = f.Page("MyRecords")->Find("Range");
    f.SwitchOn("MyRecords", GameAPIs::sepecificRecordBounsAPi, R"({"data":[{"id":"1"},{"id":"2"}]})");
    EXPECT_EQ(PromoFixture::TextAt(range, "Label"), "Last 7 days");
    EXPECT_FALSE(range->Find("Choices")->ActiveSelf());

    range->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_TRUE(range->Find("Choices")->ActiveSelf());
    // Choosing the other duration sends at once, so its reply is queued before the toggle is set.
    f.transport->QueueReplyFor(GameAPIs::sepecificRecordBounsAPi, PromoFixture::Reply(R"({"data":[{"id":"3"}]})"));
    range->Find("Choices/LastMonth")->GetComponent<Toggle>()->SetIsOn(true);
    f.Settle();
    auto sent = f.SentTo(GameAPIs::sepecificRecordBounsAPi);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(PromoFixture::FieldsOf(*sent[1]), (Fields{{"userid", "17"}, {"duration", "last_month"}}));
    ASSERT_EQ(f.LiveRows("MyRecords"), 1);
    // The two rows of the first reply may still be children although destroyed. The new row is
    // added last, so it is looked up from the end and not at index 0.
    EXPECT_EQ(f.Row("MyRecords", f.Rows("MyRecords")->ChildCount() - 1)[0], "3");
    EXPECT_EQ(PromoFixture::TextAt(range, "Label"), "Last month");
    EXPECT_FALSE(range->Find("Choices")->ActiveSelf());
}

TEST(ReferAndEarn, ClaimShowsTheServersAnswerAndReloadsNothing) {
    struct Case {
        const char* reply;
        bool toast, green;
        const char* text;
    };
    const Case cases[] = {
        {R"({"status":"success","message":"Referral bonus of 20 chips added to your wallet"})", true, true,
         "Referral bonus of 20 chips added to your wallet"},
        {R"({"status":"error","message":"No referral bonus to claim"})", true, false, "No referral bonus to claim"},
        {"Error: Couldn't connect", false, false, ""},
    };
    for (const Case& c : cases) {
        ReferFixture f;
        f.Open();
        // Comparing with before + 1 after the claim shows that the claim itself is the single
        // request: neither the summary nor a list is fetched again.
        const size_t before = f.transport->Requests().size();
        f.transport->QueueReplyFor(GameAPIs::referEarnClaimBounsAPi, PromoFixture::Reply(c.reply));
        f.panel->Find("Summary/Claim")->GetComponent<platform::Button>()->onClick.Invoke();
        f.Settle();
        ASSERT_EQ(f.transport->Requests().size(), before + 1) << c.reply;
        EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::referEarnClaimBounsAPi)[0]), (Fields{{"userid", "17"}}));
        EXPECT_EQ(f.toasts.Shown(), c.toast) << c.reply;
        // A failed connection shows no toast, so there is no text or colour to compare.
        if (!c.toast) continue;
        EXPECT_EQ(f.toasts.Text(), c.text);
        EXPECT_EQ(f.toasts.IsSuccess(), c.green);
    }
}

TEST(ReferAndEarn, AnotherPlayerStartsFromAnEmptyScreen) {
    ReferFixture f;
    f.Open();
    f.SwitchOn("Team", GameAPIs::referEarnRefreeAPi, R"({"data":[{"userid":"1"},{"userid":"2"}]})");
    f.screen->node().SetActive(false);
    // The player changes while the screen is hidden; the next showing has to notice the new id and
    // drop what the first player left.
    f.prefs.SetInt(GameAPIs::user_id, 18);
    // The summary reply is an error on purpose. Such a reply does not write the labels, so going
    // from "120.5" to "0" can only come from the screen's own reset.
    f.transport->QueueReplyFor(GameAPIs::firstBounsAPi, PromoFixture::Reply(R"({"status":"error"})"));
    f.transport->QueueReplyFor(GameAPIs::gameLinkAPi,
                               PromoFixture::Reply(R"({"status":"success","message":"Join with code XYZ"})"));
    f.screen->node().SetActive(true);
    f.Settle();
    EXPECT_EQ(f.LiveRows("Team"), 0);
    EXPECT_EQ(f.Summary("Total"), "0") << "the first player's figures are gone";
    EXPECT_TRUE(f.Page("Invite")->ActiveSelf());
    EXPECT_FALSE(f.Page("Team")->ActiveSelf());
    EXPECT_TRUE(f.Tab("Invite")->IsOn());
    EXPECT_FALSE(f.Tab("Team")->IsOn());
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::firstBounsAPi).back()), (Fields{{"userid", "18"}}));
    EXPECT_EQ(f.Page("Invite")->GetComponent<SocialShareing>()->GameURL, "Join with code XYZ");
}

TEST(ReferAndEarn, LevelRecordsFillTheRowsAfterTheHeader) {
    ReferFixture f;
    f.Open(kSummary, R"({"data":[{"members":"5","amount":"50"},{"members":"10","amount":"120"}]})");
    Node* levels = f.Page("Invite")->Find("Levels");
    EXPECT_FALSE(levels->GetChild(0)->GetComponent<ReferWinManager>()) << "the header is child 0";
    EXPECT_EQ(PromoFixture::TextAt(levels, "Header/Label"), "TEAM LEVELS");
    // Record k - 1 goes to child k because of the header: the first record, 5 members and 50,
    // lands in child 1. Rows without a record are hidden.
    for (int k : {1, 2}) {
        Node* row = levels->GetChild(k);
        EXPECT_TRUE(row->ActiveSelf()) << k;
        EXPECT_EQ(PromoFixture::TextAt(row, "Amount"), k == 1 ? "50" : "120");
        EXPECT_EQ(PromoFixture::TextAt(row, "Members"), k == 1 ? "5 friends" : "10 friends");
    }
    for (int k = 3; k < levels->ChildCount(); ++k) EXPECT_FALSE(levels->GetChild(k)->ActiveSelf()) << k;

    // More records than rows: the extra ones are not shown.
    ReferFixture g;
    // Builds nine records whose member counts run from 1 to 9, so the text of a row tells which
    // record it holds.
    std::string many = R"({"data":[)";
    for (int i = 1; i <= 9; ++i) many += std::string(i > 1 ? "," : "") + R"({"members":")" + std::to_string(i) + R"(","amount":"1"})";
    g.Open(kSummary, many + "]}");
    Node* rows = g.Page("Invite")->Find("Levels");
    // Six children are the header and five rows. Record 5 fills the last row, and records 6 to 9
    // have no place.
    ASSERT_EQ(rows->ChildCount(), 6);
    EXPECT_EQ(PromoFixture::TextAt(rows->GetChild(5), "Members"), "5 friends");
}

TEST(ReferAndEarn, SharingUsesTheServersTextOrTheScenesUntilItArrives) {
    ReferFixture f;
    f.transport->QueueReplyFor(GameAPIs::firstBounsAPi, PromoFixture::Reply(kSummary));
    f.transport->QueueReplyFor(GameAPIs::referAndWinAPi, PromoFixture::Reply(R"({"data":[]})"));
    // The invitation text arrives late.
    f.transport->QueueReplyFor(GameAPIs::gameLinkAPi,
                               PromoFixture::Reply(R"({"status":"success","message":"Join with code ABC"})"), 30);
    f.screen->node().SetActive(true);
    f.Frames(3);
    auto* sharing = f.Page("Invite")->GetComponent<SocialShareing>();
    // This is a copy, since GameURL is overwritten when the reply arrives and the scene's text is
    // still needed for the comparison.
    const std::string sceneText = sharing->GameURL;
    ASSERT_FALSE(sceneText.empty());
    ASSERT_EQ(f.SentTo(GameAPIs::gameLinkAPi).size(), 1u);
    // Before the invitation text arrives the scene's text is what goes out.
    f.Page("Invite")->Find("WhatsApp")->GetComponent<platform::Button>()->onClick.Invoke();
    ASSERT_EQ(f.host.shares.size(), 1u);
    EXPECT_EQ(f.host.shares[0].text, sceneText);

    // Sixty outlasts the reply's delay of 30, while the three frames above fall short of it.
    f.Settle(60);
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::gameLinkAPi)[0]), (Fields{{"userid", "17"}}));
    EXPECT_EQ(sharing->GameURL, "Join with code ABC");
    EXPECT_EQ(PromoFixture::TextAt(f.Page("Invite"), "Preview/Text"), "Join with code ABC");

    f.Page("Invite")->Find("WhatsApp")->GetComponent<platform::Button>()->onClick.Invoke();
    f.Page("Invite")->Find("Share")->GetComponent<platform::Button>()->onClick.Invoke();
    // One share from before the reply and two after it, so the new ones are at index 1 and 2.
    ASSERT_EQ(f.host.shares.size(), 3u);
    EXPECT_EQ(f.host.shares[1].target, "whatsapp");
    EXPECT_EQ(f.host.shares[1].title, "Share via");
    EXPECT_EQ(f.host.shares[1].text, "Join with code ABC");
    EXPECT_EQ(f.host.shares[2].target, "") << "the chooser, no particular app";
    EXPECT_EQ(f.host.shares[2].text, "Join with code ABC");

    f.Page("Invite")->Find("Copy")->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_EQ(f.clipboard.GetText(), "Join with code ABC");
    EXPECT_TRUE(f.shortToast->ActiveSelf());
    EXPECT_EQ(f.shortToast->GetComponent<platform::Text>()->text, "copied to clipboard");
}

TEST(ReferAndEarn, InvitationTextThatIsNotASuccessKeepsTheScenesText) {
    for (const char* reply : {R"({"status":"error","message":"Session expired"})", "Error: refused", "{}"}) {
        ReferFixture f;
        f.Open(kSummary, R"({"data":[]})", reply);
        auto* sharing = f.Page("Invite")->GetComponent<SocialShareing>();
        f.Page("Invite")->Find("Copy")->GetComponent<platform::Button>()->onClick.Invoke();
        EXPECT_NE(f.clipboard.GetText(), "Session expired") << reply;
        // This comparison alone would pass if a failed reply had overwritten GameURL too. The
        // checks around it rule that out: the error message was not copied, and the text still
        // holds the scene's words.
        EXPECT_EQ(f.clipboard.GetText(), sharing->GameURL) << reply;
        EXPECT_NE(sharing->GameURL.find("Table Stakes"), std::string::npos) << reply;
    }
}

} // namespace
} // namespace promotest
