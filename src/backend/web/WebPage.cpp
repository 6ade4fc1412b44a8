/*
 * Joins the engine to the page's canvas and its HTML text input. Browser listeners call the
 * exported functions, which pass events to the page in current; these are converted to reference
 * coordinates and queued in the engine. In the other direction, the engine's draw hook runs
 * DrawFrame, which fits the canvas, collects a draw list and sends changed pixels to the browser.
 * The css size found by the last DrawFrame is what the conversions in both directions rely on.
 * SyncTextInput lays the HTML input over the focused field.
 */
#include "backend/web/WebPage.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/EventSystem.h"
#include "platform/json/JsonWriter.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Key.h"
#include "platform/ui/LayoutSystem.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cmath>

namespace web {

namespace {

// The page that browser events go to: set by a successful Attach, cleared by the destructor.
WebPage* current = nullptr;

// Fits the canvas into the window at the reference aspect and returns its
// css size and the backing store's size.
EM_JS(void, web_fit_canvas, (double aspect, int maxW, int maxH, float* out), {
    const canvas = document.getElementById("canvas");
    const vw = window.innerWidth, vh = window.innerHeight;
    let w = vw, h = vw / aspect;
    if (h > vh) { h = vh; w = vh * aspect; }
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    canvas.style.left = Math.floor((vw - w) / 2) + "px";
    canvas.style.top = Math.floor((vh - h) / 2) + "px";
    const dpr = window.devicePixelRatio || 1;
    // At most the reference resolution, which a fitted canvas reaches whole.
    const full = w * dpr >= maxW || h * dpr >= maxH;
    const bw = full ? maxW : Math.max(1, Math.round(w * dpr)), bh = full ? maxH : Math.max(1, Math.round(h * dpr));
    if (canvas.width !== bw || canvas.height !== bh) {
        // Setting either dimension wipes a canvas even when the value is the same, so this happens
        // only on a real change.
        canvas.width = bw;
        canvas.height = bh;
    }
    HEAPF32[out >> 2] = w;
    HEAPF32[(out >> 2) + 1] = h;
    HEAPF32[(out >> 2) + 2] = bw;
    HEAPF32[(out >> 2) + 3] = bh;
});

// Wraps the whole frame but paints just the changed rectangle; x1 and y1 are exclusive, so (10,
// 20) to (30, 50) paints 20 by 30 pixels. The heap view is made anew each time because memory
// growth replaces the buffer. A frame whose size no longer matches the canvas is dropped.
EM_JS(void, web_present, (const void* rgba, int w, int h, int x0, int y0, int x1, int y1), {
    const canvas = document.getElementById("canvas");
    if (canvas.width !== w || canvas.height !== h) return;
    Module.webContext = Module.webContext || canvas.getContext("2d", { alpha: false });
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
    Module.webContext.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    if (!Module.webFirstFrame) {
        // Runs once: leaves a mark on the body and tells the page that something is on screen.
        Module.webFirstFrame = performance.now();
        document.body.dataset.firstFrame = "1";
        if (Module.onFirstFrame) Module.onFirstFrame();
    }
});

// kind: 0 none (blur), 1 text, 2 integer, 3 decimal; password masks it.
EM_JS(void, web_text_input, (int kind, int password, float left, float top, float width, float height), {
    const input = document.getElementById("text-input");
    if (!input) return;
    if (kind === 0) {
        // Kind 0 takes the focus away as well as hiding the input, which closes a phone's
        // keyboard.
        input.blur();
        input.style.display = "none";
        return;
    }
    input.type = password ? "password" : "text";
    input.inputMode = kind === 2 ? "numeric" : kind === 3 ? "decimal" : "text";
    input.autocomplete = password ? "current-password" : "off";
    const canvas = document.getElementById("canvas");
    const r = canvas.getBoundingClientRect();
    input.style.display = "block";
    input.style.left = (r.left + left) + "px";
    input.style.top = (r.top + top) + "px";
    input.style.width = Math.max(1, width) + "px";
    input.style.height = Math.max(1, height) + "px";
    input.value = "";
    input.focus({ preventScroll: true });
});

// Pointer positions are made relative to the canvas, still in css pixels. Wheel deltas change sign
// and are divided by 100, so a deltaY of 100 arrives as -1. Backspace and Delete are left out of
// the keydown handler because beforeinput reports them; handling both would delete twice. The
// touchstart and wheel listeners are marked non-passive, without which preventDefault would be
// ignored.
EM_JS(void, web_install_input, (), {
    const canvas = document.getElementById("canvas");
    const rel = (x, y) => { const r = canvas.getBoundingClientRect(); return [x - r.left, y - r.top]; };
    const startAudio = () => { if (Module.webStartAudio) Module.webStartAudio(); };
    canvas.addEventListener("pointerdown", (e) => {
        startAudio();
        e.preventDefault();
        const [x, y] = rel(e.clientX, e.clientY);
        _web_pointer(0, e.pointerId, x, y);
    });
    canvas.addEventListener("pointermove", (e) => { const [x, y] = rel(e.clientX, e.clientY); _web_pointer(1, e.pointerId, x, y); });
    const up = (e) => { const [x, y] = rel(e.clientX, e.clientY); _web_pointer(2, e.pointerId, x, y); };
    canvas.addEventListener("pointerup", up);
    canvas.addEventListener("pointercancel", up);
    canvas.addEventListener("wheel", (e) => { e.preventDefault(); _web_wheel(-e.deltaX / 100, -e.deltaY / 100); }, { passive: false });
    canvas.addEventListener("touchstart", (e) => e.preventDefault(), { passive: false });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    const input = document.getElementById("text-input");
    if (!input) return;
    const send = (text) => { const p = webNewString(text); _web_text(p); _free(p); };
    input.addEventListener("beforeinput", (e) => {
        if (e.inputType === "insertText" || e.inputType === "insertFromPaste" || e.inputType === "insertReplacementText") {
            if (e.data) send(e.data);
            else if (e.dataTransfer) send(e.dataTransfer.getData("text/plain"));
            // Stops the browser from putting the text into the HTML input as well; the engine's
            // field holds the real text.
            e.preventDefault();
        } else if (e.inputType === "deleteContentBackward") {
            _web_key(1); e.preventDefault();
        } else if (e.inputType === "deleteContentForward") {
            _web_key(2); e.preventDefault();
        }
    });
    // Composed text (some phone keyboards) arrives whole when composing ends.
    input.addEventListener("compositionend", (e) => { if (e.data) send(e.data); input.value = ""; });
    input.addEventListener("paste", (e) => {
        const text = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
        e.preventDefault();
        if (text) send(text);
    });
    const keys = { Backspace: 1, Delete: 2, ArrowLeft: 3, ArrowRight: 4, Home: 5, End: 6, Tab: 7, Enter: 8, Escape: 9 };
    input.addEventListener("keydown", (e) => {
        const code = keys[e.key];
        if (!code || code === 1 || code === 2) return;
        e.preventDefault();
        _web_key(code);
    });
    window.addEventListener("resize", () => _web_invalidate());
    document.addEventListener("visibilitychange", () => _web_invalidate());
});

} // namespace

extern "C" {
// Phase 0 is down, 1 is move, and anything else is up, so a cancelled pointer ends as a release.
EMSCRIPTEN_KEEPALIVE void web_pointer(int phase, int id, float x, float y) {
    if (!current) return;
    if (phase == 0) current->PointerDown(id, x, y);
    else if (phase == 1) current->PointerMove(id, x, y);
    else current->PointerUp(id, x, y);
}
EMSCRIPTEN_KEEPALIVE void web_wheel(float dx, float dy) {
    if (current) current->Wheel(dx, dy);
}
EMSCRIPTEN_KEEPALIVE void web_text(const char* text) {
    if (current && text) current->Text(text);
}
EMSCRIPTEN_KEEPALIVE void web_key(int code) {
    if (current) current->Key(code);
}
EMSCRIPTEN_KEEPALIVE void web_invalidate() {
    if (current) current->Invalidate();
}
// Answers -1 without a page, which cannot be mistaken for a pixel count.
EMSCRIPTEN_KEEPALIVE int web_redraw_difference() { return current ? current->RedrawDifference() : -1; }
// The caller frees the reply.
EMSCRIPTEN_KEEPALIVE char* web_probe(const char* path) {
    std::string reply = current && path ? current->Probe(path) : std::string("{\"found\":false}");
    // One byte more than the reply, for the closing zero that memcpy takes from c_str().
    char* out = static_cast<char*>(std::malloc(reply.size() + 1));
    std::memcpy(out, reply.c_str(), reply.size() + 1);
    return out;
}
}

WebPage::WebPage(platform::Vec2 referenceSize) : reference_(referenceSize), renderer_(referenceSize) {}

WebPage::~WebPage() {
    Detach();
    if (current == this) current = nullptr;
}

// The fonts load first, so a failure leaves the engine without hooks. Both hooks capture this
// page, so Detach has to run before the page is gone.
bool WebPage::Attach(platform::Engine& engine, std::string& error) {
    if (!renderer_.Text().Load("/fonts/DejaVuSans.ttf", "/fonts/DejaVuSans-Bold.ttf")) {
        error = "the fonts did not load";
        return false;
    }
    engine_ = &engine;
    current = this;
    engine.SetDrawHook([this] { DrawFrame(); });
    // Layout measures with the same renderer that draws, so line widths agree with what appears.
    engine.Layout().SetTextMeasurer(
        [this](std::string_view text, float size, bool bold) { return renderer_.MeasureText(text, size, bold); });
    web_install_input();
    return true;
}

// Takes out both hooks that Attach put in. A second call, or one after a failed Attach, does
// nothing.
void WebPage::Detach() {
    if (!engine_) return;
    engine_->SetDrawHook({});
    engine_->Layout().SetTextMeasurer({});
    engine_ = nullptr;
}

// Runs as the engine's draw hook. The canvas is fitted on every call, so a window resize is picked
// up here without an event of its own.
void WebPage::DrawFrame() {
    float size[4] = {};
    web_fit_canvas(double(reference_.x / reference_.y), int(reference_.x), int(reference_.y), size);
    // At least 1, because the coordinate conversions divide by these.
    cssW_ = std::max(1.f, size[0]);
    cssH_ = std::max(1.f, size[1]);
    int w = int(size[2]), h = int(size[3]);
    if (w != renderer_.Width() || h != renderer_.Height()) {
        renderer_.Resize(w, h);
        // Resizing the canvas wiped it, so the next frame must be presented even if the draw list
        // is the same as before.
        pacer_.ForceNext();
    }
    if (engine_) platform::CollectDrawList(*engine_, drawList_);
    else drawList_.Clear();
    // A list that needs no presenting costs no rasterising; drawList_ still holds it for
    // RedrawDifference.
    if (!pacer_.NeedsPresent(drawList_)) return;
    backend::PixelRect dirty = renderer_.Draw(drawList_, platform::Color::Rgb(0x0b0c10));
    // The list may differ and yet change no pixels, and then there is nothing to send.
    if (dirty.Empty()) return;
    web_present(renderer_.Pixels().data(), w, h, dirty.x0, dirty.y0, dirty.x1, dirty.y1);
}

// Describes a node as JSON, with its bounds in css pixels from the canvas's top left corner.
std::string WebPage::Probe(std::string_view path) const {
    platform::Node* node = engine_ ? engine_->Find(path) : nullptr;
    if (!node) return "{\"found\":false}";
    platform::Rect r = node->WorldBounds();
    std::string text;
    // An input field's own text comes first; otherwise the first Text found in the node or below
    // it is used.
    if (const auto* field = node->GetComponent<platform::InputField>()) text = field->GetText();
    else if (const auto* t = node->GetComponentInChildren<platform::Text>(true)) text = t->text;
    platform::JsonWriter json;
    json.BeginObject();
    json.Key("found");
    json.Bool(true);
    json.Key("active");
    json.Bool(node->ActiveInHierarchy());
    json.Key("x");
    json.Double(r.min.x * cssW_ / reference_.x);
    json.Key("y");
    // The reference space has y going up and css has it going down, so the top edge comes from
    // max.y. With a reference height of 500 shown at 250, a max.y of 400 gives (500 - 400) * 250 /
    // 500 = 50.
    json.Double((reference_.y - r.max.y) * cssH_ / reference_.y);
    json.Key("w");
    json.Double(r.Size().x * cssW_ / reference_.x);
    json.Key("h");
    json.Double(r.Size().y * cssH_ / reference_.y);
    json.Key("text");
    json.String(text);
    json.Key("children");
    json.BeginArray();
    for (const auto& child : node->Children())
        if (child->ActiveSelf() && !child->IsDestroyed()) json.String(child->Name());
    json.EndArray();
    json.EndObject();
    return json.Take();
}

// Counts the pixels that change when the last draw list is drawn again from nothing; 0 means the
// partial redraws add up to the same picture as a full one. The result stays in the renderer and
// is not sent to the canvas.
int WebPage::RedrawDifference() {
    // A copy, since Draw writes into the same buffer.
    std::vector<uint32_t> before = renderer_.Pixels();
    renderer_.ForgetLastFrame();
    renderer_.Draw(drawList_, platform::Color::Rgb(0x0b0c10));
    const auto& after = renderer_.Pixels();
    int differing = 0;
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) differing += (before[i] != after[i]) ? 1 : 0;
    return differing;
}

