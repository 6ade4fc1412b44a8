/*
 * Sends one blocking form POST through libcurl and reports whether an answer came and with which
 * status. Each call creates its own easy handle, so calls share nothing but the one-time global
 * set-up. Callers escape the field values with Escape before joining them into the body for Send.
 */
#include "base/FormPost.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace gameserver {

namespace {

// Returning the full size tells libcurl the data was taken; without a callback it would print the
// answer to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void Initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string FormPost::Escape(const std::string& text)
{
    Initialise();
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return {};
    char* escaped = curl_easy_escape(easy.get(), text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

FormPost::Result FormPost::Send(const std::string& address, const std::string& body,
                                const std::vector<std::string>& headers)
{
    Initialise();
    Result result;
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        result.failure = "no HTTP client";
        return result;
    }
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    for (const std::string& header : headers)
        list = curl_slist_append(list, header.c_str());
    // libcurl does not copy the header list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(list, curl_slist_free_all);

    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect comes back as its own 3xx status, and the body and headers go to no second
    // address.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    // This limit covers the whole transfer, including the up to 3 seconds for connecting.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        result.failure = curl_easy_strerror(code);
        return result;
    }
    // Any HTTP answer counts as sent, even a 500; judging the status is left to the caller.
    result.sent = true;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace gameserver
