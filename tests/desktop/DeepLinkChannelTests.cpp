/*
 * Checks the local socket through which a second start of the app hands its link to the instance
 * already running. The listener creates the socket file and collects links when polled; a sender
 * connects, writes one link and waits for an answer. Because the sender blocks, the tests put it
 * in a thread or another process and keep polling the listener meanwhile. Other tests cover
 * leftover socket files, file permissions and peers that run as another user.
 */
#include "TestSupport.h"

#include "backend/desktop/DeepLinkChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using desktop::DeepLinkChannel;
using desktoptest::TempDir;

namespace {

struct LinkCase {
    std::string link;
    bool accepted;
};

class LinkValidationTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkValidationTest, OnlyOurSchemeWithinTheLengthLimit) {
    EXPECT_EQ(DeepLinkChannel::IsAcceptableLink(GetParam().link), GetParam().accepted) << GetParam().link;
}

INSTANTIATE_TEST_SUITE_P(Links, LinkValidationTest,
                         ::testing::Values(LinkCase{"tablestakes://payment?status=done", true},
                                           LinkCase{"TableStakes:back", true},
                                           LinkCase{"tablestakes:", false},
                                           LinkCase{"https://example.com/", false},
                                           LinkCase{"tablestakesx://a", false},
                                           LinkCase{"tablestakes://a\nb", false},
                                           LinkCase{"tablestakes://" + std::string(2034, 'a'), true},
                                           LinkCase{"tablestakes://" + std::string(2035, 'a'), false}));

// Runs the listener's frames while another party talks to it.
std::vector<std::string> PollWhile(DeepLinkChannel& channel, const std::function<bool()>& busy) {
    std::vector<std::string> links;
    // With a sleep of 1 ms per round the cap gives the other party at least 20 seconds, then ends
    // the wait even if it never finishes.
    for (int i = 0; i < 20000 && busy(); ++i) {
        for (auto& l : channel.Poll()) links.push_back(l);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A link can arrive between the last poll and the moment busy turns false, so one more poll
    // collects it.
    for (auto& l : channel.Poll()) links.push_back(l);
    return links;
}

TEST(DeepLinkChannel, SecondStartOfTheAppHandsItsLinkOverAndExits) {
    TempDir dir;
    // The path is built from the same directory that the child gets as XDG_RUNTIME_DIR below;
    // otherwise the two would not meet.
    std::string socketPath = DeepLinkChannel::SocketPath(dir.Path(), "unused");
    std::string error;
    auto channel = DeepLinkChannel::Listen(socketPath, error);
    ASSERT_NE(channel, nullptr) << error;
    struct stat st {};
    ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    desktoptest::RunResult run;
    // RunApp returns only after the child has exited, and the child needs an answer from this
    // listener, so it can't run on the polling thread.
    std::thread second([&] {
        run = desktoptest::RunApp({"--data-dir", dir / "data", "tablestakes://payment?t=42"},
                                  {{"XDG_RUNTIME_DIR", dir.Path()}, {"XDG_CONFIG_HOME", dir / "cfg"}}, "", 30);
    });
    // A thread can't be asked whether it has finished. A second thread therefore joins the first
    // and sets a flag that the polling loop can read; run is read only after that thread has been
    // joined too.
    std::atomic<bool> done = false;
    std::thread waiter([&] {
        second.join();
        done = true;
    });
    auto links = PollWhile(*channel, [&] { return !done.load(); });
    waiter.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(links, (std::vector<std::string>{"tablestakes://payment?t=42"}));
}

TEST(DeepLinkChannel, ListenerRefusesBadLinksAndASecondListener) {
    TempDir dir;
    std::string socketPath = dir / "links.sock";
    std::string error;
    auto channel = DeepLinkChannel::Listen(socketPath, error);
    ASSERT_NE(channel, nullptr) << error;
    // The first listener is still alive, so its socket must not be taken for a leftover and
    // replaced.
    EXPECT_EQ(DeepLinkChannel::Listen(socketPath, error), nullptr);
    EXPECT_NE(error.find("already running"), std::string::npos) << error;

    // One link has a foreign scheme; the other has the right scheme but, at 4014 characters, is
    // over the length limit. Both are given to Send as they are, and the answer has to be a
    // refusal.
    for (const std::string& bad : {std::string("https://evil.example/"), "tablestakes://" + std::string(4000, 'x')}) {
        DeepLinkChannel::SendResult result {};
        std::thread sender([&] { result = DeepLinkChannel::Send(socketPath, bad, 10000, error); });
        std::atomic<bool> done = false;
        std::thread waiter([&] {
            sender.join();
            done = true;
        });
        auto links = PollWhile(*channel, [&] { return !done.load(); });
        waiter.join();
        EXPECT_EQ(result, DeepLinkChannel::SendResult::Refused);
        EXPECT_TRUE(links.empty());
    }
}

TEST(DeepLinkChannel, StaleSocketIsReplacedAndMissingOneMeansNoListener) {
    TempDir dir;
    std::string socketPath = dir / "links.sock";
    std::string error;
    // No socket file exists yet, which is the plain case of no running instance.
    EXPECT_EQ(DeepLinkChannel::Send(socketPath, "tablestakes://a", 1000, error),
              DeepLinkChannel::SendResult::NoListener);

    // A crashed instance leaves its socket file behind.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    // bind creates the file with the mode left by the umask: 0777 without 0177 is 0600. With
    // looser rights Send would stop at the permission check and never reach the dead socket.
    mode_t old = umask(0177);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    umask(old);
    // Closing the descriptor doesn't remove the file, so connecting to it finds nobody listening.
    close(fd);
    EXPECT_EQ(DeepLinkChannel::Send(socketPath, "tablestakes://a", 1000, error),
              DeepLinkChannel::SendResult::NoListener);
    EXPECT_NE(DeepLinkChannel::Listen(socketPath, error), nullptr) << error;
}

TEST(DeepLinkChannel, SocketOpenToOthersOrOwnedByAnotherUserIsNotUsed) {
    TempDir dir;
    std::string socketPath = dir / "links.sock";
    std::string error;
    auto channel = DeepLinkChannel::Listen(socketPath, error);
    ASSERT_NE(channel, nullptr) << error;

    // The listener still runs, so the file's mode alone must make Send give up.
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    EXPECT_EQ(DeepLinkChannel::Send(socketPath, "tablestakes://a", 1000, error),
              DeepLinkChannel::SendResult::Unsafe);
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    // The mode is put back so that the next refusal can come only from the owner.
    ASSERT_EQ(chmod(socketPath.c_str(), 0600), 0);

    if (geteuid() != 0) GTEST_SKIP() << "handing the socket to another user needs root";
    ASSERT_EQ(chown(socketPath.c_str(), 4242, 4242), 0);
    EXPECT_EQ(DeepLinkChannel::Send(socketPath, "tablestakes://a", 1000, error),
              DeepLinkChannel::SendResult::Unsafe);
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    EXPECT_EQ(DeepLinkChannel::Listen(socketPath, error), nullptr);
}

} // namespace

