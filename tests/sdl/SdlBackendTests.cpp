/*
 * Drives the SDL backend in an offscreen window and checks it from the outside, through pixels
 * read back from screenshots and through what widgets do with queued SDL events. A Window owns an
 * engine with the backend attached; a test builds nodes under its root, then takes a Shot, or
 * calls Push and Frame. Scenes use a 1920x1080 reference space with y up, scaled evenly and
 * centred in the window, so points must be converted between the two. The last tests compare
 * partly redrawn frames with whole redraws, and the renderer's count of partial frames tells which
 * kind was drawn.
 */
#include "art/ArtLibrary.h"
#include "backend/sdl/SdlBackend.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiScene.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace platform;
using namespace platform::test;
using backend::SdlBackend;
using backend::SdlOptions;

// Members are destroyed in reverse order, so the backend goes before the engine it is attached to.
// Keep the engine declared first.
struct Window {
    Engine engine;
    std::unique_ptr<SdlBackend> sdl;
    Node* root = nullptr;

    explicit Window(int w, int h) {
        // The drivers must be set before Create starts SDL.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlOptions o;
        o.width = w;
        o.height = h;
        o.offscreen = true;
        o.title = "test";
        std::string error;
        sdl = SdlBackend::Create(o, &error);
        // A constructor can't use ASSERT, so a failed Create leaves sdl null and the test goes on.
        // Each test therefore asserts w.sdl before it uses the window.
        EXPECT_TRUE(sdl) << error;
        if (sdl) sdl->Attach(engine);
        root = ScreenRoot(engine, "Canvas");
    }
    void Frame() {
        // Events are pumped first, so input queued by Push takes effect in this same frame.
        sdl->PumpEvents();
        engine.Frame(1.0 / 60);
    }
    // Renders a frame and reads it back through a PNG file.
    SDL_Surface* Shot() {
        Frame();
        // The process id in the name keeps test processes that run side by side from overwriting
        // each other's picture.
        std::string path = (std::filesystem::temp_directory_path() / ("sdl_test_" + std::to_string(getpid()) + ".png")).string();
        EXPECT_TRUE(sdl->SaveScreenshot(path));
        // Presenting comes after the screenshot, because a renderer's back buffer needn't keep its
        // content once it has been presented.
        sdl->Present();
        SDL_Surface* loaded = IMG_Load(path.c_str());
        std::filesystem::remove(path);
        EXPECT_TRUE(loaded);
        // PixelAt reads 32-bit words in this layout, whatever format the PNG was loaded in. The
        // caller owns the returned surface and must free it.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        return argb;
    }
    // Queues one left-button mouse event at a point in window coordinates; nothing reacts until
    // the next Frame. Fractions are cut off, so the event can land up to one window pixel left of
    // or above the given point.
    void Push(Uint32 type, Vec2 windowPoint) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(windowPoint.x);
            e.motion.y = static_cast<int>(windowPoint.y);
            // A move is sent with the left button held, as it would be during a drag.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(windowPoint.x);
            e.button.y = static_cast<int>(windowPoint.y);
        }
        // SDL_Event is a union with windowID at the same place in motion and button events, so
        // this one line serves both.
        e.button.windowID = SDL_GetWindowID(sdl->Window());
        SDL_PushEvent(&e);
    }
};

uint32_t PixelAt(SDL_Surface* s, int x, int y) {
    // The pitch is in bytes and may include padding, so it is divided by 4 to step over whole rows
    // of pixels. The mask drops alpha and leaves 0xRRGGBB.
    return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xffffff;
}

// The point is the centre of the box: 200x100 at (300, 800) covers x 200 to 400 and y 750 to 850.
Image* Colour(Node* parent, const char* name, Vec2 size, Vec2 at, Color c) {
    Node* n = Box(parent, name, size, at);
    auto* image = n->AddComponent<Image>();
    image->color = c;
    return image;
}

// Where a reference point (y up) shows in a window of the given size.
Vec2 ReferenceToWindow(Vec2 ref, Vec2 window) {
    // The smaller ratio makes the whole reference area fit. In a 1000x1000 window the scale is
    // about 0.521 and the picture 562.5 high, with bars of 218.75 above and below; reference
    // (1590, 340) then falls at about (828, 604).
    float scale = std::min(window.x / 1920, window.y / 1080);
    Vec2 offset{(window.x - 1920 * scale) / 2, (window.y - 1080 * scale) / 2};
    return {offset.x + ref.x * scale, offset.y + (1080 - ref.y) * scale};
}

