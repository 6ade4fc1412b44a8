/*
 * Builds a small lobby scene on top of the scripted network fixture, with helpers to let time pass
 * and to count requests. The constructor creates the nodes and fills in the controller's
 * references within one Build call, before any frame runs. Tests queue replies on the inherited
 * transport, call RunFor or Settle, and then read the nodes through the public pointers. Those
 * pointers refer to objects in the engine, so they are valid no longer than the fixture.
 */
#pragma once
// The lobby on a scripted transport: a menu canvas with the lobby controller,
// a game layer, a banner with its animator, and a recording host.

#include "net/NetFixture.h"
#include "lobby/GameManager.h"
#include "platform/host/RecordingHost.h"
#include "platform/tween/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <string>

namespace lobbytest {

using platform::HttpResponse;
using platform::Node;

struct LobbyFixture : nettest::NetFixture {
    platform::RecordingHost host;
    Node* menu = nullptr;
    Node* banner = nullptr;
    GameManager* lobby = nullptr;

    LobbyFixture() {
        // Set before the tree is built, so the recording host is in place when the controller is
        // created.
        engine.services().host = &host;
        engine.Build([&] {
            menu = engine.CreateRoot("Menu");
            menu->AddComponent<platform::Canvas>();
            Node* layer = engine.CreateRoot("Games");
            layer->AddComponent<platform::Canvas>()->sortingOrder = 1;
            banner = menu->CreateChild("Banner");
            auto* animator = banner->AddComponent<platform::Animator>();
            animator->AddState({"Flash", 1, true, {}, {}});
            animator->AddState({"Stop", 1, false, {}, {}});
            // Hidden from the start, so an active banner in a test means that a note has shown it.
            banner->SetActive(false);
            lobby = menu->AddComponent<GameManager>();
            lobby->mainCanvus = menu->GetComponent<platform::Canvas>();
            lobby->gameLayer = layer;
            lobby->userNoteAnim = banner;
            lobby->uername = banner->CreateChild("Name")->AddComponent<platform::Text>();
            lobby->userGame = banner->CreateChild("Game")->AddComponent<platform::Text>();
            lobby->userAmount = banner->CreateChild("Amount")->AddComponent<platform::Text>();
        });
    }
    // These statics outlive the engine. Without the reset the next test would start with an open
    // colour game or a handle to this test's controller.
    ~LobbyFixture() {
        GameManager::isColorGameOpen = false;
        GameManager::gameManager.Reset();
    }

    // The values go into the JSON as they are, so they must not contain quotes or backslashes. The
    // id is sent as a string, as the controller expects.
    static HttpResponse Note(const std::string& id, const std::string& name = "Asha") {
        return HttpResponse::Success(R"({"status":"success","data":{"id":")" + id + R"(","name":")" + name +
                                     R"(","game":"Aviator","amount":"120.00"}})");
    }
    // Frames of 1/60 s up to `seconds` of game time.
    void RunFor(double seconds) {
        // Rounds to the nearest frame. 8.2 - 7.9 comes out slightly below 0.3, and plain
        // truncation would run 17 frames instead of 18.
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }
    int Sent(const std::string& url) const {
        int n = 0;
        // Adds 1 for each exact address match; requests still waiting for a reply count as well.
        for (const auto& s : transport->Requests()) n += s.request.url == url;
        return n;
    }
    std::string BannerName() const { return lobby->uername->text; }
};

} // namespace lobbytest
