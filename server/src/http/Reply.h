#pragma once

/*
 * Reply: what an endpoint answers, before it becomes an HTTP response.
 *
 * The body is the envelope the client reads: `status` ("success" or "error"),
 * `message`, and the payload keys each endpoint adds with With. Refusals are
 * ordinary 200 replies so the client shows their message; only faults of the
 * transport kind (unknown path, oversized body, server trouble) carry an HTTP
 * error status as well.
 */

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gameserver {

class Reply {
public:
    using Json = nlohmann::ordered_json;

    static Reply Success(std::string message);
    static Reply Refusal(std::string message, int httpStatus = 200);
    // For a failed database step: logged by the router, shown as a retry hint.
    static Reply ServerTrouble();
    // A reply given before, from its stored text (see Idempotency).
    static Reply Replayed(int httpStatus, const std::string& text);
    // A reply whose whole body is `value` without the envelope (the game
    // clocks answer a bare JSON string such as "12:00:05").
    static Reply Bare(Json value);
    // A whole HTML page (the sandbox gateway's), sent as it is.
    static Reply Page(std::string html, int httpStatus = 200);
    // A file's bytes with their content type, sent as they are.
    static Reply File(std::string bytes, std::string contentType);

    Reply& With(const char* key, Json value);
    // A response header beyond Content-Type and Content-Length.
    Reply& WithHeader(std::string name, std::string value);
    // The clock replies name the server's time they were made at, in
    // milliseconds since the epoch, in this header.
    static constexpr const char* kServerTimeHeader = "X-Server-Time-Ms";
    Reply& ServerTime(std::int64_t milliseconds) { return WithHeader(kServerTimeHeader, std::to_string(milliseconds)); }
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return headers; }

    int HttpStatus() const { return httpStatus; }
    bool IsSuccess() const;
    const Json& Body() const { return body; }
    std::string Text() const;
    const char* ContentType() const
    {
        if (!fileType.empty())
            return fileType.c_str();
        return page ? "text/html; charset=utf-8" : "application/json";
    }

private:
    Reply(int httpStatus, const char* status, std::string message);
    Reply(int httpStatus, Json body) : httpStatus(httpStatus), body(std::move(body)) {}

    int httpStatus;
    Json body;
    bool page = false;
    std::string html;
    std::string fileType;
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace gameserver
