/*
 * Gives tests a Fun Target screen whose server they script and whose time they step by hand.
 * Replies are queued first, Open builds the screen and picks out its clock, game and wheel, and
 * Settle or RunFor then lets requests and frames through. Labels, the disc's angle and the sent
 * requests are read afterwards; the pointers and path lookups need Open to have run. The betting
 * flag and the round-start event are static, so construction and destruction put them in a known
 * state.
 */
#pragma once
// The Fun Target screen on a scripted transport, built by the same builder
// the lobby uses, with a toast strip. Replies are scripted per address; the
// clock, result and results replies can be queued before the screen is
// built, since it asks for them as soon as it starts.

#include "net/NetFixture.h"
#include "wallet/ToastStrip.h"

#include "games/funtarget/FunTTimeManager.h"
#include "games/funtarget/FunTargetCounter.h"
#include "games/funtarget/FunTargetPanels.h"
#include "games/funtarget/NumberWheel.h"
#include "games/funtarget/SpinGameManager.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"

#include <string>
#include <vector>

namespace funtargettest {

using platform::HttpResponse;
using platform::Node;

struct FunTargetFixture : nettest::NetFixture {
    wallettest::ToastStrip toasts{engine};
    const UiKit kit{UiKit::PictureSource{}};
    Node* screenRoot = nullptr;
    FunTTimeManager* time = nullptr;
    SpinGameManager* game = nullptr;
    NumberWheel* wheel = nullptr;
    int closed = 0;

    FunTargetFixture() {
        prefs.SetInt(GameAPIs::user_id, 42);
        FunTTimeManager::isBettingEnable = true;
    }
    ~FunTargetFixture() {
        // Destroys the whole layer that Open created, not just the screen below it.
        if (screenRoot) engine.DestroyImmediate(&screenRoot->Root());
        // Done after the scene is gone: a handler left in this static event would be called by the
        // next test's rounds.
        FunTTimeManager::onTimeStart.Clear();
        FunTTimeManager::isBettingEnable = true;
    }

    // Does not settle, so the replies to the first requests are taken in when the test calls
    // Settle or RunFor.
    void Open() {
        engine.Build([&] {
            Node* layer = engine.CreateRoot("Games");
            screenRoot = funtarget::BuildFunTargetScreen(*layer, kit, [this] { ++closed; });
        });
        time = screenRoot->GetComponent<FunTTimeManager>();
        game = screenRoot->GetComponent<SpinGameManager>();
        wheel = screenRoot->Find("Wheel")->GetComponent<NumberWheel>();
    }

    static HttpResponse Json(const std::string& body) { return HttpResponse::Success(body); }
    void ReplyClock(const std::string& text) { transport->QueueReplyFor(GameAPIs::funTargetTimerApi, Json(text)); }
    // The number travels as a JSON string, so "3" becomes "number":"3" and a text that is no
    // integer can be sent too.
    void ReplyResult(const std::string& number) {
        transport->QueueReplyFor(GameAPIs::funTargetFinalresultApi,
                                 Json(R"({"status":"success","number":")" + number + R"("})"));
    }
    // Keeps the order given, which the screen reads as newest first. A comma goes before all
    // entries but the first, and an empty list gives an empty array.
    void ReplyResults(const std::vector<std::string>& numbers) {
        std::string body = R"({"status":"success","results":[)";
        for (size_t i = 0; i < numbers.size(); ++i)
            body += (i ? "," : "") + std::string(R"({"win_number":")") + numbers[i] + "\"}";
        transport->QueueReplyFor(GameAPIs::funTargetLastTenResultsApi, Json(body + "]}"));
    }

    void RunFor(double seconds) {
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }

    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }

    // The path is part of the fallback, so a failed comparison names the node that was not found.
    std::string TextAt(const std::string& path) const {
        Node* n = screenRoot->Find(path);
        auto* t = n ? n->GetComponent<platform::Text>() : nullptr;
        return t ? t->text : "<missing " + path + ">";
    }
    std::string BetLabel(int number) const { return TextAt("Numbers/Number" + std::to_string(number) + "/Bet"); }
    // Degrees as stored, not reduced to one turn: a finished spin can read -1692.
    float DiscAngle() const { return screenRoot->Find("Wheel/Disc")->rect.localRotation.z; }
};

} // namespace funtargettest
