#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using desktoptest::TempDir;

namespace {

// A window needs a display: without one the app says so in one line, names
// the offscreen ways to run, and ends with its own code before opening
// anything (no driver or sound noise on the terminal).
TEST(FrontEnd, WithoutADisplayTheAppSaysSoOnceAndExits) {
    TempDir dir;
    auto run = desktoptest::RunApp({"--data-dir", dir / "data", "--base-url", "http://127.0.0.1:9/"},
                                   {{"DISPLAY", ""},
                                    {"WAYLAND_DISPLAY", ""},
                                    {"SDL_VIDEODRIVER", ""},
                                    {"XDG_RUNTIME_DIR", dir.Path()},
                                    {"XDG_CONFIG_HOME", dir / "cfg"}},
                                   "", 30);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("no display found"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless --drive"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

} // namespace
