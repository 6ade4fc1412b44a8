/*
 * Copies a tournament entry's strings into the labels of its row, skipping labels the row was not
 * given.
 */
#include "promo/myTornamentListData.h"

#include "platform/ui/Text.h"

// All seven parameters are strings, so a swapped pair still compiles and shows up only as values
// in the wrong columns. An empty string blanks its label.
void myTornamentListData::SetValues(const std::string& game_name_,
                                    const std::string& start_date_,
                                    const std::string& tournament_id_,
                                    const std::string& ticket_id_,
                                    const std::string& rank_,
                                    const std::string& status_,
                                    const std::string& winning_amount_) {
    if (game_name) game_name->text = game_name_;
    if (start_date) start_date->text = start_date_;
    if (tournament_id) tournament_id->text = tournament_id_;
    if (ticket_id) ticket_id->text = ticket_id_;
    if (rank) rank->text = rank_;
    if (status) status->text = status_;
    if (winning_amount) winning_amount->text = winning_amount_;
}
