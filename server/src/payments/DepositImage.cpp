/*
 * Turns an uploaded picture into a freshly encoded PNG or refuses it with a message. The checks
 * run from cheap to costly: byte count, leading bytes, the dimensions in the header, and only then
 * the full decode, whose pixels go to PngWriter.
 */
#include "payments/DepositImage.h"

#include <stb_image.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lobby/PngWriter.h"

namespace gameserver {

namespace {

// substr clamps to the available length, so input shorter than the magic compares unequal.
bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

}  // namespace

std::optional<std::string> DepositImage::Clean(std::string_view bytes, std::string& error)
{
    if (bytes.empty()) {
        error = "Attach a screenshot of the payment";
        return std::nullopt;
    }
    if (bytes.size() > kMaxBytes) {
        error = "The screenshot is too large (at most 5 MB)";
        return std::nullopt;
    }
    // stb_image can read further formats, so this test is what limits uploads to these two.
    bool png = StartsWith(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8));
    bool jpeg = StartsWith(bytes, std::string_view("\xFF\xD8\xFF", 3));
    if (!png && !jpeg) {
        error = "The screenshot must be a PNG or JPEG picture";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // Fits an int because of the kMaxBytes check above.
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width <= 0 || height <= 0) {
        error = "The screenshot could not be read";
        return std::nullopt;
    }
    if (width > kMaxSide || height > kMaxSide) {
        error = "The screenshot is too large (at most 4096 pixels a side)";
        return std::nullopt;
    }
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and must not be used to size the buffer. The pointer frees the pixels on each return path.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                     &stbi_image_free);
    // Loading writes width and height again, so the limit is tested on the values that size the
    // copy below, at most 4096 * 4096 * 4 = 67108864 bytes.
    if (!pixels || width > kMaxSide || height > kMaxSide) {
        error = "The screenshot could not be read";
        return std::nullopt;
    }
    std::vector<std::uint8_t> rgba(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    auto encoded = PngWriter::Encode(width, height, rgba);
    if (!encoded)
        error = "The screenshot could not be stored";
    return encoded;
}

}  // namespace gameserver
