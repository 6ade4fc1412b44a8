#include "lobby/PictureSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "media/PngWriter.h"
#include "db/SeedData.h"

namespace gameserver {

namespace {

struct Colour {
    std::uint8_t r, g, b, a;
};

// Takes 0xRRGGBB; each cast keeps the low eight bits, so 0x112233 gives 0x11, 0x22 and 0x33, and
// bits above the lowest 24 are dropped.
Colour FromRgb(std::uint32_t rgb, std::uint8_t alpha = 255)
{
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb), alpha};
}

// Blends from a (t = 0) to b (t = 1), alpha included. Callers keep t within 0..1, so the result
// fits a byte.
Colour Mix(Colour a, Colour b, double t)
{
    // y - x is computed as int, so it may be negative, and adding 0.5 makes the cast round to
    // nearest: 200 towards 0 at t = 0.3 is 140.5, stored as 140.
    auto lerp = [t](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(x + (y - x) * t + 0.5); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

// An RGBA picture of four bytes per pixel, rows from the top, which is the layout
// PngWriter::Encode expects. It starts zeroed, so a pixel that no painter sets stays transparent.
class Canvas {
public:
    Canvas(int width, int height) : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 4, 0) {}

    void Set(int x, int y, Colour c)
    {
        // Points outside are dropped, because the index below would otherwise land in another row
        // or past the buffer.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        // With a width of 96, the pixel (2, 1) starts at byte (96 + 2) * 4 = 392.
        auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

    // Asks shade for every pixel. An empty answer leaves the pixel as it was, so a second Fill can
    // paint over part of the first, as DrawIcon does with its disc.
    template <class Shade>
    void Fill(Shade shade)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (auto c = shade(x, y))
                    Set(x, y, *c);
    }

    int width, height;
    std::vector<std::uint8_t> pixels;
};

constexpr Colour kWhite{255, 255, 255, 255};

// Works outwards by distance from the centre: a face up to 34, a darker ring up to 38, the spotted
// edge up to 46, and transparent beyond.
Canvas DrawChip(Colour base)
{
    Canvas canvas(96, 96);
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        // The half moves the sample to the middle of the pixel, which keeps the chip symmetric
        // about 48 on its 96 pixels.
        double dx = x + 0.5 - 48, dy = y + 0.5 - 48;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r > 46)
            return std::nullopt;
        if (r > 38) {
            // Edge spots every 45 degrees, as on a casino chip.
            double angle = std::atan2(dy, dx) * 4 / 3.14159265358979;
            // The angle is in units of 45 degrees, from -4 to 4. Adding 8 keeps fmod's argument
            // positive, and the extra 0.25 centres a spot on each multiple of 45 degrees: angle 0
            // gives 0.25, the middle of the white range 0..0.5.
            return std::fmod(angle + 8.25, 1.0) < 0.5 ? kWhite : base;
        }
        if (r > 34)
            return Mix(base, Colour{0, 0, 0, 255}, 0.3);
        // The face is 15 percent lighter at the centre and fades to the base colour at radius 34.
        return Mix(base, kWhite, 0.15 * (1 - r / 34));
    });
    return canvas;
}

