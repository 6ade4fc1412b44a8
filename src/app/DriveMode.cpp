/*
 * Turns script lines into actions on a headless app and answers each with one line of JSON. Run
 * reads the lines and hands them to Execute, which splits off words, checks the arguments, then
 * acts through a UiDriver, the engine or the app's recording host. Describe renders nodes for tree
 * and get, while Error, Ok and FromResult shape the replies. Arguments that fail their check are
 * answered with an error before anything is acted on. Screenshots share one renderer, kept between
 * commands but attached just for the frame it draws.
 */
#include "app/DriveMode.h"

#include "app/App.h"
#include "backend/headless/HeadlessPlatform.h"
#include "backend/headless/UiDriver.h"
#include "backend/sdl/SdlBackend.h"
#include "platform/Node.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/host/RecordingHost.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

// Splits off words; "double quoted" words may hold spaces and \" or \\.
struct Words {
    std::string_view rest;

    // Returns false when nothing but blanks is left, with word unchanged. A quoted empty word ""
    // returns true with word empty, so callers can tell it from a missing argument.
    bool Next(std::string& word) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (rest.empty()) return false;
        word.clear();
        if (rest.front() == '"') {
            rest.remove_prefix(1);
            while (!rest.empty() && rest.front() != '"') {
                // A backslash makes the next character literal, whatever it is, so "a\"b" gives
                // a"b; one that ends the line is kept as itself.
                if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
                word += rest.front();
                rest.remove_prefix(1);
            }
            // A quote left open runs to the end of the line without an error, so there may be no
            // closing quote to skip.
            if (!rest.empty()) rest.remove_prefix(1);
            return true;
        }
        while (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
            word += rest.front();
            rest.remove_prefix(1);
        }
        return true;
    }

    // The rest of the line as one text (quotes removed when it is quoted).
    std::string Remainder() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // Quoted text goes through Next to resolve its escapes, and what follows the closing quote
        // is not returned. Unquoted text keeps its inner quotes, backslashes and trailing blanks.
        if (!rest.empty() && rest.front() == '"') {
            std::string word;
            Next(word);
            return word;
        }
        std::string out(rest);
        rest = {};
        return out;
    }
};

// The replace handler substitutes invalid UTF-8, where the default one would throw; a message may
// echo raw bytes from the script. The indent of -1 keeps the reply on one line.
std::string Error(std::string_view message) {
    return json{{"ok", false}, {"error", std::string(message)}}.dump(-1, ' ', false,
                                                                      json::error_handler_t::replace);
}

std::string Ok(json body = json::object()) {
    body["ok"] = true;
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Accepts a word only if all of it is a number: 2.5 passes, 10x fails because parsing stops at the
// x. The finite check is there because from_chars also reads inf and nan.
std::optional<double> Number(const std::string& word) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A screenshot's width or height.
bool ParseSize(const std::string& word, int& size) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), size);
    return ec == std::errc() && end == word.data() + word.size() && size >= 16 && size <= 4096;
}

// Recurses with depth counting down: 0 gives the node alone, 1 adds its direct children.
// childCount is written either way, so a script can tell a cut-off branch from a leaf.
json Describe(const platform::Node& node, int depth) {
    json j{{"name", node.Name()},
           {"path", node.Path()},
           {"active", node.ActiveSelf()},
           {"activeInHierarchy", node.ActiveInHierarchy()}};
    // A field shows what the player sees: the mask, for a password.
    if (auto* field = node.GetComponent<platform::InputField>()) j["text"] = field->DisplayText();
    else if (auto* text = node.GetComponent<platform::Text>()) j["text"] = text->text;
    if (auto* control = node.GetComponent<platform::Selectable>()) j["interactable"] = control->IsInteractable();
    if (auto* toggle = node.GetComponent<platform::Toggle>()) j["on"] = toggle->IsOn();
    j["childCount"] = node.ChildCount();
    if (depth > 0 && node.ChildCount() > 0) {
        json children = json::array();
        for (const auto& child : node.Children())
            if (!child->IsDestroyed()) children.push_back(Describe(*child, depth - 1));
        j["children"] = std::move(children);
    }
    return j;
}

std::string FromResult(const platform::UiResult& r) {
    if (!r.ok) return Error(r.error.empty() ? "the action failed" : r.error);
    json body = json::object();
    if (!r.receiver.empty()) body["receiver"] = r.receiver;
    return Ok(std::move(body));
}

} // namespace

