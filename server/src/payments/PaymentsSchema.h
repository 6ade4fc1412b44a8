#pragma once

/*
 * PaymentsSchema: the tables of deposits and withdrawals, and their seed (the
 * sandbox gateway as a payment method, the deposit and withdrawal limits).
 *
 * A deposit row is a gateway transaction (opened on its payment page) or a
 * manual deposit (a UTR with a screenshot). Its `status` is the text the
 * player's history shows:
 *   gateway: Pending (page opened) -> Proccessing (paid) -> Paid (credited),
 *            or Failed (cancelled on the page), Rejected (by an operator);
 *   manual:  Pending -> Paid (approved and credited) or Rejected.
 * A withdrawal holds its amount from the winnings while Pending, then becomes
 * Paid (sent by an operator) or Rejected (the amount goes back).
 */

#include <cstdint>

namespace gameserver {

class Database;

class PaymentsSchema {
public:
    static const char* const kSql;
    // The operator page's sessions (digests of their tokens).
    static const char* const kOperatorSql;
    static bool Seed(Database& database, std::int64_t now);
};

}  // namespace gameserver
