/*
 * Serves the wheel's prizes and credits the one a player reports, at most once per interval. Win
 * checks the amount against Prizes, takes the player's spin, credits the bonus balance with a
 * ledger row and commits last, so an early failure commits none of it. Values and Win both read
 * the setting at each request, so an edited prize list applies to both.
 */
#include "promo/SpinWheel.h"

#include <algorithm>
#include <string>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "http/Reply.h"
#include "promo/PromoDays.h"
#include "wallet/Ledger.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

constexpr const char* kDefaultPrizes = "10,20,50,100,5,200,25,500";

// A missing, malformed or non-positive setting falls back to the default, so a bad value does not
// remove the wait between spins.
std::int64_t IntervalSeconds(Database& database)
{
    std::string text = PromoDays::Setting(database, "spin.interval_seconds", "");
    auto value = Money::ParseWholeChips(text);
    return value && *value > 0 ? *value : SpinWheel::kDefaultIntervalSeconds;
}

}  // namespace

std::vector<std::int64_t> SpinWheel::Prizes(Database& database)
{
    std::string text = PromoDays::Setting(database, "spin.prizes", kDefaultPrizes);
    std::vector<std::int64_t> prizes;
    std::size_t begin = 0;
    // For 10,20 the pieces start at 0 and 3, then begin becomes 6, past the length of 5, and the
    // loop ends.
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos)
            end = text.size();
        if (auto prize = Money::ParseWholeChips(std::string_view(text).substr(begin, end - begin)))
            prizes.push_back(*prize);
        begin = end + 1;
    }
    return prizes;
}

Reply SpinWheel::Values(const ServerContext&, Database& database, const Form&)
{
    Reply::Json sectors = Reply::Json::array();
    std::int64_t index = 0;
    for (std::int64_t prize : Prizes(database))
        sectors.push_back({{"id", std::to_string(++index)}, {"amount", std::to_string(prize)}});
    return Reply::Success("Spin the wheel").With("data", std::move(sectors));
}

Reply SpinWheel::Win(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    const std::string* amountText = form.Find("amount");
    auto amount = amountText ? Money::ParseWholeChips(*amountText) : std::nullopt;
    std::vector<std::int64_t> prizes = Prizes(database);
    if (!amount || std::find(prizes.begin(), prizes.end(), *amount) == prizes.end())
        return Reply::Refusal("This is not a prize of the wheel");

    std::int64_t now = server.Now();
    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    // A first spin inserts the row; later ones update it only if the last win is at least one
    // interval old. With 10800 seconds, a win at 1000 allows the next from 11800, as 11800 - 10800
    // = 1000.
    Statement take = database.Prepare(
        "INSERT INTO spin_players(user_id, last_win_at) VALUES(?1, ?2) ON CONFLICT(user_id) DO UPDATE "
        "SET last_win_at = excluded.last_win_at WHERE spin_players.last_win_at <= ?3");
    take.Bind(1, player.id).Bind(2, now).Bind(3, now - IntervalSeconds(database));
    if (!take.Run())
        return Reply::ServerTrouble();
    // Zero means the WHERE held the update back. Read the count before another write replaces it.
    if (database.Changes() == 0)
        return Reply::Refusal("Your next free spin is not ready yet");
    std::int64_t hundredths = *amount * Money::kHundredthsPerChip;
    // A prize of 0 writes no credit or ledger row, but the commit below still uses up the spin.
    if (hundredths > 0) {
        Statement credit = database.Prepare("UPDATE users SET bonus = bonus + ?2 WHERE id = ?1 RETURNING bonus");
        credit.Bind(1, player.id).Bind(2, hundredths);
        if (credit.Step() != Statement::Result::Row)
            return Reply::ServerTrouble();
        std::int64_t after = credit.Int(0);
        if (credit.Step() != Statement::Result::Done
            || !Ledger::Record(database, player.id, "bonus", hundredths, after, "bonus wheel prize", now))
            return Reply::ServerTrouble();
    }
    if (!transaction.Commit())
        return Reply::ServerTrouble();
    return Reply::Success("Spin prize of " + std::to_string(*amount) + " chips added to your bonus balance");
}

}  // namespace gameserver
