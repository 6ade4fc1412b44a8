#pragma once
// SmsBanner: a phone-style notification at the top of the window that shows
// each message of the SMS inbox ("Table Stakes: 853107 is your code") for a
// few seconds, above every screen. A newer message replaces the one shown
// and starts the time again.
//
// Build makes the banner's own persistent root (Canvas above the scene's):
// "SmsBanner/Banner" with "Title" and "Text".

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <memory>
#include <string>

class SmsInbox;

namespace platform {
class Engine;
class Node;
class Text;
}

class SmsBanner : public platform::Behaviour {
public:
    static constexpr double kShownSeconds = 5.0;

    static SmsBanner* Build(platform::Engine& engine, std::shared_ptr<SmsInbox> inbox);

    std::shared_ptr<SmsInbox> inbox;
    platform::Handle<platform::Node> banner;
    platform::Handle<platform::Text> text;

    void Show(const std::string& message);

protected:
    void Update() override;
};
