/*
 * Fills a plain HttpAnswer from a Reply's status, content type, text and headers, ready for a
 * Responder.
 */
#include "http/Exchange.h"

#include "http/Reply.h"

namespace gameserver {

HttpAnswer HttpAnswer::Of(const Reply& reply)
{
    HttpAnswer answer;
    answer.status = reply.HttpStatus();
    answer.contentType = reply.ContentType();
    answer.body = reply.Text();
    answer.headers = reply.Headers();
    return answer;
}

}  // namespace gameserver
