/*
 * Drives the withdrawal panel through its confirm button and a queued transport, checking which
 * popup a stored phone binding opens and what a confirmation sends. The fixture builds the menu
 * once; a test then stores the binding, opens the popup, types an amount and confirms. Settle has
 * to run before requests, toasts or panel state are inspected.
 */
#include "wallet/WalletFixture.h"

#include "wallet/ShopPanels.h"
#include "wallet/WithDrawManager.h"

#include <gtest/gtest.h>

namespace wallettest {
namespace {

struct WithDrawFixture : WalletFixture {
    WithDrawManager* manager = nullptr;
    Node* bind = nullptr;
    Node* panel = nullptr;

    WithDrawFixture() {
        prefs.SetString(GameAPIs::user_Phone, "9876543210");
        // The bind popup is created before BuildWithdrawPanel because its handle is passed in. It
        // starts inactive, so finding it active later shows that OpenPopup turned it on.
        engine.Build([&] {
            menu = engine.CreateRoot("Menu");
            bind = menu->CreateChild("BindPhone");
            bind->SetActive(false);
            manager = wallet::BuildWithdrawPanel(*menu, kit, platform::Handle<Node>(bind));
        });
        panel = menu->Find("Withdraw");
    }
    void Confirm() { panel->Find("Panel/Confirm")->GetComponent<platform::Button>()->onClick.Invoke(); }
};

TEST(WithDrawManager, OnlyABoundPhoneOpensTheWithdrawalPanel) {
    struct Case {
        const char* what;
        int stored;  // -1: never written
        bool bindShown, panelShown;
    };
    const Case cases[] = {{"never written", -1, true, false}, {"unbound", 0, true, false}, {"bound", 1, false, true},
                          {"anything else", 2, false, false}};
    for (const Case& c : cases) {
        WithDrawFixture f;
        // A negative value leaves the key unwritten, which exercises the default read. The fresh
        // fixture per case keeps one case's binding out of the next.
        if (c.stored >= 0) f.prefs.SetInt(GameAPIs::phoneBinding_Done, c.stored);
        // A stale amount proves that OpenPopup empties the field in all four cases, even when the
        // withdrawal panel stays hidden.
        f.manager->amounttxt->SetText("77");
        f.manager->OpenPopup();
        EXPECT_EQ(f.bind->ActiveSelf(), c.bindShown) << c.what;
        EXPECT_EQ(f.panel->ActiveSelf(), c.panelShown) << c.what;
        EXPECT_EQ(f.manager->amounttxt->GetText(), "") << c.what;
    }
}

TEST(WithDrawManager, TheAmountIsSentAsTypedAndAnyReplyClosesThePanel) {
    WithDrawFixture f;
    f.prefs.SetInt(GameAPIs::phoneBinding_Done, 1);
    f.manager->OpenPopup();
    f.Confirm();  // empty: nothing
    f.Settle();
    EXPECT_TRUE(f.SentTo(GameAPIs::withDrawAPi).empty());

    // A transport failure keeps the panel and the amount.
    f.manager->amounttxt->SetText("0");
    f.transport->QueueReplyFor(GameAPIs::withDrawAPi, HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "x"));
    f.Confirm();
    f.Settle();
    // Once more with its key when no answer came; that too goes unanswered.
    auto sent = f.SentTo(GameAPIs::withDrawAPi);
    // Only one failure is queued, yet two requests go out. The assertion stops the test here
    // because the lines below index into the list.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[0]->fields.size(), 2u);
    EXPECT_EQ(sent[0]->fields[0].name, "phone");
    EXPECT_EQ(sent[0]->fields[0].value, "9876543210");
    EXPECT_EQ(sent[0]->fields[1].name, "amount");
    // Zero is sent unchanged: of the amounts tried here, only the empty field is held back, and
    // the server's reply decides about the rest.
    EXPECT_EQ(sent[0]->fields[1].value, "0");
    EXPECT_TRUE(f.panel->ActiveSelf());
    EXPECT_EQ(f.manager->amounttxt->GetText(), "0");
    EXPECT_FALSE(f.toasts.Shown());

    // A refusal closes the panel and empties the amount, like a success.
    f.transport->QueueReplyFor(GameAPIs::withDrawAPi,
                               HttpResponse::Success(R"({"status":"error","message":"The smallest withdrawal is 100 chips"})"));
    f.Confirm();
    f.Settle();
    EXPECT_EQ(f.toasts.Text(), "The smallest withdrawal is 100 chips");
    EXPECT_FALSE(f.toasts.IsSuccess());
    EXPECT_FALSE(f.panel->ActiveSelf());
    EXPECT_EQ(f.manager->amounttxt->GetText(), "");

    // The refusal closed the panel, so it is reopened before the success reply is tried.
    f.manager->OpenPopup();
    f.manager->amounttxt->SetText("500");
    f.transport->QueueReplyFor(GameAPIs::withDrawAPi,
                               HttpResponse::Success(R"({"status":"success","message":"Withdrawal requested"})"));
    f.Confirm();
    f.Settle();
    EXPECT_TRUE(f.toasts.IsSuccess());
    EXPECT_FALSE(f.panel->ActiveSelf());
}

} // namespace
} // namespace wallettest
