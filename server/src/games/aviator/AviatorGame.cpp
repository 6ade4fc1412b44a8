#include "games/aviator/AviatorGame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "base/ServerContext.h"
#include "gameserver/ServerConfig.h"
#include "db/Database.h"
#include "db/DatabaseClock.h"
#include "db/Wakeups.h"
#include "games/Epochs.h"
#include "games/Fairness.h"
#include "games/GameSettings.h"
#include "games/Rounds.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// The largest multiplier a player may name; far above any flight.
constexpr std::int64_t kMultiplierCap = 100'000'000'000;  // hundredths

// Fill reads these columns by position, so the two change together. The inner join hides a period
// that has no round row. The trailing blank lets callers append WHERE or ORDER BY directly.
constexpr const char* kPeriodColumns =
    "SELECT p.period_id, p.starts_at, p.takeoff_at, p.crash_at, p.crash_point, p.next_at, r.hash, r.seed "
    "FROM aviator_periods p JOIN game_rounds r ON r.game = 'aviator' AND r.round_id = p.period_id ";

void Fill(const Statement& row, AviatorPeriod& period)
{
    period.id = row.Int(0);
    period.startsAt = row.Int(1);
    period.takeoffAt = row.Int(2);
    bool drawn = !row.IsNull(4);
    period.crashAt = drawn ? row.Int(3) : AviatorPeriod::kNever;
    period.crashPoint = drawn ? row.Int(4) : 0;
    period.nextAt = drawn ? row.Int(5) : AviatorPeriod::kNever;
    period.hash = row.Text(6);
    period.seedHex = row.Text(7);
}

double HouseEdge(Database& database)
{
    // Basis points become a fraction: the default 300 gives 0.03. The clamp keeps the edge from
    // being negative or reaching 1, whatever the setting holds.
    std::int64_t basisPoints = GameSettings::Integer(database, "aviator.house_edge_bp", 300);
    return static_cast<double>(std::clamp<std::int64_t>(basisPoints, 0, 9'999)) / 10'000.0;
}

// Makes period `id` starting at `startsAt`, with its seed; its crash point
// is drawn after its betting closes.
bool MakePeriod(const ServerContext& server, Database& database, std::int64_t id, std::int64_t startsAt)
{
    Transaction transaction(database);
    if (!transaction.Began())
        return false;
    AviatorPeriod existing;
    auto found = AviatorGame::Find(database, id, existing);
    if (found == Statement::Result::Error)
        return false;
    if (found == Statement::Result::Row)
        return true;
    // Its end (the next start) follows from the crash point and is stored
    // only at the crash; until then the round ends where it starts.
    std::int64_t closes = startsAt + AviatorGame::kBettingMs;
    auto round = Rounds::Ensure(server, database, AviatorGame::kName, id, startsAt, startsAt, closes);
    if (!round)
        return false;
    Statement insert = database.Prepare(
        "INSERT INTO aviator_periods(period_id, starts_at, takeoff_at) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(period_id) DO NOTHING");
    insert.Bind(1, id).Bind(2, startsAt).Bind(3, closes + AviatorGame::TakeoffAfterCloseMs(server.config));
    return insert.Run() && transaction.Commit();
}

// Draws a closed period: its players' seeds fixed, its key made (the slow
// step, only where `runner` allows a long delay) and the crash point, crash
// time and end stored. Until then no flight runs: Flying needs the crash
// point.
bool DrawPeriod(const ServerContext& server, Database& database, const AviatorPeriod& period, bool runner,
                const std::atomic<bool>* stop)
{
    Round round;
    if (Rounds::Find(database, AviatorGame::kName, period.id, round) != Statement::Result::Row)
        return false;
    if (!round.digestHex) {
        auto closed = Rounds::Close(server, database, AviatorGame::kName, period.id);
        if (closed != Rounds::Closed::Fixed)
            return closed == Rounds::Closed::NotReady;
        if (Rounds::Find(database, AviatorGame::kName, period.id, round) != Statement::Result::Row)
            return false;
    }
    if (!runner && round.delay > Epochs::kInlineDelay)
        return true;
    auto key = Rounds::StreamKey(round, stop);
    if (!key)
        return stop && stop->load();
    std::int64_t crash = Fairness::AviatorCrashHundredths(*key, period.id, HouseEdge(database));
    // The take-off was planned past the delay; a period drawn later than it
    // (a restart, a moved clock) keeps its times, as every missed period does.
    std::int64_t takeoff = period.takeoffAt;
    std::int64_t crashAt = takeoff + AviatorGame::kMsPerHundredth * (crash - 100);
    Statement update = database.Prepare(
        "UPDATE aviator_periods SET takeoff_at = ?2, crash_at = ?3, crash_point = ?4, next_at = ?5 "
        "WHERE period_id = ?1 AND crash_point IS NULL");
    update.Bind(1, period.id).Bind(2, takeoff).Bind(3, crashAt).Bind(4, crash).Bind(5, crashAt + AviatorGame::kPauseMs);
    return update.Run();
}

// A copy of what settling needs, so that the query is finished before any bet is updated.
struct OpenBet {
    std::int64_t id;
    std::string choice;
    std::int64_t stake;
};

std::optional<std::vector<OpenBet>> OpenBets(Database& database, std::int64_t periodId)
{
    Statement query = database.Prepare(
        "SELECT id, choice, stake FROM game_bets WHERE game = 'aviator' AND round_id = ?1 AND state = 'open' "
        "ORDER BY user_id, id");
    query.Bind(1, periodId);
    std::vector<OpenBet> bets;
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Done)
            return bets;
        if (step == Statement::Result::Error)
            return std::nullopt;
        bets.push_back({query.Int(0), query.Text(1), query.Int(2)});
    }
}

