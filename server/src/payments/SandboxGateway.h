#pragma once

/*
 * SandboxGateway: a stand-in for an online payment gateway, served by this
 * server and labelled as a sandbox. Its page (GET, the address the client
 * opens in the browser) shows the chosen pack, the player id and the
 * transaction id with Pay and Cancel; opening it records the transaction
 * once. Pay marks it paid, Cancel cancels it, and both end on a page that
 * sends the browser to the app's deep link with the outcome. Nothing is
 * credited here: the app's transaction check does that.
 *
 * Anyone may press Pay, so the sandbox is offered in development mode only;
 * elsewhere its pages refuse and the method list leaves it out.
 */

#include <string>
#include <string_view>

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class SandboxGateway {
public:
    static constexpr const char* kPagePath = "payments/sandbox";
    static constexpr const char* kPayPath = "payments/sandbox/pay";
    static constexpr const char* kCancelPath = "payments/sandbox/cancel";

    static Reply Page(const ServerContext& server, Database& database, const Form& form);
    static Reply Pay(const ServerContext& server, Database& database, const Form& form);
    static Reply Cancel(const ServerContext& server, Database& database, const Form& form);

    static bool IsOffered(const ServerContext& server);

    // Every byte but letters, digits, "-_." and `alsoKept` as %XX.
    static std::string PercentEncode(std::string_view text, std::string_view alsoKept = {});
    // 36 characters: lower-case hex in groups of 8-4-4-4-12, not all zero.
    static bool IsTransactionId(std::string_view text);
};

}  // namespace gameserver
