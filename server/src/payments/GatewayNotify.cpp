/*
 * Takes a gateway's signed notification and turns it into a cancelled or credited deposit, and can
 * also build and post such a notification itself. Handle proves the signature first, then checks
 * the fields, the transaction and the amount, and only then touches the deposit. Body and Send
 * form the sending side: the string Body returns is signed and posted unchanged by Send, which
 * uses the same per-gateway secret that Handle looks up.
 */
#include "payments/GatewayNotify.h"

#include "base/FormPost.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "payments/Deposits.h"
#include "payments/SandboxGateway.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

Reply Unsigned() { return Reply::Refusal("The notification's signature is not valid", 401); }

}  // namespace

// Encoding each value keeps an '&' or '=' inside it from being read as the start of another field.
std::string GatewayNotify::Body(std::string_view gateway, std::string_view tid, std::string_view status,
                                std::string_view amount)
{
    return "gateway=" + SandboxGateway::PercentEncode(gateway) + "&transaction_id=" + SandboxGateway::PercentEncode(tid)
         + "&status=" + SandboxGateway::PercentEncode(status) + "&amount=" + SandboxGateway::PercentEncode(amount);
}

Reply GatewayNotify::Handle(const ServerContext& server, Database& database, const Form& form)
{
    if (form.Method() != "POST")
        return Reply::Refusal("Send this request as a form POST", 405);
    // The signature first: nothing of an unsigned body is looked at.
    const std::string* gateway = form.Find("gateway");
    const std::string* signature = form.Header("x-gateway-signature");
    if (!gateway || !signature)
        return Unsigned();
    // The gateway's name is still unproven here and serves only to pick the secret. An unknown
    // gateway gets the same 401 as a wrong signature.
    auto secret = server.gatewaySecrets.find(*gateway);
    if (secret == server.gatewaySecrets.end())
        return Unsigned();
    // The HMAC covers the raw bytes; a body rebuilt from the parsed fields could differ in
    // encoding and no longer match.
    std::string expected = Secrets::HmacSha256Hex(secret->second, form.RawBody());
    if (!Secrets::EqualInConstantTime(expected, *signature))
        return Unsigned();

    const std::string* tid = form.Find("transaction_id");
    const std::string* status = form.Find("status");
    const std::string* amount = form.Find("amount");
    if (!tid || !status || !amount || (*status != "paid" && *status != "cancelled"))
        return Reply::Refusal("The notification is incomplete", 400);
    Deposits::Record record;
    if (!SandboxGateway::IsTransactionId(*tid) || !Deposits::ByTid(database, *tid, record) || record.method != "gateway")
        return Reply::Refusal("Unknown transaction", 404);
    // Compared as text, so the sender must write the amount just as FormatHundredths does. The
    // bonus is not part of it.
    if (*amount != Money::FormatHundredths(record.amount))
        return Reply::Refusal("The amount does not match the transaction", 409);

    std::int64_t now = server.Now();
    if (*status == "cancelled") {
        Statement cancel = database.Prepare(
            "UPDATE deposits SET status = 'Failed', updated_at = ?2 WHERE id = ?1 AND status = 'Pending'");
        cancel.Bind(1, record.id).Bind(2, now);
        if (!cancel.Run())
            return Reply::ServerTrouble();
        // The record was read before the UPDATE, so 'Failed' here means an earlier cancellation,
        // and repeating it succeeds. A 'Paid' or 'Proccessing' deposit is left as it is and
        // answered 409.
        if (database.Changes() == 1 || record.status == "Failed")
            return Reply::Success("The payment is cancelled");
        return Reply::Refusal("The payment cannot be cancelled in its state", 409);
    }
    std::int64_t credited = 0;
    // The final true is gatewayConfirmed, which lets a deposit still 'Pending' be credited. The
    // credited sum in the reply includes the bonus.
    switch (Deposits::Credit(database, record.id, "gateway payment", now, &credited, true)) {
    case Deposits::Outcome::Done:
        return Reply::Success("Payment credited: " + Money::FormatHundredths(credited) + " chips");
    case Deposits::Outcome::AlreadyDone:
        return Reply::Success("This payment was already credited");
    case Deposits::Outcome::NotAllowed:
    case Deposits::Outcome::Unknown:
        return Reply::Refusal("The payment cannot be credited in its state", 409);
    case Deposits::Outcome::Trouble:
        break;
    }
    return Reply::ServerTrouble();
}

bool GatewayNotify::Send(const ServerContext& server, std::string_view gateway, const std::string& body)
{
    auto secret = server.gatewaySecrets.find(std::string(gateway));
    // Without a secret for this gateway or a local address to post to, nothing is sent and no
    // warning is written.
    if (secret == server.gatewaySecrets.end() || server.localAddress.empty())
        return false;
    std::string signature = std::string(kSignatureHeader) + ": " + Secrets::HmacSha256Hex(secret->second, body);
    FormPost::Result result = FormPost::Send(server.localAddress + kPath, body, {signature});
    // Any status but 200 counts as not taken, even when the request itself went through.
    if (!result.sent || result.status != 200) {
        server.console.Warn("the sandbox gateway's notification was not taken ("
                            + (!result.sent ? result.failure : "HTTP " + std::to_string(result.status)) + ")");
        return false;
    }
    return true;
}

}  // namespace gameserver
