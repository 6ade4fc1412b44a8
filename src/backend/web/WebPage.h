#pragma once
// WebPage: the page's canvas and input for the engine. Each frame the canvas
// is fitted to the window in landscape with letterbox bars (the reference
// aspect kept), its backing store sized by devicePixelRatio (at most the
// reference resolution), and our frame copied into it when something
// changed. Mouse and touch go to the event system as one pointer (the first
// finger; other fingers are ignored, so a two-finger tap is one press).
// While an InputField has the focus, a hidden <input> holds the page focus
// so that the phone's own keyboard opens, numeric for number fields and
// masked for passwords; its typing reaches the field as text and keys.

#include "backend/web/WebRenderer.h"
#include "platform/Math.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/FramePacer.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class Engine;
class InputField;
}

namespace web {

class WebPage {
public:
    explicit WebPage(platform::Vec2 referenceSize = {1920, 1080});
    ~WebPage();

    // Installs the draw hook and the text measurer; false without fonts.
    bool Attach(platform::Engine& engine, std::string& error);
    void Detach();

    // After each frame: the hidden input follows the focused field.
    void SyncTextInput();
    // Frames drawn (presented) and skipped as unchanged.
    uint64_t Presented() const { return pacer_.Presented(); }
    // The first frame has been drawn into the canvas.
    bool HasDrawn() const { return pacer_.Presented() > 0; }
    // Nothing has changed on screen for a while (frames may come slower).
    bool Idle() const { return pacer_.Idle(); }

    // From the page's event handlers (css pixels relative to the canvas).
    void PointerDown(int id, float x, float y);
    void PointerMove(int id, float x, float y);
    void PointerUp(int id, float x, float y);
    void Wheel(float dx, float dy);
    void Text(const std::string& text);
    void Key(int code);
    // The page was resized or shown again.
    void Invalidate() {
        pacer_.ForceNext();
        renderer_.ForgetLastFrame();
    }

    platform::Vec2 CssToReference(float x, float y) const;
    // What a node of the scene looks like to the page, for the browser tests:
    // {"found","active","x","y","w","h","text","children"}, the rectangle in
    // css pixels of the canvas, the text as UiDriver reads it, the names of
    // the active children.
    std::string Probe(std::string_view path) const;
    // Draws the last frame again whole and counts the pixels that differ
    // from what the partial redraws left (0 when they are exact).
    int RedrawDifference();

private:
    void DrawFrame();

    platform::Vec2 reference_;
    platform::Engine* engine_ = nullptr;
    WebRenderer renderer_;
    platform::DrawList drawList_;
    platform::FramePacer pacer_;
    float cssW_ = 1, cssH_ = 1;
    std::optional<int> pointer_;
    platform::Vec2 last_;
    const platform::InputField* shownField_ = nullptr;
};

} // namespace web
