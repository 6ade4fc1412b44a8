/*
 * Checks the history panel: which list a show or a toggle loads, how the reply becomes rows, and
 * how each state is coloured. A test queues a reply for a list's address, shows the veil or
 * switches a toggle on, settles, and then reads the rows through Listed. Showing the veil loads
 * deposits; switching the withdrawal toggle on replaces them. Replies are matched by address, so
 * the two lists can be answered at different speeds.
 */
#include "wallet/WalletFixture.h"

#include "platform/ui/Toggle.h"
#include "wallet/HistoryManager.h"
#include "wallet/HistoryObject.h"
#include "wallet/ShopPanels.h"

#include <gtest/gtest.h>

namespace wallettest {
namespace {

using platform::Color;

// The user id is saved before the panel is built, so that its requests carry it. Rows are looked
// up afresh on each call, since a reload replaces them.
struct HistoryFixture : WalletFixture {
    HistoryManager* history = nullptr;
    Node* veil = nullptr;

    HistoryFixture() {
        prefs.SetInt(GameAPIs::user_id, 42);
        engine.Build([&] {
            menu = engine.CreateRoot("Menu");
            history = wallet::BuildHistoryPanel(*menu, kit);
        });
        veil = &history->node();
    }
    Node* Rows() const { return veil->Find("Panel/List/Rows"); }
    // The live rows (destroyed ones leave at the end of the frame).
    std::vector<HistoryObject*> Listed() {
        engine.Frame(1.0 / 60);
        std::vector<HistoryObject*> rows;
        for (int i = 0; i < Rows()->ChildCount(); ++i) rows.push_back(Rows()->GetChild(i)->GetComponent<HistoryObject>());
        return rows;
    }
    platform::Toggle& Deposits() const { return *history->depositToggle; }
    platform::Toggle& Withdrawals() const { return *history->withdrawToggle; }
};

// Paid and paid differ only in case, so the second row shows that the colour lookup is
// case-sensitive.
const char* kDeposits = R"({"status":"success","data":[
    {"amount":"550","date":"2026-12-25 10:00:00","tid":"t-1","status":"Paid"},
    {"amount":"100","date":"2026-12-24 09:00:00","tid":"t-2","status":"paid"},
    {"amount":"200","date":"2026-12-23 08:00:00","tid":"t-3","status":"Pending"}]})";

TEST(HistoryManager, ShowingTheScreenListsDepositsNumberedInOrderWithStateColours) {
    HistoryFixture f;
    f.transport->QueueReplyFor(GameAPIs::depositeHistoryAPi, HttpResponse::Success(kDeposits));
    f.veil->SetActive(true);
    f.Settle();
    auto sent = f.SentTo(GameAPIs::depositeHistoryAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->fields.at(0).name, "userid");
    EXPECT_EQ(sent[0]->fields.at(0).value, "42");
    auto rows = f.Listed();
    ASSERT_EQ(rows.size(), 3u);
    // A state outside the colour table leaves the row in its template colour; here that is the
    // lower-case paid.
    const Color templateColour = UiKit::kPale;
    const Color expected[] = {Color{0, 1, 0, 1}, templateColour, Color{1, 0.92156863f, 0.015686275f, 1}};
    for (size_t i = 0; i < 3; ++i) {
        // Numbers count from 1 in reply order: index 1 gives number 2 and id t-2.
        EXPECT_EQ(rows[i]->number->text, std::to_string(i + 1));
        EXPECT_EQ(rows[i]->id->text, "t-" + std::to_string(i + 1));
        EXPECT_EQ(rows[i]->status->color, expected[i]) << rows[i]->status->text;
    }
    EXPECT_EQ(rows[0]->amount->text, "550");
    EXPECT_EQ(rows[0]->date->text, "2026-12-25 10:00:00");
    EXPECT_EQ(rows[1]->status->text, "paid");
}

