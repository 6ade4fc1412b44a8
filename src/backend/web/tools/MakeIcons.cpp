// Writes the installable app's icons (PNG, square, 192 and 512 pixels): the
// client's own logo drawn by the art code on the app's dark ground. Run by
// the web build under node: make-icons <folder>.

#include "art/ArtLibrary.h"
#include "backend/sdl/SoftwareCanvas.h"
#include "platform/Picture.h"
#include "platform/picture/PictureCodec.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

platform::Picture Icon(const platform::Picture& logo, int size) {
    platform::Picture icon(size, size, "icon");
    auto& out = icon.MutablePixels();
    for (size_t i = 0; i < out.size(); i += 4) out[i] = 0x0b, out[i + 1] = 0x0c, out[i + 2] = 0x10, out[i + 3] = 255;
    // The logo inside the safe zone of maskable icons (80 % of the side).
    int w = size * 8 / 10, h = w * logo.Height() / std::max(1, logo.Width());
    if (h > w) h = w, w = h * logo.Width() / std::max(1, logo.Height());
    std::vector<uint8_t> scaled;
    backend::ResamplePicture(logo, w, h, scaled);
    int x0 = (size - w) / 2, y0 = (size - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = scaled.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            uint8_t* d = out.data() + (size_t(y0 + y) * size_t(size) + size_t(x0 + x)) * 4;
            for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
        }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icons FOLDER\n");
        return 2;
    }
    art::ArtLibrary library;
    auto logo = library.Get("logo");
    if (!logo) {
        std::fprintf(stderr, "make-icons: the art has no logo\n");
        return 1;
    }
    for (int size : {192, 512}) {
        auto png = platform::EncodePng(Icon(*logo, size));
        std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        if (!file) {
            std::fprintf(stderr, "make-icons: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
