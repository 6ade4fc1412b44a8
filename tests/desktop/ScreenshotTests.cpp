/*
 * Runs the app once with an offscreen screenshot, decodes the written PNG and probes three pixels
 * of the login gate. The colour checks are ranges and comparisons between channels, so small
 * shading differences pass.
 */
#include "TestSupport.h"

#include "platform/picture/PictureCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using desktoptest::TempDir;

namespace {

TEST(Screenshot, OffscreenRunWritesTheMainSceneInTheClientsLook) {
    TempDir dir;
    std::string png = dir / "shot.png";
    auto run = desktoptest::RunApp({"--screenshot", png, "--after", "0.5", "--data-dir", dir / "data"},
                                   {{"XDG_RUNTIME_DIR", dir.Path()}, {"XDG_CONFIG_HOME", dir / "cfg"},
                                    {"SDL_AUDIODRIVER", "dummy"}},
                                   "", 60);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream file(png, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    auto picture = platform::DecodePicture(bytes, "shot");
    ASSERT_NE(picture, nullptr);
    // The probes use fixed coordinates, which mean something only at this exact size.
    ASSERT_EQ(picture->Width(), 1280);
    ASSERT_EQ(picture->Height(), 720);

    struct Probe {
        const char* what;
        int x, y;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        bool (*check)(int r, int g, int b);
    };
    // The login gate: felt background, the dark rounded login panel and its
    // gold button.
    const Probe probes[] = {
        {"green felt in the corner", 8, 712, [](int r, int g, int b) { return g > r + 30 && g > b + 10; }},
        {"dark login panel", 400, 450, [](int r, int g, int b) { return r < 70 && g < 70 && b < 90; }},
        {"gold login button", 470, 470, [](int r, int g, int b) { return r > 170 && g > 110 && b < 160 && r > b + 60; }},
    };
    for (const auto& p : probes) {
        uint32_t px = picture->PixelAt(p.x, p.y);
        // Red is in the top byte, then green, then blue; the lowest byte is not used. A pixel of
        // 0x1E6428FF gives 30, 100, 40, which passes as green felt.
        int r = px >> 24, g = (px >> 16) & 0xff, b = (px >> 8) & 0xff;
        EXPECT_TRUE(p.check(r, g, b)) << p.what << " at " << p.x << "," << p.y << ": " << r << " " << g << " " << b;
    }
}

} // namespace
