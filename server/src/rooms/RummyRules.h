#pragma once
// RummyRules: the rummy rules on card values, as the server judges a
// declaration (the client judges its hand row with the same rules).
// A card is a rank (Ace 0 .. King 12) and a suit (Hearts 0 .. Spades 3,
// 4 for a printed joker).
//
// Two rule sets:
// - the plain table: a group is 3 or 4 cards; a set is one rank in three or
//   more suits, a sequence one suit whose ranks step by one in the order the
//   cards stand (rising or falling, the Ace only low). A hand wins with
//   exactly one valid set and one valid sequence.
// - the joker table: a wild rank is drawn at the deal; printed jokers and
//   every card of the wild rank are jokers. A pure sequence is three or more
//   cards of one suit in consecutive ranks (in any order; the Ace low, or
//   high after a King) with no joker standing in for a card; a sequence may
//   use jokers for missing ranks; a set is 3 or 4 cards of one rank in
//   different suits, jokers filling in. A declaration wins when every card
//   is in a valid group, with at least two sequences of which one is pure.
//
// Points of a losing hand: number cards their value, face cards and aces
// 10, jokers 0, capped at 80. Cards in valid groups count nothing when the
// hand holds a pure sequence and a second sequence; with only the pure
// sequence the pure sequences count nothing; without one every card counts.
// On the plain table only the cards outside valid groups count.

#include <optional>
#include <string>
#include <vector>

namespace gameserver {

class RummyRules {
public:
    static constexpr int kJokerSuit = 4;
    static constexpr int kPointCap = 80;

    struct Card {
        int rank = 0;
        int suit = 0;
        bool operator==(const Card&) const = default;
    };
    struct Table {
        bool jokers = false;
        int wildRank = -1;  // -1: none
    };
    enum class Kind { Invalid, Set, Sequence, PureSequence };
    struct Group {
        Kind kind = Kind::Invalid;
        std::string reason;  // why it is not valid; its name when it is
        bool Valid() const { return kind != Kind::Invalid; }
        bool IsSequence() const { return kind == Kind::Sequence || kind == Kind::PureSequence; }
    };
    struct Hand {
        bool valid = false;
        std::string reason;  // the first thing missing; empty when valid
        int points = 0;      // 0 when valid
        std::vector<Group> groups;
    };

    static bool IsJoker(const Card& card, const Table& table);
    static Group JudgeGroup(const std::vector<Card>& group, const Table& table);
    static int CardPoints(const Card& card, const Table& table);
    // The whole hand, every card in one of the groups (a last group of
    // ungrouped cards is judged like any other).
    static Hand JudgeHand(const std::vector<std::vector<Card>>& groups, const Table& table);
    // Points of a hand from the judged groups: see the header comment.
    static int Points(const std::vector<std::vector<Card>>& groups, const std::vector<Group>& judged,
                      const Table& table);
    // "7H", "10S", "KD", "JK" (a printed joker).
    static std::string Name(const Card& card);
    // Card ids: suit x 13 + rank + 1 for 1 to 52, kJokerId for a printed
    // joker; nullopt for anything else.
    static constexpr int kJokerId = 53;
    static std::optional<Card> FromId(int id);
    static int Id(const Card& card);
};

}  // namespace gameserver
