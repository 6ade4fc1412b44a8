#pragma once
// WebHost: the browser around the app. Addresses open in a new tab (http and
// https only); the device id is a random GUID kept in localStorage; text is
// shared through the Web Share API where the browser has it, else copied to
// the clipboard (onCopiedForShare tells the player); pictures come from a
// file input that accepts images (phones offer the camera); and links come
// as the page's fragment: "/play/#payment?..." is the link
// "tablestakes:payment?...", at start (LaunchLink) and on every change.

#include "platform/host/Host.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Clipboard;
}

namespace web {

struct WebHostSettings {
    platform::Clipboard* clipboard = nullptr;
    std::function<void()> onCopiedForShare;
    std::function<platform::PictureRef(const std::vector<uint8_t>&, const std::string&)> decodePicture;
    std::function<std::string()> newGuid;
};

class WebHost final : public platform::Host {
public:
    explicit WebHost(WebHostSettings settings);
    ~WebHost() override;

    bool OpenUrl(std::string_view url) override;
    std::string DeviceId() override;
    void ShareText(std::string_view text, std::string_view title, std::string_view target) override;
    void PickPicture(std::string_view title, std::function<void(platform::PictureRef)> done) override;
    std::optional<std::string> LaunchLink() override { return launch_; }

    // The link a page fragment stands for ("payment?a=b" -> "tablestakes:payment?a=b");
    // nothing for an empty fragment.
    static std::optional<std::string> LinkOfFragment(std::string_view fragment);

    // From the page: the fragment changed; a picked file arrived (empty: none).
    void FragmentChanged(std::string fragment);
    void PictureChosen(std::vector<uint8_t> bytes, std::string name);

private:
    WebHostSettings settings_;
    std::optional<std::string> launch_;
    std::function<void(platform::PictureRef)> pictureDone_;
};

} // namespace web
