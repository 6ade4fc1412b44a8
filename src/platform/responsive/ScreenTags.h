#pragma once
// Responsive layout: a process-wide set of named screen tags and components
// that react to it. TaggedLayout switches a node between rectangle presets by
// whether a tag is active (the accessibility layout, say); AnchorSet pins a
// node to reference rectangles that code can swap at run time.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Node.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ScreenTags {
public:
    static ScreenTags& Active();

    void Add(std::string_view tag);
    void Remove(std::string_view tag);
    bool Has(std::string_view tag) const { return tags_.find(tag) != tags_.end(); }
    void Clear();
    Event<> changed;

private:
    std::set<std::string, std::less<>> tags_;
};

// Applies `whenTagged` while the tag is active and `normal` otherwise.
class TaggedLayout : public Behaviour {
public:
    std::string tag;
    RectTransform normal, whenTagged;
    void Apply();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    SubscriptionId subscription_ = 0;
};

// Places the node's pivot at the world position of its first anchor's
// reference rectangle, plus an offset, every frame.
class AnchorSet : public Behaviour {
public:
    struct Anchor {
        Handle<Node> reference;
        Vec2 offset;
    };
    std::vector<Anchor> anchors;

protected:
    void Update() override;
};

} // namespace platform
