#pragma once
// DrawList: the screen as a flat list of things to draw, back to front. One
// walk of the tree (CollectDrawList) produces it, and both renderers and the
// ray test read it, so what the player sees and what catches the pointer can
// never disagree.
//
// Roots are taken in order of their Canvas's sortingOrder (a root without a
// Canvas counts as 0), ties in sibling order; inside a root, a node's graphic
// comes before its children, children in sibling order. Inactive nodes,
// disabled graphics and everything below a disabled Canvas are left out.
// Each item carries the node's world matrix and local rectangle (renderers
// draw rotated and scaled quads from them), the final colour (colour x alpha
// multiplier x every CanvasGroup alpha above, and x 0.5 when the graphic is
// the target of a non-interactable selectable), what to draw, the clip
// rectangle of the RectMasks above it, and whether it catches the pointer.
//
// Collecting again reuses the list's storage, so a steady frame allocates
// nothing. Texts are kept in the list's own buffer (TextOf).

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextAnchor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;
class Node;

struct DrawItem {
    enum class Kind { Image, Text };

    Kind kind = Kind::Image;
    Handle<Node> node;
    Affine world;
    Rect local;
    Color color;
    bool raycastTarget = false;
    bool clipped = false;
    Rect clip;

    // Image
    PictureRef picture;
    Image::FillMethod fillMethod = Image::FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;

    // Text
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
};

class DrawList {
public:
    const std::vector<DrawItem>& Items() const { return items_; }
    std::string_view TextOf(const DrawItem& item) const {
        return std::string_view(text_).substr(item.textOffset, item.textLength);
    }
    void Clear();

    // Whether the item catches the pointer at a world point: a raycast
    // target, inside its clip, and inside its (rotated, scaled) rectangle.
    static bool Hits(const DrawItem& item, Vec2 world);
    // The front-most node that catches the point, or null.
    Node* FrontHit(Vec2 world) const;
    // Every node that catches the point, front to back.
    void HitAll(Vec2 world, std::vector<Handle<Node>>& out) const;

    // The scene's roots in drawing order.
    static void RootsInDrawOrder(Engine& engine, std::vector<Node*>& out);

private:
    friend void CollectDrawList(Engine& engine, DrawList& list);

    struct State {
        float alpha = 1;
        bool blocksRaycasts = true;
        bool interactable = true;
        bool clipped = false;
        Rect clip;
    };

    void Collect(Engine& engine);
    void Visit(Node& node, const State& parent, const Affine& parentWorld);

    std::vector<DrawItem> items_;
    std::string text_;
    std::vector<Node*> roots_;
    uint64_t stamp_ = 0;
};

void CollectDrawList(Engine& engine, DrawList& list);

} // namespace platform
