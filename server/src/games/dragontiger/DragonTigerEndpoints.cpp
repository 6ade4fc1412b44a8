/*
 * Answers Dragon Tiger's requests: the server's time, past results, the round under way, and
 * placing or cancelling bets. A round's id is worked out from the clock through the game's
 * RoundTimes, and handlers that read rounds or change bets first call RoundRunner::CatchUp so that
 * the stored rounds match that clock. The betting handlers settle who is acting before anything
 * else, leave the change itself to Bets and send the resulting balances back in the reply.
 * Database trouble ends in ServerTrouble, a request that breaks a rule in a Refusal.
 */
#include "games/dragontiger/DragonTigerEndpoints.h"

#include <charconv>
#include <ctime>
#include <string>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Bets.h"
#include "games/Contributions.h"
#include "games/RoundRunner.h"
#include "games/Rounds.h"
#include "games/dragontiger/DragonTigerGame.h"
#include "http/Form.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

const DragonTigerGame& Game() { return DragonTigerGame::Instance(); }

// Formats in the server's local time zone. localtime_r fills the caller's own struct, so requests
// on several threads don't share a buffer.
std::string TimeOfDay(std::int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Takes the time since the round's start. Each bound belongs to the later phase, so the very
// millisecond betting closes is already "Winning", in step with the check in PlaceBet.
const char* PhaseAt(std::int64_t offsetMs)
{
    if (offsetMs < DragonTigerGame::kBettingOpensMs)
        return "Waiting";
    if (offsetMs < DragonTigerGame::kBettingClosesMs)
        return "Betting";
    return "Winning";
}

}  // namespace

Reply DragonTigerEndpoints::Timer(const ServerContext& server, Database&, const Form&)
{
    const std::int64_t ms = server.NowMilliseconds();
    // Rounds down to the whole second on both sides of zero: 1999 ms gives 1, and -1 ms gives -((1
    // + 999) / 1000) = -1, where plain division would give 0.
    return Reply::Bare(TimeOfDay(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000))).ServerTime(ms);
}

Reply DragonTigerEndpoints::Results(const ServerContext& server, Database& database, const Form&)
{
    if (!RoundRunner::CatchUp(server, database, Game()))
        return Reply::ServerTrouble();
    auto rounds = Rounds::LatestDrawn(database, DragonTigerGame::kName, kPreviousResults);
    if (!rounds)
        return Reply::ServerTrouble();
    Reply::Json results = Reply::Json::array();
    for (const Round& round : *rounds) {
        DragonTigerResult result;
        // A round whose stored result can't be parsed is left out, so the list may be shorter than
        // kPreviousResults.
        if (!DragonTigerGame::ParseResult(*round.result, result))
            continue;
        results.push_back({{"id", std::to_string(round.id)}, {"win_card", result.winner}});
    }
    RoundTimes times = Game().Times();
    std::int64_t current = times.RoundAt(server.NowMilliseconds());
    Round now;
    // CatchUp has just succeeded, so a missing row for the current round counts as trouble too,
    // not only a failed query.
    if (Rounds::Find(database, DragonTigerGame::kName, current, now) != Statement::Result::Row)
        return Reply::ServerTrouble();
    // The id and hash sent here belong to the round under way, not to one of the listed results.
    return Reply::Success("Results loaded")
        .With("results", std::move(results))
        .With("round_id", now.id)
        .With("hash", now.hash);
}

Reply DragonTigerEndpoints::Road(const ServerContext& server, Database& database, const Form&)
{
    if (!RoundRunner::CatchUp(server, database, Game()))
        return Reply::ServerTrouble();
    auto rounds = Rounds::LatestDrawn(database, DragonTigerGame::kName, kRoadRounds);
    if (!rounds)
        return Reply::ServerTrouble();
    Reply::Json results = Reply::Json::array();
    std::int64_t dragon = 0, tiger = 0, tie = 0;
    // Walks the rounds in the reverse of the order Results sends them in.
    for (auto round = rounds->rbegin(); round != rounds->rend(); ++round) {
        DragonTigerResult result;
        // A skipped round enters neither the list nor the counts, so the three counts always add
        // up to the length of the list. A winner other than "Dragon" or "Tiger" is counted as a
        // tie.
        if (!DragonTigerGame::ParseResult(*round->result, result))
            continue;
        (result.winner == "Dragon" ? dragon : result.winner == "Tiger" ? tiger : tie) += 1;
        results.push_back({{"id", std::to_string(round->id)}, {"win_card", result.winner}});
    }
    return Reply::Success("Road loaded")
        .With("results", std::move(results))
        .With("dragon", dragon)
        .With("tiger", tiger)
        .With("tie", tie);
}

