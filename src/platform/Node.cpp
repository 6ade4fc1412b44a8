/*
 * Keeps the scene tree's ownership, order and activity, and derives each node's geometry from its
 * RectTransform on demand. Nothing is cached: a size or matrix query walks up through parent_, so
 * a change to an ancestor shows in the next query. Roots hang below a hidden world node, which
 * Parent() hides but the internal walks still see. Changes that can alter whether components are
 * active end in Engine::Reconcile, called after the tree is consistent again, because lifecycle
 * calls may run from there.
 */
#include "platform/Node.h"

#include "platform/Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
}

Node::Node(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Node::~Node() {
    // Children first, then components, each revoked before it is freed.
    children_.clear();
    // Every token is revoked before the first component is freed, so a component destructor that
    // checks a Handle to a sibling component reads empty instead of reaching a freed object.
    for (auto& c : components_) c->lifetime_.Revoke();
    components_.clear();
}

Node* Node::Parent() const {
    return parent_ == &engine_->World() ? nullptr : parent_;
}

Node& Node::Root() {
    Node* n = this;
    while (n->Parent()) n = n->Parent();
    return *n;
}

Node* Node::CreateChild(std::string name) {
    auto child = std::make_unique<Node>(*engine_, std::move(name));
    Node* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    // The pointer stays valid when children_ grows or is reordered, since the vector moves the
    // owning pointers and not the nodes.
    return raw;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    Node* target = parent ? parent : &engine_->World();
    // Returning here also leaves the sibling order as it was.
    if (target == parent_) return;
    assert(target != this && !target->IsChildOf(this) && "a node cannot become its own descendant");
    // Repeats the assert's condition because asserts vanish when NDEBUG is defined; a cycle would
    // make the loops over parent_ run forever.
    if (target == this || target->IsChildOf(this)) return;

    // All three depend on the current parent, so they are taken before the move.
    bool wasActive = ActiveInHierarchy();
    Affine world = WorldMatrix();
    Vec3 worldPosition = Position();

    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    assert(it != siblings.end());
    // Ownership is lifted out before the erase; erasing the slot while it still owned this node
    // would destroy it.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = target;
    target->children_.push_back(std::move(self));

    if (worldPositionStays) {
        // Must follow the change of parent_, since SetPosition converts through the new parent's
        // matrix. Without this step anchoredPosition is kept and the node shifts along with its
        // new parent rectangle.
        SetPosition(worldPosition);
        // Keep the world scale as well, as far as an axis-aligned scale can.
        Vec2 parentScale = target == &engine_->World() ? Vec2{1, 1} : target->LossyScale();
        // The length of a matrix column is the scale along that axis, whatever the rotation. A
        // world scale of 2 under a parent scaled by 4 gives a local scale of 0.5.
        float sx = std::sqrt(world.a * world.a + world.b * world.b);
        float sy = std::sqrt(world.c * world.c + world.d * world.d);
        if (parentScale.x != 0) rect.localScale.x = sx / parentScale.x;
        if (parentScale.y != 0) rect.localScale.y = sy / parentScale.y;
    }
    // Moving between two active or two inactive parents changes no component's state, so no
    // lifecycle calls are due.
    if (wasActive != ActiveInHierarchy()) engine_->Reconcile(*this);
}

Node* Node::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[index].get();
}

int Node::GetSiblingIndex() const {
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index is the final position, counted after removal: moving A to 2 in A B C D first leaves B
// C D, then gives B C A D. Needs a parent, so it must not be called on the world node.
void Node::SetSiblingIndex(int index) {
    auto& siblings = parent_->children_;
    int current = GetSiblingIndex();
    int last = static_cast<int>(siblings.size()) - 1;
    int target = std::clamp(index, 0, last);
    if (target == current) return;
    std::unique_ptr<Node> self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, std::move(self));
}

void Node::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(parent_->children_.size())); }

// Follows parent_ and not Parent(), so the world counts as an ancestor. A node is not a child of
// itself.
bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

// Takes the first child with a matching name at each level and does not backtrack: with two
// children named A of which the second alone has a B, "A/B" yields null. Empty parts are skipped,
// an empty path returns this node, and inactive nodes are found too.
Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (const auto& child : current->children_)
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Node*>(current);
}

// Starts with the root's name, so it has the form that Engine::Find takes, not one relative to a
// node.
std::string Node::Path() const {
    if (!Parent()) return name_;
    return Parent()->Path() + "/" + name_;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Below an inactive ancestor the flag is just stored, as nothing underneath can change state
    // until that ancestor is activated.
    bool parentActive = !parent_ || parent_->ActiveInHierarchy();
    activeSelf_ = active;
    if (parentActive) engine_->Reconcile(*this);
}

