/*
 * Builds the checked configuration the client starts from. Load fills one AppConfig with defaults,
 * lets the command line overwrite them, takes from the TOML file the keys that no flag has set,
 * and then checks the merged result, so a value meets the same rules wherever it came from. The
 * first failure ends Load with exit code 2 and a message, a request for help ends it with exit
 * code 0, and a config is handed out only on success. The address helpers decide which hosts count
 * as this machine, because unencrypted addresses are accepted for those alone.
 */
#include "app/AppConfig.h"

#include "backend/desktop/DeepLinkChannel.h"
#include "gameserver/ServerConfig.h"
#include "protection/RoundVerifier.h"

#include <CLI/CLI.hpp>
#include <toml++/toml.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <type_traits>

namespace {

// An unset variable and an empty one both come back as an empty string, so the folder fallbacks in
// Load treat them alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// True for exactly four decimal parts of one to three digits, each at most 255. first receives the
// leading part as soon as it is read, so it means something only when the result is true.
bool IsDottedQuad(std::string_view host, int& first) {
    int parts = 0;
    size_t i = 0;
    // The bound includes host.size() so that a trailing dot is seen: in "127.0.0.1." the last
    // round starts at the end, finds an empty part and refuses. With a plain less-than the loop
    // would stop after four parts and accept it.
    while (i <= host.size()) {
        size_t j = host.find('.', i);
        if (j == std::string_view::npos) j = host.size();
        std::string_view part = host.substr(i, j - i);
        // Three digits at most also keep value at 999 or below, so the sum cannot overflow before
        // the check against 255.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        i = j + 1;
        if (j == host.size()) break;
    }
    return parts == 4;
}

// Reads one key of the file into target unless the flag was given.
template <class T>
bool Take(const toml::table& file, std::string_view key, const CLI::Option* flag, T& target, std::string& error) {
    // at_path follows dots, so "rooms.app_id" reaches into the rooms table.
    const toml::node* node = file.at_path(key).node();
    // A missing key is no error and leaves target as it was, with its default or the flag's value.
    // When the flag was given, the file's value is not even checked for its type.
    if (!node || (flag && flag->count() > 0)) return true;
    if constexpr (std::is_same_v<T, std::string>) {
        if (auto v = node->value<std::string>()) {
            target = *v;
            return true;
        }
    } else if constexpr (std::is_same_v<T, double>) {
        if (auto v = node->value<double>()) {
            target = *v;
            return true;
        }
    } else {
        // Read as 64 bits and checked before the cast, so a number such as 3000000000 is refused
        // instead of being cut down to fit 32 bits.
        if (auto v = node->value<int64_t>(); v && *v >= INT32_MIN && *v <= INT32_MAX) {
            target = static_cast<T>(*v);
            return true;
        }
    }
    error = "config key '" + std::string(key) + "' has the wrong type";
    return false;
}

} // namespace

AppEnvironment AppEnvironment::FromProcess() {
    // The values are positional, so their order has to follow the members of AppEnvironment.
    return {Env("HOME"), Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME"), Env("XDG_RUNTIME_DIR")};
}

bool AppConfig::IsLoopbackHost(std::string_view host) {
    std::string lower;
    for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost" || lower == "[::1]") return true;
    int first = -1;
    return IsDottedQuad(lower, first) && first == 127;
}

bool AppConfig::SplitRoomAddress(std::string_view address, std::string& host, uint16_t& port, std::string& path) {
    bool ws = StartsWithNoCase(address, "ws://");
    bool http = !ws && StartsWithNoCase(address, "http://");
    if (!ws && !http) return false;
    std::string_view rest = address.substr(ws ? 5 : 7);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // The last colon is the one before the port, since an IPv6 host has colons of its own. For
    // "[::1]" without a port, the digits would be "1]", and the bracket makes the split fail.
    size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    host = std::string(authority.substr(0, colon));
    unsigned value = 0;
    std::string_view digits = authority.substr(colon + 1);
    // Five digits keep value at 99999 or below, so it cannot overflow before the range check.
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    path = ws ? (slash == std::string_view::npos ? "/" : std::string(rest.substr(slash))) : "/socket";
    return true;
}

// Checks the text alone and connects to nothing. error is written only when the result is false.
bool AppConfig::CheckBaseUrl(std::string_view url, std::string& error) {
    bool https = StartsWithNoCase(url, "https://");
    bool http = !https && StartsWithNoCase(url, "http://");
    if (!https && !http) {
        error = "base_url must start with https:// (or http:// for a loopback host)";
        return false;
    }
    std::string_view rest = url.substr(https ? 8 : 7);
    // The authority ends at the first slash, question mark or hash; without one, find_first_of
    // returns npos and substr takes the whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            error = "base_url contains spaces or control characters";
            return false;
        }
    // This has to come before the host is cut out: in "localhost:x@other" the cut at the first
    // colon would yield localhost, although the connection would go to other.
    if (authority.find('@') != std::string_view::npos) {
        error = "base_url must not carry a user name or password";
        return false;
    }
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // The brackets stay in host because IsLoopbackHost compares with "[::1]". An unclosed
        // bracket leaves host empty and is reported as a missing host.
        size_t close = host.find(']');
        host = close == std::string_view::npos ? std::string_view{} : host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) {
        error = "base_url has no host";
        return false;
    }
    if (http && !IsLoopbackHost(host)) {
        error = "base_url: plain http:// is allowed only for a loopback host (127.0.0.0/8, ::1, "
                "localhost); use https:// for " + std::string(host);
        return false;
    }
    return true;
}

