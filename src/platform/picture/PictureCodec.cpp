/*
 * Turns encoded image bytes into a Picture and a Picture into PNG bytes through the stb libraries,
 * with four bytes per pixel both ways. The two functions share no state and report failure by
 * nullptr or an empty vector.
 */
#include "platform/picture/PictureCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstring>

namespace platform {

std::shared_ptr<Picture> DecodePicture(std::span<const uint8_t> bytes, std::string name) {
    // stb takes the length as an int, so larger input is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Check the size from the header before allocating anything.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    // The 4 forces four channels whatever the file holds; channels still receives the file's own
    // count, so the copy below must not use it.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) return nullptr;
    auto picture = std::make_shared<Picture>(width, height, std::move(name));
    std::memcpy(picture->MutablePixels().data(), pixels, static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return picture;
}

std::vector<uint8_t> EncodePng(const Picture& picture) {
    std::vector<uint8_t> out;
    if (picture.Width() == 0 || picture.Height() == 0) return out;
    // The encoder may deliver its output in several pieces, so each is appended.
    auto append = [](void* context, void* data, int size) {
        auto* buffer = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        buffer->insert(buffer->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &out, picture.Width(), picture.Height(), 4, picture.Pixels().data(),
                                picture.Width() * 4))
        out.clear();
    return out;
}

} // namespace platform
