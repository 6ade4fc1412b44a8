// Two copies of the app, each driven through its drive mode, meet at a rummy
// table dealt by the reference server and play it to a valid declaration.
// The server deals in a fixed order (development mode): the first seat holds
// the Kings of Spades and Diamonds and 4-5-6 of Spades, the second seat the
// King of Clubs. The first seat picks and throws back a card, the second
// throws the King of Clubs, the first takes it from the open pile, groups a
// set and a sequence, drops, and declares.

#include "TestSupport.h"

#include "gameserver/EmbeddedServer.h"
#include "platform/json/JsonValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using desktoptest::TempDir;
using platform::JsonValue;

namespace {

// One app in drive mode: a command out, one JSON line back.
class DrivenApp {
public:
    DrivenApp(const std::string& baseUrl, const std::string& dataDir, const std::string& runtimeDir) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
        std::vector<std::string> argv = {desktoptest::AppBinary(), "--headless", "--drive", "--base-url", baseUrl,
                                         "--data-dir", dataDir};
        std::vector<char*> argp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env.emplace_back(*e);
        env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::signal(SIGPIPE, SIG_IGN);
        if (posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~DrivenApp() {
        if (pid_ > 0) {
            Command("quit");
            int status = 0;
            for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
    }
    bool Running() const { return pid_ > 0; }

    JsonValue Command(const std::string& line) {
        std::string text = line + "\n";
        if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
        for (;;) {
            if (auto eol = buffer_.find('\n'); eol != std::string::npos) {
                std::string answer = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                return JsonValue::Parse(answer).value_or(JsonValue{});
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 30'000) <= 0) return {};
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    static bool Ok(const JsonValue& v) {
        const JsonValue* ok = v.Find("ok");
        return ok && ok->IsBool() && ok->AsBool();
    }
    bool Do(const std::string& line) { return Ok(Command(line)); }
    // A node field ("active", "text", "childCount"), or null.
    const JsonValue* Field(const std::string& path, const std::string& field) {
        last_ = Command("get " + path);
        const JsonValue* node = last_.Find("node");
        return node ? node->Find(field) : nullptr;
    }
    bool Active(const std::string& path) {
        const JsonValue* v = Field(path, "activeInHierarchy");
        return v && v->IsBool() && v->AsBool();
    }
    std::string Text(const std::string& path) {
        const JsonValue* v = Field(path, "text");
        return v && v->IsString() ? v->AsString() : "";
    }
    // The names of a node's children.
    std::vector<std::string> Children(const std::string& path) {
        std::vector<std::string> names;
        last_ = Command("tree " + path + " 1");
        const JsonValue* node = last_.Find("node");
        const JsonValue* children = node ? node->Find("children") : nullptr;
        if (children && children->IsArray())
            for (const auto& c : children->AsArray())
                if (const JsonValue* name = c.Find("name"); name && name->IsString()) names.push_back(name->AsString());
        return names;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    JsonValue last_;
};

// Frames of both apps with short real waits (the server answers over
// loopback) until `done`, for at most `seconds` of real time.
template <typename Done>
bool Until(std::vector<DrivenApp*> apps, Done done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        for (DrivenApp* app : apps) app->Command("advance 0.05");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The fixed deal of a table of two: 13 cards for each seat, the open card,
// then the closed pile from its top.
std::vector<int> FixedDeck() {
    const std::vector<int> first{52, 26, 43, 44, 45, 2, 22, 37, 3, 34, 12, 20, 5};  // KS KD 4S 5S 6S ...
    const std::vector<int> second{39, 1, 4, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17};    // KC ...
    std::vector<int> deck = first;
    deck.insert(deck.end(), second.begin(), second.end());
    for (int id = 1; id <= 52; ++id)
        if (std::find(deck.begin(), deck.end(), id) == deck.end()) deck.push_back(id);
    return deck;
}

const std::string kTable = "Rummy/RummyTable/";

TEST(RummyTwoApps, TwoAppsMeetAtADealtTableAndPlayItToAValidDeclaration) {
    TempDir dir;
    gameserver::ServerConfig config;
    config.dataDir = dir / "server";
    config.quiet = true;
    config.developmentMode = true;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8 * 1024;
    config.developmentRummyDeck = FixedDeck();
    auto server = gameserver::EmbeddedServer::Start(config);
    ASSERT_TRUE(server);
    const std::string base = server->BaseAddress();

    for (const char* run : {"ra", "rb"}) std::filesystem::create_directories(dir / run);
    DrivenApp first(base, dir / "a", dir / "ra"), second(base, dir / "b", dir / "rb");
    ASSERT_TRUE(first.Running() && second.Running());
    std::vector<DrivenApp*> both{&first, &second};
    for (DrivenApp* app : both) {
        ASSERT_TRUE(app->Do("settle 10"));
        ASSERT_TRUE(app->Do("type Main/Loading/LoginPanel/LoginForm/Phone 9000000001"));
        ASSERT_TRUE(app->Do("type Main/Loading/LoginPanel/LoginForm/Password demo1234"));
        ASSERT_TRUE(app->Do("press Main/Loading/LoginPanel/LoginForm/Login"));
        ASSERT_TRUE(app->Do("settle 10"));
        ASSERT_TRUE(app->Do("advance 6"));
        ASSERT_TRUE(app->Do("settle 10"));
    }
    // The first in the queue takes the first seat; a press outside the
    // room lobby only joins it, so press until the wait shows.
    for (DrivenApp* app : both) {
        ASSERT_TRUE(app->Do("press Main/Menu/GameRow/Rummy"));
        ASSERT_TRUE(Until({app}, [&] {
            app->Command("press Main/Menu/Game3/Panel/TwoPlayers");
            return app->Active("Main/Menu/RummyLoading") || app->Active("Rummy/RummyTable");
        }));
        // The request goes out on the app's next frames: before the other app asks.
        ASSERT_TRUE(app->Do("advance 0.3"));
    }
    ASSERT_TRUE(Until(both, [&] { return first.Active(kTable + "CardHolder") && second.Active(kTable + "CardHolder"); }));
    auto hand = [&](DrivenApp& app) { return app.Children(kTable + "CardHolder"); };
    ASSERT_TRUE(Until(both, [&] { return hand(first).size() == 13 && hand(second).size() == 13; }));
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has(hand(first), "Card-KS"));
    EXPECT_FALSE(has(hand(second), "Card-KS")) << "each app holds its own cards";
    EXPECT_TRUE(has(hand(second), "Card-KC"));
    const std::string myClock = kTable + "Seats/Seat0/TimerRing/ClockBadge";

    // First seat: a card from the closed pile, thrown back.
    ASSERT_TRUE(Until(both, [&] { return first.Active(myClock); })) << "the first seat's turn";
    ASSERT_TRUE(first.Do("press " + kTable + "ClosedPile/Stack2"));
    ASSERT_TRUE(Until(both, [&] { return hand(first).size() == 14; }));
    first.Do("advance 0.6");
    const std::string picked = hand(first).back();
    ASSERT_TRUE(first.Do("drag " + kTable + "CardHolder/" + picked + " " + kTable + "OpenPile"));

    // Second seat: a pick, then the King of Clubs goes to the open pile.
    ASSERT_TRUE(Until(both, [&] { return second.Active(myClock); })) << "the second seat's turn";
    ASSERT_TRUE(second.Do("press " + kTable + "PickCardBtn"));
    ASSERT_TRUE(Until(both, [&] { return hand(second).size() == 14; }));
    second.Do("advance 0.6");
    ASSERT_TRUE(second.Do("drag " + kTable + "CardHolder/Card-KC " + kTable + "OpenPile"));

    // First seat: the King of Clubs from the open pile.
    ASSERT_TRUE(Until(both, [&] { return first.Active(myClock); }));
    ASSERT_TRUE(Until(both, [&] { return has(first.Children(kTable + "OpenPile"), "Card-KC"); }));
    ASSERT_TRUE(first.Do("press " + kTable + "OpenPile/Card-KC"));
    ASSERT_TRUE(Until(both, [&] { return hand(first).size() == 14; }));
    first.Do("advance 0.6");
    for (const char* card : {"Card-KS", "Card-KD", "Card-KC"}) ASSERT_TRUE(first.Do("press " + kTable + "CardHolder/" + card));
    ASSERT_TRUE(first.Do("press " + kTable + "GroupBtn"));
    first.Do("advance 0.1");
    for (const char* card : {"Card-4S", "Card-5S", "Card-6S"}) ASSERT_TRUE(first.Do("press " + kTable + "CardHolder/" + card));
    ASSERT_TRUE(first.Do("press " + kTable + "GroupBtn"));
    first.Do("advance 0.1");
    EXPECT_EQ(first.Text(kTable + "SetCount"), "Set 1");
    EXPECT_EQ(first.Text(kTable + "SequenceCount"), "Sequence 1");
    ASSERT_TRUE(first.Do("drag " + kTable + "CardHolder/Card-2H " + kTable + "OpenPile"));
    ASSERT_TRUE(Until(both, [&] { return hand(first).size() == 13 + 2; })) << "13 cards and two separators";

    ASSERT_TRUE(first.Do("press " + kTable + "DeclareBtn"));
    EXPECT_EQ(first.Text(kTable + "DeclarePanel/Panel/Summary"), "This hand wins: one set and one sequence.");
    ASSERT_TRUE(first.Do("press " + kTable + "DeclarePanel/Panel/Confirm"));
    ASSERT_TRUE(Until(both, [&] { return first.Active(kTable + "WinPanel") && second.Active(kTable + "WinPanel"); }));
    EXPECT_EQ(first.Text(kTable + "WinPanel/Result"), "YOU WON!");
    EXPECT_EQ(second.Text(kTable + "WinPanel/Result"), "YOU LOSS!");
    EXPECT_EQ(second.Text(kTable + "WinPanel/Hands/Row1/Caption"), "0 points") << "the winner, as the other app sees it";
    // The winner's groups as the other app sees them: the sequence grouped
    // last stands first.
    EXPECT_TRUE(second.Active(kTable + "WinPanel/Hands/Row1/Group0/4S"));
    EXPECT_EQ(second.Text(kTable + "WinPanel/Hands/Row1/Group0/Verdict"), "Sequence");
    EXPECT_TRUE(second.Active(kTable + "WinPanel/Hands/Row1/Group1/KS"));
    EXPECT_EQ(second.Text(kTable + "WinPanel/Hands/Row1/Group1/Verdict"), "Set");
    if (const char* keep = std::getenv("RUMMY_TWO_APPS_SCREENSHOT")) second.Do(std::string("screenshot ") + keep);
    server->Stop();
}

} // namespace
