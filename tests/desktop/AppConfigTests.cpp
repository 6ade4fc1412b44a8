/*
 * Checks how settings are merged from defaults, a TOML file and command-line flags, and which
 * values are refused. The fixture points the home and XDG folders into a temporary directory, so a
 * file written there under config/tablestakes is what Load finds by default. Load takes only the
 * arguments after the program name. Success is seen as a config in the outcome; refusal leaves the
 * config empty and gives exit code 2 with a message.
 */
#include "TestSupport.h"

#include "app/AppConfig.h"
#include "gameserver/ServerConfig.h"

#include <gtest/gtest.h>

#include <filesystem>

using desktoptest::TempDir;

namespace {

struct ConfigFixture : ::testing::Test {
    TempDir dir;
    AppEnvironment env;

    // Without these overrides the result could depend on the settings of whoever runs the tests.
    ConfigFixture() {
        env.home = dir / "home";
        env.xdgConfigHome = dir / "config";
        env.xdgDataHome = dir / "share";
        env.xdgRuntimeDir = dir / "run";
    }

    // The program name goes in front because argv[0] is not a setting. argv holds pointers into
    // the strings of args, so args must not change once the loop has started.
    AppConfigOutcome Load(std::vector<std::string> args) {
        args.insert(args.begin(), "app");
        std::vector<const char*> argv;
        for (auto& a : args) argv.push_back(a.c_str());
        return AppConfig::Load(static_cast<int>(argv.size()), argv.data(), env);
    }
};

TEST_F(ConfigFixture, DefaultsUseTheEmbeddedServerAndTheUsersFolders) {
    auto out = Load({});
    ASSERT_TRUE(out.config) << out.message;
    // An empty address is how the config says that no outside server was chosen.
    EXPECT_EQ(out.config->baseUrl, "");
    EXPECT_EQ(out.config->loginCredential, gameserver::kDevelopmentLoginCredential);
    EXPECT_EQ(out.config->dataDir, dir / "share/tablestakes");
    EXPECT_EQ(out.config->runtimeDir, dir / "run");
    EXPECT_EQ(out.config->width, 1280);
    EXPECT_EQ(out.config->scene, "Main");
}

TEST_F(ConfigFixture, FlagsOverrideTheFileAndTheFileOverridesDefaults) {
    std::filesystem::create_directories(dir / "config/tablestakes");
    dir.Write("config/tablestakes/client.toml",
              "base_url = \"https://games.example.com/api\"\n"
              "login_credential = \"shop:filesecret\"\n"
              "width = 800\nheight = 600\nvariant = 1\n"
              "[rooms]\napp_id = \"file-app\"\nregion = \"eu\"\n");
    auto fromFile = Load({});
    ASSERT_TRUE(fromFile.config) << fromFile.message;
    // The file gives the address without a final slash and Load adds it: ".../api" becomes
    // ".../api/". The address passed as a flag below already ends in one and stays as it is.
    EXPECT_EQ(fromFile.config->baseUrl, "https://games.example.com/api/");
    EXPECT_EQ(fromFile.config->loginCredential, "shop:filesecret");
    EXPECT_EQ(fromFile.config->width, 800);
    EXPECT_EQ(fromFile.config->variant, 1);
    EXPECT_EQ(fromFile.config->roomsAppId, "file-app");
    EXPECT_EQ(fromFile.config->roomsRegion, "eu");

    // Width goes from 800 to 1024, while height keeps the file's 600 because no flag names it.
    // Variant 0 has to replace the file's 1, so a zero flag must count as given rather than as
    // absent.
    auto flags = Load({"--width", "1024", "--base-url", "http://127.0.0.1:9000/", "--variant", "0",
                       "--rooms-region", "asia"});
    ASSERT_TRUE(flags.config) << flags.message;
    EXPECT_EQ(flags.config->width, 1024);
    EXPECT_EQ(flags.config->height, 600);
    EXPECT_EQ(flags.config->baseUrl, "http://127.0.0.1:9000/");
    EXPECT_EQ(flags.config->variant, 0);
    EXPECT_EQ(flags.config->roomsAppId, "file-app");
    EXPECT_EQ(flags.config->roomsRegion, "asia");

    // --config names another file, which replaces the default one.
    dir.Write("other.toml", "width = 1500\n");
    // The default file still exists here with its own base_url. The empty baseUrl below shows that
    // the two files are not merged.
    auto other = Load({"--config", dir / "other.toml"});
    ASSERT_TRUE(other.config) << other.message;
    EXPECT_EQ(other.config->width, 1500);
    EXPECT_EQ(other.config->baseUrl, "");
}

// One address and whether Load should take it.
struct BaseCase {
    const char* url;
    bool accepted;
};

class BaseUrlTest : public ConfigFixture, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(BaseUrlTest, PlainHttpOnlyForLoopback) {
    // The address arrives as a flag, yet the message must name the setting as base_url, the key
    // used in the file.
    auto out = Load({"--base-url", GetParam().url});
    EXPECT_EQ(out.config.has_value(), GetParam().accepted) << GetParam().url << ": " << out.message;
    if (!GetParam().accepted) {
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.message.find("base_url"), std::string::npos) << out.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, BaseUrlTest,
                         ::testing::Values(BaseCase{"https://games.example.com/", true},
                                           BaseCase{"http://127.0.0.1:8080/", true},
                                           BaseCase{"http://127.200.3.4/", true},
                                           BaseCase{"http://localhost:8080/", true},
                                           BaseCase{"http://[::1]:8080/", true},
                                           BaseCase{"http://games.example.com/", false},
                                           BaseCase{"http://192.168.1.5/", false},
                                           BaseCase{"http://127.0.0.1.evil.example/", false},
                                           BaseCase{"http://localhost.evil.example/", false},
                                           BaseCase{"http://127.0.0.1@evil.example/", false},
                                           BaseCase{"ftp://games.example.com/", false},
                                           BaseCase{"https:///nohost", false}));

// A bad setup, given as flags, as file content or both; the text in what only labels a failed
// check.
struct BadCase {
    const char* what;
    std::vector<std::string> args;
    const char* file;  // client.toml content, or null
};

class BadConfigTest : public ConfigFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadConfigTest, EndsWithExitCodeTwo) {
    // With a null file nothing is written, so Load sees the arguments alone.
    if (GetParam().file) {
        std::filesystem::create_directories(dir / "config/tablestakes");
        dir.Write("config/tablestakes/client.toml", GetParam().file);
    }
    auto out = Load(GetParam().args);
    EXPECT_FALSE(out.config) << GetParam().what;
    EXPECT_EQ(out.exitCode, 2) << GetParam().what;
    EXPECT_FALSE(out.message.empty());
}