// The armed bets whose target the flight reached by `upTo`, before its
// crash.
std::optional<std::vector<OpenBet>> ReachedTargets(Database& database, const AviatorPeriod& period, std::int64_t upTo)
{
    std::int64_t reached = AviatorGame::MultiplierAt(period, std::min(upTo, period.crashAt));
    auto bets = OpenBets(database, period.id);
    if (!bets)
        return std::nullopt;
    // A target equal to the crash point loses: at a crash point of 200, a target of 199 is paid
    // and one of 200 is not. The take-off test is needed because MultiplierAt already answers 100
    // before take-off, which would pay a target of 100 or less during betting.
    std::erase_if(*bets, [&](const OpenBet& bet) {
        auto target = AviatorGame::AutoTarget(bet.choice);
        return !target || *target > reached || *target >= period.crashPoint || upTo < period.takeoffAt;
    });
    return bets;
}

bool SettleReachedTargets(Database& database, const AviatorPeriod& period, std::int64_t upTo, std::int64_t now)
{
    // A look first, so that a flight without due targets takes no write lock.
    auto due = ReachedTargets(database, period, upTo);
    if (!due)
        return false;
    if (due->empty())
        return true;
    Transaction transaction(database);
    if (!transaction.Began())
        return false;
    // Read again under the transaction, since a bet in the first list may have been cashed out in
    // between.
    due = ReachedTargets(database, period, upTo);
    if (!due)
        return false;
    for (const OpenBet& bet : *due) {
        // ReachedTargets kept only bets with a target, so the optional holds a value here. Only
        // Failed stops the loop; a bet that turns out to be settled already is passed over.
        std::int64_t target = *AviatorGame::AutoTarget(bet.choice);
        if (AviatorGame::CashOut(database, bet.id, bet.stake, bet.choice, target, now) == Bets::Settled::Failed)
            return false;
    }
    return transaction.Commit();
}

