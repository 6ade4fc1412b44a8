/*
 * Starts an in-process game server for a test, talks to it over plain loopback sockets and reads
 * its database directly to check what was stored. SetUp fills the shared config and ends in
 * Restart, which starts the server and records the port that later requests use. Post, Get and
 * Login build request text that goes through SendRaw and comes back as a parsed HttpReply. SMS
 * texts travel the other way: a callback appends them to a list that LastCodeSentTo searches.
 * TearDown stops the server before its storage is removed.
 */
#include "ServerHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string_view>

#include "db/Database.h"

namespace servertest {

namespace {

std::filesystem::path FreshFolder()
{
    std::random_device seed;
    auto path = std::filesystem::temp_directory_path()
              / ("gameserver-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path);
    return path;
}

// Text that does not begin with an HTTP/1.1 status line, or has no blank line after its headers,
// gives the default reply with status 0. A failed connection ends up here too, as an empty string.
HttpReply Parse(const std::string& raw)
{
    HttpReply reply;
    auto headerEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos)
        return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    std::string headers = raw.substr(0, headerEnd);
    
    auto type = headers.find("Content-Type: ");
    // 14 is the length of "Content-Type: ". When this is the last header, no line end follows it,
    // find returns npos and the oversized count makes substr take the rest.
    if (type != std::string::npos)
        reply.contentType = headers.substr(type + 14, headers.find("\r\n", type) - type - 14);
    reply.headers = headers;
    reply.body = raw.substr(headerEnd + 4);
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
}

// Lets SendRaw stop reading without waiting for the server to close. A response whose headers lack
// Content-Length is never complete, so reading it ends on a close, an error or the timeout.
bool IsComplete(const std::string& raw)
{
    auto headerEnd = raw.find("\r\n\r\n");
    if (headerEnd == std::string::npos)
        return false;
    auto length = raw.find("Content-Length: ");
    if (length == std::string::npos || length > headerEnd)
        return false;
    // The 4 is the blank line and 16 the length of "Content-Length: ". With headers ending at 100
    // and a length of 20, the response is complete from 124 bytes on. stoull stops at the first
    // non-digit, so the slice may run past the number.
    return raw.size() >= headerEnd + 4 + std::stoull(raw.substr(length + 16, 20));
}

}  // namespace

HttpReply SendRaw(std::uint16_t port, const std::string& request)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            // send may take just part of the data, so the loop goes on after the bytes already
            // sent. MSG_NOSIGNAL turns a connection closed by the server into an error return;
            // otherwise SIGPIPE could end the test process.
            auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        // The server may answer (and close) before reading everything. One
        // whole response is enough; the connection may stay open after it.
        char buffer[8192];
        while (!IsComplete(raw)) {
            auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            raw.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // After a timeout raw may be cut short. A response with full headers and a partial body is
    // still returned, with the body as far as it came.
    return Parse(raw);
}

std::string UrlEncode(const Fields& fields)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty())
            out.push_back('&');
        for (const std::string* part : {&name, &value}) {
            // Going through unsigned char keeps bytes from 0x80 up positive, so the shift below
            // gives an index from 0 to 15. A '/' (0x2F) becomes "%2F".
            for (unsigned char c : *part) {
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                    || c == '.')
                    out.push_back(static_cast<char>(c));
                else {
                    out.push_back('%');
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                }
            }
            if (part == &name)
                out.push_back('=');
        }
    }
    return out;
}

// Base64 with padding, as HTTP Basic authorization needs it: three bytes become four characters,
// so "a:b" gives "YTpi".
std::string BasicCredential(const std::string& credential)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < credential.size(); i += 3) {
        std::uint32_t n = (static_cast<unsigned char>(credential[i]) << 16) | (static_cast<unsigned char>(credential[i + 1]) << 8)
                        | static_cast<unsigned char>(credential[i + 2]);
        for (int shift : {18, 12, 6, 0})
            out.push_back(kAlphabet[(n >> shift) & 63]);
    }
    // One leftover byte gives two characters and "==", so "a" becomes "YQ=="; two give three
    // characters and "=", so "ab" becomes "YWI=". With nothing left, no padding is added.
    if (std::size_t rest = credential.size() - i) {
        std::uint32_t n = static_cast<unsigned char>(credential[i]) << 16;
        if (rest == 2)
            n |= static_cast<unsigned char>(credential[i + 1]) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out += rest == 2 ? std::string(1, kAlphabet[(n >> 6) & 63]) + "=" : "==";
    }
    return out;
}

