/*
 * Sets up a logged-in player, a toast strip and a picture kit on top of the network fixture, so
 * that a test can build a screen, queue replies and read back requests and labels. The constructor
 * creates the Menu root that Add builds under, so Add works from a derived fixture's member
 * initialisers onward.
 */
#pragma once
// The promotions screens on a scripted transport, built by the same builders
// the main scene uses, with named stand-in pictures so that a test can tell
// which picture an image shows.

#include "net/NetFixture.h"
#include "wallet/ToastStrip.h"

#include "platform/Picture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "promo/BonusPanels.h"
#include "uikit/UiKit.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace promotest {

using platform::HttpResponse;
using platform::Node;

struct PromoFixture : nettest::NetFixture {
    wallettest::ToastStrip toasts{engine};
    // The kit's lambda holds its own reference to this map. The transparent comparison lets it
    // search by string_view without building a string.
    std::shared_ptr<std::map<std::string, platform::PictureRef, std::less<>>> pictures =
        std::make_shared<std::map<std::string, platform::PictureRef, std::less<>>>();
    const UiKit kit{[pictures = pictures](std::string_view name) {
        // The first use of a name creates a 1 by 1 picture and later uses return the same one,
        // which is what makes comparing references meaningful.
        auto found = pictures->find(name);
        if (found == pictures->end())
            found = pictures->emplace(std::string(name), std::make_shared<platform::Picture>(1, 1, std::string(name))).first;
        return found->second;
    }};
    Node* menu = nullptr;

    PromoFixture() {
        prefs.SetInt(GameAPIs::login_Done, 1);
        // This id is the "17" that the tests expect in the userid field.
        prefs.SetInt(GameAPIs::user_id, 17);
        engine.Build([&] { menu = engine.CreateRoot("Menu"); });
    }

    template <class Build>
    auto Add(Build build) {
        return engine.Build([&] { return build(*menu, kit); });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0 / 60);
    }

    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        // The whole address is compared, so a request with an id appended does not count for the
        // bare address.
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }

    static std::vector<std::pair<std::string, std::string>> FieldsOf(const platform::HttpRequest& request) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& field : request.fields) out.emplace_back(field.name, field.value);
        return out;
    }

    static HttpResponse Reply(std::string body) { return HttpResponse::Success(std::move(body)); }
    static HttpResponse Unreachable() {
        return HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "Couldn't connect to server");
    }

    static std::string TextAt(Node* node, const std::string& path) {
        // A null node, an unknown path or a node without text gives a marker containing the path,
        // so a failed expectation names what was not found.
        Node* target = node ? node->Find(path) : nullptr;
        auto* text = target ? target->GetComponent<platform::Text>() : nullptr;
        return text ? text->text : "<missing " + path + ">";
    }
};

} // namespace promotest