// Whether a point of the unit square (x right, y up, -1..1) is inside a motif.
bool InMotif(Motif motif, double x, double y)
{
    constexpr double kPi = 3.14159265358979;
    auto box = [&](double x0, double y0, double x1, double y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    auto disc = [&](double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    auto ring = [&](double cx, double cy, double r0, double r1) { return disc(cx, cy, r1) && !disc(cx, cy, r0); };
    double angle = std::atan2(y, x);
    double radius = std::sqrt(x * x + y * y);
    switch (motif) {
    case Motif::None:
        return false;
    case Motif::Gift:  // a box with a ribbon and a bow, the ribbon cut out
        // The cuts apply to the box and lid only, not to the bow. What stays white between them,
        // from -0.06 to 0.06, is the ribbon.
        return ((box(-0.75, -0.9, 0.75, 0.25) || box(-0.85, 0.3, 0.85, 0.55)) && !box(-0.14, -0.9, -0.06, 0.55)
                && !box(0.06, -0.9, 0.14, 0.55))
            || ring(-0.28, 0.78, 0.1, 0.22) || ring(0.28, 0.78, 0.1, 0.22);
    case Motif::Calendar:  // a page with rings and a grid of days
        if (box(-0.55, 0.6, -0.4, 0.95) || box(0.4, 0.6, 0.55, 0.95))
            return true;
        if (!box(-0.85, -0.85, 0.85, 0.7))
            return false;
        if (y > 0.35)
            return true;
        // The box test above makes both sums non-negative, as fmod needs here. The 1.7 width
        // divides into four columns of 0.425 and the 1.2 height below the header into four rows of
        // 0.3; the first 0.08 or 0.07 of each is a cut line.
        return !(std::fmod(x + 0.85, 0.425) < 0.08 || std::fmod(y + 0.85, 0.3) < 0.07);
    case Motif::Coins:  // a stack of three coins, each with a rim
        return ring(-0.42, -0.3, 0.33, 0.45) || disc(-0.42, -0.3, 0.25) || ring(0.42, -0.3, 0.33, 0.45)
            || disc(0.42, -0.3, 0.25) || ring(0, 0.4, 0.33, 0.45) || disc(0, 0.4, 0.25);
    case Motif::Wheel:  // ten sectors every other one filled, and the hub
        // Adding pi brings the angle into 0..2 pi. The period of 36 degrees fits ten times in the
        // circle, and the first 18 degrees of each are filled. Radii from 0.18 to 0.25 stay empty
        // to set off the hub.
        return radius <= 0.95 && (radius < 0.18 || radius > 0.85
                                  || (radius > 0.25 && std::fmod(angle + kPi, kPi / 5) < kPi / 10));
    case Motif::Trophy:  // cup, handles, stem and base
        // The bowl is the lower part of a disc; letting it reach 0.02 above the box's lower edge
        // leaves no seam between the two.
        return (disc(0, 0.25, 0.6) && y <= 0.25 + 0.02) || box(-0.6, 0.25, 0.6, 0.8) || ring(-0.62, 0.45, 0.12, 0.24)
            || ring(0.62, 0.45, 0.12, 0.24) || box(-0.1, -0.62, 0.1, -0.3) || box(-0.45, -0.95, 0.45, -0.62);
    case Motif::Plane: {  // a swept wing pointing up and right, with a trail
        // Turns the axes by 45 degrees: u runs along the flight direction, v across it, so the
        // parts below are plain ranges in u with a width in v.
        double u = (x + y) / std::sqrt(2.0), v = (y - x) / std::sqrt(2.0);
        bool body = u > -0.55 && u < 0.85 && std::abs(v) < 0.12 * (0.85 - u) + 0.04;
        bool wing = u > -0.1 && u < 0.3 && std::abs(v) < 0.7 * (0.3 - u) / 0.4;
        bool tail = u > -0.55 && u < -0.35 && std::abs(v) < 0.3;
        // u is negative here, so -u keeps fmod positive; the line is broken into dashes of 0.12
        // every 0.2.
        bool trail = u < -0.65 && u > -1.0 && std::abs(v) < 0.04 && std::fmod(-u, 0.2) < 0.12;
        return body || wing || tail || trail;
    }
    case Motif::Gear: {  // eight teeth around a ring
        // The outline alternates between radius 0.92 and 0.72 every 22.5 degrees, which gives
        // eight teeth in the full circle.
        double teeth = std::fmod(angle + kPi, kPi / 4) < kPi / 8 ? 0.92 : 0.72;
        return radius <= teeth && radius >= 0.3;
    }
    case Motif::Card:  // a payment card with its stripe and chip cut out
        return box(-0.95, -0.62, 0.95, 0.62) && !box(-0.95, 0.2, 0.95, 0.38) && !box(-0.7, -0.3, -0.35, 0.0);
    case Motif::Shield: {  // a shield with a check mark cut out
        // The sides are straight down to y = 0 and then close to a point at y = -0.95; halfway, at
        // -0.475, the half-width is 0.375.
        bool shield = (y >= 0 && y <= 0.85 && std::abs(x) <= 0.75) || (y < 0 && y > -0.95 && std::abs(x) <= 0.75 * (1 + y / 0.95));
        double d1 = std::abs((y + 0.1) + (x + 0.15)) / std::sqrt(2.0);
        // Distances to two lines that meet at (-0.15, -0.1), with slopes -1 and 1.3. The divisor
        // is the square root of 1 + slope squared, hence 2.69 for the second, so both strokes get
        // the same thickness.
        double d2 = std::abs((y + 0.1) - 1.3 * (x + 0.15)) / std::sqrt(2.69);
        bool check = (x > -0.45 && x < -0.15 && y < 0.2 && d1 < 0.09) || (x >= -0.15 && x < 0.4 && y > -0.3 && d2 < 0.09);
        return shield && !check;
    }
    case Motif::Chat:  // a speech bubble with three dots cut out
        if (disc(-0.35, 0.05, 0.09) || disc(0, 0.05, 0.09) || disc(0.35, 0.05, 0.09))
            return false;
        // An ellipse, joined by a triangular tail at its lower left that narrows to nothing at y =
        // -0.9.
        return (x * x / 0.81 + (y - 0.05) * (y - 0.05) / 0.42 <= 1)
            || (y < -0.35 && y > -0.9 && x > -0.6 && x < -0.6 + (y + 0.9) * 0.6);
    case Motif::Mail: {  // an envelope with its flap lines cut out
        if (!box(-0.9, -0.6, 0.9, 0.6))
            return false;
        double flap = 0.6 - std::abs(x) * 0.7;
        return std::abs(y - flap) > 0.07;
    }
    case Motif::Help:  // "i" for information inside a ring
        return ring(0, 0, 0.72, 0.92) || disc(0, 0.38, 0.12) || box(-0.1, -0.5, 0.1, 0.18);
    }
    return false;
}

// Draws a motif in white with a soft shadow, centred on (cx, cy), four samples
// a side per pixel so its edges are smooth.
void DrawMotif(Canvas& canvas, Motif motif, double cx, double cy, double size)
{
    if (motif == Motif::None)
        return;
    constexpr int kSamples = 4;
    // Everything lies within size of the centre, and the shadow reaches three pixels further right
    // and down, so the far sides get the larger margin.
    int x0 = static_cast<int>(cx - size - 4), x1 = static_cast<int>(cx + size + 6);
    int y0 = static_cast<int>(cy - size - 4), y1 = static_cast<int>(cy + size + 6);
    // The share of the pixel inside the motif, in steps of 1/16. A positive shift moves the motif
    // right and down by that many pixels.
    auto coverage = [&](int px, int py, double shift) {
        int inside = 0;
        for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx) {
                double x = (px + (sx + 0.5) / kSamples - cx - shift) / size;
                // Picture rows grow downwards while motifs have y upwards, hence the minus.
                double y = -(py + (sy + 0.5) / kSamples - cy - shift) / size;
                inside += InMotif(motif, x, y) ? 1 : 0;
            }
        return static_cast<double>(inside) / (kSamples * kSamples);
    };
    for (int y = std::max(0, y0); y < std::min(canvas.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(canvas.width, x1); ++x) {
            auto* p = &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
            Colour under{p[0], p[1], p[2], p[3]};
            // Transparent pixels are skipped, so no emblem or shadow appears outside a rounded
            // corner.
            if (under.a == 0)
                continue;
            double shadow = coverage(x, y, 3) * 0.35, face = coverage(x, y, 0);
            // The shadow goes on first, so that the face covers it where they overlap. Both
            // colours carry the alpha of the pixel below, so blending leaves the opacity
            // unchanged.
            Colour c = Mix(under, Colour{0, 0, 0, under.a}, shadow);
            c = Mix(c, Colour{255, 255, 255, under.a}, face);
            canvas.Set(x, y, c);
        }
}

// Layers a diagonal gradient, faint stripes and a glow within one Fill, then puts the emblem on
// top.
Canvas DrawBanner(Colour base, Motif motif)
{
    Canvas canvas(320, 160);
    Colour light = Mix(base, kWhite, 0.45);
    Colour dark = Mix(base, Colour{0, 0, 0, 255}, 0.35);
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        // Runs from light at the top left to nearly dark at the bottom right, where x + y is 478
        // of 480.
        Colour c = Mix(light, dark, static_cast<double>(x + y) / (320 + 160));
        if (((x + 2 * y) / 24) % 2 == 0)
            c = Mix(c, kWhite, 0.06);
        // A glow behind the emblem.
        double dx = x - 160.0, dy = y - 80.0;
        // Clamped at zero beyond 90 pixels, since squaring a negative value would light up the far
        // corners again.
        double glow = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy) / 90);
        c = Mix(c, kWhite, 0.35 * glow * glow);
        return c;
    });
    DrawMotif(canvas, motif, 160, 80, 60);
    return canvas;
}

