// Idle cost of the whole client: the app logs in once through the drive mode
// (so the next start resumes the stored login), then runs its real window
// loop offscreen with the lobby open and nothing touched. The figure is the
// CPU time of every thread of that process over ten seconds, as a share of
// one core, after the start-up animations are over.

#include "Figures.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

double idlePercent = -1;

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

void IdleCpu(benchmark::State& state) {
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
        pid_t pid = fork();
        if (pid == 0) {
            int null = ::open("/dev/null", 1);
            dup2(null, 1);
            dup2(null, 2);
            execl(app.c_str(), app.c_str(), "--offscreen", "--after", "20", "--data-dir", dataDir.c_str(), nullptr);
            _exit(127);
        }
        // The automatic login, the loading bar and the first lobby requests.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        double before = CpuSeconds(pid);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        double used = CpuSeconds(pid) - before;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        idlePercent = 100 * used / wall;
        state.counters["idle_cpu_percent"] = idlePercent;
    }
    fs::remove_all(dataDir);
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter&) {
        if (idlePercent >= 0) bench::PrintFigure("idle_cpu_percent", idlePercent, "percent");
    });
}