TEST(SdlBackend, ScreenshotShowsColoursPicturesAndText) {
    Window w(1920, 1080);
    ASSERT_TRUE(w.sdl);
    art::ArtLibrary artLibrary;
    w.engine.Build([&] {
        Colour(w.root, "Red", {200, 100}, {300, 800}, Color::Rgb(0xff0000));
        Image* tinted = Colour(w.root, "Card", {150, 210}, {900, 500}, Color::Rgb(0x00ff00));
        tinted->sprite = artLibrary.Get("card_AS");
        Node* label = Box(w.root, "Label", {600, 120}, {1400, 300});
        auto* text = label->AddComponent<Text>();
        text->text = "Hello 123";
        text->fontSize = 64;
        text->color = Color::Rgb(0xffff00);
        text->alignment = TextAnchor::MiddleCenter;
    });
    SDL_Surface* shot = w.Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 1920);
    EXPECT_EQ(PixelAt(shot, 300, 1080 - 800), 0xff0000u);  // y flips: reference y up
    EXPECT_EQ(PixelAt(shot, 300, 1080 - 700), 0x0b0c10u);  // above the red box: clear colour
    // The card is tinted green: its white paper shows as pure green.
    uint32_t paper = PixelAt(shot, 900, 1080 - 590);
    // The sample lies 15 below the card's top edge (500 + 105 = 605), on blank paper. The tint
    // multiplies, so white keeps only the green.
    EXPECT_GT((paper >> 8) & 0xff, 200u);
    EXPECT_LT(paper >> 16, 40u);
    // Text pixels of its colour inside its rectangle, none outside.
    int inside = 0, outside = 0;
    for (int y = 0; y < 1080; y += 2)
        for (int x = 0; x < 1920; x += 2) {
            uint32_t p = PixelAt(shot, x, y);
            // The limits accept nearly pure yellow only: the red box lacks green, the tinted card
            // lacks red, and the darker edge pixels of letters aren't counted.
            if ((p >> 16) > 200 && ((p >> 8) & 0xff) > 200 && (p & 0xff) < 60) {
                // The label is 600x120 around (1400, 300), so it covers x 1100 to 1700 and y 240
                // to 360, flipped here to picture rows.
                bool in = x >= 1100 && x <= 1700 && y >= 1080 - 360 && y <= 1080 - 240;
                (in ? inside : outside)++;
            }
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    SDL_FreeSurface(shot);
}

TEST(SdlBackend, NonWideWindowsGetLetterboxBars) {
    struct Case {
        int w, h;
        Vec2 bar, picture;  // window points
    };
    // At 1000x1000 the bars are about 219 high, so row 100 is in one. At 1600x600 the picture is
    // about 1067 wide with bars of about 267, so column 100 is in one.
    const Case cases[] = {
        {1000, 1000, {500, 100}, {500, 500}},  // bars above and below
        {1600, 600, {100, 300}, {800, 300}},   // bars left and right
    };
    for (const Case& c : cases) {
        Window w(c.w, c.h);
        ASSERT_TRUE(w.sdl);
        w.engine.Build([&] {
            Node* n = w.root->CreateChild("Fill");
            n->StretchToParent();
            n->AddComponent<Image>()->color = Color::White();
        });
        SDL_Surface* shot = w.Shot();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->w, c.w);
        EXPECT_EQ(PixelAt(shot, int(c.bar.x), int(c.bar.y)), 0x0b0c10u) << c.w << "x" << c.h;
        EXPECT_EQ(PixelAt(shot, int(c.picture.x), int(c.picture.y)), 0xffffffu) << c.w << "x" << c.h;
        SDL_FreeSurface(shot);
    }
}