DriveMode::DriveMode(App& app) : app_(app) {}

DriveMode::~DriveMode() = default;

// Reuses the renderer while the size stays the same and replaces it when either dimension changes.
// A failed creation leaves sdl_ null, so the next call tries again. Each picture moves the game on
// by one frame.
std::string DriveMode::Screenshot(const std::string& path, int width, int height) {
    if (sdl_ && (sdlWidth_ != width || sdlHeight_ != height)) sdl_.reset();
    if (!sdl_) {
        backend::SdlOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        sdlWidth_ = width;
        sdlHeight_ = height;
        std::string error;
        sdl_ = backend::SdlBackend::Create(options, &error);
        if (!sdl_) return Error("no offscreen renderer: " + error);
    }
    // Attaching puts the renderer's clipboard and audio in place of the
    // recording ones; the script must keep seeing its own afterwards.
    platform::Engine& engine = app_.Engine();
    platform::Clipboard* clipboard = engine.services().clipboard;
    platform::AudioDevice* audio = engine.services().audio;
    sdl_->Attach(engine);
    // Must come after Attach, which replaces both, and before Frame, or what that frame copies or
    // plays would go to the renderer's.
    engine.services().clipboard = clipboard;
    engine.services().audio = audio;
    app_.Frame(platform::HeadlessPlatform::kFrameSeconds);
    // Saved before Present, because SDL does not promise that drawn pixels survive presenting. The
    // result is checked after Detach, so a failed write does not leave the renderer attached.
    bool saved = sdl_->SaveScreenshot(path);
    sdl_->Present();
    sdl_->Detach();
    if (!saved) return Error("could not write " + path);
    return Ok({{"path", path}});
}

