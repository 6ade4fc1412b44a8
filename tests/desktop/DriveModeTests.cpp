/*
 * Runs the whole program without a window and steers it with text commands on standard input, then
 * reads one JSON object per line of output. All commands are handed over at the start and the
 * answers are examined after the program has ended, so an answer is found by the position of its
 * command. The helpers parse the lines and read fields so that a missing one shows up as a failed
 * check. One test covers the commands and their errors, the other covers screenshots.
 */
#include "TestSupport.h"

#include "platform/json/JsonValue.h"
#include "platform/picture/PictureCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using desktoptest::TempDir;
using platform::JsonValue;

namespace {

// A line that does not parse fails the test and is left out, which would shift every later index.
// The callers therefore check the number of lines before using any of them.
std::vector<JsonValue> Lines(const std::string& out) {
    std::vector<JsonValue> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        auto v = JsonValue::Parse(line);
        EXPECT_TRUE(v && v->IsObject()) << "not a JSON object: " << line;
        if (v) lines.push_back(*v);
    }
    return lines;
}

// A missing or non-boolean "ok" counts as false.
bool Ok(const JsonValue& v) {
    const JsonValue* ok = v.Find("ok");
    return ok && ok->IsBool() && ok->AsBool();
}

// Looks up a, or b inside a when b is given. A missing or non-string value comes back as
// "<missing>", so a comparison fails with readable text instead of following a null pointer.
std::string Str(const JsonValue& v, std::string_view a, std::string_view b = {}) {
    const JsonValue* x = v.Find(a);
    if (x && !b.empty()) x = x->Find(b);
    return x && x->IsString() ? x->AsString() : std::string("<missing>");
}

TEST(DriveMode, AnswersOneJsonObjectPerCommandAndFailuresAreErrorObjects) {
    TempDir dir;
    // The first command is answered in lines[0], the press on the missing button in lines[1], and
    // so on up to quit in lines[11]. A failed command does not stop the ones after it.
    const std::string commands =
        "tree Main/Loading/LoginPanel/LoginForm 1\n"
        "press Main/NoSuchButton\n"
        "press Main/Loading/LoginPanel/LoginForm/Login\n"
        "get Services/ErrorMessage/Text\n"
        "get Services/ErrorMessage\n"
        "advance 2\n"
        "get Services/ErrorMessage\n"
        "advance lots\n"
        "frobnicate now\n"
        "host\n"
        "type Main/Loading/LoginPanel/LoginForm/Login hello\n"
        "quit\n"
        "tree\n";  // after quit: never answered
    // The login form with empty fields: the press plays the click and shows
    // the error strip, which hides 2 s later.
    auto run = desktoptest::RunApp({"--headless", "--drive", "--data-dir", dir / "data"},
                                   {{"XDG_RUNTIME_DIR", dir.Path()}, {"XDG_CONFIG_HOME", dir / "cfg"}}, commands, 60);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto lines = Lines(run.out);
    // Thirteen commands are sent, but the one after quit gets no answer.
    ASSERT_EQ(lines.size(), 12u) << run.out;

    ASSERT_TRUE(Ok(lines[0]));
    // The depth of 1 given to tree is enough to list the form's direct children.
    const JsonValue* children = lines[0].Find("node")->Find("children");
    ASSERT_TRUE(children && children->IsArray());
    bool sawButton = false;
    for (const auto& c : children->AsArray())
        if (Str(c, "name") == "Login") {
            sawButton = true;
            EXPECT_TRUE(c.Find("interactable") && c.Find("interactable")->AsBool());
        }
    EXPECT_TRUE(sawButton) << lines[0].Dump();

    EXPECT_FALSE(Ok(lines[1]));
    // The error has to name the part of the path that was not found.
    EXPECT_NE(Str(lines[1], "error").find("NoSuchButton"), std::string::npos) << lines[1].Dump();

    EXPECT_TRUE(Ok(lines[2])) << lines[2].Dump();
    EXPECT_EQ(Str(lines[3], "node", "text"), "Enter Phone Number and Password");
    EXPECT_TRUE(lines[3].Find("node")->Find("activeInHierarchy")->AsBool());
    EXPECT_TRUE(lines[4].Find("node")->Find("active")->AsBool());

    ASSERT_TRUE(Ok(lines[5]));
    // Two seconds make 120 frames, so simulated time runs at 60 frames per second however long the
    // run really takes.
    EXPECT_EQ(lines[5].Find("frames")->AsInteger(), 120);
    EXPECT_FALSE(lines[6].Find("node")->Find("active")->AsBool()) << "the strip hides after its time";

    EXPECT_FALSE(Ok(lines[7]));
    EXPECT_FALSE(Ok(lines[8]));
    EXPECT_NE(Str(lines[8], "error").find("frobnicate"), std::string::npos);

    ASSERT_TRUE(Ok(lines[9]));
    EXPECT_TRUE(lines[9].Find("opened") && lines[9].Find("opened")->IsArray());
    EXPECT_EQ(Str(lines[9], "clipboard"), "");
    const JsonValue* sounds = lines[9].Find("sounds");
    // Exactly one sound: the press on the missing button must not add another.
    ASSERT_TRUE(sounds && sounds->IsArray() && sounds->AsArray().size() == 1) << lines[9].Dump();
    EXPECT_EQ(sounds->AsArray()[0].AsString(), "click") << "the button plays its sound";
    EXPECT_FALSE(Ok(lines[10])) << "typing into a button must fail";
    // quit is answered too, before the program ends.
    EXPECT_TRUE(Ok(lines[11]));
}