Canvas DrawIcon(Colour base, Motif motif)
{
    Canvas canvas(96, 96);
    Colour light = Mix(base, kWhite, 0.3);
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        // How far v lies outside the straight stretch 12..83, and zero within it. Only near a
        // corner are both parts non-zero: pixel (0, 0) gives 144 + 144, over the limit of 144 and
        // so transparent, while (0, 50) gives 144 and is kept.
        auto outside = [](int v) { return v < 12 ? 12 - v : v > 83 ? v - 83 : 0; };
        int ox = outside(x), oy = outside(y);
        if (ox * ox + oy * oy > 12 * 12)
            return std::nullopt;
        return Mix(light, base, y / 95.0);
    });
    // An icon without a motif gets a plain white disc instead; DrawMotif returns at once for None.
    if (motif == Motif::None) {
        canvas.Fill([&](int x, int y) -> std::optional<Colour> {
            double dx = x - 47.5, dy = y - 47.5;
            return dx * dx + dy * dy < 22 * 22 ? std::optional<Colour>(kWhite) : std::nullopt;
        });
    }
    DrawMotif(canvas, motif, 47.5, 47.5, 30);
    return canvas;
}

// A placeholder in the look of a two-dimensional code; the operator replaces
// the file with the real code of the receiving account.
Canvas DrawCode()
{
    constexpr int kModules = 25, kScale = 6, kQuiet = 4;
    // 25 modules plus a margin of 4 on each side, at 6 pixels each, make 198 pixels a side.
    constexpr int kSize = (kModules + 2 * kQuiet) * kScale;
    Canvas canvas(kSize, kSize);
    // Tells whether a module of a corner square is dark, with (ox, oy) as its top left. Empty
    // means the module belongs to neither the square nor its light border, so the caller tries the
    // next corner.
    auto finder = [](int mx, int my, int ox, int oy) -> std::optional<bool> {
        int x = mx - ox, y = my - oy;
        if (x < -1 || y < -1 || x > 7 || y > 7)
            return std::nullopt;
        if (x == -1 || y == -1 || x == 7 || y == 7)
            return false;
        // Counts rings inwards from the edge of the 7 by 7 square: ring 0 is dark, ring 1 light,
        // and rings 2 and 3 form the dark core.
        int ring = std::min(std::min(x, 6 - x), std::min(y, 6 - y));
        return ring != 1;
    };
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        int mx = x / kScale - kQuiet, my = y / kScale - kQuiet;
        if (mx < 0 || my < 0 || mx >= kModules || my >= kModules)
            return kWhite;
        std::optional<bool> dark = finder(mx, my, 0, 0);
        if (!dark)
            dark = finder(mx, my, kModules - 7, 0);
        if (!dark)
            dark = finder(mx, my, 0, kModules - 7);
        if (!dark) {
            // A hash of the position alone, so each drawing gives the same pattern. The largest
            // product, 24 * 73856093 = 1772546232, still fits a 32-bit int.
            std::uint32_t h = static_cast<std::uint32_t>(mx * 73856093) ^ static_cast<std::uint32_t>(my * 19349663);
            h ^= h >> 13;
            h *= 0x5bd1e995;
            dark = ((h >> 15) & 1) != 0;
        }
        return *dark ? Colour{0, 0, 0, 255} : kWhite;
    });
    return canvas;
}