// quit is only ever set to true here, so the caller must initialise it.
std::string DriveMode::Execute(std::string_view line, bool& quit) {
    platform::HeadlessPlatform* headless = app_.Headless();
    if (!headless) return Error("the drive mode needs the headless app");
    platform::UiDriver driver(*headless);
    platform::Engine& engine = app_.Engine();

    Words words{line};
    std::string command;
    if (!words.Next(command)) return Error("empty command");

    if (command == "quit") {
        quit = true;
        return Ok({{"bye", true}});
    }
    if (command == "tree") {
        std::string path, depthWord;
        int depth = DefaultTreeDepth;
        // An empty quoted path selects the roots and still allows a depth: tree "" 2 lists the
        // roots with two levels below them.
        bool hasPath = words.Next(path);
        if (words.Next(depthWord)) {
            auto d = Number(depthWord);
            if (!d || *d < 0 || *d > 1000 || *d != std::floor(*d)) return Error("DEPTH must be a whole number 0..1000");
            depth = static_cast<int>(*d);
        }
        if (!hasPath || path.empty()) {
            json roots = json::array();
            for (int i = 0; i < engine.RootCount(); ++i)
                if (auto* root = engine.GetRoot(i); root && !root->IsDestroyed()) roots.push_back(Describe(*root, depth));
            return Ok({{"roots", std::move(roots)}, {"scene", engine.ActiveScene()}});
        }
        platform::Node* node = engine.Find(path);
        if (!node) return Error("no node at " + path);
        return Ok({{"node", Describe(*node, depth)}});
    }
    if (command == "get") {
        std::string path;
        if (!words.Next(path)) return Error("usage: get PATH");
        platform::Node* node = engine.Find(path);
        if (!node) return Error("no node at " + path);
        return Ok({{"node", Describe(*node, 0)}});
    }
    if (command == "press") {
        std::string path;
        if (!words.Next(path)) return Error("usage: press PATH");
        return FromResult(driver.Press(path));
    }
    if (command == "type") {
        std::string path;
        if (!words.Next(path)) return Error("usage: type PATH TEXT");
        return FromResult(driver.Type(path, words.Remainder()));
    }
    if (command == "toggle") {
        std::string path, state;
        if (!words.Next(path) || !words.Next(state) || (state != "on" && state != "off"))
            return Error("usage: toggle PATH on|off");
        return FromResult(driver.SetToggle(path, state == "on"));
    }
    if (command == "drag") {
        std::string from, to;
        if (!words.Next(from) || !words.Next(to)) return Error("usage: drag FROM TO");
        return FromResult(driver.Drag(from, to));
    }
    if (command == "advance") {
        std::string word;
        std::optional<double> seconds;
        // The short circuit matters: seconds is dereferenced only once Number has filled it.
        if (!words.Next(word) || !(seconds = Number(word)) || *seconds < 0 || *seconds > MaxAdvanceSeconds)
            return Error("usage: advance SECONDS (0..3600)");
        int frames = headless->Advance(*seconds);
        return Ok({{"frames", frames}, {"time", engine.Time().time}});
    }
    if (command == "settle") {
        double cap = DefaultSettleSeconds;
        std::string word;
        if (words.Next(word)) {
            auto v = Number(word);
            if (!v || *v < 0 || *v > 600) return Error("usage: settle [MAX_SECONDS] (0..600)");
            cap = *v;
        }
        auto start = std::chrono::steady_clock::now();
        // The deadline is tested after a frame and its sleep, so settle 0 still runs one frame.
        auto deadline = start + std::chrono::duration<double>(cap);
        int frames = 0;
        // At least one frame, so a request started by the last command is
        // sent before the count is read.
        // Frames are paced at real time here so that game time keeps step
        // with the server's clock while the replies are on their way.
        do {
            headless->Frame();
            ++frames;
            if (app_.Http().InFlight() == 0) break;
            // The wake-up time is counted from start, not from the previous frame, so delays do
            // not add up: with frames of 1/60 s, the sleep after frame 30 ends no earlier than 0.5
            // s after start.
            std::this_thread::sleep_until(start + std::chrono::duration<double>(
                                                      frames * platform::HeadlessPlatform::kFrameSeconds));
        } while (std::chrono::steady_clock::now() < deadline);
        // The loop ends either with no request left or at the deadline; this count tells the two
        // apart.
        size_t left = app_.Http().InFlight();
        if (left > 0)
            return Error(std::to_string(left) + " request(s) still in flight after " + std::to_string(cap) + " s");
        return Ok({{"frames", frames}, {"time", engine.Time().time}});
    }
    if (command == "screenshot") {
        std::string path, width, height;
        if (!words.Next(path) || path.empty()) return Error("usage: screenshot PATH [WIDTH HEIGHT]");
        if (!words.Next(width)) return Screenshot(path, kScreenshotWidth, kScreenshotHeight);
        int w = 0, h = 0;
        if (!words.Next(height) || !ParseSize(width, w) || !ParseSize(height, h))
            return Error("usage: screenshot PATH [WIDTH HEIGHT] (sizes from 16 to 4096)");
        return Screenshot(path, w, h);
    }
    if (command == "host") {
        json body = json::object();
        // Without a recording host the opened, refused, shares and pickers keys are absent, while
        // clipboard, links and sounds are always in the reply.
        if (auto* rec = app_.Recording()) {
            body["opened"] = rec->openedUrls;
            body["refused"] = rec->refusedUrls;
            json shares = json::array();
            for (const auto& s : rec->shares) shares.push_back({{"text", s.text}, {"title", s.title}, {"target", s.target}});
            body["shares"] = std::move(shares);
            body["pickers"] = rec->pickerTitles;
        }
        body["clipboard"] = app_.Clipboard().GetText();
        body["links"] = app_.ReceivedLinks();
        json sounds = json::array();
        if (auto* audio = app_.NullAudio())
            for (const auto& p : audio->played) sounds.push_back(p.clip);
        body["sounds"] = std::move(sounds);
        return Ok(std::move(body));
    }
    if (command == "focus") {
        // Raises the same event that RunWindow raises when the real window gains focus.
        app_.Host().windowFocused.Invoke();
        return Ok(json::object());
    }
    if (command == "browserfail") {
        auto* rec = app_.Recording();
        if (!rec || rec->openedUrls.empty()) return Error("no address was opened");
        app_.Host().openUrlFailed.Invoke(rec->openedUrls.back());
        return Ok(json::object());
    }
    return Error("unknown command '" + command + "'");
}

// Returns 0 however the commands went; a script learns of failures from the replies.
int DriveMode::Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool quit = false;
    while (!quit && std::getline(in, line)) {
        // A CRLF line arrives with its \r, which would otherwise become part of the last word. An
        // empty line gets no reply, but one holding only blanks reaches Execute and is answered
        // with an error.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Flushed each time, so a script that waits for an answer before sending its next line is
        // not held up by buffering.
        out << Execute(line, quit) << '\n' << std::flush;
    }
    return 0;
}
