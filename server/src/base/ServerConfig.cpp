/*
 * Builds a ServerConfig from a TOML file laid over a set of defaults. The file is parsed whole,
 * then read section by section: RejectUnknown checks the key names and Take copies the values that
 * are present. They share one error text, which doubles as a stop sign: once it is filled, later
 * checks leave it alone and the first problem is the one reported. DatabaseTarget is separate and
 * picks the database from the finished settings.
 */
#include "gameserver/ServerConfig.h"

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <type_traits>

namespace gameserver {

namespace {

// Reads `table.key` into `out` when present; records a type mismatch or an
// out-of-range number in `error`.
template <class T>
void Take(const toml::table& table, const char* section, const char* key, T& out, std::string& error)
{
    // A missing key leaves `out` as it was, which is how defaults survive. An error already
    // recorded also ends the call, so it is not overwritten.
    const toml::node* node = table.get(key);
    if (!node || !error.empty())
        return;
    std::string where = std::string(section) + "." + key;
    // value_exact does no conversion, so 1 is refused for a true-or-false setting, and "80" in
    // quotes is refused for a number.
    if constexpr (std::is_same_v<T, bool>) {
        if (auto value = node->value_exact<bool>())
            out = *value;
        else
            error = where + " must be true or false";
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto value = node->value_exact<std::string>())
            out = *value;
        else
            error = where + " must be text";
    } else {
        // TOML integers are signed 64-bit. Negative numbers are refused for every numeric setting,
        // and types narrower than 64 bits are checked against their maximum: 3000000000 is out of
        // range for a 32-bit int. For a 64-bit type the upper check is skipped because a
        // non-negative value fits. The cast below relies on these checks.
        auto value = node->value_exact<std::int64_t>();
        if (!value)
            error = where + " must be a whole number";
        else if (*value < 0 || (sizeof(T) < sizeof(std::int64_t) && *value > static_cast<std::int64_t>(std::numeric_limits<T>::max())))
            error = where + " is out of range";
        else
            out = static_cast<T>(*value);
    }
}

// Names every key of a table that is not in `known`, so a misspelt setting is
// an error rather than silently ignored.
void RejectUnknown(const toml::table& table, const char* section, const std::set<std::string_view>& known,
                   std::string& error)
{
    // Only the first unknown key is reported, and none when an earlier error stands.
    for (const auto& [key, node] : table)
        if (error.empty() && !known.contains(key.str()))
            error = std::string("unknown setting ") + section + "." + std::string(key.str());
}

}  // namespace

std::optional<ServerConfig> ServerConfig::FromTomlFile(const std::string& path, std::string& error)
{
    // Without defaults from the caller, the member initialisers of ServerConfig supply them.
    return FromTomlFile(path, error, ServerConfig{});
}

