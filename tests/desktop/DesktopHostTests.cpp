/*
 * Tests what the desktop host does for the game outside its own window: opening web addresses,
 * sharing text, giving a device id and letting the user pick a picture. Most tests use a recording
 * spawner, which keeps the argument lists of started programs for checking, and an in-memory
 * clipboard. Results of child processes arrive only while Poll is called, so the tests that wait
 * for one poll in a loop with a time limit. The last test runs a real script through PosixSpawner.
 */
#include "TestSupport.h"

#include "backend/desktop/DesktopHost.h"
#include "backend/desktop/PosixSpawner.h"
#include "platform/ui/MemoryClipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using desktop::DesktopHost;
using desktop::DesktopHostSettings;
using desktoptest::RecordingSpawner;
using desktoptest::TempDir;

namespace {

struct HostFixture : ::testing::Test {
    TempDir dir;
    RecordingSpawner spawner;
    platform::MemoryClipboard clipboard;
    // Counts the onCopiedForShare calls, to tell a share that went to the clipboard from one that
    // opened an address.
    int copies = 0;

    // Every call builds a new host over the same folder, spawner and clipboard, so a second call
    // acts like a restart of the program. The copy callback captures the fixture, which therefore
    // has to outlive the host.
    std::unique_ptr<DesktopHost> MakeHost() {
        DesktopHostSettings s;
        s.dataDir = dir / "data";
        s.machineIdPath = dir / "machine-id";
        s.clipboard = &clipboard;
        s.onCopiedForShare = [this] { ++copies; };
        // Stands in for a real decoder. The picture's width is the number of bytes received, so a
        // test can read from it whether the whole file arrived.
        s.decodePicture = [](const std::vector<uint8_t>& bytes, const std::string& name) {
            auto p = std::make_shared<platform::Picture>(static_cast<int>(bytes.size()), 1, name);
            return platform::PictureRef(p);
        };
        return std::make_unique<DesktopHost>(std::move(s), spawner);
    }
};

struct UrlCase {
    const char* url;
    bool opens;
};

class OpenUrlTest : public HostFixture, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, OnlyHttpAndHttpsReachTheBrowser) {
    auto host = MakeHost();
    const UrlCase& c = GetParam();
    EXPECT_EQ(host->OpenUrl(c.url), c.opens);
    if (c.opens) {
        // The address must be one separate argument, equal to the input, with no shell command
        // line built around it.
        ASSERT_EQ(spawner.started.size(), 1u);
        EXPECT_EQ(spawner.started[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
        EXPECT_TRUE(spawner.started.empty()) << "started something for " << c.url;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, OpenUrlTest,
                         ::testing::Values(UrlCase{"https://pay.example.com/?userid=1&chip_id=2", true},
                                           UrlCase{"HTTP://127.0.0.1:8080/x", true},
                                           UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"file:///etc/passwd", false},
                                           UrlCase{"data:text/html,<b>x</b>", false},
                                           UrlCase{"-x", false},
                                           UrlCase{"--help", false},
                                           UrlCase{"https://", false},
                                           UrlCase{"http:///etc/passwd", false},
                                           UrlCase{"https://a.example/\n--x", false},
                                           UrlCase{"", false}));

TEST_F(HostFixture, NamedShareOpensTheTargetsWebAddressAndTheChooserCopies) {
    auto host = MakeHost();
    // The text becomes a query value, so a space turns into %20, & into %26 and % into %25. A bare
    // & would end the text parameter after "Join me ".
    host->ShareText("Join me & win 100%", "Invite", "whatsapp");
    ASSERT_EQ(spawner.started.size(), 1u);
    EXPECT_EQ(spawner.started[0][1], "https://wa.me/?text=Join%20me%20%26%20win%20100%25");
    EXPECT_EQ(clipboard.GetText(), "");

    host->ShareText("code ABC", "Invite", "");
    EXPECT_EQ(clipboard.GetText(), "code ABC");
    EXPECT_EQ(copies, 1);
    // Still the one start from the named share: an empty target copies and launches nothing.
    EXPECT_EQ(spawner.started.size(), 1u);

    // A target we have no web address for falls back to the chooser.
    host->ShareText("other", "Invite", "carrier-pigeon");
    EXPECT_EQ(clipboard.GetText(), "other");
    EXPECT_EQ(spawner.started.size(), 1u);
}

TEST_F(HostFixture, DeviceIdIsTheTrimmedMachineIdElseAStoredRandomId) {
    dir.Write("machine-id", "  4c4c4544004a3510804bc4c04f4e4d32\n");
    EXPECT_EQ(MakeHost()->DeviceId(), "4c4c4544004a3510804bc4c04f4e4d32");

    // A file holding only white space counts as having no id, so the host makes one of 32
    // characters and keeps it under the data folder.
    dir.Write("machine-id", "\n");
    std::string first = MakeHost()->DeviceId();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(MakeHost()->DeviceId(), first) << "the fallback id must survive a restart";
    struct stat st {};
    ASSERT_EQ(stat((dir / "data/device-id").c_str(), &st), 0);
    // Masking with 0777 leaves the permission bits: the owner may read and write, others have no
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HostFixture, PickerWithoutZenityAnswersNullAtOnce) {
    auto host = MakeHost();
    bool called = false;
    // Starts as a real picture, so the null check below proves that the callback passed null and
    // not that the variable was never set.
    platform::PictureRef got = std::make_shared<platform::Picture>(1, 1);
    host->PickPicture("Screenshot", [&](platform::PictureRef p) {
        called = true;
        got = p;
    });
    // Poll is never called here, so the answer has to come before PickPicture returns.
    EXPECT_TRUE(called);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(spawner.started.empty());
}

struct PickCase {
    const char* name;
    std::string content;
    bool picture;
};

class PickerTest : public HostFixture, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickerTest, ChosenFileIsDecodedOnlyWhenPngOrJpeg) {
    const PickCase& c = GetParam();
    dir.Write(c.name, c.content);
    // Marks the chooser program as installed; without it the pick would end at once with null.
    spawner.programs["zenity"] = true;
    // The chooser prints the chosen path; printf stands in for it.
    spawner.outputCommand = {"printf", "%s\\n", (dir / c.name)};
    auto host = MakeHost();
    int calls = 0;
    platform::PictureRef got;
    host->PickPicture("Pick a screenshot", [&](platform::PictureRef p) {
        ++calls;
        got = p;
    });
    ASSERT_EQ(spawner.started.size(), 1u);
    EXPECT_EQ(spawner.started[0][0], "zenity");
    EXPECT_EQ(spawner.started[0][2], "--title=Pick a screenshot");
    // A real child process: bounded wait, one poll per simulated frame.
    for (int i = 0; i < 5000 && calls == 0; ++i) {
        host->Poll();
        if (calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(calls, 1);
    if (c.picture) {
        ASSERT_NE(got, nullptr);
        // The decoder above makes the width equal to the byte count, 13 for a.png and 9 for b.jpg.
        EXPECT_EQ(got->Width(), static_cast<int>(c.content.size()));
    } else {
        EXPECT_EQ(got, nullptr);
    }
}

// The content decides, not the name: c.png starts with a GIF header and gives null. An empty file
// must also give null rather than fail.
INSTANTIATE_TEST_SUITE_P(Files, PickerTest,
                         ::testing::Values(PickCase{"a.png", std::string("\x89PNG\r\n\x1a\n rest", 13), true},
                                           PickCase{"b.jpg", std::string("\xff\xd8\xff\xe0 jfif", 9), true},
                                           PickCase{"c.png", "GIF89a not really", false},
                                           PickCase{"d.txt", "", false}));

} // namespace

// A browser opener that ends with a failure (no browser, or one that would
// not start) is reported with its address; one that succeeds is not.
TEST(DesktopHostOpener, AFailedOpenerIsReportedWithItsAddress) {
    TempDir dir;
    const std::string bin = dir / "bin";
    ::mkdir(bin.c_str(), 0700);
    // The script exits with 4 when its first argument contains "fail" and with 0 otherwise, so the
    // address alone decides the outcome.
    dir.Write("bin/xdg-open", "#!/bin/sh\ncase \"$1\" in *fail*) exit 4;; esac\nexit 0\n");
    ::chmod((bin + "/xdg-open").c_str(), 0700);
    const char* oldPath = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer hold the old value once
    // setenv has run.
    std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin + ":" + saved).c_str(), 1);
    {
        // Declared before the host, which keeps using it, so the host is destroyed first.
        desktop::PosixSpawner spawner;
        DesktopHostSettings s;
        s.dataDir = dir / "data";
        DesktopHost host(std::move(s), spawner);
        std::vector<std::string> failed;
        host.openUrlFailed.Subscribe([&](std::string url) { failed.push_back(url); });
        // Both calls return true, since that only says the opener was started; its exit code is
        // known later, through Poll.
        EXPECT_TRUE(host.OpenUrl("http://127.0.0.1:1/works"));
        EXPECT_TRUE(host.OpenUrl("http://127.0.0.1:1/fail"));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (failed.empty() && std::chrono::steady_clock::now() < deadline) {
            host.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Leaves time for a wrong report about the working address to turn up as well, before the
        // list is compared.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        host.Poll();
        EXPECT_EQ(failed, std::vector<std::string>{"http://127.0.0.1:1/fail"});
    }
    ::setenv("PATH", saved.c_str(), 1);
}
