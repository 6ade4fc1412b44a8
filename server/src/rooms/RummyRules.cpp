/*
 * Judges groups of cards and whole declarations, and counts the points of a losing hand, with no
 * state kept between calls. JudgeHand runs JudgeGroup over the groups, tallies sets, sequences and
 * pure sequences, and passes the verdicts to Points when the hand does not win. Table.jokers picks
 * the rule set: without it a group goes to JudgePlain; with it the group is tried as a pure
 * sequence, then as a sequence with jokers, then as a set. FromId and Id convert between cards and
 * their numbers.
 */
#include "rooms/RummyRules.h"

#include <algorithm>
#include <array>

namespace gameserver {

namespace {

using Card = RummyRules::Card;
using Kind = RummyRules::Kind;

constexpr int kRanks = 13;
constexpr const char* kSizeReason = "Invalid group size.";
constexpr const char* kGroupReason = "Invalid group.";
constexpr const char* kSequenceReason = "Invalid sequence.";

RummyRules::Group Verdict(Kind kind) {
    switch (kind) {
    case Kind::Set: return {kind, "Set"};
    case Kind::Sequence: return {kind, "Sequence"};
    case Kind::PureSequence: return {kind, "Pure sequence"};
    case Kind::Invalid: break;
    }
    return {Kind::Invalid, kGroupReason};
}

RummyRules::Group Invalid(const char* reason) { return {Kind::Invalid, reason}; }

// The plain table judges the cards as they stand.
RummyRules::Group JudgePlain(const std::vector<Card>& group) {
    if (group.size() != 3 && group.size() != 4) return Invalid(kSizeReason);
    std::vector<int> suits, ranks;
    for (const Card& c : group) {
        if (std::find(suits.begin(), suits.end(), c.suit) == suits.end()) suits.push_back(c.suit);
        if (std::find(ranks.begin(), ranks.end(), c.rank) == ranks.end()) ranks.push_back(c.rank);
    }
    // `suits` and `ranks` hold distinct values, so 7H 7D 7S gives three suits and one rank, a set,
    // while 7H 7D 8S fails on its second rank. Two distinct suits fit neither kind and drop to the
    // last return.
    if (suits.size() >= 3) return ranks.size() == 1 ? Verdict(Kind::Set) : Invalid(kGroupReason);
    if (suits.size() == 1) {
        // The ranks are left in the order the cards stand, so 5 6 7 and 7 6 5 pass while 5 7 6
        // fails at its first step.
        for (size_t i = 1; i < ranks.size(); ++i)
            if (ranks[i] - ranks[i - 1] != 1 && ranks[i] - ranks[i - 1] != -1) return Invalid(kSequenceReason);
        return Verdict(Kind::Sequence);
    }
    return Invalid(kGroupReason);
}

// Whether distinct ranks (sorted, Ace 0) fit a run of `length` cards with
// the Ace low, or high after the King.
bool FitsRun(std::vector<int> ranks, size_t length) {
    if (ranks.empty()) return true;
    // Gaps are allowed as long as the span fits, because jokers can fill them or extend the ends:
    // ranks 4 and 6 span 3, which fits three cards. For a pure sequence there are as many distinct
    // ranks as cards, so a span that fits has no gap.
    auto fits = [length](const std::vector<int>& r) { return static_cast<size_t>(r.back() - r.front() + 1) <= length; };
    if (fits(ranks)) return true;
    if (ranks.front() != 0) return false;
    // Only an Ace gets a second try, moved from 0 to 13. Ranks 0, 11, 12 span 13 at first, then
    // 11, 12, 13 span 3, so Q K A fits. K A 2 spans 13 both ways and fails.
    ranks.erase(ranks.begin());
    ranks.push_back(kRanks);
    return fits(ranks);
}

} // namespace

bool RummyRules::IsJoker(const Card& card, const Table& table) {
    return table.jokers && (card.suit == kJokerSuit || card.rank == table.wildRank);
}

RummyRules::Group RummyRules::JudgeGroup(const std::vector<Card>& group, const Table& table) {
    if (!table.jokers) return JudgePlain(group);
    if (group.size() < 3) return Invalid(kSizeReason);

    // Pure: one suit, distinct consecutive ranks, every card as itself (a
    // wild-rank card may stand for its own rank).
    bool printed = std::any_of(group.begin(), group.end(), [](const Card& c) { return c.suit == kJokerSuit; });
    std::vector<int> all;
    for (const Card& c : group) all.push_back(c.rank);
    std::sort(all.begin(), all.end());
    const bool oneSuit = std::all_of(group.begin(), group.end(), [&](const Card& c) { return c.suit == group[0].suit; });
    const bool distinct = std::adjacent_find(all.begin(), all.end()) == all.end();
    if (!printed && oneSuit && distinct && FitsRun(all, group.size())) return Verdict(Kind::PureSequence);

    std::vector<Card> naturals;
    for (const Card& c : group)
        if (!IsJoker(c, table)) naturals.push_back(c);
    // Reached by a group of jokers alone that was not pure, such as three printed ones. The checks
    // below read naturals[0], so they need at least one card.
    if (naturals.empty()) return Invalid(kGroupReason);

    auto sameAsFirst = [&](auto field) {
        return std::all_of(naturals.begin(), naturals.end(), [&](const Card& c) { return field(c) == field(naturals[0]); });
    };
    const bool oneRank = sameAsFirst([](const Card& c) { return c.rank; });
    const bool naturalSuit = sameAsFirst([](const Card& c) { return c.suit; });
    if (naturalSuit) {
        std::vector<int> ranks;
        for (const Card& c : naturals) ranks.push_back(c.rank);
        std::sort(ranks.begin(), ranks.end());
        if (std::adjacent_find(ranks.begin(), ranks.end()) == ranks.end() && FitsRun(ranks, group.size()))
            return Verdict(Kind::Sequence);
        // Cards of one suit with differing ranks cannot become a set. Two copies of 7H with a
        // joker go on instead, as one rank, and the set check turns them down for the repeated
        // suit.
        if (!oneRank) return Invalid(kSequenceReason);
    }
    if (oneRank) {
        if (group.size() > 4) return Invalid(kSizeReason);
        // Suits index this array directly. Printed jokers, whose suit 4 would overrun it, are
        // already out of `naturals`; the other suits must be 0 to 3.
        std::array<bool, 4> seen{};
        for (const Card& c : naturals) {
            if (seen[c.suit]) return Invalid(kGroupReason);
            seen[c.suit] = true;
        }
        return Verdict(Kind::Set);
    }
    return Invalid(kGroupReason);
}

int RummyRules::CardPoints(const Card& card, const Table& table) {
    // The suit test also covers the plain table, where IsJoker is false even for a printed joker.
    if (card.suit == kJokerSuit || IsJoker(card, table)) return 0;
    if (card.rank == 0 || card.rank >= 10) return 10;
    return card.rank + 1;
}

int RummyRules::Points(const std::vector<std::vector<Card>>& groups, const std::vector<Group>& judged,
                      const Table& table) {
    int pure = 0, sequences = 0;
    for (const Group& g : judged) {
        pure += g.kind == Kind::PureSequence;
        sequences += g.IsSequence();
    }
    int points = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        // `judged` must run parallel to `groups`, one verdict per group in the same order, as
        // JudgeHand builds it.
        const Group& g = judged[i];
        bool counts = !g.Valid();
        if (table.jokers) {
            if (pure == 0) counts = true;
            else if (sequences < 2) counts = g.kind != Kind::PureSequence;
        }
        if (!counts) continue;
        for (const Card& c : groups[i]) points += CardPoints(c, table);
    }
    return std::min(points, kPointCap);
}

