#pragma once

/*
 * Exchange: one HTTP request and its answer as plain values, so that the
 * endpoint dispatch knows nothing of the transport that carries them.
 *
 * A Responder delivers the answer of one request. It may be called from any
 * thread, at once or much later (a held reply); only its first call counts.
 */

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gameserver {

class Reply;

struct HttpRequest {
    std::string method;  // as sent: "GET", "POST", ...
    std::string path;    // percent-decoded, without the leading "/"
    std::string query;   // the text after "?", still encoded
    std::string peer;    // the client's address, no port
    // Request headers by lower-case name (the first of repeated ones).
    std::map<std::string, std::string, std::less<>> headers;
    std::string body;

    const std::string* Header(std::string_view lowerCaseName) const
    {
        auto found = headers.find(lowerCaseName);
        return found == headers.end() ? nullptr : &found->second;
    }
};

struct HttpAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond Content-Type and Content-Length

    // The JSON envelope of a Reply.
    static HttpAnswer Of(const Reply& reply);
};

using Responder = std::function<void(HttpAnswer)>;

}  // namespace gameserver
