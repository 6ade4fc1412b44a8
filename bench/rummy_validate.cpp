// One validation pass of a 14-card hand row holding four groups (three
// closed by separators, so the final group is judged too).

#include "Figures.h"

#include "backend/headless/HeadlessPlatform.h"
#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyTable.h"
#include "platform/Node.h"

namespace {

using Rank = CardData::Rank;
using Suit = CardData::Suit;

// The fixture: builds the engine, the table and the hand once, so that only validation is left to
// time.
struct Row {
    platform::HeadlessPlatform headless;
    RummyTable table;

    Row() {
        auto& engine = headless.engine();
        engine.Build([&] { table = RummyTable::Build(*engine.CreateRoot("Scene"), {}, 4); });
        CardManager& m = *table.cardManager;
        struct C {
            Rank r;
            Suit s;
            bool separatorAfter;
        };
        // 3 + 3 + 3 closed groups, then a final group of 5 (k = 9).
        const C cards[] = {{Rank::Seven, Suit::Spades, false}, {Rank::Seven, Suit::Hearts, false},
                           {Rank::Seven, Suit::Diamonds, true}, {Rank::Five, Suit::Hearts, false},
                           {Rank::Six, Suit::Hearts, false},    {Rank::Seven, Suit::Clubs, true},
                           {Rank::Two, Suit::Clubs, false},     {Rank::Three, Suit::Clubs, false},
                           {Rank::Four, Suit::Clubs, true},     {Rank::Nine, Suit::Spades, false},
                           {Rank::Nine, Suit::Hearts, false},   {Rank::Nine, Suit::Diamonds, false},
                           {Rank::Nine, Suit::Clubs, false},    {Rank::King, Suit::Clubs, false}};
        // A separator is made right after the card that ends a group, so creation order defines
        // the groups: three sevens, 5-6 of hearts with the 7 of clubs, 2-3-4 of clubs, then four
        // nines with a king. That makes 14 cards and 3 separators.
        engine.Build([&] {
            for (const C& c : cards) {
                auto* v = m.cardTemplate(*table.handRow)->GetComponent<CardView>();
                v->SetFromRaiseEvent(nullptr, c.r, c.s);
                if (c.separatorAfter) m.separatorTemplate(*table.handRow);
            }
        });
        // One frame runs before any pass is timed, so what the engine does with the new nodes
        // stays out of the figure.
        headless.Frame();
    }
};

void BM_RummyValidate(benchmark::State& state) {
    // Built outside the loop, so its cost is not timed; every pass judges the same unchanged row.
    Row row;
    CardManager& m = *row.table.cardManager;
    for (auto _ : state) {
        m.ValidateGroups();
        benchmark::DoNotOptimize(m.UserCanWin);
    }
    // Taken from the last pass, to show what the validation found.
    state.counters["sets"] = m.validSets;
    state.counters["sequences"] = m.validSequences;
}
BENCHMARK(BM_RummyValidate)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter& r) {
        // Only one benchmark is registered here, so the first entry is its time; 0.012 ms is
        // printed as 12 us. With no entry, no figure is printed.
        auto it = r.msPerIteration.begin();
        if (it != r.msPerIteration.end()) bench::PrintFigure("rummy_validate_us", it->second * 1e3, "us");
    });
}
