#pragma once
// DriveMode: the app run by a script. One command a line on the input, one
// JSON object a line on the output, {"ok":true,...} or
// {"ok":false,"error":"..."}; a command never ends the program except quit
// (or the end of the input). Commands:
//
//   tree [PATH [DEPTH]]   the subtree (every root without PATH): names,
//                         active flags, texts, interactable controls
//   get PATH              one node
//   press PATH            a pointer click at the node's centre
//   type PATH TEXT        focuses the field and types the rest of the line
//   toggle PATH on|off
//   drag FROM TO
//   advance SECONDS       game time in frames of 1/60 s
//   settle [MAX_SECONDS]  frames until no request is in flight (real time
//                         capped, 10 s by default)
//   host                  what the host was asked: addresses, shares, the
//                         clipboard, pickers, links received
//   focus                 the window comes to the front again
//   browserfail           the browser could not open the last address opened
//   screenshot PATH [W H] runs one frame drawn offscreen at W x H (1280x720
//                         unless given) and writes it to PATH as a PNG
//   quit
//
// A path or text with spaces is written in double quotes.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class App;
namespace backend {
class SdlBackend;
}

class DriveMode {
public:
    // The app must have been started headless with the recording host.
    explicit DriveMode(App& app);
    ~DriveMode();
    DriveMode(const DriveMode&) = delete;
    DriveMode& operator=(const DriveMode&) = delete;

    // Runs one command line; sets quit for "quit".
    std::string Execute(std::string_view line, bool& quit);
    // Answers every line of in until quit or the end of the input.
    int Run(std::istream& in, std::ostream& out);

    static constexpr int DefaultTreeDepth = 4;
    static constexpr double DefaultSettleSeconds = 10;
    static constexpr double MaxAdvanceSeconds = 3600;
    static constexpr int kScreenshotWidth = 1280;
    static constexpr int kScreenshotHeight = 720;

private:
    std::string Screenshot(const std::string& path, int width, int height);

    App& app_;
    // Made on the first screenshot and kept: starting the video and font
    // subsystems for every picture would dominate a scripted session.
    std::unique_ptr<backend::SdlBackend> sdl_;
    int sdlWidth_ = 0, sdlHeight_ = 0;
};
