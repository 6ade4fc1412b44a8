#pragma once
// LayoutGroup: arranges the node's children in a row or a column (the
// horizontal and vertical groups only choose the axis). Children are anchored
// to the group's top-left corner and placed by their pivot and scale, with
// padding, spacing and a nine-way child alignment. By default a child keeps
// its own size; childControlWidth/Height make the group size it from its
// layout sizes, and childForceExpand gives it a share of the spare room.
// Inactive children and children whose LayoutElement says ignoreLayout are
// skipped. A destroyed child still takes its place until the end of the
// frame, when it is removed.
//
// The group lays its children out again only when something it depends on
// changes: its children (added, removed, reordered, activated), their sizes,
// pivots, anchors and scales, its own size, its parameters, or it being
// enabled. Between such changes a child may be moved freely (a tween, a
// raised card) and stays where it was moved. A disabled group leaves its
// children where they are. The LayoutSystem runs every enabled group once a
// frame, after tweens.

#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/ui/TextAnchor.h"

#include <cstdint>
#include <vector>

namespace platform {

class Node;

class LayoutGroup : public Behaviour {
public:
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };

    Padding padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;

    // The group's own sizes from its children: padding, children and spacing.
    float MinSize(int axis) const;
    float PreferredSize(int axis) const;
    float FlexibleSize(int axis) const;

    // Lays the children out at the next layout pass even if nothing changed.
    void SetDirty() { dirty_ = true; }
    // Lays the children out now.
    void Apply();
    bool IsVertical() const { return vertical_; }

protected:
    explicit LayoutGroup(bool vertical) : vertical_(vertical) {}
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class LayoutSystem;

    struct Item {
        Node* node;
        float min[2], preferred[2], flexible[2];
        float scale[2];
    };

    bool ControlsSize(int axis) const { return axis == 0 ? childControlWidth : childControlHeight; }
    bool ForcesExpand(int axis) const { return axis == 0 ? childForceExpandWidth : childForceExpandHeight; }
    int MainAxis() const { return vertical_ ? 1 : 0; }
    void CollectItems(std::vector<Item>& out) const;
    float Total(const std::vector<Item>& items, int axis, int kind) const;
    void PlaceAlong(const std::vector<Item>& items, int axis);
    // A digest of everything the arrangement depends on.
    uint64_t Signature() const;
    // Lays out if the signature moved since the last arrangement.
    void Refresh();

    bool vertical_;
    bool dirty_ = true;
    // Reused by every pass, so laying out allocates nothing once warm.
    mutable std::vector<Item> scratch_;
    uint64_t signature_ = 0;
};

} // namespace platform
