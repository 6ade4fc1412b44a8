#pragma once
// RecordingHost: a Host that does nothing outside the process. It keeps what
// the app asked for (addresses opened, texts shared, pickers opened) and
// answers from what a test scripted.

#include "platform/host/Host.h"

#include <vector>

namespace platform {

class RecordingHost : public Host {
public:
    struct Share {
        std::string text, title, target;
    };

    bool OpenUrl(std::string_view url) override;
    std::string DeviceId() override { return deviceId; }
    void ShareText(std::string_view text, std::string_view title, std::string_view target) override;
    void PickPicture(std::string_view title, std::function<void(PictureRef)> done) override;
    std::optional<std::string> LaunchLink() override { return launchLink; }

    // Script.
    std::string deviceId = "0123456789abcdef";
    std::optional<std::string> launchLink;
    PictureRef pickedPicture;

    // Record.
    std::vector<std::string> openedUrls;
    std::vector<std::string> refusedUrls;
    std::vector<Share> shares;
    std::vector<std::string> pickerTitles;
};

// True for addresses a host may hand to the browser: http:// or https://
// followed by a host (case-insensitive scheme), with no control characters.
bool IsBrowsableUrl(std::string_view url);

} // namespace platform