bool SettleCrash(const ServerContext& server, Database& database, const AviatorPeriod& period, std::int64_t now)
{
    if (!SettleReachedTargets(database, period, period.crashAt, now))
        return false;
    Reply::Json result = {{"crash_at", AviatorGame::MultiplierText(period.crashPoint)}};
    Statement ends = database.Prepare(
        "UPDATE game_rounds SET ends_at = ?2 WHERE game = 'aviator' AND round_id = ?1 AND result IS NULL");
    ends.Bind(1, period.id).Bind(2, period.nextAt);
    if (!ends.Run())
        return false;
    if (!Rounds::SetResult(database, AviatorGame::kName, period.id, result.dump(), now))
        return false;
    // Whatever is still open did not cash out in time.
    return Bets::SettleRound(server, database, AviatorGame::kName, period.id,
                             [](std::string_view, std::int64_t) -> std::int64_t { return 0; });
}

}  // namespace

std::int64_t AviatorGame::MultiplierAt(const AviatorPeriod& period, std::int64_t now)
{
    if (!period.Drawn() || now <= period.takeoffAt)
        return 100;
    std::int64_t m = 100 + (now - period.takeoffAt) / kMsPerHundredth;
    return std::min(m, period.crashPoint);
}

// The first millisecond at which MultiplierAt shows `multiplier`: 150 is reached 6,000 ms after
// take-off. Values under 100 count as 100. The crash is not considered, so callers must rule out
// targets the flight never reaches.
std::int64_t AviatorGame::TimeOf(const AviatorPeriod& period, std::int64_t multiplier)
{
    return period.takeoffAt + kMsPerHundredth * (std::max<std::int64_t>(multiplier, 100) - 100);
}

std::int64_t AviatorGame::Payout(std::int64_t stake, std::int64_t multiplier)
{
    // Whole hundredths of the multiplier first, so no product overflows for
    // the stakes and flights there are; a payout beyond any balance is capped.
    constexpr std::int64_t kCap = 1'000'000'000'000'000;
    // A stake of 1,050 at 163 splits into 1 and 63: 1,050 + 66,150 / 100 = 1,711, the half
    // hundredth being dropped.
    std::int64_t whole = multiplier / 100, part = multiplier % 100;
    // Dividing the cap tests the product without computing it, so it cannot overflow; a stake of 0
    // is kept away from the division.
    if (stake != 0 && whole > kCap / stake)
        return kCap;
    return std::min(kCap, stake * whole + stake * part / 100);
}

std::string AviatorGame::MultiplierText(std::int64_t hundredths)
{
    // The remainder needs its leading zero: 105 gives "5", padded to "1.05". Meant for values that
    // are not negative.
    std::string cents = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" + cents : cents);
}

std::optional<std::int64_t> AviatorGame::ParseMultiplier(std::string_view text)
{
    // Plain decimals and the exponent form a float's text takes; no blanks,
    // no "nan" or "inf", no hex.
    if (text.empty() || text.size() > 32)
        return std::nullopt;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // The number must use up the whole text, so "1.5.2" or a lone "e" is refused. A value too
    // large for a double becomes infinite and is refused as well.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value))
        return std::nullopt;
    // The small addition offsets binary rounding: 1.15 × 100 comes out just below 115 and would
    // otherwise be floored to 114.
    double hundredths = std::floor(value * 100.0 + 1e-7);
    // Both bounds are tested before the cast, as converting a double outside the integer's range
    // is undefined. Negative multipliers pass through, so "-1" gives -100 and the caller has to
    // judge it.
    if (hundredths >= static_cast<double>(kMultiplierCap))
        return kMultiplierCap;
    if (hundredths <= -static_cast<double>(kMultiplierCap))
        return -kMultiplierCap;
    return static_cast<std::int64_t>(hundredths);
}

std::int64_t AviatorGame::TakeoffAfterCloseMs(const ServerConfig& config)
{
    return config.fairnessDelayMs + 500;
}

std::int64_t AviatorPeriod::ClosesAt() const
{
    return startsAt + AviatorGame::kBettingMs;
}

