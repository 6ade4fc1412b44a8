/*
 * Delivers a text message through an HTTP gateway with libcurl. Each Send builds its own handle,
 * body and headers, makes one blocking request and reduces the outcome to true or false, with a
 * warning in the log on failure. Calls share just the address, token and console, which Send does
 * not change.
 */
#include "accounts/SmsGateway.h"

#include <curl/curl.h>

#include <memory>

#include "base/Console.h"

namespace gameserver {

namespace {

// Claims the whole answer as handled. Without a callback libcurl would write it to standard
// output, and a smaller return value would abort the transfer.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The escaped text belongs to libcurl and must go back through curl_free. If escaping fails the
// result is empty.
std::string Escaped(CURL* easy, const std::string& text)
{
    char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

}  // namespace

SmsGateway::SmsGateway(std::string address, std::string token, const Console& console)
    : address(std::move(address)), token(std::move(token)), console(console)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

bool SmsGateway::Send(const std::string& phone, const std::string& text) const
{
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return false;
    // Escaping keeps form syntax out of the values: a leading + in a phone number is sent as %2B,
    // since a bare + would decode to a space.
    std::string body = "phone=" + Escaped(easy.get(), phone) + "&message=" + Escaped(easy.get(), text);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    std::string authorization = "Authorization: Bearer " + token;
    if (!token.empty())
        headers = curl_slist_append(headers, authorization.c_str());
    // libcurl copies each header line but not the list, so the list must outlive the transfer.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);

    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    // Keeps timeouts from using signals, which do not mix with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect is not followed, so a 3xx answer counts as a failure below.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 5000L);
    // libcurl keeps this pointer without copying, so `body` must stay unchanged until the transfer
    // is done.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Both tests are needed: an HTTP error such as 500 still gives CURLE_OK, and without an answer
    // the status stays 0.
    if (result != CURLE_OK || status < 200 || status >= 300) {
        console.Warn("the SMS gateway did not take a message for " + MaskedPhone(phone) + " ("
                     + (result != CURLE_OK ? std::string(curl_easy_strerror(result)) : "HTTP " + std::to_string(status))
                     + ")");
        return false;
    }
    return true;
}

}  // namespace gameserver
