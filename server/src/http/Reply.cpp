#include "http/Reply.h"

namespace gameserver {

Reply::Reply(int httpStatus, const char* status, std::string message) : httpStatus(httpStatus)
{
    body["status"] = status;
    body["message"] = std::move(message);
}

Reply Reply::Success(std::string message) { return Reply(200, "success", std::move(message)); }

Reply Reply::Refusal(std::string message, int httpStatus) { return Reply(httpStatus, "error", std::move(message)); }

Reply Reply::ServerTrouble() { return Reply(503, "error", "The server is busy, please try again"); }

// Parsing is told not to throw: unreadable text gives a value that is not an object. In that case
// the error envelope built first is kept, with the retry message and the given HTTP status.
Reply Reply::Replayed(int httpStatus, const std::string& text)
{
    Reply reply(httpStatus, "error", "");
    Json stored = Json::parse(text, nullptr, false);
    if (stored.is_object())
        reply.body = std::move(stored);
    else
        reply.body["message"] = "The server is busy, please try again";
    return reply;
}

Reply Reply::Bare(Json value) { return Reply(200, std::move(value)); }

// The envelope is still filled in, though Text sends only the HTML, so that IsSuccess works for
// pages too.
Reply Reply::Page(std::string html, int httpStatus)
{
    Reply reply(httpStatus, httpStatus < 400 ? "success" : "error", "");
    reply.page = true;
    reply.html = std::move(html);
    return reply;
}

// The body must be an object: on a Bare string or array the JSON library throws.
Reply& Reply::With(const char* key, Json value)
{
    body[key] = std::move(value);
    return *this;
}

Reply& Reply::Header(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

bool Reply::IsSuccess() const { return body.is_object() && body.value("status", "") == "success"; }

std::string Reply::Text() const
{
    if (page)
        return html;
    // Stored text is checked to be UTF-8 on the way in; replacing keeps a
    // reply well-formed should anything else slip through.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace gameserver
