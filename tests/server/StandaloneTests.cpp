/*
 * Runs the real gameserver program as a child process and checks what its console shows with and
 * without development mode. The child writes to a file in a folder made for the test; the
 * listening port is read from that file, and a code is then requested over HTTP. The process must
 * be stopped before the output is judged, so that nothing is still to be written.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "ServerHarness.h"

// POSIX leaves this declaration to the program. It hands the test's own environment to the child.
extern char** environ;

namespace servertest {
namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The gameserver binary on a free port with its console in a file.
struct Standalone {
    Standalone(const std::filesystem::path& folder, bool development) : console(folder / "console.txt")
    {
        // Found relative to the test binary: from build/tests/x the two parent steps give build,
        // then build/server/gameserver.
        auto binary = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "server" / "gameserver";
        std::vector<std::string> argv = {binary.string(), "--port", "0", "--data-dir", (folder / "data").string()};
        if (development)
            argv.push_back("--dev");
        // Pointers are taken only once argv is complete, since a later push_back could move the
        // strings.
        std::vector<char*> argp;
        for (auto& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Must follow the open: it copies descriptor 1, so errors land in the same file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const std::string marker = "listening on http://127.0.0.1:";
        // Waits at most about 10 seconds (500 times 20 ms). On failure port stays 0, which the
        // tests assert on, as a constructor cannot use ASSERT.
        for (int i = 0; i < 500 && pid > 0 && port == 0; ++i) {
            std::string text = ReadAll(console);
            if (auto at = text.find(marker); at != std::string::npos)
                port = static_cast<std::uint16_t>(std::stoi(text.substr(at + marker.size())));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Stops the server and returns everything it printed.
    std::string Stop()
    {
        // Waiting for the exit makes the file complete before it is read. Resetting pid lets the
        // destructor call this again without signalling a process id that may have been reused.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
        return ReadAll(console);
    }
    ~Standalone() { Stop(); }

    HttpReply SendCode(const std::string& phone) const
    {
        std::string body = "phone=" + phone;
        return SendRaw(port, "POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                             + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    std::filesystem::path console;
    pid_t pid = -1;
    std::uint16_t port = 0;
};

class StandaloneServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path()
               / ("gameserver-standalone-" + std::to_string(::getpid()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    // The server is a local of the test body, so it has already stopped when its folder is
    // removed.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(StandaloneServer, DevelopmentModePrintsEachCodeOnTheConsole)
{
    Standalone server(folder, true);
    ASSERT_NE(server.port, 0) << ReadAll(server.console);
    HttpReply reply = server.SendCode("9811199901");
    EXPECT_EQ(reply.json.value("status", ""), "success") << reply.body;
    // The default tells a missing field from an empty one: OTP must be present but blank.
    EXPECT_EQ(reply.json.value("OTP", "<none>"), "");
    std::string console = server.Stop();
    EXPECT_NE(console.find("demo player phone 9000000001"), std::string::npos) << console;
    const std::string line = "SMS to 98******01: Table Stakes: ";
    auto at = console.find(line);
    ASSERT_NE(at, std::string::npos) << console;
    // Skips the six characters of the code; " is your code" has 13.
    EXPECT_EQ(console.substr(at + line.size() + 6, 13), " is your code");
}

TEST_F(StandaloneServer, WithoutDevelopmentModeNoCodeIsShownAndNoDemoPlayerExists)
{
    Standalone server(folder, false);
    ASSERT_NE(server.port, 0) << ReadAll(server.console);
    HttpReply reply = server.SendCode("9811199902");
    EXPECT_EQ(reply.json.value("OTP", "<none>"), "") << reply.body;
    std::string console = server.Stop();
    // The SMS text starts with this, so its absence means that no code was printed.
    EXPECT_EQ(console.find("Table Stakes:"), std::string::npos) << console;
    EXPECT_EQ(console.find("demo1234"), std::string::npos) << console;
    EXPECT_NE(console.find("no SMS gateway is configured"), std::string::npos) << console;
}

}  // namespace
}  // namespace servertest
