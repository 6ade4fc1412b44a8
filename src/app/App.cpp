/*
 * Builds the client in Start, steps it in Frame and takes it apart in Stop. Start settles the base
 * address first, starting an embedded server when none is configured, then creates the engine,
 * points its service table at objects the App holds or was given, and finally registers the scenes
 * and loads one. Work that has to advance with the frames, such as HTTP, the driven clock and
 * incoming links, hangs on engine pumps. The engine refers to its services by plain pointer, so
 * Stop destroys it before them.
 */
#include "app/App.h"

#include "account/LoginManager.h"
#include "net/GameAPIs.h"
#include "protection/RecallScreen.h"
#include "scenes/MainScene.h"
#include "scenes/RummyScene.h"
#include "shell/SmsBanner.h"
#include "shell/ToastManager.h"
#include "backend/desktop/DeepLinkChannel.h"
#include "backend/headless/HeadlessPlatform.h"
#include "backend/sdl/SoundSynth.h"
#include "backend/desktop/DesktopHost.h"
#include "backend/desktop/KeyringCredentialStore.h"
#include "backend/desktop/PosixSpawner.h"
#include "gameserver/EmbeddedServer.h"
#include "gameserver/PlayAddresses.h"
#include "platform/host/RecordingHost.h"
#include "platform/http/CurlTransport.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/FileCredentialStore.h"
#include "platform/prefs/PrivateFolder.h"
#include "platform/prefs/SqlitePreferenceStore.h"
#include "platform/rooms/InProcessRoomClient.h"
#include "platform/rooms/NetworkRoomClient.h"
#include "platform/rooms/RoomHub.h"
#include "platform/rooms/SocketRoomLink.h"
#include "platform/ui/MemoryClipboard.h"

#include "art/ArtLibrary.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/picture/PictureCodec.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

App::App(AppConfig config) : config_(std::move(config)) {}

App::~App() { Stop(); }

