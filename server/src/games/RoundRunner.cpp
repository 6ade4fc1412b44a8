#include "games/RoundRunner.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Bets.h"
#include "games/Epochs.h"
#include "games/Fairness.h"
#include "games/Rounds.h"

namespace gameserver {

namespace {

// Game descriptions live for the whole process; servers started one after
// another in one process (tests) find the same ones.
std::mutex registryMutex;
// Callers must hold registryMutex while they use the returned list.
std::vector<const RoundGame*>& Registry()
{
    static std::vector<const RoundGame*> games;
    return games;
}

void Register(const RoundGame& game)
{
    std::lock_guard lock(registryMutex);
    auto& games = Registry();
    // Games are compared by address, so a second runner for the same object adds no second entry.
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
        // The message takes its last part from the connection, so it has to be built before the
        // connection is dropped.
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
    // The flag is set before the interrupt, so a loop woken by it sees the flag and ends. The join
    // must come before the members go away, because the thread uses the connection; after a failed
    // start there is no thread to join.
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
        // The next boundary counts from before the catch-up: one that passed
        // while delays were made is acted on at once.
        std::int64_t now = server.NowMilliseconds();
        bool caughtUp = CatchUp(server, *database, game, true, &stopping);
        if (!caughtUp)
            ReportFailure(server, game.Name(), database->LastError());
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

bool RoundRunner::CatchUp(const ServerContext& server, Database& database, const RoundGame& game, bool runner,
                          const std::atomic<bool>* stop)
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

    // Rounds whose betting has closed and which are not settled, oldest
    // first: each one's list is fixed, then its key made and its result
    // drawn, then its bets settled.
    std::vector<Round> due;
    {
        Statement query = database.Prepare(
            "SELECT round_id FROM game_rounds WHERE game = ?1 AND settled_at IS NULL AND starts_at <= ?2 "
            "ORDER BY round_id");
        query.Bind(1, name).Bind(2, now - times.drawAtMs);
        std::vector<std::int64_t> ids;
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                break;
            if (step == Statement::Result::Error)
                return false;
            ids.push_back(query.Int(0));
        }
        for (std::int64_t id : ids) {
            Round round;
            if (Rounds::Find(database, name, id, round) != Statement::Result::Row)
                return false;
            if (!round.digestHex && !round.Drawn()) {
                if (database.ReadOnly())
                    return needWriter();
                auto closed = Rounds::Close(server, database, name, id);
                if (closed == Rounds::Closed::Trouble)
                    return false;
                // Later rounds wait for this one (an epoch's salt is fixed
                // in round order).
                if (closed == Rounds::Closed::NotReady)
                    break;
                if (Rounds::Find(database, name, id, round) != Statement::Result::Row)
                    return false;
            }
            due.push_back(std::move(round));
        }
    }

    // A read-only connection only looks: a round to draw here or to settle
    // goes to a writer.
    if (database.ReadOnly())
        for (const Round& round : due)
            if ((!round.Drawn() && round.delay <= Epochs::kInlineDelay) ||
                (round.Drawn() && round.startsAt + times.settleAtMs <= now))
                return needWriter();

    // The keys: a long delay only on the runner, never on a request's worker;
    // after a restart several at once on a quarter of the cores (the rest
    // serve requests), the newest first, so the round being played is not
    // kept waiting behind old ones.
    std::vector<Round*> toDraw;
    for (auto round = due.rbegin(); round != due.rend(); ++round)
        if (!round->Drawn() && (runner || round->delay <= Epochs::kInlineDelay))
            toDraw.push_back(&*round);
    const std::size_t cores = runner ? std::max(1u, std::thread::hardware_concurrency() / 4) : 1;
    for (std::size_t from = 0; from < toDraw.size(); from += cores) {
        std::size_t count = std::min(cores, toDraw.size() - from);
        std::vector<std::optional<std::string>> keys(count);
        if (count > 1) {
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i < count; ++i)
                threads.emplace_back([&, i] { keys[i] = Rounds::StreamKey(*toDraw[from + i], stop); });
            for (std::thread& thread : threads)
                thread.join();
        } else {
            keys[0] = Rounds::StreamKey(*toDraw[from], stop);
        }
        now = std::max(now, server.NowMilliseconds());
        for (std::size_t i = 0; i < count; ++i) {
            if (!keys[i])
                continue;
            Round& round = *toDraw[from + i];
            if (!Rounds::SetResult(database, name, round.id, game.Draw(*keys[i], round.id), now))
                return false;
            // Another runner may have drawn first; the stored result is the one.
            if (Rounds::Find(database, name, round.id, round) != Statement::Result::Row || !round.result)
                return false;
        }
    }

    for (const Round& round : due) {
        if (!round.Drawn() || round.startsAt + times.settleAtMs > now)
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
        // The list is copied so the lock is not held during the database work.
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