// Chip ignores the motif, and Code ignores both colour and motif. A style outside the enum yields
// one transparent pixel, which can still be encoded.
Canvas Draw(const PictureRecipe& recipe)
{
    switch (recipe.style) {
    case PictureStyle::Chip:
        return DrawChip(FromRgb(recipe.colour));
    case PictureStyle::Banner:
        return DrawBanner(FromRgb(recipe.colour), recipe.motif);
    case PictureStyle::Icon:
        return DrawIcon(FromRgb(recipe.colour), recipe.motif);
    case PictureStyle::Code:
        return DrawCode();
    }
    return Canvas(1, 1);
}

// Writes beside the target and renames over it, so a half-written picture does not appear under
// the final name, where Prepare would take it as present and leave it alone. A leftover .tmp file
// is truncated by the next attempt, and Load refuses that ending.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes)
{
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    return !failure;
}

// Compares endings exactly, so "A.PNG" has no type, and neither has a bare ".png". The returned
// pointer is a string literal that Picture can hold without owning it.
const char* ContentTypeOf(std::string_view name)
{
    struct Type {
        std::string_view extension;
        const char* contentType;
    };
    static constexpr Type kTypes[] = {
        {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".webp", "image/webp"}};
    for (const auto& type : kTypes)
        if (name.size() > type.extension.size() && name.substr(name.size() - type.extension.size()) == type.extension)
            return type.contentType;
    return nullptr;
}