bool AviatorGame::CatchUp(const ServerContext& server, Database& database, bool runner,
                          const std::atomic<bool>* stop)
{
    // Flights are timed by the database's clock, so no instance ends one
    // early (publishing its crash point) or late (taking cash-outs after it).
    auto clock = DatabaseClock::Now(server, database);
    if (!clock)
        return false;
    std::int64_t now = *clock;
    // Periods: the next one is made when the one before it crashes.
    for (;;) {
        AviatorPeriod latest;
        auto found = Current(database, latest);
        if (found == Statement::Result::Error)
            return false;
        if (found == Statement::Result::Row && !latest.Crashed(now))
            break;
        // A read-only connection only looks: work to write goes to a writer.
        if (database.ReadOnly()) {
            database.NeedWriter();
            return false;
        }
        std::int64_t id = found == Statement::Result::Row ? latest.id + 1 : 1;
        std::int64_t startsAt = found == Statement::Result::Row ? latest.nextAt : now;
        if (startsAt + kReplayWindowMs < now)
            startsAt = now;
        if (!MakePeriod(server, database, id, startsAt))
            return false;
    }

    // Periods that crashed and are not settled yet, oldest first.
    std::vector<AviatorPeriod> crashed;
    {
        Statement query = database.Prepare(std::string(kPeriodColumns)
                                           + "WHERE p.crash_at <= ?1 AND r.settled_at IS NULL ORDER BY p.period_id");
        query.Bind(1, now);
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                break;
            if (step == Statement::Result::Error)
                return false;
            Fill(query, crashed.emplace_back());
        }
    }
    // A closed period to draw, or a flight that may have reached armed
    // targets: only a writer does either.
    AviatorPeriod flying;
    if (database.ReadOnly()) {
        auto step = Current(database, flying);
        if (step == Statement::Result::Error)
            return false;
        bool toDraw = step == Statement::Result::Row && !flying.Drawn() && now >= flying.ClosesAt();
        if (!crashed.empty() || toDraw || (step == Statement::Result::Row && flying.Flying(now))) {
            database.NeedWriter();
            return false;
        }
        return true;
    }
    for (const AviatorPeriod& period : crashed)
        if (!SettleCrash(server, database, period, now))
            return false;
    // Whoever waits for these crashes on any instance hears of them. A lost
    // signal only delays them: the waiters fall back to the clock.
    if (!crashed.empty() && server.wakeups)
        server.wakeups->Signal(database, kCrashChannel, crashed.back().id);

    AviatorPeriod current;
    if (Current(database, current) != Statement::Result::Row)
        return false;
    if (!current.Drawn() && now >= current.ClosesAt()) {
        if (!DrawPeriod(server, database, current, runner, stop))
            return false;
        if (Current(database, current) != Statement::Result::Row)
            return false;
        now = std::max(now, DatabaseClock::Now(server, database).value_or(now));
        // A draw that took long may find the flight over already.
        if (current.Crashed(now))
            return CatchUp(server, database, runner, stop);
    }
    return !current.Flying(now) || SettleReachedTargets(database, current, now, now);
}

// The clock is not consulted: the row may already have crashed, and CatchUp relies on that to
// derive the next id and start. Done means there is no period yet.
Statement::Result AviatorGame::Current(Database& database, AviatorPeriod& period)
{
    // The latest period, as long as its crash is still ahead.
    Statement query = database.Prepare(std::string(kPeriodColumns) + "ORDER BY p.period_id DESC LIMIT 1");
    auto step = query.Step();
    if (step != Statement::Result::Row)
        return step;
    Fill(query, period);
    return Statement::Result::Row;
}

// Done means the id is unknown; `period` is then left untouched.
Statement::Result AviatorGame::Find(Database& database, std::int64_t id, AviatorPeriod& period)
{
    Statement query = database.Prepare(std::string(kPeriodColumns) + "WHERE p.period_id = ?1");
    query.Bind(1, id);
    auto step = query.Step();
    if (step == Statement::Result::Row)
        Fill(query, period);
    return step;
}

