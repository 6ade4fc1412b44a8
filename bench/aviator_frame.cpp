// Frame cost of the Aviator screen during a flight with both axes scrolling:
// the screen as the lobby builds it (200 axis labels, stars, chips) on the
// headless engine, joined at 2.50x so the axes scroll from the first frame,
// with the crash notice left open so the flight goes on. A frame is the
// engine's frame (updates, fixed steps, tasks, tweens, layout) and the walk
// that collects what to draw; rasterising it is measured by render_busy.

#include "Figures.h"

#include "art/ArtLibrary.h"
#include "games/aviator/AviatorManager.h"
#include "games/aviator/AviatorScreen.h"
#include "games/aviator/RocketMover.h"
#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/http/HttpClient.h"
#include "platform/http/ScriptedTransport.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"
#include "platform/ui/DrawList.h"

#include <memory>

namespace {

using namespace platform;

void BM_AviatorFlightFrame(benchmark::State& state) {
    auto credentials = std::make_shared<MemoryCredentialStore>();
    MemoryPreferenceStore prefs{credentials};
    auto scripted = std::make_unique<ScriptedTransport>();
    ScriptedTransport* transport = scripted.get();
    HttpClient http(std::move(scripted));
    Engine engine;
    engine.services().http = &http;
    engine.services().prefs = &prefs;
    engine.AddPump([&] { http.Poll(); });
    GameAPIs::Configure("https://bench.test/", &prefs);
    transport->QueueReplyFor(GameAPIs::aviatorGameStartApi,
                             HttpResponse::Success(R"({"status":"success","time":"21","period_id":"7","fly_at":"2.5"})"));
    transport->QueueReplyFor(GameAPIs::playchipAPi,
                             HttpResponse::Success(R"({"status":"success","img_path":"","data":[{"amount":10},{"amount":50},{"amount":100}]})"));
    art::ArtLibrary art;
    const UiKit kit([&art](std::string_view name) { return art.Get(name); });
    AviatorManager* manager = engine.Build([&] {
        return aviator::BuildAviatorScreen(*engine.CreateRoot("Games"), kit, [] {});
    });
    for (int i = 0; i < 30; ++i) engine.Frame(1.0 / 60);
    RocketMover* rocket = manager->Rocket.Get();
    if (!rocket || !rocket->node().ActiveSelf()) {
        state.SkipWithError("the flight did not start");
        return;
    }
    DrawList list;
    for (auto _ : state) {
        engine.Frame(1.0 / 60);
        CollectDrawList(engine, list);
        benchmark::DoNotOptimize(list.Items().size());
    }
    state.counters["drawn"] = static_cast<double>(list.Items().size());
    state.counters["multiplier"] = rocket->rocketHeight;
    GameAPIs::Configure("", nullptr);
}
BENCHMARK(BM_AviatorFlightFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter& r) {
        for (const auto& [name, ms] : r.msPerIteration)
            if (name.rfind("BM_AviatorFlightFrame", 0) == 0) bench::PrintFigure("aviator_frame_ms", ms, "ms");
    });
}
