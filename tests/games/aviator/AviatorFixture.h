/*
 * Runs a real Aviator screen in simulated time: the clock moves by the frames a test asks for, and
 * a request stays open until a queued or hand-given reply meets it. A test may queue replies
 * first, then calls Open, which fills manager, rocket and screen; the helpers that read the screen
 * need that call. After that it alternates answers, clicks and frames, and checks nodes, manager
 * fields or the requests the transport recorded. The reply builders write the server's JSON, in
 * which crash points and winnings travel as quoted strings.
 */
#pragma once
// The Aviator screen on a scripted transport, built by the same builder the
// lobby's template uses. Replies are scripted per address; requests nobody
// answers stay open, as a silent server's would.

#include "wallet/ToastStrip.h"
#include "net/NetFixture.h"

#include "games/aviator/AviatorManager.h"
#include "games/aviator/AviatorScreen.h"
#include "games/aviator/RocketMover.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace aviatortest {

using platform::HttpResponse;
using platform::Node;

struct AviatorFixture : nettest::NetFixture {
    static constexpr double kFrame = 1.0 / 60;
    const UiKit kit{UiKit::PictureSource{}};
    wallettest::ToastStrip toasts{engine};
    AviatorManager* manager = nullptr;
    RocketMover* rocket = nullptr;
    Node* screen = nullptr;
    int backs = 0;

    // Set before Open, so the requests the screen sends can carry this user; the bet test expects
    // it back as userid "42".
    AviatorFixture() { prefs.SetInt(GameAPIs::user_id, 42); }

    // Builds the screen; its activation sends the clock, results and chips
    // requests at once.
    void Open() {
        engine.Build([&] {
            Node* layer = engine.CreateRoot("Games");
            // The callback keeps this, so the fixture must stay in place while the screen lives.
            manager = aviator::BuildAviatorScreen(*layer, kit, [this] { ++backs; });
        });
        screen = &manager->node();
        rocket = manager->Rocket.Get();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // Rounds to the nearest whole frame; plain truncation could lose one when 0.1 * 60 comes out
    // just under 6.
    void RunFor(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
    // Frames until the condition holds, at most `frames`.
    bool Until(const std::function<bool()>& done, int frames = 120) {
        for (int i = 0; i < frames; ++i) {
            // Checked before each frame, so a condition that already holds costs no time.
            if (done()) return true;
            engine.Frame(kFrame);
        }
        return done();
    }

    static HttpResponse Json(const std::string& body) { return HttpResponse::Success(body); }
    static HttpResponse Clock(const std::string& time, const std::string& period, const std::string& flyAt = "0",
                              const std::string& timeMs = "") {
        // time_ms goes in as a bare number and is left out when empty; the other values are
        // quoted.
        return Json(R"({"status":"success","time":")" + time + R"(","period_id":")" + period + R"(","fly_at":")" +
                    flyAt + R"(","hash":"ab12")" + (timeMs.empty() ? "" : R"(,"time_ms":)" + timeMs) + "}");
    }
    static HttpResponse CrashReply(const std::string& period, const std::string& crashAt) {
        return Json(R"({"status":"success","period_id":")" + period + R"(","crash_at":")" + crashAt + R"("})");
    }
    static HttpResponse Pending(const std::string& period) {
        return Json(R"({"status":"pending","period_id":")" + period + R"("})");
    }
    static HttpResponse Chips(const std::vector<int>& amounts) {
        std::string data;
        for (int a : amounts) {
            // The comma goes before every entry but the first, so an empty list still gives valid
            // JSON.
            if (!data.empty()) data += ",";
            data += R"({"id":"1","img":"chip.png","amount":)" + std::to_string(a) + "}";
        }
        return Json(R"({"status":"success","img_path":"https://api.test/images/","data":[)" + data + "]}");
    }
    static HttpResponse Winning(const std::string& amount) {
        return Json(R"({"status":"success","winning":")" + amount + R"("})");
    }

    // A snapshot in the transport's order, answered requests included; call it again after more
    // are sent.
    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }
    int Count(const std::string& url) const { return static_cast<int>(SentTo(url).size()); }
    // The waiting request to the address, for answering by hand.
    platform::RequestId Waiting(const std::string& url) const {
        for (platform::RequestId id : transport->Waiting())
            if (const auto* sent = transport->Find(id); sent && sent->request.url == url) return id;
        // Zero means none is waiting, and Answer relies on that.
        return 0;
    }
    bool Answer(const std::string& url, HttpResponse response) {
        platform::RequestId id = Waiting(url);
        // The result is false when nothing was waiting, so tests assert on it.
        return id != 0 && transport->Complete(id, std::move(response));
    }

    // The clock reply delivered and handled.
    void ReceiveClock(HttpResponse response) {
        // A failure here ends this helper only; the calling test goes on.
        ASSERT_TRUE(Answer(GameAPIs::aviatorGameStartApi, std::move(response))) << "no clock request waiting";
        Frames(2);
    }

    platform::Text* TextAt(const std::string& path) const {
        Node* n = screen->Find(path);
        return n ? n->GetComponent<platform::Text>() : nullptr;
    }
    std::string Multiplier() const { return rocket->distancetxt->text; }
    void Click(const std::string& path) {
        Node* n = screen->Find(path);
        ASSERT_NE(n, nullptr) << path;
        // Runs the handler directly, without asking whether the button is interactable or shown.
        n->GetComponent<platform::Button>()->onClick.Invoke();
    }
    bool Shown(const std::string& path) const {
        Node* n = screen->Find(path);
        return n && n->ActiveInHierarchy();
    }
};

} // namespace aviatortest