std::int64_t AviatorGame::NextEvent(Database& database, std::int64_t now)
{
    AviatorPeriod period;
    if (Current(database, period) != Statement::Result::Row)
        return now + 1000;
    if (!period.Drawn())
        return period.ClosesAt() > now ? period.ClosesAt() : now + 200;
    std::int64_t next = period.crashAt > now ? period.crashAt : now + 1000;
    if (period.takeoffAt > now)
        next = std::min(next, period.takeoffAt);
    if (auto bets = OpenBets(database, period.id)) {
        for (const OpenBet& bet : *bets) {
            auto target = AutoTarget(bet.choice);
            if (!target || *target >= period.crashPoint)
                continue;
            std::int64_t at = TimeOf(period, *target);
            if (at > now)
                next = std::min(next, at);
        }
    }
    return next;
}

Bets::Settled AviatorGame::CashOut(Database& database, std::int64_t betId, std::int64_t stake, std::string_view choice,
                                   std::int64_t multiplier, std::int64_t now)
{
    // Settling decides who wins: only the call that gets Now goes on to write the multiplier, so a
    // later attempt cannot overwrite the recorded one.
    auto settled = Bets::SettleBet(database, betId, Payout(stake, multiplier), now);
    if (settled != Bets::Settled::Now)
        return settled;
    // Parsing without exceptions turns bad text into a non-object, which is replaced by an empty
    // one so the cash-out is still recorded. A valid record keeps its "auto" entry.
    Reply::Json record = Reply::Json::parse(choice, nullptr, false);
    if (!record.is_object())
        record = Reply::Json::object();
    record["cash_out"] = MultiplierText(multiplier);
    Statement update = database.Prepare("UPDATE game_bets SET choice = ?2 WHERE id = ?1");
    update.Bind(1, betId).Bind(2, record.dump());
    return update.Run() ? Bets::Settled::Now : Bets::Settled::Failed;
}

// Nothing for a bet without an automatic cash-out, for malformed JSON, or for an "auto" that is a
// number rather than text.
std::optional<std::int64_t> AviatorGame::AutoTarget(std::string_view choice)
{
    Reply::Json record = Reply::Json::parse(choice, nullptr, false);
    if (!record.is_object() || !record.contains("auto") || !record["auto"].is_string())
        return std::nullopt;
    return ParseMultiplier(record["auto"].get<std::string>());
}

// Reads back what CashOut wrote; nothing if the bet has no recorded cash-out.
std::optional<std::int64_t> AviatorGame::CashedOutAt(std::string_view choice)
{
    Reply::Json record = Reply::Json::parse(choice, nullptr, false);
    if (!record.is_object() || !record.contains("cash_out") || !record["cash_out"].is_string())
        return std::nullopt;
    return ParseMultiplier(record["cash_out"].get<std::string>());
}

int AviatorGame::PanelOf(std::string_view choice)
{
    Reply::Json record = Reply::Json::parse(choice, nullptr, false);
    if (record.is_object() && record.contains("panel") && record["panel"] == "2")
        return 2;
    return 1;
}

BetLimits AviatorGame::Limits(Database& database, std::int64_t periodId, std::int64_t userId, int panel)
{
    BetLimits limits;
    limits.minStake = GameSettings::Integer(database, "aviator.min_bet", 1) * Money::kHundredthsPerChip;
    limits.maxStake = GameSettings::Integer(database, "aviator.max_bet", 10'000) * Money::kHundredthsPerChip;
    limits.check = [periodId, userId, panel](Database& locked) -> std::optional<Reply> {
        Statement query = locked.Prepare(
            "SELECT choice FROM game_bets WHERE game = 'aviator' AND round_id = ?1 AND user_id = ?2");
        query.Bind(1, periodId).Bind(2, userId);
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                return std::nullopt;
            if (step == Statement::Result::Error)
                return Reply::ServerTrouble();
            if (PanelOf(query.Text(0)) == panel)
                return Reply::Refusal("Bet already placed");
        }
    };
    return limits;
}

}  // namespace gameserver
