/*
 * Turns a pixel array into the bytes of a PNG file, wholly in memory. Encode copies the rows into
 * one buffer and compresses it in a single zlib call. PutChunk then frames header, data and end
 * mark, appending to the string that is returned.
 */
#include "media/PngWriter.h"

#include <zlib.h>

namespace gameserver {

namespace {

void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The CRC covers the type and the data but not the length, so those two are joined before it is
// taken.
void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type, 4);
    typed += data;
    out += typed;
    auto crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<std::string> PngWriter::Encode(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    // A 2 by 3 picture needs exactly 24 bytes; any other size is refused, so the row copies below
    // stay inside the array.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return std::nullopt;

    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // filter type "none"
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4,
                   static_cast<std::size_t>(width) * 4);
    }
    // compress2 reads the capacity from packedSize and writes the real length back, hence the
    // resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED)
        != Z_OK)
        return std::nullopt;
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, no filter, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace gameserver
