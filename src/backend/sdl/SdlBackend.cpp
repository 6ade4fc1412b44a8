/*
 * Brings up SDL and its helper libraries, connects the window to an engine and drives frames.
 * Input travels from SDL's queue through HandleEvent into the engine's event system; pictures
 * travel back through the draw hook into drawList_ and on to the renderer. The draw hook and
 * RunLoop share drawn_ and pacer_: the hook decides whether a frame changed, and the loop presents
 * it only then. An attached engine must stay alive until Detach, which the destructor calls too,
 * because Detach writes to it.
 */
#include "backend/sdl/SdlBackend.h"

#include "platform/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FramePacer.h"
#include "platform/ui/LayoutSystem.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace backend {

using platform::Vec2;

namespace {

// Whether any sound output can exist: a sound server's socket or a local
// sound card. Without one, SDL's ALSA probe only fills the terminal with
// errors, so audio is not started at all.
bool SoundOutputLikely() {
    namespace fs = std::filesystem;
    // The error_code overloads report a missing or unreadable path through ec instead of throwing
    // out of Create.
    std::error_code ec;
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (fs::exists(fs::path(runtime) / socket, ec)) return true;
    }
    return fs::exists("/dev/snd", ec) && !fs::is_empty("/dev/snd", ec);
}

} // namespace

