#include "games/RoundRunner.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Bets.h"
#include "games/Fairness.h"
#include "games/Rounds.h"

namespace gameserver {

namespace {

// Game descriptions live for the whole process; servers started one after
// another in one process (tests) find the same ones.
std::mutex registryMutex;
std::vector<const RoundGame*>& Registry()
{
    static std::vector<const RoundGame*> games;
    return games;
}

void Register(const RoundGame& game)
{
    std::lock_guard lock(registryMutex);
    auto& games = Registry();
    if (std::find(games.begin(), games.end(), &game) == games.end())
        games.push_back(&game);
}

// The longest real-time sleep, so a clock stepped by a test is noticed.
constexpr std::int64_t kLongestSleepMs = 200;
// After database trouble the runner tries again this much later.
constexpr std::int64_t kRetryMs = 1000;
// An instance that does not run a game's rounds asks for them this often
// (real time), so it takes over within that much of the holder's end.
constexpr std::int64_t kTakeoverPollMs = 1000;

}  // namespace

RoundRunner::RoundRunner(const ServerContext& server, const std::string& databasePath, const RoundGame& game,
                         std::string& error)
    : server(server), game(game)
{
    database = Database::Open(databasePath, error);
    if (!database)
        return;
    if (!CatchUp(server, *database, game)) {
        error = std::string("cannot catch up on the rounds of ") + std::string(game.Name()) + ": "
              + database->LastError();
        database.reset();
        return;
    }
    Register(game);
    thread = std::thread([this] { Run(); });
}

RoundRunner::~RoundRunner()
{
    stopping = true;
    server.clock->Interrupt();
    if (thread.joinable())
        thread.join();
}

void RoundRunner::Report(const ServerContext& server, std::string_view game, bool& running, bool runsNow,
                         std::int64_t lagMs)
{
    std::string labels = "game=\"" + std::string(game) + "\"";
    server.gauges.Set("gameserver_runner_lag_seconds", labels,
                      "How late the round runner's last pass came after it was due.",
                      runsNow ? static_cast<double>(std::max<std::int64_t>(0, lagMs)) / 1000.0 : 0.0);
    server.gauges.Set("gameserver_runner_active", labels, "1 while this instance runs the game's rounds.",
                      runsNow ? 1 : 0);
    if (runsNow != running)
        server.console.Event(Console::Level::Info, runsNow ? "runner_started" : "runner_stopped", {{"game", game}});
    running = runsNow;
}

void RoundRunner::ReportFailure(const ServerContext& server, std::string_view game, const std::string& error)
{
    server.console.Event(Console::Level::Warning, "runner_failed",
                         {{"game", game}, {"error", std::string_view(error).substr(0, error.find('\n'))}});
}

void RoundRunner::Run()
{
    RoundTimes times = game.Times();
    std::int64_t due = server.NowMilliseconds();
    while (!stopping) {
        if (!database->RunsJob(std::string("rounds:") + std::string(game.Name()))) {
            Report(server, game.Name(), running, false, 0);
            server.clock->SleepUntil(server.NowMilliseconds() + kTakeoverPollMs, kTakeoverPollMs);
            due = server.NowMilliseconds();
            continue;
        }
        Report(server, game.Name(), running, true, server.NowMilliseconds() - due);
        bool caughtUp = CatchUp(server, *database, game);
        if (!caughtUp)
            ReportFailure(server, game.Name(), database->LastError());
        std::int64_t now = server.NowMilliseconds();
        std::int64_t start = times.StartOf(times.RoundAt(now));
        std::int64_t next = start + times.lengthMs;
        for (std::int64_t offset : {times.drawAtMs, times.settleAtMs})
            if (start + offset > now)
                next = std::min(next, start + offset);
        if (!caughtUp)
            next = now + kRetryMs;
        server.clock->SleepUntilOrAdvanced(next, kLongestSleepMs, stopping);
        // A clock moved ahead by hand makes the pass due now, not late.
        due = std::min(next, server.NowMilliseconds());
    }
}

bool RoundRunner::CatchUp(const ServerContext& server, Database& database, const RoundGame& game)
{
    RoundTimes times = game.Times();
    std::string_view name = game.Name();
    std::int64_t now = server.NowMilliseconds();
    std::int64_t current = times.RoundAt(now + times.madeAheadMs);

    bool failed = false;
    auto latest = Rounds::Latest(database, name, failed);
    if (failed)
        return false;
    std::int64_t first = current - kRecentRounds + 1;
    if (latest)
        first = std::max(first, *latest + 1);
    // A read-only connection only looks: work to write goes to a writer.
    auto needWriter = [&database] {
        database.NeedWriter();
        return false;
    };
    if (database.ReadOnly() && first <= current)
        return needWriter();
    for (std::int64_t id = first; id <= current; ++id)
        if (!Rounds::Ensure(server, database, name, id, times.StartOf(id), times.StartOf(id + 1),
                            times.StartOf(id) + times.drawAtMs))
            return false;

    struct Due {
        std::int64_t id;
        std::int64_t startsAt;
        std::string seedHex;
        std::optional<std::string> result;
    };
    std::vector<Due> due;
    {
        Statement query = database.Prepare(
            "SELECT round_id, starts_at, seed, result FROM game_rounds "
            "WHERE game = ?1 AND settled_at IS NULL AND starts_at <= ?2 ORDER BY round_id");
        query.Bind(1, name).Bind(2, now - times.drawAtMs);
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                break;
            if (step == Statement::Result::Error)
                return false;
            due.push_back({query.Int(0), query.Int(1), query.Text(2),
                           query.IsNull(3) ? std::nullopt : std::optional<std::string>(query.Text(3))});
        }
    }
    for (Due& round : due) {
        if (database.ReadOnly() && (!round.result || round.startsAt + times.settleAtMs <= now))
            return needWriter();
        if (!round.result) {
            auto seed = Fairness::FromHex(round.seedHex, Fairness::kSeedBytes);
            if (!seed)
                continue;
            std::string result = game.Draw(*seed, round.id);
            if (!Rounds::SetResult(database, name, round.id, result, now))
                return false;
            // Another runner may have drawn first; the stored result is the one.
            Round stored;
            if (Rounds::Find(database, name, round.id, stored) != Statement::Result::Row || !stored.result)
                return false;
            round.result = stored.result;
        }
        if (round.startsAt + times.settleAtMs > now)
            continue;
        if (!Bets::SettleRound(server, database, name, round.id, game.Payouts(database, *round.result)))
            return false;
    }
    return true;
}

bool RoundRunner::CatchUpAll(const ServerContext& server, Database& database)
{
    std::vector<const RoundGame*> games;
    {
        std::lock_guard lock(registryMutex);
        games = Registry();
    }
    bool ok = true;
    for (const RoundGame* game : games)
        ok = CatchUp(server, database, *game) && ok;
    return ok;
}

const RoundGame* RoundRunner::Find(std::string_view name)
{
    std::lock_guard lock(registryMutex);
    for (const RoundGame* game : Registry())
        if (game->Name() == name)
            return game;
    return nullptr;
}

}  // namespace gameserver
