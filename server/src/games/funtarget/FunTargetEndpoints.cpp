/*
 * Answers the Fun Target requests: each handler turns a form and the server's clock into a Reply
 * and keeps no state between calls, since rounds and bets live in the database. Handlers that
 * report drawn numbers or winnings run CatchUp first and then read, while PlaceBet and TotalBets
 * have Rounds::Ensure supply the current round. The handlers that serve one player resolve who is
 * acting before anything else. Money is handled in hundredths of a chip and becomes text only in
 * the answer.
 */
#include "games/funtarget/FunTargetEndpoints.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Bets.h"
#include "games/Contributions.h"
#include "games/RoundRunner.h"
#include "games/Rounds.h"
#include "games/funtarget/FunTargetGame.h"
#include "http/Form.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

const FunTargetGame& Game() { return FunTargetGame::Instance(); }

// Reads the clock anew at each call, so two calls in one handler may fall on either side of a
// minute. PlaceBet takes a single reading instead, because it needs the id and the offset of the
// same round.
std::int64_t CurrentRound(const ServerContext& server)
{
    return Game().Times().RoundAt(server.NowMilliseconds());
}

bool CatchUp(const ServerContext& server, Database& database)
{
    return RoundRunner::CatchUp(server, database, Game());
}

// "HH:mm:ss" of the local time of day at `ms` since the epoch.
std::string TimeOfDay(std::int64_t ms)
{
    // Rounds down for times before the epoch too: -1 ms gives -((1 + 999) / 1000) = -1, the second
    // that contains it, where plain division would give 0.
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
    std::tm local{};
    // localtime_r fills the caller's own tm, so handlers on several threads do not share the
    // static buffer of localtime.
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The choice text of a number field: exactly one digit.
std::optional<std::string> Number(const std::string* text)
{
    // The exact length refuses "07", "+7" and " 7" as well as empty text, so each number has a
    // single spelling, the same one in which a drawn result is stored.
    if (!text || text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '9')
        return std::nullopt;
    return *text;
}

Reply::Json RoundKeys(const Round& round)
{
    // Pairs that begin with a text make this a JSON object and not an array, which lets ShowResult
    // walk its keys and Results add win_number to it.
    return {{"round_id", round.id}, {"hash", round.hash}, {"seed", round.PublicSeed()}};
}

}  // namespace

Reply FunTargetEndpoints::Timer(const ServerContext& server, Database&, const Form&)
{
    // One reading serves both the text and the server time, so the two cannot fall in different
    // seconds.
    const std::int64_t ms = server.NowMilliseconds();
    return Reply::Bare(TimeOfDay(ms)).ServerTime(ms);
}

Reply FunTargetEndpoints::ShowResult(const ServerContext& server, Database& database, const Form&)
{
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    Round round;
    // The round before the current one is the latest whose minute is over, so a number already
    // drawn for the running round cannot come out here. Done means there is no such row, which is
    // an ordinary refusal, while Error is a failure of the database.
    auto found = Rounds::Find(database, Game().Name(), CurrentRound(server) - 1, round);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done || !round.result)
        return Reply::Refusal("No round has ended yet");
    Reply reply = Reply::Success("Result loaded").With("number", *round.result);
    Reply::Json keys = RoundKeys(round);
    // Puts the round's keys at the top level of the reply, beside number, where Results nests them
    // in each entry.
    for (auto& [key, value] : keys.items())
        reply.With(key.c_str(), value);
    return reply;
}

