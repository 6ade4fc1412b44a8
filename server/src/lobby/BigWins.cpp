#include "lobby/BigWins.h"

#include <optional>
#include <vector>

#include "db/Database.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

std::int64_t MinHundredths(Database& database)
{
    Statement query = database.Prepare("SELECT value FROM settings WHERE key = 'big_win_min_chips'");
    std::optional<std::int64_t> chips;
    if (query.Step() == Statement::Result::Row)
        chips = Money::ParseWholeChips(query.Text(0));
    return (chips ? *chips : BigWins::kDefaultMinChips) * Money::kHundredthsPerChip;
}

}  // namespace

std::string BigWins::ShortName(std::string_view name)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < name.size()) {
        std::size_t end = name.find(' ', at);
        if (end == std::string_view::npos)
            end = name.size();
        if (end > at)
            words.push_back(name.substr(at, end - at));
        at = end + 1;
    }
    if (words.empty())
        return "A player";
    std::string text(words.front());
    if (words.size() > 1) {
        // The initial is the whole first UTF-8 character of the last word.
        std::string_view last = words.back();
        std::size_t length = 1;
        while (length < last.size() && (static_cast<unsigned char>(last[length]) & 0xC0) == 0x80)
            ++length;
        text += ' ';
        text += last.substr(0, length);
        text += '.';
    }
    return text;
}

std::string BigWins::GameTitle(std::string_view game)
{
    static constexpr struct {
        std::string_view game, title;
    } kTitles[] = {{"dragon_tiger", "Dragon Tiger"}, {"fun_target", "Fun Target"}, {"aviator", "Aviator"}};
    for (const auto& entry : kTitles)
        if (entry.game == game)
            return std::string(entry.title);
    return std::string(game);
}

bool BigWins::Note(Database& database, std::int64_t userId, std::string_view game, std::int64_t payout,
                   std::int64_t betId, std::int64_t now)
{
    if (payout <= 0 || payout < MinHundredths(database))
        return true;
    Statement name = database.Prepare("SELECT name FROM users WHERE id = ?1");
    name.Bind(1, userId);
    if (name.Step() != Statement::Result::Row)
        return false;
    Statement insert = database.Prepare(
        "INSERT INTO user_notes(sort_order, name, game, amount, created_at, bet_id) VALUES(0, ?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(bet_id) DO NOTHING");
    insert.Bind(1, ShortName(name.Text(0))).Bind(2, GameTitle(game)).Bind(3, payout).Bind(4, now).Bind(5, betId);
    return insert.Run();
}

}  // namespace gameserver
