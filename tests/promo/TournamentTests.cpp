/*
 * Exercises the tournaments screen: the current list, a tournament's details with rewards and
 * ranking, registration, and the player's tickets and own tournaments. Opening a tournament stores
 * its id and asks for its details and the ranking; the rewards request depends on how the details
 * are answered. The stored id is shared state: registration sends it, and a details reply for a
 * tournament opened earlier must not replace what is shown.
 */
#include "PromoFixture.h"

#include "promo/TornamentManager.h"
#include "promo/WheelAndTournamentPanels.h"

#include <gtest/gtest.h>

namespace promotest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The player count is pasted without quotes while the other values are quoted. Passing 12
// therefore gives a JSON number, and passing it with its own quotes gives text, which one test
// uses to make a record that does not fit.
std::string DetailsOf(const std::string& id, const std::string& fee, const std::string& players,
                      const std::string& game = "Dragon Tiger") {
    return R"({"status":"success","tournament_data":{"id":")" + id + R"(","game_name":")" + game
         + R"(","register_fee":")" + fee + R"(","prize_pool":"1000","start_date":"2026-12-25 12:00 UTC",)"
         + R"("min_player":"2","max_player":"50"},"registered_players":)" + players + "}";
}

struct TournamentFixture : PromoFixture {
    TornamentManager* screen = Add(promo::BuildTournaments);
    // Per-tournament addresses end in a slash and the id, so tests append "7" to this prefix.
    const std::string details = GameAPIs::turnamentDetailesAPi + "/";
    const std::string rewards = GameAPIs::myturnamentrewardDataAPi + "/";

    TournamentFixture() {
        // The screen is shown before a test queues replies, so tests start the loads they examine
        // by calling its methods.
        screen->node().SetActive(true);
        Frames(1);
    }
    std::string Label(const std::string& path) const { return TextAt(&screen->node(), path); }
    Node* Holder(const platform::Handle<Node>& holder) const { return holder.Get(); }
    // The id of the waiting request to `url`.
    platform::RequestId WaitingFor(const std::string& url) const {
        for (auto id : transport->Waiting())
            if (transport->Find(id)->request.url == url) return id;
        // Zero stands for no match, so tests check for it before completing a request.
        return 0;
    }
};

TEST(Tournaments, ThreeCurrentTournamentsGiveThreeButtonsThatOpenTheirOwn) {
    TournamentFixture f;
    f.transport->QueueReplyFor(GameAPIs::turnamentImagesAPi,
                               PromoFixture::Reply(R"({"status":"success","games":[{"id":"7"},{"id":"8"},{"id":"12"}]})"));
    f.screen->SetCurrtentActiveTornaments();
    f.Settle();
    // The holder stays in place across reloads while its children change, so this pointer serves
    // the whole test.
    Node* holder = f.screen->tornamentsImagesHolder.Get();
    ASSERT_EQ(holder->ChildCount(), 3);
    const char* ids[] = {"7", "8", "12"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PromoFixture::TextAt(holder->GetChild(i), "Label"), "TOURNAMENT") << "the buttons look alike";
        // Since the labels are equal, the id sent is what tells the buttons apart. A handler that
        // shared one id would ask for the same tournament three times.
        holder->GetChild(i)->GetComponent<platform::Button>()->onClick.Invoke();
        EXPECT_EQ(f.screen->selectedTornamentId, ids[i]);
        EXPECT_TRUE(f.screen->mainPanel->ActiveSelf());
        EXPECT_EQ(f.SentTo(f.details + ids[i]).size(), 1u) << ids[i];
    }
    EXPECT_EQ(f.SentTo(f.details + "7").size(), 1u) << "tournament 7's details go to the details address and /7";
    // The ranking uses one address for all tournaments, so three openings add up to three requests
    // there.
    EXPECT_EQ(f.SentTo(GameAPIs::turnamentRankDataAPi).size(), 3u);

    // A refusal empties the list; a transport failure leaves it.
    f.transport->QueueReplyFor(GameAPIs::turnamentImagesAPi, PromoFixture::Unreachable());
    f.screen->SetCurrtentActiveTornaments();
    f.Settle();
    EXPECT_EQ(holder->ChildCount(), 3);
    // The refusal includes a game on purpose: the status decides, so that game must not become a
    // button.
    f.transport->QueueReplyFor(GameAPIs::turnamentImagesAPi, PromoFixture::Reply(R"({"status":"error","games":[{"id":"7"}]})"));
    f.screen->SetCurrtentActiveTornaments();
    f.Settle();
    EXPECT_EQ(holder->ChildCount(), 0);
}

