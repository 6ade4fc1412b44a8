// The room hub's card tables without a transport: matchmaking, the dealt
// table's own-hand rule, refused forgeries, the grace period of a person
// who went away, and declarations judged by the server.
//
// The tables draw with `uniform(n) = n - 1`: the shuffle leaves the deck in
// order (card ids 1..52, a second deck after the first), so seat 0 is dealt
// the thirteen spades (ids 52 down to 40), seat 1 the clubs (39..27), and
// the King of Diamonds (26) is turned up. With jokers the two printed
// jokers (53) follow the deck, so seat 0 holds them and the spades from the
// Three up, and the wild rank is the King. A computer seat picks the open card 3 s into its turn and drops it
// a second later.

#include "rooms/DealtTable.h"
#include "rooms/RoomHub.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gameserver {
namespace {

using nlohmann::json;
using T = DealtTable;

struct Tables : ::testing::Test {
    std::int64_t clock = 1'000'000;
    RoomLimits limits;
    std::unique_ptr<RoomHub> hub;

    Tables() { Make(); }
    void Make()
    {
        hub = std::make_unique<RoomHub>(limits, [this] { return clock; },
                                        [](std::uint32_t n) { return n - 1; });
    }

    struct Client {
        RoomHub* hub = nullptr;
        std::uint64_t id = 0;
        std::shared_ptr<std::vector<json>> inbox = std::make_shared<std::vector<json>>();
        void Send(const json& m) const { hub->Message(id, m.dump()); }
        json Last(std::string_view op) const
        {
            for (auto it = inbox->rbegin(); it != inbox->rend(); ++it)
                if ((*it)["op"] == op)
                    return *it;
            return json();
        }
        std::vector<json> Events(int code) const
        {
            std::vector<json> out;
            for (const auto& m : *inbox)
                if (m["op"] == "event" && m["code"] == code)
                    out.push_back(m["data"]);
            return out;
        }
        void Request(int code, std::vector<int> data) const
        {
            Send({{"op", "event"}, {"code", code}, {"data", data}, {"to", "others"}});
        }
        // The reason of the last refusal of that request, 0 without one.
        int RefusedFor(int code) const
        {
            auto refused = Events(T::Refused);
            for (auto it = refused.rbegin(); it != refused.rend(); ++it)
                if ((*it)[0] == code)
                    return (*it)[1];
            return 0;
        }
    };