SdlBackend::SdlBackend(const SdlOptions& options) : options_(options), reference_(options.referenceSize) {}

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options, std::string* error) {
    // The message is copied before the return value leaves Create. Once b exists, returning
    // destroys it, and the SDL calls in its destructor could replace the error text.
    auto fail = [&](const char* what) -> std::unique_ptr<SdlBackend> {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    // SDL reads the driver hints while it initialises and creates the renderer, so they have to be
    // set before SDL_Init.
    if (options.offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // Keep presenting in memory too: with acceleration allowed, SDL would
        // show the software frame through an OpenGL context, which costs a
        // full-frame upload and makes pixels depend on the GL driver.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touch is handled as touch; synthesised mouse events would double it.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The dummy driver needs no sound hardware, so offscreen runs skip the probe.
    bool wantAudio = options.audio && (options.offscreen || SoundOutputLikely());
    Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS | (wantAudio ? SDL_INIT_AUDIO : 0);
    // SDL_Init gives one result for the whole set of systems. A failure with audio in the set is
    // therefore tried again without audio; a failure without it is final.
    if (SDL_Init(systems) != 0) {
        // Audio failing is not fatal: run silent.
        if (!wantAudio || SDL_Init(systems & ~SDL_INIT_AUDIO) != 0) return fail("SDL_Init");
    }
    if (options.audio && !options.offscreen && !SDL_WasInit(SDL_INIT_AUDIO))
        SDL_Log("no sound device found; sound is off");
    // From here on the half-built object owns what has been started. Its destructor tests each
    // flag and pointer, so an early return closes just the parts that were opened.
    std::unique_ptr<SdlBackend> b(new SdlBackend(options));
    if (TTF_Init() != 0) return fail("TTF_Init");
    b->ttf_ = true;
    // IMG_Init returns the formats it could load. A missing PNG loader does not stop the start;
    // the flag only decides whether IMG_Quit is due.
    b->img_ = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    // Asks SDL rather than wantAudio, since the second SDL_Init may have dropped audio.
    b->mixer_ = options.audio && SDL_WasInit(SDL_INIT_AUDIO);
    b->audio_ = std::make_unique<SdlAudioDevice>(b->mixer_);

    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    b->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, flags);
    if (!b->window_) return fail("SDL_CreateWindow");
    // Presents wait for the display's refresh where the driver offers it.
    if (!options.offscreen)
        b->sdlRenderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Offscreen runs arrive here with no renderer yet; windowed runs only when the accelerated one
    // could not be made.
    if (!b->sdlRenderer_) {
        b->sdlRenderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
        b->software_ = true;
    }
    if (!b->sdlRenderer_) return fail("SDL_CreateRenderer");
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(b->sdlRenderer_, &info) == 0) {
        // The flags of the renderer that was really made count, not those asked for: SDL may hand
        // out a renderer without vsync.
        if (info.flags & SDL_RENDERER_SOFTWARE) b->software_ = true;
        b->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    // With a logical size set, SDL scales and letterboxes the output and also converts mouse
    // events to logical pixels, which HandleEvent depends on.
    SDL_RenderSetLogicalSize(b->sdlRenderer_, static_cast<int>(b->reference_.x), static_cast<int>(b->reference_.y));
    b->renderer_ = std::make_unique<SdlRenderer>(b->sdlRenderer_, b->reference_);
    if (!b->renderer_->FontsLoaded()) {
        if (error) *error = std::string("font: ") + TTF_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string_view video = driver ? driver : "";
    b->waitsForEvents_ = video == "x11" || video == "wayland";
    SDL_StartTextInput();
    return b;
}

// Goes against the order of creation. Detach comes first because the engine's hooks capture this
// and it compares against audio_. The audio device and the renderer then go while the mixer, the
// font library and the SDL renderer they use still exist.
SdlBackend::~SdlBackend() {
    Detach();
    audio_.reset();
    if (mixer_) Mix_Quit();
    renderer_.reset();
    if (ttf_) TTF_Quit();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (img_) IMG_Quit();
    SDL_Quit();
}

void SdlBackend::Attach(platform::Engine& engine) {
    engine_ = &engine;
    engine.SetDrawHook([this] { DrawFrame(); });
    engine.Layout().SetTextMeasurer(
        [this](std::string_view text, float size, bool bold) { return renderer_->MeasureText(text, size, bold); });
    engine.services().clipboard = &clipboard_;
    engine.services().audio = audio_.get();
}

void SdlBackend::Detach() {
    if (!engine_) return;
    engine_->SetDrawHook({});
    engine_->Layout().SetTextMeasurer({});
    // Clears a service only while it is still ours, so one that was plugged in after Attach stays
    // in place.
    if (engine_->services().clipboard == &clipboard_) engine_->services().clipboard = nullptr;
    if (engine_->services().audio == audio_.get()) engine_->services().audio = nullptr;
    engine_ = nullptr;
}

// Runs as the engine's draw hook. Outside RunLoop pacing_ is false and each frame is drawn, so a
// caller driving frames by hand can take a screenshot after any of them. Inside the loop an
// unchanged list leaves drawn_ false, and Present is skipped as well.
void SdlBackend::DrawFrame() {
    if (engine_) platform::CollectDrawList(*engine_, drawList_);
    else drawList_.Clear();
    drawn_ = !pacing_ || pacer_.NeedsPresent(drawList_);
    if (drawn_) renderer_->Draw(drawList_, options_.clearColor);
}

// SDL undoes the scale and the letterbox offset, then the y axis is flipped. In a 1280x720 window
// with a 1920x1080 reference, window point (640, 180) becomes logical (960, 270) and reference
// (960, 810).
Vec2 SdlBackend::WindowToReference(Vec2 window) const {
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(sdlRenderer_, static_cast<int>(std::lround(window.x)), static_cast<int>(std::lround(window.y)),
                              &lx, &ly);
    return LogicalToReference({lx, ly});
}

bool SdlBackend::HandleEvent(const SDL_Event& e) {
    platform::EventSystem* events = engine_ ? &engine_->Events() : nullptr;
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            // The window system may have lost what was shown.
            pacer_.ForceNext();
            if (renderer_) renderer_->ForgetLastFrame();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && onFocusGained) onFocusGained();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The renderer has already turned mouse coordinates into its
            // logical (reference) pixels.
            if (events && e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                pointer_ = LogicalToReference({float(e.button.x), float(e.button.y)});
                if (e.type == SDL_MOUSEBUTTONDOWN) events->QueuePointerDown(pointer_);
                else events->QueuePointerUp(pointer_);
            }
            break;
        case SDL_MOUSEMOTION:
            if (events && e.motion.which != SDL_TOUCH_MOUSEID) {
                pointer_ = LogicalToReference({float(e.motion.x), float(e.motion.y)});
                events->QueuePointerMove(pointer_);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (events) {
                float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
                // A flipped wheel reports both axes negated; turning them back gives the event
                // system one meaning of up. Wheel events go to pointer_, the last position seen
                // from the mouse or the finger.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
                events->QueueScroll(pointer_, {dx, dy});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!events) break;
            // The first finger down becomes the pointer and the others are ignored until it lifts.
            // A finger already resting on the screen does not take over then, because only a new
            // press can claim the role.
            if (e.type == SDL_FINGERDOWN && !finger_) finger_ = e.tfinger.fingerId;
            if (!finger_ || *finger_ != e.tfinger.fingerId) break;
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            pointer_ = WindowToReference({e.tfinger.x * float(w), e.tfinger.y * float(h)});
            if (e.type == SDL_FINGERDOWN) events->QueuePointerDown(pointer_);
            else if (e.type == SDL_FINGERMOTION) events->QueuePointerMove(pointer_);
            else {
                events->QueuePointerUp(pointer_);
                finger_.reset();
            }
            break;
        }
        case SDL_TEXTINPUT: {
            // A shortcut (Ctrl+A) types nothing; AltGr's characters still come.
            SDL_Keymod mod = SDL_GetModState();
            if (events && !((mod & (KMOD_CTRL | KMOD_GUI)) && !(mod & KMOD_ALT))) events->QueueText(e.text.text);
            break;
        }
        case SDL_KEYDOWN: {
            if (!events) break;
            // The GUI key counts too, so Command+C copies as Ctrl+C does. Without either key these
            // letters queue nothing here and arrive through SDL_TEXTINPUT.
            bool ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            using platform::Key;
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE: events->QueueKey(Key::Backspace); break;
                case SDLK_DELETE: events->QueueKey(Key::Delete); break;
                case SDLK_LEFT: events->QueueKey(Key::Left); break;
                case SDLK_RIGHT: events->QueueKey(Key::Right); break;
                case SDLK_HOME: events->QueueKey(Key::Home); break;
                case SDLK_END: events->QueueKey(Key::End); break;
                case SDLK_TAB: events->QueueKey(Key::Tab); break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: events->QueueKey(Key::Enter); break;
                case SDLK_ESCAPE: events->QueueKey(Key::Escape); break;
                case SDLK_c: if (ctrl) events->QueueKey(Key::Copy); break;
                case SDLK_v: if (ctrl) events->QueueKey(Key::Paste); break;
                case SDLK_a: if (ctrl) events->QueueKey(Key::SelectAll); break;
                default: break;
            }
            break;
        }
        default: break;
    }
    return true;
}

