#pragma once

/*
 * GatewayNotify: a payment gateway's word to this server that a transaction
 * was paid or cancelled, sent server to server (never through the player's
 * device). The body is a form (`gateway`, `transaction_id`, `status` "paid"
 * or "cancelled", `amount` in chips as the deposit was recorded) and the
 * header X-Gateway-Signature carries HMAC-SHA256 over the body as it was sent,
 * in hex, under that gateway's secret. A missing or wrong signature is
 * answered 401 and changes nothing. "paid" credits the deposit through
 * Deposits::Credit, so a repeated notification credits nothing more.
 */

#include <string>
#include <string_view>

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class GatewayNotify {
public:
    static constexpr const char* kPath = "payments/notify";
    static constexpr const char* kSignatureHeader = "X-Gateway-Signature";

    static Reply Handle(const ServerContext& server, Database& database, const Form& form);

    // The body of a notification, as a gateway sends it.
    static std::string Body(std::string_view gateway, std::string_view tid, std::string_view status,
                            std::string_view amount);
    // Posts a signed notification to this server's own listener; false when
    // it was not taken (the transaction check credits a paid one then).
    static bool Send(const ServerContext& server, std::string_view gateway, const std::string& body);
};

}  // namespace gameserver
