// Frame cost of the Dragon Tiger table in its betting phase: the whole
// screen as the lobby builds it, two bundle players throwing, ten dummy-bet
// chains keeping ten chips in flight, the countdown running; each iteration
// is one frame of 1/60 s (update, tasks, tweens, layout) plus the draw list
// a renderer would walk. The chips of one betting phase (15 s) pile up as
// they would; then the table is cleared, as the reveal does. The second
// benchmark runs the same table with its road boards open and full: 72
// rounds on the bead plate and 72 cells on the big road, reloaded at every
// round start.

#include "Figures.h"

#include "art/ArtLibrary.h"
#include "games/dragontiger/BetManager.h"
#include "games/dragontiger/ChipMover.h"
#include "games/dragontiger/DTcontroller.h"
#include "games/dragontiger/DragonTigerTable.h"
#include "games/dragontiger/RoadBoard.h"
#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/http/HttpClient.h"
#include "platform/http/ScriptedTransport.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawList.h"
#include "uikit/UiKit.h"

namespace {

using namespace platform;

constexpr int kFramesPerBetting = 15 * 60;

struct Table {
    art::ArtLibrary art;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<HttpClient> http;
    MemoryPreferenceStore prefs{std::make_shared<MemoryCredentialStore>()};
    Engine engine;
    DTcontroller* controller = nullptr;
    BetManager* bets = nullptr;
    DrawList list;

    Table() {
        auto scripted = std::make_unique<ScriptedTransport>();
        transport = scripted.get();
        http = std::make_unique<HttpClient>(std::move(scripted));
        engine.services().http = http.get();
        engine.services().prefs = &prefs;
        engine.AddPump([this] { http->Poll(); });
        GameAPIs::Configure("https://bench.test/", &prefs);
        transport->QueueReplyFor(GameAPIs::timerApi, HttpResponse::Success("12:00:05"));
        transport->QueueReplyFor(GameAPIs::previousResultsAPi, HttpResponse::Success(R"({"status":"success","results":[]})"));
        transport->QueueReplyFor(GameAPIs::playchipAPi, HttpResponse::Success(R"({"status":"error"})"));
        transport->QueueReplyFor(GameAPIs::baseUrl + DTcontroller::kRoundPath, HttpResponse::Success("{}"));
        const UiKit kit([this](std::string_view name) { return art.Get(name); });
        Node* games = engine.CreateRoot("Games");
        Node* screen = engine.Build([&] { return dragontiger::BuildTable(*games, kit, [] {}); });
        controller = screen->GetComponent<DTcontroller>();
        bets = screen->GetComponent<BetManager>();
        for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
        StartChains();
        for (int i = 0; i < 60; ++i) engine.Frame(1.0 / 60);
    }
    // Ten chains of dummy bets: each landing starts the next bet of its chain.
    void StartChains() {
        for (int i = 0; i < 10; ++i) bets->dummyPlayers[static_cast<size_t>(i % 6)]->ThrowChip();
    }
    ~Table() { GameAPIs::Configure("", nullptr); }

    // Streaks of six fill whole big road columns: 72 results, 72 cells.
    static std::string FullRoad() {
        std::string results;
        for (int i = 0; i < 72; ++i)
            results += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i + 1) + R"(","win_card":")" +
                       ((i / 6) % 2 ? "Tiger" : "Dragon") + R"("})";
        return R"({"status":"success","results":[)" + results + R"(],"dragon":36,"tiger":36,"tie":0})";
    }
    RoadBoard* OpenRoads() {
        transport->QueueReplyFor(GameAPIs::baseUrl + RoadBoard::kRoadPath, HttpResponse::Success(FullRoad()));
        Node* button = engine.Find("Games")->Find("DragonTiger/RoadsButton");
        button->GetComponent<Button>()->onClick.Invoke();
        for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
        return engine.Find("Games")->Find("DragonTiger/Roads")->GetComponent<RoadBoard>();
    }
};

void BM_dt_frame(benchmark::State& state) {
    Table table;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kFramesPerBetting == 0) {
            state.PauseTiming();
            table.bets->RemoveAllChipFromBet();
            table.engine.Frame(1.0 / 60);
            table.StartChains();
            state.ResumeTiming();
        }
        // Betting never closes here.
        if (table.controller->timeRemaining < 5) table.controller->timeRemaining = 14;
        table.engine.Frame(1.0 / 60);
        CollectDrawList(table.engine, table.list);
        benchmark::DoNotOptimize(table.list.Items().size());
    }
    state.counters["tweens"] = table.engine.Tweens().Count();
    state.counters["items"] = static_cast<double>(table.list.Items().size());
    state.counters["chips"] = static_cast<double>(table.bets->userSelctedBetCard[0].betImage->ChildCount() +
                                                  table.bets->userSelctedBetCard[2].betImage->ChildCount());
}
BENCHMARK(BM_dt_frame)->Unit(benchmark::kMicrosecond)->Iterations(kFramesPerBetting * 4);

void BM_dt_road_frame(benchmark::State& state) {
    Table table;
    RoadBoard* board = table.OpenRoads();
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kFramesPerBetting == 0) {
            state.PauseTiming();
            table.bets->RemoveAllChipFromBet();
            table.StartChains();
            state.ResumeTiming();
            // A new round: the road comes again and is drawn anew, timed.
            board->OnRoad(Table::FullRoad());
        }
        if (table.controller->timeRemaining < 5) table.controller->timeRemaining = 14;
        table.engine.Frame(1.0 / 60);
        CollectDrawList(table.engine, table.list);
        benchmark::DoNotOptimize(table.list.Items().size());
    }
    int beads = 0, bigs = 0;
    for (int i = 0; i < RoadBoard::kRows * RoadBoard::kBeadColumns; ++i) beads += board->BeadCell(i)->ActiveSelf();
    for (int c = 0; c < RoadBoard::kBigColumns; ++c)
        for (int r = 0; r < RoadBoard::kRows; ++r) bigs += board->BigRoadCell(c, r)->ActiveSelf();
    state.counters["beads"] = beads;
    state.counters["big_road"] = bigs;
    state.counters["items"] = static_cast<double>(table.list.Items().size());
}
BENCHMARK(BM_dt_road_frame)->Unit(benchmark::kMicrosecond)->Iterations(kFramesPerBetting * 4);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter& r) {
        auto it = r.msPerIteration.find("BM_dt_frame/iterations:3600");
        if (it == r.msPerIteration.end() && !r.msPerIteration.empty()) it = r.msPerIteration.begin();
        if (it != r.msPerIteration.end()) bench::PrintFigure("dt_frame_ms", it->second, "ms");
        auto road = r.msPerIteration.find("BM_dt_road_frame/iterations:3600");
        if (road != r.msPerIteration.end()) bench::PrintFigure("dt_road_frame_ms", road->second, "ms");
    });
}
