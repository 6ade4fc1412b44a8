#pragma once

/*
 * Deposits: the one way a deposit's chips reach a wallet, and the operator's
 * other decisions on deposits.
 *
 * Credit moves a creditable deposit (a paid gateway transaction or a pending
 * manual deposit) to Paid and adds its amount and bonus to the player's
 * wallet, in one transaction with the ledger row. The state change is a
 * conditional update, so however many requests or operators race, a deposit
 * is credited once. Whatever must follow a credited deposit (a referrer's
 * bonus on a first deposit) belongs inside Credit, in the same transaction.
 */

#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

class Database;

class Deposits {
public:
    enum class Outcome { Done, AlreadyDone, NotAllowed, Unknown, Trouble };

    struct Record {
        std::int64_t id = 0;
        std::int64_t userId = 0;
        std::string method, tid, status;
        std::int64_t amount = 0, bonus = 0;
    };

    // Credits deposit `id` (amount + bonus) to its player; `credited` gets the
    // hundredths credited. `gatewayConfirmed` (the gateway's own signed word)
    // also credits a gateway transaction still Pending on this side.
    static Outcome Credit(Database& database, std::int64_t id, std::string_view note, std::int64_t now,
                          std::int64_t* credited = nullptr, bool gatewayConfirmed = false);
    // An operator's refusal of a pending manual deposit or an uncredited
    // gateway transaction; written to the ledger as a zero change with the note.
    static Outcome Reject(Database& database, std::int64_t id, std::string_view note, std::int64_t now);

    // Reads by id or by transaction id; false when there is none (or on trouble).
    static bool ById(Database& database, std::int64_t id, Record& record);
    static bool ByTid(Database& database, std::string_view tid, Record& record);
};

}  // namespace gameserver
