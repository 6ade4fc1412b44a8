#pragma once
// TornamentManager: the tournament screens. It lists the current tournaments
// as buttons, opens a tournament's detail panel (details, the overall ranking
// and one TornamentDeatilsRank row per rank reward), registers the player
// for the opened tournament, and lists the player's tickets and own
// tournaments. The server runs the tournaments; the screen lists what it
// gets and forwards the registration, whose outcome is the server's message.
//
// A details or rewards reply fills the panel only when its tournament is
// still the selected one, so the panel always shows the tournament that a
// registration would name.
//
// Scene-supplied: the panel, containers, labels and templates below.

#include "net/ServerRequestHelper.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {
class Node;
class Text;
}

class TornamentManager : public platform::Behaviour {
public:
    struct games {
        std::string id, game_name, game_id, start_date, register_fee, prize_pool;
        JSON_FIELDS(games, id, game_name, game_id, start_date, register_fee, prize_pool)
    };
    struct Data {
        std::string id, name, awards, game_name, game_id, userid, tournament_id, tournament_type, ticket_type,
            ticket_id, expiry_time, rank, start_date, status, collection_time, registered_players, winning_amount;
        JSON_FIELDS(Data, id, name, awards, game_name, game_id, userid, tournament_id, tournament_type, ticket_type,
                    ticket_id, expiry_time, rank, start_date, status, collection_time, registered_players,
                    winning_amount)
    };
    struct MainTornamentData {
        std::string status, message;
        std::vector<Data> data;
        std::vector<struct games> games;
        JSON_FIELDS(MainTornamentData, status, message, data, games)
    };
    struct TournamentData {
        std::string id, game_name, game_id, register_fee, prize_pool, start_date, end_date, min_player, max_player,
            rank, award, date, status;
        JSON_FIELDS(TournamentData, id, game_name, game_id, register_fee, prize_pool, start_date, end_date, min_player,
                    max_player, rank, award, date, status)
    };
    struct TournamentResponse {
        std::string status;
        TournamentData tournament_data;
        int64_t registered_players = 0;
        JSON_FIELDS(TournamentResponse, status, tournament_data, registered_players)
    };
    struct RankRewards {
        std::string status;
        std::map<std::string, std::string> rank_rewards;
        JSON_FIELDS(RankRewards, status, rank_rewards)
    };
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    platform::Handle<platform::Node> mainPanel, tornamentsImagesHolder, tornamentsMainRanksHolder,
        myTornamentListHolder, content, rankRewardsHolder;
    Template tornamentButton, rankRow, ticketRow, myTornamentRow, rewardRow;
    std::string selectedTornamentId;
    platform::Handle<platform::Text> GameName, GameName2, startDate, startDate2, tornamentId, prizePool, prizePool2,
        registerPlayers, registerPlayers2, registerFee, registerFee2, minPaleyr, maxPaleyr, myTickets;

    void SetCurrtentActiveTornaments();
    void OpenSelectedTornament(std::string id);
    void RegisterTornament();
    void ShowMytickts();
    void ShowMyTornamentList();

private:
    using Handler = void (TornamentManager::*)(const std::string& response, const std::string& forId);
    void Send(Form form, std::string url, Handler handler, std::string forId = "");
    void OnCurrent(const std::string& response, const std::string&);
    void OnRanking(const std::string& response, const std::string&);
    void OnDetails(const std::string& response, const std::string& forId);
    void OnRewards(const std::string& response, const std::string& forId);
    void OnRegister(const std::string& response, const std::string&);
    void OnTickets(const std::string& response, const std::string&);
    void OnMyTornaments(const std::string& response, const std::string&);
    // The mapped list reply after emptying its container, or nothing (a
    // transport failure leaves the list as it was).
    std::optional<MainTornamentData> ListReply(const std::string& response, platform::Node* container);
    platform::Node* Row(const Template& make, platform::Node* container);
};
