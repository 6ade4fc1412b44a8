#pragma once

/*
 * ServerConfig: every setting of the reference game server, as plain values.
 *
 * The server reads it from a TOML file (FromTomlFile) or takes it filled in by
 * the program that embeds it. Development mode is off unless asked for: only
 * then are codes shown on the console (or handed to `deliverSms`), a demo
 * player seeded and protections allowed off. An operator sets a login
 * credential of their own and the SMS gateway's address.
 */

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

// The login credential ("name:secret") that the client sends, Base64-encoded,
// in the `Authorization: Basic` header of the login request. This is the
// development value shared by the client's and the server's default configs;
// any real deployment sets `login_credential` in both.
inline constexpr const char* kDevelopmentLoginCredential = "client:devpass";

// The key (Ed25519 seed, hex) that signs published epochs in development mode;
// the client's development config carries its public half. Outside
// development mode the key comes from `[fairness] signing_key_file`.
inline constexpr const char* kDevelopmentEpochSigningKey =
    "ac0e7125a1e637b0753a0bd686ef3e5c6fbb40425b4dcb0b9b5113c39c07f213";

struct ServerConfig {
    // Listening address. Port 0 lets the operating system choose a free port.
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    // The address clients reach the server under, ending in "/". Empty means
    // "http://<host>:<port>/" of the listening socket; set it behind a proxy.
    std::string publicBaseAddress;

    // Folder for the database (when `databasePath` is empty) and the pictures.
    std::string dataDir = "server-data";
    // SQLite file. ":memory:" is refused: every worker has its own connection.
    std::string databasePath;
    // `[database] url`: a postgresql:// URL puts the data on a PostgreSQL
    // server instead (several instances may share it); empty keeps SQLite.
    std::string databaseUrl;
    // The URL when set, else the SQLite file.
    std::string DatabaseTarget() const;

    // Workers that run the endpoint handlers, each with its own database
    // connection; the I/O threads carry every connection's bytes and never
    // wait on a socket or touch the database.
    int threads = 16;
    int ioThreads = 4;

    // Limits of one request. A declared length over the body limit is
    // refused (413) before any of the body is read; the upload endpoints
    // (the deposit with its screenshot) have the larger limit.
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxUploadBodyBytes = 6 * 1024 * 1024;
    // The whole request header must arrive within this time of its first
    // byte (of the connection, for the first request).
    int headerTimeoutSeconds = 10;
    // After readTimeoutSeconds a body must keep coming at
    // bodyMinBytesPerSecond on average (by each moment, that much of it must
    // have come); a reply must leave within readTimeoutSeconds plus its
    // length at the same rate.
    int readTimeoutSeconds = 5;
    std::size_t bodyMinBytesPerSecond = 4096;
    // Requests per connection, and how long a connection may sit idle
    // between them.
    std::size_t keepAliveMaxCount = 100;
    int keepAliveTimeoutSeconds = 30;
    // Open connections in all and per client address. As the total nears
    // its limit the longest-idle connections are closed first, and an address
    // at its limit loses its own longest-idle one; when no idle one is left a
    // new connection is answered 503 with Retry-After.
    std::size_t maxConnections = 20000;
    std::size_t maxConnectionsPerAddress = 1024;
    int retryAfterSeconds = 5;

    // The room service on the listener's WebSocket path ([rooms]): limits
    // per message and per connection; a connection idle for
    // keepAliveTimeoutSeconds is pinged and closed if it does not answer.
    std::size_t roomMaxMessageBytes = 4096;
    int roomMessagesPerSecond = 60;
    std::size_t roomMaxPayloadValues = 16;
    int roomMaxPlayers = 8;
    // A connection whose upgrade carries no token (a browser's WebSocket
    // cannot set headers) must send it as its first message within this time.
    int roomAuthSeconds = 10;
    // Card tables with people: how long a lobby queue waits for more
    // people before computer seats fill the table, a turn, and how long a
    // seat is held for a person who went away.
    int roomMatchWaitSeconds = 20;
    int roomTurnSeconds = 30;
    int roomGraceSeconds = 30;

    std::string loginCredential = kDevelopmentLoginCredential;
    // Requests that act for a player must carry `Authorization: Bearer` with
    // that player's session token. Off only in development mode, for clients
    // that send no token.
    bool requireToken = true;
    // Registration, password reset and phone binding need a valid code. Off
    // only in development mode.
    bool requireOtp = true;
    // The code reply carries the code itself, for clients that compare the
    // typed code before sending it. Development mode only.
    bool otpInReply = false;
    std::int64_t sessionTtlSeconds = 30LL * 24 * 3600;
    // Live sessions per player; a login beyond that ends the oldest.
    int maxSessions = 5;
    // Shortest password a player may choose; dictionary words are refused too.
    int passwordMinLength = 8;

    // Failed logins, counted per phone and per client address: after
    // `loginFailuresAllowed` failures every further one makes the caller wait,
    // first `loginFirstWaitSeconds`, doubling up to `loginMaxWaitSeconds`.
    int loginFailuresAllowed = 5;
    std::int64_t loginFirstWaitSeconds = 30;
    std::int64_t loginMaxWaitSeconds = 15 * 60;

