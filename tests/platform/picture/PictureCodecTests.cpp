/*
 * Checks that pictures survive encoding to PNG and decoding again, that JPEG data decodes to
 * opaque pixels, and that bad input yields no picture at all. Test images are built in memory, and
 * the JPEG comes from the stb writer, so no sample files are needed. Refusal is a null result from
 * decoding and an empty buffer from encoding.
 */
#include "platform/picture/PictureCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stb/stb_image_write.h>

namespace platform {
namespace {

TEST(PictureCodec, PngRoundTripKeepsEveryPixel) {
    Picture p(3, 2, "p");
    auto& px = p.MutablePixels();
    // The cast keeps the low byte, so index 7 gives 259, stored as 3. As 37 is odd, no value
    // repeats within 256 bytes, and swapped or shifted bytes would show.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> png = EncodePng(p);
    ASSERT_GT(png.size(), 8u);
    // A PNG starts with an 8-byte signature whose second to fourth bytes are the letters PNG.
    EXPECT_EQ(png[1], 'P');
    auto back = DecodePicture(png, "back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(back->Height(), 2);
    EXPECT_EQ(back->Pixels(), p.Pixels());
    EXPECT_EQ(back->Name(), "back");
}

TEST(PictureCodec, GarbageEmptyAndOversizedPicturesAreRefused) {
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_EQ(DecodePicture(garbage), nullptr);
    EXPECT_EQ(DecodePicture({}), nullptr);
    // A PNG header that claims 100000 x 1 pixels.
    Picture wide(1, 1);
    std::vector<uint8_t> png = EncodePng(wide);
    ASSERT_GT(png.size(), 24u);
    // The width follows the signature and the length and type of the first chunk, high byte first:
    // 0x000186A0 is 100000. The size check above keeps these writes in range.
    png[16] = 0x00; png[17] = 0x01; png[18] = 0x86; png[19] = 0xA0;
    EXPECT_EQ(DecodePicture(png), nullptr);
    EXPECT_TRUE(EncodePng(Picture(0, 0)).empty());
}

TEST(PictureCodec, DecodesJpegToOpaqueRgba) {
    // A 16 x 8 JPEG of one colour, made by the same library family; JPEG is
    // lossy, so the colour may move by a step or two.
    const uint8_t rgb[3] = {200, 40, 90};
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16 * 8; ++i) pixels.insert(pixels.end(), rgb, rgb + 3);
    std::vector<uint8_t> jpeg;
    // stb may hand over the output in several pieces, so each call appends. The lambda captures
    // nothing because it must convert to a plain function pointer; the vector travels through the
    // context argument.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 16, 8, 3, pixels.data(), 95));
    // FF D8 is the marker that opens every JPEG.
    ASSERT_EQ(jpeg[0], 0xFF);
    ASSERT_EQ(jpeg[1], 0xD8);
    auto picture = DecodePicture(jpeg, "qr.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 16);
    EXPECT_EQ(picture->Height(), 8);
    EXPECT_EQ(picture->Name(), "qr.jpg");
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint32_t p = picture->PixelAt(x, y);
            // Red sits in the top byte and alpha in the lowest. The difference is taken as a
            // signed int, so 198 against 200 gives -2 and passes, where unsigned arithmetic would
            // wrap.
            EXPECT_LE(std::abs(int(p >> 24) - rgb[0]), 3);
            EXPECT_LE(std::abs(int((p >> 16) & 0xFF) - rgb[1]), 3);
            EXPECT_LE(std::abs(int((p >> 8) & 0xFF) - rgb[2]), 3);
            EXPECT_EQ(p & 0xFF, 0xFFu);
        }
    }
    // A cut-off JPEG is refused, not half decoded.
    jpeg.resize(jpeg.size() / 3);
    EXPECT_EQ(DecodePicture(jpeg), nullptr);
}

} // namespace
} // namespace platform
