/*
 * Checks a server's rules for login, one-time codes, sessions, profiles, idempotent transfers and
 * file permissions by posting requests through the ServerHarness fixture. Tests read the reply's
 * status and message, and some also query the stored rows, balances or file modes. Waits are
 * crossed by moving the server's clock with Advance instead of sleeping, so the order of requests
 * and clock steps within a test matters. Tests that need other settings pass Restart a lambda that
 * edits the configuration. A FakeGateway has to exist before that restart, because its address
 * goes into the settings.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "ServerHarness.h"

namespace servertest {
namespace {

using Security = ServerHarness;

std::string StatusOf(const HttpReply& reply) { return reply.json.value("status", "<none>"); }
std::string MessageOf(const HttpReply& reply) { return reply.json.value("message", "<none>"); }

// A stand-in SMS gateway on loopback: answers every request with `status`
// and keeps the requests it saw.
class FakeGateway {
public:
    // The port stays zero for bind, so the system picks a free one and tests cannot collide on a
    // fixed number. The thread starts last, once the listener and port are set and the mutex and
    // request list exist.
    explicit FakeGateway(int status) : status(status)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 8);
        // getsockname fills in the port the system chose, in network byte order, hence ntohs
        // below.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    // Shutting the listener down wakes a blocked accept, which then fails and lets Serve return.
    // The join has to follow, since destroying a joinable std::thread ends the program.
    ~FakeGateway()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        worker.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port) + "/send"; }
    // Returns a copy made under the lock, because the worker thread may still be appending.
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(mutex);
        return requests;
    }

private:
    // Handles one connection at a time until accept fails. A request is stored before its reply is
    // sent, so a client that has the reply can count on finding its request in Requests.
    void Serve()
    {
        for (;;) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            // A client that stalls makes recv fail after five seconds, so the worker cannot hang
            // on it and block the join.
            timeval limit{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::string raw;
            char buffer[4096];
            for (;;) {
                // TCP may deliver the request in pieces, so completeness is checked again after
                // each read. The name with its colon and space is 16 characters, and the blank
                // line ending the headers is 4. With that blank line at offset 120 and a length of
                // 60, reading goes on until 184 bytes are held.
                auto headerEnd = raw.find("\r\n\r\n");
                auto length = raw.find("Content-Length: ");
                if (headerEnd != std::string::npos && length != std::string::npos
                    && raw.size() >= headerEnd + 4 + std::stoul(raw.substr(length + 16)))
                    break;
                auto n = ::recv(client, buffer, sizeof buffer, 0);
                // Zero means the client closed and a negative value means an error or timeout.
                // What has arrived so far is still recorded and answered.
                if (n <= 0)
                    break;
                raw.append(buffer, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(mutex);
                requests.push_back(raw);
            }
            std::string reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int status;
    int listener = -1;
    std::uint16_t port = 0;
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> requests;
};

TEST_F(Security, OutsideDevelopmentModeCodesGoOnlyToTheGatewayAndTheTakeoverFails)
{
    FakeGateway gateway(200);
    ::testing::internal::CaptureStderr();
    // Capture begins before the restart so that startup output is searched for the code as well.
    Restart([&](gameserver::ServerConfig& c) {
        c.developmentMode = false;
        c.quiet = false;
        c.smsGatewayAddress = gateway.Address();
        c.smsGatewayToken = "gateway-secret";
    });
    HttpReply sent = Post("Auth/send_otp", {{"phone", kDemoPhone}});
    EXPECT_EQ(StatusOf(sent), "success") << sent.body;
    EXPECT_EQ(sent.json.value("OTP", "<none>"), "") << "the reply carries no code";
    // The attacker can only guess; five misses void the code.
    for (int i = 0; i < 6; ++i) {
        HttpReply reset = Post("user/forgot_pass", {{"phone", kDemoPhone}, {"password", "Taken-over-9"},
                                                    {"otp", std::to_string(100000 + i)}});
        EXPECT_EQ(StatusOf(reset), "error") << reset.body;
    }
    EXPECT_EQ(StatusOf(Login(kDemoPhone, "Taken-over-9")), "error");
    EXPECT_EQ(StatusOf(Login(kDemoPhone, kDemoPassword)), "success");
    // The server is stopped before the captured text is read, so lines written during shutdown are
    // included.
    server.reset();
    std::string console = ::testing::internal::GetCapturedStderr();

    auto requests = gateway.Requests();
    // An assertion that ends the test, since the lines below index the first request. Exactly one
    // request also shows that the refused resets sent nothing to the gateway.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /send HTTP/1.1", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Authorization: Bearer gateway-secret"), std::string::npos);
    auto body = requests[0].substr(requests[0].find("\r\n\r\n") + 4);
    EXPECT_EQ(body.rfind("phone=9000000001&message=Table%20Stakes%3A%20", 0), 0u) << body;
    // The code is the six characters right after the percent-encoded prefix. It is known only from
    // the gateway's copy, as the reply held none.
    std::string code = body.substr(std::string("phone=9000000001&message=Table%20Stakes%3A%20").size(), 6);
    EXPECT_EQ(console.find(code), std::string::npos) << "no log line carries the code: " << console;
}

TEST_F(Security, AGatewayThatRefusesLeavesThePhoneFreeToAskAgain)
{
    FakeGateway gateway(500);
    Restart([&](gameserver::ServerConfig& c) {
        c.developmentMode = false;
        c.smsGatewayAddress = gateway.Address();
    });
    // The clock does not move between the two requests, so a wait started by the first would
    // change the second message.
    EXPECT_EQ(MessageOf(Post("Auth/send_otp", {{"phone", kDemoPhone}})), "The OTP could not be sent, please try again later");
    EXPECT_EQ(MessageOf(Post("Auth/send_otp", {{"phone", kDemoPhone}})), "The OTP could not be sent, please try again later")
        << "no 60-second wait after a failed send";
}

TEST_F(Security, ProtectionSwitchesAreRefusedOutsideDevelopmentMode)
{
    struct Case {
        const char* what;
        void (*tweak)(gameserver::ServerConfig&);
    };
    const Case cases[] = {
        {"require_token off", [](gameserver::ServerConfig& c) { c.requireToken = false; }},
        {"require_otp off", [](gameserver::ServerConfig& c) { c.requireOtp = false; }},
        {"codes in replies", [](gameserver::ServerConfig& c) { c.otpInReply = true; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the fixture's settings, so one switch does not
        // carry over to the next. The same settings are tried in both modes, which shows that the
        // mode decides the refusal.
        gameserver::ServerConfig settings = config;
        settings.developmentMode = false;
        c.tweak(settings);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(gameserver::EmbeddedServer::Start(settings)) << c.what;
        ::testing::internal::GetCapturedStderr();
        settings.developmentMode = true;
        EXPECT_TRUE(gameserver::EmbeddedServer::Start(settings)) << c.what << " is allowed in development mode";
    }
    EXPECT_FALSE(gameserver::ServerConfig{}.developmentMode) << "development mode only when asked for";
}

TEST_F(Security, RepeatedFailuresMakeThePhoneWaitEvenForTheRightPassword)
{
    const std::string wrong = "Wrong-guess-1";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MessageOf(Login(kDemoPhone, wrong)), "Invalid phone number or password");
    EXPECT_EQ(MessageOf(Login(kDemoPhone, wrong)), "Invalid phone number or password") << "the fifth failure starts a wait";
    // The right password is refused too while the wait runs, so a correct guess cannot be
    // recognised during it.
    EXPECT_EQ(MessageOf(Login(kDemoPhone, kDemoPassword)), "Too many failed logins, please try again in 30 seconds");
    // At 29 seconds one second is left, and one more ends the wait. The refused logins in between
    // did not lengthen it.
    Advance(29);
    EXPECT_EQ(StatusOf(Login(kDemoPhone, kDemoPassword)), "error");
    Advance(1);
    // This is the sixth counted failure, so the wait goes from 30 to 60 seconds.
    EXPECT_EQ(MessageOf(Login(kDemoPhone, wrong)), "Invalid phone number or password");
    EXPECT_EQ(MessageOf(Login(kDemoPhone, kDemoPassword)), "Too many failed logins, please try again in 60 seconds")
        << "each failure after the allowance doubles the wait";
    Advance(60);
    EXPECT_EQ(StatusOf(Login(kDemoPhone, kDemoPassword)), "success");
    EXPECT_EQ(MessageOf(Login(kDemoPhone, wrong)), "Invalid phone number or password");
    // Had the earlier six failures still counted, the wrong password just before would have
    // started another wait.
    EXPECT_EQ(StatusOf(Login(kDemoPhone, kDemoPassword)), "success") << "success reset the count";

    // Doubling stops at the longest wait.
    for (int i = 0; i < 12; ++i) {
        Login(kDemoPhone, wrong);
        Advance(15 * 60);
    }
    Login(kDemoPhone, wrong);
    EXPECT_EQ(MessageOf(Login(kDemoPhone, kDemoPassword)), "Too many failed logins, please try again in 15 minutes");
}

TEST_F(Security, OneAddressGuessingManyPhonesIsMadeToWait)
{
    // Four phones of five failures each stay within every phone's allowance
    // but use up the address's.
    for (int phone = 0; phone < 5; ++phone)
        for (int i = 0; i < 4; ++i)
            Login("98777000" + std::to_string(10 + phone), "Wrong-guess-1");
    // The loops make 5 x 4 = 20 failures, and no phone gets the fifth that would start its own
    // wait. The demo phone has not failed at all here, so this wait comes from the shared address.
    EXPECT_EQ(MessageOf(Login(kDemoPhone, kDemoPassword)), "Too many failed logins, please try again in 30 seconds");
    Advance(30);
    EXPECT_EQ(StatusOf(Login(kDemoPhone, kDemoPassword)), "success");

    // A large allowance stays large for an address (no overflow to a wait).
    Restart([](gameserver::ServerConfig& c) { c.loginFailuresAllowed = 1'000'000'000; });
    // By default the address took 20 failures against a phone's five, a factor of four. Four times
    // 1,000,000,000 does not fit a signed 32-bit integer, and a limit that wrapped to a negative
    // number would show up as a wait after these few failures.
    Advance(24 * 3600);
    for (int i = 0; i < 3; ++i)
        Login("9877700099", "Wrong-guess-1");
    EXPECT_EQ(StatusOf(Login(kDemoPhone, kDemoPassword)), "success");
}

TEST_F(Security, UnknownPhonesAreRefusedLikeWrongPasswords)
{
    // Comparing the two replies with each other, not with a fixed text, shows that the message
    // does not reveal whether a phone is registered.
    EXPECT_EQ(MessageOf(Login("9876500001", "Wrong-guess-1")), MessageOf(Login(kDemoPhone, "Wrong-guess-1")));
}

TEST_F(Security, CodeSendsAreLimitedPerAddressAndForTheServer)
{
    // Ten different phones are used so that the wait between sends to one phone plays no part. The
    // eleventh send is refused for the address alone.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "98100000" + std::to_string(10 + i)}})), "success") << i;
    EXPECT_EQ(MessageOf(Post("Auth/send_otp", {{"phone", "9810000099"}})),
              "Too many OTP requests from this network, please try again later");
    Advance(3601);
    EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "9810000099"}})), "success");

    Restart([](gameserver::ServerConfig& c) {
        // The address limit is raised well out of reach, so the refusal after three sends can come
        // only from the server-wide limit per minute.
        c.otpPerAddressPerHour = 1000;
        c.otpPerMinute = 3;
    });
    Advance(3601);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "98200000" + std::to_string(10 + i)}})), "success") << i;
    EXPECT_EQ(MessageOf(Post("Auth/send_otp", {{"phone", "9820000099"}})),
              "OTP service is busy, please try again in a minute");
    Advance(61);
    EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "9820000099"}})), "success");
}

TEST_F(Security, ALoginEndsThePreviousTokenAndOnlyTheNewestSessionsLive)
{
    // Logs the demo player in and returns the new token, or an empty string if the reply has none.
    // A non-empty argument is sent as previous_token, naming the session this login replaces.
    auto loginWith = [&](const std::string& previous) {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic "
                            + BasicCredential(gameserver::kDevelopmentLoginCredential) + "\r\n";
        Fields fields = {{"phone", kDemoPhone}, {"password", kDemoPassword}};
        if (!previous.empty())
            fields.emplace_back("previous_token", previous);
        return PostWithHeaders("auth/login", UrlEncode(fields), headers).json.value("token", "");
    };
    // A token counts as live when a wallet request made with it succeeds.
    auto live = [&](const std::string& token) {
        return StatusOf(Post("wallet", {{"phone", kDemoPhone}}, token)) == "success";
    };
    std::string first = loginWith("");
    std::string second = loginWith(first);
    EXPECT_FALSE(live(first)) << "the relaunch ended the previous session";
    EXPECT_TRUE(live(second));

    // The second session is still live, so five more logins make six and push it out as the
    // oldest. The clock moves a second before each, giving them distinct times.
    std::vector<std::string> tokens = {second};
    for (int i = 0; i < 5; ++i) {
        Advance(1);
        tokens.push_back(loginWith(""));
    }
    EXPECT_FALSE(live(tokens[0])) << "the oldest of six ended";
    for (std::size_t i = 1; i < tokens.size(); ++i)
        EXPECT_TRUE(live(tokens[i])) << i;
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM sessions"), "5");

    // Within one second of the clock the order of the logins still decides,
    // and logins at once never leave more than the cap.
    for (int round = 0; round < 3; ++round) {
        // The clock stands still here, so the login times tie and cannot decide which session is
        // oldest.
        tokens.clear();
        for (int i = 0; i < 6; ++i)
            tokens.push_back(loginWith(""));
        EXPECT_FALSE(live(tokens[0])) << "the first of six in one second ended";
        for (std::size_t i = 1; i < tokens.size(); ++i)
            EXPECT_TRUE(live(tokens[i])) << i;
    }
    // Which of the ten logins survive is left open, since their order is not fixed. The joins
    // ensure that all have finished before the rows are counted.
    std::vector<std::thread> racers;
    for (int i = 0; i < 10; ++i)
        racers.emplace_back([&] { loginWith(""); });
    for (auto& racer : racers)
        racer.join();
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM sessions"), "5");
}

TEST_F(Security, PostFieldsComeFromTheBodyOnly)
{
    std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic "
                        + BasicCredential(gameserver::kDevelopmentLoginCredential) + "\r\n";
    // The same values succeed in the body at the end of this test, so the refusal here is due to
    // their place in the query string.
    HttpReply inQuery = PostWithHeaders("auth/login?phone=9000000001&password=demo1234", "", headers);
    EXPECT_EQ(MessageOf(inQuery), "Missing field: phone") << inQuery.body;
    HttpReply mixed = PostWithHeaders("auth/login?password=demo1234", "phone=9000000001", headers);
    EXPECT_EQ(MessageOf(mixed), "Missing field: password") << mixed.body;
    EXPECT_EQ(StatusOf(PostWithHeaders("auth/login", "phone=9000000001&password=demo1234", headers)), "success");
}

TEST_F(Security, ProfileFieldsOutsideTheirRulesAreRefusedAndTheStoredValuesKept)
{
    auto [id, token] = NewPlayer("9833300001", "Secret-one-1");
    // The name has to stay at index 1, because later steps replace it by position.
    Fields good = {{"userid", id}, {"name", "Asha Rao"}, {"upi_id", "asha@okbank"}, {"bank_acc", "123456789012"},
                   {"bank_name", "State Bank"}, {"bank_ifsc", "SBIN0001234"}};
    ASSERT_EQ(StatusOf(Post("user/profile", good, token)), "success");
    struct Case {
        const char* field;
        std::string value;
        const char* message;
    };
    // Each value breaks one rule and keeps the others. The 41 letters are all permitted
    // characters, so length is the cause, and the account number has a permitted length of 12 but
    // ends in a letter.
    const Case cases[] = {
        {"name", std::string(41, 'a'), "Name is too long"},
        {"name", "Asha\xE2\x80\xAEoaR", "Name may hold only letters, digits, spaces and . , ' - & ( )"},
        {"name", "<script>x</script>", "Name may hold only letters, digits, spaces and . , ' - & ( )"},
        {"name", "Asha\x01", "Name may hold only letters, digits, spaces and . , ' - & ( )"},
        {"bank_name", "Bank\xE2\x80\x8B", "Bank name may hold only letters, digits, spaces and . , ' - & ( )"},
        {"bank_acc", "12345678901a", "Account number must be 9 to 18 digits"},
        {"bank_ifsc", "SBIN1001234", "Enter a valid 11-character IFSC code"},
    };
    for (const Case& c : cases) {
        Fields fields = good;
        // The binding is by reference, so the assignment changes the copied list itself.
        for (auto& [name, value] : fields)
            if (name == c.field)
                value = c.value;
        // When another field is the bad one, the name is changed to a different valid one. A
        // server that saved the good fields before refusing the bad one would then be caught by
        // the query below.
        fields[1].second = c.field == std::string("name") ? c.value : "Someone Else";
        EXPECT_EQ(MessageOf(Post("user/profile", fields, token)), c.message) << c.field;
    }
    EXPECT_EQ(QueryText("SELECT name || '|' || bank_name || '|' || bank_acc FROM users WHERE id = " + id),
              "Asha Rao|State Bank|123456789012");
    EXPECT_EQ(StatusOf(Post("user/profile", [&] {
                  Fields f = good;
                  f[1].second = "Ásha O'Brien-Rao (Jr.)";
                  return f;
              }(), token)),
              "success")
        << "letters of any script and common punctuation are names";
}

TEST_F(Security, ARepeatedIdempotencyKeyGetsTheFirstReplyWithoutActingAgain)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    // Moves 100 chips with the given key, or without the header when the key is empty. The token
    // is captured by reference, so the one assigned after the later login is used from then on.
    auto transfer = [&](const std::string& path, const std::string& key) {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Bearer " + token
                            + "\r\n" + (key.empty() ? "" : "Idempotency-Key: " + key + "\r\n");
        return PostWithHeaders(path, UrlEncode({{"userid", id}, {"amount", "100"}}), headers);
    };
    HttpReply first = transfer("Wallet/wallet_to_freeze", "a1b2c3d4-0001");
    ASSERT_EQ(StatusOf(first), "success") << first.body;
    HttpReply repeat = transfer("Wallet/wallet_to_freeze", "a1b2c3d4-0001");
    // An equal body alone would not prove that nothing happened twice, so the stored balance is
    // checked too. Balances are kept in hundredths, which makes 100 chips 10000.
    EXPECT_EQ(repeat.body, first.body);
    EXPECT_EQ(StoredBalances(id).freeze, 10000) << "one transfer of 100 chips";
    EXPECT_EQ(StatusOf(transfer("Wallet/wallet_to_freeze", "a1b2c3d4-0002")), "success");
    EXPECT_EQ(StoredBalances(id).freeze, 20000) << "a new key is a new action";
    // The key and the body match the first request and only the path differs, so a key is tied to
    // the action it was first used for.
    EXPECT_EQ(MessageOf(transfer("Wallet/freeze_to_wallet", "a1b2c3d4-0001")),
              "This Idempotency-Key was already used for another request");
    EXPECT_EQ(StatusOf(transfer("Wallet/wallet_to_freeze", "")), "success") << "requests without a key still act";
    EXPECT_EQ(StoredBalances(id).freeze, 30000);
    EXPECT_EQ(MessageOf(transfer("Wallet/wallet_to_freeze", "bad key!")), "The request's Idempotency-Key is not valid");

    // One second past a day, the first key acts again. That makes the fourth completed transfer,
    // so the frozen balance reaches 40000.
    Advance(24 * 3600 + 1);
    HttpReply relogin = Login(kDemoPhone, kDemoPassword);
    token = relogin.json.value("token", "");
    EXPECT_EQ(StatusOf(transfer("Wallet/wallet_to_freeze", "a1b2c3d4-0001")), "success");
    EXPECT_EQ(StoredBalances(id).freeze, 40000) << "keys are kept for a day";
}

TEST_F(Security, TheDataFolderAndDatabaseAreTheOwnersOnly)
{
    server.reset();
    // The folder is opened to everyone while the server is stopped, so the restart has to tighten
    // an existing folder and not just create a new one correctly.
    std::filesystem::permissions(dataDir, std::filesystem::perms::all, std::filesystem::perm_options::replace);
    Restart();
    Login(kDemoPhone, kDemoPassword);
    // Keeps only the nine permission bits. A path that cannot be examined gives -1, so a missing
    // file fails the comparison.
    auto mode = [](const std::filesystem::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(dataDir), 0700);
    // A PostgreSQL server keeps the data in its own folder.
    if (!OnPostgres()) {
        // The two side files belong to SQLite's write-ahead log and are normally removed when the
        // last connection closes, so they are checked while the server is running and after a
        // login.
        for (const char* file : {"gameserver.db", "gameserver.db-wal", "gameserver.db-shm"})
            EXPECT_EQ(mode(dataDir / file), 0600) << file;
    }
}

}  // namespace
}  // namespace servertest
