#pragma once
// Host: what the operating system around the app provides. The desktop host
// does the real thing (browser, deep links, machine id, share, file picker);
// the recording host answers from a script and remembers what it was asked,
// for tests and the drive mode.

#include "platform/Event.h"
#include "platform/Picture.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Host {
public:
    virtual ~Host() = default;

    // Opens an http or https address in the browser; anything else is refused
    // (returns false) and nothing is started.
    virtual bool OpenUrl(std::string_view url) = 0;
    // The stable device id the app digests for phone binding.
    virtual std::string DeviceId() = 0;
    // Shares text. An empty target opens the chooser; a named target
    // ("whatsapp") goes to that application directly.
    virtual void ShareText(std::string_view text, std::string_view title, std::string_view target) = 0;
    // Asks the player for a picture; the callback gets nullptr when nothing
    // was chosen or the file was not a picture.
    virtual void PickPicture(std::string_view title, std::function<void(PictureRef)> done) = 0;
    // The link the app was started with, if any.
    virtual std::optional<std::string> LaunchLink() = 0;

    // Raised on the main thread when a link brings the running app forward.
    Event<std::string> deepLinkActivated;
    // Raised on the main thread when an address that OpenUrl accepted could
    // not be shown after all (no browser, or it failed to start).
    Event<std::string> openUrlFailed;
    // Raised on the main thread when the app's window comes to the front again.
    Event<> windowFocused;
};

} // namespace platform
