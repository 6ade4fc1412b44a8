/*
 * Holds one process-wide set of tags and invokes changed when its content really changes, which
 * makes enabled layouts pick their rectangle again.
 */
#include "platform/responsive/ScreenTags.h"

namespace platform {

ScreenTags& ScreenTags::Active() {
    static ScreenTags tags;
    return tags;
}

void ScreenTags::Add(std::string_view tag) {
    // A repeated tag inserts nothing, so subscribers hear only real changes.
    if (tags_.emplace(tag).second) changed.Invoke();
}

void ScreenTags::Remove(std::string_view tag) {
    auto it = tags_.find(tag);
    if (it == tags_.end()) return;
    tags_.erase(it);
    changed.Invoke();
}

void ScreenTags::Clear() {
    if (tags_.empty()) return;
    tags_.clear();
    changed.Invoke();
}

void TaggedLayout::Apply() { node().rect = ScreenTags::Active().Has(tag) ? whenTagged : normal; }

void TaggedLayout::OnEnable() {
    // The callback holds a Handle and tests it before use.
    subscription_ = ScreenTags::Active().changed.Subscribe([self = Handle<TaggedLayout>(this)] {
        if (self) self->Apply();
    });
    // Tags may have changed while no subscription existed, so the rectangle is chosen afresh.
    Apply();
}

void TaggedLayout::OnDisable() { ScreenTags::Active().changed.Unsubscribe(subscription_); }

void AnchorSet::Update() {
    if (anchors.empty() || !anchors.front().reference) return;
    Vec3 p = anchors.front().reference->Position();
    node().SetPosition({p.x + anchors.front().offset.x, p.y + anchors.front().offset.y, 0});
}

} // namespace platform
