// The standalone reference game server: reads an optional TOML config, applies
// the command-line overrides and serves until SIGINT or SIGTERM.

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameserver/Admin.h"
#include "gameserver/EmbeddedServer.h"
#include "gameserver/PlayAddresses.h"

namespace {

// Lowest-priority port: main puts it in the defaults handed to the TOML loader, and --port
// replaces whatever the loaded configuration holds.
constexpr std::uint16_t kStandalonePort = 8080;

const char* kUsage =
    "usage: gameserver [--config FILE] [--host ADDRESS] [--port N] [--data-dir DIR] [--dev] [--quiet]\n"
    "Serves the game API on http://HOST:PORT/ (default 127.0.0.1:8080). Settings not given\n"
    "come from FILE, else from the built-in defaults. --dev turns development mode on: a demo\n"
    "player, and every SMS (one-time codes) printed on this console.\n"
    "       gameserver [--config FILE] [--data-dir DIR] admin deposits|withdrawals ...\n"
    "Operator review of deposits and withdrawals (run \"admin\" alone for its commands).\n";

// Where the browser client opens: here, and on phones of the same network
// when the server listens on every address.
void PrintPlayAddresses(const gameserver::ServerConfig& config, std::uint16_t port)
{
    auto addresses = gameserver::PlayAddresses(config.host, port);
    std::printf("gameserver: the browser client is at %s (files from %s)\n", addresses[0].c_str(), config.webClientDir.c_str());
    for (size_t i = 1; i < addresses.size(); ++i)
        std::printf("gameserver: on a phone on this network open %s\n", addresses[i].c_str());
    if (addresses.size() == 1 && (config.host.rfind("127.", 0) == 0 || config.host == "localhost" || config.host == "::1"))
        std::printf("gameserver: phones reach it when the server listens on the network: --host 0.0.0.0\n");
}

// An environment variable that is set but empty counts as missing. With neither variable usable
// the result is a relative path, so the data folder then depends on the directory the server is
// started from.
std::string DefaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/tablestakes-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/tablestakes-server";
    return "server-data";
}

// Writes port only on success. The whole text must be a number: "80a" stops strtol at the "a" and
// is refused, and "" is caught by the *text test. A number too big for long is clamped by strtol
// and then fails the range test. 0 is accepted.
bool ParsePort(const char* text, std::uint16_t& port)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    gameserver::ServerConfig defaults;
    defaults.port = kStandalonePort;
    defaults.dataDir = DefaultDataDir();

    std::string configPath, host, dataDir;
    std::optional<std::uint16_t> port;
    bool quiet = false;
    bool development = false;
    std::vector<std::string> admin;
    bool isAdmin = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "admin") {
            isAdmin = true;
            admin.assign(argv + i + 1, argv + argc);
            break;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--quiet") {
            quiet = true;
        } else if (argument == "--dev") {
            development = true;
        } else if (argument == "--config" && hasValue) {
            configPath = argv[++i];
        } else if (argument == "--host" && hasValue) {
            host = argv[++i];
        } else if (argument == "--data-dir" && hasValue) {
            dataDir = argv[++i];
        } else if (argument == "--port" && hasValue) {
            std::uint16_t value = 0;
            if (!ParsePort(argv[++i], value)) {
                std::fprintf(stderr, "gameserver: --port needs a number from 0 to 65535\n");
                return 2;
            }
            port = value;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    gameserver::ServerConfig config = defaults;
    if (!configPath.empty()) {
        std::string error;
        auto loaded = gameserver::ServerConfig::FromTomlFile(configPath, error, defaults);
        if (!loaded) {
            std::fprintf(stderr, "gameserver: %s\n", error.c_str());
            return 2;
        }
        config = std::move(*loaded);
    }
    if (!host.empty())
        config.host = host;
    if (!dataDir.empty())
        config.dataDir = dataDir;
    if (port)
        config.port = *port;
    if (quiet)
        config.quiet = true;
    if (development)
        config.developmentMode = true;

    if (isAdmin)
        return gameserver::RunAdmin(config, admin, stdout, stderr);
#ifdef GAMESERVER_CHECKOUT_WEB_DIR
    // Started from the checkout it was built in: its browser client, when built.
    if (config.webClientDir.empty() && std::filesystem::is_directory(GAMESERVER_CHECKOUT_WEB_DIR))
        config.webClientDir = GAMESERVER_CHECKOUT_WEB_DIR;
#endif

    // Block the stop signals before any worker starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto server = gameserver::EmbeddedServer::Start(config);
    if (!server)
        return 1;
    std::printf("gameserver: listening on %s (Ctrl+C to stop)\n", server->BaseAddress().c_str());
    if (!config.webClientDir.empty())
        PrintPlayAddresses(config, server->Port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "gameserver: stopping\n");
    server->Stop();
    return 0;
}
