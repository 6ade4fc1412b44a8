#pragma once
// TickSource: where code that stores or compares wall-clock moments gets
// "now" in local ticks (Ticks.h). The engine owns one; the desktop backend
// gives it the system clock and tests give it a ManualTickSource that only
// moves when told, so a countdown across hours is tested without waiting.

#include "platform/std/Ticks.h"

#include <cstdint>

namespace platform {

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual int64_t NowLocalTicks() const = 0;
};

class SystemTickSource final : public TickSource {
public:
    int64_t NowLocalTicks() const override;
};

class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(int64_t ticks = 0) : ticks_(ticks) {}

    int64_t NowLocalTicks() const override { return ticks_; }
    void Set(int64_t ticks) { ticks_ = ticks; }
    void Advance(int64_t ticks) { ticks_ += ticks; }
    void AdvanceSeconds(double seconds) {
        ticks_ += static_cast<int64_t>(seconds * static_cast<double>(TicksPerSecond));
    }

private:
    int64_t ticks_;
};

} // namespace platform
