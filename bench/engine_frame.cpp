// Frame cost of the engine on a busy scene: 2,000 nodes, 300 running tweens,
// 50 repeating scheduled calls and 100 suspended tasks.

#include "Figures.h"

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/tween/TweenEngine.h"

namespace {

using namespace platform;

class Spinner : public Behaviour {
public:
    float angle = 0;

protected:
    void Update() override { angle += engine().DeltaTime(); }
};

Task<> LongWait() {
    // A frame advances time by 1/60 s, so one wait spans 216,000 frames. The loop then waits
    // again, so the task never ends and the number of suspended tasks holds steady.
    for (;;) co_await WaitSeconds(3600);
}

struct BusyScene {
    Engine engine;
    int calls = 0;
    std::vector<Spinner*> waiters;

    // The list gets 40 panels of 1 + 49 nodes, 2,000 in all, with the root left out. The strides
    // 7, 11 and 17 reach index 1683 at most, so they need no wrapping.
    BusyScene() {
        engine.Build([&] {
            Node* root = engine.CreateRoot("Canvas");
            std::vector<Node*> nodes;
            for (int panel = 0; panel < 40; ++panel) {
                Node* p = root->CreateChild("Panel" + std::to_string(panel));
                nodes.push_back(p);
                for (int i = 0; i < 49; ++i) nodes.push_back(p->CreateChild("Item" + std::to_string(i)));
            }
            for (int i = 0; i < 100; ++i) {
                auto* b = nodes[i * 7]->AddComponent<Spinner>();
                (void)b;
            }
            for (int i = 0; i < 300; ++i) {
                // i * 13 reaches 3887 and wraps, but 13 shares no factor with 2,000, so the 300
                // tweens land on 300 different nodes. Endless loops keep their number constant.
                Node& n = *nodes[(i * 13) % nodes.size()];
                engine.Tweens().MoveAnchored(n, {float(i), float(-i)}, 1.0f + i % 5).SetLoops(-1, LoopType::Yoyo);
            }
            for (int i = 0; i < 50; ++i) {
                auto* owner = nodes[i * 11]->AddComponent<Spinner>();
                // Start offsets from 0 to 0.49 s spread the calls over the frames: 50 calls every
                // 0.25 s come to about 3.3 per frame.
                owner->InvokeRepeating("tick", 0.01 * i, 0.25, [this] { ++calls; });
            }
            for (int i = 0; i < 100; ++i) waiters.push_back(nodes[i * 17]->AddComponent<Spinner>());
        });
        for (Spinner* w : waiters) w->StartTask(LongWait());
        // Ten untimed frames keep first-frame work out of the measurement.
        for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    BusyScene scene;
    for (auto _ : state) scene.engine.Frame(1.0 / 60);
    state.counters["tweens"] = scene.engine.Tweens().Count();
    state.counters["tasks"] = static_cast<double>(scene.engine.Tasks().Count());
    state.counters["calls"] = static_cast<double>(scene.engine.Calls().Count());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter& r) {
        auto it = r.msPerIteration.find("BM_EngineFrame/min_time:1.000");
        // The name's suffix comes from MinTime(1.0). If it is spelt differently, the first
        // recorded run is used instead.
        if (it == r.msPerIteration.end() && !r.msPerIteration.empty()) it = r.msPerIteration.begin();
        if (it != r.msPerIteration.end()) bench::PrintFigure("engine_frame_ms", it->second, "ms");
    });
}
