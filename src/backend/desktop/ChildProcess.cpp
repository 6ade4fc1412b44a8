/*
 * Spawns a helper with its output on a pipe and gathers text and exit status without waiting for
 * either. Start passes the pid and the read end to the new object, which owns both from then on.
 * Each Poll empties the pipe through Drain, then asks waitpid whether the child has ended. A set
 * exitCode_ also means the pid has been reaped, and the destructor depends on that.
 */
#include "backend/desktop/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktop {

namespace {

// The pointers borrow from argv, so argv must outlive the result. The closing null marks the end
// of the list for posix_spawnp.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
    if (argv.empty()) return nullptr;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the helper. The copy that dup2 puts on its
    // standard output lacks the flag and survives.
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    auto args = ArgvPointers(argv);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, read could never report end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return nullptr;
    }
    int flags = fcntl(fds[0], F_GETFL);
    fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, fds[0]));
}

ChildProcess::~ChildProcess() {
    if (pipeOpen_) close(fd_);
    // A reaped pid may already belong to another process, so only an unreaped child is signalled.
    if (!exitCode_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Drain() {
    while (pipeOpen_) {
        char buffer[4096];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            // output_ never grows past MaxOutput, so this cannot wrap. With 65,000 bytes held,
            // room is 536 and the rest of a 4096-byte read is dropped. Reading goes on at room 0,
            // or the child would block on a full pipe.
            size_t room = MaxOutput - output_.size();
            output_.append(buffer, std::min<size_t>(room, static_cast<size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        close(fd_);  // end of file or a broken pipe
        pipeOpen_ = false;
    }
}

bool ChildProcess::Poll() {
    Drain();
    if (!exitCode_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (exitCode_ && pipeOpen_) {
        // What the child wrote before it ended is in the pipe now; a
        // descendant that keeps the pipe open must not hold the result back.
        Drain();
        if (pipeOpen_) {
            close(fd_);
            pipeOpen_ = false;
        }
    }
    return exitCode_.has_value();
}

} // namespace desktop
