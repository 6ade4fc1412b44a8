#pragma once

/*
 * PromoSchema: the tables of the daily bonus and of refer-and-earn, with the
 * amounts they start with.
 *
 * The seven daily amounts and the referral levels are rows an operator edits
 * in the database; the deposit share and the join address are `settings`
 * keys. Amounts are hundredths of a chip.
 */

#include <cstdint>

namespace gameserver {

class Database;

class PromoSchema {
public:
    static const char* const kTables;
    static bool Seed(Database& database, std::int64_t now);

    // The bonus wheel and the tournaments, with two tournaments to start
    // with (Dragon Tiger in five minutes, Fun Target in two hours).
    static const char* const kSpinAndTournaments;
    static bool SeedTournaments(Database& database, std::int64_t now);

    // The wheel's draws: committed (seed and hash made, shown before the
    // spin), open (drawn, prize not yet credited), credited.
    static const char* const kSpinDraws;
};

}  // namespace gameserver
