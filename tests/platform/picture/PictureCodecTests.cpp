#include "platform/picture/PictureCodec.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PictureCodec, PngRoundTripKeepsEveryPixel) {
    Picture p(3, 2, "p");
    auto& px = p.MutablePixels();
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> png = EncodePng(p);
    ASSERT_GT(png.size(), 8u);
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
    png[16] = 0x00; png[17] = 0x01; png[18] = 0x86; png[19] = 0xA0;
    EXPECT_EQ(DecodePicture(png), nullptr);
    EXPECT_TRUE(EncodePng(Picture(0, 0)).empty());
}

} // namespace
} // namespace platform
