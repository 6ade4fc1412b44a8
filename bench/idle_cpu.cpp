// Idle cost of the whole client: the app logs in once through the drive mode
// (so the next start resumes the stored login), then runs its real window
// loop offscreen at 1280x720 with the lobby open and nothing touched. The
// figure is the CPU time of every thread of that process over ten seconds,
// as a share of one core, after the start-up animations are over.
//
// The same for three tables, opened by the app's --press buttons and left
// alone: Dragon Tiger from the end of a round's reveal (second 25.5) for 8 s,
// so past its win animation and before the decorative chips of the next
// betting; Aviator for 8 s of a period's betting wait; Rummy's two-seat
// table for 8 s once its opening deal is over. The round clocks come from
// the app's own embedded server, whose address it prints.

#include "Figures.h"
#include "ServerLoad.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Nanoseconds on the CPU of every thread of a process.
double CpuSeconds(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) total += ns;
    }
    return total / 1e9;
}

bool LogIn(const std::string& app, const std::string& dataDir) {
    std::string command = "'" + app + "' --headless --drive --data-dir '" + dataDir + "' >/dev/null 2>&1";
    FILE* drive = popen(command.c_str(), "w");
    if (!drive) return false;
    const char* form = "Main/Loading/LoginPanel/LoginForm/";
    std::fprintf(drive, "type %sPhone 9000000001\ntype %sPassword demo1234\npress %sLogin\nsettle\nadvance 3\nquit\n",
                 form, form, form);
    return pclose(drive) == 0;
}

struct Table {
    const char* figure;
    std::vector<std::string> press;
    // Seconds to wait, once the screen is open, until the quiet window
    // begins; reads the server at `port`.
    std::function<double(std::uint16_t port)> untilQuiet;
    double seconds;
};

// The whole reply of a form POST to the app's server ("" when none).
std::string PostRaw(std::uint16_t port, const std::string& path) {
    return bench::Exchange(port,
                           "POST /" + path +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n",
                           5);
}

// The number after `key` in `text`, or nothing.
std::optional<double> NumberAfter(const std::string& text, const std::string& key) {
    auto at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    at += key.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '"' || text[at] == ':')) ++at;
    char* end = nullptr;
    double value = std::strtod(text.c_str() + at, &end);
    if (end == text.c_str() + at) return std::nullopt;
    return value;
}

// The port the app's embedded server printed to `log`, waiting a little.
std::uint16_t ServerPort(const std::string& log) {
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (auto port = NumberAfter(text, "serving on http://127.0.0.1:")) return static_cast<std::uint16_t>(*port);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// Runs the app offscreen, presses its way to the screen, waits for the
// quiet moment and answers the share of a core the process used.
std::optional<double> Measure(const std::string& app, const std::string& dataDir, const Table& table) {
    std::string log = dataDir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<std::string> args = {app, "--offscreen", "--after", "60", "--width", "1280", "--height", "720",
                                         "--data-dir", dataDir};
        for (const std::string& path : table.press) {
            args.push_back("--press");
            args.push_back(path);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(app.c_str(), argv.data());
        _exit(127);
    }
    std::uint16_t port = ServerPort(log);
    // The automatic login, the loading bar, the lobby and the presses.
    std::this_thread::sleep_for(std::chrono::seconds(4 + 2 * static_cast<int>(table.press.size())));
    double wait = port && table.untilQuiet ? table.untilQuiet(port) : 0;
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    double before = CpuSeconds(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(table.seconds));
    double used = CpuSeconds(pid) - before;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!port && table.untilQuiet) return std::nullopt;
    return 100 * used / wall;
}

std::map<std::string, double> figures;

void IdleCpu(benchmark::State& state, Table table) {
    fs::path app = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/app/app";
    char folder[] = "/tmp/idle-cpu-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string dataDir = folder;
    for (auto _ : state) {
        if (!LogIn(app.string(), dataDir)) {
            state.SkipWithError("the drive mode could not log in");
            break;
        }
        auto percent = Measure(app.string(), dataDir, table);
        if (!percent) {
            state.SkipWithError("the app's server did not say its address");
            break;
        }
        figures[table.figure] = *percent;
        state.counters[table.figure] = *percent;
    }
    fs::remove_all(dataDir);
}

// Seconds until Dragon Tiger's round is at `second` (0 to 30).
double UntilRoundSecond(std::uint16_t port, double second) {
    std::string reply = PostRaw(port, "Dragon_tiger/timer");
    auto ms = NumberAfter(reply, "X-Server-Time-Ms:");
    if (!ms) return 0;
    double now = std::fmod(*ms / 1000.0, 30.0);
    return std::fmod(second - now + 30.0, 30.0);
}

// Seconds until the next Aviator period has been betting for half a second.
double UntilAviatorBetting(std::uint16_t port) {
    auto ms = NumberAfter(PostRaw(port, "Aviator/game_starts_in"), "\"time_ms\"");
    if (!ms) return 0;
    // A period that is betting now, early enough, will do.
    if (*ms >= 0 && *ms < 1000) return 0.5 - *ms / 1000.0 > 0 ? 0.5 - *ms / 1000.0 : 0;
    // Otherwise wait, asking again, for the next one.
    for (int i = 0; i < 600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ms = NumberAfter(PostRaw(port, "Aviator/game_starts_in"), "\"time_ms\"");
        if (ms && *ms >= 500 && *ms < 1500) return 0;
    }
    return 0;
}

BENCHMARK_CAPTURE(IdleCpu, lobby, Table{"idle_cpu_percent", {}, {}, 10})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, dragon_tiger,
                  Table{"dt_table_idle_cpu_percent",
                        {"Main/Menu/GameRow/DragonTiger", "Main/Menu/Game0/Panel/Play"},
                        [](std::uint16_t port) { return UntilRoundSecond(port, 25.5); }, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, aviator_waiting,
                  Table{"aviator_waiting_idle_cpu_percent",
                        {"Main/Menu/GameRow/Aviator", "Main/Menu/Game1/Panel/Play"}, UntilAviatorBetting, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, rummy_table,
                  Table{"rummy_table_idle_cpu_percent",
                        {"Main/Menu/GameRow/Rummy", "Main/Menu/Game3/Panel/TwoPlayers"},
                        [](std::uint16_t) { return 6.0; }, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);


} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter&) {
        for (const char* name : {"idle_cpu_percent", "dt_table_idle_cpu_percent", "aviator_waiting_idle_cpu_percent",
                                 "rummy_table_idle_cpu_percent"})
            if (auto it = figures.find(name); it != figures.end()) bench::PrintFigure(name, it->second, "percent");
    });
}
