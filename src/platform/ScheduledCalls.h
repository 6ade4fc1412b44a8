#pragma once
// Scheduled calls by name: once after a delay, or repeating (first delay, then
// period), on game time. A call keeps running while its owner is inactive and
// ends when the owner is destroyed. A call may cancel or reschedule itself or
// others from inside; repeating calls that fell behind catch up within the
// frame, in due order.

#include "platform/Handle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Behaviour;

class ScheduledCalls {
public:
    void Schedule(Behaviour* owner, std::string name, double due, double period, std::function<void()> call);
    void Cancel(const Behaviour* owner, std::string_view name);
    void CancelAll(const Behaviour* owner);
    bool IsScheduled(const Behaviour* owner, std::string_view name) const;
    size_t Count() const;

    void RunDue(double now);

private:
    struct Call {
        uint64_t id;
        Handle<Behaviour> owner;
        const Behaviour* ownerKey;
        std::string name;
        double due;
        double period;  // < 0 for a single call
        std::function<void()> call;
        bool cancelled = false;
    };
    void Compact();

    std::vector<Call> calls_;
    std::vector<std::pair<double, uint64_t>> due_;
    uint64_t lastId_ = 0;
    bool dirty_ = false;
};

} // namespace platform
