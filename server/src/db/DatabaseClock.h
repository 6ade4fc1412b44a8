#pragma once

/*
 * DatabaseClock: the clock bets are timed by. Several instances on one
 * PostgreSQL database read the database server's clock, so an instance
 * whose own clock runs behind cannot take a bet the others have closed;
 * with SQLite (one process, one machine) it is the server's own clock.
 *
 * The development offset of `dev/clock` applies to both readings, so a
 * development server that was advanced keeps its rounds open as its clock
 * says. The skew check compares the two clocks without it.
 */

#include <cstdint>
#include <optional>
#include <string>

namespace gameserver {

class Database;
struct ServerContext;

class DatabaseClock {
public:
    // Milliseconds since the epoch by the clock bets are timed by; nothing
    // on database trouble.
    static std::optional<std::int64_t> Now(const ServerContext& server, Database& database);
    // The database server's clock minus this instance's (ms), measured
    // around one query; nothing with SQLite or on trouble.
    static std::optional<std::int64_t> Skew(const ServerContext& server, Database& database);
    // Measures the skew, notes it on the server's clock and returns it.
    static std::optional<std::int64_t> Check(const ServerContext& server, Database& database);
    // "2.000 s behind the database server's clock" for a skew in ms.
    static std::string SkewText(std::int64_t skew);
};

}  // namespace gameserver
