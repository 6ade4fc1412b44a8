#pragma once

/*
 * StaticFiles: the browser client's files, served from one folder.
 *
 * Only plain names of that folder are served (letters, digits, '.', '-',
 * '_'; no leading dot), so no request reaches outside it. The empty name is
 * "index.html". Each answer carries its content type, the precompressed copy
 * ("<name>.br", "<name>.gz") that the request accepts, a cache policy (names
 * with a content hash, "<stem>.<16 hex>.<ext>", are kept for a year; the
 * rest are checked again every time), and a Content-Security-Policy that
 * lets the page load and connect to its own origin only.
 */

#include <optional>
#include <string>
#include <string_view>

#include "http/Exchange.h"

namespace gameserver {

class StaticFiles {
public:
    explicit StaticFiles(std::string folder) : folder(std::move(folder)) {}

    bool Enabled() const { return !folder.empty(); }
    // The answer for `name` (the part of the path below the client's prefix);
    // nothing when there is no such file.
    std::optional<HttpAnswer> Serve(std::string_view name, const std::string* acceptEncoding) const;

    static bool SafeName(std::string_view name);
    static bool HashedName(std::string_view name);
    static std::string_view ContentType(std::string_view name);
    static constexpr const char* kContentSecurityPolicy =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; img-src 'self' data: blob:; "
        "style-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'";

private:
    std::string folder;
};

}  // namespace gameserver
