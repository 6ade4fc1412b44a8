/*
 * Lays out and draws text with stb_truetype into a mask of one coverage byte per pixel. Load reads
 * the regular and bold fonts, and FaceFor picks one for each call. Measure and Render both split
 * the text with BreakLines and add up widths with Advance, so a measured line is as wide as the
 * drawn one. Without any font they return empty results.
 */
#include "backend/web/TextRaster.h"

#include "platform/ui/Utf8.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace web {

// info keeps a pointer into bytes, so bytes must not change or go away while info is in use.
struct TextRaster::Face {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

// Defined here, where Face is a complete type, so that the owning pointers can destroy it.
TextRaster::TextRaster() = default;
TextRaster::~TextRaster() = default;

namespace {

std::unique_ptr<TextRaster::Face> LoadFace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto face = std::make_unique<TextRaster::Face>();
    face->bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Offset index 0 selects the first font when the file is a collection.
    if (face->bytes.empty() || !stbtt_InitFont(&face->info, face->bytes.data(), stbtt_GetFontOffsetForIndex(face->bytes.data(), 0)))
        return nullptr;
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    return face;
}

// Size is the height of the em square in pixels, not the distance from ascent to descent.
float ScaleOf(const stbtt_fontinfo& info, float size) { return stbtt_ScaleForMappingEmToPixels(&info, size); }

} // namespace

bool TextRaster::Load(const std::string& regularPath, const std::string& boldPath) {
    regular_ = LoadFace(regularPath);
    bold_ = LoadFace(boldPath);
    return Loaded();
}

// One font is enough, as FaceFor lets either stand in for the other.
bool TextRaster::Loaded() const { return regular_ || bold_; }

TextRaster::Face* TextRaster::FaceFor(bool bold) {
    if (bold && bold_) return bold_.get();
    return regular_ ? regular_.get() : bold_.get();
}

// Font units to the next pen position, kerning included; next is 0 at the end of a line. Rounding
// each step to a whole pixel keeps the pen on the grid: an advance of 1000 with kerning -50 at
// scale 0.02 gives 19.
int TextRaster::Advance(Face& face, float scale, char32_t cp, char32_t next) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face.info, int(cp), &advance, &bearing);
    float a = float(advance);
    if (next) a += float(stbtt_GetCodepointKernAdvance(&face.info, int(cp), int(next)));
    return int(std::lround(a * scale));
}

int TextRaster::LineWidth(Face& face, float scale, std::u32string_view line) {
    int width = 0;
    for (size_t i = 0; i < line.size(); ++i) width += Advance(face, scale, line[i], i + 1 < line.size() ? line[i + 1] : 0);
    return width;
}

int TextRaster::LineSkip(int size, bool bold) {
    Face* face = FaceFor(bold);
    if (!face) return 0;
    float scale = ScaleOf(face->info, float(size));
    // The descent is negative below the baseline, so subtracting it adds: 1600, -400 and no gap at
    // scale 1/64 make 31.25, rounded up to 32.
    return int(std::ceil(float(face->ascent - face->descent + face->lineGap) * scale));
}

void TextRaster::BreakLines(Face& face, float scale, std::string_view text, int wrap, std::vector<std::u32string>& lines) {
    lines.clear();
    std::u32string all;
    size_t i = 0;
    char32_t cp = 0;
    while (platform::utf8::Next(text, i, cp)) all.push_back(cp);
    size_t start = 0;
    // With <=, a text that ends in a line break still gets its last empty line, and an empty text
    // gives one empty line.
    while (start <= all.size()) {
        size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        std::u32string_view paragraph(all.data() + start, end - start);
        if (wrap <= 0) {
            lines.emplace_back(paragraph);
        } else {
            // Greedy: as many words as fit; a word wider than the line stands alone.
            while (!paragraph.empty()) {
                size_t cut = paragraph.size();
                if (LineWidth(face, scale, paragraph) > wrap) {
                    // The last space whose preceding text still fits. With glyphs of 10 pixels and
                    // a wrap of 60, "aa bb cc" fits up to the second space (50), so the line is
                    // "aa bb" and "cc" remains.
                    size_t best = std::u32string_view::npos;
                    for (size_t k = paragraph.find(U' '); k != std::u32string_view::npos; k = paragraph.find(U' ', k + 1)) {
                        if (LineWidth(face, scale, paragraph.substr(0, k)) > wrap) break;
                        best = k;
                    }
                    // Not even the first word fits: cut after it, or take the whole rest if it has
                    // no space.
                    if (best == std::u32string_view::npos) best = paragraph.find(U' ');
                    cut = best == std::u32string_view::npos ? paragraph.size() : best;
                }
                lines.emplace_back(paragraph.substr(0, cut));
                // Drops the space at the cut too. The min covers the last line, where no space
                // follows.
                paragraph.remove_prefix(std::min(paragraph.size(), cut + 1));
            }
            // An empty paragraph never enters the loop above but must still take up a line.
            if (end == start) lines.emplace_back();
        }
        start = end + 1;
    }
}

