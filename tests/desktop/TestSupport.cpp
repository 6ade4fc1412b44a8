/*
 * Gives the desktop tests their own temporary folder and a way to run the built app to its end.
 * RunApp feeds the input, closes stdin, then collects stdout and stderr together until both end or
 * the time is up, and finally reaps the child so that its exit code can be returned.
 */
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktoptest {

// mkdtemp replaces the X characters inside pattern itself. On failure the path stays empty, and
// the destructor then removes nothing.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "desktop-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
}

// Finds the app relative to the running test binary, so the working directory does not matter:
// /build/tests/suite leads to /build/src/app/app.
std::string AppBinary() {
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "src" / "app" / "app").string();
}

RunResult RunApp(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                 const std::string& input, int timeoutSeconds) {
    RunResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return result;

    std::vector<std::string> argv = {AppBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);

    // The caller's values replace inherited ones of the same name. An empty value is passed on as
    // set but empty; it does not remove the variable.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : merged) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }
    // An app that exits without reading its input then ends the write loop with an error instead
    // of ending the test run.
    std::signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // Tells the app that no more input will come.
    close(in[1]);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // A timeout or an interrupted poll goes back to the deadline check above.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A closed stream has descriptor -1, which poll() skips. A hang-up may arrive without
            // POLLIN, and the read below then returns 0 and closes the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    if (open > 0) kill(pid, SIGKILL);  // it outlived the bound
    waitpid(pid, &status, 0);
    // -1 stands for an app that outlived the bound or died from a signal, and is also the default
    // when nothing could be started.
    result.exitCode = open > 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace desktoptest
