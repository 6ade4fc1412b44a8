#pragma once
// One table of hands for both copies of the meld rules (the client's and
// the server's): each case is a declaration as groups of card names ("7H",
// "10S", "JK" a printed joker), the table's rules, and the verdict with the
// points the hand scores. `Run` takes the judge of one copy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace meldcases {

struct Card {
    int rank = 0;
    int suit = 0;
};

// "7H" -> rank 6, suit Hearts; "JK" -> suit 4.
inline Card Parse(const std::string& name) {
    if (name == "JK") return {0, 4};
    static const std::string ranks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    const std::string rank = name.substr(0, name.size() - 1);
    Card card;
    for (int r = 0; r < 13; ++r)
        if (ranks[r] == rank) card.rank = r;
    card.suit = std::string("HDCS").find(name.back());
    return card;
}

struct Case {
    const char* what;
    bool jokers;
    int wildRank;  // -1: none
    std::vector<std::vector<std::string>> groups;
    bool valid;
    int points;
    // The verdict of each group: "Set", "Sequence", "Pure sequence" or the
    // reason it is invalid.
    std::vector<std::string> verdicts;
};

inline const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // The plain table: one set and one sequence win; cards as they stand.
        {"plain: a set and a sequence win", false, -1,
         {{"7S", "7H", "7D"}, {"5H", "6H", "7H"}, {"2C", "9D", "KS", "4H"}, {"AC", "3D", "QS"}},
         true, 0, {"Set", "Sequence", "Invalid group.", "Invalid group."}},
        {"plain: a falling sequence and a set of four", false, -1,
         {{"7S", "7H", "7D", "7C"}, {"KH", "QH", "JH"}, {"2C", "9D", "KS"}, {"AC", "3D", "QS"}},
         true, 0, {"Set", "Sequence", "Invalid group.", "Invalid group."}},
        {"plain: two sets and a sequence lose; only ungrouped cards count", false, -1,
         {{"7S", "7H", "7D"}, {"9S", "9H", "9D"}, {"AH", "2H", "3H"}, {"2C", "KD", "QS", "4H"}},
         false, 26, {"Set", "Set", "Sequence", "Invalid group."}},
        {"plain: out of order, Q-K-A and two suits", false, -1,
         {{"5H", "7H", "6H"}, {"QH", "KH", "AH"}, {"5H", "6H", "7S"}, {"7S", "7H", "8D"}},
         false, 80, {"Invalid sequence.", "Invalid sequence.", "Invalid group.", "Invalid group."}},
        {"plain: sizes of 2 and 5", false, -1,
         {{"5H", "6H"}, {"2S", "3S", "4S", "5S", "6S"}, {"9C", "9D", "9H"}},
         false, 31, {"Invalid group size.", "Invalid group size.", "Set"}},

        // The joker table, wild rank 5 ("6x" cards) unless said otherwise.
        {"jokers: pure, impure with a printed joker, set with a wild card", true, 5,
         {{"3H", "4H", "5H"}, {"8S", "JK", "10S", "JS"}, {"QD", "QC", "6H"}, {"2C", "2D", "2S"}},
         true, 0, {"Pure sequence", "Sequence", "Set", "Set"}},
        {"jokers: a wild-rank card in its own place keeps a sequence pure", true, 5,
         {{"5D", "6D", "7D"}, {"9C", "10C", "6S"}, {"AH", "AS", "AD"}, {"KH", "KS", "KC", "JK"}},
         true, 0, {"Pure sequence", "Sequence", "Set", "Set"}},
        {"jokers: Q-K-A is a pure sequence, cards in any order", true, 2,
         {{"KH", "AH", "QH"}, {"4S", "2S", "JK"}, {"9D", "9C", "9S"}, {"7C", "7D", "7H", "3C"}},
         true, 0, {"Pure sequence", "Sequence", "Set", "Set"}},
        {"jokers: no pure sequence, every card counts", true, 5,
         {{"3H", "JK", "5H"}, {"8S", "9S", "6C"}, {"QD", "QC", "QH"}, {"2C", "KD", "4S", "7H"}},
         false, 78, {"Sequence", "Sequence", "Set", "Invalid group."}},
        {"jokers: a pure sequence but no second one; all but the pure count", true, 5,
         {{"3H", "4H", "5H"}, {"QD", "QC", "QH"}, {"9S", "9H", "JK"}, {"2C", "KD", "4S", "7H"}},
         false, 71, {"Pure sequence", "Set", "Set", "Invalid group."}},
        {"jokers: two sequences, an invalid group counts alone", true, 5,
         {{"3H", "4H", "5H"}, {"8S", "9S", "6C"}, {"QD", "QC", "QH"}, {"2C", "KD", "4S", "7H"}},
         false, 23, {"Pure sequence", "Sequence", "Set", "Invalid group."}},
        {"jokers: a suit twice in a set, a gap too wide, jokers alone", true, 5,
         {{"3H", "4H", "5H"}, {"9S", "10S", "JS"}, {"QD", "QD", "JK"}, {"2C", "7C", "JK"}, {"6H", "JK", "6S"}},
         false, 29, {"Pure sequence", "Pure sequence", "Invalid group.", "Invalid sequence.", "Invalid group."}},
        {"jokers: two cards are no group", true, -1,
         {{"3H", "4H", "5H"}, {"9S", "10S", "JS"}, {"QD", "QC", "QS"}, {"2C", "3C"}, {"AD"}},
         false, 15, {"Pure sequence", "Pure sequence", "Set", "Invalid group size.", "Invalid group size."}},
    };
    return cases;
}

// judge(groups as cards, jokers, wildRank) -> {valid, points, verdicts}.
struct Verdict {
    bool valid = false;
    int points = 0;
    std::vector<std::string> verdicts;
};

template <typename Judge>
void Run(Judge judge) {
    for (const Case& c : Cases()) {
        std::vector<std::vector<Card>> groups;
        for (const auto& g : c.groups) {
            groups.emplace_back();
            for (const auto& name : g) groups.back().push_back(Parse(name));
        }
        Verdict v = judge(groups, c.jokers, c.wildRank);
        EXPECT_EQ(v.valid, c.valid) << c.what;
        EXPECT_EQ(v.points, c.points) << c.what;
        EXPECT_EQ(v.verdicts, c.verdicts) << c.what;
    }
}

} // namespace meldcases