// A full-window opaque picture drawn first hides the clear; wherever it does
// not reach (letterbox bars, a moved picture) the clear colour must show,
// not what the window held before.
TEST(SdlBackend, OpaqueBackdropLeavesTheClearWhereverItDoesNotReach) {
    // The picture has the 16:9 shape of the reference area, which it is stretched over.
    auto solid = std::make_shared<Picture>(64, 36);
    for (size_t i = 0; i < solid->MutablePixels().size(); i += 4) {
        uint8_t* p = solid->MutablePixels().data() + i;
        p[0] = 0x33, p[1] = 0x66, p[2] = 0xcc, p[3] = 255;
    }
    solid->Touch();
    struct Case {
        int w, h;
        float shiftX;              // reference pixels the backdrop moves right
        Vec2 clearAt, backdropAt;  // window points
    };
    // A negative clearAt means that no clear colour is expected anywhere. With a shift of 100 at
    // scale 1, columns 0 to 99 are left uncovered, so column 40 must show the clear.
    const Case cases[] = {
        {1920, 1080, 0, {-1, -1}, {0, 0}},          // covers all: corners show it
        {1920, 1080, 0, {-1, -1}, {1919, 1079}},
        {1920, 1080, 100, {40, 540}, {1919, 1079}},  // moved off the left edge
        {1000, 1000, 0, {500, 100}, {500, 500}},     // letterboxed: bars keep the clear
    };
    for (const Case& c : cases) {
        Window w(c.w, c.h);
        ASSERT_TRUE(w.sdl);
        Node* n = nullptr;
        w.engine.Build([&] {
            n = w.root->CreateChild("Backdrop");
            n->StretchToParent();
            n->AddComponent<Image>()->sprite = solid;
        });
        // First a frame the backdrop covers, so stale pixels would show.
        SDL_FreeSurface(w.Shot());
        n->rect.anchoredPosition = {c.shiftX, 0};
        SDL_Surface* shot = w.Shot();
        ASSERT_TRUE(shot);
        EXPECT_EQ(PixelAt(shot, int(c.backdropAt.x), int(c.backdropAt.y)), 0x3366ccu) << c.w << "x" << c.h;
        if (c.clearAt.x >= 0) {
            EXPECT_EQ(PixelAt(shot, int(c.clearAt.x), int(c.clearAt.y)), 0x0b0c10u) << c.w << "x" << c.h << " +" << c.shiftX;
        }
        SDL_FreeSurface(shot);
    }
}

TEST(SdlBackend, ClicksAtWindowPointsLandOnTheButtonAtTheReferencePoint) {
    struct Case {
        int w, h;
        Vec2 ref;
        bool hits;
    };
    // The button covers x 1400 to 1600 and y 250 to 350. The last point is on its left edge: it
    // maps to window x 1044.4, is cut to 1044 by Push, and that is about 1399 in reference units,
    // just outside.
    const Case cases[] = {
        {960, 540, {1500, 300}, true},    // half size
        {1000, 1000, {1590, 340}, true},  // letterboxed, near the button's corner
        {1000, 1000, {1500, 450}, false}, // just above the button
        {1600, 600, {1400, 300}, false},
    };
    for (const Case& c : cases) {
        Window w(c.w, c.h);
        ASSERT_TRUE(w.sdl);
        int clicks = 0;
        w.engine.Build([&] {
            Node* n = Panel(w.root, "Button", {200, 100}, {1500, 300});
            n->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
        });
        w.Frame();
        Vec2 at = ReferenceToWindow(c.ref, {float(c.w), float(c.h)});
        // The backend's own conversion must undo the test's, which is worked out separately, so an
        // error in one can't hide in both.
        Vec2 back = w.sdl->WindowToReference(at);
        EXPECT_NEAR(back.x, c.ref.x, 3.f);
        EXPECT_NEAR(back.y, c.ref.y, 3.f);
        w.Push(SDL_MOUSEBUTTONDOWN, at);
        w.Push(SDL_MOUSEBUTTONUP, at);
        w.Frame();
        EXPECT_EQ(clicks, c.hits ? 1 : 0) << c.w << "x" << c.h << " at " << c.ref.x << "," << c.ref.y;
    }
}