void Node::Attach(std::unique_ptr<Behaviour> component) {
    component->node_ = this;
    Behaviour& ref = *component;
    components_.push_back(std::move(component));
    // The node link and the list entry are both in place by now, so an Awake run from here can use
    // its node and be found by GetComponent.
    engine_->Reconcile(ref.node());
}

Rect Node::ParentRect() const {
    // A root's parent rectangle starts at the bottom left corner, while other parents' rectangles
    // are centred on their pivot's origin.
    if (parent_ == &engine_->World() || !parent_) return Rect{{0, 0}, engine_->ReferenceSize()};
    return parent_->LocalRect();
}

Vec2 Node::Size() const {
    Vec2 parentSize = ParentRect().Size();
    // With equal anchors sizeDelta is the size itself. With anchors 0 to 1 in a parent 800 wide, a
    // sizeDelta of -40 gives 760.
    return parentSize * (rect.anchorMax - rect.anchorMin) + rect.sizeDelta;
}

Rect Node::LocalRect() const {
    Vec2 size = Size();
    Vec2 min = size * rect.pivot * -1.f;
    return Rect{min, min + size};
}

Vec2 Node::LocalPosition() const {
    Rect parent = ParentRect();
    // The Lerp at 0 is simply anchorMin. For anchors 0 to 1 and pivot 0.25 the anchor is 0.25; in
    // a parent spanning -400..400 that puts the reference point at -400 + 200 = -200.
    Vec2 anchor = Lerp(rect.anchorMin, rect.anchorMax, 0.f) + (rect.anchorMax - rect.anchorMin) * rect.pivot;
    return parent.min + parent.Size() * anchor + rect.anchoredPosition;
}

void Node::SetLocalPosition(Vec2 position) {
    // Shifts by the difference, so anchors and pivot keep their values.
    rect.anchoredPosition += position - LocalPosition();
}

Affine Node::LocalMatrix() const {
    const Vec3& r = rect.localRotation;
    // A y rotation of 60 degrees halves the width; past 90 the cosine turns negative and the node
    // appears mirrored.
    Vec2 scale{rect.localScale.x * std::cos(r.y * kDegToRad), rect.localScale.y * std::cos(r.x * kDegToRad)};
    return Affine::TRS(LocalPosition(), r.z, scale);
}

Affine Node::WorldMatrix() const {
    Affine local = LocalMatrix();
    if (!parent_ || parent_ == &engine_->World()) return local;
    return parent_->WorldMatrix() * local;
}

Vec3 Node::Position() const {
    Affine m = WorldMatrix();
    return Vec3{m.tx, m.ty, 0};
}

void Node::SetPosition(Vec3 world) {
    Vec2 local{world.x, world.y};
    if (parent_ && parent_ != &engine_->World()) local = parent_->WorldMatrix().Inverse().Apply(local);
    SetLocalPosition(local);
}

std::array<Vec2, 4> Node::WorldCorners() const {
    Rect r = LocalRect();
    Affine m = WorldMatrix();
    return {m.Apply(r.min), m.Apply({r.min.x, r.max.y}), m.Apply(r.max), m.Apply({r.max.x, r.min.y})};
}

Rect Node::WorldBounds() const {
    auto c = WorldCorners();
    // Starts from a real corner, because a zero rectangle would stretch the bounds to the world
    // origin.
    Rect b{c[0], c[0]};
    for (const Vec2& p : c) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

bool Node::ContainsWorldPoint(Vec2 world) const {
    Affine m = WorldMatrix();
    // A node flattened to zero scale covers no area. Inverse would return the identity here and
    // compare the world point with the local rectangle directly.
    if (m.Determinant() == 0) return false;
    return LocalRect().Contains(m.Inverse().Apply(world));
}

Vec2 Node::LossyScale() const {
    Affine m = WorldMatrix();
    return {std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

void Node::SetSizeWithCurrentAnchors(Vec2 size) {
    Vec2 parentSize = ParentRect().Size();
    // Solves the formula in Size() for sizeDelta: a width of 500 in a parent 800 wide with anchors
    // 0 to 0.5 needs 100.
    rect.sizeDelta = size - parentSize * (rect.anchorMax - rect.anchorMin);
}

// Covers the parent rectangle for any pivot, as the pivot cancels out; scale and rotation stay as
// they are.
void Node::StretchToParent() {
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.anchoredPosition = {0, 0};
    rect.sizeDelta = {0, 0};
}

} // namespace platform