// The inverse of the conversion in Probe. With a reference of 1000 by 500 shown at 500 by 250, css
// (100, 50) becomes x = 200 and y = 500 - 100 = 400.
platform::Vec2 WebPage::CssToReference(float x, float y) const {
    return {x * reference_.x / cssW_, reference_.y - y * reference_.y / cssH_};
}

// One pointer at a time: while one is down, a second finger's press is ignored.
void WebPage::PointerDown(int id, float x, float y) {
    if (!engine_ || pointer_) return;
    pacer_.ForceNext();
    pointer_ = id;
    last_ = CssToReference(x, y);
    engine_->Events().QueuePointerDown(last_);
}

void WebPage::PointerMove(int id, float x, float y) {
    if (!engine_) return;
    // With nothing pressed, moves from any pointer pass, so a mouse can hover; during a press only
    // the pressing pointer counts.
    if (pointer_ && *pointer_ != id) return;
    last_ = CssToReference(x, y);
    engine_->Events().QueuePointerMove(last_);
}

// Only the pointer that pressed can release. It is forgotten before the frame runs, so a new press
// is accepted afterwards.
void WebPage::PointerUp(int id, float x, float y) {
    if (!engine_ || !pointer_ || *pointer_ != id) return;
    pointer_.reset();
    last_ = CssToReference(x, y);
    engine_->Events().QueuePointerUp(last_);
    // Run the press now, inside the browser's event, so that a field it
    // focuses may open the phone's keyboard (browsers allow that only here).
    engine_->Frame(0);
    SyncTextInput();
}