TEST(SdlBackend, DragsFollowTheMouseInReferenceCoordinates) {
    Window w(960, 540);
    ASSERT_TRUE(w.sdl);
    EventLog log;
    PointerRecorder* rec = nullptr;
    w.engine.Build([&] {
        Node* n = Panel(w.root, "Handle", {200, 200}, {400, 400});
        rec = n->AddComponent<PointerRecorder>(log, "h");
    });
    w.Frame();
    // The press, both moves and the release are handled in a single frame, so the drag must begin
    // and end without frames in between.
    w.Push(SDL_MOUSEBUTTONDOWN, ReferenceToWindow({400, 400}, {960, 540}));
    w.Push(SDL_MOUSEMOTION, ReferenceToWindow({500, 420}, {960, 540}));
    w.Push(SDL_MOUSEMOTION, ReferenceToWindow({800, 600}, {960, 540}));
    w.Push(SDL_MOUSEBUTTONUP, ReferenceToWindow({800, 600}, {960, 540}));
    w.Frame();
    auto has = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) != log.end(); };
    EXPECT_TRUE(has("h.BeginDrag")) << ::testing::PrintToString(log);
    EXPECT_TRUE(has("h.EndDrag"));
    // A press that has become a drag must not also count as a click on release.
    EXPECT_FALSE(has("h.Click"));
    // One window pixel is two reference units at this size, hence the tolerance of 3.
    EXPECT_NEAR(rec->last.position.x, 800, 3);
    EXPECT_NEAR(rec->last.position.y, 600, 3);
}

TEST(SdlBackend, TypingGoesToTheFocusedFieldWhichRefusesWhatItsTypeForbids) {
    Window w(960, 540);
    ASSERT_TRUE(w.sdl);
    InputField* field = nullptr;
    w.engine.Build([&] {
        Node* n = Panel(w.root, "Amount", {300, 60}, {960, 540});
        Node* label = Box(n, "Text", {280, 50}, {150, 30});
        field = n->AddComponent<InputField>();
        field->contentType = InputField::ContentType::IntegerNumber;
        field->textComponent = Handle<Text>(label->AddComponent<Text>());
    });
    w.Frame();
    Vec2 at = ReferenceToWindow({960, 540}, {960, 540});
    w.Push(SDL_MOUSEBUTTONDOWN, at);
    w.Push(SDL_MOUSEBUTTONUP, at);
    w.Frame();
    // Text events carry no position and go to the focused field, so the rest depends on this click
    // having worked.
    ASSERT_TRUE(field->IsFocused());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The integer field drops "a" and "." and keeps "123"; the backspace queued after it then
    // leaves "12".
    SDL_strlcpy(text.text.text, "12a.3", sizeof text.text.text);
    SDL_PushEvent(&text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    w.Frame();
    EXPECT_EQ(field->GetText(), "12");
    // Ctrl+V pastes through the system clipboard, filtered the same way.
    w.sdl->Clipboard().SetText("4x5");
    // The key event is used again with another key and the Ctrl modifier. Of "4x5" only "45" gets
    // through, added after "12".
    key.key.keysym.sym = SDLK_v;
    key.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&key);
    w.Frame();
    EXPECT_EQ(field->GetText(), "1245");
}

} // namespace

namespace {

// Copies the picture row by row without row padding, so two surfaces can be compared even if their
// pitches differ. Alpha is not compared.
std::vector<uint32_t> PixelsOf(SDL_Surface* s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) out.push_back(PixelAt(s, x, y));
    return out;
}

