#include "games/aviator/AviatorEndpoints.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <variant>

#include "accounts/Players.h"
#include "http/HeldReply.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "db/DatabaseClock.h"
#include "games/Bets.h"
#include "games/aviator/AviatorGame.h"
#include "http/Form.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

std::optional<std::int64_t> PeriodField(const Form& form)
{
    const std::string* text = form.Find("period_id");
    if (!text || text->empty() || text->size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (failure != std::errc() || end != text->data() + text->size() || value <= 0)
        return std::nullopt;
    return value;
}

// The period of form field "period_id", after catching up.
std::variant<AviatorPeriod, Reply> NamedPeriod(const ServerContext& server, Database& database, const Form& form)
{
    auto id = PeriodField(form);
    if (!id)
        return Reply::Refusal("Unknown period");
    if (!AviatorGame::CatchUp(server, database))
        return Reply::ServerTrouble();
    AviatorPeriod period;
    auto found = AviatorGame::Find(database, *id, period);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("Unknown period");
    return period;
}

// Whole seconds from `from` to `to`, rounded towards the past.
std::int64_t FloorSeconds(std::int64_t from, std::int64_t to)
{
    std::int64_t ms = to - from;
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::string CrashedMessage(const AviatorPeriod& period)
{
    return "The flight crashed at " + AviatorGame::MultiplierText(period.crashPoint) + "x";
}

struct PlayerBet {
    std::int64_t id = 0;
    std::string choice;
    std::int64_t stake = 0;
    std::int64_t payout = 0;
    bool open = false;
};

Statement::Result FindBet(Database& database, std::int64_t periodId, std::int64_t userId, PlayerBet& bet)
{
    Statement query = database.Prepare(
        "SELECT id, choice, stake, payout, state FROM game_bets WHERE game = 'aviator' AND round_id = ?1 "
        "AND user_id = ?2 ORDER BY id LIMIT 1");
    query.Bind(1, periodId).Bind(2, userId);
    auto step = query.Step();
    if (step == Statement::Result::Row)
        bet = {query.Int(0), query.Text(1), query.Int(2), query.Int(3), query.Text(4) == "open"};
    return step;
}

Reply CashedOut(const AviatorPeriod& period, const PlayerBet& bet, std::int64_t payout, std::int64_t multiplier)
{
    return Reply::Success("Cashed out at " + AviatorGame::MultiplierText(multiplier) + "x")
        .With("winning", Money::FormatHundredths(payout))
        .With("cash_out", AviatorGame::MultiplierText(multiplier))
        .With("period_id", std::to_string(period.id))
        .With("bet_id", bet.id);
}

}  // namespace

Reply AviatorEndpoints::StartsIn(const ServerContext& server, Database& database, const Form&)
{
    if (!AviatorGame::CatchUp(server, database))
        return Reply::ServerTrouble();
    AviatorPeriod period;
    auto clock = DatabaseClock::Now(server, database);
    if (!clock || AviatorGame::Current(database, period) != Statement::Result::Row)
        return Reply::ServerTrouble();
    std::int64_t now = *clock;
    std::string flyAt = period.Flying(now) ? AviatorGame::MultiplierText(AviatorGame::MultiplierAt(period, now)) : "0";
    return Reply::Success("Period loaded")
        .With("time", std::to_string(FloorSeconds(period.startsAt, now)))
        .With("period_id", std::to_string(period.id))
        .With("fly_at", flyAt)
        .With("hash", period.hash);
}

Reply AviatorEndpoints::CrashAt(const ServerContext& server, Database& database, const Form& form)
{
    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);
    auto now = DatabaseClock::Now(server, database);
    if (!now)
        return Reply::ServerTrouble();
    if (!period.Crashed(*now))
        return Reply::Refusal("The flight is still under way")
            .With("status", "pending")
            .With("period_id", std::to_string(period.id));
    return Reply::Success("Crashed")
        .With("period_id", std::to_string(period.id))
        .With("crash_at", AviatorGame::MultiplierText(period.crashPoint))
        .With("hash", period.hash)
        .With("seed", period.seedHex);
}

void AviatorEndpoints::CrashAtHeld(const ServerContext& server, Database& database, const Form& form, HeldReply reply)
{
    auto named = NamedPeriod(server, database, form);
    const AviatorPeriod* period = std::get_if<AviatorPeriod>(&named);
    auto clock = DatabaseClock::Now(server, database);
    if (!period || !clock || period->Crashed(*clock)) {
        reply.Answer(CrashAt(server, database, form));
        return;
    }
    // Looked at again at the crash by the server's clock (at least every
    // 100 ms, so a clock that is moved rather than running is noticed); the
    // answer goes by the database's clock, as the crash does.
    using std::chrono::milliseconds;
    const auto held = std::chrono::steady_clock::now();
    const std::int64_t heldAt = server.NowMilliseconds(), crashAt = period->crashAt;
    auto wait = [&server, crashAt] { return milliseconds(std::clamp<std::int64_t>(crashAt - server.NowMilliseconds() + 1, 1, 100)); };
    reply.AnswerWhen(wait(), [&server, form, held, heldAt, crashAt, wait](Database& later) -> HeldReply::Step {
        std::int64_t now = server.NowMilliseconds();
        auto waited = std::chrono::steady_clock::now() - held;
        // A clock that stood still while time passed is a test's: no waiting on it.
        bool stopped = now == heldAt && waited >= milliseconds(200);
        bool given = stopped || waited >= milliseconds(kLongestHoldMs);
        if (now >= crashAt) {
            std::int64_t databaseNow = DatabaseClock::Now(server, later).value_or(crashAt);
            if (databaseNow < crashAt && !given)
                return milliseconds(std::clamp<std::int64_t>(crashAt - databaseNow + 1, 1, 100));
        }
        if (now >= crashAt || given)
            return CrashAt(server, later, form);
        return wait();
    });
}

