#pragma once
// LayoutSystem: the layout phase of the frame (after tweens, before drawing).
// Every active, enabled ContentSizeFitter sizes its node first, deepest node
// first, so parents see their children's fitted sizes; then every active,
// enabled LayoutGroup, outermost first, arranges its children if anything it
// depends on changed since it last did (see LayoutGroup).
//
// It also answers the layout sizes of a node (minimum, preferred, flexible:
// a LayoutElement's value when set, else the node's layout group's size from
// its children, else its text's measured size, else 0) and owns the text
// measurer: the renderer installs its font metrics; without one, text is
// estimated at 0.55 x font size per character and 1.2 x font size per line.

#include "platform/Handle.h"
#include "platform/Math.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Engine;
class Node;
class LayoutGroup;
class ContentSizeFitter;

class LayoutSystem {
public:
    using TextMeasurer = std::function<Vec2(std::string_view text, float fontSize, bool bold)>;

    explicit LayoutSystem(Engine& engine);
    LayoutSystem(const LayoutSystem&) = delete;
    LayoutSystem& operator=(const LayoutSystem&) = delete;

    // One layout pass; the engine calls it every frame, code that needs the
    // arrangement at once may call it too.
    void Run();

    // An empty measurer restores the estimate.
    void SetTextMeasurer(TextMeasurer measurer);
    Vec2 MeasureText(std::string_view text, float fontSize, bool bold) const;
    // Changes whenever the measurer does, so cached measurements can tell.
    uint64_t MeasurerVersion() const { return measurerVersion_; }
    static Vec2 EstimateText(std::string_view text, float fontSize);

    static float MinSize(const Node& node, int axis);
    static float PreferredSize(const Node& node, int axis);
    static float FlexibleSize(const Node& node, int axis);
    static Vec2 PreferredSize(const Node& node) { return {PreferredSize(node, 0), PreferredSize(node, 1)}; }
    // Whether a parent's layout group skips this node.
    static bool IgnoresLayout(const Node& node);

private:
    friend class LayoutGroup;
    friend class ContentSizeFitter;

    void Add(LayoutGroup* group);
    void Remove(LayoutGroup* group);
    void Add(ContentSizeFitter* fitter);
    void Remove(ContentSizeFitter* fitter);

    [[maybe_unused]] Engine& engine_;
    std::vector<Handle<LayoutGroup>> groups_;
    std::vector<Handle<ContentSizeFitter>> fitters_;
    // Per-pass orderings; kept to reuse their storage.
    std::vector<std::pair<int64_t, LayoutGroup*>> groupOrder_;
    std::vector<std::pair<int64_t, ContentSizeFitter*>> fitterOrder_;
    TextMeasurer measurer_;
    uint64_t measurerVersion_ = 1;
};

} // namespace platform