// The settings have to be complete before the final Restart, which starts the server from config.
// A derived fixture may set other fields, such as nowMilliseconds, before it calls this.
void ServerHarness::SetUp()
{
    dataDir = FreshFolder();
    config.dataDir = dataDir.string();
    config.quiet = true;
    config.threads = 8;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.nowSeconds = [this] { return now.load(); };
    // The harness stands in for the players' phones.
    config.developmentMode = true;
    // Rounds draw at once and epochs start at the round that makes them;
    // tests of the delay and the salt window set their own.
    config.fairnessDelayIterations = 1;
    config.saltWindowSeconds = 0;
    if (const char* base = std::getenv(kPostgresVariable)) {
        // Each test gets a schema of its own on the shared throw-away cluster.
        schema = "test_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device()());
        std::string error;
        auto admin = gameserver::Database::Open(base, error);
        ASSERT_TRUE(admin) << error;
        ASSERT_TRUE(admin->Exec(("CREATE SCHEMA " + schema).c_str())) << admin->LastError();
        // An address that already has a query part takes the option after &, otherwise ? opens
        // one. %3D is the encoded = inside the option's value, which points connections at the new
        // schema.
        config.databaseUrl = std::string(base) + (std::string_view(base).find('?') == std::string_view::npos ? "?" : "&")
                           + "options=-csearch_path%3D" + schema;
        // The test's clock stands for the database server's too, unless the
        // test gives the database a clock of its own.
        if (!config.databaseNowMilliseconds)
            config.databaseNowMilliseconds = [this] {
                // The clocks are looked up at each call, so one that a later Restart tweak sets or
                // clears takes effect. Seconds are scaled to milliseconds; with neither set, the
                // system time is used.
                if (config.nowMilliseconds)
                    return config.nowMilliseconds();
                if (config.nowSeconds)
                    return config.nowSeconds() * 1000;
                return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count());
            };
    }
    config.deliverSms = [this](const std::string& phone, const std::string& text) {
        std::lock_guard lock(smsMutex);
        messages.push_back({phone, text});
    };
    Restart();
}

