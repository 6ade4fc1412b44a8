#pragma once

/*
 * OperatorPage: the operator's review of deposits and withdrawals in a
 * browser, the same decisions as the admin commands. It is off unless
 * `payments.operator_password` is set. The password (compared in constant
 * time) opens an operator session of an hour whose token travels in the
 * page's forms, never in the address; only its digest is stored. Each
 * decision carries the operator's note into its ledger row.
 *
 *   GET  operator               the password form
 *   POST operator  password     the pending lists
 *   POST operator  token, do ("approve-deposit:ID", "reject-deposit:ID",
 *                  "paid-withdrawal:ID", "reject-withdrawal:ID"), note
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class OperatorPage {
public:
    static constexpr const char* kPath = "operator";
    static constexpr std::int64_t kSessionSeconds = 3600;

    static Reply Handle(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
