#pragma once
// App: the assembled client. It owns the engine and every service the
// engine is handed (HTTP on libcurl, the preference and credential stores in
// the data folder, the host, the clipboard), the embedded server when no base
// address is configured, and the deep-link channel. The front end that runs
// the frames (the window loop, the offscreen screenshot, the drive mode)
// comes on top; the app only knows how to step a frame.

#include "shell/SmsInbox.h"
#include "app/AppConfig.h"
#include "platform/Engine.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Host;
class RecordingHost;
class HttpClient;
class Clipboard;
class PreferenceStore;
class AudioDevice;
class NullAudioDevice;
struct AudioClip;
class HeadlessPlatform;
class RoomHub;
class InProcessRoomClient;
class RoomService;
}
namespace desktop {
class DeepLinkChannel;
class DesktopHost;
class PosixSpawner;
}
namespace gameserver {
class EmbeddedServer;
}
namespace art {
class ArtLibrary;
}

class App {
public:
    enum class HostKind { Desktop, Recording };

    struct Parts {
        HostKind host = HostKind::Desktop;
        // No window: the engine lives in a headless platform (manual clock)
        // that the UI driver can operate.
        bool headless = false;
        // Supplied by the backend: the real clipboard and audio device of a
        // window. Null: an in-memory clipboard and no audio.
        platform::Clipboard* clipboard = nullptr;
        platform::AudioDevice* audio = nullptr;
        // The backend's click sound; null: the synthesised one.
        std::shared_ptr<const platform::AudioClip> clickClip;
        // The backend's sound cues by name; missing ones stay silent.
        std::map<std::string, std::shared_ptr<const platform::AudioClip>> clips;
        // Above 0: no HTTP request takes longer than this (tests of a stalled
        // server); 0 keeps every request's own limits.
        int httpTimeoutCapMs = 0;
    };

    explicit App(AppConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts the server (if needed), the stores, the services and loads the
    // configured scene. False with a readable reason when something cannot
    // start.
    bool Start(const Parts& parts, std::string& error);
    void Frame(double seconds);
    void Stop();

    platform::Engine& Engine() { return *engine_; }
    // Set when started headless.
    platform::HeadlessPlatform* Headless() const { return headless_.get(); }
    const AppConfig& Config() const { return config_; }
    // The base address in use: the configured one or the embedded server's.
    const std::string& BaseUrl() const { return baseUrl_; }
    platform::Host& Host() const { return *host_; }
    // Null unless the recording host is in use.
    platform::RecordingHost* Recording() const { return recording_; }
    platform::Clipboard& Clipboard() const { return *clipboard_; }
    platform::HttpClient& Http() const { return *http_; }
    // The room service: an in-process hub with this app's one connection.
    platform::RoomService& Rooms() const;
    // Set when no audio device was supplied (headless runs).
    platform::NullAudioDevice* NullAudio() const { return nullAudio_.get(); }
    // Links that arrived through the channel, in order.
    const std::vector<std::string>& ReceivedLinks() const { return receivedLinks_; }
    const std::string& ChannelError() const { return channelError_; }

private:
    void PollLinks();

    AppConfig config_;
    std::string baseUrl_;
    std::unique_ptr<gameserver::EmbeddedServer> server_;
    // Drive mode: the embedded server's clock, in milliseconds, moved with game time.
    std::shared_ptr<std::atomic<int64_t>> driveClockMs_;
    std::unique_ptr<platform::HeadlessPlatform> headless_;
    std::unique_ptr<platform::Engine> ownEngine_;
    platform::Engine* engine_ = nullptr;
    std::unique_ptr<platform::HttpClient> http_;
    std::unique_ptr<platform::RoomHub> roomHub_;
    std::unique_ptr<platform::RoomService> rooms_;
    std::shared_ptr<platform::CredentialStore> credentials_;
    std::unique_ptr<platform::PreferenceStore> prefs_;
    std::unique_ptr<platform::Clipboard> ownClipboard_;
    platform::Clipboard* clipboard_ = nullptr;
    std::unique_ptr<desktop::PosixSpawner> spawner_;
    std::unique_ptr<platform::Host> host_;
    desktop::DesktopHost* desktopHost_ = nullptr;
    platform::RecordingHost* recording_ = nullptr;
    std::unique_ptr<platform::NullAudioDevice> nullAudio_;
    std::shared_ptr<const platform::AudioClip> clickClip_;
    std::unique_ptr<desktop::DeepLinkChannel> channel_;
    std::string channelError_;
    std::shared_ptr<art::ArtLibrary> art_;
    std::vector<std::string> receivedLinks_;
    // The embedded server's SMS, shown by the banner.
    std::shared_ptr<SmsInbox> smsInbox_ = std::make_shared<SmsInbox>();
};
