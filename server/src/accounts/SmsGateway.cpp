/*
 * Builds the escaped form body, posts it through FormPost and reports failure to the caller as
 * false, with a warning that names only the masked phone.
 */
#include "accounts/SmsGateway.h"

#include "base/Console.h"
#include "base/FormPost.h"

namespace gameserver {

SmsGateway::SmsGateway(std::string address, std::string token, const Console& console)
    : address(std::move(address)), token(std::move(token)), console(console)
{
}

bool SmsGateway::Send(const std::string& phone, const std::string& text) const
{
    std::string body = "phone=" + FormPost::Escape(phone) + "&message=" + FormPost::Escape(text);
    std::vector<std::string> headers;
    if (!token.empty())
        headers.push_back("Authorization: Bearer " + token);
    FormPost::Result result = FormPost::Send(address, body, headers);
    // The status means something only when the transfer succeeded, so the warning gives either the
    // transport's reason or the HTTP code. A redirect such as 302 counts as a failure.
    if (!result.sent || result.status < 200 || result.status >= 300) {
        console.Warn("the SMS gateway did not take a message for " + MaskedPhone(phone) + " ("
                     + (!result.sent ? result.failure : "HTTP " + std::to_string(result.status)) + ")");
        return false;
    }
    return true;
}

}  // namespace gameserver
