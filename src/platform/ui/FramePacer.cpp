/*
 * Each frame's draw list is reduced to a 64-bit digest, and a change from the previous one decides
 * whether to present. NeedsPresent also counts still frames, and SleepAfter uses that count to
 * pick the active or idle period, so call them in that order each frame.
 */
#include "platform/ui/FramePacer.h"

#include <cstring>

namespace platform {

namespace {

// FNV-1a over the bytes of each field: cheap, and a frame's list is a few
// thousand items at most.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Hashes raw bytes, so pass only types without padding; stray padding would make equal values
    // differ.
    template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }
    void Float(float f) {
        // +0 and -0 draw the same.
        if (f == 0) f = 0;
        Value(f);
    }
};

void HashItem(Hasher& h, const DrawList& list, const DrawItem& item) {
    h.Value(item.kind);
    for (float f : {item.world.a, item.world.b, item.world.c, item.world.d, item.world.tx, item.world.ty}) h.Float(f);
    for (float f : {item.local.min.x, item.local.min.y, item.local.max.x, item.local.max.y}) h.Float(f);
    for (float f : {item.color.r, item.color.g, item.color.b, item.color.a}) h.Float(f);
    // The rectangle counts only when clipping is on, so leftover values in an unclipped item cause
    // no redraw.
    h.Value(item.clipped);
    if (item.clipped)
        for (float f : {item.clip.min.x, item.clip.min.y, item.clip.max.x, item.clip.max.y}) h.Float(f);
    if (item.kind == DrawItem::Kind::Image) {
        const Picture* picture = item.picture.get();
        h.Value(picture);
        uint32_t version = picture ? picture->Version() : 0;
        // The address alone would miss new content in the same picture.
        h.Value(version);
        h.Value(item.fillMethod);
        h.Value(item.fillOrigin);
        h.Value(item.fillClockwise);
        h.Float(item.fillAmount);
        h.Value(item.preserveAspect);
    } else {
        std::string_view text = list.TextOf(item);
        h.Value(text.size());
        h.Bytes(text.data(), text.size());
        h.Value(item.fontSize);
        h.Value(item.alignment);
        h.Value(item.bold);
    }
}

} // namespace

uint64_t FramePacer::ItemDigest(const DrawList& list, const DrawItem& item) {
    Hasher h;
    HashItem(h, list, item);
    return h.h;
}

uint64_t FramePacer::Digest(const DrawList& list) {
    Hasher h;
    for (const DrawItem& item : list.Items()) HashItem(h, list, item);
    // Makes a one-item Digest differ from that item's ItemDigest, so the two are not comparable.
    h.Value(list.Items().size());
    return h.h;
}

bool FramePacer::NeedsPresent(const DrawList& list) {
    uint64_t digest = Digest(list);
    bool needed = force_ || digest != last_;
    force_ = false;
    last_ = digest;
    if (needed) {
        ++presented_;
        unchanged_ = 0;
    } else {
        ++skipped_;
        // Stops at the threshold, so a long still spell cannot overflow the counter.
        if (unchanged_ < idleAfter_) ++unchanged_;
    }
    return needed;
}

double FramePacer::SleepAfter(double frameStart, double now, bool presented, bool displayPaced) const {
    if (presented && displayPaced) return 0;
    // At 60 frames a second, a frame that took 4 ms leaves about 12.7 ms; at the idle rate of 20
    // it leaves 46 ms. An overrun gives 0.
    double left = frameStart + (Idle() ? idlePeriod_ : period_) - now;
    return left > 0 ? left : 0;
}

} // namespace platform
