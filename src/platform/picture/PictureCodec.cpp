/*
 * Converts between compressed image bytes and Picture pixels, which are handled throughout as four
 * bytes each, alpha last, in rows without padding. Decoding reads the header first and unpacks the
 * image only if its size is acceptable. The JPEG path shrinks the picture with ScaledToFit,
 * flattens it onto white and then tries falling qualities until the result is small enough.
 * Failures are reported as a null pointer or an empty vector.
 */
#include "platform/picture/PictureCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform {

std::shared_ptr<Picture> DecodePicture(std::span<const uint8_t> bytes, std::string name) {
    // The decoder takes its length as an int, so a larger buffer has to be refused before the cast
    // below.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Check the size from the header before allocating anything.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    // The final 4 asks for four channels whatever the file holds, which the copy below relies on;
    // the channels variable still reports the file's own count.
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
    // Without captures the lambda converts to the plain function pointer the encoder wants; the
    // output vector travels through the context pointer, and each call appends its chunk.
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

Picture ScaledToFit(const Picture& picture, int maxSide) {
    const int w = picture.Width(), h = picture.Height();
    // A maxSide of zero or less means no limit: the picture is copied unscaled.
    if (w == 0 || h == 0 || maxSide <= 0 || (w <= maxSide && h <= maxSide)) {
        Picture copy(w, h, picture.Name());
        copy.MutablePixels() = picture.Pixels();
        return copy;
    }
    // One factor for both sides keeps the proportions: 4000x3000 with maxSide 1000 gives 0.25 and
    // 1000x750. Very thin pictures would round down to zero, hence the minimum of 1 below.
    const double scale = static_cast<double>(maxSide) / std::max(w, h);
    const int tw = std::max(1, static_cast<int>(w * scale)), th = std::max(1, static_cast<int>(h * scale));
    Picture out(tw, th, picture.Name());
    const auto& src = picture.Pixels();
    auto& dst = out.MutablePixels();
    for (int y = 0; y < th; ++y) {
        // Each target row averages source rows y0 up to but not including y1. Shrinking 5 rows to
        // 2 gives 0-1 and 2-4, so no row is skipped or counted twice. The product is taken in 64
        // bits so it cannot overflow an int.
        const int y0 = static_cast<int>(static_cast<int64_t>(y) * h / th);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * h / th));
        for (int x = 0; x < tw; ++x) {
            const int x0 = static_cast<int>(static_cast<int64_t>(x) * w / tw);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * w / tw));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const size_t i = (static_cast<size_t>(sy) * w + sx) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += src[i + c];
                }
            const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
            const size_t o = (static_cast<size_t>(y) * tw + x) * 4;
            for (int c = 0; c < 4; ++c) dst[o + c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
    return out;
}

std::vector<uint8_t> EncodeJpegToFit(const Picture& picture, int maxSide, size_t maxBytes) {
    if (picture.Width() == 0 || picture.Height() == 0) return {};
    Picture fitted = ScaledToFit(picture, maxSide);
    const int w = fitted.Width(), h = fitted.Height();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    const auto& src = fitted.Pixels();
    for (size_t p = 0, n = static_cast<size_t>(w) * h; p < n; ++p) {
        const unsigned a = src[p * 4 + 3];
        // Blends over white: black at alpha 128 becomes 255 * 127 / 255 = 127, and a fully
        // transparent pixel becomes 255.
        for (int c = 0; c < 3; ++c) rgb[p * 3 + c] = static_cast<uint8_t>((src[p * 4 + c] * a + 255 * (255 - a)) / 255);
    }
    auto append = [](void* context, void* data, int size) {
        auto* buffer = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        buffer->insert(buffer->end(), bytes, bytes + size);
    };
    // Ordered from best to worst, so the first result within maxBytes is the best of the four.
    // Every attempt starts with a fresh buffer, and the pixel size stays the same throughout.
    for (int quality : {85, 70, 55, 40}) {
        std::vector<uint8_t> out;
        if (!stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), quality)) return {};
        if (out.size() <= maxBytes) return out;
    }
    return {};
}

} // namespace platform
