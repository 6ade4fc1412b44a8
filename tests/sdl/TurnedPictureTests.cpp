#include "backend/sdl/SdlBackend.h"
#include "backend/sdl/SoftwareCanvas.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiScene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace platform;
using namespace platform::test;
using backend::InverseMap;
using backend::PixelRect;
using backend::SoftwareCanvas;
using backend::Sprite;
using backend::Tint;

constexpr uint32_t kClear = 0x0b0c10;

// 200 x 100: left half red, right half white with a blue band along its top
// 30 rows, so both flips would show.
PictureRef RedWhite() {
    auto p = std::make_shared<Picture>(200, 100);
    auto& px = p->MutablePixels();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            uint8_t* d = px.data() + (size_t(y) * 200 + x) * 4;
            bool blue = x >= 100 && y < 30;
            d[0] = blue ? 0 : 255, d[1] = x < 100 || blue ? 0 : 255, d[2] = x < 100 ? 0 : 255, d[3] = 255;
        }
    p->Touch();
    return p;
}

TEST(TurnedPicture, SoftwareFrameShowsTurnedPicturesWithoutHolesTheRightWayRound) {
    struct Case {
        float degrees, scale;
        bool picture;
    };
    const Case cases[] = {{30, 1, true}, {90, 1, true}, {200, 0.5f, true}, {-45, 1.5f, false}};
    Engine engine;  // outlives the backend attached to it
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    backend::SdlOptions o;
    o.width = 1920;
    o.height = 1080;
    o.offscreen = true;
    o.audio = false;
    std::string error;
    auto sdl = backend::SdlBackend::Create(o, &error);
    ASSERT_TRUE(sdl) << error;
    sdl->Attach(engine);
    PictureRef picture = RedWhite();
    const Vec2 centre{960, 540};
    Node* box = nullptr;
    Image* image = nullptr;
    engine.Build([&] {
        box = Box(ScreenRoot(engine, "Canvas"), "Turned", {200, 100}, centre);
        image = box->AddComponent<Image>();
    });
    for (const Case& c : cases) {
        box->rect.localRotation.z = c.degrees;
        box->rect.localScale = {c.scale, c.scale, 1};
        image->sprite = c.picture ? picture : nullptr;
        image->color = c.picture ? Color::White() : Color::Rgb(0x20c040);
        engine.Frame(1.0 / 60);
        std::vector<uint32_t> shot(1920 * 1080);
        ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(sdl->Window()), nullptr, SDL_PIXELFORMAT_ARGB8888, shot.data(), 1920 * 4), 0);
        sdl->Present();
        // A local point (y up, from the centre) to where it shows on screen.
        float r = c.degrees * 3.14159265f / 180, cs = std::cos(r), sn = std::sin(r);
        auto at = [&](float lx, float ly) {
            lx *= c.scale, ly *= c.scale;
            float x = centre.x + cs * lx - sn * ly, y = centre.y + sn * lx + cs * ly;
            return shot[size_t(std::floor(1080 - y)) * 1920 + size_t(std::floor(x))] & 0xffffff;
        };
        const uint32_t left = c.picture ? 0xff0000 : 0x20c040, right = c.picture ? 0xffffff : 0x20c040;
        const uint32_t band = c.picture ? 0x0000ff : 0x20c040;
        // Every point of the inside, away from the edges and the middle seam.
        float margin = 3 / c.scale;
        int wrong = 0;
        for (float ly = -50 + margin; ly <= 50 - margin; ly += 2)
            for (float lx = -100 + margin; lx <= 100 - margin; lx += 2) {
                if (std::abs(lx) < margin || std::abs(ly - 20) < margin) continue;
                wrong += at(lx, ly) != (lx < 0 ? left : ly > 20 ? band : right);
            }
        EXPECT_EQ(wrong, 0) << c.degrees << " degrees";
        for (Vec2 outside : {Vec2{0, 50 + margin}, Vec2{0, -50 - margin}, Vec2{100 + margin, 0}, Vec2{-100 - margin, 0}})
            EXPECT_EQ(at(outside.x, outside.y), kClear) << c.degrees << " degrees at " << outside.x << "," << outside.y;
    }
}

// Straight at the canvas: a quarter turn lands each texel on a pixel centre
// exactly, and half-transparent texels blend over what is there.
TEST(TurnedPicture, CanvasQuarterTurnMovesTexelsExactlyAndBlends) {
    Sprite sprite;
    sprite.w = 3;
    sprite.h = 2;
    sprite.pixels.assign(size_t(5) * 4, 0);
    const uint32_t texels[2][3] = {{0xffff0000, 0xff00ff00, 0xff0000ff}, {0xffffffff, 0x80800000, 0xff000000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) sprite.pixels[size_t(y + 1) * 5 + x + 1] = texels[y][x];
    std::vector<uint32_t> target(8 * 8, 0xff0000ff);
    SoftwareCanvas canvas;
    canvas.Target(target.data(), 8, 8, 8);
    // Output (x, y) shows texel (u, v) = (y - 2, 4 - x): texel columns run
    // down the screen, rows right to left.
    InverseMap map{-2, 0, 1, 4, -1, 0};
    canvas.Turned(sprite, map, {0, 0, 8, 8}, Tint{});
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 3; ++u) {
            uint32_t want = v == 1 && u == 1 ? 0xff80007fu : texels[v][u];
            EXPECT_EQ(target[size_t(u + 2) * 8 + (4 - v)], want) << u << "," << v;
        }
    // Far from the sprite nothing changes.
    EXPECT_EQ(target[0], 0xff0000ffu);
    EXPECT_EQ(target[7 * 8 + 7], 0xff0000ffu);
}

} // namespace