RummyRules::Hand RummyRules::JudgeHand(const std::vector<std::vector<Card>>& groups, const Table& table) {
    Hand hand;
    int sets = 0, sequences = 0, pure = 0;
    bool allValid = true;
    for (const auto& group : groups) {
        Group g = JudgeGroup(group, table);
        sets += g.kind == Kind::Set;
        sequences += g.IsSequence();
        pure += g.kind == Kind::PureSequence;
        // An empty group (two separators side by side) holds no card to fault.
        allValid = allValid && (g.Valid() || group.empty());
        hand.groups.push_back(std::move(g));
    }
    if (table.jokers) {
        if (pure == 0) hand.reason = "A pure sequence is needed.";
        else if (sequences < 2) hand.reason = "A second sequence is needed.";
        else if (!allValid) hand.reason = "Every card must be in a valid group.";
    } else if (sets != 1 || sequences != 1) {
        hand.reason = "One set and one sequence are needed.";
    }
    // An empty reason is what marks a win, so a rule added above has to set a reason to take
    // effect.
    hand.valid = hand.reason.empty();
    hand.points = hand.valid ? 0 : Points(groups, hand.groups, table);
    return hand;
}

std::string RummyRules::Name(const Card& card) {
    if (card.suit == kJokerSuit) return "JK";
    static const char* const kRankNames[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    static const char kSuitNames[] = {'H', 'D', 'C', 'S'};
    if (card.rank < 0 || card.rank >= kRanks || card.suit < 0 || card.suit > 3) return "?";
    return std::string(kRankNames[card.rank]) + kSuitNames[card.suit];
}

std::optional<RummyRules::Card> RummyRules::FromId(int id) {
    if (id == kJokerId) return Card{0, kJokerSuit};
    if (id < 1 || id > 52) return std::nullopt;
    // Id 27 gives rank 26 % 13 = 0 and suit 26 / 13 = 2, the ace of clubs; Id turns it back with 2
    // * 13 + 0 + 1.
    return Card{(id - 1) % kRanks, (id - 1) / kRanks};
}

int RummyRules::Id(const Card& card) { return card.suit == kJokerSuit ? kJokerId : card.suit * kRanks + card.rank + 1; }

}  // namespace gameserver