// The environment comes in through env, so the default folders follow from the argument and not
// from the process itself.
AppConfigOutcome AppConfig::Load(int argc, const char* const* argv, const AppEnvironment& env) {
    AppConfigOutcome out;
    auto fail = [&](std::string message) {
        out.config.reset();
        out.exitCode = 2;
        out.message = std::move(message);
        return out;
    };

    AppConfig c;
    // Set before parsing, so that a flag or a file key replaces them; with neither, the
    // development values stay.
    c.loginCredential = gameserver::kDevelopmentLoginCredential;
    c.epochPublicKey = protection::RoundVerifier::kDevelopmentEpochPublicKey;
    std::string configPath;

    CLI::App cli{"The desktop client. Without --base-url it starts its own server on loopback."};
    // The option pointers are kept so that Take can ask whether a flag was given. Options added
    // without one, such as --scene or --press, have no key in the file.
    auto* configFlag = cli.add_option("--config", configPath, "TOML config file");
    auto* baseFlag = cli.add_option("--base-url", c.baseUrl, "game server base address (default: embedded server)");
    auto* credFlag = cli.add_option("--login-credential", c.loginCredential, "login credential name:secret");
    auto* epochKeyFlag = cli.add_option("--epoch-public-key", c.epochPublicKey, "public key of signed epochs (hex)");
    auto* caFlag = cli.add_option("--ca-file", c.caFile, "extra CA certificate (PEM) to trust");
    auto* dataFlag = cli.add_option("--data-dir", c.dataDir, "data folder");
    auto* widthFlag = cli.add_option("--width", c.width, "window width");
    auto* heightFlag = cli.add_option("--height", c.height, "window height");
    auto* variantFlag = cli.add_option("--variant", c.variant, "login gate variant (0 or 1)");
    auto* appIdFlag = cli.add_option("--rooms-app-id", c.roomsAppId, "room service application id");
    auto* regionFlag = cli.add_option("--rooms-region", c.roomsRegion, "room service region");
    auto* roomsAddressFlag = cli.add_option("--rooms-address", c.roomsAddress, "room hub address (ws://host:port/path)");
    cli.add_flag("--headless", c.headless, "no window");
    cli.add_flag("--drive", c.drive, "read commands on stdin, answer JSON lines (with --headless)");
    cli.add_flag("--offscreen", c.offscreen, "run the window loop in an offscreen window (with --after: that many seconds)");
    cli.add_option("--screenshot", c.screenshot, "render offscreen, write this PNG and exit");
    cli.add_flag("--serve-lan", c.serveLan, "the embedded server listens on every address, for phones on this network");
    auto* afterFlag = cli.add_option("--after", c.after, "seconds of game time before the screenshot or exit");
    cli.add_option("--scene", c.scene, "scene to start in");
    cli.add_option("--press", c.press, "press this button (a node path) once it is shown; repeat for more, in order");
    cli.add_option("link", c.link, "a tablestakes: link to open");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.exitCode = 0;
        out.message = cli.help();
        return out;
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    // Lets later code tell an explicit --after 0 from the default.
    c.afterGiven = afterFlag->count() > 0;

    bool explicitConfig = configFlag->count() > 0;
    if (!explicitConfig) {
        // XDG_CONFIG_HOME wins over HOME: with only HOME=/home/p the path is
        // /home/p/.config/tablestakes/client.toml. With neither set, configPath stays empty and no
        // file is read.
        std::string base = !env.xdgConfigHome.empty() ? env.xdgConfigHome
                           : !env.home.empty()         ? env.home + "/.config"
                                                       : std::string{};
        if (!base.empty()) configPath = base + "/tablestakes/client.toml";
    }
    if (!configPath.empty()) {
        std::ifstream probe(configPath);
        if (!probe) {
            // A missing file matters only if it was named with --config; the default path may be
            // absent.
            if (explicitConfig) return fail("cannot read the config file " + configPath);
        } else {
            toml::table file;
            try {
                file = toml::parse_file(configPath);
            } catch (const toml::parse_error& e) {
                return fail("config file " + configPath + ": " + std::string(e.description()));
            }
            // A new key has to be added here as well as to the Take calls below, or a file that
            // uses it is refused. std::less<> allows the lookup by string view without building a
            // string.
            static const std::set<std::string, std::less<>> known = {
                "base_url", "login_credential", "epoch_public_key", "ca_file", "data_dir", "width", "height", "variant", "rooms"};
            for (const auto& [key, value] : file)
                if (!known.count(key.str())) return fail("config file " + configPath + ": unknown key '" +
                                                         std::string(key.str()) + "'");
            if (const toml::table* rooms = file["rooms"].as_table())
                for (const auto& [key, value] : *rooms)
                    if (key.str() != "app_id" && key.str() != "region" && key.str() != "address")
                        return fail("config file " + configPath + ": unknown key 'rooms." +
                                    std::string(key.str()) + "'");
            std::string error;
            // The chain stops at the first key that fails, so error names that one.
            if (!Take(file, "base_url", baseFlag, c.baseUrl, error) ||
                !Take(file, "login_credential", credFlag, c.loginCredential, error) ||
                !Take(file, "epoch_public_key", epochKeyFlag, c.epochPublicKey, error) ||
                !Take(file, "ca_file", caFlag, c.caFile, error) ||
                !Take(file, "data_dir", dataFlag, c.dataDir, error) ||
                !Take(file, "width", widthFlag, c.width, error) ||
                !Take(file, "height", heightFlag, c.height, error) ||
                !Take(file, "variant", variantFlag, c.variant, error) ||
                !Take(file, "rooms.app_id", appIdFlag, c.roomsAppId, error) ||
                !Take(file, "rooms.region", regionFlag, c.roomsRegion, error) ||
                !Take(file, "rooms.address", roomsAddressFlag, c.roomsAddress, error))
                return fail(configPath + ": " + error);
        }
    }

    if (!c.roomsAddress.empty()) {
        std::string host, path;
        uint16_t port = 0;
        if (!StartsWithNoCase(c.roomsAddress, "ws://") || !SplitRoomAddress(c.roomsAddress, host, port, path))
            return fail("rooms.address must be ws://host:port/path");
        // No TLS on this connection yet: it stays on the machine.
        if (!IsLoopbackHost(host)) return fail("rooms.address: only a loopback host is allowed (127.0.0.0/8, ::1, localhost)");
    }
    if (!c.baseUrl.empty()) {
        std::string error;
        if (!CheckBaseUrl(c.baseUrl, error)) return fail(error);
        // With the slash at the end, a relative path such as user/change_password can be appended
        // as it is. An empty address is left alone, since it selects the embedded server.
        if (c.baseUrl.back() != '/') c.baseUrl += '/';
    }
    size_t colon = c.loginCredential.find(':');
    if (colon == std::string::npos || colon == 0)
        return fail("login_credential must have the form name:secret");
    // 64 hexadecimal digits are 32 bytes; both letter cases are accepted.
    if (c.epochPublicKey.size() != 64 ||
        c.epochPublicKey.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fail("epoch_public_key must be 64 hexadecimal digits");
    if (c.variant != 0 && c.variant != 1) return fail("variant must be 0 or 1");
    if (c.width < 160 || c.height < 120 || c.width > 16384 || c.height > 16384)
        return fail("width and height must be between 160x120 and 16384x16384");
    if (c.after < 0 || c.after > 3600) return fail("--after must be between 0 and 3600 seconds");
    // Uses the link channel's own test, so a link from the command line and one from a later start
    // are held to the same rule.
    if (!c.link.empty() && !desktop::DeepLinkChannel::IsAcceptableLink(c.link))
        return fail("the link must be a tablestakes: link of at most 2048 characters");
    // These checks concern combinations, so they look at the finished config and the order in
    // which the flags were typed does not matter.
    if (c.drive && !c.headless) return fail("--drive needs --headless");
    if (c.serveLan && !c.baseUrl.empty())
        return fail("--serve-lan concerns the embedded server; it does not go with a base address");
    if (c.offscreen && (c.headless || !c.screenshot.empty()))
        return fail("--offscreen runs the window loop; it goes with neither --headless nor --screenshot");
    // Follows the same pattern as the config path, but here having no base folder is an error,
    // because the client cannot run without a place for its data. With only HOME=/home/p the
    // folder is /home/p/.local/share/tablestakes.
    if (c.dataDir.empty()) {
        std::string base = !env.xdgDataHome.empty() ? env.xdgDataHome
                           : !env.home.empty()       ? env.home + "/.local/share"
                                                     : std::string{};
        if (base.empty()) return fail("no data folder: set --data-dir, XDG_DATA_HOME or HOME");
        c.dataDir = base + "/tablestakes";
    }
    // May be empty; unlike the data folder it has no fallback here.
    c.runtimeDir = env.xdgRuntimeDir;
    out.config = std::move(c);
    return out;
}
