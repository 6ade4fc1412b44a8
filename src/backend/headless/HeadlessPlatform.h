#pragma once
// HeadlessPlatform: the engine without a window, for tests and tools. It owns
// an Engine and the headless services (an in-memory clipboard); the HTTP
// client, preferences, audio, host and room service are plugged in by their
// own headless versions through the setters, and any left out stay null.
// Time does not pass by itself: Frame runs one frame, Advance runs whole
// frames until the given time has passed (the last one shorter if needed).
// This backend draws nothing; CollectDrawList shows what would be drawn.

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/ui/MemoryClipboard.h"

namespace platform {

class HeadlessPlatform {
public:
    static constexpr double kFrameSeconds = 1.0 / 60;

    explicit HeadlessPlatform(Vec2 referenceSize = {1920, 1080});
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    Engine& engine() { return engine_; }
    MemoryClipboard& clipboard() { return clipboard_; }

    void SetHttp(HttpClient* http) { engine_.services().http = http; }
    void SetPreferences(PreferenceStore* prefs) { engine_.services().prefs = prefs; }
    void SetAudio(AudioDevice* audio) { engine_.services().audio = audio; }
    void SetHost(Host* host) { engine_.services().host = host; }
    void SetRooms(RoomService* rooms) { engine_.services().rooms = rooms; }

    void Frame(double seconds = kFrameSeconds);
    // Runs frames of frameDt until seconds have passed; returns how many.
    int Advance(double seconds, double frameDt = kFrameSeconds);

private:
    // Declared first so they outlive the engine's teardown of the tree.
    MemoryClipboard clipboard_;
    Engine engine_;
};

} // namespace platform
