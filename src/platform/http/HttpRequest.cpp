/*
 * Builds a request step by step: a factory fixes the method and address, then the Add calls append
 * in order and return the same object so that they chain. Duplicate names are kept, and the Find
 * calls return the first match. EncodedFields turns the fields into the body of a POST that is not
 * multipart.
 */
#include "platform/http/HttpRequest.h"

#include "platform/http/UrlEncode.h"

#include <strings.h>

namespace platform {

HttpRequest::HttpRequest(HttpMethod method, std::string url) : method(method), url(std::move(url)) {}

HttpRequest HttpRequest::Get(std::string url) {
    return HttpRequest(HttpMethod::Get, std::move(url));
}

HttpRequest HttpRequest::Post(std::string url) {
    return HttpRequest(HttpMethod::Post, std::move(url));
}

HttpRequest HttpRequest::Picture(std::string url) {
    HttpRequest request(HttpMethod::Get, std::move(url));
    request.allowFile = true;
    request.timeoutMs = PictureTimeoutMs;
    return request;
}

HttpRequest& HttpRequest::AddHeader(std::string name, std::string value) {
    headers.push_back({std::move(name), std::move(value)});
    return *this;
}

HttpRequest& HttpRequest::AddField(std::string name, std::string value) {
    fields.push_back({std::move(name), std::move(value)});
    return *this;
}

HttpRequest& HttpRequest::AddTextPart(std::string name, std::string value) {
    HttpPart part;
    part.name = std::move(name);
    part.text = std::move(value);
    parts.push_back(std::move(part));
    return *this;
}

HttpRequest& HttpRequest::AddFilePart(std::string name, std::string filename, std::string contentType,
                                      std::vector<uint8_t> bytes) {
    HttpPart part;
    part.name = std::move(name);
    part.isFile = true;
    part.filename = std::move(filename);
    part.contentType = std::move(contentType);
    part.bytes = std::move(bytes);
    parts.push_back(std::move(part));
    return *this;
}

// The pointer refers into headers, so adding another header may invalidate it.
const std::string* HttpRequest::FindHeader(std::string_view name) const {
    for (const HttpHeader& header : headers) {
        // Lengths are compared first, since strncasecmp over name.size() characters alone would
        // match "Accept" to "Accept-Encoding".
        if (header.name.size() == name.size() && strncasecmp(header.name.data(), name.data(), name.size()) == 0) {
            return &header.value;
        }
    }
    return nullptr;
}

// Unlike header names, field names must match in case.
const std::string* HttpRequest::FindField(std::string_view name) const {
    for (const HttpFormField& field : fields) {
        if (field.name == name) {
            return &field.value;
        }
    }
    return nullptr;
}

std::string HttpRequest::EncodedFields() const {
    std::string body;
    for (const HttpFormField& field : fields) {
        // Each field adds at least '=', so a non-empty body means another field came before, even
        // one with no name or value. Fields a=1 and an empty b give "a=1&b=".
        if (!body.empty()) {
            body += '&';
        }
        body += UrlEncode(field.name);
        body += '=';
        body += UrlEncode(field.value);
    }
    return body;
}

} // namespace platform
