#pragma once
// A decoded picture in memory: straight-alpha RGBA, 8 bits a channel, rows top
// to bottom. Renderers upload it when they first draw it and again when its
// version changes. Screens share pictures through PictureRef.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Picture {
public:
    Picture(int width, int height, std::string name = {})
        : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), name_(std::move(name)),
          pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Name() const { return name_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // Writable pixels; the caller bumps the version when done so renderers
    // upload the change.
    std::vector<uint8_t>& MutablePixels() { return pixels_; }
    uint32_t Version() const { return version_; }
    void Touch() { ++version_; }

    uint32_t PixelAt(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
        return (uint32_t(pixels_[i]) << 24) | (uint32_t(pixels_[i + 1]) << 16) |
               (uint32_t(pixels_[i + 2]) << 8) | pixels_[i + 3];
    }

private:
    int width_, height_;
    std::string name_;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 0;
};

using PictureRef = std::shared_ptr<const Picture>;

} // namespace platform
