#pragma once
// ChildProcess: a started helper program whose standard output is collected
// without ever blocking the caller. The frame loop calls Poll once per frame;
// it drains the pipe and reaps the process when it has ended. Destroying a
// running child terminates it, so no helper outlives the app's interest.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class ChildProcess {
public:
    // Starts argv[0] (looked up on PATH) with its standard output on a pipe;
    // standard input is /dev/null. nullptr when it cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads what is available and checks for the end; true once the child
    // has ended and its output is complete.
    bool Poll();
    bool Finished() const { return exitCode_.has_value(); }
    // The exit status, or -1 when the child was ended by a signal.
    std::optional<int> ExitCode() const { return exitCode_; }
    const std::string& Output() const { return output_; }

    // Output beyond this is dropped: a chooser prints one path.
    static constexpr size_t MaxOutput = 64 * 1024;

private:
    ChildProcess(int pid, int fd) : pid_(pid), fd_(fd) {}
    void Drain();

    int pid_;
    int fd_;
    bool pipeOpen_ = true;
    std::optional<int> exitCode_;
    std::string output_;
};

} // namespace desktop
