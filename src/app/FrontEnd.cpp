/*
 * Runs the app in one of three ways: scripted over standard input and output, headless on a fixed
 * frame step, or on an SDL window or offscreen surface. Settings needed later are copied out
 * before the config is moved into the App, which is then started, driven frame by frame and
 * stopped. Signals set a flag that the headless and window loops poll, so an interrupted run still
 * reaches Stop. Exit code 1 means a failed start or screenshot, 3 no display.
 */
#include "app/FrontEnd.h"

#include "app/App.h"
#include "app/DriveMode.h"
#include "backend/headless/HeadlessPlatform.h"
#include "backend/sdl/SdlBackend.h"
#include "backend/sdl/SoundSynth.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/ui/Button.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

// A signal handler may do little more than write a flag of this type, so the shutdown itself is
// left to the loops.
volatile std::sig_atomic_t stopFlag = 0;

extern "C" void OnStopSignal(int) { stopFlag = 1; }

int StartFailed(const std::string& error) {
    std::cerr << "app: " << error << '\n';
    return 1;
}

} // namespace

void FrontEnd::InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a closed pipe or socket then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

bool FrontEnd::StopRequested() { return stopFlag != 0; }

bool FrontEnd::HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        if (value && *value) return true;
    }
    // An explicitly chosen video driver (offscreen, dummy, kmsdrm) knows best.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && *driver;
}

int FrontEnd::RunDrive(AppConfig config) {
    App app(std::move(config));
    std::string error;
    App::Parts parts;
    parts.headless = true;
    parts.host = App::HostKind::Recording;
    if (!app.Start(parts, error)) return StartFailed(error);
    app.Frame(platform::HeadlessPlatform::kFrameSeconds);  // loads the scene
    // Declared after app, so it is destroyed first and its App reference stays valid.
    DriveMode drive(app);
    int code = drive.Run(std::cin, std::cout);
    app.Stop();
    return code;
}

int FrontEnd::RunHeadless(AppConfig config) {
    bool bounded = config.afterGiven;
    double seconds = config.after;
    App app(std::move(config));
    std::string error;
    App::Parts parts;
    parts.headless = true;
    if (!app.Start(parts, error)) return StartFailed(error);
    // Without --after it runs until signalled, paced at real time.
    auto start = std::chrono::steady_clock::now();
    // Time is the frame number times the step, so rounding does not build up. At 1/60 s a frame,
    // --after 2 runs about 120 frames without sleeping between them, and --after 0 runs none.
    for (long frame = 0; !StopRequested(); ++frame) {
        double t = static_cast<double>(frame) * platform::HeadlessPlatform::kFrameSeconds;
        if (bounded && t >= seconds) break;
        app.Frame(platform::HeadlessPlatform::kFrameSeconds);
        if (!bounded)
            std::this_thread::sleep_until(start + std::chrono::duration<double>(t));
    }
    app.Stop();
    return 0;
}

namespace {

// Presses the configured buttons in order, each once it is shown and a
// second of frames after the one before.
class Presser {
public:
    explicit Presser(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    void Frame(platform::Engine& engine, double dt) {
        // The wait runs down even while the next button is missing, so that button is pressed as
        // soon as it appears once the second is over. One that never shows holds back those after
        // it.
        wait_ -= dt;
        if (next_ >= paths_.size() || wait_ > 0) return;
        platform::Node* node = engine.Find(paths_[next_]);
        auto* button = node ? node->GetComponent<platform::Button>() : nullptr;
        // onClick is invoked directly, without a pointer event, so whether the button is visible
        // and enabled has to be checked here.
        if (!button || !node->ActiveInHierarchy() || !button->interactable) return;
        button->onClick.Invoke();
        ++next_;
        wait_ = 1;
    }

private:
    std::vector<std::string> paths_;
    size_t next_ = 0;
    double wait_ = 1;
};

} // namespace

int FrontEnd::RunWindow(AppConfig config) {
    backend::SdlOptions options;
    options.width = config.width;
    options.height = config.height;
    options.offscreen = !config.screenshot.empty() || config.offscreen;
    if (!options.offscreen && !FrontEnd::HasDisplay()) {
        std::cerr << "app: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one use "
                     "--screenshot FILE --after SECONDS, --offscreen, or --headless --drive\n";
        return 3;
    }
    options.title = "Table Stakes";
    std::string error;
    // Created before the App, which is given pointers to its clipboard and audio, so it is also
    // destroyed after the App.
    auto sdl = backend::SdlBackend::Create(options, &error);
    if (!sdl) return StartFailed("no window: " + error);

    auto clips = backend::SoundSynth::MakeAll();
    App::Parts parts;
    parts.clipboard = &sdl->Clipboard();
    parts.audio = &sdl->Audio();
    if (auto it = clips.find("click"); it != clips.end()) parts.clickClip = it->second;
    for (auto& [name, clip] : clips) parts.clips[name] = clip;
    std::string screenshot = config.screenshot;
    double after = config.after;
    Presser presser(config.press);
    // In a visible window --after does not end the loop.
    bool bounded = config.offscreen && config.afterGiven;
    App app(std::move(config));
    if (!app.Start(parts, error)) return StartFailed(error);
    sdl->Attach(app.Engine());
    sdl->onFocusGained = [&app] { app.Host().windowFocused.Invoke(); };

    int code = 0;
    if (!screenshot.empty()) {
        // Game time, not wall time: the same picture however fast the machine.
        long frames = std::max(1L, std::lround(after / platform::HeadlessPlatform::kFrameSeconds));
        // An after of 0.5 gives 30 frames, and the count is at least 1 so that there is a picture
        // to save. The presser follows the frame, so a press can show in the next one at the
        // earliest.
        for (long i = 0; i < frames && !StopRequested(); ++i) {
            sdl->PumpEvents();
            app.Frame(platform::HeadlessPlatform::kFrameSeconds);
            presser.Frame(app.Engine(), platform::HeadlessPlatform::kFrameSeconds);
        }
        if (!sdl->SaveScreenshot(screenshot)) {
            std::cerr << "app: could not write " << screenshot << '\n';
            code = 1;
        }
        sdl->Present();
    } else {
        // With --offscreen --after the loop ends after that much real time.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(after);
        auto last = std::chrono::steady_clock::now();
        // The callback returns whether to go on. It holds last by reference to carry the time from
        // one call to the next, so the presser gets real elapsed seconds here instead of fixed
        // steps.
        code = sdl->RunLoop(app.Engine(), [bounded, end, &presser, &app, &last] {
            auto now = std::chrono::steady_clock::now();
            presser.Frame(app.Engine(), std::chrono::duration<double>(now - last).count());
            last = now;
            return !StopRequested() && (!bounded || now < end);
        });
    }
    // The scene is torn down without the window's services, then the window.
    sdl->Detach();
    app.Stop();
    return code;
}
