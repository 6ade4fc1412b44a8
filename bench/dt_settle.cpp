// Settlement of one Dragon Tiger round holding 1,000 open bets from 100
// players: the one transaction that moves every bet from open to settled and
// credits the winners with their ledger rows. The bets are placed (untimed)
// before each settlement, on a database file in a temporary folder.

#include "Figures.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "games/Bets.h"
#include "games/dragontiger/DragonTigerGame.h"
#include "service/ServerSchema.h"
#include "wallet/Ledger.h"

namespace {

using namespace gameserver;

// With 1,000 bets over 100 players, each player holds ten bets in every round.
constexpr int kPlayers = 100;
constexpr int kBets = 1000;

struct Table {
    // Config() is static because it runs in the initialiser list, before any member exists. A
    // failed setup step aborts the process, since a constructor has no benchmark state on which to
    // report an error.
    Table() : server(Config())
    {
        std::random_device seed;
        // The random suffix keeps separate runs from sharing one database file.
        folder = std::filesystem::temp_directory_path() / ("dt-settle-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        std::string error;
        database = Database::Open((folder / "gameserver.db").string(), error);
        if (!database || !Schema::Migrate(*database, ServerSchema::Steps(), server.Now(), error))
            std::abort();
        for (int i = 0; i < kPlayers; ++i) {
            Statement insert = database->Prepare(
                "INSERT INTO users(phone, password_hash, invite_code, wallet, created_at) VALUES(?1, 'x', ?2, ?3, 0) "
                "RETURNING id");
            // Phone and invite code are both derived from i, so no two players share either.
            insert.Bind(1, std::to_string(9100000000LL + i)).Bind(2, "B" + std::to_string(i)).Bind(3, 1'000'000'000);
            if (insert.Step() != Statement::Result::Row)
                std::abort();
            players.push_back(insert.Int(0));
            // The first step stopped at the row from RETURNING. This one runs the statement to its
            // end, so it is not still open when the ledger row is written.
            insert.Step();
            // The opening balance gets a ledger row too, so the wallet column does not start with
            // money the ledger knows nothing of.
            Ledger::Record(*database, players.back(), "wallet", 1'000'000'000, 1'000'000'000, "bench", 0);
        }
    }
    ~Table()
    {
        // The database is closed before its folder is deleted. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static ServerConfig Config()
    {
        ServerConfig config;
        config.quiet = true;
        return config;
    }

    ServerContext server;
    std::filesystem::path folder;
    std::unique_ptr<Database> database;
    // User row ids in order of insertion. Bets index this with i % kPlayers, so it must hold
    // kPlayers entries.
    std::vector<std::int64_t> players;
};

void BM_dt_settle_1000_bets(benchmark::State& state)
{
    Table table;
    const DragonTigerGame& game = DragonTigerGame::Instance();
    const char* sides[] = {"Dragon", "Tie", "Tiger"};
    std::int64_t round = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration settles a round of its own, from 2 upwards, so bets settled earlier stay
        // in the database but belong to other rounds.
        ++round;
        Statement insert = table.database->Prepare(
            "INSERT INTO game_rounds(game, round_id, starts_at, ends_at, hash, seed) VALUES('dragon_tiger', ?1, 0, 0, "
            "'', '')");
        insert.Bind(1, round);
        insert.Run();
        BetLimits limits;
        // Player and side advance together: player 0 gets bets 0, 100, 200 and so on, which fall
        // on Dragon, Tie, Tiger in turn. Over the round that gives 334 bets on Dragon and 333 on
        // each other side.
        for (int i = 0; i < kBets; ++i)
            Bets::Place(table.server, *table.database, "dragon_tiger", round, table.players[i % kPlayers],
                        sides[i % 3], 1000, limits);
        // Dragon wins, so 334 of the 1,000 bets are on the winning side. The payout rule is worked
        // out before the clock resumes, which leaves only SettleRound and its check in the timed
        // part.
        std::string result = R"({"dragon_card_id":13,"tiger_card_id":2,"win_card":"Dragon"})";
        PayoutRule rule = game.Payouts(*table.database, result);
        state.ResumeTiming();
        if (!Bets::SettleRound(table.server, *table.database, "dragon_tiger", round, rule))
            state.SkipWithError("settlement failed");
    }
}
BENCHMARK(BM_dt_settle_1000_bets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter& reporter) {
        // The key is the benchmark's name with its iteration count and clock. If Iterations(20) or
        // UseRealTime() changes above, this string must follow, or no figure is printed.
        auto found = reporter.msPerIteration.find("BM_dt_settle_1000_bets/iterations:20/real_time");
        if (found != reporter.msPerIteration.end())
            bench::PrintFigure("dt_settle_ms_per_1000_bets", found->second, "ms");
    });
}