// Each case should fail for one reason. The non-hex key is a full 64 characters with only its
// first two invalid, so its length cannot be the cause; the short key is valid hex but has just 8
// digits. Misspelt keys such as base_ulr are errors rather than being ignored, both at the top
// level and inside [rooms].
INSTANTIATE_TEST_SUITE_P(
    Settings, BadConfigTest,
    ::testing::Values(BadCase{"http in the file", {}, "base_url = \"http://games.example.com/\"\n"},
                      BadCase{"unknown key", {}, "base_ulr = \"https://a.example/\"\n"},
                      BadCase{"unknown rooms key", {}, "[rooms]\nappid = \"x\"\n"},
                      BadCase{"wrong type", {}, "width = \"wide\"\n"},
                      BadCase{"broken toml", {}, "width = = 3\n"},
                      BadCase{"missing named file", {"--config", "/nonexistent/client.toml"}, nullptr},
                      BadCase{"credential without secret", {"--login-credential", "justname"}, nullptr},
                      BadCase{"short epoch key", {"--epoch-public-key", "ee2079b4"}, nullptr},
                      BadCase{"epoch key not hex", {}, "epoch_public_key = \"zz2079b41b3b945630ce23485a72022c30636904dd1dea7d383eb40a07f41021\"\n"},
                      BadCase{"variant 2", {"--variant", "2"}, nullptr},
                      BadCase{"tiny window", {"--width", "10"}, nullptr},
                      BadCase{"drive without headless", {"--drive"}, nullptr},
                      BadCase{"offscreen and headless", {"--offscreen", "--headless"}, nullptr},
                      BadCase{"serve-lan with a server of its own", {"--serve-lan", "--base-url", "https://a.example/"}, nullptr},
                      BadCase{"foreign link", {"https://evil.example/"}, nullptr},
                      BadCase{"unknown flag", {"--frobnicate"}, nullptr}));

} // namespace
