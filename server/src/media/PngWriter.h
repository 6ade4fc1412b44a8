#pragma once

/*
 * PngWriter: encodes an RGBA picture as a PNG file image (one IDAT chunk,
 * no filtering), enough for the small pictures the server generates.
 */

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

class PngWriter {
public:
    // `rgba` holds width * height * 4 bytes, rows from the top.
    static std::optional<std::string> Encode(int width, int height, const std::vector<std::uint8_t>& rgba);
};

}  // namespace gameserver
