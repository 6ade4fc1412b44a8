/*
 * Runs the layout pass over the registered fitters and groups, and answers what minimum, preferred
 * and flexible size a node has. Each pass sorts both lists by tree depth, applies all fitters and
 * then refreshes the groups, so the groups see fitted sizes. The size queries are static and go
 * through a node's components in order of precedence; for a group they call back into LayoutGroup,
 * which asks about its children in turn.
 */
#include "platform/ui/LayoutSystem.h"

#include "platform/Node.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

#include <algorithm>

namespace platform {

namespace {

int Depth(const Node& node) {
    int depth = 0;
    for (const Node* n = node.Parent(); n; n = n->Parent()) ++depth;
    return depth;
}

const LayoutElement* ElementOf(const Node& node) {
    const auto* e = node.GetComponent<LayoutElement>();
    return e && e->Enabled() ? e : nullptr;
}

const LayoutGroup* GroupOf(const Node& node) {
    const auto* g = node.GetComponent<LayoutGroup>();
    return g && g->Enabled() ? g : nullptr;
}

// Also drops handles that have become empty, so the lists shed dead entries whenever something
// registers or leaves.
template <class T>
void RemoveHandle(std::vector<Handle<T>>& list, T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [item](const Handle<T>& h) { return !h || h.Get() == item; }),
               list.end());
}

} // namespace

LayoutSystem::LayoutSystem(Engine& engine) : engine_(engine) {}

void LayoutSystem::Run() {
    // Sort keys are depth, then registration order, so passes are
    // deterministic; std::sort keeps the pass free of allocations.
    fitterOrder_.clear();
    // The depth fills the high 32 bits and the running index the low ones. Negating the depth puts
    // deeper fitters first: depth 2 gives keys from -2 * 2^32, which sort before those of depth 1.
    int64_t index = 0;
    for (const auto& h : fitters_)
        if (ContentSizeFitter* f = h.Get()) fitterOrder_.emplace_back((-int64_t{Depth(f->node())} << 32) | index++, f);
    std::sort(fitterOrder_.begin(), fitterOrder_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : fitterOrder_) entry.second->Apply();

    groupOrder_.clear();
    index = 0;
    for (const auto& h : groups_)
        if (LayoutGroup* g = h.Get()) groupOrder_.emplace_back((int64_t{Depth(g->node())} << 32) | index++, g);
    // Outer groups must go first because they may resize the node of an inner group. That size is
    // in the inner group's digest, so it lays out again in this same pass.
    std::sort(groupOrder_.begin(), groupOrder_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : groupOrder_) entry.second->Refresh();
}

void LayoutSystem::SetTextMeasurer(TextMeasurer measurer) {
    measurer_ = std::move(measurer);
    ++measurerVersion_;
}

Vec2 LayoutSystem::MeasureText(std::string_view text, float fontSize, bool bold) const {
    if (measurer_) return measurer_(text, fontSize, bold);
    return EstimateText(text, fontSize);
}

// Counts code points, not bytes. "ab\ncde" at size 20 has 2 lines and a widest line of 3, giving
// 33 by 48. Empty text still counts as one line, with zero width.
Vec2 LayoutSystem::EstimateText(std::string_view text, float fontSize) {
    size_t lines = 1, widest = 0, current = 0, i = 0;
    char32_t cp;
    while (utf8::Next(text, i, cp)) {
        if (cp == U'\n') {
            ++lines;
            current = 0;
        } else {
            widest = std::max(widest, ++current);
        }
    }
    return {0.55f * fontSize * static_cast<float>(widest), 1.2f * fontSize * static_cast<float>(lines)};
}

// Text gives no minimum, so a node with only text may be squeezed to 0.
float LayoutSystem::MinSize(const Node& node, int axis) {
    if (const auto* e = ElementOf(node); e && e->Min(axis) >= 0) return e->Min(axis);
    if (const auto* g = GroupOf(node)) return g->MinSize(axis);
    return 0;
}

float LayoutSystem::PreferredSize(const Node& node, int axis) {
    // A preferred value below the element's own minimum is raised to it: preferred 50 with minimum
    // 80 answers 80. An unset minimum of -1 has no effect here.
    if (const auto* e = ElementOf(node); e && e->Preferred(axis) >= 0) return std::max(e->Preferred(axis), e->Min(axis));
    if (const auto* g = GroupOf(node)) return g->PreferredSize(axis);
    if (const auto* t = node.GetComponent<Text>(); t && t->Enabled()) {
        Vec2 size = t->PreferredSize();
        return axis == 0 ? size.x : size.y;
    }
    return 0;
}

float LayoutSystem::FlexibleSize(const Node& node, int axis) {
    if (const auto* e = ElementOf(node); e && e->Flexible(axis) >= 0) return e->Flexible(axis);
    if (const auto* g = GroupOf(node)) return g->FlexibleSize(axis);
    return 0;
}

bool LayoutSystem::IgnoresLayout(const Node& node) {
    const auto* e = ElementOf(node);
    return e && e->ignoreLayout;
}

void LayoutSystem::Add(LayoutGroup* group) {
    // Removing first keeps a repeated registration from running twice in a pass; the group moves
    // to the end of the order among equals.
    RemoveHandle(groups_, group);
    groups_.emplace_back(group);
}

void LayoutSystem::Remove(LayoutGroup* group) { RemoveHandle(groups_, group); }

void LayoutSystem::Add(ContentSizeFitter* fitter) {
    RemoveHandle(fitters_, fitter);
    fitters_.emplace_back(fitter);
}

void LayoutSystem::Remove(ContentSizeFitter* fitter) { RemoveHandle(fitters_, fitter); }

} // namespace platform
