#pragma once
// DesktopHost: the Host of the desktop program. Addresses go to the browser
// through xdg-open; the device id is the machine id of the system (or a
// random id kept in the data folder where there is none); a share to a named
// target opens that target's web share address, the chooser copies the text
// to the clipboard; the picture picker is zenity's file chooser when it is
// installed, read without blocking the frame. Without zenity the picker
// answers nullptr at once and the screen offers a typed path instead.
//
// Poll must run once per frame (the app adds it as an engine pump): it reaps
// finished helpers and completes a running picker.

#include "backend/desktop/ChildProcess.h"
#include "backend/desktop/ProcessSpawner.h"
#include "platform/host/Host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Clipboard;
}

namespace desktop {

struct DesktopHostSettings {
    std::string dataDir;
    std::string machineIdPath = "/etc/machine-id";
    std::optional<std::string> launchLink;
    platform::Clipboard* clipboard = nullptr;
    // Called after the chooser share put the text on the clipboard, so the
    // app can say so.
    std::function<void()> onCopiedForShare;
    // Turns the bytes of a PNG or JPEG file into a picture; nullptr when they
    // are not one.
    std::function<platform::PictureRef(const std::vector<uint8_t>&, const std::string&)> decodePicture;
};

class DesktopHost final : public platform::Host {
public:
    // The spawner is borrowed; it must outlive the host.
    DesktopHost(DesktopHostSettings settings, ProcessSpawner& spawner);
    ~DesktopHost() override;

    bool OpenUrl(std::string_view url) override;
    std::string DeviceId() override;
    void ShareText(std::string_view text, std::string_view title, std::string_view target) override;
    void PickPicture(std::string_view title, std::function<void(platform::PictureRef)> done) override;
    std::optional<std::string> LaunchLink() override { return settings_.launchLink; }

    void Poll();

    // The web share address of a named target, or empty for a target we do
    // not know.
    static std::string ShareAddress(std::string_view target, std::string_view text);
    // Pictures larger than this are not read.
    static constexpr size_t MaxPictureBytes = 32 * 1024 * 1024;

private:
    void FinishPick();

    DesktopHostSettings settings_;
    ProcessSpawner& spawner_;
    std::string deviceId_;
    std::unique_ptr<ChildProcess> picker_;
    std::function<void(platform::PictureRef)> pickDone_;
    // Ends with the host, so a helper that ends later reports to no one.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The id in the machine-id file (surrounding white space removed), or, when
// that is missing or empty, a random id created once and kept in dataDir.
std::string ReadDeviceId(const std::string& machineIdPath, const std::string& dataDir);

// Reads a picture file chosen by the player: PNG or JPEG (by content), at
// most maxBytes. Empty when it is neither or cannot be read.
std::vector<uint8_t> ReadPictureFile(const std::string& path, size_t maxBytes);

} // namespace desktop