Reply FunTargetEndpoints::Results(const ServerContext& server, Database& database, const Form&)
{
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    // The current round may be drawn already; its number stays hidden until
    // its minute ends, when the wheel shows it.
    auto rounds = Rounds::LatestDrawn(database, Game().Name(), kLastResults + 1);
    if (!rounds)
        return Reply::ServerTrouble();
    std::int64_t now = server.NowMilliseconds();
    Reply::Json results = Reply::Json::array();
    for (const Round& round : *rounds) {
        // One row more than needed was asked for, so hiding the running round still leaves ten.
        // With no gaps, at 56 s into round 120 the rows are 120 to 110 and 120 is skipped; at 30 s
        // they are 119 to 109 and the size test drops 109.
        if (round.endsAt > now || results.size() == static_cast<std::size_t>(kLastResults))
            continue;
        Reply::Json entry = RoundKeys(round);
        // Relies on LatestDrawn giving only rounds that have a result, as it is read without a
        // test.
        entry["win_number"] = *round.result;
        results.push_back(std::move(entry));
    }
    return Reply::Success("Results loaded").With("results", std::move(results));
}

Reply FunTargetEndpoints::HotCold(const ServerContext& server, Database& database, const Form&)
{
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    auto rounds = Rounds::LatestDrawn(database, Game().Name(), kHotColdRounds + 1);
    if (!rounds)
        return Reply::ServerTrouble();
    std::int64_t now = server.NowMilliseconds();
    Reply::Json numbers = Reply::Json::array();
    std::array<std::int64_t, 10> counts{};
    for (const Round& round : *rounds) {
        // The current round's number stays hidden until its minute ends.
        if (round.endsAt > now || numbers.size() == static_cast<std::size_t>(kHotColdRounds))
            continue;
        const std::string& number = *round.result;
        // The digit indexes the ten counters, so a result of another form is left out of both the
        // counts and the list.
        if (number.size() != 1 || number[0] < '0' || number[0] > '9')
            continue;
        ++counts[static_cast<std::size_t>(number[0] - '0')];
        numbers.push_back({{"round_id", round.id}, {"number", number}});
    }
    // Most drawn first for hot, least drawn first for cold; a tie goes to the
    // smaller number. Nothing is hot or cold before any round has ended.
    std::array<int, 10> order{};
    for (int i = 0; i < 10; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // The order starts as 0 to 9 and the sort is stable, so equal counts keep the smaller number
    // first without a test for it.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    Reply::Json hot = Reply::Json::array(), cold = Reply::Json::array();
    if (!numbers.empty()) {
        for (int i = 0; i < kHotColdShown; ++i)
            hot.push_back(std::to_string(order[static_cast<std::size_t>(i)]));
        // The order now comes from the hot sort, so ties need the explicit a < b. If 7 was drawn
        // once and nothing else, hot is 7 and 0; sorting 7, 0, 1, ... again puts 0 and 1 first and
        // 7 last, so cold is 0 and 1.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return counts[static_cast<std::size_t>(a)] < counts[static_cast<std::size_t>(b)]
                || (counts[static_cast<std::size_t>(a)] == counts[static_cast<std::size_t>(b)] && a < b);
        });
        for (int i = 0; i < kHotColdShown; ++i)
            cold.push_back(std::to_string(order[static_cast<std::size_t>(i)]));
    }
    return Reply::Success("Numbers loaded")
        .With("numbers", std::move(numbers))
        .With("counts", Reply::Json(counts))
        .With("hot", std::move(hot))
        .With("cold", std::move(cold));
}