    Client Lobby(std::int64_t player)
    {
        Client c;
        c.hub = hub.get();
        c.id = hub->Open(player, [inbox = c.inbox](std::string text) { inbox->push_back(json::parse(text)); },
                         "P" + std::to_string(player));
        c.Send({{"op", "lobby"}});
        return c;
    }
    void Match(const Client& c, int seats, bool jokers = false) const
    {
        c.Send({{"op", "match"}, {"seats", seats}, {"jokers", jokers}});
    }
    void Advance(std::int64_t ms, std::int64_t step = 100)
    {
        for (std::int64_t t = 0; t < ms; t += step) {
            clock += step;
            hub->Tick();
        }
    }
    // Two people matched at a table of two; a is seat 0 (spades), b seat 1.
    std::pair<Client, Client> TableOfTwo(bool jokers = false)
    {
        Client a = Lobby(1), b = Lobby(2);
        Match(a, 2, jokers);
        Match(b, 2, jokers);
        return {a, b};
    }
};

TEST_F(Tables, TwoAndFourPeopleAreMatchedIntoATableAndEachIsDealtThirteen)
{
    for (int seats : {2, 4}) {
        std::vector<Client> people;
        for (int p = 0; p < seats; ++p) {
            people.push_back(Lobby(10 * seats + p));
            Match(people.back(), seats);
            if (p + 1 < seats) {
                json status = people.front().Last("queue");
                EXPECT_EQ(status["players"].size(), std::size_t(p + 1)) << "everyone waiting hears who came";
                EXPECT_EQ(status["players"].back(), "P" + std::to_string(10 * seats + p));
                EXPECT_EQ(status["startsIn"], 20'000);
                EXPECT_TRUE(people.front().Last("joined").is_null());
            }
        }
        const std::string room = people.front().Last("joined")["room"];
        EXPECT_EQ(hub->PlayersIn(room), seats);
        for (int p = 0; p < seats; ++p) {
            json joined = people[p].Last("joined");
            EXPECT_EQ(joined["room"], room) << "one table for all";
            EXPECT_EQ(joined["table"]["seat"], p);
            EXPECT_EQ(joined["table"]["seats"], seats);
            EXPECT_EQ(joined["table"]["people"], seats);
            EXPECT_EQ(joined["players"][p]["props"]["PlayerIndex"], p + 1) << "the seat numbers the person";
            auto deal = people[p].Events(T::Deal);
            ASSERT_EQ(deal.size(), 1u);
            EXPECT_EQ(deal[0][0], p);
            EXPECT_EQ(deal[0].size(), 3u + 13u);
            EXPECT_EQ(people[p].Events(T::TurnStarted).front(), (json{0, 30}));
        }
    }
    EXPECT_EQ(hub->TablesRunning(), 2u);
}

TEST_F(Tables, AfterTheWaitComputerSeatsFillTheTableAndPlayWithinFourSeconds)
{
    Client a = Lobby(1);
    Match(a, 4);
    Advance(19'900);
    EXPECT_TRUE(a.Last("joined").is_null()) << "still waiting";
    EXPECT_EQ(a.Last("queue")["startsIn"], 20'000);
    Advance(200);
    json joined = a.Last("joined");
    ASSERT_FALSE(joined.is_null());
    EXPECT_EQ(joined["table"]["seats"], 4);
    EXPECT_EQ(joined["table"]["people"], 1);
    // Two decks at four seats: the first deck's King of Spades is turned up.
    EXPECT_EQ(a.Events(T::Deal).at(0), (json{0, -1, 52, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40}));

    // The person's turn runs out without a pick: it passes, and the three
    // computer seats each pick and drop within 4 s.
    Advance(30'000);
    EXPECT_EQ(a.Events(T::TurnPassed), std::vector<json>{json{0}});
    Advance(3 * 4'000 + 100);
    auto picked = a.Events(T::Picked), dropped = a.Events(T::Dropped);
    ASSERT_EQ(picked.size(), 3u);
    ASSERT_EQ(dropped.size(), 3u);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(picked[s - 1][0], s);
        EXPECT_EQ(dropped[s - 1][0], s);
        EXPECT_EQ(dropped[s - 1][2], 0) << "not by the clock";
    }
    EXPECT_EQ(a.Events(T::TurnStarted).back(), (json{0, 30})) << "back to the person";
}

TEST_F(Tables, ALoneJokerTableStartsAfterTheWaitToo)
{
    Client a = Lobby(1);
    Match(a, 2, true);
    Advance(20'100);
    ASSERT_FALSE(a.Last("joined").is_null());
    EXPECT_EQ(a.Last("joined")["table"]["jokers"], true);
    EXPECT_EQ(a.Events(T::Deal).at(0)[1], 12) << "a wild rank";
}

TEST_F(Tables, EachPersonHearsOnlyItsOwnCards)
{
    auto [a, b] = TableOfTwo();
    EXPECT_EQ(a.Events(T::Deal).at(0), (json{0, -1, 26, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40}));
    EXPECT_EQ(b.Events(T::Deal).at(0), (json{1, -1, 26, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27}));
    a.Request(T::Pick, {0});
    EXPECT_EQ(a.Events(T::Picked).back(), (json{0, 0, 25})) << "the picker learns its card";
    EXPECT_EQ(b.Events(T::Picked).back(), (json{0, 0, 0})) << "the others only that a card was taken";
    a.Request(T::Drop, {44});
    EXPECT_EQ(b.Events(T::Dropped).back(), (json{0, 44, 0})) << "a drop is public";
    b.Request(T::Pick, {1});
    EXPECT_EQ(a.Events(T::Picked).back(), (json{1, 1, 44})) << "so is a pick from the open pile";
    // Nothing b heard names a spade that a still holds.
    std::set<int> hidden;
    for (int id = 40; id <= 52; ++id)
        if (id != 44)
            hidden.insert(id);
    for (const json& m : *b.inbox) {
        if (m["op"] != "event") continue;
        for (const json& v : m["data"])
            EXPECT_FALSE(v.is_number_integer() && hidden.count(v.get<int>())) << m.dump();
    }
}

TEST_F(Tables, ForgedMovesAreRefusedAndChangeNothing)
{
    auto [a, b] = TableOfTwo();
    struct Case {
        const char* what;
        const Client* by;
        int code;
        std::vector<int> data;
        int reason;
    } cases[] = {
        {"a pick out of turn", &b, T::Pick, {0}, T::NotYourTurn},
        {"a drop before the pick", &a, T::Drop, {52}, T::PickFirst},
        {"a pick from a pile that is not one", &a, T::Pick, {2}, T::BadRequest},
        {"a declaration of another seat's cards", &a, T::Declare, {0x333 | 0x4000, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 39},
         T::NotYourCard},
        {"a declaration whose groups do not add up", &a, T::Declare, {0x3, 52, 51}, T::BadRequest},
        {"a declaration of a card that is none", &a, T::Declare, {0x3, 52, 51, 99}, T::BadRequest},
    };
    for (const Case& c : cases) {
        c.by->Request(c.code, c.data);
        EXPECT_EQ(c.by->RefusedFor(c.code), c.reason) << c.what;
    }
    a.Request(T::Pick, {1});
    a.Request(T::Pick, {0});
    EXPECT_EQ(a.RefusedFor(T::Pick), T::AlreadyPicked);
    a.Request(T::Drop, {39});
    EXPECT_EQ(a.RefusedFor(T::Drop), T::NotYourCard) << "a card b holds";
    EXPECT_TRUE(b.Events(T::Dropped).empty());
    EXPECT_EQ(b.Events(T::Picked).size(), 1u);

    // The relay's card events and calls are not the table's: refused.
    const std::uint64_t before = hub->Refused();
    a.Send({{"op", "event"}, {"code", 50}, {"data", {8, 2, 1}}, {"to", "others"}});
    a.Send({{"op", "call"}, {"object", 1}, {"method", "TestCardDeals"}, {"args", json::array()}, {"to", "all"}});
    a.Send({{"op", "props"}, {"actor", 1}, {"props", {{"PlayerIndex", 2}}}});
    EXPECT_EQ(hub->Refused(), before + 3);
    for (const json& m : *b.inbox) {
        EXPECT_NE(m["op"], "call");
        EXPECT_FALSE(m["op"] == "event" && m["code"] == 50);
        EXPECT_FALSE(m["op"] == "props");
    }
}

TEST_F(Tables, APersonWhoWentAwayCanComeBackWithinTheGraceAndIsThenReplaced)
{
    auto [a, b] = TableOfTwo();
    hub->Close(b.id);
    EXPECT_EQ(a.Events(T::SeatChanged).back(), (json{1, 0, 1})) << "away";
    a.Request(T::Pick, {0});
    a.Request(T::Drop, {52});

    Advance(10'000);
    Client back = Lobby(2);
    Match(back, 4);  // any table size: the held seat comes first
    json joined = back.Last("joined");
    ASSERT_FALSE(joined.is_null());
    EXPECT_EQ(joined["room"], a.Last("joined")["room"]);
    EXPECT_EQ(joined["table"], (json{{"seats", 2}, {"people", 2}, {"seat", 1}, {"jokers", false}, {"turnSeconds", 30}}))
        << "the same table, told as at the start";
    EXPECT_EQ(back.Events(T::Deal).at(0), (json{1, -1, 52, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27}))
        << "its cards again, and the open pile as it is";
    EXPECT_EQ(back.Events(T::TurnStarted).back(), (json{1, 20})) << "its own turn, 20 s left";
    EXPECT_EQ(a.Events(T::SeatChanged).back(), (json{1, 0, 0}));

    // Away again: its turn runs out within the grace; after the grace a
    // computer seat plays on, and the player's next match is a new one.
    hub->Close(back.id);
    Advance(20'000);
    EXPECT_EQ(a.Events(T::TurnPassed).back(), json{1});
    EXPECT_NE(a.Events(T::SeatChanged).back(), (json{1, 1, 0}));
    Advance(10'000);
    EXPECT_EQ(a.Events(T::SeatChanged).back(), (json{1, 1, 0}));
    Client later = Lobby(2);
    Match(later, 2);
    EXPECT_TRUE(later.Last("joined").is_null());
    EXPECT_EQ(later.Last("queue")["players"].size(), 1u);
    const std::size_t drops = a.Events(T::Dropped).size();
    Advance(20'000 + 4'100);
    EXPECT_EQ(a.Events(T::Dropped).size(), drops + 1) << "the computer seat plays seat 1";
    EXPECT_EQ(a.Events(T::Dropped).back()[0], 1);
}

TEST_F(Tables, AValidDeclarationEndsTheMatchAndShowsEveryHand)
{
    auto [a, b] = TableOfTwo(true);  // jokers; the wild rank is the King
    EXPECT_EQ(a.Events(T::Deal).at(0)[1], 12);
    // Spades 3-4-5 and 6-7-8-9 pure, 10-J-joker, Q with the wild King and a joker.
    a.Request(T::Declare, {0x3343, 42, 43, 44, 45, 46, 47, 48, 49, 50, 53, 51, 52, 53});
    for (const Client* c : {&a, &b}) {
        EXPECT_EQ(c->Events(T::MatchOver), std::vector<json>{(json{0, 1})});
        auto shown = c->Events(T::HandShown);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], (json{0, 0, 1, 1, 42, 43, 44, 0, 45, 46, 47, 48, 0, 49, 50, 53, 0, 51, 52, 53}));
        // 2S, AS and the clubs from the King down to the Three: 84, capped at 80.
        EXPECT_EQ(shown[1][1], 80);
        EXPECT_EQ(shown[1].size(), 4u + 13u);
    }
    b.Request(T::Pick, {0});
    EXPECT_EQ(b.RefusedFor(T::Pick), T::MatchEnded);
}

TEST_F(Tables, AWrongDeclarationCostsTheDeclarerTheCap)
{
    auto [a, b] = TableOfTwo(false);  // the plain table wants a set and a sequence
    a.Request(T::Declare, {0x3343, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52});
    EXPECT_EQ(b.Events(T::MatchOver), std::vector<json>{(json{0, 0})});
    auto shown = b.Events(T::HandShown);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][1], 80);
    EXPECT_EQ(shown[0][3], 0) << "not valid";
    EXPECT_EQ(shown[1][1], 0) << "the others pay nothing";
}

}  // namespace
}  // namespace gameserver
