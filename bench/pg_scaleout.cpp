// Scale-out on PostgreSQL, measured from outside on separate `gameserver`
// processes: small instances (one I/O thread, 16 workers), each pinned with
// taskset to cores of its own, PostgreSQL pinned to others, and one wrk
// client thread (16 connections) per instance on a core of its own.
//
// Reads: the wallet endpoint of the demo player through 1, 2 and 4 instances
// at once (scaleout_ratio, scaleout_ratio_4), and one instance on SQLite
// beside one on PostgreSQL (pg_wallet_rate_ratio).
// Writes: safe transfers (to the safe and back) of 64 players through 1, 2
// and 4 instances (scaleout_write_ratio_2, _4; each instance moves its own
// share of them), and through one instance on SQLite (pg_write_rate_ratio).
//
// The cores are those this process may use (taskset the bench to narrow
// them): one per instance and one per client, the rest (at least two) for
// PostgreSQL; with fewer than 10 nothing is pinned. The layout and the load
// average are printed.
//
// Runs itself under scripts/with-postgres, which starts a throw-away cluster
// (pinned through WITH_POSTGRES_CPUS).
//
// Usage: bench_pg_scaleout [seconds per run]

#include "Figures.h"
#include "ServerLoad.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/Database.h"

namespace {

constexpr int kPlayers = 64;
constexpr int kInstances = 4;
constexpr int kClientConnections = 16;
const std::string kDemoPhone = "9000000001";
const std::string kDemoPassword = "demo1234";
const std::string kLogin = "Basic " + bench::Base64("client:devpass");

std::string CpuList(const std::vector<int>& cpus)
{
    std::string list;
    for (int cpu : cpus)
        list += (list.empty() ? "" : ",") + std::to_string(cpu);
    return list;
}

// Which cores go to what; empty lists when nothing is pinned.
struct Layout {
    std::vector<int> postgres;
    std::vector<std::vector<int>> instances, clients;

