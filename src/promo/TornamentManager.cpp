/*
 * Sends the tournament requests to the server and turns the replies into list rows or label text.
 * Each public call goes through Send, which ties the request to one private handler; a list
 * handler empties its container and builds new rows from a template. Opening a tournament stores
 * its id in selectedTornamentId, which details and rewards replies are later checked against. A
 * details reply leads on to the rewards request, and a successful registration asks for the
 * details again, so it refreshes both.
 */
#include "promo/TornamentManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "promo/MyTickData.h"
#include "promo/TornamentData.h"
#include "promo/TornamentDeatilsRank.h"
#include "promo/myTornamentListData.h"
#include "shell/ToastManager.h"

#include <algorithm>
#include <charconv>

namespace {

// Looks at the start of the text only: "Error: timeout" counts as a failure, while a JSON reply
// with "Error:" further in does not.
bool IsTransportFailure(const std::string& response) { return response.rfind("Error:", 0) == 0; }

// A label that was not supplied is skipped, so a scene may leave some of the facts out.
void Put(const platform::Handle<platform::Text>& label, const std::string& text) {
    if (label) label->text = text;
}

void Empty(platform::Engine& engine, platform::Node* container) {
    if (!container) return;
    for (int i = 0; i < container->ChildCount(); ++i) engine.Destroy(container->GetChild(i));
}

// Rank keys in numeric order ("2" before "10"); others after them as text.
bool RankBefore(const std::string& a, const std::string& b) {
    // The whole key must be a number: "10" gives 10, but "1st" gives -1 because parsing stops
    // before the end. An empty key, or one too large for long long, also gives -1.
    auto number = [](const std::string& s) {
        long long value = 0;
        auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
        return !s.empty() && error == std::errc() && end == s.data() + s.size() ? value : -1;
    };
    long long x = number(a), y = number(b);
    // When just one key is a number, that one comes first: "2" against "gold" compares 2 with -1
    // and returns true.
    if ((x < 0) != (y < 0)) return x >= 0;
    // Equal values fall back to text, so "gold" precedes "silver" (both -1) and "01" precedes "1".
    // Different keys therefore never tie, and the sort order is fixed.
    return x != y ? x < y : a < b;
}

} // namespace

// Each request gets its own channel, so a reply reaches the handler it was sent with. forId is
// copied into the callback and keeps the id as it was at sending, even if the selection changes
// before the reply comes.
void TornamentManager::Send(Form form, std::string url, Handler handler, std::string forId) {
    auto channel = ServerRequestHelper::Create();
    platform::Handle<TornamentManager> self(this);
    // Subscribed before the request goes out, so no reply can arrive unheard. The handle drops a
    // reply that comes after this screen is gone.
    channel->OnRequestComplete.Subscribe([self, handler, forId](std::string response, ServerRequestHelper::Tag) {
        if (self) (self.Get()->*handler)(response, forId);
    });
    channel->SendRequestToServer(std::move(form), std::move(url), this);
}

// Returns null when the template or the container is missing; the handlers test for that and move
// on to the next entry.
platform::Node* TornamentManager::Row(const Template& make, platform::Node* container) {
    if (!make || !container) return nullptr;
    return engine().Build([&] { return make(*container); });
}

// The order matters: the reply is parsed before the container is emptied, so unreadable text keeps
// the old rows. A readable reply with a status other than "success" still clears them, leaving an
// empty list.
std::optional<TornamentManager::MainTornamentData> TornamentManager::ListReply(const std::string& response,
                                                                               platform::Node* container) {
    if (IsTransportFailure(response)) return std::nullopt;
    auto reply = platform::FromJson<MainTornamentData>(response);
    if (!reply) return std::nullopt;
    Empty(engine(), container);
    if (reply->status != "success") return std::nullopt;
    return reply;
}

void TornamentManager::SetCurrtentActiveTornaments() {
    Send(Form(), GameAPIs::turnamentImagesAPi, &TornamentManager::OnCurrent);
}

// This list comes in the reply's games, while the other lists read data. An entry without a game
// name keeps the text its template gave the button.
void TornamentManager::OnCurrent(const std::string& response, const std::string&) {
    auto reply = ListReply(response, tornamentsImagesHolder.Get());
    if (!reply) return;
    for (const auto& entry : reply->games) {
        platform::Node* button = Row(tornamentButton, tornamentsImagesHolder.Get());
        auto* pressable = button ? button->GetComponent<platform::Button>() : nullptr;
        // Without a Button component the entry could not be opened, so it gets neither texts nor a
        // click handler.
        if (!pressable) continue;
        // Each button names its tournament: the game, then prize, start and fee.
        if (platform::Node* label = button->Find("Label"))
            if (auto* text = label->GetComponent<platform::Text>(); text && !entry.game_name.empty())
                text->text = entry.game_name;
        if (platform::Node* facts = button->Find("Facts"))
            if (auto* text = facts->GetComponent<platform::Text>())
                text->text = "Prize " + entry.prize_pool + "  \u00b7  Starts " + entry.start_date + "  \u00b7  Fee " +
                             entry.register_fee;
        platform::Handle<TornamentManager> self(this);
        // The id is copied because the reply it comes from is gone once this handler returns.
        pressable->onClick.Subscribe([self, id = entry.id] {
            if (self) self->OpenSelectedTornament(id);
        });
    }
}

