#include "platform/ScheduledCalls.h"

#include "platform/Behaviour.h"

#include <algorithm>

namespace platform {

void ScheduledCalls::Schedule(Behaviour* owner, std::string name, double due, double period,
                              std::function<void()> call) {
    calls_.push_back({++lastId_, Handle<Behaviour>(owner), owner, std::move(name), due, period, std::move(call)});
}

void ScheduledCalls::Cancel(const Behaviour* owner, std::string_view name) {
    for (auto& c : calls_)
        if (c.ownerKey == owner && c.name == name && !c.cancelled) {
            c.cancelled = true;
            dirty_ = true;
        }
}

void ScheduledCalls::CancelAll(const Behaviour* owner) {
    for (auto& c : calls_)
        if (c.ownerKey == owner && !c.cancelled) {
            c.cancelled = true;
            dirty_ = true;
        }
}

bool ScheduledCalls::IsScheduled(const Behaviour* owner, std::string_view name) const {
    for (const auto& c : calls_)
        if (c.ownerKey == owner && c.name == name && !c.cancelled && c.owner) return true;
    return false;
}

size_t ScheduledCalls::Count() const {
    size_t n = 0;
    for (const auto& c : calls_)
        if (!c.cancelled && c.owner) ++n;
    return n;
}

void ScheduledCalls::RunDue(double now) {
    // A repeating call that fell far behind (a long stall) runs at most this
    // many times in one frame and then resumes from the present.
    constexpr int kMaxCatchUp = 100;
    for (int pass = 0; pass < kMaxCatchUp; ++pass) {
        due_.clear();
        for (const auto& c : calls_)
            if (!c.cancelled && c.due <= now) due_.push_back({c.due, c.id});
        if (due_.empty()) break;
        std::sort(due_.begin(), due_.end());
        for (const auto& [when, id] : due_) {
            // Look the call up again: an earlier call may have added or
            // cancelled calls, which can move the vector.
            auto it = std::find_if(calls_.begin(), calls_.end(), [id = id](const Call& c) { return c.id == id; });
            if (it == calls_.end() || it->cancelled) continue;
            if (!it->owner) {
                it->cancelled = true;
                dirty_ = true;
                continue;
            }
            auto call = it->call;  // the call may cancel itself and be compacted away later
            if (it->period < 0) {
                it->cancelled = true;
                dirty_ = true;
            } else {
                it->due += std::max(it->period, 1e-6);
                if (pass == kMaxCatchUp - 1 && it->due <= now) it->due = now + it->period;
            }
            call();
        }
    }
    for (auto& c : calls_)
        if (!c.cancelled && !c.owner) {
            c.cancelled = true;
            dirty_ = true;
        }
    if (dirty_) Compact();
}

void ScheduledCalls::Compact() {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }),
                 calls_.end());
    dirty_ = false;
}

} // namespace platform