TEST(DriveMode, ScreenshotWritesTheCurrentFrameAsAPngAndKeepsTheScriptsServices) {
    TempDir dir;
    const std::string before = dir / "before.png", after = dir / "after.png";
    // One path is given bare and one in quotes, and both forms must work. The folder "missing" is
    // never created, so writing there fails, and the last screenshot has no path at all.
    const std::string commands = "screenshot " + before + "\n" +
                                 "press Main/Loading/LoginPanel/LoginForm/Login\n"
                                 "screenshot \"" + after + "\"\n" +
                                 "screenshot " + (dir / "missing/x.png") + "\n" +
                                 "screenshot\n"
                                 "host\n"
                                 "quit\n";
    auto run = desktoptest::RunApp({"--headless", "--drive", "--data-dir", dir / "data"},
                                   {{"XDG_RUNTIME_DIR", dir.Path()}, {"XDG_CONFIG_HOME", dir / "cfg"},
                                    {"SDL_AUDIODRIVER", "dummy"}},
                                   commands, 60);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 7u) << run.out;

    // Answers 0 and 2 are the two screenshots that should succeed; answer 1 belongs to the press
    // between them.
    for (int i : {0, 2}) {
        const std::string path = i == 0 ? before : after;
        ASSERT_TRUE(Ok(lines[i])) << lines[i].Dump();
        // The path in the answer comes back without the quotes used in the command.
        EXPECT_EQ(Str(lines[i], "path"), path);
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        auto picture = platform::DecodePicture(bytes, "shot");
        ASSERT_NE(picture, nullptr) << path;
        EXPECT_EQ(picture->Width(), 1280);
        EXPECT_EQ(picture->Height(), 720);
        // A drawn scene, not an empty clear: many colours across the frame.
        std::set<uint32_t> colours;
        // Sampling every 12th pixel gives 60 rows of 107 points, 6420 in all, which is enough to
        // tell a drawn scene from a blank one without reading the whole picture.
        for (int y = 0; y < 720; y += 12)
            for (int x = 0; x < 1280; x += 12) colours.insert(picture->PixelAt(x, y));
        EXPECT_GT(colours.size(), 8u) << path;
    }
    EXPECT_FALSE(Ok(lines[3])) << "an unwritable path is an error";
    EXPECT_NE(Str(lines[3], "error").find("x.png"), std::string::npos) << lines[3].Dump();
    EXPECT_FALSE(Ok(lines[4])) << "the path is required";

    ASSERT_TRUE(Ok(lines[5]));
    const JsonValue* sounds = lines[5].Find("sounds");
    // The press lies between two screenshots, so its click would be missing here if taking a
    // picture replaced or reset the recorded audio.
    ASSERT_TRUE(sounds && sounds->IsArray() && sounds->AsArray().size() == 1)
        << "the script's own audio stays in place around a screenshot: " << lines[5].Dump();
    EXPECT_EQ(sounds->AsArray()[0].AsString(), "click");
}

} // namespace
