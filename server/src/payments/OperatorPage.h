#pragma once

/*
 * OperatorPage: the operator's review of deposits and withdrawals in a
 * browser, the same decisions as the admin commands. It is off unless
 * `payments.operator_password` is set (at least 12 characters, or the server
 * does not start). The password travels only in a POST body, is compared in
 * constant time and is throttled as players' logins are. It opens an operator
 * session of an hour held in an HttpOnly, SameSite=Strict cookie (Secure
 * over https); only the token's digest is stored. Each decision form carries
 * a token derived from the session (against cross-site requests) and the
 * operator's note, which goes into the ledger row. Nothing in the address is
 * read as a secret. Every reply forbids framing and caching.
 *
 *   GET  operator                   the pending lists, or the password form
 *   POST operator  password         opens the session, the pending lists
 *   POST operator  csrf, do ("approve-deposit:ID", "reject-deposit:ID",
 *                  "paid-withdrawal:ID", "reject-withdrawal:ID"), note
 *   POST operator  logout
 *   GET  operator/screenshot?id=ID  a deposit's screenshot
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class OperatorPage {
public:
    static constexpr const char* kPath = "operator";
    static constexpr const char* kScreenshotPath = "operator/screenshot";
    static constexpr const char* kCookie = "operator_session";
    // The throttle's subject for the operator's password (never a phone).
    static constexpr const char* kThrottleSubject = "operator";
    static constexpr std::int64_t kSessionSeconds = 3600;

    static Reply Handle(const ServerContext& server, Database& database, const Form& form);
    static Reply Screenshot(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