bool SdlBackend::PumpEvents() {
    SDL_Event e;
    // A quit does not stop the loop: the rest of the queue is still delivered before false is
    // returned.
    bool running = true;
    while (SDL_PollEvent(&e))
        if (!HandleEvent(e)) running = false;
    return running;
}

void SdlBackend::Present() { SDL_RenderPresent(sdlRenderer_); }

bool SdlBackend::SaveScreenshot(const std::string& pngPath) {
    int w = 0, h = 0;
    // Asks for the size in real output pixels, so the picture has the window's resolution and
    // includes the letterbox bars.
    if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) != 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    // Reading the whole output means leaving the logical viewport for a moment.
    SDL_RenderSetLogicalSize(sdlRenderer_, 0, 0);
    SDL_RenderSetViewport(sdlRenderer_, nullptr);
    bool ok = SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    // Restored before the result is looked at, so a failed read cannot leave later frames
    // unscaled.
    SDL_RenderSetLogicalSize(sdlRenderer_, static_cast<int>(reference_.x), static_cast<int>(reference_.y));
    if (ok) ok = IMG_SavePNG(s, pngPath.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void SdlBackend::WaitForInput(double seconds) {
    // Rounds down to whole milliseconds: 0.0168 s waits 16 ms, and less than 1 ms does not wait at
    // all. The wait below passes no event pointer, so the event that ends it stays queued for
    // PumpEvents.
    auto ms = static_cast<int>(seconds * 1000);
    // Window systems whose driver really waits wake the loop on input; the
    // others would poll every millisecond, so they just sleep.
    if (waitsForEvents_) SDL_WaitEventTimeout(nullptr, ms);
    else SDL_Delay(static_cast<Uint32>(ms));
}

int SdlBackend::RunLoop(platform::Engine& engine, const std::function<bool()>& perFrame) {
    const double frequency = double(SDL_GetPerformanceFrequency());
    auto seconds = [frequency] { return double(SDL_GetPerformanceCounter()) / frequency; };
    pacing_ = true;
    // The first frame of the loop is presented even if it equals one drawn before the loop
    // started.
    pacer_.ForceNext();
    double last = seconds();
    int code = 0;
    for (;;) {
        if (!PumpEvents()) break;
        double now = seconds();
        double dt = now - last;
        last = now;
        // After a stall the engine advances a quarter of a second at most: a 2 s pause gives it
        // 0.25 s. The audio device still gets the full 2 s, as its one-shots end by real time.
        engine.Frame(dt > 0.25 ? 0.25 : dt);
        audio_->Advance(dt);
        if (perFrame && !perFrame()) break;
        // DrawFrame set this while engine.Frame ran.
        bool presented = drawn_;
        if (presented) {
            double before = seconds();
            Present();
            // A present that returns at once is not waiting for the display,
            // whatever the driver claims.
            displayPaced_ = vsync_ && seconds() - before > 0.002;
        }
        // Measured from the start of the frame, so the time spent in updating, drawing and
        // presenting can be taken off the pause.
        double sleep = pacer_.SleepAfter(now, seconds(), presented, displayPaced_);
        if (sleep > 0) WaitForInput(sleep);
    }
    // Frames driven by hand after the loop are drawn unconditionally again.
    pacing_ = false;
    drawn_ = true;
    return code;
}

} // namespace backend
