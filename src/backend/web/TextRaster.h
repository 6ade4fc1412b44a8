#pragma once
// TextRaster: text drawn with our own glyph rasteriser (stb_truetype) from
// the fonts the page carries: white coverage masks of a whole text at a font
// size, lines broken at spaces to a wrap width (0: only at '\n'), the way the
// desktop renderer lays text out, and the matching measurements.

#include "platform/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace web {

struct TextMask {
    int w = 0, h = 0;
    std::vector<uint8_t> coverage;  // w * h
};

class TextRaster {
public:
    // Reads the regular and the bold font file; false when neither loads.
    bool Load(const std::string& regularPath, const std::string& boldPath);
    bool Loaded() const;
    TextRaster();
    ~TextRaster();

    platform::Vec2 Measure(std::string_view text, float size, bool bold);
    TextMask Render(std::string_view text, int size, bool bold, int wrap);
    int LineSkip(int size, bool bold);

    struct Face;

private:
    Face* FaceFor(bool bold);
    int Advance(Face& face, float scale, char32_t cp, char32_t next);
    int LineWidth(Face& face, float scale, std::u32string_view line);
    void BreakLines(Face& face, float scale, std::string_view text, int wrap, std::vector<std::u32string>& lines);

    std::unique_ptr<Face> regular_, bold_;
};

} // namespace web
