#pragma once
// WebApp: the client assembled for the browser, as the desktop program
// assembles it, with the page's services: Fetch for HTTP, localStorage for
// preferences and the session token, Web Audio, the browser host, the page's
// canvas and input. The base address is the page's own origin unless the page names
// another. Frames are driven by the browser (requestAnimationFrame). A
// development server's SMS show on the banner, as on the desktop.

#include "platform/Engine.h"
#include "shell/SmsInbox.h"

#include <deque>
#include <memory>
#include <string>

namespace platform {
struct AudioClip;
class HttpClient;
class PreferenceStore;
class RoomService;
}
namespace art {
class ArtLibrary;
}

namespace web {

class WebPage;
class WebHost;
class WebClipboard;
class WebAudioDevice;
class DevelopmentSmsFeed;

struct WebSettings {
    std::string baseUrl;
    std::string loginCredential;
    std::string scene = "Main";
};

class WebApp {
public:
    WebApp();
    ~WebApp();

    bool Start(const WebSettings& settings, std::string& error);
    void Frame(double seconds);
    platform::Engine& Engine() { return *engine_; }
    WebPage& Page() { return *page_; }

private:
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<WebPage> page_;
    std::unique_ptr<platform::HttpClient> http_;
    std::unique_ptr<platform::PreferenceStore> prefs_;
    std::unique_ptr<WebClipboard> clipboard_;
    std::unique_ptr<WebHost> host_;
    std::unique_ptr<WebAudioDevice> audio_;
    std::unique_ptr<platform::RoomService> rooms_;
    std::shared_ptr<art::ArtLibrary> art_;
    std::shared_ptr<SmsInbox> smsInbox_ = std::make_shared<SmsInbox>();
    std::unique_ptr<DevelopmentSmsFeed> smsFeed_;
    std::deque<std::shared_ptr<platform::AudioClip>> unsynthesised_;  // silent until their turn after the first frame
};

} // namespace web
