/*
 * Turns a node's children into a list of per-axis sizes, then uses that list either to answer the
 * group's own layout sizes or to resize and place the children. Both uses refill the same scratch
 * list, so its contents last only until the next size query or layout of this group. Axis 0 is
 * horizontal and axis 1 vertical; the main axis shares out room in sequence, while the other
 * treats each child alone. Refresh compares a digest of the inputs with the one stored by the last
 * Apply, and lays out again only on a difference or a dirty flag.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/LayoutSystem.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr int kMin = 0, kPreferred = 1, kFlexible = 2;
constexpr Vec2 kTopLeft{0, 1};

float Axis(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(Vec3 v, int axis) { return axis == 0 ? v.x : v.y; }

// FNV-1a over the bit patterns of the inputs.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    void Add(uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            value ^= (bits >> (i * 8)) & 0xff;
            value *= 1099511628211ull;
        }
    }
    // Hashing bits rather than comparing values means a NaN matches itself from pass to pass,
    // while 0 and -0 count as different.
    void Add(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Add(uint64_t{bits});
    }
    void Add(bool b) { Add(uint64_t{b ? 1u : 0u}); }
    void Add(Vec2 v) {
        Add(v.x);
        Add(v.y);
    }
    void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
};

} // namespace

void LayoutGroup::OnEnable() {
    // Positions are not part of the signature, so children moved while the group was disabled
    // would go unnoticed without this flag.
    dirty_ = true;
    engine().Layout().Add(this);
}

void LayoutGroup::OnDisable() { engine().Layout().Remove(this); }

void LayoutGroup::CollectItems(std::vector<Item>& out) const {
    out.clear();
    for (const auto& owned : node().Children()) {
        Node* child = owned.get();
        if (!child->ActiveSelf() || LayoutSystem::IgnoresLayout(*child)) continue;
        Item item{};
        item.node = child;
        Vec2 size = child->Size();
        for (int axis = 0; axis < 2; ++axis) {
            if (ControlsSize(axis)) {
                item.min[axis] = LayoutSystem::MinSize(*child, axis);
                // Keeps preferred at or above the minimum, so interpolating between them never
                // goes below the minimum: min 50 with preferred 30 gives 50.
                item.preferred[axis] = std::max(item.min[axis], LayoutSystem::PreferredSize(*child, axis));
                item.flexible[axis] = LayoutSystem::FlexibleSize(*child, axis);
            } else {
                item.min[axis] = item.preferred[axis] = Axis(size, axis);
                item.flexible[axis] = 0;
            }
            // Applies even on an axis the group does not size: the child then gets a wider slot
            // but keeps its own size inside it.
            if (ForcesExpand(axis)) item.flexible[axis] = std::max(item.flexible[axis], 1.f);
            item.scale[axis] = Axis(child->rect.localScale, axis);
        }
        out.push_back(item);
    }
}

// Along the main axis sizes add up, with spacing only between neighbours; across it the largest
// child decides. Flexible totals are weights rather than lengths, so scale, spacing and padding
// stay out of them.
float LayoutGroup::Total(const std::vector<Item>& items, int axis, int kind) const {
    auto value = [&](const Item& it) {
        if (kind == kFlexible) return it.flexible[axis];
        return (kind == kMin ? it.min[axis] : it.preferred[axis]) * it.scale[axis];
    };
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    float total = 0;
    if (axis == MainAxis()) {
        for (const Item& it : items) total += value(it);
        if (kind != kFlexible && items.size() > 1) total += spacing * static_cast<float>(items.size() - 1);
    } else {
        for (const Item& it : items) total = std::max(total, value(it));
    }
    return kind == kFlexible ? total : total + pad;
}

float LayoutGroup::MinSize(int axis) const {
    CollectItems(scratch_);
    return Total(scratch_, axis, kMin);
}

float LayoutGroup::PreferredSize(int axis) const {
    CollectItems(scratch_);
    return std::max(Total(scratch_, axis, kMin), Total(scratch_, axis, kPreferred));
}

float LayoutGroup::FlexibleSize(int axis) const {
    CollectItems(scratch_);
    return Total(scratch_, axis, kFlexible);
}

void LayoutGroup::Apply() {
    CollectItems(scratch_);
    for (const Item& it : scratch_) {
        RectTransform& r = it.node->rect;
        if (r.anchorMin != kTopLeft || r.anchorMax != kTopLeft) {
            // The size must be read before the anchors change, since it may depend on them. Once
            // both anchors coincide, sizeDelta alone is the size, so the child keeps its extent.
            Vec2 size = it.node->Size();
            r.anchorMin = r.anchorMax = kTopLeft;
            r.sizeDelta = size;
        }
    }
    PlaceAlong(scratch_, 0);
    PlaceAlong(scratch_, 1);
    // Taken after placing, because Apply itself changes anchors and sizes that the digest covers;
    // an earlier digest would differ at the next Refresh and cause a needless second layout.
    signature_ = Signature();
    dirty_ = false;
}

void LayoutGroup::PlaceAlong(const std::vector<Item>& items, int axis) {
    const float size = Axis(node().Size(), axis);
    const float start = axis == 0 ? padding.left : padding.top;
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    const float align = axis == 0 ? AnchorAcross(childAlignment) : AnchorDown(childAlignment);
    const bool control = ControlsSize(axis);

    // Puts a child whose scaled extent along the axis is `extent` with its
    // leading edge (left, or top) at `offset` from the group's leading edge.
    auto place = [axis](Node* child, float offset, float extent) {
        RectTransform& r = child->rect;
        // Vertical positions are negative because y grows upwards from the top-left anchor. With
        // offset 10, extent 40 and pivot 0.5, y is -(10 + 20) = -30.
        if (axis == 0) r.anchoredPosition.x = offset + r.pivot.x * extent;
        else r.anchoredPosition.y = -(offset + (1 - r.pivot.y) * extent);
    };
    auto resize = [axis](Node* child, float value) {
        if (axis == 0) child->rect.sizeDelta.x = value;
        else child->rect.sizeDelta.y = value;
    };

    if (axis == MainAxis()) {
        const float totalMin = Total(items, axis, kMin);
        const float totalPreferred = Total(items, axis, kPreferred);
        const float totalFlexible = Total(items, axis, kFlexible);
        float pos = start;
        float perFlexible = 0;
        if (size > totalPreferred) {
            // Spare room goes to the flexible weights if there are any, and otherwise shifts the
            // whole run by the alignment. With 60 spare and weights 1 and 2, the children gain 20
            // and 40.
            if (totalFlexible > 0) perFlexible = (size - totalPreferred) / totalFlexible;
            else pos = start + (size - totalPreferred) * align;
        }
        // Short of room, controlled children shrink from preferred towards
        // their minimum together.
        float t = 1;
        // Two children with min 20 and preferred 60 in a size of 100, without padding or spacing,
        // give t = (100 - 40) / (120 - 40) = 0.75, so each gets 50. Below the total minimum t
        // stays 0 and the children overflow. Equal totals skip the division and leave t at 1.
        if (totalPreferred > totalMin) t = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.f, 1.f);
        const size_t n = items.size();
        for (size_t k = 0; k < n; ++k) {
            const Item& it = items[reverseArrangement ? n - 1 - k : k];
            const float s = it.scale[axis];
            float slot = Lerp(it.min[axis], it.preferred[axis], t) + it.flexible[axis] * perFlexible;
            float own = slot;
            if (control) resize(it.node, slot);
            else own = Axis(it.node->Size(), axis);
            // A child smaller than its slot is aligned within it: own size 30 in a slot of 50,
            // centred at scale 1, starts 10 further on.
            place(it.node, pos + (slot - own) * s * align, own * s);
            pos += slot * s + spacing;
        }
    } else {
        const float inner = size - pad;
        for (const Item& it : items) {
            const float s = it.scale[axis];
            float own;
            if (control) {
                float high = it.flexible[axis] > 0 ? inner : it.preferred[axis];
                // A flexible child fills the inner size, others stop at preferred: with inner 100,
                // min 20 and preferred 60, that is 100 or 60. The inner max keeps the clamp's
                // bounds in order when the inner size is below the minimum, in which case the
                // child overflows.
                own = std::clamp(inner, it.min[axis], std::max(it.min[axis], high));
                resize(it.node, own);
            } else {
                own = Axis(it.node->Size(), axis);
            }
            place(it.node, start + (inner - own * s) * align, own * s);
        }
    }
}

uint64_t LayoutGroup::Signature() const {
    Digest d;
    d.Add(vertical_);
    d.Add(padding.left);
    d.Add(padding.right);
    d.Add(padding.top);
    d.Add(padding.bottom);
    d.Add(spacing);
    // The explicit uint64_t selects the integer overload; a plain int would be ambiguous between
    // the integer, float and bool ones.
    d.Add(uint64_t(static_cast<int>(childAlignment)));
    d.Add(childControlWidth);
    d.Add(childControlHeight);
    d.Add(childForceExpandWidth);
    d.Add(childForceExpandHeight);
    d.Add(reverseArrangement);
    d.Add(node().Size());
    for (const auto& owned : node().Children()) {
        const Node* child = owned.get();
        // Hashing each child's address in sequence makes adding, removing or reordering children
        // change the digest.
        d.Add(static_cast<const void*>(child));
        d.Add(child->ActiveSelf());
        if (!child->ActiveSelf()) continue;
        bool ignored = LayoutSystem::IgnoresLayout(*child);
        d.Add(ignored);
        if (ignored) continue;
        const RectTransform& r = child->rect;
        d.Add(child->Size());
        d.Add(r.pivot);
        d.Add(r.anchorMin);
        d.Add(r.anchorMax);
        d.Add(r.localScale.XY());
        for (int axis = 0; axis < 2; ++axis) {
            // Layout sizes influence the result only on axes the group controls, so the others
            // skip these queries.
            if (!ControlsSize(axis)) continue;
            d.Add(LayoutSystem::MinSize(*child, axis));
            d.Add(LayoutSystem::PreferredSize(*child, axis));
            d.Add(LayoutSystem::FlexibleSize(*child, axis));
        }
    }
    return d.value;
}

void LayoutGroup::Refresh() {
    if (dirty_ || Signature() != signature_) Apply();
}

} // namespace platform
