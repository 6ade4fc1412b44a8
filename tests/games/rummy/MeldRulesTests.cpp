// The client's meld rules against the table of hands shared with the
// server's copy.

#include "games/rummy/MeldRules.h"

#include "MeldCases.h"

#include <gtest/gtest.h>

namespace {

TEST(MeldRules, TheTableOfHands) {
    // Turns the shared cards into this copy's own type and its result back into a Verdict, so the
    // table of hands depends on neither copy.
    meldcases::Run([](const std::vector<std::vector<meldcases::Card>>& groups, bool jokers, int wildRank) {
        std::vector<std::vector<MeldRules::Card>> hand;
        for (const auto& g : groups) {
            hand.emplace_back();
            for (const auto& c : g) hand.back().push_back({c.rank, c.suit});
        }
        MeldRules::Hand judged = MeldRules::JudgeHand(hand, {jokers, wildRank});
        meldcases::Verdict v{judged.valid, judged.points, {}};
        // Kept in the order of the groups, because Run compares the verdicts place by place.
        for (const auto& g : judged.groups) v.verdicts.push_back(g.reason);
        return v;
    });
}

TEST(MeldRules, CardPointsAndNames) {
    const MeldRules::Table jokers{true, 5};
    // Ranks count from 0, so {8, 0} is a nine worth 9, while aces, tens and court cards are worth
    // 10. {5, 2} scores 0 because rank 5 is wild here, and suit 4 marks a printed joker.
    struct Case {
        MeldRules::Card card;
        int points;
        const char* name;
    } cases[] = {{{0, 0}, 10, "AH"}, {{9, 3}, 10, "10S"}, {{12, 1}, 10, "KD"}, {{1, 2}, 2, "2C"},
                 {{8, 0}, 9, "9H"},  {{5, 2}, 0, "6C"},   {{0, 4}, 0, "JK"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MeldRules::CardPoints(c.card, jokers), c.points) << c.name;
        EXPECT_EQ(MeldRules::Name(c.card), c.name);
    }
    EXPECT_EQ(MeldRules::CardPoints({5, 2}, {}), 6) << "no wild rank on the plain table";
}

} // namespace
