/*
 * Decodes request bodies into named fields, and multipart bodies into file parts as well. Read
 * picks the decoder by content type: url-encoded text is split and decoded pair by pair and cannot
 * fail, while a multipart body that fails a check adds nothing. Both add to the caller's
 * containers without clearing them. The local helpers match header names without regard to case
 * and take single parameters out of header values.
 */
#include "http/FormBody.h"

#include "base/Hex.h"

namespace gameserver {

namespace {

// Folds ASCII letters only and ignores the locale; other bytes pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The value of `name` among the ';'-separated parameters of a header value
// (after its first item), unquoted.
std::optional<std::string> Parameter(std::string_view header, std::string_view name)
{
    std::size_t i = header.find(';');
    while (i != std::string_view::npos && i < header.size()) {
        ++i;
        std::size_t equals = header.find('=', i);
        std::size_t semicolon = header.find(';', i);
        if (equals == std::string_view::npos)
            return std::nullopt;
        // The '=' found belongs to a later parameter, so this one has no value. Skipping it keeps
        // the key from running across both.
        if (semicolon != std::string_view::npos && semicolon < equals) {
            i = semicolon;
            continue;
        }
        std::string_view key = Trim(header.substr(i, equals - i));
        std::size_t v = equals + 1;
        while (v < header.size() && (header[v] == ' ' || header[v] == '\t'))
            ++v;
        std::string value;
        std::size_t next;
        if (v < header.size() && header[v] == '"') {
            // Quoted text is taken as it stands, and the next ';' is looked for after the closing
            // quote, so name="a;b" gives a;b and not a.
            std::size_t close = header.find('"', v + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = std::string(header.substr(v + 1, close - v - 1));
            next = header.find(';', close);
        } else {
            next = header.find(';', v);
            value = std::string(Trim(header.substr(v, next == std::string_view::npos ? std::string_view::npos : next - v)));
        }
        // Equal lengths turn the prefix test into a full match, so name* is not taken for name.
        if (key.size() == name.size() && StartsWithNoCase(key, name))
            return value;
        i = next;
    }
    return std::nullopt;
}

}  // namespace

bool FormBody::PercentDecode(std::string_view text, bool plusIsBlank, std::string& out)
{
    // Cleared before the text is read, so `text` must not be a view of `out`.
    out.clear();
    out.reserve(text.size());
    bool clean = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs two hex digits inside the text. Otherwise the '%' is kept and the
            // result is false, but decoding goes on, so "5%" stays "5%". A decoded %2B stays '+',
            // as only a literal '+' can become a blank.
            int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
            if (low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
            clean = false;
        }
        out.push_back(plusIsBlank && c == '+' ? ' ' : c);
    }
    return clean;
}

void FormBody::ReadUrlEncoded(std::string_view text, Fields& fields)
{
    while (!text.empty()) {
        std::size_t end = text.find('&');
        std::string_view pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (pair.empty())
            continue;
        // Splits at the first '=' and before decoding, so a=b=c gives a the value b=c, and an
        // encoded %26 or %3D stays inside its value. A pair without '=' has an empty value; one
        // without a name is dropped.
        std::size_t equals = pair.find('=');
        std::string name, value;
        PercentDecode(pair.substr(0, equals), true, name);
        if (equals != std::string_view::npos)
            PercentDecode(pair.substr(equals + 1), true, value);
        if (!name.empty())
            fields.emplace(std::move(name), std::move(value));
    }
}

std::optional<std::string> FormBody::BoundaryOf(std::string_view contentType)
{
    if (!StartsWithNoCase(Trim(contentType), "multipart/form-data"))
        return std::nullopt;
    auto boundary = Parameter(contentType, "boundary");
    // 70 characters is the longest boundary the multipart standard allows.
    if (!boundary || boundary->empty() || boundary->size() > 70)
        return std::nullopt;
    return boundary;
}

bool FormBody::ReadMultipart(std::string_view body, std::string_view boundary, Fields& fields, Files* files)
{
    const std::string delimiter = "--" + std::string(boundary);
    // The body opens with the first delimiter (a preamble before it is allowed).
    std::size_t at = body.find(delimiter);
    // A preamble ends with its own line break, so it is at least two bytes.
    if (at == std::string_view::npos || (at != 0 && (at < 2 || body.substr(at - 2, 2) != "\r\n")))
        return false;
    at += delimiter.size();
    // Parts gather here and are handed over only after the closing delimiter, so a body that fails
    // halfway leaves the caller's containers as they were.
    Fields parts;
    Files found;
    while (true) {
        // Each pass starts with `at` just past a delimiter. Only "--" or a line break may follow,
        // so a line that merely begins like the delimiter fails the whole body.
        if (body.substr(at, 2) == "--")
            break;  // the closing delimiter; an epilogue may follow
        if (body.substr(at, 2) != "\r\n")
            return false;
        at += 2;
        std::size_t headersEnd = body.find("\r\n\r\n", at);
        std::size_t contentEnd = body.find("\r\n" + delimiter, at);
        if (contentEnd == std::string_view::npos)
            return false;
        std::string name, filename, partType;
        bool isFile = false;
        if (headersEnd == std::string_view::npos || headersEnd > contentEnd) {
            // A part with no blank line after its headers is malformed.
            if (body.substr(at, 2) != "\r\n")
                return false;
            headersEnd = at - 2;
        }
        std::string_view headers = body.substr(at, headersEnd - at);
        while (!headers.empty()) {
            std::size_t lineEnd = headers.find("\r\n");
            std::string_view line = headers.substr(0, lineEnd);
            headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
            if (StartsWithNoCase(line, "content-disposition:")) {
                // 20 is the length of "content-disposition:", as 13 below is that of
                // "content-type:".
                std::string_view value = line.substr(20);
                if (!StartsWithNoCase(Trim(value), "form-data"))
                    return false;
                name = Parameter(value, "name").value_or("");
                auto file = Parameter(value, "filename");
                // The presence of filename marks a file, not its text, so a part with filename=""
                // still counts as one.
                isFile = file.has_value();
                filename = file.value_or("");
            } else if (StartsWithNoCase(line, "content-type:")) {
                partType = std::string(Trim(line.substr(13)));
            }
        }
        if (name.empty())
            return false;
        // Skips the two line breaks that end the headers. For an empty value the delimiter's own
        // line break follows at once, and start equals end.
        std::size_t contentStart = headersEnd + 4;
        std::string content(body.substr(contentStart, contentEnd - contentStart));
        // Without a files container a file part is still parsed but then dropped, so its content
        // does not land among the fields.
        if (!isFile)
            parts.emplace(std::move(name), std::move(content));
        else if (files)
            found.push_back({std::move(name), std::move(filename), std::move(partType), std::move(content)});
        // The 2 is the line break before the delimiter, which belongs to the delimiter and not to
        // the content.
        at = contentEnd + 2 + delimiter.size();
    }
    for (auto& [name, value] : parts)
        fields.emplace(name, std::move(value));
    if (files)
        for (auto& file : found)
            files->push_back(std::move(file));
    return true;
}

bool FormBody::Read(std::string_view contentType, std::string_view body, Fields& fields, Files* files)
{
    if (StartsWithNoCase(Trim(contentType), "application/x-www-form-urlencoded")) {
        ReadUrlEncoded(body, fields);
        return true;
    }
    if (StartsWithNoCase(Trim(contentType), "multipart/form-data")) {
        auto boundary = BoundaryOf(contentType);
        // A multipart type without a usable boundary fails here, before the body is looked at.
        return boundary && ReadMultipart(body, *boundary, fields, files);
    }
    // A body of another type is left unread and counts as success, so the caller gets no fields
    // and no error.
    return true;
}

}  // namespace gameserver
