#pragma once
// myTornamentListData: a row of the tournaments the player has entered.
// Each label a row is given shows its text; the row writes nothing else.
//
// Scene-supplied: the labels game_name, start_date, tournament_id, ticket_id, rank, status, winning_amount.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class myTornamentListData : public platform::Behaviour {
public:
    platform::Handle<platform::Text> game_name, start_date, tournament_id, ticket_id, rank, status, winning_amount;

    void SetValues(const std::string& game_name_,
                   const std::string& start_date_,
                   const std::string& tournament_id_,
                   const std::string& ticket_id_,
                   const std::string& rank_,
                   const std::string& status_,
                   const std::string& winning_amount_);
};
