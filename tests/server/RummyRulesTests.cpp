// The server's copy of the rummy rules against the table of hands that the
// client's copy is tested with.

#include "rooms/RummyRules.h"

#include "../games/rummy/MeldCases.h"

#include <gtest/gtest.h>

namespace gameserver {
namespace {

TEST(RummyRules, TheTableOfHands)
{
    // The callback copies each hand into the server's own card type, group by group and in the
    // same order, so that the reasons it returns line up with the table's groups.
    meldcases::Run([](const std::vector<std::vector<meldcases::Card>>& groups, bool jokers, int wildRank) {
        std::vector<std::vector<RummyRules::Card>> hand;
        for (const auto& g : groups) {
            hand.emplace_back();
            for (const auto& c : g)
                hand.back().push_back({c.rank, c.suit});
        }
        RummyRules::Hand judged = RummyRules::JudgeHand(hand, {jokers, wildRank});
        meldcases::Verdict v{judged.valid, judged.points, {}};
        for (const auto& g : judged.groups)
            v.verdicts.push_back(g.reason);
        return v;
    });
}

TEST(RummyRules, CardIdsRoundTripAndOutsideValuesAreRefused)
{
    // Going from id to card and back must return the same id, the joker included, so no two ids
    // may share a card.
    for (int id = 1; id <= RummyRules::kJokerId; ++id) {
        auto card = RummyRules::FromId(id);
        ASSERT_TRUE(card) << id;
        EXPECT_EQ(RummyRules::Id(*card), id);
    }
    EXPECT_EQ(RummyRules::Name(*RummyRules::FromId(1)), "AH");
    EXPECT_EQ(RummyRules::Name(*RummyRules::FromId(52)), "KS");
    // Ids from outside must be refused on both sides of the range, with 0 and 54 close to its
    // ends.
    for (int id : {0, -1, 54, 1000})
        EXPECT_FALSE(RummyRules::FromId(id)) << id;
}

}  // namespace
}  // namespace gameserver