// False can come after part of the client is already built; what exists by then is released by
// Stop, which the destructor calls too.
bool App::Start(const Parts& parts, std::string& error) {
    // Comes first because the server's folder, the credentials, the preferences and the link
    // channel all use this path.
    if (!platform::CreatePrivateFolder(config_.dataDir, error)) return false;

    baseUrl_ = config_.baseUrl;
    if (baseUrl_.empty()) {
        gameserver::ServerConfig serverConfig;
        serverConfig.host = "127.0.0.1";
        // Port 0 lets the system pick a free port; the number is read back from the running server
        // below.
        serverConfig.port = 0;
        serverConfig.dataDir = config_.dataDir + "/server";
        serverConfig.loginCredential = config_.loginCredential;
        // The desktop program stands in for the phone: the embedded server
        // runs in development mode and hands its SMS to the app.
        serverConfig.developmentMode = true;
        // Epochs start five minutes after the first round (their salt is the
        // players' seeds of those minutes) rather than an hour.
        serverConfig.saltWindowSeconds = 300;
        // Captures the shared inbox and not this App, so the callback itself keeps the inbox alive
        // for as long as the server holds it.
        serverConfig.deliverSms = [inbox = smsInbox_](const std::string&, const std::string& text) {
            std::cerr << text << std::endl;
            inbox->Post(text);
        };
        // The drive mode's standard output is its protocol; the server's
        // notes go to standard error either way.
        serverConfig.quiet = config_.drive;
        // A driven app runs on a manual clock; its embedded server then reads
        // time from the same game clock (from the wall time at start), so
        // round clocks and the screens agree however fast a script advances.
        if (config_.drive) {
            auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            driveClockMs_ = std::make_shared<std::atomic<int64_t>>(wall.count());
            serverConfig.nowMilliseconds = [clock = driveClockMs_] { return clock->load(); };
        }
#ifdef CLIENT_CHECKOUT_WEB_DIR
        // The browser client of this checkout, when it was built (make web).
        if (!config_.drive && std::filesystem::is_directory(CLIENT_CHECKOUT_WEB_DIR))
            serverConfig.webClientDir = CLIENT_CHECKOUT_WEB_DIR;
#endif
        if (config_.serveLan) serverConfig.host = "0.0.0.0";
        auto server = gameserver::EmbeddedServer::Start(serverConfig);
        if (!server) {
            error = "the embedded server did not start (see above)";
            return false;
        }
        server_ = std::make_unique<gameserver::EmbeddedServer>(std::move(*server));
        baseUrl_ = config_.serveLan ? "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" : server_->BaseAddress();
        if (!serverConfig.webClientDir.empty()) {
            auto addresses = gameserver::PlayAddresses(serverConfig.host, server_->Port());
            std::cerr << "app: the browser client is at " << addresses[0] << '\n';
            for (size_t i = 1; i < addresses.size(); ++i) std::cerr << "app: on a phone on this network open " << addresses[i] << '\n';
            if (!config_.serveLan) std::cerr << "app: for phones on this network start with --serve-lan\n";
        }
    }

    // engine_ only borrows: the headless platform owns its engine, and otherwise ownEngine_ does.
    if (parts.headless) {
        headless_ = std::make_unique<platform::HeadlessPlatform>();
        engine_ = &headless_->engine();
    } else {
        ownEngine_ = std::make_unique<platform::Engine>();
        engine_ = ownEngine_.get();
    }
    auto& services = engine_->services();
    if (driveClockMs_)
        engine_->AddPump([this, start = driveClockMs_->load()] {
            // Worked out from the start value and the total game time instead of adding up frame
            // lengths, so rounding does not build up: a start of 1000000 and 2.5 seconds of game
            // time give 1002500.
            driveClockMs_->store(start + std::llround(engine_->Time().time * 1000));
        });

    platform::HttpSettings http;
    http.extraCaFile = config_.caFile;
    http.userAgent = "tablestakes-desktop";
    http.requestTimeoutCapMs = parts.httpTimeoutCapMs;
    auto transport = std::make_unique<platform::CurlTransport>(http);
    // A setup error is printed but does not end the start.
    if (!transport->SetupError().empty()) std::cerr << "app: " << transport->SetupError() << '\n';
    http_ = std::make_unique<platform::HttpClient>(std::move(transport));
    services.http = http_.get();
    engine_->AddPump([this] { http_->Poll(); });

    // The room service: the hub of the configured address, else the game
    // server's own; an address this client cannot reach in the clear (no TLS
    // yet) keeps the rooms in-process.
    platform::SocketRoomLink::Address roomAddress;
    const std::string& roomsAt = config_.roomsAddress.empty() ? baseUrl_ : config_.roomsAddress;
    if (AppConfig::SplitRoomAddress(roomsAt, roomAddress.host, roomAddress.port, roomAddress.path) &&
        AppConfig::IsLoopbackHost(roomAddress.host)) {
        // The token is passed as a function, so the client gets the value current at the time of
        // the call, not the one from before a login.
        auto network = std::make_unique<platform::NetworkRoomClient>(platform::SocketRoomLink::To(roomAddress),
                                                                      [] { return GameAPIs::GetSessionToken(); });
        network->Attach(*engine_);
        rooms_ = std::move(network);
    } else {
        std::cerr << "app: the room service runs in-process (no hub this client can reach)\n";
        roomHub_ = std::make_unique<platform::RoomHub>();
        auto local = std::make_unique<platform::InProcessRoomClient>(*roomHub_);
        local->Attach(*engine_);
        rooms_ = std::move(local);
    }

    // Held under a second shared pointer because the keyring store below is given the file store,
    // and credentials_ may then be replaced by the keyring.
    auto credentials = std::make_shared<platform::FileCredentialStore>(config_.dataDir);
    if (!credentials->LoadError().empty()) std::cerr << "app: " << credentials->LoadError() << '\n';
    credentials_ = credentials;
    // The desktop's keyring when one answers (headless runs keep to the file).
    if (!parts.headless) {
        if (auto keyring = desktop::KeyringCredentialStore::Open(config_.dataDir, credentials)) {
            for (const char* key : {GameAPIs::user_Password, GameAPIs::session_Token}) keyring->Adopt(key);
            credentials_ = std::move(keyring);
            std::cerr << "app: the password and session are kept in the desktop keyring\n";
        } else {
            std::cerr << "app: no desktop keyring answered; the session is kept in " << credentials->Path()
                      << " (owner-only) and the password is asked again when it lapses\n";
        }
    }
    // An earlier build kept the password in the file: it goes now.
    if (!credentials_->KeepsPasswords()) credentials_->Delete(GameAPIs::user_Password);
    // The preferences are opened with the credential store, so the choice between keyring and file
    // has to be settled by now. Unlike a credential load error, a failure here ends the start.
    auto prefs = platform::SqlitePreferenceStore::Open(config_.dataDir, credentials_, error);
    if (!prefs) return false;
    prefs_ = std::move(prefs);
    services.prefs = prefs_.get();

    clipboard_ = parts.clipboard;
    // Order of choice: the backend's clipboard, then the headless platform's, then one in memory
    // that the App owns.
    if (!clipboard_ && headless_) clipboard_ = &headless_->clipboard();
    if (!clipboard_) {
        ownClipboard_ = std::make_unique<platform::MemoryClipboard>();
        clipboard_ = ownClipboard_.get();
    }
    services.clipboard = clipboard_;
    services.audio = parts.audio;
    if (!services.audio) {
        nullAudio_ = std::make_unique<platform::NullAudioDevice>();
        services.audio = nullAudio_.get();
        // Advances by unscaled frame time, so the engine's time scale does not change the pace of
        // the silent device.
        engine_->AddPump([this] { nullAudio_->Advance(engine_->Time().unscaledDeltaTime); });
    }
    clickClip_ = parts.clickClip ? parts.clickClip : backend::SoundSynth::MakeClick();

    std::optional<std::string> launch;
    if (!config_.link.empty()) launch = config_.link;
    if (parts.host == HostKind::Recording) {
        auto recording = std::make_unique<platform::RecordingHost>();
        recording->launchLink = launch;
        // Taken before the move: host_ owns the object, and recording_ only gives access to it
        // under its own type.
        recording_ = recording.get();
        host_ = std::move(recording);
    } else {
        spawner_ = std::make_unique<desktop::PosixSpawner>();
        desktop::DesktopHostSettings settings;
        settings.dataDir = config_.dataDir;
        settings.launchLink = launch;
        settings.clipboard = clipboard_;
        settings.onCopiedForShare = [] { ToastManager::Short("Copied to the clipboard"); };
        settings.decodePicture = [](const std::vector<uint8_t>& bytes, const std::string& name) {
            return platform::PictureRef(platform::DecodePicture(bytes, name));
        };
        auto host = std::make_unique<desktop::DesktopHost>(std::move(settings), *spawner_);
        desktopHost_ = host.get();
        host_ = std::move(host);
        engine_->AddPump([this] { desktopHost_->Poll(); });
    }
    services.host = host_.get();

    // Failing to listen is not fatal: the reason stays in channelError_, and PollLinks does
    // nothing without a channel.
    channel_ = desktop::DeepLinkChannel::Listen(
        desktop::DeepLinkChannel::SocketPath(config_.runtimeDir, config_.dataDir), channelError_);
    if (!channel_) std::cerr << "app: links from later starts will not reach this one: " << channelError_ << '\n';
    engine_->AddPump([this] { PollLinks(); });

    art_ = std::make_shared<art::ArtLibrary>();

    // The catalogue and the login credential, before any screen asks.
    GameAPIs::Configure(baseUrl_, prefs_.get());
    LoginManager::loginCredential = config_.loginCredential;
    if (!config_.epochPublicKey.empty()) protection::RecallRow::epochPublicKey = config_.epochPublicKey;
    MainScene::Assets main;
    // The lambda holds a plain pointer to the library. Stop does not reset art_, so the library
    // outlasts the engine and its scenes.
    main.pictures = [lib = art_.get()](std::string_view name) { return lib->Get(name); };
    main.clips = parts.clips;
    // A click among the backend's clips wins; clickClip_ only fills the gap.
    if (!main.clips.count("click")) main.clips["click"] = clickClip_;
    main.variant = config_.variant;
    main.roomSettings = {config_.roomsAppId, config_.roomsRegion};
    main.rummyScene = RummyScene::Name;
    RummyScene::Assets rummy;
    rummy.pictures = main.pictures;
    // Has to be read before main is moved into Register below. Without a countDown clip, turnSound
    // keeps its default.
    if (auto it = main.clips.find("countDown"); it != main.clips.end()) rummy.turnSound = it->second;
    MainScene::Register(*engine_, std::move(main));
    RummyScene::Register(*engine_, std::move(rummy));
    // Asked after both registrations, since the configured scene may be either of them.
    if (!engine_->HasScene(config_.scene)) {
        error = "there is no scene called '" + config_.scene + "'";
        return false;
    }
    engine_->LoadScene(config_.scene);
    // The inbox is filled by the embedded server's SMS callback, so without that server there is
    // nothing for a banner to show.
    if (server_) SmsBanner::Build(*engine_, smsInbox_);
    return true;
}

