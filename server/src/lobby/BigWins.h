#pragma once

/*
 * BigWins: the notes of the lobby's "latest win" banner.
 *
 * A settled bet whose payout reaches the setting `big_win_min_chips` (500
 * chips) becomes a note in `user_notes` (the winner's first name and the
 * initial of the last, the game, the payout), written by the settlement in
 * its own transaction and at most once per bet. The seeded notes are shown
 * only while no real win has been noted.
 */

#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

class Database;

class BigWins {
public:
    static constexpr std::int64_t kDefaultMinChips = 500;

    // Notes the bet's win when it is big enough; false on trouble.
    static bool Note(Database& database, std::int64_t userId, std::string_view game, std::int64_t payout,
                     std::int64_t betId, std::int64_t now);
    // "Asha Verma" -> "Asha V.", "asha" -> "asha"; a player without a name is "A player".
    static std::string ShortName(std::string_view name);
    // The game's name as players read it ("dragon_tiger" -> "Dragon Tiger").
    static std::string GameTitle(std::string_view game);
};

}  // namespace gameserver