std::optional<ServerConfig> ServerConfig::FromTomlFile(const std::string& path, std::string& error,
                                                        ServerConfig defaults)
{
    toml::table root;
    try {
        // A file that cannot be opened also ends in parse_error, so both cases reach the handler
        // below.
        root = toml::parse_file(path);
    } catch (const toml::parse_error& failure) {
        error = path + ": " + std::string(failure.description());
        // The position is unset when the failure does not belong to a place in the text, and then
        // no line number is added.
        if (failure.source().begin)
            error += " (line " + std::to_string(failure.source().begin.line) + ")";
        return std::nullopt;
    }

    // Values in the file replace these one by one, so a caller's default holds wherever the file
    // is silent.
    ServerConfig config = std::move(defaults);
    // The helpers do nothing while `error` has text, so a message left over from the caller would
    // switch off the reading and fail the load.
    error.clear();
    // A new section has to be named here as well as read below, or a file that uses it is refused.
    RejectUnknown(root, "", {"server", "auth", "sms", "development", "payments", "database", "rooms", "fairness", "web"}, error);
    static const toml::table empty;
    auto section = [&](const char* name) -> const toml::table& {
        // as_table gives null both for an absent section and for a value of another type;
        // `contains` tells them apart, so `auth = 5` is an error while no `auth` at all is fine.
        const toml::table* table = root[name].as_table();
        if (!table && root.contains(name) && error.empty())
            error = std::string(name) + " must be a table";
        return table ? *table : empty;
    };

    const toml::table& server = section("server");
    // This list and the Take calls below must be kept in step: a key missing here is refused, and
    // a key listed here without a Take would be accepted and have no effect. Because this check
    // runs first, a misspelt key is reported before a wrong type in the same section.
    RejectUnknown(server, "server",
                  {"host", "port", "public_base_address", "data_dir", "database", "threads", "io_threads",
                   "max_header_bytes", "max_body_bytes", "max_upload_body_bytes", "header_timeout_seconds",
                   "read_timeout_seconds", "body_min_bytes_per_second", "keep_alive_max_count",
                   "keep_alive_timeout_seconds", "max_connections", "max_connections_per_address",
                   "retry_after_seconds", "quiet", "metrics_from_anywhere"},
                  error);
    Take(server, "server", "host", config.host, error);
    Take(server, "server", "port", config.port, error);
    Take(server, "server", "public_base_address", config.publicBaseAddress, error);
    Take(server, "server", "data_dir", config.dataDir, error);
    // This is a file path, not to be confused with the [database] section, whose `url` wins over
    // it in DatabaseTarget.
    Take(server, "server", "database", config.databasePath, error);
    Take(server, "server", "threads", config.threads, error);
    Take(server, "server", "io_threads", config.ioThreads, error);
    Take(server, "server", "max_header_bytes", config.maxHeaderBytes, error);
    Take(server, "server", "max_body_bytes", config.maxBodyBytes, error);
    Take(server, "server", "max_upload_body_bytes", config.maxUploadBodyBytes, error);
    Take(server, "server", "header_timeout_seconds", config.headerTimeoutSeconds, error);
    Take(server, "server", "read_timeout_seconds", config.readTimeoutSeconds, error);
    Take(server, "server", "body_min_bytes_per_second", config.bodyMinBytesPerSecond, error);
    Take(server, "server", "keep_alive_max_count", config.keepAliveMaxCount, error);
    Take(server, "server", "keep_alive_timeout_seconds", config.keepAliveTimeoutSeconds, error);
    Take(server, "server", "max_connections", config.maxConnections, error);
    Take(server, "server", "max_connections_per_address", config.maxConnectionsPerAddress, error);
    Take(server, "server", "retry_after_seconds", config.retryAfterSeconds, error);
    Take(server, "server", "quiet", config.quiet, error);
    Take(server, "server", "metrics_from_anywhere", config.metricsFromAnywhere, error);

    // A mistake in an earlier section hides those in later ones: with a bad value in both [server]
    // and [auth], only the one in [server] is reported until it is corrected.
    const toml::table& auth = section("auth");
    RejectUnknown(auth, "auth",
                  {"login_credential", "require_token", "require_otp", "otp_in_reply", "session_ttl_seconds",
                   "password_opslimit", "password_memlimit", "max_sessions", "password_min_length",
                   "login_failures_allowed", "login_first_wait_seconds", "login_max_wait_seconds",
                   "otp_per_address_per_hour", "otp_per_minute", "max_concurrent_hashes", "hash_wait_milliseconds"},
                  error);
    // Only the type is checked here, so any text is accepted by this step.
    Take(auth, "auth", "login_credential", config.loginCredential, error);
    Take(auth, "auth", "require_token", config.requireToken, error);
    Take(auth, "auth", "require_otp", config.requireOtp, error);
    Take(auth, "auth", "otp_in_reply", config.otpInReply, error);
    Take(auth, "auth", "session_ttl_seconds", config.sessionTtlSeconds, error);
    Take(auth, "auth", "password_opslimit", config.passwordOpsLimit, error);
    Take(auth, "auth", "password_memlimit", config.passwordMemLimit, error);
    Take(auth, "auth", "max_sessions", config.maxSessions, error);
    Take(auth, "auth", "password_min_length", config.passwordMinLength, error);
    Take(auth, "auth", "login_failures_allowed", config.loginFailuresAllowed, error);
    Take(auth, "auth", "login_first_wait_seconds", config.loginFirstWaitSeconds, error);
    Take(auth, "auth", "login_max_wait_seconds", config.loginMaxWaitSeconds, error);
    Take(auth, "auth", "otp_per_address_per_hour", config.otpPerAddressPerHour, error);
    Take(auth, "auth", "otp_per_minute", config.otpPerMinute, error);
    Take(auth, "auth", "max_concurrent_hashes", config.maxConcurrentHashes, error);
    Take(auth, "auth", "hash_wait_milliseconds", config.hashWaitMilliseconds, error);

    const toml::table& sms = section("sms");
    RejectUnknown(sms, "sms", {"gateway_address", "gateway_token"}, error);
    Take(sms, "sms", "gateway_address", config.smsGatewayAddress, error);
    Take(sms, "sms", "gateway_token", config.smsGatewayToken, error);

    const toml::table& rooms = section("rooms");
    RejectUnknown(rooms, "rooms",
                  {"max_message_bytes", "messages_per_second", "max_payload_values", "max_players",
                   "match_wait_seconds", "turn_seconds", "grace_seconds", "auth_seconds"},
                  error);
    // Zero passes the range check for these numbers as for the others; only negative or too large
    // values stop the load.
    Take(rooms, "rooms", "max_message_bytes", config.roomMaxMessageBytes, error);
    Take(rooms, "rooms", "messages_per_second", config.roomMessagesPerSecond, error);
    Take(rooms, "rooms", "max_payload_values", config.roomMaxPayloadValues, error);
    Take(rooms, "rooms", "max_players", config.roomMaxPlayers, error);
    Take(rooms, "rooms", "match_wait_seconds", config.roomMatchWaitSeconds, error);
    Take(rooms, "rooms", "turn_seconds", config.roomTurnSeconds, error);
    Take(rooms, "rooms", "grace_seconds", config.roomGraceSeconds, error);
    Take(rooms, "rooms", "auth_seconds", config.roomAuthSeconds, error);

    const toml::table& development = section("development");
    RejectUnknown(development, "development", {"enabled", "demo_phone", "demo_password", "demo_chips", "seed"}, error);
    Take(development, "development", "enabled", config.developmentMode, error);
    Take(development, "development", "demo_phone", config.demoPhone, error);
    Take(development, "development", "demo_password", config.demoPassword, error);
    Take(development, "development", "demo_chips", config.demoChips, error);
    // Kept as text at this point. Seeds::NewSeed decodes it as 64 hexadecimal digits, and an empty
    // text means random seeds.
    Take(development, "development", "seed", config.developmentSeed, error);

    const toml::table& fairness = section("fairness");
    RejectUnknown(fairness, "fairness",
                  {"epoch_rounds", "signing_key_file", "signing_key", "delay_ms", "delay_iterations",
                   "salt_window_seconds"},
                  error);
    Take(fairness, "fairness", "epoch_rounds", config.epochRounds, error);
    // The key file and the key itself are both stored if both are given; no choice between them is
    // made here.
    Take(fairness, "fairness", "signing_key_file", config.epochSigningKeyFile, error);
    Take(fairness, "fairness", "signing_key", config.epochSigningKey, error);
    Take(fairness, "fairness", "delay_ms", config.fairnessDelayMs, error);
    Take(fairness, "fairness", "delay_iterations", config.fairnessDelayIterations, error);
    Take(fairness, "fairness", "salt_window_seconds", config.saltWindowSeconds, error);

    const toml::table& database = section("database");
    RejectUnknown(database, "database", {"url"}, error);
    Take(database, "database", "url", config.databaseUrl, error);

    const toml::table& webClient = section("web");
    RejectUnknown(webClient, "web", {"folder"}, error);
    Take(webClient, "web", "folder", config.webClientDir, error);

    const toml::table& payments = section("payments");
    // `gateway_secrets` is listed so that it passes this check, but it is read by hand below
    // because its keys are names chosen by the operator and cannot be listed.
    RejectUnknown(payments, "payments", {"operator_password", "gateway_secrets"}, error);
    Take(payments, "payments", "operator_password", config.operatorPassword, error);
    // The test for an earlier error does here what Take does for plain settings.
    if (const toml::node* secrets = payments.get("gateway_secrets"); secrets && error.empty()) {
        if (const toml::table* table = secrets->as_table()) {
            for (const auto& [name, value] : *table) {
                auto text = value.value_exact<std::string>();
                // An empty secret is refused instead of being stored as if the gateway were
                // configured.
                if (!text || text->empty()) {
                    error = "payments.gateway_secrets." + std::string(name.str()) + " must be non-empty text";
                    break;
                }
                // Assigning by name merges with the defaults: a gateway in the file replaces its
                // namesake, and other gateways from the defaults stay.
                config.gatewaySecrets[std::string(name.str())] = *text;
            }
        } else {
            error = "payments.gateway_secrets must be a table of gateway names and secrets";
        }
    }

    // Errors are gathered until here, so the path is added once and a partly filled config is not
    // returned.
    if (!error.empty()) {
        error = path + ": " + error;
        return std::nullopt;
    }
    return config;
}

std::string ServerConfig::DatabaseTarget() const
{
    // The order is the URL, then the configured path, then gameserver.db inside the data folder:
    // with `dataDir` "/srv/data" and nothing else set, the result is "/srv/data/gameserver.db".
    if (!databaseUrl.empty())
        return databaseUrl;
    return databasePath.empty() ? (std::filesystem::path(dataDir) / "gameserver.db").string() : databasePath;
}

}  // namespace gameserver
