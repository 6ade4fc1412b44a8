/*
 * Sets up what a Dragon Tiger table test needs and takes it down again. The constructor installs
 * the audio device, builds the sound manager and starts counting the controller's events. Open
 * queues the opening replies, builds the table and settles it; RunFor then steps frames while the
 * helpers read nodes, sounds and requests. The events, flags and sound manager instance are static
 * and outlive one fixture, so the destructor restores them for the next test.
 */
#pragma once
// The Dragon Tiger table on a scripted transport, built by the same builder
// the lobby's template uses, with a sound manager on a silent recording
// device and named one-pixel pictures so tests can tell faces and markers
// apart.

#include "net/NetFixture.h"

#include "games/dragontiger/BetManager.h"
#include "games/dragontiger/ChipMover.h"
#include "games/dragontiger/DTcontroller.h"
#include "games/dragontiger/DragonTigerTable.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"
#include "uikit/UiKit.h"

#include <map>
#include <memory>
#include <string>

namespace dttest {

using platform::HttpResponse;
using platform::Node;

// The samples are silence; the name is what matters, since Played counts by it.
inline platform::ClipRef Clip(const char* name) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = name;
    clip->samples.assign(480, 0.f);
    return clip;
}

struct TableFixture : nettest::NetFixture {
    platform::NullAudioDevice audio;
    std::map<std::string, platform::PictureRef, std::less<>> pictures;
    // Makes a picture the first time its name is asked for and hands out the same one afterwards,
    // so PictureOf can tell pictures apart by name. The lambda holds this fixture's address and
    // uses pictures, which is declared above kit and so is destroyed after it.
    UiKit kit{[this](std::string_view name) {
        auto found = pictures.find(name);
        if (found == pictures.end())
            found = pictures.emplace(std::string(name), std::make_shared<platform::Picture>(1, 1, std::string(name))).first;
        return found->second;
    }};
    Node* games = nullptr;
    Node* table = nullptr;
    DTcontroller* controller = nullptr;
    BetManager* bets = nullptr;
    int backs = 0;
    int betActions = 0, winnerCalls = 0, starts = 0;
    platform::SubscriptionId subscriptions[3]{};

    TableFixture() {
        engine.services().audio = &audio;
        prefs.SetInt(GameAPIs::user_id, 7);
        engine.Build([&] {
            Node* root = engine.CreateRoot("Sound");
            auto* sound = root->AddComponent<SoundManager>();
            sound->audioSource = root->CreateChild("Effects")->AddComponent<platform::AudioSource>();
            sound->BtnClickaudioSource = root->CreateChild("Buttons")->AddComponent<platform::AudioSource>();
            sound->audioSourceBGMusic = root->CreateChild("Music")->AddComponent<platform::AudioSource>();
            sound->coundDown = Clip("countDown");
            sound->cardFlipSound = Clip("cardFlip");
            sound->ChipbettingSound = Clip("chipBetting");
            sound->placeAbdStopBetPopupSound = Clip("popup");
        });
        // These events are static, and each lambda holds this fixture's address. The ids are kept
        // so that the destructor can unsubscribe them; otherwise a later test would call into a
        // destroyed fixture.
        subscriptions[0] = DTcontroller::betActionStart.Subscribe([this] { ++betActions; });
        subscriptions[1] = DTcontroller::WinerCall.Subscribe([this] { ++winnerCalls; });
        subscriptions[2] = DTcontroller::starCall.Subscribe([this] { ++starts; });
        games = engine.CreateRoot("Games");
    }

    ~TableFixture() {
        // The scene goes before the audio device and pictures it uses.
        if (table) engine.DestroyImmediate(table);
        if (Node* sound = engine.Find("Sound")) engine.DestroyImmediate(sound);
        engine.services().audio = nullptr;
        DTcontroller::betActionStart.Unsubscribe(subscriptions[0]);
        DTcontroller::WinerCall.Unsubscribe(subscriptions[1]);
        DTcontroller::starCall.Unsubscribe(subscriptions[2]);
        // Static flags that a test may have left set in mid-round; the next fixture in the same
        // process starts with them false.
        DTcontroller::betStart = DTcontroller::mover = false;
        BetManager::startChipMover = false;
        SoundManager::instance.Reset();
    }

    // Opens the table; its clock request is answered with `clock`.
    void Open(const std::string& clock, const std::string& results = R"({"status":"success","results":[]})",
              const std::string& serverMs = "") {
        // The replies are queued before the table is built, because building and settling it sends
        // the opening requests. A test that wants another reply to a later request queues it after
        // Open.
        HttpResponse clockReply = HttpResponse::Success(clock);
        if (!serverMs.empty()) clockReply.headers.push_back({"X-Server-Time-Ms", serverMs});
        transport->QueueReplyFor(GameAPIs::timerApi, clockReply);
        transport->QueueReplyFor(GameAPIs::previousResultsAPi, HttpResponse::Success(results));
        transport->QueueReplyFor(GameAPIs::playchipAPi, HttpResponse::Success(R"({"status":"error"})"));
        transport->QueueReplyFor(GameAPIs::baseUrl + DTcontroller::kRoundPath,
                                 HttpResponse::Success(R"({"status":"success","round_id":41,"hash":"c0ffee"})"));
        // A table opened in the last second of betting sends its seed at once.
        transport->QueueReplyFor(GameAPIs::baseUrl + "fairness/contribute",
                                 HttpResponse::Success(R"({"status":"success"})"));
        table = engine.Build([&] { return dragontiger::BuildTable(*games, kit, [this] { ++backs; }); });
        controller = table->GetComponent<DTcontroller>();
        bets = table->GetComponent<BetManager>();
        Settle();
    }

    void Close() {
        // The table has to be cleared here, or the destructor would destroy it a second time.
        // controller and bets are not cleared and point at destroyed components until the next
        // Open.
        engine.DestroyImmediate(table);
        table = nullptr;
    }

    void RunFor(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame: 0.1 s gives 6.5, cut to 6
        // frames. Without it a product just under a whole number would lose a frame.
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }

    Node* At(const std::string& path) const { return table->Find(path); }
    // False both for a hidden node and for a path that does not exist, so a mistyped path passes
    // an EXPECT_FALSE.
    bool Shown(const std::string& path) const {
        Node* node = At(path);
        return node && node->ActiveInHierarchy();
    }
    std::string Text(const std::string& path) const {
        Node* node = At(path);
        auto* text = node ? node->GetComponent<platform::Text>() : nullptr;
        return text ? text->text : "<no text>";
    }
    std::string PictureOf(const std::string& path) const {
        Node* node = At(path);
        auto* image = node ? node->GetComponent<platform::Image>() : nullptr;
        return image && image->sprite ? image->sprite->Name() : "<none>";
    }
    int Played(const std::string& clip) const {
        int count = 0;
        for (const auto& p : audio.played)
            if (p.clip == clip) ++count;
        return count;
    }
    // Matches the whole URL exactly. The result holds pointers to requests kept by the transport,
    // not copies, so it is a snapshot to read at once and must not outlive the fixture.
    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }
};

} // namespace dttest