namespace {

TEST(DeepLinkChannel, ListenerDropsAPeerOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "running a peer as another user needs root";
    TempDir dir;
    // The other user needs search permission on the directory to reach the socket inside it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    std::string socketPath = dir / "links.sock";
    std::string error;
    auto channel = DeepLinkChannel::Listen(socketPath, error);
    ASSERT_NE(channel, nullptr) << error;
    // Opened up so that the other user can connect at all; the uid check on
    // the connection is what must stop it.
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);

    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Exit codes 3 to 5 mark a failed setup step, 1 an accepted link and 0 the expected
        // result. _exit keeps the child from running the test program's exit handlers.
        if (setgid(4242) != 0 || setuid(4242) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
        const char link[] = "tablestakes://from-someone-else";
        if (write(fd, link, sizeof link - 1) < 0) _exit(5);
        // Closing just the write side marks the end of the link and leaves the socket open for
        // reading the answer.
        shutdown(fd, SHUT_WR);
        char answer = 0;
        // The answer '1' means accepted; a closed connection or any other byte counts as being
        // turned away.
        _exit(read(fd, &answer, 1) == 1 && answer == '1' ? 1 : 0);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    // waitpid gives 0 while the child runs. The call that finds it finished also fills in status
    // and ends the loop.
    auto links = PollWhile(*channel, [&] { return waitpid(pid, &status, WNOHANG) == 0; });
    // A status still at -1 means polling reached its cap before the child ended, so this call
    // waits for it.
    if (status == -1) waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the peer of another user was answered";
    EXPECT_TRUE(links.empty());
}

} // namespace
