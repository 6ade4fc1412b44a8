// Frame cost of the Fun Target screen while its wheel spins, the whole
// screen (wheel, number buttons, chips, strip, totals, balance) built by the
// lobby's builder with the generated art:
//   ft_frame_ms            the frame on the engine (updates, the spin's task,
//                          scheduled calls, layout) and the walk that makes
//                          the draw list every renderer reads
//   ft_rendered_frame_ms   the same frame rasterised by the software renderer
//                          at 1920x1080 offscreen and presented

#include "Figures.h"

#include "art/ArtLibrary.h"
#include "backend/sdl/SdlBackend.h"
#include "games/funtarget/FunTargetPanels.h"
#include "games/funtarget/NumberWheel.h"
#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DrawList.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

struct Tally {
    double ms = 0;
    int count = 0;
    void Add(Clock::time_point since) {
        ms += std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        ++count;
    }
    double Mean() const { return count ? ms / count : 0; }
};
Tally drawnTally, engineTally;

NumberWheel* BuildSpinning(Engine& engine, const art::ArtLibrary& art) {
    const UiKit kit([&art](std::string_view name) { return art.Get(name); });
    Node* screen = engine.Build([&] {
        Node* layer = engine.CreateRoot("Games");
        layer->StretchToParent();
        layer->AddComponent<Canvas>();
        return funtarget::BuildFunTargetScreen(*layer, kit, [] {});
    });
    auto* wheel = screen->Find("Wheel")->GetComponent<NumberWheel>();
    // A spin long enough to outlast every measured frame.
    wheel->duration = 1 << 20;
    wheel->targetToStopOn = 7;
    wheel->onClickSpinNow();
    return wheel;
}

void Run(benchmark::State& state, bool draw, Tally& tally) {
    std::unique_ptr<backend::SdlBackend> sdl;
    if (draw) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        backend::SdlOptions o;
        o.width = 1920;
        o.height = 1080;
        o.offscreen = true;
        o.audio = false;
        std::string error;
        sdl = backend::SdlBackend::Create(o, &error);
        if (!sdl) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    art::ArtLibrary art;
    // No HTTP client: every request the screen makes fails at once, so the
    // frames measured are the spin's alone.
    MemoryPreferenceStore prefs(std::make_shared<MemoryCredentialStore>());
    GameAPIs::Configure("http://127.0.0.1/", &prefs);
    Engine engine;
    engine.services().prefs = &prefs;
    if (sdl) sdl->Attach(engine);
    NumberWheel* wheel = BuildSpinning(engine, art);
    for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);  // uploads and text textures
    DrawList list;
    for (auto _ : state) {
        auto start = Clock::now();
        engine.Frame(1.0 / 60);
        if (sdl) sdl->Present();
        else CollectDrawList(engine, list);
        tally.Add(start);
    }
    if (!sdl) state.counters["items"] = static_cast<double>(list.Items().size());
    state.counters["spinning"] = wheel->spinning ? 1 : 0;
    if (sdl) sdl->Detach();
    GameAPIs::Configure("", nullptr);
}

void FunTargetFrame(benchmark::State& state) { Run(state, false, engineTally); }
void FunTargetRenderedFrame(benchmark::State& state) { Run(state, true, drawnTally); }
BENCHMARK(FunTargetFrame)->MinTime(1.0);
BENCHMARK(FunTargetRenderedFrame)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter&) {
        bench::PrintFigure("ft_frame_ms", engineTally.Mean(), "ms");
        bench::PrintFigure("ft_rendered_frame_ms", drawnTally.Mean(), "ms");
    });
}
