/*
 * Connects the app's host requests with browser features whose answers come back later. JavaScript
 * listeners call the exported C functions, which pass the data to the one WebHost held in current.
 * Links arrive through the address fragment, which is cleared once taken; pictures arrive through
 * a hidden file input and end in the callback kept by PickPicture.
 */
#include "backend/web/WebHost.h"

#include "backend/web/BrowserStorage.h"
#include "platform/ui/Clipboard.h"

#include <emscripten.h>

#include <cstdlib>

namespace web {

namespace {

// The host that page events go to: set by the constructor, cleared by the destructor, and null
// means events are dropped.
WebHost* current = nullptr;

// The tab's name tells our server's pages to send their links back under
// /play/# (see boot.js, which hands them to this tab).
EM_JS(int, web_open_tab, (const char* url), {
    window.open(UTF8ToString(url), "tablestakes-web", "noopener");
    return 1;
});

// Returns 0 only where the browser has no share function, which makes ShareText copy instead. A
// share the player cancels still counts as handled.
EM_JS(int, web_share, (const char* text, const char* title), {
    if (!navigator.share) return 0;
    navigator.share({ title: UTF8ToString(title), text: UTF8ToString(text) }).catch(() => {});
    return 1;
});

EM_JS(char*, web_fragment, (), {
    const hash = window.location.hash;
    return webNewString(hash.startsWith("#") ? hash.substring(1) : hash);
});

EM_JS(void, web_watch_fragment, (), {
    window.addEventListener("hashchange", () => {
        const hash = window.location.hash;
        const p = webNewString(hash.startsWith("#") ? hash.substring(1) : hash);
        _web_fragment_changed(p);
        _free(p);
    });
});

// Keeps the path and query. replaceState fires no hashchange event, so clearing does not call back
// into FragmentChanged.
EM_JS(void, web_clear_fragment, (), {
    history.replaceState(null, "", window.location.pathname + window.location.search);
});

// The input is created on the first call and reused, so its listeners are added once.
EM_JS(void, web_pick_file, (), {
    let input = document.getElementById("picture-input");
    if (!input) {
        input = document.createElement("input");
        input.type = "file";
        input.accept = "image/*";
        input.id = "picture-input";
        input.style.display = "none";
        document.body.appendChild(input);
        // The input's value is emptied after the file is taken, so choosing the same file again
        // still fires a change. The heap copies live only for the call, which is why the C++ side
        // copies the bytes.
        input.addEventListener("change", async () => {
            const file = input.files && input.files[0];
            input.value = "";
            if (!file) {
                _web_picture_chosen(0, 0, 0);
                return;
            }
            const bytes = new Uint8Array(await file.arrayBuffer());
            const ptr = _malloc(bytes.length + 1);
            HEAPU8.set(bytes, ptr);
            const name = webNewString(file.name);
            _web_picture_chosen(ptr, bytes.length, name);
            _free(ptr);
            _free(name);
        });
        // Cancelling reports an empty choice, so the waiting callback still gets its answer.
        input.addEventListener("cancel", () => _web_picture_chosen(0, 0, 0));
    }
    input.click();
});

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_fragment_changed(const char* fragment) {
    if (current) current->FragmentChanged(fragment ? fragment : "");
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_picture_chosen(const uint8_t* bytes, int length, const char* name) {
    if (!current) return;
    std::vector<uint8_t> data;
    if (bytes && length > 0) data.assign(bytes, bytes + length);
    current->PictureChosen(std::move(data), name ? name : "");
}

// The launch link is read before the listener goes in: the first fragment is kept for LaunchLink,
// later ones are raised as events.
WebHost::WebHost(WebHostSettings settings) : settings_(std::move(settings)) {
    current = this;
    char* fragment = web_fragment();
    launch_ = LinkOfFragment(fragment ? fragment : "");
    std::free(fragment);
    // The link is taken: a reload must not run it again.
    if (launch_) web_clear_fragment();
    web_watch_fragment();
}

// A newer host may have taken over current, and then it must stay.
WebHost::~WebHost() {
    if (current == this) current = nullptr;
}

std::optional<std::string> WebHost::LinkOfFragment(std::string_view fragment) {
    if (fragment.empty()) return std::nullopt;
    return "tablestakes:" + std::string(fragment);
}

// An empty fragment is no link. The address is cleared before the event is raised, so following
// the same link again changes the fragment and is noticed.
void WebHost::FragmentChanged(std::string fragment) {
    auto link = LinkOfFragment(fragment);
    if (!link) return;
    web_clear_fragment();
    deepLinkActivated.Invoke(*link);
}

// rfind at position 0 is a prefix test and is case-sensitive. True means the tab was asked for,
// not that it opened.
bool WebHost::OpenUrl(std::string_view url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    return web_open_tab(std::string(url).c_str()) != 0;
}

// An empty stored id counts as none. Without a newGuid function the id is the fixed word
// "browser".
std::string WebHost::DeviceId() {
    constexpr const char* key = "ts.device";
    if (auto id = storage::Get(key); id && !id->empty()) return *id;
    std::string id = settings_.newGuid ? settings_.newGuid() : std::string("browser");
    storage::Set(key, id);
    return id;
}

void WebHost::ShareText(std::string_view text, std::string_view title, std::string_view) {
    if (web_share(std::string(text).c_str(), std::string(title).c_str())) return;
    if (settings_.clipboard) settings_.clipboard->SetText(std::string(text));
    if (settings_.onCopiedForShare) settings_.onCopiedForShare();
}

void WebHost::PickPicture(std::string_view, std::function<void(platform::PictureRef)> done) {
    // A second request replaces the first, which gets nothing.
    if (pictureDone_) pictureDone_(nullptr);
    pictureDone_ = std::move(done);
    web_pick_file();
}

// The callback is moved out and the member emptied before it runs, so it may call PickPicture
// again without its new request being lost. Empty bytes or a missing decoder answer null.
void WebHost::PictureChosen(std::vector<uint8_t> bytes, std::string name) {
    auto done = std::move(pictureDone_);
    pictureDone_ = nullptr;
    if (!done) return;
    if (bytes.empty() || !settings_.decodePicture) {
        done(nullptr);
        return;
    }
    done(settings_.decodePicture(bytes, name));
}

} // namespace web
