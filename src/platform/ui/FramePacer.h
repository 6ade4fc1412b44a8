#pragma once
// FramePacer: decides, once a frame, whether the window needs a new picture
// and how long the loop may sleep before the next frame.
//
// The draw list is the whole visible frame, so two frames whose lists have
// the same digest look the same: when no tween, task, input, timer or
// picture upload changed anything, nothing is drawn or presented. A resize or
// an exposed window forces the next frame out. Frames are paced to a deadline
// (60 a second by default); where the display paces presents itself (vsync),
// a presented frame does not sleep as well, only a skipped one does. After
// half a second without change the pace drops to the idle rate (20 frames a
// second by default): timers and requests still run, and input wakes the
// loop at once where the window system can wait for it.

#include "platform/ui/DrawList.h"

#include <cstdint>

namespace platform {

class FramePacer {
public:
    explicit FramePacer(double framesPerSecond = 60, double idleFramesPerSecond = 20)
        : period_(1.0 / framesPerSecond), idlePeriod_(1.0 / idleFramesPerSecond),
          idleAfter_(static_cast<int>(framesPerSecond / 2)) {}

    // Whether this frame's list differs from the last one presented (always
    // true for the first frame and after ForceNext).
    bool NeedsPresent(const DrawList& list);
    void ForceNext() { force_ = true; }
    // Whether the screen has been still long enough to run at the idle rate.
    bool Idle() const { return unchanged_ >= idleAfter_; }

    // Seconds to sleep after a frame that began at `frameStart` and ended at
    // `now` (both in seconds of one steady clock).
    double SleepAfter(double frameStart, double now, bool presented, bool displayPaced) const;

    uint64_t Presented() const { return presented_; }
    uint64_t Skipped() const { return skipped_; }

    // A digest of everything in the list that changes what is drawn, and of
    // one item (renderers that redraw only what changed compare these).
    static uint64_t Digest(const DrawList& list);
    static uint64_t ItemDigest(const DrawList& list, const DrawItem& item);

private:
    double period_;
    double idlePeriod_;
    int idleAfter_;
    int unchanged_ = 0;
    bool force_ = true;
    uint64_t last_ = 0;
    uint64_t presented_ = 0;
    uint64_t skipped_ = 0;
};

} // namespace platform
