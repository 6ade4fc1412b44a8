#pragma once
// Picture decoding and PNG encoding. Decoding accepts PNG and JPEG (and the
// other formats the decoder knows) and refuses anything larger than
// kMaxPictureSide on a side, so a hostile download cannot exhaust memory.

#include "platform/Picture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kMaxPictureSide = 8192;

// nullptr when the bytes are not a picture the decoder can read.
std::shared_ptr<Picture> DecodePicture(std::span<const uint8_t> bytes, std::string name = {});
// An empty vector when the picture is empty.
std::vector<uint8_t> EncodePng(const Picture& picture);
// The picture shrunk (area average) so neither side exceeds maxSide; a copy
// when it already fits.
Picture ScaledToFit(const Picture& picture, int maxSide);
// A JPEG of the picture (its colours over white; JPEG has no alpha) that
// fits `maxSide` pixels a side and `maxBytes`, at the best of a few qualities
// that fits; empty when the picture is empty or nothing fits. Slow for big
// pictures: keep it off the frame thread.
std::vector<uint8_t> EncodeJpegToFit(const Picture& picture, int maxSide, size_t maxBytes);

} // namespace platform
