/*
 * Times bets by PostgreSQL's clock when that is the database, and by the server's own clock
 * otherwise. Now adds the development offset to the database reading, while Skew takes it off the
 * local one, so that two plain clocks are compared. Check hands a measured skew to the shared
 * server clock.
 */
#include "db/DatabaseClock.h"

#include "base/ServerContext.h"
#include "db/Database.h"

namespace gameserver {

namespace {

// The database server's own clock, without the development offset.
std::optional<std::int64_t> DatabaseBase(const ServerContext& server, Database& database)
{
    // A configured time source replaces the query, for Now and Skew alike.
    if (server.config.databaseNowMilliseconds)
        return server.config.databaseNowMilliseconds();
    Statement query = database.Prepare("SELECT CAST(FLOOR(EXTRACT(EPOCH FROM clock_timestamp()) * 1000) AS BIGINT)");
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    return query.Int(0);
}

}  // namespace

std::optional<std::int64_t> DatabaseClock::Now(const ServerContext& server, Database& database)
{
    if (!database.IsPostgres())
        return server.NowMilliseconds();
    auto base = DatabaseBase(server, database);
    if (!base)
        return std::nullopt;
    return *base + server.clock->Advanced();
}

std::optional<std::int64_t> DatabaseClock::Skew(const ServerContext& server, Database& database)
{
    if (!database.IsPostgres())
        return std::nullopt;
    const ServerClock& clock = *server.clock;
    std::int64_t before = clock.NowMilliseconds() - clock.Advanced();
    auto base = DatabaseBase(server, database);
    std::int64_t after = clock.NowMilliseconds() - clock.Advanced();
    if (!base)
        return std::nullopt;
    // The query is taken to have read its clock halfway through the round trip: with before 1000,
    // after 1040 and base 3020 the skew is 3020 - 1020 = 2000.
    return *base - (before + (after - before) / 2);
}

std::optional<std::int64_t> DatabaseClock::Check(const ServerContext& server, Database& database)
{
    auto skew = Skew(server, database);
    if (skew)
        server.clock->NoteDatabaseSkew(*skew);
    return skew;
}

std::string DatabaseClock::SkewText(std::int64_t skew)
{
    std::int64_t size = skew < 0 ? -skew : skew;
    std::string millis = std::to_string(size % 1000);
    // Pads to three digits: -2005 leaves a remainder of 5, which becomes "005" and so "2.005 s
    // ahead of".
    millis.insert(0, 3 - millis.size(), '0');
    // The database ahead means this clock is behind.
    return std::to_string(size / 1000) + "." + millis + " s " + (skew > 0 ? "behind" : "ahead of")
         + " the database server's clock";
}

}  // namespace gameserver
