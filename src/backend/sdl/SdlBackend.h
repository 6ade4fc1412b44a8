#pragma once
// SdlBackend: the real window of the desktop client. It opens a window (or
// an offscreen one for screenshots and tests: offscreen video driver,
// software renderer, dummy audio), shows the engine's reference resolution
// scaled to fit with letterbox bars, draws the node tree every frame through
// SdlRenderer, feeds mouse, touch, wheel, text and keys to the event
// system, offers the system clipboard, and plays audio through
// SdlAudioDevice.
//
// Usage:
//   auto sdl = SdlBackend::Create(options, &error);
//   sdl->Attach(engine);                  // draw hook, text measurer, services
//   return sdl->RunLoop(engine, perFrame);  // or drive frames by hand:
//   sdl->PumpEvents(); engine.Frame(dt); sdl->SaveScreenshot(path); sdl->Present();
//
// Only one backend may exist at a time (SDL is process-wide).
//
// Not done: high-DPI text (text is rasterised at reference size and scaled
// with the window), IME composition display, multi-touch beyond the first
// finger.

#include "backend/sdl/SdlAudioDevice.h"
#include "backend/sdl/SdlClipboard.h"
#include "backend/sdl/SdlRenderer.h"
#include "platform/Math.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/FramePacer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform {
class Engine;
}

namespace backend {

struct SdlOptions {
    int width = 1280, height = 720;
    bool offscreen = false;  // offscreen video, software renderer, dummy audio
    std::string title = "Client";
    bool audio = true;
    platform::Vec2 referenceSize{1920, 1080};
    platform::Color clearColor = platform::Color::Rgb(0x0b0c10);  // shows in the letterbox bars
};

class SdlBackend {
public:
    static std::unique_ptr<SdlBackend> Create(const SdlOptions& options, std::string* error);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Installs the draw hook and the text measurer, and the clipboard and
    // audio device as the engine's services. Detach happens in the destructor.
    void Attach(platform::Engine& engine);
    void Detach();

    // Moves the window's events into the event system; false once the
    // window was asked to close.
    bool PumpEvents();
    // Handles one event (PumpEvents calls it; tests feed events directly).
    bool HandleEvent(const SDL_Event& event);
    void Present();
    // Writes what was drawn this frame; call after the frame, before Present.
    bool SaveScreenshot(const std::string& pngPath);
    // Runs frames until the window closes or perFrame returns false, at most
    // 60 a second (paced by the display where it waits for the refresh).
    // A frame that looks like the last one is neither drawn nor presented.
    // Returns the process exit code.
    int RunLoop(platform::Engine& engine, const std::function<bool()>& perFrame);

    // Called from PumpEvents when the window gets the keyboard focus back.
    std::function<void()> onFocusGained;

    // A point in window pixels (y down) in reference coordinates (y up).
    platform::Vec2 WindowToReference(platform::Vec2 window) const;
    // A point in the renderer's logical pixels (y down) in reference coordinates.
    platform::Vec2 LogicalToReference(platform::Vec2 logical) const { return {logical.x, reference_.y - logical.y}; }

    platform::AudioDevice& Audio() { return *audio_; }
    SdlAudioDevice& SdlAudio() { return *audio_; }
    platform::Clipboard& Clipboard() { return clipboard_; }
    SdlRenderer& Renderer() { return *renderer_; }
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* SdlRendererHandle() const { return sdlRenderer_; }
    bool SoftwareRenderer() const { return software_; }

private:
    explicit SdlBackend(const SdlOptions& options);
    void DrawFrame();
    void WaitForInput(double seconds);

    SdlOptions options_;
    platform::Vec2 reference_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    bool software_ = false;
    bool ttf_ = false, img_ = false, mixer_ = false;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlAudioDevice> audio_;
    SdlClipboard clipboard_;
    platform::Engine* engine_ = nullptr;
    platform::DrawList drawList_;
    platform::FramePacer pacer_;
    bool pacing_ = false;        // inside RunLoop: unchanged frames are skipped
    bool drawn_ = true;          // this frame's picture was drawn
    bool vsync_ = false;         // the renderer was made with vsync
    bool displayPaced_ = false;  // and its presents really wait
    bool waitsForEvents_ = false;  // the video driver can sleep until input
    std::optional<int64_t> finger_;  // the finger that acts as the pointer
    platform::Vec2 pointer_;
};

} // namespace backend
