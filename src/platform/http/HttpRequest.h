#pragma once
// HttpRequest: everything one HTTP exchange needs, as a plain value that a
// transport can send and a test can inspect. A POST carries its form either
// URL-encoded (fields only) or, as soon as it has a part, as multipart form
// data: the fields first, in order, as text parts, then the parts in order.
// A GET sends no body; build query strings with UrlEncode.
//
// Defaults keep a stuck server from holding a request for ever: 10 s to
// connect, 30 s for the whole exchange (60 s for pictures), and a reply larger
// than maxReplyBytes fails instead of arriving cut short. Only picture
// requests may read file:// addresses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpFormField {
    std::string name;
    std::string value;
};

// One part of a multipart form: text, or a file given by name, type and its
// bytes in memory.
struct HttpPart {
    std::string name;
    std::string text;
    bool isFile = false;
    std::string filename;
    std::string contentType;
    std::vector<uint8_t> bytes;
};

class HttpRequest {
public:
    static constexpr size_t DefaultMaxReplyBytes = size_t{8} << 20;
    static constexpr int DefaultConnectTimeoutMs = 10000;
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int PictureTimeoutMs = 60000;

    HttpRequest(HttpMethod method, std::string url);
    static HttpRequest Get(std::string url);
    static HttpRequest Post(std::string url);
    // A GET for a picture: file:// addresses allowed, a longer time limit.
    static HttpRequest Picture(std::string url);

    HttpRequest& AddHeader(std::string name, std::string value);
    HttpRequest& AddField(std::string name, std::string value);
    HttpRequest& AddTextPart(std::string name, std::string value);
    HttpRequest& AddFilePart(std::string name, std::string filename, std::string contentType,
                             std::vector<uint8_t> bytes);

    bool IsMultipart() const { return !parts.empty(); }
    // First header of that name (case-insensitive), or nullptr.
    const std::string* FindHeader(std::string_view name) const;
    // First form field of that name, or nullptr.
    const std::string* FindField(std::string_view name) const;
    // The URL-encoded body of the fields, as a form POST sends it.
    std::string EncodedFields() const;

    HttpMethod method;
    std::string url;
    std::vector<HttpHeader> headers;
    std::vector<HttpFormField> fields;
    std::vector<HttpPart> parts;
    size_t maxReplyBytes = DefaultMaxReplyBytes;
    bool allowFile = false;
    int connectTimeoutMs = DefaultConnectTimeoutMs;
    int timeoutMs = DefaultTimeoutMs;
};

} // namespace platform
