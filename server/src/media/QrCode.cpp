/*
 * Draws the module grid that libqrencode makes of a text into a white RGBA buffer, block by block,
 * and hands the buffer to PngWriter::Encode.
 */
#include "media/QrCode.h"

#include <qrencode.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "media/PngWriter.h"

namespace gameserver {

std::optional<std::string> QrCode::Png(std::string_view text)
{
    // The C call needs a terminated string, which a string_view does not promise.
    std::string data(text);
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M),
                                                    &QRcode_free);
    if (!code)
        return std::nullopt;
    constexpr int kScale = 8, kQuiet = 4;
    int modules = code->width;
    // The smallest code has 21 modules: (21 + 8) * 8 = 232 pixels a side.
    int side = (modules + 2 * kQuiet) * kScale;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4, 255);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            // Only bit 0 of a module byte is its colour; the other bits carry flags.
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx) {
                    std::size_t px = static_cast<std::size_t>((y + kQuiet) * kScale + dy) * side + (x + kQuiet) * kScale + dx;
                    rgba[px * 4] = rgba[px * 4 + 1] = rgba[px * 4 + 2] = 0;
                }
        }
    return PngWriter::Encode(side, side, rgba);
}

}  // namespace gameserver
