/*
 * Builds the three kinds of finished response and looks up reply headers; each factory fills a
 * default-constructed response, so what it leaves alone keeps its default, such as status code 0
 * after Failure and an empty header list.
 */
#include "platform/http/HttpResponse.h"

#include <strings.h>

namespace platform {

const char* ToString(HttpOutcome outcome) {
    switch (outcome) {
    case HttpOutcome::Success: return "success";
    case HttpOutcome::ConnectionError: return "connection error";
    case HttpOutcome::ProtocolError: return "protocol error";
    case HttpOutcome::DataProcessingError: return "data processing error";
    }
    return "unknown outcome";
}

HttpResponse HttpResponse::Success(std::string body, int statusCode) {
    HttpResponse response;
    response.outcome = HttpOutcome::Success;
    response.statusCode = statusCode;
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::HttpError(int statusCode, std::string body) {
    HttpResponse response;
    response.outcome = HttpOutcome::ProtocolError;
    response.statusCode = statusCode;
    response.body = std::move(body);
    response.error = "HTTP error " + std::to_string(statusCode);
    return response;
}

HttpResponse HttpResponse::Failure(HttpOutcome outcome, std::string error) {
    HttpResponse response;
    response.outcome = outcome;
    response.error = std::move(error);
    return response;
}

const std::string* HttpResponse::FindHeader(std::string_view name) const {
    for (const HttpHeader& header : headers) {
        // The sizes must match first: strncasecmp compares only name.size() characters, so without
        // the test a search for "Content" would accept "Content-Type". A string_view also need not
        // end in a zero byte, hence the explicit length.
        if (header.name.size() == name.size() && strncasecmp(header.name.data(), name.data(), name.size()) == 0) {
            return &header.value;
        }
    }
    return nullptr;
}

} // namespace platform
