// The browser client: reads the page's settings, starts the app and lets
// the browser drive its frames. A start that fails says why on the page.

#include "backend/web/WebApp.h"
#include "backend/web/WebPage.h"
#include "gameserver/ServerConfig.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<web::WebApp> app;
double lastFrame = 0;

EM_JS(char*, web_setting, (const char* name), {
    const settings = Module.webSettings || {};
    const value = settings[UTF8ToString(name)];
    return webNewString(value === undefined || value === null ? "" : String(value));
});

EM_JS(char*, web_origin, (), { return webNewString(window.location.origin + "/"); });

EM_JS(void, web_fail, (const char* message), {
    const text = UTF8ToString(message);
    if (Module.showProblem) Module.showProblem(text);
    else console.error(text);
});

std::string Setting(const char* name) {
    char* value = web_setting(name);
    std::string text(value ? value : "");
    std::free(value);
    return text;
}

// The time each drawn frame took (milliseconds), the last few thousand, for
// the page's figures; frames that looked like the last one are not drawn.
EM_JS(void, web_frame_took, (double ms), {
    const times = Module.webFrameMs || (Module.webFrameMs = []);
    times.push(ms);
    if (times.length > 4000) times.shift();
});

// While nothing changes on screen, frames come at this rate, as on the desktop.
constexpr double kIdleFrameMs = 1000.0 / 20;

EM_BOOL OnAnimationFrame(double now, void*) {
    if (lastFrame > 0 && app->Page().Idle() && now - lastFrame < kIdleFrameMs - 1) return EM_TRUE;
    double dt = lastFrame > 0 ? (now - lastFrame) / 1000.0 : 1.0 / 60;
    lastFrame = now;
    uint64_t drawn = app->Page().Presented();
    app->Frame(dt > 0.25 ? 0.25 : dt);
    if (app->Page().Presented() != drawn) web_frame_took(emscripten_get_now() - now);
    return EM_TRUE;
}

} // namespace

int main() {
    web::WebSettings settings;
    settings.baseUrl = Setting("baseUrl");
    if (settings.baseUrl.empty()) {
        char* origin = web_origin();
        settings.baseUrl = origin ? origin : "";
        std::free(origin);
    }
    settings.loginCredential = Setting("loginCredential");
    if (settings.loginCredential.empty()) settings.loginCredential = gameserver::kDevelopmentLoginCredential;
    if (std::string scene = Setting("scene"); !scene.empty()) settings.scene = scene;

    app = std::make_unique<web::WebApp>();
    std::string error;
    if (!app->Start(settings, error)) {
        web_fail(("The game could not start: " + error).c_str());
        return 1;
    }
    emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
    return 0;
}
