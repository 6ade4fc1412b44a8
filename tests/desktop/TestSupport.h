#pragma once
// Helpers of the desktop suite: a private temporary folder, a spawner that
// records instead of starting, and a child run of the real app binary with
// pipes on its standard streams and bounded waits.

#include "backend/desktop/ProcessSpawner.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktoptest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

class RecordingSpawner : public desktop::ProcessSpawner {
public:
    bool Spawn(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return true;
    }
    std::unique_ptr<desktop::ChildProcess> SpawnWithOutput(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return outputCommand.empty() ? nullptr : desktop::ChildProcess::Start(outputCommand);
    }
    bool OnPath(std::string_view program) const override { return programs.count(std::string(program)) > 0; }

    std::vector<std::vector<std::string>> started;
    std::map<std::string, bool> programs;
    // What SpawnWithOutput really runs in place of the program asked for.
    std::vector<std::string> outputCommand;
};

// The app binary of this build.
std::string AppBinary();

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs the app with args and the given environment additions, feeds input
// on its standard input, and waits at most timeoutSeconds for it to end.
RunResult RunApp(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                 const std::string& input, int timeoutSeconds);

} // namespace desktoptest
