#include "payments/GatewayNotify.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "payments/Deposits.h"
#include "payments/SandboxGateway.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

Reply Unsigned() { return Reply::Refusal("The notification's signature is not valid", 401); }

}  // namespace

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
    auto secret = server.gatewaySecrets.find(*gateway);
    if (secret == server.gatewaySecrets.end())
        return Unsigned();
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
    if (*amount != Money::FormatHundredths(record.amount))
        return Reply::Refusal("The amount does not match the transaction", 409);

    std::int64_t now = server.Now();
    if (*status == "cancelled") {
        Statement cancel = database.Prepare(
            "UPDATE deposits SET status = 'Failed', updated_at = ?2 WHERE id = ?1 AND status = 'Pending'");
        cancel.Bind(1, record.id).Bind(2, now);
        if (!cancel.Run())
            return Reply::ServerTrouble();
        if (database.Changes() == 1 || record.status == "Failed")
            return Reply::Success("The payment is cancelled");
        return Reply::Refusal("The payment cannot be cancelled in its state", 409);
    }
    std::int64_t credited = 0;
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
    if (secret == server.gatewaySecrets.end() || server.localAddress.empty())
        return false;
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return false;
    std::string address = server.localAddress + kPath;
    std::string signature = std::string(kSignatureHeader) + ": " + Secrets::HmacSha256Hex(secret->second, body);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, signature.c_str());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK || status != 200) {
        server.console.Warn("the sandbox gateway's notification was not taken ("
                            + (result != CURLE_OK ? std::string(curl_easy_strerror(result))
                                                  : "HTTP " + std::to_string(status))
                            + ")");
        return false;
    }
    return true;
}

}  // namespace gameserver
