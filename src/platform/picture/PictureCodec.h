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

} // namespace platform
