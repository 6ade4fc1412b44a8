#pragma once
// Node: one element of the scene tree. A node has a name, an active flag,
// ordered children (sibling order is drawing order, the last drawn on top), a
// rectangle transform and components. Parents own their children and nodes
// own their components; everything else refers to them through Handle.
//
// The rectangle transform places the node inside its parent's rectangle:
// size = parent size * (anchorMax - anchorMin) + sizeDelta, and the pivot sits
// at the anchor reference point (anchors interpolated by the pivot) plus
// anchoredPosition. Roots are placed inside the reference screen. Rotation is
// in degrees; rotation about x and y shows as a squeeze of the other axis, as
// an orthographic view of a turning card would.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Engine;

struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};
    Vec3 localRotation{};  // Euler angles in degrees
};

class Node {
public:
    Node(Engine& engine, std::string name);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    Engine& engine() const { return *engine_; }
    Lifetime& lifetime() { return lifetime_; }
    const Lifetime& lifetime() const { return lifetime_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Hierarchy. Parent() is null for roots of the scene.
    Node* Parent() const;
    Node& Root();
    Node* CreateChild(std::string name);
    void SetParent(Node* parent, bool worldPositionStays = false);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Node* GetChild(int index) const;
    int GetSiblingIndex() const;
    // An index past the last child puts the node last; a negative one first.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Node* ancestor) const;
    // A slash-separated path of child names below this node.
    Node* Find(std::string_view path) const;
    std::string Path() const;

    // Activity.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyPending_ || !lifetime_.Alive(); }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (includeInactive || child->activeSelf_)
                if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
        for (const auto& child : children_)
            if (includeInactive || child->activeSelf_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->Parent())
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& Components() const { return components_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }

    // Rectangle transform.
    RectTransform rect;
    Vec2 Size() const;
    // The node's rectangle in its own space (the pivot is the origin).
    Rect LocalRect() const;
    // The pivot's position in the parent's space.
    Vec2 LocalPosition() const;
    void SetLocalPosition(Vec2 position);
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    // World position of the pivot; z is kept for callers that pass three
    // components and is always 0.
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    // Corners in world space: bottom left, top left, top right, bottom right.
    std::array<Vec2, 4> WorldCorners() const;
    Rect WorldBounds() const;
    bool ContainsWorldPoint(Vec2 world) const;
    Vec2 LossyScale() const;
    void SetSizeWithCurrentAnchors(Vec2 size);
    void StretchToParent();

private:
    friend class Engine;
    friend class Behaviour;

    void Attach(std::unique_ptr<Behaviour> component);
    Rect ParentRect() const;

    Engine* engine_;
    Lifetime lifetime_;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Behaviour>> components_;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    bool persistent_ = false;
};

} // namespace platform
