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
    std::unique_ptr<ChildProcess> SpawnWithOutput(const std::vector<std::string>& argv) override;
    bool OnPath(std::string_view program) const override;
    void Reap() override;

private:
    std::vector<int> running_;
};

} // namespace desktop
