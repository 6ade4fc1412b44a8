#include "http/StaticFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace gameserver {

namespace {

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool EndsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail; }

// Whether a comma-separated Accept-Encoding list names `coding` without q=0.
bool Accepts(const std::string* header, std::string_view coding)
{
    if (!header)
        return false;
    std::string_view list = *header;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        size_t semi = item.find(';');
        std::string_view name = item.substr(0, semi);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (name != coding)
            continue;
        std::string_view params = semi == std::string_view::npos ? std::string_view() : item.substr(semi + 1);
        size_t q = params.find("q=");
        return q == std::string_view::npos || std::strtod(std::string(params.substr(q + 2)).c_str(), nullptr) > 0;
    }
    return false;
}

}  // namespace

bool StaticFiles::SafeName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return name.find("..") == std::string_view::npos;
}

bool StaticFiles::HashedName(std::string_view name)
{
    size_t last = name.rfind('.');
    if (last == std::string_view::npos || last < 17)
        return false;
    std::string_view hash = name.substr(last - 16, 16);
    if (name[last - 17] != '.')
        return false;
    for (char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string_view StaticFiles::ContentType(std::string_view name)
{
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},         {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},                 {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},         {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (auto& [ext, type] : kTypes)
        if (EndsWith(name, ext))
            return type;
    return "application/octet-stream";
}

std::optional<HttpAnswer> StaticFiles::Serve(std::string_view name, const std::string* acceptEncoding) const
{
    if (!Enabled())
        return std::nullopt;
    if (name.empty())
        name = "index.html";
    if (!SafeName(name) || EndsWith(name, ".gz") || EndsWith(name, ".br"))
        return std::nullopt;
    std::string path = folder + "/" + std::string(name);
    HttpAnswer answer;
    std::string encoding;
    for (const char* coding : {"br", "gzip"}) {
        std::string suffix = std::string_view(coding) == "br" ? ".br" : ".gz";
        if (Accepts(acceptEncoding, coding) && ReadFile(path + suffix, answer.body)) {
            encoding = coding;
            break;
        }
    }
    if (encoding.empty() && !ReadFile(path, answer.body))
        return std::nullopt;
    answer.contentType = std::string(ContentType(name));
    if (!encoding.empty())
        answer.headers.emplace_back("Content-Encoding", encoding);
    answer.headers.emplace_back("Vary", "Accept-Encoding");
    answer.headers.emplace_back("Cache-Control", HashedName(name) ? "public, max-age=31536000, immutable" : "no-cache");
    answer.headers.emplace_back("Content-Security-Policy", kContentSecurityPolicy);
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return answer;
}

}  // namespace gameserver