TEST(Tournaments, DetailsFillBothPlacesAndTheRewardsOneRowPerRank) {
    TournamentFixture f;
    f.transport->QueueReplyFor(f.details + "7", PromoFixture::Reply(DetailsOf("7", "100", "12")));
    f.transport->QueueReplyFor(f.rewards + "7", PromoFixture::Reply(
        R"({"status":"success","rank_rewards":{"10":"5","1":"500","2":"300"}})"));
    f.transport->QueueReplyFor(GameAPIs::turnamentRankDataAPi, PromoFixture::Reply(
        R"({"status":"success","data":[{"name":"Asha","awards":"900"},{"name":"Ravi","awards":"300"}]})"));
    f.screen->OpenSelectedTornament("7");
    f.Settle();
    const std::string d = "Details/Panel/";
    // The fee "100" gains the suffix " Chips" in both places, while the prize pool is shown as it
    // came.
    EXPECT_EQ(f.Label(d + "Facts/Fee/Value"), "100 Chips");
    EXPECT_EQ(f.Label(d + "Banner/Fee"), "100 Chips");
    // The count comes from registered_players, a number beside tournament_data and not inside it,
    // and is shown as text.
    EXPECT_EQ(f.Label(d + "Facts/Players/Value"), "12");
    EXPECT_EQ(f.Label(d + "Banner/Players"), "12");
    EXPECT_EQ(f.Label(d + "Title"), "Dragon Tiger");
    EXPECT_EQ(f.Label(d + "Banner/Game"), "Dragon Tiger");
    EXPECT_EQ(f.Label(d + "Facts/Id/Value"), "7");
    EXPECT_EQ(f.Label(d + "Facts/Min/Value"), "2");
    EXPECT_EQ(f.Label(d + "Facts/Max/Value"), "50");
    EXPECT_EQ(f.Label(d + "Facts/Prize/Value"), "1000");
    EXPECT_EQ(f.Label(d + "Facts/Start/Value"), "2026-12-25 12:00 UTC");

    Node* rewardRows = f.screen->rankRewardsHolder.Get();
    ASSERT_EQ(rewardRows->ChildCount(), 3);
    // The reply lists the ranks as 10, 1, 2 and the rows must be in numeric order. Sorting them as
    // text would put 10 before 2.
    const std::pair<const char*, const char*> expected[] = {{"1", "500"}, {"2", "300"}, {"10", "5"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PromoFixture::TextAt(rewardRows->GetChild(i), "C0"), expected[i].first);
        EXPECT_EQ(PromoFixture::TextAt(rewardRows->GetChild(i), "C1"), expected[i].second);
    }
    Node* ranking = f.screen->tornamentsMainRanksHolder.Get();
    ASSERT_EQ(ranking->ChildCount(), 2);
    // The ranking records carry no rank, so the first column is the position counted from 1. The
    // name and the awards follow in C1 and C2.
    EXPECT_EQ(PromoFixture::TextAt(ranking->GetChild(0), "C0"), "1");
    EXPECT_EQ(PromoFixture::TextAt(ranking->GetChild(0), "C1"), "Asha");
    EXPECT_EQ(PromoFixture::TextAt(ranking->GetChild(1), "C0"), "2");
    EXPECT_EQ(PromoFixture::TextAt(ranking->GetChild(1), "C2"), "300");
}

TEST(Tournaments, DetailsThatDoNotFitOrFailKeepTheLabels) {
    TournamentFixture f;
    // A good load comes first so that the labels hold known values, a fee of 100 and 12 players,
    // which the later replies must not disturb.
    f.transport->QueueReplyFor(f.details + "7", PromoFixture::Reply(DetailsOf("7", "100", "12")));
    f.screen->OpenSelectedTornament("7");
    f.Settle();
    struct Case {
        std::string reply;
        bool rewardsAsked;
    };
    // The first case offers a fee of 250, so applying even part of the record would show as "250
    // Chips". A refusal still leads to a rewards request, while a record that does not fit and a
    // body that is not JSON do not.
    const Case cases[] = {
        {DetailsOf("7", "250", "\"12\""), false},  // registered_players as text: the record does not fit
        {R"({"status":"error","message":"Unknown tournament"})", true},
        {"not json", false},
    };
    for (const Case& c : cases) {
        // Earlier openings have already asked for these rewards, so the check is on the increase,
        // 1 or 0, and not on the total.
        size_t before = f.SentTo(f.rewards + "7").size();
        f.transport->QueueReplyFor(f.details + "7", PromoFixture::Reply(c.reply));
        f.screen->OpenSelectedTornament("7");
        f.Settle();
        EXPECT_EQ(f.Label("Details/Panel/Facts/Fee/Value"), "100 Chips") << c.reply;
        EXPECT_EQ(f.Label("Details/Panel/Facts/Players/Value"), "12") << c.reply;
        EXPECT_EQ(f.SentTo(f.rewards + "7").size(), before + (c.rewardsAsked ? 1 : 0)) << c.reply;
    }
}

