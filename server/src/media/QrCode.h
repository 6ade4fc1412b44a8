#pragma once

/*
 * QrCode: a QR code of a text as a PNG file image, black modules on white.
 */

#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

class QrCode {
public:
    // The PNG of a QR code of `text` (error correction M, 8 pixels a module,
    // a quiet zone of 4 modules); nothing when the text does not fit.
    static std::optional<std::string> Png(std::string_view text);
};

}  // namespace gameserver
