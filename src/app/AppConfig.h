#pragma once
#include <cstdint>
// AppConfig: every setting of the desktop program, read from a TOML file and
// then from the command line, where a flag given overrides the file. The
// file is the one named by --config, else client.toml in the user's config
// folder (a missing default file is fine, a missing named one is an error).
//
// Checks made here, before anything starts: the base address is http or
// https, and plain http only for a loopback host (the credential and the
// player's password travel in the login request); the login credential has
// the "name:secret" form; the variant switch is 0 or 1; the window size is
// sane. A failed check ends the program with exit code 2.

#include <optional>
#include <string>
#include <vector>
#include <string_view>

struct AppEnvironment {
    std::string home, xdgConfigHome, xdgDataHome, xdgRuntimeDir;
    static AppEnvironment FromProcess();
};

struct AppConfigOutcome;

struct AppConfig {
    // Empty: start the embedded server on a free loopback port.
    std::string baseUrl;
    // "name:secret", sent Base64-encoded as Authorization: Basic on login.
    std::string loginCredential;
    std::string caFile;
    // The public key (64 hex digits) that the server's epochs must be signed
    // with; Load fills in the development server's, empty keeps the app's.
    std::string epochPublicKey;
    std::string dataDir;
    int width = 1280;
    int height = 720;
    int variant = 0;
    std::string roomsAppId;
    std::string roomsRegion;
    // The room hub, "ws://host:port/path" on a loopback host; empty: the
    // game server's own (its base address's host and port, path "/socket").
    std::string roomsAddress;
    bool headless = false;
    bool drive = false;
    // The real window loop in an offscreen window (no display needed).
    bool offscreen = false;
    // The embedded server listens on every address, so that phones on this
    // network can open its browser client.
    bool serveLan = false;
    std::string screenshot;
    double after = 1;
    bool afterGiven = false;
    std::string scene = "Main";
    // Buttons the window loop presses by path, in order, each once it is
    // shown and a second after the one before (benchmarks and pictures of a
    // screen deeper than the lobby).
    std::vector<std::string> press;
    // The link the program was started with ("tablestakes:...").
    std::string link;
    // Where the deep-link socket lives.
    std::string runtimeDir;

    static AppConfigOutcome Load(int argc, const char* const* argv, const AppEnvironment& env);

    // A base address the client may use, with the reason when not.
    static bool CheckBaseUrl(std::string_view url, std::string& error);
    static bool IsLoopbackHost(std::string_view host);
    // "ws://host:port/path" (or "http://host:port/..." for the server's own
    // hub at "/socket") into its parts; false for anything else.
    static bool SplitRoomAddress(std::string_view address, std::string& host, uint16_t& port, std::string& path);
};

struct AppConfigOutcome {
    std::optional<AppConfig> config;
    // 0 after --help (message is the help text), 2 for a bad setting.
    int exitCode = 0;
    std::string message;
};
