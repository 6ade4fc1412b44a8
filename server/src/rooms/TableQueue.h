#pragma once

/*
 * TableQueue: matchmaking for the card tables. A player in the lobby asks
 * for a table of a size (2 or 4 seats, with or without jokers) and waits in
 * that size's queue with the others; a table starts as soon as the queue
 * holds a full table, or when the first of them has waited `waitMs`, and
 * then takes the waiting players in the order they came (computer seats
 * fill the rest). Everyone waiting hears who is there and when the table
 * starts, each time that changes.
 *
 * Not thread-safe: the room hub calls it with its lock held.
 */

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

class TableQueue {
public:
    struct Key {
        int seats = 2;
        bool jokers = false;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        std::uint64_t connection = 0;
        std::string name;
    };
    struct Due {
        Key key;
        std::vector<Entry> people;
    };

    explicit TableQueue(std::int64_t waitMs) : waitMs(waitMs) {}

    static bool ValidSeats(int seats) { return seats == 2 || seats == 4; }
    void Add(Key key, Entry entry, std::int64_t now);
    // The queue the connection waited in, if any.
    std::optional<Key> Remove(std::uint64_t connection);
    bool Waiting(std::uint64_t connection) const;
    const std::vector<Entry>& People(Key key) const;
    // {"op":"queue","seats","jokers","players":[names],"startsIn":ms}
    std::string Status(Key key, std::int64_t now) const;
    // The tables to start now, taken out of their queues: full ones at
    // once, the others when their wait is over.
    std::vector<Due> TakeDue(std::int64_t now);

private:
    struct Line {
        std::vector<Entry> people;
        std::int64_t since = 0;  // the first one's arrival
    };

    std::int64_t waitMs;
    std::map<Key, Line> lines;
};

}  // namespace gameserver