// The selection is stored before the requests go out, since their replies are compared with it.
// The panel opens at once and fills as the replies arrive. The ranking request carries no id,
// because that list does not depend on the chosen tournament.
void TornamentManager::OpenSelectedTornament(std::string id) {
    selectedTornamentId = std::move(id);
    if (mainPanel) mainPanel->SetActive(true);
    Send(Form(), GameAPIs::turnamentRankDataAPi, &TornamentManager::OnRanking);
    Send(Form(), GameAPIs::turnamentDetailesAPi + "/" + selectedTornamentId, &TornamentManager::OnDetails,
         selectedTornamentId);
}

void TornamentManager::OnRanking(const std::string& response, const std::string&) {
    auto reply = ListReply(response, tornamentsMainRanksHolder.Get());
    if (!reply) return;
    // Numbers follow the order of the reply, not the record's rank field, and advance only when a
    // row could be filled, so the shown numbers have no gaps.
    int counter = 0;
    for (const Data& record : reply->data) {
        platform::Node* row = Row(rankRow, tornamentsMainRanksHolder.Get());
        if (auto* values = row ? row->GetComponent<TornamentData>() : nullptr)
            values->SetValues(std::to_string(++counter), record.name, record.awards);
    }
}

void TornamentManager::OnDetails(const std::string& response, const std::string& forId) {
    if (IsTransportFailure(response)) return;
    // A slow reply for a tournament opened earlier changes nothing.
    if (forId != selectedTornamentId) return;
    auto reply = platform::FromJson<TournamentResponse>(response);
    if (!reply) return;
    // Any other status leaves the labels as they were, yet the rewards request below is still
    // sent.
    if (reply->status == "success") {
        const TournamentData& t = reply->tournament_data;
        const std::string players = std::to_string(reply->registered_players);
        const std::string fee = t.register_fee + " Chips";
        Put(GameName, t.game_name);
        Put(GameName2, t.game_name);
        Put(startDate, t.start_date);
        Put(tornamentId, t.id);
        Put(prizePool, t.prize_pool);
        Put(registerPlayers, players);
        Put(registerFee, fee);
        Put(startDate2, t.start_date);
        Put(prizePool2, t.prize_pool);
        Put(registerPlayers2, players);
        Put(registerFee2, fee);
        Put(minPaleyr, t.min_player);
        Put(maxPaleyr, t.max_player);
    }
    Send(Form(), GameAPIs::myturnamentrewardDataAPi + "/" + selectedTornamentId, &TornamentManager::OnRewards,
         selectedTornamentId);
}

void TornamentManager::OnRewards(const std::string& response, const std::string& forId) {
    if (IsTransportFailure(response) || forId != selectedTornamentId) return;
    auto reply = platform::FromJson<RankRewards>(response);
    if (!reply) return;
    // Emptied only after the reply has proved current and readable, so a late or broken one keeps
    // the rows on screen.
    Empty(engine(), rankRewardsHolder.Get());
    if (reply->status != "success") return;
    std::vector<std::string> ranks;
    for (const auto& [rank, reward] : reply->rank_rewards) ranks.push_back(rank);
    // The map orders its keys as text, which puts "10" before "2"; sorting with RankBefore gives
    // 1, 2, 10.
    std::sort(ranks.begin(), ranks.end(), RankBefore);
    for (const std::string& rank : ranks) {
        platform::Node* row = Row(rewardRow, rankRewardsHolder.Get());
        if (auto* values = row ? row->GetComponent<TornamentDeatilsRank>() : nullptr)
            values->SetValues(rank, reply->rank_rewards[rank]);
    }
}

// The form names the tournament selected at the moment of the call.
void TornamentManager::RegisterTornament() {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("tournament_id", selectedTornamentId);
    Send(std::move(form), GameAPIs::turnamentRegisterAPi, &TornamentManager::OnRegister);
}

void TornamentManager::OnRegister(const std::string& response, const std::string&) {
    if (IsTransportFailure(response)) return;
    auto reply = platform::FromJson<MainTornamentData>(response);
    if (!reply) return;
    // Both outcomes show the server's message; the second argument tells whether it succeeded.
    ToastManager::Error(reply->message, reply->status == "success");
    // The panel shows the count with the new player in it.
    if (reply->status == "success" && !selectedTornamentId.empty())
        Send(Form(), GameAPIs::turnamentDetailesAPi + "/" + selectedTornamentId, &TornamentManager::OnDetails,
             selectedTornamentId);
}

void TornamentManager::ShowMytickts() {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    Send(std::move(form), GameAPIs::turnamentMyTicketAPi, &TornamentManager::OnTickets);
}

void TornamentManager::OnTickets(const std::string& response, const std::string&) {
    auto reply = ListReply(response, content.Get());
    if (!reply) return;
    for (const Data& r : reply->data) {
        platform::Node* row = Row(ticketRow, content.Get());
        // The values go in the order of the ticket page's columns, from ticket id to player.
        if (auto* values = row ? row->GetComponent<MyTickData>() : nullptr)
            values->SetValues(r.id, r.tournament_type, r.ticket_type, r.collection_time, r.expiry_time, r.status,
                              r.tournament_id, r.userid);
    }
}

void TornamentManager::ShowMyTornamentList() {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    Send(std::move(form), GameAPIs::myturnamentListAPi, &TornamentManager::OnMyTornaments);
}

void TornamentManager::OnMyTornaments(const std::string& response, const std::string&) {
    auto reply = ListReply(response, myTornamentListHolder.Get());
    if (!reply) return;
    for (const Data& r : reply->data) {
        platform::Node* row = Row(myTornamentRow, myTornamentListHolder.Get());
        // Same column order as the player's own tournaments page, from game to amount won.
        if (auto* values = row ? row->GetComponent<myTornamentListData>() : nullptr)
            values->SetValues(r.game_name, r.start_date, r.tournament_id, r.ticket_id, r.rank, r.status,
                              r.winning_amount);
    }
}