Reply AviatorEndpoints::Results(const ServerContext& server, Database& database, const Form&)
{
    if (!AviatorGame::CatchUp(server, database))
        return Reply::ServerTrouble();
    Statement query = database.Prepare(
        "SELECT crash_point FROM aviator_periods WHERE crash_at <= ?1 ORDER BY period_id DESC LIMIT ?2");
    auto now = DatabaseClock::Now(server, database);
    if (!now)
        return Reply::ServerTrouble();
    query.Bind(1, *now).Bind(2, static_cast<std::int64_t>(AviatorGame::kPreviousResults));
    Reply::Json results = Reply::Json::array();
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Done)
            break;
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        results.push_back(AviatorGame::MultiplierText(query.Int(0)));
    }
    return Reply::Success("Results loaded").With("results", std::move(results));
}

Reply AviatorEndpoints::PlaceBet(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    std::string text;
    if (auto refusal = form.Read("amount", FieldKind::Amount, text))
        return Reply::Refusal(*refusal);
    auto chips = Money::ParseWholeChips(text);
    if (!chips)
        return Reply::Refusal("Enter a whole amount of chips");
    if (*chips == 0)
        return Reply::Refusal("Enter an amount greater than 0");

    // "0" or nothing arms no automatic cash-out; a target below 1 cashes out
    // at 1.00x, as the flight raises it.
    Reply::Json choice = Reply::Json::object();
    const std::string* flee = form.Find("flee_condition");
    if (flee && !flee->empty()) {
        auto target = AviatorGame::ParseMultiplier(*flee);
        if (!target || *target < 0)
            return Reply::Refusal("Enter an automatic cash-out of at least 1.00x, or none");
        if (*target > 0)
            choice["auto"] = AviatorGame::MultiplierText(std::max<std::int64_t>(*target, 100));
    }

    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);
    auto clock = DatabaseClock::Now(server, database);
    if (!clock)
        return Reply::ServerTrouble();
    std::int64_t now = *clock;
    if (now < period.startsAt)
        return Reply::Refusal("Betting has not opened yet");
    if (!period.Betting(now))
        return Reply::Refusal("Betting is closed");

    PlayerBet existing;
    auto before = FindBet(database, period.id, player.id, existing);
    if (before == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (before == Statement::Result::Row)
        return Reply::Refusal("Bet already placed");

    std::int64_t stake = *chips * Money::kHundredthsPerChip;
    auto placed = Bets::Place(server, database, AviatorGame::kName, period.id, player.id, choice.dump(), stake,
                              AviatorGame::Limits(database, stake));
    if (auto* refusal = std::get_if<Reply>(&placed)) {
        // A bet that won a race with this one makes it the second.
        if (FindBet(database, period.id, player.id, existing) == Statement::Result::Row)
            return Reply::Refusal("Bet already placed");
        return *refusal;
    }
    const PlacedBet& bet = std::get<PlacedBet>(placed);
    Reply reply = Reply::Success("Bet placed")
        .With("period_id", std::to_string(period.id))
        .With("bet_id", bet.id);
    return Balances::Name(reply, bet.balances);
}

Reply AviatorEndpoints::CashOut(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    const std::string* cashAt = form.Find("cash_at");
    auto asked = cashAt ? AviatorGame::ParseMultiplier(*cashAt) : std::nullopt;
    if (!asked || *asked < 100)
        return Reply::Refusal("Cash out at 1.00x or more");
    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);

    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    // The clock is read under the player's lock, which every settlement of
    // the bet takes too, so none can come between the reading and the paying.
    auto clock = DatabaseClock::Now(server, database);
    if (!clock)
        return Reply::ServerTrouble();
    std::int64_t now = *clock;
    PlayerBet bet;
    auto step = FindBet(database, period.id, player.id, bet);
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (step == Statement::Result::Done)
        return Reply::Refusal("You have no bet in this round");
    if (!bet.open) {
        // Settled already: the same answer again, or the loss.
        auto at = AviatorGame::CashedOutAt(bet.choice);
        if (!at || bet.payout <= 0)
            return Reply::Refusal(CrashedMessage(period));
        return CashedOut(period, bet, bet.payout, *at);
    }
    if (now < period.takeoffAt)
        return Reply::Refusal("The flight has not taken off yet");
    if (period.Crashed(now))
        return Reply::Refusal(CrashedMessage(period));

    std::int64_t current = AviatorGame::MultiplierAt(period, now);
    std::int64_t multiplier = std::min(*asked, current);
    if (auto target = AviatorGame::AutoTarget(bet.choice)) {
        // An armed target the flight has passed was cashed out when reached.
        if (*target <= current)
            multiplier = *target;
        // A client whose flight runs ahead of this one asks for the target
        // early; the server pays it when its own flight gets there.
        else if (*asked >= *target)
            return Reply::Refusal("Your automatic cash-out at " + AviatorGame::MultiplierText(*target)
                                  + "x is armed");
    }
    auto settled = AviatorGame::CashOut(database, bet.id, bet.stake, bet.choice, multiplier, now);
    auto balances = Balances::Read(database, player.id);
    if (settled != Bets::Settled::Now || !balances || !transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = CashedOut(period, bet, AviatorGame::Payout(bet.stake, multiplier), multiplier);
    return Balances::Name(reply, *balances);
}

}  // namespace gameserver
