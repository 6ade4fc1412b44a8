#pragma once

/*
 * PaymentEndpoints: the player's side of payments: the payment methods and
 * the deposit code, the check of a gateway transaction after the return to
 * the app, the manual deposit, the withdrawal request and the two histories.
 * Every request but the first two acts for the player of its session token.
 */

#include <cstdint>

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class PaymentEndpoints {
public:
    // Manual deposits one player may have waiting for the operator.
    static constexpr std::int64_t kMaxPendingManualDeposits = 3;

    static Reply PaymentGateways(const ServerContext& server, Database& database, const Form& form);
    static Reply QrAndUpi(const ServerContext& server, Database& database, const Form& form);
    static Reply CheckTransaction(const ServerContext& server, Database& database, const Form& form);
    static Reply ManualDeposit(const ServerContext& server, Database& database, const Form& form);
    static Reply Withdraw(const ServerContext& server, Database& database, const Form& form);
    static Reply DepositHistory(const ServerContext& server, Database& database, const Form& form);
    static Reply WithdrawalHistory(const ServerContext& server, Database& database, const Form& form);

    // A whole-number setting of the settings table, or `fallback`.
    static std::int64_t Setting(Database& database, const char* key, std::int64_t fallback);
    // "YYYY-MM-DD HH:MM:SS" in the server's local time.
    static std::string DateText(std::int64_t seconds);
};

}  // namespace gameserver
