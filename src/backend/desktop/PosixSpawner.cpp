/*
 * Starts helper programs with posix_spawnp and collects the ended ones by polling. A successful
 * Spawn appends the pid and its callback to running_; Reap walks that list, removes the children
 * that have ended and runs their callbacks last. SpawnWithOutput stays outside this list and hands
 * its child to ChildProcess.
 */
#include "backend/desktop/PosixSpawner.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktop {

PosixSpawner::~PosixSpawner() {
    // Helpers such as the browser opener are allowed to outlive us; only
    // collect the ones that are already done, telling no one.
    for (Child& child : running_) child.ended = nullptr;
    Reap();
}

bool PosixSpawner::Spawn(const std::vector<std::string>& argv) { return Spawn(argv, nullptr); }

bool PosixSpawner::Spawn(const std::vector<std::string>& argv, std::function<void(int)> ended) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null entry. The other entries borrow the
    // strings of argv, so argv must stay unchanged until the call returns.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end of file at once instead of competing for the terminal's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    running_.push_back({pid, std::move(ended)});
    return true;
}

std::unique_ptr<ChildProcess> PosixSpawner::SpawnWithOutput(const std::vector<std::string>& argv) {
    return ChildProcess::Start(argv);
}

bool PosixSpawner::OnPath(std::string_view program) const {
    if (program.empty() || program.find('/') != std::string_view::npos) return false;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // An empty PATH entry would mean the current folder; it is passed over.
        if (!dir.empty()) {
            std::string candidate = std::string(dir) + "/" + std::string(program);
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

void PosixSpawner::Reap() {
    std::vector<std::pair<std::function<void(int)>, int>> done;
    for (size_t i = 0; i < running_.size();) {
        int status = 0;
        pid_t result = waitpid(running_[i].pid, &status, WNOHANG);
        // Zero means still running. A failed wait (-1) also drops the entry, which would otherwise
        // be polled on each call.
        if (result != 0) {
            int code = result > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (running_[i].ended) done.emplace_back(std::move(running_[i].ended), code);
            // The last entry fills the gap, so i stays put to examine it next.
            running_[i] = std::move(running_.back());
            running_.pop_back();
        } else {
            ++i;
        }
    }
    // After the list is whole again: a callback may start another child.
    for (auto& [ended, code] : done) ended(code);
}

} // namespace desktop
