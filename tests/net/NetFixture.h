#pragma once
// An engine with a scripted HTTP transport and in-memory preferences, with the
// catalogue pointed at a fake base address.

#include "net/GameAPIs.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/http/HttpClient.h"
#include "platform/http/ScriptedTransport.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"

#include <memory>

namespace nettest {

inline constexpr const char* kBase = "https://api.test/";

class Screen : public platform::Behaviour {};

struct NetFixture {
    platform::ScriptedTransport* transport = nullptr;
    std::unique_ptr<platform::HttpClient> http;
    std::shared_ptr<platform::MemoryCredentialStore> credentials = std::make_shared<platform::MemoryCredentialStore>();
    platform::MemoryPreferenceStore prefs{credentials};
    platform::Engine engine;
    Screen* screen = nullptr;

    NetFixture() {
        auto scripted = std::make_unique<platform::ScriptedTransport>();
        transport = scripted.get();
        http = std::make_unique<platform::HttpClient>(std::move(scripted));
        engine.services().http = http.get();
        engine.services().prefs = &prefs;
        engine.AddPump([this] { http->Poll(); });
        GameAPIs::Configure(kBase, &prefs);
        screen = engine.CreateRoot("Screen")->AddComponent<Screen>();
    }
    ~NetFixture() { GameAPIs::Configure("", nullptr); }

    // Runs frames until nothing is in flight, at most `frames`.
    void Settle(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            engine.Frame(1.0 / 60);
            if (http->InFlight() == 0 && i > 0) break;
        }
    }
};

} // namespace nettest