// Runs as an engine pump. A link is recorded before it is announced, so ReceivedLinks already
// holds it when a handler runs, and the order is the one the channel returned.
void App::PollLinks() {
    if (!channel_) return;
    for (auto& link : channel_->Poll()) {
        receivedLinks_.push_back(link);
        host_->deepLinkActivated.Invoke(link);
    }
}

platform::RoomService& App::Rooms() const { return *rooms_; }

// A headless engine is stepped through the platform that owns it, not directly.
void App::Frame(double seconds) {
    if (headless_) headless_->Frame(seconds);
    else engine_->Frame(seconds);
}

// May be called again, as the destructor does after an explicit Stop: resetting an empty pointer
// does nothing, and the server is tested before it is stopped.
void App::Stop() {
    // The scene goes before the services it uses.
    headless_.reset();
    ownEngine_.reset();
    engine_ = nullptr;
    // GameAPIs was given this store as a plain pointer, so it is cleared before prefs_ goes. The
    // comparison leaves GameAPIs alone if a different store has been configured since.
    if (GameAPIs::Store() == prefs_.get()) GameAPIs::Configure("", nullptr);
    channel_.reset();
    // The desktop host was built on a reference to the spawner, so the host goes first.
    host_.reset();
    spawner_.reset();
    prefs_.reset();
    nullAudio_.reset();
    credentials_.reset();
    http_.reset();
    // The in-process client was built on a reference to the hub, so it has to go before roomHub_.
    rooms_.reset();
    roomHub_.reset();
    // The server stops last, after the HTTP and room clients that may be connected to it.
    if (server_) server_->Stop();
    server_.reset();
}
