/*
 * Drives the real app binary as a child process over pipes, registering a new player and then
 * checking where the SMS code, password and session token end up. DriveSession writes one command
 * line to the child's standard input and waits for one JSON line on its standard output, while
 * standard error goes to a file. The small helpers read fields out of those replies. The test
 * needs its steps in this order, because the code read from the banner is typed into the form, and
 * the message, code and token it collects are searched for on disk at the end.
 */
#include "TestSupport.h"

#include "platform/json/JsonValue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <optional>

extern char** environ;

using platform::JsonValue;

namespace {

// The app in drive mode as a player at the keyboard: one command, then its
// answer, so later commands can use what the window showed.
class DriveSession {
public:
    DriveSession(const std::vector<std::string>& args, const std::string& errPath) {
        int in[2], out[2];
        // An early return leaves pid_ at -1, so Started() reports false. O_CLOEXEC keeps the raw
        // pipe ends out of the child; only the copies made by adddup2 survive the exec.
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
        std::vector<std::string> argv = {desktoptest::AppBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        // These pointers refer into the strings of argv, so argv must not change between here and
        // the spawn. The list has to end in a null pointer.
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends are closed here so that a read on fromApp_ reports end of file once the
        // app exits, rather than waiting on a writer held by this process.
        close(in[0]);
        close(out[1]);
        toApp_ = in[1];
        fromApp_ = out[0];
        // With SIGPIPE ignored, writing to an app that has already exited makes write fail, and
        // Send returns nothing, instead of the signal ending the whole test process.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~DriveSession() {
        // Closing the pipe gives the app end of input before the wait begins.
        if (toApp_ >= 0) close(toApp_);
        if (fromApp_ >= 0) close(fromApp_);
        if (pid_ > 0) {
            int status = 0;
            // Polls up to 100 times, 50 ms apart, so about 5 seconds. If the loop reaps the child,
            // the waitpid below returns -1 rather than 0 and the kill is skipped; 0 means it still
            // runs.
            for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50'000);
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
    }

    bool Started() const { return pid_ > 0; }

    // Sends one command and returns its answer (nothing after 60 s).
    std::optional<JsonValue> Send(const std::string& command) {
        std::string line = command + "\n";
        if (write(toApp_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return std::nullopt;
        // The deadline covers the whole answer: each pass polls only for the time left, so an
        // answer arriving in pieces cannot extend the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (buffer_.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{fromApp_, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = read(fromApp_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        auto end = buffer_.find('\n');
        std::string answer = buffer_.substr(0, end);
        // Bytes after the newline stay in the buffer and begin the next answer.
        buffer_.erase(0, end + 1);
        return JsonValue::Parse(answer);
    }

private:
    pid_t pid_ = -1;
    int toApp_ = -1, fromApp_ = -1;
    std::string buffer_;
};

// No answer, a missing "ok" or one that is not a boolean all count as failure.
bool Ok(const std::optional<JsonValue>& v) {
    const JsonValue* ok = v ? v->Find("ok") : nullptr;
    return ok && ok->IsBool() && ok->AsBool();
}

std::string NodeText(const std::optional<JsonValue>& v) {
    const JsonValue* node = v ? v->Find("node") : nullptr;
    const JsonValue* text = node ? node->Find("text") : nullptr;
    return text && text->IsString() ? text->AsString() : std::string();
}

// A missing answer or node reads as inactive, the same as a node that is there but hidden.
bool NodeActive(const std::optional<JsonValue>& v) {
    const JsonValue* node = v ? v->Find("node") : nullptr;
    const JsonValue* active = node ? node->Find("activeInHierarchy") : nullptr;
    return active && active->IsBool() && active->AsBool();
}

} // namespace

// A new player on the embedded server: the code reaches them only as the
// window's SMS banner (and the terminal), never in a reply the app keeps.
TEST(FirstRun, RegistersANewPhoneWithTheCodeFromTheBannerAndReachesTheLobby) {
    desktoptest::TempDir dir;
    // Must come before the session starts, since the child is given this process's environment at
    // spawn.
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    DriveSession app({"--headless", "--drive", "--data-dir", dir / "data"}, dir / "stderr.txt");
    ASSERT_TRUE(app.Started());
    const std::string form = "Main/Loading/Register/Panel/";
    ASSERT_TRUE(Ok(app.Send("press Main/Loading/LoginPanel/LoginForm/Register")));
    ASSERT_TRUE(Ok(app.Send("type " + form + "Name Asha")));
    ASSERT_TRUE(Ok(app.Send("type " + form + "Phone 9123456711")));
    ASSERT_TRUE(Ok(app.Send("press " + form + "GetCode")));
    ASSERT_TRUE(Ok(app.Send("settle")));
    ASSERT_TRUE(Ok(app.Send("advance 0.1")));

    auto banner = app.Send("get SmsBanner/Banner/Text");
    ASSERT_TRUE(NodeActive(banner)) << "the banner shows the SMS";
    std::string message = NodeText(banner);
    const std::string prefix = "Table Stakes: ";
    // rfind with position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    std::string code = message.substr(prefix.size(), 6);
    // Rebuilding the whole message pins the code to exactly six characters: a shorter or longer
    // one would shift the text after it and fail the comparison.
    EXPECT_EQ(message, prefix + code + " is your code");

    ASSERT_TRUE(Ok(app.Send("type " + form + "Code " + code)));
    ASSERT_TRUE(Ok(app.Send("type " + form + "Password Kq7!mZp2x")));
    ASSERT_TRUE(Ok(app.Send("press " + form + "Submit")));
    ASSERT_TRUE(Ok(app.Send("settle")));
    ASSERT_TRUE(Ok(app.Send("advance 6")));
    ASSERT_TRUE(Ok(app.Send("settle")));
    EXPECT_TRUE(NodeActive(app.Send("get Main/Menu"))) << "the lobby is open";
    EXPECT_FALSE(NodeActive(app.Send("get Main/Loading"))) << "the login gate is gone";
    EXPECT_FALSE(NodeActive(app.Send("get SmsBanner/Banner"))) << "the banner goes after a few seconds";
    ASSERT_TRUE(Ok(app.Send("quit")));
    std::ifstream terminal(dir / "stderr.txt");
    std::string printed((std::istreambuf_iterator<char>(terminal)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find(message + "\n"), std::string::npos) << "the terminal shows the same line";

    // The session token lives in the owner-only credential store and nowhere
    // else, and the password nowhere at all: not in the preferences, the
    // server's files, the terminal or the logs.
    const std::string password = "Kq7!mZp2x";
    // The password constant above has to match the one typed into the form, or the searches below
    // would look for text that was never entered.
    std::filesystem::path data = dir / "data";
    std::filesystem::path credentials = data / "credentials";
    std::ifstream stored(credentials);
    std::string credentialText((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(credentialText.find(password), std::string::npos) << "no keyring answers here: the password is not stored";
    auto tokenAt = credentialText.find("Session_token");
    ASSERT_NE(tokenAt, std::string::npos);
    std::string token;
    // Finds the first run of 64 lowercase hex characters from the key name on; any other character
    // restarts the run. The "e" in "Session" is collected, for example, then dropped at the "s"
    // that follows.
    for (size_t i = tokenAt; i < credentialText.size() && token.size() < 64; ++i) {
        char c = credentialText[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) token.push_back(c);
        else if (!token.empty()) token.clear();
    }
    ASSERT_EQ(token.size(), 64u) << "a session token is stored";
    // perms::all also covers the set-id and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(std::filesystem::status(credentials).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(printed.find(password), std::string::npos) << "the terminal shows the password";
    EXPECT_EQ(printed.find(token), std::string::npos) << "the terminal shows the token";
    int scanned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        // The credential store is skipped because it is the one file where the token is expected.
        if (!entry.is_regular_file() || entry.path() == credentials) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        // Binary reading into a std::string keeps zero bytes, so database files are searched to
        // their end.
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ++scanned;
        EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(code), std::string::npos) << entry.path();
    }
    EXPECT_GT(scanned, 2) << "the preferences and the server's database were looked at";
}
