#pragma once

/*
 * Withdrawals: requests to pay out winnings. A request holds its amount (the
 * winnings go down, with a ledger row) until an operator marks it paid (a
 * zero ledger row with the note) or rejects it (the amount comes back). Each
 * decision is a conditional update from Pending, so it happens once.
 */

#include <cstdint>
#include <string_view>

namespace gameserver {

class Database;

class Withdrawals {
public:
    enum class Outcome { Done, AlreadyPending, NotEnough, NotPending, Unknown, Trouble };

    // Holds `hundredths` of the player's winnings as a new pending request.
    static Outcome Request(Database& database, std::int64_t userId, std::int64_t hundredths, std::int64_t now,
                           std::int64_t* id = nullptr);
    static Outcome MarkPaid(Database& database, std::int64_t id, std::string_view note, std::int64_t now);
    static Outcome Reject(Database& database, std::int64_t id, std::string_view note, std::int64_t now);
};

}  // namespace gameserver