TEST(Tournaments, ALateReplyForAnEarlierTournamentDoesNotOverwriteTheOpenedOne) {
    TournamentFixture f;
    // Both are opened before a frame runs and with no replies queued, so both details requests are
    // waiting and can be answered in a chosen order.
    f.screen->OpenSelectedTornament("7");
    f.screen->OpenSelectedTornament("8");
    f.Frames(2);
    auto seven = f.WaitingFor(f.details + "7"), eight = f.WaitingFor(f.details + "8");
    ASSERT_NE(seven, 0u);
    ASSERT_NE(eight, 0u);
    f.transport->Complete(eight, PromoFixture::Reply(DetailsOf("8", "50", "3", "Fun Target")));
    f.Frames(3);
    // Tournament 7 answers after 8 is on screen. Its details must be dropped, and its rewards must
    // not be requested either.
    f.transport->Complete(seven, PromoFixture::Reply(DetailsOf("7", "100", "12")));
    f.Frames(3);
    EXPECT_EQ(f.Label("Details/Panel/Facts/Id/Value"), "8");
    EXPECT_EQ(f.Label("Details/Panel/Banner/Game"), "Fun Target");
    EXPECT_EQ(f.Label("Details/Panel/Facts/Fee/Value"), "50 Chips");
    EXPECT_TRUE(f.SentTo(f.rewards + "7").empty());

    f.transport->QueueReplyFor(GameAPIs::turnamentRegisterAPi,
                               PromoFixture::Reply(R"({"status":"success","message":"You are registered"})"));
    // Registering sends the stored id, so an "8" in the form shows that the late reply did not
    // change the selection.
    f.screen->RegisterTornament();
    f.Settle();
    auto sent = f.SentTo(GameAPIs::turnamentRegisterAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PromoFixture::FieldsOf(*sent[0]), (Fields{{"userid", "17"}, {"tournament_id", "8"}}));
    EXPECT_EQ(f.toasts.Text(), "You are registered");
    EXPECT_TRUE(f.toasts.IsSuccess());
}

TEST(Tournaments, RefusedRegistrationShowsTheServersMessage) {
    TournamentFixture f;
    // Setting the id directly is enough to register, with no details loaded first.
    f.screen->selectedTornamentId = "7";
    f.transport->QueueReplyFor(GameAPIs::turnamentRegisterAPi,
                               PromoFixture::Reply(R"({"status":"error","message":"This tournament is full"})"));
    f.screen->RegisterTornament();
    f.Settle();
    EXPECT_EQ(f.toasts.Text(), "This tournament is full");
    EXPECT_FALSE(f.toasts.IsSuccess());
}

TEST(Tournaments, TicketsAndOwnTournamentsFillTheirRows) {
    TournamentFixture f;
    f.transport->QueueReplyFor(GameAPIs::turnamentMyTicketAPi, PromoFixture::Reply(
        R"({"status":"success","data":[{"id":"TK100001","tournament_type":"Dragon Tiger","ticket_type":"Entry",)"
        R"("collection_time":"c","expiry_time":"e","status":"Active","tournament_id":"1","userid":"17"}]})"));
    f.transport->QueueReplyFor(GameAPIs::myturnamentListAPi, PromoFixture::Reply(
        R"({"status":"success","data":[{"game_name":"Fun Target","start_date":"s","tournament_id":"2",)"
        R"("ticket_id":"TK100002","rank":"1","status":"Finished","winning_amount":"250"}]})"));
    // Both loads are started before settling, so each reply has to find its own list while the
    // other is under way.
    f.screen->ShowMytickts();
    f.screen->ShowMyTornamentList();
    f.Settle();
    EXPECT_EQ(PromoFixture::FieldsOf(*f.SentTo(GameAPIs::turnamentMyTicketAPi)[0]), (Fields{{"userid", "17"}}));
    Node* ticket = f.screen->content->GetChild(0);
    // The cells C0 to C7 follow the order of the keys in the reply. The eight values all differ,
    // so two swapped columns would be caught.
    const char* ticketTexts[] = {"TK100001", "Dragon Tiger", "Entry", "c", "e", "Active", "1", "17"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(PromoFixture::TextAt(ticket, "C" + std::to_string(i)), ticketTexts[i]);
    Node* mine = f.screen->myTornamentListHolder->GetChild(0);
    // The order is game, start, tournament id, ticket id, rank, status and winnings, again with a
    // different value in each cell.
    const char* mineTexts[] = {"Fun Target", "s", "2", "TK100002", "1", "Finished", "250"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(PromoFixture::TextAt(mine, "C" + std::to_string(i)), mineTexts[i]);
}

} // namespace
} // namespace promotest
