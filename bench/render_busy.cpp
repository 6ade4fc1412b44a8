// Render cost of a busy scene with the software renderer at 1920x1080
// offscreen: 300 images (cards, chips, avatars, plain quads), 100 texts and
// 100 of the images moving and turning every frame (and, for comparison,
// only moving). And the cold start: backend, art
// generation and the first frame.

#include "Figures.h"

#include "art/ArtLibrary.h"
#include "backend/sdl/SdlBackend.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

// Wall time per iteration of each benchmark, measured here so the figures
// do not depend on the reporter's time units.
struct Tally {
    // Sum of elapsed milliseconds over all Add calls. The benchmark library may call a benchmark
    // function several times while it looks for an iteration count, and the frames of those trial
    // calls are summed here too.
    double ms = 0;
    int count = 0;
    // Takes the start time and reads the clock itself, so whatever the caller does between taking
    // `since` and this call is counted. Two calls of 8 ms and 12 ms give ms = 20, count = 2 and a
    // mean of 10.
    void Add(Clock::time_point since) {
        ms += std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        ++count;
    }
    // With nothing recorded, as when the backend cannot be opened, the mean is 0 instead of a
    // division by zero.
    double Mean() const { return count ? ms / count : 0; }
};
// Global because the benchmark functions fill them and the report callback in main reads them.
Tally renderTally, slideTally, coldTally, artTally;

// Returns null after printing the reason when the backend cannot be created, so callers must test
// the result before attaching an engine.
std::unique_ptr<backend::SdlBackend> Open() {
    // SDL reads these variables when it initialises, so they are set before Create. The last
    // argument 1 replaces values inherited from the shell.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    backend::SdlOptions o;
    o.width = 1920;
    o.height = 1080;
    o.offscreen = true;
    o.audio = false;
    std::string error;
    auto sdl = backend::SdlBackend::Create(o, &error);
    if (!sdl) std::fprintf(stderr, "backend: %s\n", error.c_str());
    return sdl;
}

Node* Place(Node* root, const std::string& name, Vec2 size, Vec2 at) {
    Node* n = root->CreateChild(name);
    n->rect.anchorMin = n->rect.anchorMax = {0, 0};
    n->rect.sizeDelta = size;
    n->rect.anchoredPosition = at;
    return n;
}

std::vector<Node*> BuildBusy(Engine& engine, const art::ArtLibrary& art) {
    std::vector<Node*> moving;
    engine.Build([&] {
        Node* root = engine.CreateRoot("Canvas");
        root->StretchToParent();
        Node* bg = root->CreateChild("Felt");
        bg->StretchToParent();
        bg->AddComponent<Image>()->sprite = art.Get("felt_green");
        // The empty last name stands for a plain coloured quad: every i with i % 8 == 7 takes the
        // colour branch, 37 of the 299.
        const char* pictures[] = {"card_AS", "card_10H", "card_KD", "chip_100", "chip_5", "avatar_3", "button_gold", ""};
        // 299 here plus the felt background make the 300 images.
        for (int i = 0; i < 299; ++i) {
            // The multipliers scatter the images without random numbers, so each run draws the
            // same scene. For i = 20, x = 60 + 1940 % 1800 = 200 and y = 60 + 1060 % 960 = 160.
            Node* n = Place(root, std::string("I").append(std::to_string(i)), {120, 120}, {float(60 + (i * 97) % 1800), float(60 + (i * 53) % 960)});
            auto* img = n->AddComponent<Image>();
            const char* name = pictures[i % 8];
            if (*name) img->sprite = art.Get(name);
            else img->color = Color::Rgb(0x2f7de1, 0.6f);
            if (i % 3 == 0) moving.push_back(n);
        }
        for (int i = 0; i < 100; ++i) {
            Node* n = Place(root, std::string("T").append(std::to_string(i)), {220, 40}, {float(120 + (i * 131) % 1700), float(30 + (i * 71) % 1020)});
            auto* t = n->AddComponent<Text>();
            // Each text differs, from "Balance 1000" to "Balance 4663", so no string is repeated.
            t->text = "Balance " + std::to_string(1000 + i * 37);
            t->fontSize = 24;
            t->color = Color::White();
        }
    });
    // i = 0, 3, ... 297 already gives exactly 100 nodes. With fewer than 298 images this would pad
    // the list with null pointers, which RunBusy dereferences.
    moving.resize(100);
    return moving;
}

// The 100 moving images slide; with `turn` they also rotate, which the
// software renderer draws as textured triangles, its slowest path.
void RunBusy(benchmark::State& state, bool turn, Tally& tally) {
    auto sdl = Open();
    if (!sdl) {
        state.SkipWithError("no backend");
        return;
    }
    art::ArtLibrary art;
    Engine engine;
    sdl->Attach(engine);
    auto moving = BuildBusy(engine, art);
    float t = 0;
    for (int i = 0; i < 5; ++i) engine.Frame(1.0 / 60);  // uploads and text textures
    for (auto _ : state) {
        auto start = Clock::now();
        t += 1.f / 60;
        for (size_t i = 0; i < moving.size(); ++i) {
            Vec2& p = moving[i]->rect.anchoredPosition;
            // The phase i keeps the images out of step. Summed over 60 steps per unit of t, the
            // sine swings an image by about 180 to either side of its middle, so it does not drift
            // away.
            p.x += std::sin(t + float(i)) * 3;
            if (turn) moving[i]->rect.localRotation.z = t * 30 + float(i);
        }
        // A fixed step rather than measured time, so a slow machine animates the same frames as a
        // fast one.
        engine.Frame(1.0 / 60);
        sdl->Present();
        tally.Add(start);
    }
}

void RenderBusy(benchmark::State& state) { RunBusy(state, true, renderTally); }
void RenderSliding(benchmark::State& state) { RunBusy(state, false, slideTally); }
BENCHMARK(RenderSliding)->MinTime(2.0);
BENCHMARK(RenderBusy)->MinTime(2.0);

void ColdStart(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        auto sdl = Open();
        if (!sdl) {
            state.SkipWithError("no backend");
            return;
        }
        art::ArtLibrary art;
        Engine engine;
        sdl->Attach(engine);
        BuildBusy(engine, art);
        engine.Frame(1.0 / 60);
        sdl->Present();
        // Recorded before Detach and the destructors, so teardown is left out of the cold start.
        coldTally.Add(start);
        sdl->Detach();
    }
}
BENCHMARK(ColdStart)->Iterations(5);

void ArtGeneration(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        art::ArtLibrary art;
        // Using the count keeps the compiler from dropping the library as unused.
        benchmark::DoNotOptimize(art.Count());
        artTally.Add(start);
    }
}
BENCHMARK(ArtGeneration)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter&) {
        bench::PrintFigure("render_busy_ms", renderTally.Mean(), "ms");
        bench::PrintFigure("render_busy_sliding_ms", slideTally.Mean(), "ms");
        bench::PrintFigure("cold_start_ms", coldTally.Mean(), "ms");
        bench::PrintFigure("art_generation_ms", artTally.Mean(), "ms");
    });
}