    // Code sends beside the per-phone limit: per client address in an hour,
    // and for the whole server in a minute.
    int otpPerAddressPerHour = 10;
    int otpPerMinute = 30;

    // Password hashes computed at once (0: one per core but one, at most a
    // quarter of `threads`, so that hashing never holds the workers other
    // requests need); a request that cannot start one within
    // `hashWaitMilliseconds` (or finds as many waiting as there are slots)
    // is told to try again.
    int maxConcurrentHashes = 0;
    int hashWaitMilliseconds = 100;

    // Outside development mode codes go out as a form POST ("phone",
    // "message") to this address, with `Authorization: Bearer` of the token
    // when one is set.
    std::string smsGatewayAddress;
    std::string smsGatewayToken;

    // Argon2id cost of stored password hashes (libsodium's interactive level
    // by default; tests lower it to stay fast).
    std::uint64_t passwordOpsLimit = 2;
    std::size_t passwordMemLimit = 64 * 1024 * 1024;

    // Development mode: every SMS goes to `deliverSms` when set, else to the
    // console as "SMS to <masked phone>: <text>"; a demo player is seeded and
    // its phone and password printed at start-up.
    bool developmentMode = false;
    // Called on a worker thread with (phone, text) of every SMS in
    // development mode; the embedding program shows it as the phone would.
    std::function<void(const std::string& phone, const std::string& text)> deliverSms;
    std::string demoPhone = "9000000001";
    std::string demoPassword = "demo1234";
    std::int64_t demoChips = 1000;
    // 64 hexadecimal digits, development only: every round's seed becomes
    // HMAC-SHA256(this seed, "<game>:<round id>"), so results are known ahead.
    std::string developmentSeed;
    // Tests only, in development mode: the order in which every rummy table
    // the hub deals lays out its cards (the first seat's 13 first, then the
    // next seat's, the open card, then the closed pile from its top), as
    // card ids; used where it holds exactly the table's cards.
    std::vector<int> developmentRummyDeck;

    // `[fairness]`: the rounds of one epoch's seed chain (about a month of
    // Dragon Tiger), and the file that holds the epoch signing key (64 hex
    // digits, the Ed25519 seed; made owner-only with a new key when missing).
    // Empty means "<dataDir>/epoch-signing.key"; in development mode
    // `signing_key` (default the development key) is used instead.
    std::int64_t epochRounds = 100000;
    std::string epochSigningKeyFile;
    std::string epochSigningKey = kDevelopmentEpochSigningKey;
    // How long a round's delay (sequential SHA-256 iterations of its stream
    // key) takes on one core: more than the 2 s in which players' seeds
    // count, at most 3.5 s. The iterations are measured at start.
    std::int64_t fairnessDelayMs = 2500;
    // Development mode only: a fixed number of delay iterations instead of
    // the measured one (tests); 0 measures. With `developmentSeed` it is 1.
    std::int64_t fairnessDelayIterations = 0;
    // An epoch is published this long before its first round; the players'
    // seeds of the rounds in that window make its salt. 0 (development mode
    // only) publishes it at its first round, with the empty list's salt.
    std::int64_t saltWindowSeconds = 3600;

    // The password of the operator's review page ("operator" under the base
    // address); empty keeps the page off. The admin commands need none.
    std::string operatorPassword;
    // The shortest operator password the server starts with.
    static constexpr std::size_t kOperatorPasswordMinLength = 12;

    // Per gateway (by name), the secret its payment notifications are signed
    // with (HMAC-SHA256 over the body). In development mode the sandbox
    // gateway gets a random one for the run unless one is set here.
    std::map<std::string, std::string> gatewaySecrets;

    // `[web] folder`: the browser client's built files, served at "play/";
    // empty serves none (the gameserver started from a checkout takes that
    // checkout's build-web/play).
    std::string webClientDir;

    // Quiet mode keeps the console to warnings and errors (tests, benchmarks).
    bool quiet = false;
    // The `metrics` endpoint answers peers outside loopback too.
    bool metricsFromAnywhere = false;

    // Seconds since the epoch; empty means the system clock. Tests step it.
    std::function<std::int64_t()> nowSeconds;
    // Milliseconds since the epoch; when set it wins over `nowSeconds`.
    std::function<std::int64_t()> nowMilliseconds;
    // Tests: stands for the PostgreSQL server's clock (milliseconds since the
    // epoch); empty means the database server's own clock is read. Bets are
    // timed by that clock, so instances with clocks apart agree on them.
    std::function<std::int64_t()> databaseNowMilliseconds;

    // Reads a TOML file over `defaults` (or the built-in defaults); on
    // failure returns nothing and puts a readable reason into `error`.
    static std::optional<ServerConfig> FromTomlFile(const std::string& path, std::string& error);
    static std::optional<ServerConfig> FromTomlFile(const std::string& path, std::string& error,
                                                    ServerConfig defaults);
};

}  // namespace gameserver
