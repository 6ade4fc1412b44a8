/*
 * Collect orders the roots, then Visit walks each tree depth first, turning a node's components
 * into at most one item. Alpha, flags and clip travel down in a State copied per node, and the
 * world matrix is multiplied along the way. The hit tests read the finished items in reverse, so
 * they answer for the last Collect and not for later changes to the tree.
 */
#include "platform/ui/DrawList.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

#include <atomic>

namespace platform {

namespace {

// Stamps are unique across every list, so a graphic marked by one list's walk
// never looks marked to another's.
std::atomic<uint64_t> nextStamp{1};

int SortingOrder(const Node& root) {
    const Canvas* canvas = root.GetComponent<Canvas>();
    return canvas ? canvas->sortingOrder : 0;
}

// Axis-aligned box around the four transformed corners. A 2 by 2 square turned by 45 degrees gives
// a box about 2.83 wide, so a rotated mask clips to more than its own shape.
Rect Bounds(const Affine& world, const Rect& local) {
    Vec2 p[4] = {world.Apply(local.min), world.Apply({local.min.x, local.max.y}), world.Apply(local.max),
                 world.Apply({local.max.x, local.min.y})};
    Rect b{p[0], p[0]};
    for (const Vec2& q : p) {
        b.min = {std::min(b.min.x, q.x), std::min(b.min.y, q.y)};
        b.max = {std::max(b.max.x, q.x), std::max(b.max.y, q.y)};
    }
    return b;
}

} // namespace

void CollectDrawList(Engine& engine, DrawList& list) { list.Collect(engine); }

void DrawList::Clear() {
    items_.clear();
    text_.clear();
}

void DrawList::RootsInDrawOrder(Engine& engine, std::vector<Node*>& out) {
    out.clear();
    for (int i = 0; i < engine.RootCount(); ++i) out.push_back(engine.GetRoot(i));
    // Insertion sort: stable, few roots, and no temporary buffer.
    for (size_t i = 1; i < out.size(); ++i) {
        Node* n = out[i];
        int order = SortingOrder(*n);
        size_t j = i;
        // The strict comparison keeps ties in sibling order: with orders 0, 5, 0 the last root
        // moves past the 5 and stops behind the first 0.
        for (; j > 0 && SortingOrder(*out[j - 1]) > order; --j) out[j] = out[j - 1];
        out[j] = n;
    }
}

void DrawList::Collect(Engine& engine) {
    Clear();
    // A fresh stamp outdates the dim marks of earlier walks without clearing them. Relaxed order
    // is enough because only uniqueness matters.
    stamp_ = nextStamp.fetch_add(1, std::memory_order_relaxed);
    RootsInDrawOrder(engine, roots_);
    for (Node* root : roots_) Visit(*root, State{}, Affine{});
}

void DrawList::Visit(Node& node, const State& parent, const Affine& parentWorld) {
    if (!node.ActiveSelf()) return;
    // Working on a copy lets this node's settings reach its subtree but not its siblings.
    State state = parent;
    Affine world = parentWorld * node.LocalMatrix();
    Rect local = node.LocalRect();
    Graphic* graphic = nullptr;
    bool hasSelectable = false;
    for (const auto& c : node.Components()) {
        if (c->IsDestroyed()) continue;
        auto* ui = dynamic_cast<UiComponent*>(c.get());
        if (!ui) continue;
        switch (ui->UiRole()) {
            case UiComponent::Role::Canvas:
                // Returns before an item is added or a child visited, so the whole subtree drops
                // out.
                if (!ui->Enabled()) return;
                break;
            case UiComponent::Role::CanvasGroup:
                if (ui->Enabled()) {
                    auto* group = static_cast<CanvasGroup*>(ui);
                    state.alpha *= group->alpha;
                    state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
                    state.interactable = state.interactable && group->interactable;
                }
                break;
            case UiComponent::Role::RectMask:
                if (ui->Enabled()) {
                    Rect bounds = Bounds(world, local);
                    // The clip is kept in world space and nested masks narrow it. It also applies
                    // to this node's own graphic, whose item is built further down.
                    state.clip = state.clipped ? state.clip.Intersect(bounds) : bounds;
                    state.clipped = true;
                }
                break;
            case UiComponent::Role::Selectable: hasSelectable = true; break;
            case UiComponent::Role::Graphic:
                // The first enabled graphic wins; further ones on the same node are not drawn.
                if (!graphic && ui->Enabled()) graphic = static_cast<Graphic*>(ui);
                break;
        }
    }
    // Selectables after the groups of their own node are known.
    if (hasSelectable)
        for (const auto& c : node.Components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            if (!s || s->IsDestroyed() || !s->Enabled()) continue;
            if (s->interactable && state.interactable) continue;
            // The mark is read when the target's item is built, so it counts for a graphic on this
            // node or one visited later in the walk.
            if (Graphic* target = s->TargetGraphic()) target->dimStamp_ = stamp_;
        }

    if (graphic) {
        DrawItem& item = items_.emplace_back();
        // A weak handle, because the list can be read after the node is destroyed.
        item.node = Handle<Node>(&node);
        item.world = world;
        item.local = local;
        item.color = graphic->color;
        // With a colour alpha of 0.8, a multiplier of 1, a group alpha of 0.5 and a dimmed target,
        // the result is 0.8 x 1 x 0.5 x 0.5 = 0.2.
        item.color.a *= graphic->alphaMultiplier * state.alpha * (graphic->dimStamp_ == stamp_ ? 0.5f : 1.f);
        item.raycastTarget = graphic->raycastTarget && state.blocksRaycasts;
        item.clipped = state.clipped;
        item.clip = state.clip;
        if (auto* text = dynamic_cast<Text*>(graphic)) {
            item.kind = DrawItem::Kind::Text;
            // An offset is stored instead of a pointer, since text_ may move its storage as later
            // texts are appended.
            item.textOffset = static_cast<uint32_t>(text_.size());
            item.textLength = static_cast<uint32_t>(text->text.size());
            text_ += text->text;
            item.fontSize = text->ResolvedFontSize();
            item.alignment = text->alignment;
            item.bold = text->bold;
        } else if (auto* image = dynamic_cast<Image*>(graphic)) {
            item.picture = image->sprite;
            item.fillMethod = image->fillMethod;
            item.fillOrigin = image->fillOrigin;
            item.fillClockwise = image->fillClockwise;
            item.fillAmount = image->ClampedFill();
            item.preserveAspect = image->preserveAspect;
        }
    }

    for (const auto& child : node.Children()) Visit(*child, state, world);
}

bool DrawList::Hits(const DrawItem& item, Vec2 world) {
    if (!item.raycastTarget) return false;
    if (item.clipped && !item.clip.Contains(world)) return false;
    // A node scaled to zero on an axis has no inverse matrix and covers no area, so it cannot be
    // hit.
    if (item.world.Determinant() == 0) return false;
    // Taking the point back into local space tests the rotated rectangle exactly, unlike the
    // clip's box.
    return item.local.Contains(item.world.Inverse().Apply(world));
}

Node* DrawList::FrontHit(Vec2 world) const {
    // Items run back to front, so the reverse scan meets the front-most first. A hit whose node is
    // gone is passed over in favour of the one behind it.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (Hits(*it, world))
            if (Node* n = it->node.Get()) return n;
    return nullptr;
}

void DrawList::HitAll(Vec2 world, std::vector<Handle<Node>>& out) const {
    out.clear();
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (Hits(*it, world) && it->node) out.push_back(it->node);
}

} // namespace platform