platform::Vec2 TextRaster::Measure(std::string_view text, float size, bool bold) {
    Face* face = FaceFor(bold);
    if (!face) return {};
    // The same limits as in Render, so both work at the same scale.
    int px = std::clamp(int(std::lround(size)), 4, 400);
    float scale = ScaleOf(face->info, float(px));
    std::vector<std::u32string> lines;
    BreakLines(*face, scale, text, 0, lines);
    int width = 0;
    for (auto& line : lines) width = std::max(width, LineWidth(*face, scale, line));
    return {float(width), float(int(lines.size()) * LineSkip(px, bold))};
}

TextMask TextRaster::Render(std::string_view text, int size, bool bold, int wrap) {
    TextMask mask;
    Face* face = FaceFor(bold);
    if (!face) return mask;
    size = std::clamp(size, 4, 400);
    float scale = ScaleOf(face->info, float(size));
    std::vector<std::u32string> lines;
    BreakLines(*face, scale, text, wrap, lines);
    // Rounded outwards, up above the baseline and down below it, so that the line's height covers
    // both parts.
    int ascent = int(std::ceil(float(face->ascent) * scale));
    int descent = int(std::floor(float(face->descent) * scale));
    int height = ascent - descent;
    int skip = LineSkip(size, bold);
    int width = 0;
    for (auto& line : lines) width = std::max(width, LineWidth(*face, scale, line));
    if (width <= 0 || lines.empty()) return mask;
    mask.w = width;
    // The last line counts with its own height and not the skip, so a font's line gap is not added
    // below it.
    mask.h = skip * int(lines.size() - 1) + height;
    mask.coverage.assign(size_t(mask.w) * size_t(mask.h), 0);
    std::vector<unsigned char> glyph;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::u32string& line = lines[l];
        int pen = 0, baseline = int(l) * skip + ascent;
        for (size_t i = 0; i < line.size(); ++i) {
            char32_t cp = line[i];
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointBitmapBox(&face->info, int(cp), scale, scale, &x0, &y0, &x1, &y1);
            int gw = x1 - x0, gh = y1 - y0;
            // A space has an empty box: nothing is drawn, but the pen still moves on.
            if (gw > 0 && gh > 0) {
                glyph.assign(size_t(gw) * size_t(gh), 0);
                stbtt_MakeCodepointBitmap(&face->info, glyph.data(), gw, gh, gw, scale, scale, int(cp));
                for (int y = 0; y < gh; ++y) {
                    // y0 is measured from the baseline and is negative above it: with the baseline
                    // at 20 and y0 at -12, the glyph's top row lands on row 8.
                    int ty = baseline + y0 + y;
                    if (ty < 0 || ty >= mask.h) continue;
                    for (int x = 0; x < gw; ++x) {
                        int tx = pen + x0 + x;
                        // Glyphs may reach past their advance or left of the pen; what falls
                        // outside the mask is cut off.
                        if (tx < 0 || tx >= mask.w) continue;
                        uint8_t& d = mask.coverage[size_t(ty) * size_t(mask.w) + size_t(tx)];
                        // Neighbouring glyphs can overlap, so coverage is added and capped: 200
                        // and 100 give 255 instead of wrapping round.
                        d = uint8_t(std::min(255, int(d) + int(glyph[size_t(y) * size_t(gw) + size_t(x)])));
                    }
                }
            }
            pen += Advance(*face, scale, cp, i + 1 < line.size() ? line[i + 1] : 0);
        }
    }
    return mask;
}

} // namespace web
