/*
 * Keeps one waiting line per kind of table in a map and hands out the groups that should start.
 * Add and Remove change the lines, Status and People report on them, and TakeDue takes out what is
 * ready. The time comes from the caller as `now`, so the calls must share one millisecond clock.
 */
#include "rooms/TableQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace gameserver {

void TableQueue::Add(Key key, Entry entry, std::int64_t now)
{
    Line& line = lines[key];
    if (line.people.empty())
        line.since = now;
    line.people.push_back(std::move(entry));
}

std::optional<TableQueue::Key> TableQueue::Remove(std::uint64_t connection)
{
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        auto& people = it->second.people;
        auto found = std::find_if(people.begin(), people.end(), [&](const Entry& e) { return e.connection == connection; });
        if (found == people.end())
            continue;
        people.erase(found);
        // The key is copied first because erasing the line destroys the one `it` points to.
        Key key = it->first;
        if (people.empty())
            lines.erase(it);
        return key;
    }
    return std::nullopt;
}

bool TableQueue::Waiting(std::uint64_t connection) const
{
    for (const auto& [key, line] : lines)
        for (const Entry& e : line.people)
            if (e.connection == connection)
                return true;
    return false;
}

const std::vector<TableQueue::Entry>& TableQueue::People(Key key) const
{
    // Static, so that the reference returned for an unknown key stays valid after the call.
    static const std::vector<Entry> none;
    auto it = lines.find(key);
    return it == lines.end() ? none : it->second.people;
}

std::string TableQueue::Status(Key key, std::int64_t now) const
{
    nlohmann::json names = nlohmann::json::array();
    std::int64_t startsIn = waitMs;
    if (auto it = lines.find(key); it != lines.end()) {
        for (const Entry& e : it->second.people)
            names.push_back(e.name);
        // With a wait of 10000, a start at 5000 and `now` at 8000, 7000 is left; an overdue line
        // shows 0.
        startsIn = std::max<std::int64_t>(0, it->second.since + waitMs - now);
    }
    // A name that is not valid UTF-8 would make dump throw by default; here the bad bytes are
    // replaced.
    return nlohmann::json{{"op", "queue"}, {"seats", key.seats}, {"jokers", key.jokers}, {"players", names},
                          {"startsIn", startsIn}}
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<TableQueue::Due> TableQueue::TakeDue(std::int64_t now)
{
    std::vector<Due> due;
    for (auto it = lines.begin(); it != lines.end();) {
        Line& line = it->second;
        const auto seats = static_cast<std::size_t>(it->first.seats);
        // Five people at two seats give two tables and one person left over, whose wait restarts
        // at `now`. Seats must be above zero, or this loop would not end.
        while (line.people.size() >= seats) {
            due.push_back({it->first, {line.people.begin(), line.people.begin() + static_cast<long>(seats)}});
            line.people.erase(line.people.begin(), line.people.begin() + static_cast<long>(seats));
            line.since = now;
        }
        if (!line.people.empty() && now - line.since >= waitMs) {
            due.push_back({it->first, std::move(line.people)});
            line.people.clear();
        }
        if (line.people.empty())
            it = lines.erase(it);
        else
            ++it;
    }
    return due;
}

}  // namespace gameserver
