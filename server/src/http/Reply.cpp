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

Reply Reply::Bare(Json value)
{
    Reply reply(200, "success", std::string());
    reply.body = std::move(value);
    return reply;
}

Reply& Reply::With(const char* key, Json value)
{
    body[key] = std::move(value);
    return *this;
}

bool Reply::IsSuccess() const
{
    if (!body.is_object())
        return httpStatus == 200;
    return body.value("status", "") == "success";
}

std::string Reply::Text() const
{
    // Stored text is checked to be UTF-8 on the way in; replacing keeps a
    // reply well-formed should anything else slip through.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace gameserver
