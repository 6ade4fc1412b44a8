/*
 * Checks the popup that moves chips between the wallet and the safe. Its safeOrFreez value picks
 * the direction: 0 posts to walletToFreezAPi, 1 to freezToWalletAPi. A test opens the popup, types
 * an amount, queues a reply where it needs one, presses Save and runs frames, then inspects the
 * requests, the toast or whether the popup is still shown. Showing the popup resets it, so typing
 * has to follow Open.
 */
#include "wallet/WalletFixture.h"

#include <gtest/gtest.h>

namespace wallettest {
namespace {

using platform::Button;

// Invokes the button's listeners directly, so no pointer input is simulated. The name must lead to
// a node under the panel that carries a Button.
void Click(Node* panel, const char* name) { panel->Find(name)->GetComponent<Button>()->onClick.Invoke(); }

struct SafeFixture : WalletFixture {
    SafePopup* popup = nullptr;
    Node* panel = nullptr;
    SafeFixture() {
        f_prefs();
        popup = AddSafe();
        panel = popup->node().Find("Panel");
    }
    void f_prefs() { prefs.SetInt(GameAPIs::user_id, 17); }
    void Open() {
        popup->node().SetActive(true);
        engine.Frame(1.0 / 60);
    }
    void Type(const std::string& text) { popup->amount->SetText(text); }
    std::string Label() const { return popup->saveText->text; }
};

// Only blankness is tested before sending: spaces count as blank, while 0 and -5 go out as the
// typed text.
TEST(SafePopup, BlankAmountIsRefusedAndAnyTypedAmountIsSentAsTyped) {
    struct Case {
        const char* typed;
        bool sent;
    };
    const Case cases[] = {{"", false}, {"   ", false}, {"0", true}, {"250", true}, {"-5", true}};
    for (const auto& c : cases) {
        SafeFixture f;
        f.Open();
        f.Type(c.typed);
        Click(f.panel, "Save");
        // One frame is enough for the request to be recorded; no reply is needed here.
        f.engine.Frame(1.0 / 60);
        auto sent = f.SentTo(GameAPIs::walletToFreezAPi);
        if (!c.sent) {
            EXPECT_TRUE(sent.empty()) << c.typed;
            EXPECT_TRUE(f.toasts.Shown()) << c.typed;
            EXPECT_EQ(f.toasts.Text(), "Enter Correct Amount ");
            EXPECT_FALSE(f.toasts.IsSuccess());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.typed;
        ASSERT_EQ(sent[0]->fields.size(), 2u);
        EXPECT_EQ(sent[0]->fields[0].name, "userid");
        EXPECT_EQ(sent[0]->fields[0].value, "17");
        EXPECT_EQ(sent[0]->fields[1].name, "amount");
        EXPECT_EQ(sent[0]->fields[1].value, c.typed);
        EXPECT_FALSE(f.toasts.Shown());
    }
}

TEST(SafePopup, EveryShowResetsToIntoTheSafe) {
    SafeFixture f;
    f.Open();
    Click(f.panel, "Out");
    EXPECT_EQ(f.popup->safeOrFreez, 1);
    EXPECT_EQ(f.Label(), "Take Out");
    EXPECT_FALSE(f.popup->safearrow->ActiveSelf());
    EXPECT_TRUE(f.popup->outarrow->ActiveSelf());
    f.Type("40");
    f.transport->QueueReply(HttpResponse::Success(R"({"status":"success","message":"Moved 40 to your wallet"})"));
    Click(f.panel, "Save");
    f.Settle();
    ASSERT_EQ(f.SentTo(GameAPIs::freezToWalletAPi).size(), 1u);
    EXPECT_FALSE(f.popup->node().ActiveSelf());

    int callbacks = 0;
    // Subscribed after the first show, so the count covers only the reopening.
    f.popup->enableCallback.Subscribe([&] { ++callbacks; });
    f.Open();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(f.popup->safeOrFreez, 0);
    EXPECT_EQ(f.Label(), "Save");
    EXPECT_TRUE(f.popup->safearrow->ActiveSelf());
    EXPECT_FALSE(f.popup->outarrow->ActiveSelf());
    EXPECT_EQ(f.popup->amount->GetText(), "");
    EXPECT_EQ(f.popup->amount->contentType, platform::InputField::ContentType::IntegerNumber);
    f.Type("40");
    Click(f.panel, "Save");
    f.engine.Frame(1.0 / 60);
    EXPECT_EQ(f.SentTo(GameAPIs::walletToFreezAPi).size(), 1u);
    // Still the one request from the first half: the second Save went the other way because the
    // direction was reset.
    EXPECT_EQ(f.SentTo(GameAPIs::freezToWalletAPi).size(), 1u);
}

// An answer from the server closes the popup whether its status is success or error; the status
// only picks the toast's colour. The 500 reply is treated like a lost connection even though its
// body says success, so the popup stays open.
TEST(SafePopup, RepliesToastAndCloseButTransportFailuresDoNothing) {
    struct Case {
        const char* label;
        HttpResponse reply;
        bool toast, green, closes;
        const char* text;
    };
    const Case cases[] = {
        {"success", HttpResponse::Success(R"({"status":"success","message":"Moved"})"), true, true, true, "Moved"},
        {"refusal", HttpResponse::Success(R"({"status":"error","message":"Not enough chips"})"), true, false, true,
         "Not enough chips"},
        {"server error", HttpResponse::HttpError(500, R"({"status":"success","message":"Moved"})"), false, false,
         false, ""},
        {"connection failure", HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"), false, false,
         false, ""},
    };
    for (const auto& c : cases) {
        SafeFixture f;
        // A move of 5 into the safe would turn 10 and 5 into 5 and 10, so an update made locally
        // on success would be caught below.
        GameAPIs::AddUserChips(10);
        GameAPIs::AddUserFreezChips(5);
        f.Open();
        f.Type("5");
        f.transport->QueueReply(c.reply);
        Click(f.panel, "Save");
        f.Settle();
        EXPECT_EQ(f.toasts.Shown(), c.toast) << c.label;
        if (c.toast) {
            EXPECT_EQ(f.toasts.Text(), c.text) << c.label;
            EXPECT_EQ(f.toasts.IsSuccess(), c.green) << c.label;
        }
        EXPECT_EQ(f.popup->node().ActiveSelf(), !c.closes) << c.label;
        // Balances change only through wallet loads.
        EXPECT_FLOAT_EQ(GameAPIs::GetUserChips(), 10.f) << c.label;
        EXPECT_EQ(GameAPIs::GetUserFreezChips(), 5) << c.label;
    }
}

} // namespace
} // namespace wallettest
