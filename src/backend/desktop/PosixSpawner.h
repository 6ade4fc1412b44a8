#pragma once
// PosixSpawner: the real ProcessSpawner, on posix_spawnp. Children started
// without waiting are reaped later by Reap (called once per frame), so a
// browser opener that ends leaves no zombie behind.

#include "backend/desktop/ProcessSpawner.h"

namespace desktop {

class PosixSpawner final : public ProcessSpawner {
public:
    ~PosixSpawner() override;

    bool Spawn(const std::vector<std::string>& argv) override;
    bool Spawn(const std::vector<std::string>& argv, std::function<void(int)> ended) override;
    std::unique_ptr<ChildProcess> SpawnWithOutput(const std::vector<std::string>& argv) override;
    bool OnPath(std::string_view program) const override;
    void Reap() override;

private:
    struct Child {
        int pid;
        std::function<void(int)> ended;
    };
    std::vector<Child> running_;
};

} // namespace desktop