Reply FunTargetEndpoints::PlaceBet(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    // Checked ahead of the bet, because AddFromBet runs only after the stake is taken, too late to
    // refuse the request.
    if (auto refusal = Contributions::CheckBetField(form))
        return *refusal;

    auto number = Number(form.Find("number"));
    if (!number)
        return Reply::Refusal("Choose a number from 0 to 9");
    const std::string* amountText = form.Find("amount");
    auto amount = amountText ? Money::ParseWholeChips(*amountText) : std::nullopt;
    if (!amount)
        return Reply::Refusal("Enter a whole amount of chips");

    RoundTimes times = Game().Times();
    // The round id and the offset into it come from this one reading, so a bet cannot be timed
    // against one round and booked in another. The limit is exclusive: with drawAtMs at 55,000, a
    // bet 54,999 ms into the minute goes on and one at 55,000 is refused.
    std::int64_t now = server.NowMilliseconds();
    std::int64_t roundId = times.RoundAt(now);
    if (now - times.StartOf(roundId) >= times.drawAtMs)
        return Reply::Refusal("Betting is closed");
    // The round must exist before a bet refers to it, even if the runner has not made it yet. The
    // three times are its start, its end (the start of the next round) and its draw.
    auto round = Rounds::Ensure(server, database, Game().Name(), roundId, times.StartOf(roundId),
                                times.StartOf(roundId + 1), times.StartOf(roundId) + times.drawAtMs);
    if (!round)
        return Reply::ServerTrouble();

    // The stake goes in as hundredths, the unit of the limits, so 25 chips become 2,500. A refusal
    // from Place is passed on unchanged.
    auto placed = Bets::Place(server, database, Game().Name(), roundId, player.id, *number,
                              *amount * Money::kHundredthsPerChip, FunTargetGame::Limits(database));
    if (auto* refusal = std::get_if<Reply>(&placed))
        return *refusal;
    const PlacedBet& bet = std::get<PlacedBet>(placed);
    Reply reply = Reply::Success("Bet placed")
        .With("bet_id", bet.id)
        .With("round_id", roundId)
        .With("hash", round->hash);
    // Comes after Place has succeeded, so a refused bet adds no contribution. It is handed the
    // reply that is being built.
    Contributions::AddFromBet(server, database, form, Game().Name(), roundId, player.id, reply);
    return Balances::Name(reply, bet.balances);
}

Reply FunTargetEndpoints::TotalBets(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    std::int64_t roundId = CurrentRound(server);
    // The round's commitment, shown while its betting is open.
    RoundTimes times = Game().Times();
    auto round = Rounds::Ensure(server, database, Game().Name(), roundId, times.StartOf(roundId),
                                times.StartOf(roundId + 1), times.StartOf(roundId) + times.drawAtMs);
    if (!round)
        return Reply::ServerTrouble();
    // SUM over no rows is NULL, which COALESCE turns into 0. An aggregate without GROUP BY yields
    // one row even for a player with no bets, so anything but Row is a failure.
    Statement query = database.Prepare(
        "SELECT COALESCE(SUM(stake), 0), COUNT(*) FROM game_bets WHERE game = ?1 AND round_id = ?2 AND user_id = ?3");
    query.Bind(1, Game().Name()).Bind(2, roundId).Bind(3, player.id);
    if (query.Step() != Statement::Result::Row)
        return Reply::ServerTrouble();
    return Reply::Success("Bets loaded")
        .With("total_bet_amount", Money::FormatHundredths(query.Int(0)))
        .With("total_bet_count", std::to_string(query.Int(1)))
        .With("round_id", roundId)
        .With("hash", round->hash);
}

Reply FunTargetEndpoints::WinBets(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();

    // Stays -1 until a round of this game has settled. The sum below then finds no bets, and the
    // answer is winnings of 0 with round_id -1, not a refusal.
    std::int64_t roundId = -1;
    {
        // Picks the game's newest settled round whether or not this player bet in it, so a player
        // who sat it out gets 0 and not an older win. The enclosing block ends this statement
        // before the next one is prepared.
        Statement latest = database.Prepare(
            "SELECT round_id FROM game_rounds WHERE game = ?1 AND settled_at IS NOT NULL "
            "ORDER BY round_id DESC LIMIT 1");
        latest.Bind(1, Game().Name());
        auto step = latest.Step();
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        if (step == Statement::Result::Row)
            roundId = latest.Int(0);
    }
    Statement query = database.Prepare(
        "SELECT COALESCE(SUM(payout), 0) FROM game_bets WHERE game = ?1 AND round_id = ?2 AND user_id = ?3");
    query.Bind(1, Game().Name()).Bind(2, roundId).Bind(3, player.id);
    if (query.Step() != Statement::Result::Row)
        return Reply::ServerTrouble();
    return Reply::Success("Winnings loaded")
        .With("win_bets", Money::FormatHundredths(query.Int(0)))
        .With("round_id", roundId);
}

}  // namespace gameserver