void ServerHarness::TearDown()
{
    // The server goes first, since it uses the database and folder removed below and its callbacks
    // point into this object.
    server.reset();
    if (!schema.empty()) {
        std::string error;
        if (auto admin = gameserver::Database::Open(std::getenv(kPostgresVariable), error))
            admin->Exec(("DROP SCHEMA " + schema + " CASCADE").c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

void ServerHarness::Restart(const std::function<void(gameserver::ServerConfig&)>& tweak)
{
    // The old server has to let go of the data folder before a new one opens it. What tweak
    // changes stays in config and carries over to later restarts.
    server.reset();
    if (tweak)
        tweak(config);
    // Outside development mode the delay is measured and the salt has its window.
    if (!config.developmentMode) {
        // This replaces even a delay that tweak has just set, while a salt window other than 0 is
        // kept.
        config.fairnessDelayIterations = 0;
        if (config.saltWindowSeconds == 0)
            config.saltWindowSeconds = 3600;
    }
    server = gameserver::EmbeddedServer::Start(config);
    ASSERT_TRUE(server.has_value()) << "the server did not start";
    port = server->Port();
    if (config.publicBaseAddress.empty()) {
        ASSERT_EQ(server->BaseAddress(), "http://127.0.0.1:" + std::to_string(port) + "/");
    }
}

// The headers argument must be whole lines ending in CRLF, since Content-Length follows straight
// after it. The path has no leading slash and is not encoded, so tests can send odd addresses as
// they are.
HttpReply ServerHarness::PostWithHeaders(const std::string& path, const std::string& body, const std::string& headers) const
{
    std::string request = "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers
                        + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return SendRaw(port, request);
}

HttpReply ServerHarness::Post(const std::string& path, const Fields& fields, const std::string& token) const
{
    std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!token.empty())
        headers += "Authorization: Bearer " + token + "\r\n";
    return PostWithHeaders(path, UrlEncode(fields), headers);
}

HttpReply ServerHarness::Get(const std::string& path) const
{
    return SendRaw(port, "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

HttpReply ServerHarness::Login(const std::string& phone, const std::string& password) const
{
    std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic "
                        + BasicCredential(gameserver::kDevelopmentLoginCredential) + "\r\n";
    return PostWithHeaders("auth/login", UrlEncode({{"phone", phone}, {"password", password}}), headers);
}

std::string ServerHarness::RequestCode(const std::string& phone)
{
    HttpReply reply = Post("Auth/send_otp", {{"phone", phone}});
    EXPECT_EQ(reply.json.value("status", ""), "success") << reply.body;
    EXPECT_EQ(reply.json.value("phone", ""), phone);
    return LastCodeSentTo(phone);
}

std::string ServerHarness::LastCodeSentTo(const std::string& phone) const
{
    std::lock_guard lock(smsMutex);
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        if (message->first != phone)
            continue;
        // "Table Stakes: 123456 is your code"
        auto colon = message->second.find(": ");
        // In the sample text the colon is at index 12, so the 6 characters from index 14 are
        // "123456". The search runs from the newest message, so the latest code wins.
        return colon == std::string::npos ? std::string() : message->second.substr(colon + 2, 6);
    }
    return {};
}

// The steps depend on each other: registering needs the code just sent, and login needs the
// registered player. Failed checks do not stop the method, and a login reply without data gives
// two empty strings.
std::pair<std::string, std::string> ServerHarness::NewPlayer(const std::string& phone, const std::string& password)
{
    std::string code = RequestCode(phone);
    HttpReply registered = Post("Auth/register", {{"name", "Player " + phone.substr(6)},
                                                  {"phone", phone},
                                                  {"password", password},
                                                  {"invite_code", ""},
                                                  {"otp", code}});
    EXPECT_EQ(registered.json.value("status", ""), "success") << registered.body;
    HttpReply login = Login(phone, password);
    EXPECT_EQ(login.json.value("status", ""), "success") << login.body;
    if (!login.json.contains("data"))
        return {};
    return {login.json["data"].value("id", ""), login.json.value("token", "")};
}

namespace {

// Opens a connection of its own for the call and hands the rows to the callback. ASSERT returns
// from this function alone, so after a failure the caller goes on with its initial values.
template <class Each>
void Query(const std::string& target, const std::string& sql, Each each)
{
    std::string error;
    auto database = gameserver::Database::Open(target, error);
    ASSERT_TRUE(database) << error;
    gameserver::Statement statement = database->Prepare(sql);
    gameserver::Statement::Result step;
    while ((step = statement.Step()) == gameserver::Statement::Result::Row)
        each(statement);
    // The loop also ends on an error; this check tells that from the normal end of the rows.
    EXPECT_EQ(step, gameserver::Statement::Result::Done) << database->LastError();
}

}  // namespace

ServerHarness::Balances ServerHarness::StoredBalances(const std::string& userId) const
{
    // -1 stands for a user not found or a failed query, so neither passes for an empty balance.
    Balances balances{-1, -1, -1, -1};
    Query(config.DatabaseTarget(),
          "SELECT wallet, winning_wallet, bonus, freeze_wallet FROM users WHERE id = " + std::to_string(std::stoll(userId)),
          [&](gameserver::Statement& row) { balances = {row.Int(0), row.Int(1), row.Int(2), row.Int(3)}; });
    return balances;
}

ServerHarness::Balances ServerHarness::LedgerSums(const std::string& userId) const
{
    Balances sums{0, 0, 0, 0};
    Query(config.DatabaseTarget(),
          "SELECT account, SUM(delta) FROM ledger WHERE user_id = " + std::to_string(std::stoll(userId)) + " GROUP BY account",
          [&](gameserver::Statement& row) {
              // An account name other than the three compared here is counted as freeze.
              std::string account = row.Text(0);
              std::int64_t sum = row.Int(1);
              (account == "wallet" ? sums.wallet : account == "winning_wallet" ? sums.winning
                                               : account == "bonus"            ? sums.bonus
                                                                               : sums.freeze) = sum;
          });
    return sums;
}

void ServerHarness::ExpectLedgerAgrees(const std::string& userId) const
{
    Balances stored = StoredBalances(userId), sums = LedgerSums(userId);
    EXPECT_EQ(stored.wallet, sums.wallet) << userId;
    EXPECT_EQ(stored.winning, sums.winning) << userId;
    EXPECT_EQ(stored.bonus, sums.bonus) << userId;
    EXPECT_EQ(stored.freeze, sums.freeze) << userId;
}

void ServerHarness::ExecSql(const std::string& sql) const
{
    Query(config.DatabaseTarget(), sql, [](gameserver::Statement&) {});
}

std::string ServerHarness::QueryText(const std::string& sql) const
{
    std::string text;
    bool first = true;
    Query(config.DatabaseTarget(), sql, [&](gameserver::Statement& row) {
        if (first)
            text = row.Text(0);
        first = false;
    });
    return text;
}

std::vector<std::string> ServerHarness::QueryColumn(const std::string& sql) const
{
    std::vector<std::string> column;
    Query(config.DatabaseTarget(), sql, [&](gameserver::Statement& row) { column.push_back(row.Text(0)); });
    return column;
}

}  // namespace servertest
