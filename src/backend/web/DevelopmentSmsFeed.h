#pragma once
// DevelopmentSmsFeed: the development server's SMS in the browser, for the
// banner that stands in for the phone (as on the desktop, where the embedded
// server hands them over). Every two seconds it asks `dev/sms` for the
// messages after the last one seen; a server that is not in development mode
// refuses, and the feed stops there without a banner.

#include "shell/SmsInbox.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Engine;
class HttpClient;
}

namespace web {

class DevelopmentSmsFeed {
public:
    DevelopmentSmsFeed(platform::Engine& engine, platform::HttpClient& http, std::string baseUrl,
                       std::shared_ptr<SmsInbox> inbox);
    ~DevelopmentSmsFeed();
    // Called every frame; asks when its time has come.
    void Poll();

    static constexpr double kPeriodSeconds = 2;

    struct Message {
        int64_t seq = 0;
        std::string text;
    };
    // The messages of a reply, or false for a refusal (no development server).
    static bool Read(const std::string& body, std::vector<Message>& out);

private:
    platform::Engine& engine_;
    platform::HttpClient& http_;
    std::string url_;
    std::shared_ptr<SmsInbox> inbox_;
    int64_t last_ = 0;
    double next_ = 0;
    uint64_t request_ = 0;
    bool stopped_ = false;
    bool banner_ = false;
};

} // namespace web
