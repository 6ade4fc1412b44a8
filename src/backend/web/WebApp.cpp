/*
 * Builds the engine, plugs the browser services into it, registers the two scenes and loads the
 * one the settings name. The engine's service table holds raw pointers to objects this class owns,
 * so they must outlive the scene that uses them. Start has to return true before Frame is called;
 * after that, each Frame runs the engine and then brings the page's text input in line with the
 * focused field.
 */
#include "backend/web/WebApp.h"

#include "account/LoginManager.h"
#include "art/ArtLibrary.h"
#include "backend/sdl/SoundSynth.h"
#include "backend/web/DevelopmentSmsFeed.h"
#include "backend/web/FetchTransport.h"
#include "backend/web/LocalStoragePreferenceStore.h"
#include "backend/web/TokenOnlyCredentialStore.h"
#include "backend/web/WebAudioDevice.h"
#include "backend/web/WebClipboard.h"
#include "backend/web/WebHost.h"
#include "backend/web/WebPage.h"
#include "net/GameAPIs.h"
#include "platform/http/HttpClient.h"
#include "platform/picture/PictureCodec.h"
#include "platform/rooms/InProcessRoomClient.h"
#include "platform/rooms/RoomHub.h"
#include "platform/std/Guid.h"
#include "scenes/MainScene.h"
#include "scenes/RummyScene.h"
#include "shell/ToastManager.h"

#include <iostream>

namespace web {

WebApp::WebApp() = default;

WebApp::~WebApp() {
    // The scene goes before the services it uses.
    smsFeed_.reset();
    // The page goes before the engine because its destructor still calls the engine to take its
    // hooks out.
    page_.reset();
    engine_.reset();
    // Unhooks the API layer only if it still points at this app's store, so a store configured
    // later by someone else is left alone.
    if (GameAPIs::Store() == prefs_.get()) GameAPIs::Configure("", nullptr);
}

// On false, error says why, and what was built so far stays until the destructor.
bool WebApp::Start(const WebSettings& settings, std::string& error) {
    engine_ = std::make_unique<platform::Engine>();
    auto& services = engine_->services();
    page_ = std::make_unique<WebPage>();
    if (!page_->Attach(*engine_, error)) return false;

    http_ = std::make_unique<platform::HttpClient>(std::make_unique<FetchTransport>());
    services.http = http_.get();
    engine_->AddPump([this] { http_->Poll(); });

    prefs_ = std::make_unique<LocalStoragePreferenceStore>(std::make_shared<TokenOnlyCredentialStore>(GameAPIs::session_Token));
    services.prefs = prefs_.get();

    clipboard_ = std::make_unique<WebClipboard>();
    services.clipboard = clipboard_.get();

    audio_ = std::make_unique<WebAudioDevice>();
    services.audio = audio_.get();
    // Unscaled time, because the browser plays a clip at its own pace whatever the game's time
    // scale.
    engine_->AddPump([this] { audio_->Advance(engine_->Time().unscaledDeltaTime); });

    // Rooms stay in this page until the browser's room client comes.
    roomHub_ = std::make_unique<platform::RoomHub>();
    // Attached through the concrete type first, then stored as the general room service.
    auto rooms = std::make_unique<platform::InProcessRoomClient>(*roomHub_);
    rooms->Attach(*engine_);
    rooms_ = std::move(rooms);

    WebHostSettings hostSettings;
    hostSettings.clipboard = clipboard_.get();
    hostSettings.onCopiedForShare = [] { ToastManager::Short("Copied to the clipboard"); };
    hostSettings.decodePicture = [](const std::vector<uint8_t>& bytes, const std::string& name) {
        return platform::PictureRef(platform::DecodePicture(bytes, name));
    };
    hostSettings.newGuid = [engine = engine_.get()] { return platform::NewGuid(engine->Rng()); };
    host_ = std::make_unique<WebHost>(std::move(hostSettings));
    services.host = host_.get();

    auto clips = backend::SoundSynth::MakeAll();
    art_ = std::make_shared<art::ArtLibrary>();

    GameAPIs::Configure(settings.baseUrl, prefs_.get());
    LoginManager::loginCredential = settings.loginCredential;
    MainScene::Assets main;
    // The lambda holds a bare pointer, and RummyScene gets a copy of it; art_ keeps the library
    // alive for both.
    main.pictures = [lib = art_.get()](std::string_view name) { return lib->Get(name); };
    for (auto& [name, clip] : clips) main.clips[name] = clip;
    main.rummyScene = RummyScene::Name;
    RummyScene::Assets rummy;
    rummy.pictures = main.pictures;
    if (auto it = main.clips.find("countDown"); it != main.clips.end()) rummy.turnSound = it->second;
    MainScene::Register(*engine_, std::move(main));
    RummyScene::Register(*engine_, std::move(rummy));
    // Checked after both Register calls, since an unknown name can only be told once the scenes
    // are known.
    if (!engine_->HasScene(settings.scene)) {
        error = "there is no scene called '" + settings.scene + "'";
        return false;
    }
    engine_->LoadScene(settings.scene);
    smsFeed_ = std::make_unique<DevelopmentSmsFeed>(*engine_, *http_, settings.baseUrl, smsInbox_);
    engine_->AddPump([this] { smsFeed_->Poll(); });
    return true;
}

void WebApp::Frame(double seconds) {
    engine_->Frame(seconds);
    page_->SyncTextInput();
}

} // namespace web