// Accepts 1 to 128 ASCII letters, digits, '_', '-' and '.', with no leading dot and no "..":
// "chip_1.png" passes, "a/b.png" and "a..png" do not.
bool IsPlainName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    for (char c : name) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                 || c == '.';
        if (!fits)
            return false;
    }
    return name.find("..") == std::string_view::npos;
}

}  // namespace

// Stops at the first failure with the reason in error; pictures already written stay and are
// skipped on the next run.
std::optional<PictureSet> PictureSet::Prepare(const std::filesystem::path& folder, std::string& error)
{
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "cannot create the picture folder " + folder.string() + ": " + failure.message();
        return std::nullopt;
    }
    for (const auto& recipe : SeedData::Pictures()) {
        auto path = folder / recipe.name;
        // An existing file is left as it is, so a changed recipe shows only once the old file is
        // gone.
        if (std::filesystem::exists(path, failure))
            continue;
        Canvas canvas = Draw(recipe);
        auto png = PngWriter::Encode(canvas.width, canvas.height, canvas.pixels);
        if (!png || !WriteFileAtomically(path, *png)) {
            error = "cannot write the picture " + path.string();
            return std::nullopt;
        }
    }
    // This has to follow the creation, since canonical fails on a path that does not exist. Load
    // needs the resolved form for its comparison.
    auto canonical = std::filesystem::canonical(folder, failure);
    if (failure) {
        error = "cannot resolve the picture folder " + folder.string() + ": " + failure.message();
        return std::nullopt;
    }
    return PictureSet(canonical);
}

// Each refusal, be it a bad name, an absent file, too many bytes or a read error, gives the same
// empty result. The name is checked before the disk is touched.
std::optional<PictureSet::Picture> PictureSet::Load(std::string_view name) const
{
    const char* contentType = ContentTypeOf(name);
    if (!contentType || !IsPlainName(name))
        return std::nullopt;
    std::error_code failure;
    // Links are resolved before the parent is compared, so a link in the folder that points
    // elsewhere shows its real parent and is refused.
    auto path = std::filesystem::canonical(folder / std::string(name), failure);
    if (failure || path.parent_path() != folder || !std::filesystem::is_regular_file(path, failure))
        return std::nullopt;
    // The size is checked before reading, so a file above the limit is not loaded into memory.
    auto size = std::filesystem::file_size(path, failure);
    if (failure || size > kMaxPictureBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly and need not set its end flag, so good() is
    // the usual result. A file that failed to open is neither good nor at its end.
    if (!in.good() && !in.eof())
        return std::nullopt;
    return Picture{std::move(bytes), contentType};
}

}  // namespace gameserver
