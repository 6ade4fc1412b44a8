#pragma once
// ProcessSpawner: how the desktop host starts helper programs (the browser
// opener, the file chooser). Programs are looked up on PATH and started with
// an argument vector, never through a shell, so nothing in an argument is
// ever interpreted. An interface so tests can see what would have been
// started without starting it.

#include "backend/desktop/ChildProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

class ProcessSpawner {
public:
    virtual ~ProcessSpawner() = default;

    // Starts a program and does not wait for it; false when it could not be
    // started.
    virtual bool Spawn(const std::vector<std::string>& argv) = 0;
    // As Spawn; `ended` gets the exit status (-1 for a signal) from Reap,
    // on the caller's thread. Spawners that do not follow their children
    // never call it.
    virtual bool Spawn(const std::vector<std::string>& argv, std::function<void(int)> ended) {
        (void)ended;
        return Spawn(argv);
    }
    // Starts a program whose standard output the caller reads while it runs;
    // nullptr when it could not be started.
    virtual std::unique_ptr<ChildProcess> SpawnWithOutput(const std::vector<std::string>& argv) = 0;
    // True when the program is an executable file in a folder of PATH.
    virtual bool OnPath(std::string_view program) const = 0;
    // Collects started children that have ended; called once per frame.
    virtual void Reap() {}
};

} // namespace desktop