// Wheel events bring no position here, so the scroll goes to where the pointer was last seen.
void WebPage::Wheel(float dx, float dy) {
    if (engine_) engine_->Events().QueueScroll(last_, {dx, dy});
}

void WebPage::Text(const std::string& text) {
    if (engine_) engine_->Events().QueueText(text);
}

void WebPage::Key(int code) {
    if (!engine_) return;
    using platform::Key;
    // Indexed by the codes 1 to 9 that the page's key table sends, so 4 is Right. Entry 0 is a
    // filler that the range check below keeps out of reach; the two tables must change together.
    static constexpr Key kKeys[] = {Key::Backspace, Key::Backspace, Key::Delete, Key::Left,  Key::Right,
                                    Key::Home,      Key::End,       Key::Tab,    Key::Enter, Key::Escape};
    if (code < 1 || code > 9) return;
    engine_->Events().QueueKey(kKeys[code]);
}

// Acts only when the focus has moved to another field or to none, so calling it after every frame
// does not empty or refocus the input each time. The input's place is therefore set once per focus
// change.
void WebPage::SyncTextInput() {
    if (!engine_) return;
    const platform::InputField* field = engine_->Events().Focused();
    if (field == shownField_) return;
    shownField_ = field;
    if (!field) {
        web_text_input(0, 0, 0, 0, 0, 0);
        return;
    }
    using CT = platform::InputField::ContentType;
    // These numbers are the kinds web_text_input expects; content types other than the two numeric
    // ones use the plain text keyboard.
    int kind = field->contentType == CT::IntegerNumber ? 2 : field->contentType == CT::DecimalNumber ? 3 : 1;
    bool password = field->inputType == platform::InputField::InputType::Password;
    // Over the field, so the browser scrolls nothing and the keyboard's
    // suggestions sit near it.
    platform::Rect r = field->node().WorldBounds();
    float left = r.min.x * cssW_ / reference_.x, top = (reference_.y - r.max.y) * cssH_ / reference_.y;
    web_text_input(kind, password ? 1 : 0, left, top, r.Size().x * cssW_ / reference_.x, r.Size().y * cssH_ / reference_.y);
}

} // namespace web
