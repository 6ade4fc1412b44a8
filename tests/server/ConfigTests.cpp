/*
 * Checks how TOML text becomes a gameserver::ServerConfig and which settings keep a server from
 * starting. The parsing tests write text to a temporary file, pass its path to FromTomlFile and
 * compare the returned fields, or expect no config and a reason in the error string. Two tests
 * also read the example file from the source tree and compare it with a default-built config. The
 * start tests use no file: they take a small working config, spoil one field and expect
 * EmbeddedServer::Start to return nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gameserver/EmbeddedServer.h"

namespace servertest {
namespace {

// Each test owns a single file, which every Write call replaces, so a config has to be parsed
// before the next text is written.
class ConfigFile : public ::testing::Test {
public:
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed out. Opening truncates, so nothing of a longer earlier text
    // remains.
    std::string Write(const std::string& text)
    {
        std::ofstream(path) << text;
        return path.string();
    }
    // Removing a file that was never written is not an error, so a test that stops before its
    // first Write still tears down quietly.
    void TearDown() override { std::filesystem::remove(path); }

    // The test name keeps the fixture's tests out of each other's file. current_test_info() is
    // null outside a running test, so the fixture can only be built by the test framework.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("gameserver-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                                                  + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".toml");
};

TEST_F(ConfigFile, ReadsEverySectionOverTheDefaults)
{
    std::string error;
    // Key and field names differ: gateway_address under [sms] lands in smsGatewayAddress, and
    // enabled under [development] in developmentMode. The numbers are all different, so two
    // swapped fields would show. demo_chips is read even though development mode is off.
    auto config = gameserver::ServerConfig::FromTomlFile(Write(R"(
[server]
host = "0.0.0.0"
port = 9090
public_base_address = "https://games.example.com/api/"
threads = 4
max_body_bytes = 2048
[auth]
login_credential = "app:s3cret"
require_token = false
require_otp = false
password_memlimit = 8192
max_sessions = 3
login_first_wait_seconds = 10
[sms]
gateway_address = "https://sms.example.com/send"
[development]
enabled = false
demo_chips = 5
)"),
                                                          error);
    // Stops the test here on failure, because the lines below dereference config.
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->host, "0.0.0.0");
    EXPECT_EQ(config->port, 9090);
    EXPECT_EQ(config->publicBaseAddress, "https://games.example.com/api/");
    EXPECT_EQ(config->threads, 4);
    EXPECT_EQ(config->maxBodyBytes, 2048u);
    EXPECT_EQ(config->loginCredential, "app:s3cret");
    EXPECT_FALSE(config->requireToken);
    EXPECT_FALSE(config->requireOtp);
    EXPECT_EQ(config->passwordMemLimit, 8192u);
    EXPECT_FALSE(config->developmentMode);
    EXPECT_EQ(config->demoChips, 5);
    EXPECT_EQ(config->maxSessions, 3);
    EXPECT_EQ(config->loginFirstWaitSeconds, 10);
    EXPECT_EQ(config->smsGatewayAddress, "https://sms.example.com/send");
    EXPECT_FALSE(config->otpInReply) << "unset keys keep their defaults";
    EXPECT_EQ(config->passwordMinLength, 8);
    // Compared with a fresh config instead of a literal, so a changed default does not break the
    // test.
    EXPECT_EQ(config->dataDir, gameserver::ServerConfig{}.dataDir);

    gameserver::ServerConfig defaults;
    defaults.port = 8080;
    // The third argument replaces the built-in starting values: the file sets only require_otp, so
    // port 8080 must come through from the passed config.
    auto overDefaults = gameserver::ServerConfig::FromTomlFile(Write("[auth]\nrequire_otp = true\n"), error, defaults);
    ASSERT_TRUE(overDefaults) << error;
    EXPECT_EQ(overDefaults->port, 8080);
    // The first parse read a different credential, so this also shows that nothing carries over
    // from one call to the next.
    EXPECT_EQ(overDefaults->loginCredential, gameserver::kDevelopmentLoginCredential);
}

TEST_F(ConfigFile, RefusesWhatItCannotUse)
{
    // The second field is a part of the expected message, not the whole of it.
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Unknown keys are named as section.key, and an unknown section has nothing before its dot.
    // Values are not converted: quoted "80" is no number, 1 is no boolean and an unquoted phone
    // number is no text. 70000 is a whole number but above 65535, the highest port. The last text
    // is broken TOML, where the message gives the line.
    const Case cases[] = {
        {"[server]\nprot = 1\n", "unknown setting server.prot"},
        {"[sever]\n", "unknown setting .sever"},
        {"[server]\nport = \"80\"\n", "server.port must be a whole number"},
        {"[server]\nport = 70000\n", "server.port is out of range"},
        {"[auth]\nrequire_otp = 1\n", "auth.require_otp must be true or false"},
        {"[development]\ndemo_phone = 9000000001\n", "development.demo_phone must be text"},
        {"[server\nport = 1\n", "line 1"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(gameserver::ServerConfig::FromTomlFile(Write(c.text), error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " gave: " << error;
    }
    std::string error;
    // A file that does not exist fails like bad text does: no config, and some message.
    EXPECT_FALSE(gameserver::ServerConfig::FromTomlFile(path.string() + ".missing", error));
    EXPECT_FALSE(error.empty());
}

TEST(ConfigExample, ShippedExampleParsesToTheDefaults)
{
    // PROJECT_SOURCE_DIR must be defined as a string by the build, so the test finds the file from
    // any working directory.
    auto example = std::filesystem::path(PROJECT_SOURCE_DIR) / "server" / "gameserver.example.toml";
    std::string error;
    auto config = gameserver::ServerConfig::FromTomlFile(example.string(), error);
    ASSERT_TRUE(config) << error;
    gameserver::ServerConfig defaults;
    // Compared with a literal, so the example must give 8080 whatever port a default-built config
    // holds.
    EXPECT_EQ(config->port, 8080) << "the standalone binary's port";
    EXPECT_EQ(config->host, defaults.host);
    EXPECT_EQ(config->threads, defaults.threads);
    EXPECT_EQ(config->maxBodyBytes, defaults.maxBodyBytes);
    EXPECT_EQ(config->readTimeoutSeconds, defaults.readTimeoutSeconds);
    EXPECT_EQ(config->loginCredential, defaults.loginCredential);
    EXPECT_EQ(config->sessionTtlSeconds, defaults.sessionTtlSeconds);
    EXPECT_EQ(config->passwordOpsLimit, defaults.passwordOpsLimit);
    EXPECT_EQ(config->passwordMemLimit, defaults.passwordMemLimit);
    EXPECT_EQ(config->demoPhone, defaults.demoPhone);
    EXPECT_EQ(config->demoPassword, defaults.demoPassword);
    EXPECT_EQ(config->demoChips, defaults.demoChips);
    EXPECT_EQ(config->databaseUrl, "") << "SQLite stays the default";
}

TEST(EmbeddedServerStart, RefusesUnusableSettings)
{
    // The process id keeps test processes running side by side out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("gameserver-start-" + std::to_string(::getpid()));
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    struct Case {
        const char* what;
        void (*edit)(gameserver::ServerConfig&);
    };
    const Case cases[] = {
        {"an in-memory database", [](gameserver::ServerConfig& c) { c.databasePath = ":memory:"; }},
        {"no worker threads", [](gameserver::ServerConfig& c) { c.threads = 0; }},
        {"an empty login credential", [](gameserver::ServerConfig& c) { c.loginCredential.clear(); }},
        {"an address that is not local", [](gameserver::ServerConfig& c) { c.host = "192.0.2.1"; }},
    };
    for (const auto& c : cases) {
        gameserver::ServerConfig config;
        config.dataDir = folder.string();
        config.quiet = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8192;
        // Runs last, so the common settings above cannot overwrite the spoiled field.
        c.edit(config);
        EXPECT_FALSE(gameserver::EmbeddedServer::Start(config).has_value()) << c.what;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

TEST_F(ConfigFile, ReadsTheRoomLimitsAndRefusesUnknownRoomKeys)
{
    std::string error;
    auto config = gameserver::ServerConfig::FromTomlFile(Write(R"(
[rooms]
max_message_bytes = 2048
messages_per_second = 20
max_payload_values = 8
max_players = 4
)"),
                                                          error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->roomMaxMessageBytes, 2048u);
    EXPECT_EQ(config->roomMessagesPerSecond, 20);
    EXPECT_EQ(config->roomMaxPayloadValues, 8u);
    EXPECT_EQ(config->roomMaxPlayers, 4);
    // Uses the same file again, now with a single key that [rooms] does not have; one unknown key
    // is enough to refuse the whole file.
    EXPECT_FALSE(gameserver::ServerConfig::FromTomlFile(Write("[rooms]\nmax_room = 3\n"), error));
    EXPECT_NE(error.find("max_room"), std::string::npos) << error;
}

TEST_F(ConfigFile, ReadsTheTransportLimits)
{
    std::string error;
    // All twelve values differ, so a key read into the wrong field fails at least one check. The
    // body limit of 1000 and the upload limit of 2000 are separate settings.
    auto config = gameserver::ServerConfig::FromTomlFile(Write(R"(
[server]
io_threads = 3
max_header_bytes = 4096
max_body_bytes = 1000
max_upload_body_bytes = 2000
header_timeout_seconds = 7
read_timeout_seconds = 6
body_min_bytes_per_second = 500
keep_alive_max_count = 9
keep_alive_timeout_seconds = 11
max_connections = 300
max_connections_per_address = 30
retry_after_seconds = 2
)"),
                                                          error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->ioThreads, 3);
    EXPECT_EQ(config->maxHeaderBytes, 4096u);
    EXPECT_EQ(config->maxBodyBytes, 1000u);
    EXPECT_EQ(config->maxUploadBodyBytes, 2000u);
    EXPECT_EQ(config->headerTimeoutSeconds, 7);
    EXPECT_EQ(config->readTimeoutSeconds, 6);
    EXPECT_EQ(config->bodyMinBytesPerSecond, 500u);
    EXPECT_EQ(config->keepAliveMaxCount, 9u);
    EXPECT_EQ(config->keepAliveTimeoutSeconds, 11);
    EXPECT_EQ(config->maxConnections, 300u);
    EXPECT_EQ(config->maxConnectionsPerAddress, 30u);
    EXPECT_EQ(config->retryAfterSeconds, 2);

    // Covers the transport fields that ShippedExampleParsesToTheDefaults leaves out; a new default
    // for one of them needs the same change in the example file.
    auto example = gameserver::ServerConfig::FromTomlFile(
        (std::filesystem::path(PROJECT_SOURCE_DIR) / "server" / "gameserver.example.toml").string(), error);
    ASSERT_TRUE(example) << error;
    gameserver::ServerConfig defaults;
    EXPECT_EQ(example->ioThreads, defaults.ioThreads);
    EXPECT_EQ(example->maxHeaderBytes, defaults.maxHeaderBytes);
    EXPECT_EQ(example->maxUploadBodyBytes, defaults.maxUploadBodyBytes);
    EXPECT_EQ(example->headerTimeoutSeconds, defaults.headerTimeoutSeconds);
    EXPECT_EQ(example->bodyMinBytesPerSecond, defaults.bodyMinBytesPerSecond);
    EXPECT_EQ(example->keepAliveMaxCount, defaults.keepAliveMaxCount);
    EXPECT_EQ(example->keepAliveTimeoutSeconds, defaults.keepAliveTimeoutSeconds);
    EXPECT_EQ(example->maxConnections, defaults.maxConnections);
    EXPECT_EQ(example->maxConnectionsPerAddress, defaults.maxConnectionsPerAddress);
    EXPECT_EQ(example->retryAfterSeconds, defaults.retryAfterSeconds);
}

TEST(EmbeddedServerStart, RefusesUnusableTransportSettings)
{
    auto folder = std::filesystem::temp_directory_path() / ("gameserver-start-io-" + std::to_string(::getpid()));
    // The plus sign turns each lambda into a function pointer. Without it the three would have
    // different types and the list could not be deduced.
    for (auto edit : {+[](gameserver::ServerConfig& c) { c.ioThreads = 0; },
                      +[](gameserver::ServerConfig& c) { c.maxConnections = 0; },
                      +[](gameserver::ServerConfig& c) { c.maxConnectionsPerAddress = 0; }}) {
        gameserver::ServerConfig config;
        config.dataDir = folder.string();
        config.quiet = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8192;
        edit(config);
        EXPECT_FALSE(gameserver::EmbeddedServer::Start(config).has_value());
    }
    // Runs after the loop because all three attempts share the folder; it does nothing if the
    // folder was never created.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace servertest