    static Layout Of(const std::vector<int>& cpus)
    {
        Layout layout;
        // One core per instance and per client; PostgreSQL, which every
        // instance's writes reach, gets the rest.
        int perInstance = 1;
        int forPostgres = static_cast<int>(cpus.size()) - kInstances * (perInstance + 1);
        if (forPostgres < 2) {
            layout.instances.resize(kInstances);
            layout.clients.resize(kInstances);
            return layout;
        }
        std::size_t next = 0;
        for (int i = 0; i < forPostgres; ++i)
            layout.postgres.push_back(cpus[next++]);
        for (int i = 0; i < kInstances; ++i) {
            layout.instances.emplace_back();
            for (int k = 0; k < perInstance; ++k)
                layout.instances.back().push_back(cpus[next++]);
        }
        for (int i = 0; i < kInstances; ++i)
            layout.clients.push_back({cpus[next++]});
        return layout;
    }
};

std::vector<int> AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::uint16_t FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// One `gameserver` process, pinned, until destroyed.
class Instance {
public:
    Instance(const std::filesystem::path& folder, const std::string& databaseUrl, const std::vector<int>& cpus)
        : port(FreePort())
    {
        std::filesystem::create_directories(folder);
        auto config = folder / "gameserver.toml";
        std::ofstream(config) << "[server]\nhost = \"127.0.0.1\"\nport = " << port << "\ndata_dir = \"" << folder.string()
                              << "\"\nthreads = 16\nio_threads = 1\nkeep_alive_max_count = 1000000\nquiet = true\n"
                              << "[auth]\npassword_opslimit = 1\npassword_memlimit = 8192\n"
                              << "[database]\nurl = \"" << databaseUrl << "\"\n";
        std::string cpuList = CpuList(cpus);
        std::string configText = config.string();
        pid = ::fork();
        if (pid == 0) {
            std::freopen((folder / "console.log").c_str(), "w", stderr);
            if (cpuList.empty())
                ::execl(GAMESERVER_BINARY, GAMESERVER_BINARY, "--config", configText.c_str(), "--dev",
                        static_cast<char*>(nullptr));
            else
                ::execlp("taskset", "taskset", "-c", cpuList.c_str(), GAMESERVER_BINARY, "--config",
                         configText.c_str(), "--dev", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        for (int wait = 0; wait < 300 && !Healthy(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~Instance()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool Healthy() const
    {
        std::string raw = bench::Exchange(port, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 2);
        return raw.find("\r\n\r\nok") != std::string::npos;
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    const std::uint16_t port;

private:
    pid_t pid = -1;
};

struct BenchPlayer {
    std::string id, bearer;
};

// kPlayers players beside the demo player (with its password), each with
// chips enough to move for the whole run, logged in through `port`.
std::vector<BenchPlayer> MakePlayers(const std::string& target, std::uint16_t port)
{
    std::string error;
    auto database = gameserver::Database::Open(target, error);
    if (!database) {
        std::fprintf(stderr, "bench_pg_scaleout: %s\n", error.c_str());
        return {};
    }
    std::vector<BenchPlayer> players;
    for (int i = 0; i < kPlayers; ++i) {
        std::string phone = "97000" + std::to_string(10000 + i);
        auto insert = database->Prepare(
            "INSERT INTO users(phone, name, password_hash, invite_code, wallet, created_at) SELECT ?1, 'Bench', password_hash, ?2, "
            "?3, created_at FROM users WHERE phone = ?4 ON CONFLICT(phone) DO NOTHING");
        insert.Bind(1, phone).Bind(2, "BENCH" + std::to_string(i)).Bind(3, std::int64_t{1'000'000'000'000});
        insert.Bind(4, kDemoPhone);
        if (!insert.Run()) {
            std::fprintf(stderr, "bench_pg_scaleout: cannot add a player: %s\n", database->LastError().c_str());
            return {};
        }
        std::string reply = bench::Post(port, "auth/login", "phone=" + phone + "&password=" + kDemoPassword, kLogin);
        std::string token = bench::TokenOf(reply);
        auto at = reply.find("\"id\":\"");
        if (token.empty() || at == std::string::npos) {
            std::fprintf(stderr, "bench_pg_scaleout: a player did not log in: %s\n", reply.c_str());
            return {};
        }
        at += 6;
        players.push_back({reply.substr(at, reply.find('"', at) - at), "Bearer " + token});
    }
    return players;
}

// A wrk script that moves 1 chip per request, player after player, to the
// safe on one pass over them and back on the next. Instance `part` of
// `parts` moves its own share of the players, so no two instances wait for
// one player's row.
std::string TransfersScript(const std::vector<BenchPlayer>& players, int part, int parts)
{
    std::string lua = "local players = {\n";
    std::size_t share = players.size() / static_cast<std::size_t>(parts);
    for (std::size_t i = share * static_cast<std::size_t>(part); i < share * static_cast<std::size_t>(part + 1); ++i)
        lua += "  {\"" + players[i].id + "\", \"" + players[i].bearer + "\"},\n";
    lua += "}\n"
           "local paths = {\"/Wallet/wallet_to_freeze\", \"/Wallet/freeze_to_wallet\"}\n"
           "local i = 0\n"
           "request = function()\n"
           "  local k = i % #players + 1\n"
           "  local path = paths[math.floor(i / #players) % 2 + 1]\n"
           "  i = i + 1\n"
           "  return wrk.format(\"POST\", path, {[\"Content-Type\"] = \"application/x-www-form-urlencoded\", "
           "[\"Authorization\"] = players[k][2]}, \"amount=1&userid=\" .. players[k][1])\n"
           "end\n";
    return lua;
}

std::string WalletScript(const std::string& bearer)
{
    return "wrk.method = \"POST\"\n"
           "wrk.path = \"/wallet\"\n"
           "wrk.body = \"phone=" + kDemoPhone + "\"\n"
           "wrk.headers[\"Content-Type\"] = \"application/x-www-form-urlencoded\"\n"
           "wrk.headers[\"Authorization\"] = \"" + bearer + "\"\n";
}

// One wrk thread with 16 connections on `url`, pinned to `cpus`; requests
// per second, or nothing when the run failed or saw errors.
std::optional<double> Load(const std::filesystem::path& folder, const std::string& url, const std::string& lua,
                           int seconds, const std::string& tag, const std::vector<int>& cpus)
{
    return bench::RunWrkScript(folder, url, lua, seconds, tag, 1, kClientConnections, false, CpuList(cpus));
}

// The summed rate of the first `count` instances loaded at once, each by
// the lua script `scriptOf(i)` from its own client core.
template <class ScriptOf>
std::optional<double> Together(const std::filesystem::path& folder, const std::vector<std::unique_ptr<Instance>>& instances,
                               int count, const Layout& layout, int seconds, const std::string& tag, ScriptOf scriptOf)
{
    std::vector<std::optional<double>> rates(static_cast<std::size_t>(count));
    std::vector<std::thread> loads;
    for (int i = 0; i < count; ++i)
        loads.emplace_back([&, i] {
            auto at = static_cast<std::size_t>(i);
            rates[at] = Load(folder, instances[at]->Address(), scriptOf(i), seconds,
                             tag + std::to_string(count) + "-" + std::to_string(i), layout.clients[at]);
        });
    for (auto& load : loads)
        load.join();
    double total = 0;
    for (const auto& rate : rates) {
        if (!rate)
            return std::nullopt;
        total += *rate;
    }
    std::printf("%s through %d instance(s): %.0f/s\n", tag.c_str(), count, total);
    return total;
}

std::string LogIn(std::uint16_t port)
{
    std::string token = bench::TokenOf(bench::Post(port, "auth/login", "phone=" + kDemoPhone + "&password=" + kDemoPassword, kLogin));
    return token.empty() ? std::string() : "Bearer " + token;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Layout layout = Layout::Of(AllowedCpus());
    if (!std::getenv("GAMESERVER_TEST_POSTGRES")) {
        if (std::getenv("BENCH_PG_SCALEOUT_WRAPPED")) {
            std::fprintf(stderr, "bench_pg_scaleout: no PostgreSQL cluster\n");
            return 1;
        }
        ::setenv("BENCH_PG_SCALEOUT_WRAPPED", "1", 1);
        if (!layout.postgres.empty())
            ::setenv("WITH_POSTGRES_CPUS", CpuList(layout.postgres).c_str(), 1);
        std::string script = std::string(PROJECT_SOURCE_DIR) + "/scripts/with-postgres";
        std::string seconds = argc > 1 ? argv[1] : "10";
        ::execl(script.c_str(), script.c_str(), argv[0], seconds.c_str(), static_cast<char*>(nullptr));
        std::perror("bench_pg_scaleout: cannot run scripts/with-postgres");
        return 1;
    }
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
        seconds = 10;
    if (std::system("command -v wrk > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_pg_scaleout: wrk is not installed (make deps installs it)\n");
        return 1;
    }
    if (layout.postgres.empty()) {
        std::printf("layout: too few cores to pin; nothing is pinned\n");
    } else {
        std::printf("layout: postgres on %s", CpuList(layout.postgres).c_str());
        for (int i = 0; i < kInstances; ++i)
            std::printf("; instance %d on %s, its client on %s", i + 1, CpuList(layout.instances[i]).c_str(),
                        CpuList(layout.clients[i]).c_str());
        std::printf("\n");
    }
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::string databaseUrl = std::getenv("GAMESERVER_TEST_POSTGRES");
    auto folder = std::filesystem::temp_directory_path() / ("bench-pg-scaleout-" + std::to_string(::getpid()));
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "bench_pg_scaleout: %s\n", what);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return 1;
    };

    // SQLite: one small instance, on the first instance's cores.
    std::optional<double> sqliteReads, sqliteWrites;
    {
        std::vector<std::unique_ptr<Instance>> sqlite;
        sqlite.push_back(std::make_unique<Instance>(folder / "sqlite", "", layout.instances[0]));
        std::string bearer = sqlite[0]->Healthy() ? LogIn(sqlite[0]->port) : std::string();
        auto players = bearer.empty() ? std::vector<BenchPlayer>()
                                      : MakePlayers((folder / "sqlite" / "gameserver.db").string(), sqlite[0]->port);
        if (players.size() != kPlayers)
            return fail("the SQLite instance did not start or log in");
        sqliteReads = Together(folder, sqlite, 1, layout, seconds, "sqlite-wallet", [&](int) { return WalletScript(bearer); });
        sqliteWrites = Together(folder, sqlite, 1, layout, seconds, "sqlite-transfers",
                                [&](int) { return TransfersScript(players, 0, 1); });
    }

    // PostgreSQL: four small instances on one database; the first migrates
    // and makes the demo player before the others start.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < kInstances; ++i) {
        instances.push_back(std::make_unique<Instance>(folder / ("postgres-" + std::to_string(i + 1)), databaseUrl,
                                                       layout.instances[static_cast<std::size_t>(i)]));
        if (!instances.back()->Healthy())
            return fail("a PostgreSQL instance did not start (its console.log says why)");
    }
    std::string bearer = LogIn(instances[0]->port);
    auto players = bearer.empty() ? std::vector<BenchPlayer>() : MakePlayers(databaseUrl, instances[0]->port);
    if (players.size() != kPlayers)
        return fail("the PostgreSQL players did not log in");
    auto wallet = [&](int) { return WalletScript(bearer); };
    std::optional<double> reads[kInstances + 1], writes[kInstances + 1];
    for (int count : {1, 2, 4})
        reads[count] = Together(folder, instances, count, layout, seconds, "pg-wallet", wallet);
    for (int count : {1, 2, 4})
        writes[count] = Together(folder, instances, count, layout, seconds, "pg-transfers",
                                 [&](int i) { return TransfersScript(players, i, count); });
    std::printf("load average after: %s\n", LoadAverage().c_str());
    instances.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    for (int count : {1, 2, 4})
        if (!reads[count] || !writes[count] || *reads[count] <= 0 || *writes[count] <= 0)
            return fail("a PostgreSQL run failed");
    if (!sqliteReads || !sqliteWrites || *sqliteReads <= 0 || *sqliteWrites <= 0)
        return fail("a SQLite run failed");

    bench::PrintFigure("sqlite_wallet_rate", *sqliteReads, "req/s");
    bench::PrintFigure("pg_wallet_rate", *reads[1], "req/s");
    bench::PrintFigure("pg_wallet_rate_ratio", *reads[1] / *sqliteReads, "ratio");
    bench::PrintFigure("pg_two_instances_wallet_rate", *reads[2], "req/s");
    bench::PrintFigure("scaleout_ratio", *reads[2] / *reads[1], "ratio");
    bench::PrintFigure("scaleout_ratio_4", *reads[4] / *reads[1], "ratio");
    bench::PrintFigure("sqlite_write_rate", *sqliteWrites, "transfers/s");
    bench::PrintFigure("pg_write_rate", *writes[1], "transfers/s");
    bench::PrintFigure("pg_write_rate_ratio", *writes[1] / *sqliteWrites, "ratio");
    bench::PrintFigure("scaleout_write_ratio_2", *writes[2] / *writes[1], "ratio");
    bench::PrintFigure("scaleout_write_ratio_4", *writes[4] / *writes[1], "ratio");
    return 0;
}