// States are matched on exact case and spelling: Paid gives green, PAID gives no colour. An empty
// optional means the row keeps the colour it has.
TEST(HistoryObject, StateColoursFollowTheTable) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, yellow{1, 0.92156863f, 0.015686275f, 1};
    struct Case {
        const char* state;
        std::optional<Color> colour;
    };
    const Case cases[] = {{"Hold", yellow},   {"Pending", yellow},       {"Proccessing", yellow}, {"Paid", green},
                          {"Failed", red},    {"PAYMENT_ERROR", red},    {"Rejected", red},       {"PAID", std::nullopt},
                          {"", std::nullopt}, {"Processing", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(HistoryObject::StateColour(c.state), c.colour) << c.state;
}

TEST(HistoryManager, WithdrawalsReadTheirStateUnderStaus) {
    HistoryFixture f;
    f.veil->SetActive(true);
    f.Settle();
    f.transport->QueueReplyFor(GameAPIs::widDrawHistoryAPi, HttpResponse::Success(R"({"status":"success","data":[
        {"amount":"400","date":"d1","id":"7","staus":"Rejected"},
        {"amount":"300","date":"d2","id":"6","status":"Paid"}]})"));
    // The toggles exclude each other: switching this one on switches the deposit toggle off and
    // starts the withdrawal load.
    f.Withdrawals().SetIsOn(true);
    EXPECT_FALSE(f.Deposits().IsOn());
    f.Settle();
    auto rows = f.Listed();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->status->text, "Rejected");
    EXPECT_EQ(rows[0]->status->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(rows[0]->id->text, "7");
    // This record has its state under status, which the withdrawal list does not read, so the text
    // is empty and the colour stays the template's.
    EXPECT_EQ(rows[1]->status->text, "");
    EXPECT_EQ(rows[1]->status->color, UiKit::kPale);
}

TEST(HistoryManager, RefusalsAndFailuresLeaveTheListEmpty) {
    struct Case {
        const char* what;
        HttpResponse reply;
    };
    // The first reply has a record in data, yet no row may appear because its status is error. The
    // last is valid JSON, but an array instead of an object.
    const Case cases[] = {
        {"not success", HttpResponse::Success(R"({"status":"error","message":"Session expired","data":[{"amount":"1"}]})")},
        {"no data", HttpResponse::Success(R"({"status":"success"})")},
        {"transport failure", HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused")},
        {"not a record", HttpResponse::Success("[1,2]")},
    };
    for (const Case& c : cases) {
        HistoryFixture f;
        f.transport->QueueReplyFor(GameAPIs::depositeHistoryAPi, HttpResponse::Success(kDeposits));
        f.veil->SetActive(true);
        f.Settle();
        // Three rows must be there first; otherwise an empty list at the end would not prove that
        // the switch cleared it.
        ASSERT_EQ(f.Listed().size(), 3u);
        f.transport->QueueReplyFor(GameAPIs::widDrawHistoryAPi, c.reply);
        f.Withdrawals().SetIsOn(true);
        f.Settle();
        EXPECT_TRUE(f.Listed().empty()) << c.what;
    }
}

TEST(HistoryManager, ALateReplyOfTheOtherListIsIgnored) {
    HistoryFixture f;
    // The deposit reply takes longer than the withdrawal reply that follows it.
    f.transport->QueueReplyFor(GameAPIs::depositeHistoryAPi, HttpResponse::Success(kDeposits), 12);
    f.transport->QueueReplyFor(GameAPIs::widDrawHistoryAPi,
                               HttpResponse::Success(R"({"status":"success","data":[{"amount":"400","id":"7","staus":"Pending"}]})"));
    f.veil->SetActive(true);
    f.engine.Frame(1.0 / 60);
    f.Withdrawals().SetIsOn(true);
    // Long enough for the 12-frame deposit reply to arrive as well. A single row, from the
    // withdrawals, shows that the late reply added nothing.
    f.Settle(40);
    auto rows = f.Listed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id->text, "7");

    // The deposit toggle went off when the withdrawal toggle came on: that
    // switch loaded nothing, and the list stays as it is.
    EXPECT_FALSE(f.Deposits().IsOn());
    EXPECT_EQ(f.transport->Requests().size(), 2u);
    // Calling the handler with a toggle that is off must neither clear the rows nor send a third
    // request.
    f.history->ShowDepositeHistory(f.Deposits());
    EXPECT_EQ(f.Listed().size(), 1u);
    EXPECT_EQ(f.transport->Requests().size(), 2u);
}

} // namespace
} // namespace wallettest