// After a small change only the area around it is drawn again; the frame
// comes out exactly as a whole redraw of the same scene, pixel for pixel.
TEST(SdlBackend, AFrameDrawnOnlyWhereSomethingChangedEqualsAWholeRedraw) {
    art::ArtLibrary art;
    Window w(1280, 720);  // a scale of 2/3: drawn edges fall between pixels
    ASSERT_TRUE(w.sdl);
    Node *chip = nullptr, *card = nullptr;
    Text* label = nullptr;
    w.engine.Build([&] {
        Node* felt = w.root->CreateChild("Felt");
        felt->StretchToParent();
        felt->AddComponent<Image>()->sprite = art.Get("felt_green");
        Colour(w.root, "Panel", {600, 300}, {500, 500}, Color::Rgb(0x2f7de1, 0.6f));
        chip = Box(w.root, "Chip", {120, 120}, {480, 520});
        chip->AddComponent<Image>()->sprite = art.Get("chip_100");
        card = Box(w.root, "Card", {150, 210}, {1200, 400});
        card->AddComponent<Image>()->sprite = art.Get("card_AS");
        Node* text = Box(w.root, "Label", {400, 60}, {520, 300});
        label = text->AddComponent<Text>();
        label->text = "CHIPS 1000";
        label->fontSize = 40;
    });
    SDL_FreeSurface(w.Shot());
    // The count is taken after the first frame, so the differences below come only from the frames
    // that follow.
    const uint64_t before = w.sdl->Renderer().PartialFrames();

    // Each change tests something else: a chip between pixels over a translucent panel, which must
    // be blended once only, a turned card whose drawn area grows, and a shorter text whose old
    // letters must vanish.
    chip->rect.anchoredPosition = {505.3f, 531.7f};
    card->rect.localRotation = {0, 0, 17};
    label->text = "CHIPS 990";
    SDL_Surface* partial = w.Shot();
    ASSERT_TRUE(partial);
    EXPECT_EQ(w.sdl->Renderer().PartialFrames(), before + 1) << "the change is small: only its area is drawn";

    w.sdl->Renderer().ForgetLastFrame();
    SDL_Surface* whole = w.Shot();
    ASSERT_TRUE(whole);
    // An unchanged count proves that the second picture was a whole redraw. Otherwise two partial
    // frames could agree on the same mistake.
    EXPECT_EQ(w.sdl->Renderer().PartialFrames(), before + 1);
    EXPECT_TRUE(PixelsOf(partial) == PixelsOf(whole));
    SDL_FreeSurface(partial);
    SDL_FreeSurface(whole);
}

// A bar filled along an axis stays within a partial frame: only its
// picture, cut at the filled part, is drawn again, as a whole redraw would.
TEST(SdlBackend, ABarFilledAlongAnAxisIsDrawnInAPartialFrame) {
    struct Case {
        Image::FillMethod method;
        int origin;
        Vec2 filled, empty;  // reference points inside and outside the filled half
    };
    // The bar covers x 460 to 1460 and y 340 to 740. Half filled, origin 0 reaches from the left
    // or the bottom to the middle, and origin 1 from the right or the top.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, {860, 540}, {1060, 540}},
        {Image::FillMethod::Horizontal, 1, {1060, 540}, {860, 540}},
        {Image::FillMethod::Vertical, 0, {960, 400}, {960, 680}},
        {Image::FillMethod::Vertical, 1, {960, 680}, {960, 400}},
    };
    for (const Case& c : cases) {
        Window w(1920, 1080);
        ASSERT_TRUE(w.sdl);
        Image* bar = nullptr;
        w.engine.Build([&] {
            Node* n = Box(w.root, "Bar", {1000, 400}, {960, 540});
            bar = n->AddComponent<Image>();
            bar->color = Color::Rgb(0xff0000);
            bar->fillMethod = c.method;
            bar->fillOrigin = c.origin;
            bar->fillAmount = 0.25f;
        });
        SDL_FreeSurface(w.Shot());
        const uint64_t before = w.sdl->Renderer().PartialFrames();
        // Growing from a quarter to a half moves the edge of the first case from x 710 to 960, so
        // its sample at 860 is red only if the added part was drawn.
        bar->fillAmount = 0.5f;
        SDL_Surface* partial = w.Shot();
        ASSERT_TRUE(partial);
        EXPECT_EQ(w.sdl->Renderer().PartialFrames(), before + 1) << int(c.method) << c.origin;
        EXPECT_EQ(PixelAt(partial, int(c.filled.x), 1080 - int(c.filled.y)), 0xff0000u) << int(c.method) << c.origin;
        EXPECT_EQ(PixelAt(partial, int(c.empty.x), 1080 - int(c.empty.y)), 0x0b0c10u) << int(c.method) << c.origin;
        // Forces the next frame to be drawn whole, with the scene left as it is, to give the
        // picture to compare with.
        w.sdl->Renderer().ForgetLastFrame();
        SDL_Surface* whole = w.Shot();
        ASSERT_TRUE(whole);
        EXPECT_TRUE(PixelsOf(partial) == PixelsOf(whole)) << int(c.method) << c.origin;
        SDL_FreeSurface(partial);
        SDL_FreeSurface(whole);
    }
}

} // namespace