Reply DragonTigerEndpoints::ShowCard(const ServerContext& server, Database& database, const Form&)
{
    if (!RoundRunner::CatchUp(server, database, Game()))
        return Reply::ServerTrouble();
    // The round whose betting closed last: the current one once it is past
    // second 20, else the one before.
    RoundTimes times = Game().Times();
    std::int64_t now = server.NowMilliseconds();
    std::int64_t id = times.RoundAt(now);
    // With the close at second 20, a request 19.999 s into round 50 is answered with round 49, and
    // one at 20 s with round 50 itself.
    if (now - times.StartOf(id) < DragonTigerGame::kBettingClosesMs)
        --id;
    Round round;
    auto found = Rounds::Find(database, DragonTigerGame::kName, id, round);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    DragonTigerResult result;
    // Covers both a round that has no row and one that is stored but not drawn. The test for a
    // result must come before it is dereferenced.
    if (found == Statement::Result::Done || !round.result || !DragonTigerGame::ParseResult(*round.result, result))
        return Reply::Refusal("No cards have been drawn yet");
    return Reply::Success("Cards drawn")
        .With("dragon_card_id", result.dragonCard)
        .With("tiger_card_id", result.tigerCard)
        .With("win_card", result.winner)
        .With("round_id", round.id)
        .With("hash", round.hash)
        .With("seed", round.PublicSeed());
}

Reply DragonTigerEndpoints::PlaceBet(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    // Checked before the bet is placed, so a bad contribution field refuses the whole request
    // while no stake has been taken.
    if (auto refusal = Contributions::CheckBetField(form))
        return *refusal;

    const std::string* card = form.Find("card");
    if (!card || !DragonTigerGame::IsSide(*card))
        return Reply::Refusal("Choose Dragon, Tie or Tiger");
    std::string text;
    if (auto refusal = form.Read("amount", FieldKind::Amount, text))
        return Reply::Refusal(*refusal);
    // Parsing and the zero check are separate so that each gets its own message: text that is not
    // a whole number of chips fails here, "0" just below.
    auto chips = Money::ParseWholeChips(text);
    if (!chips)
        return Reply::Refusal("Enter a whole amount of chips");
    if (*chips == 0)
        return Reply::Refusal("Enter an amount greater than 0");

    RoundTimes times = Game().Times();
    std::int64_t now = server.NowMilliseconds();
    std::int64_t id = times.RoundAt(now);
    std::int64_t offset = now - times.StartOf(id);
    // The opening millisecond is accepted and the closing one refused. `id` and `offset` come from
    // the same clock reading, so the bet goes to the round whose window was checked.
    if (offset < DragonTigerGame::kBettingOpensMs || offset >= DragonTigerGame::kBettingClosesMs)
        return Reply::Refusal("Betting is closed");
    if (!RoundRunner::CatchUp(server, database, Game()))
        return Reply::ServerTrouble();

    // The player enters chips but stakes are kept in hundredths, so 25 chips are passed on as
    // 2500.
    auto placed = Bets::Place(server, database, DragonTigerGame::kName, id, player.id, *card,
                              *chips * Money::kHundredthsPerChip, DragonTigerGame::Limits(database));
    if (auto* refusal = std::get_if<Reply>(&placed))
        return *refusal;
    const PlacedBet& bet = std::get<PlacedBet>(placed);
    Reply reply = Reply::Success("Bet placed")
        .With("bet_id", bet.id)
        .With("round_id", id);
    // Runs only once the bet stands; from here on the request is answered as a success, with the
    // balances added last.
    Contributions::AddFromBet(server, database, form, DragonTigerGame::kName, id, player.id, reply);
    return Balances::Name(reply, bet.balances);
}

Reply DragonTigerEndpoints::CancelBet(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    const std::string* text = form.Find("bet_id");
    std::int64_t betId = 0;
    // At most 18 characters keeps the number below 10^18, so it can't overflow 64 bits. Comparing
    // the end pointer refuses text with anything after the digits, such as "12a", and text with no
    // number at all; "-5" parses but falls to the sign check.
    if (!text || text->empty() || text->size() > 18
        || std::from_chars(text->data(), text->data() + text->size(), betId).ptr != text->data() + text->size()
        || betId <= 0)
        return Reply::Refusal("You have no such bet");
    if (!RoundRunner::CatchUp(server, database, Game()))
        return Reply::ServerTrouble();
    // The player's id goes along with the bet's, since the bet id is simply what the client sent.
    auto cancelled = Bets::Cancel(server, database, DragonTigerGame::kName, betId, player.id);
    if (auto* refusal = std::get_if<Reply>(&cancelled))
        return *refusal;
    Reply reply = Reply::Success("Bet cancelled").With("bet_id", betId);
    return Balances::Name(reply, std::get<BalanceSet>(cancelled));
}

// Changes nothing and reads nothing; rounds move on through CatchUp, so the caller just gets a
// success with an empty message.
Reply DragonTigerEndpoints::UpdatePeriod(const ServerContext&, Database&, const Form&)
{
    return Reply::Success("");
}

Reply DragonTigerEndpoints::CurrentRound(const ServerContext& server, Database& database, const Form&)
{
    if (!RoundRunner::CatchUp(server, database, Game()))
        return Reply::ServerTrouble();
    RoundTimes times = Game().Times();
    // One clock reading serves both the round's id and its phase; a second reading could fall into
    // the next round and give a phase that doesn't fit the id.
    std::int64_t now = server.NowMilliseconds();
    std::int64_t id = times.RoundAt(now);
    Round round;
    if (Rounds::Find(database, DragonTigerGame::kName, id, round) != Statement::Result::Row)
        return Reply::ServerTrouble();
    return Reply::Success("Round loaded")
        .With("round_id", round.id)
        .With("phase", PhaseAt(now - round.startsAt))
        .With("hash", round.hash)
        .With("starts_at", round.startsAt);
}

}  // namespace gameserver
