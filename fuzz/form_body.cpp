// Request bodies reach the server from anyone. Whatever the bytes and the
// Content-Type, the parser answers fields or refuses; names are never empty
// for multipart parts, and a refused body leaves no fields behind.
#include "http/FormBody.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using gameserver::FormBody;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line is the Content-Type, the rest the body.
    size_t newline = input.find('\n');
    std::string_view type = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    std::string_view body = newline == std::string_view::npos ? input : input.substr(newline + 1);
    FormBody::Fields fields;
    FormBody::Files files;
    bool read = FormBody::Read(type, body, fields, &files);
    if (!read && (!fields.empty() || !files.empty())) std::abort();
    for (const auto& file : files)
        if (file.name.empty() || file.content.size() > body.size()) std::abort();
    for (const auto& [name, value] : fields)
        if (value.size() > body.size()) std::abort();
    FormBody::Fields query;
    FormBody::ReadUrlEncoded(input, query);
    return 0;
}
