/*
 * Serves a player's betting history for one game and, in development mode, moves the server's
 * clock. HistoryRounds resolves the acting player, checks the fields, catches the game up, picks a
 * page of round ids and then loads each round with that player's bets. DevClock advances time and
 * then lets every registered game act on it. The helpers in the unnamed namespace parse form text
 * strictly, refusing malformed input instead of guessing. Amounts stay in integer hundredths until
 * they are formatted for the reply.
 */
#include "games/GameEndpoints.h"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/RoundRunner.h"
#include "games/Rounds.h"
#include "http/Form.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// Checks only the form of the name: 1 to 32 characters, lower-case letters and underscores. A
// well-formed name of a game that does not exist passes and simply finds no bets.
bool IsGameName(std::string_view name)
{
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

std::optional<std::int64_t> RoundIdField(const Form& form, std::string_view name)
{
    const std::string* text = form.Find(name);
    // A missing bound becomes the largest id, so the query's `round_id < ?3` starts from the
    // newest round.
    if (!text || text->empty())
        return std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The end check refuses trailing text: "12a" parses as 12 but stops before the "a". Overflow
    // shows up in `failure`, and negative ids are refused too.
    if (failure != std::errc() || end != text->data() + text->size() || value < 0)
        return std::nullopt;
    return value;
}

// "12", "2.5", "0.001": seconds with up to three decimals, as milliseconds.
std::optional<std::int64_t> Milliseconds(std::string_view text)
{
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // Refuses ".5", "5." and "1.2345". Ten whole digits at most keep the value near 10^13 ms, far
    // inside 64 bits, so the arithmetic below cannot overflow.
    if (whole.empty() || whole.size() > 10 || fraction.size() > 3 || (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    std::int64_t ms = 0;
    for (char c : whole) {
        if (c < '0' || c > '9')
            return std::nullopt;
        ms = ms * 10 + (c - '0');
    }
    ms *= 1000;
    // The first decimal is worth 100 ms, the next 10, the last 1. "2.5" gives 2000 + 5 × 100 =
    // 2500, and "0.001" gives 1.
    std::int64_t scale = 100;
    for (char c : fraction) {
        if (c < '0' || c > '9')
            return std::nullopt;
        ms += (c - '0') * scale;
        scale /= 10;
    }
    return ms;
}

// A choice a game stores as a JSON object (Aviator's targets and cash-out)
// is listed as that object; any other choice as its text.
Reply::Json ChoiceValue(const std::string& text)
{
    // Text that happens to be valid JSON but no object stays text: a choice "7" is listed as the
    // string "7", not as a number.
    Reply::Json parsed = Reply::Json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : Reply::Json(text);
}

}  // namespace

Reply GameEndpoints::HistoryRounds(const ServerContext& server, Database& database, const Form& form)
{
    // The answer holds either the player to act for or a refusal, which is passed on unchanged
    // before anything else is read.
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    const std::string* game = form.Find("game");
    if (!game || !IsGameName(*game))
        return Reply::Refusal("Unknown game");
    auto before = RoundIdField(form, "before");
    if (!before)
        return Reply::Refusal("Round id must be a number");
    // Only games registered with RoundRunner are caught up here; the rounds of any other game are
    // listed as they stand.
    if (const RoundGame* known = RoundRunner::Find(*game); known && !RoundRunner::CatchUp(server, database, *known))
        return Reply::ServerTrouble();

    std::vector<std::int64_t> ids;
    {
        // DISTINCT makes the limit count rounds, not bets, so several bets in one round use one
        // place. The strict `<` lets a client pass the lowest id it received as `before` and get
        // the next page without overlap. The ids are gathered in their own block, so this
        // statement is gone before the queries below run.
        Statement query = database.Prepare(
            "SELECT DISTINCT round_id FROM game_bets WHERE user_id = ?1 AND game = ?2 AND round_id < ?3 "
            "ORDER BY round_id DESC LIMIT ?4");
        query.Bind(1, player.id).Bind(2, *game).Bind(3, *before).Bind(4, static_cast<std::int64_t>(kHistoryRounds));
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                break;
            if (step == Statement::Result::Error)
                return Reply::ServerTrouble();
            ids.push_back(query.Int(0));
        }
    }

    Reply::Json rounds = Reply::Json::array();
    for (std::int64_t id : ids) {
        Round round;
        // A bet whose round has no row is answered as trouble too, so a history is never returned
        // with a round silently left out.
        if (Rounds::Find(database, *game, id, round) != Statement::Result::Row)
            return Reply::ServerTrouble();
        Reply::Json bets = Reply::Json::array();
        std::int64_t staked = 0;
        std::int64_t paid = 0;
        Statement query = database.Prepare(
            "SELECT id, choice, stake, payout, state, stake_ledger_id, payout_ledger_id, stake_bonus, stake_wallet, "
            "stake_winning FROM game_bets "
            "WHERE user_id = ?1 AND game = ?2 AND round_id = ?3 ORDER BY id");
        query.Bind(1, player.id).Bind(2, *game).Bind(3, id);
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                break;
            if (step == Statement::Result::Error)
                return Reply::ServerTrouble();
            // Columns are read by position, so a change to the SELECT list must be matched here
            // and in the object below. Totals cover this player's bets only: stakes of 1000 and
            // 250 make 1250 hundredths.
            staked += query.Int(2);
            paid += query.Int(3);
            Reply::Json bet = {{"id", query.Int(0)},
                               {"choice", ChoiceValue(query.Text(1))},
                               {"amount", Money::FormatHundredths(query.Int(2))},
                               {"payout", Money::FormatHundredths(query.Int(3))},
                               {"state", query.Text(4)},
                               {"stake_ledger_id", query.IsNull(5) ? Reply::Json() : Reply::Json(query.Int(5))},
                               {"payout_ledger_id", query.IsNull(6) ? Reply::Json() : Reply::Json(query.Int(6))},
                               {"stake_from", {{"bonus", Money::FormatHundredths(query.Int(7))},
                                               {"wallet", Money::FormatHundredths(query.Int(8))},
                                               {"winning_wallet", Money::FormatHundredths(query.Int(9))}}}};
            bets.push_back(std::move(bet));
        }
        Reply::Json result;
        if (round.result) {
            // A result that is not valid JSON is shown as its stored text; a round without one
            // shows null.
            result = Reply::Json::parse(*round.result, nullptr, false);
            if (result.is_discarded())
                result = *round.result;
        }
        rounds.push_back({{"round_id", round.id},
                          {"starts_at", round.startsAt},
                          // An Aviator period's end follows from its crash point:
                          // no end is shown before the result is public.
                          {"ends_at", round.Drawn() ? Reply::Json(round.endsAt) : Reply::Json()},
                          {"hash", round.hash},
                          {"seed", round.PublicSeed()},
                          {"result", std::move(result)},
                          {"settled", round.settledAt.has_value()},
                          {"amount", Money::FormatHundredths(staked)},
                          {"payout", Money::FormatHundredths(paid)},
                          {"bets", std::move(bets)}});
    }
    return Reply::Success("Rounds loaded").With("game", *game).With("data", std::move(rounds));
}

Reply GameEndpoints::DevClock(const ServerContext& server, Database& database, const Form& form)
{
    // Checked before the form is read, so outside development mode the clock cannot be moved
    // through this endpoint.
    if (!server.config.developmentMode)
        return Reply::Refusal("This feature is not available");
    const std::string* text = form.Find("advance");
    auto step = text ? Milliseconds(*text) : std::nullopt;
    // Zero parses, as in "0" or "0.000", but is refused here along with missing and malformed
    // text.
    if (!step || *step <= 0)
        return Reply::Refusal("Advance by a positive number of seconds");
    // The clock must move first, because the catch-up decides from the current time which rounds
    // are due. If the catch-up then fails, the clock stays advanced, so repeating the request
    // moves it again.
    server.clock->Advance(*step);
    if (!RoundRunner::CatchUpAll(server, database))
        return Reply::ServerTrouble();
    return Reply::Success("Clock advanced")
        .With("now", server.NowMilliseconds())
        .With("advanced", server.clock->Advanced());
}

}  // namespace gameserver
