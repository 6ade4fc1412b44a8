#include "lobby/PictureSet.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "lobby/PngWriter.h"
#include "db/SeedData.h"

namespace gameserver {

namespace {

struct Colour {
    std::uint8_t r, g, b, a;
};

Colour FromRgb(std::uint32_t rgb, std::uint8_t alpha = 255)
{
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb), alpha};
}

Colour Mix(Colour a, Colour b, double t)
{
    auto lerp = [t](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(x + (y - x) * t + 0.5); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

class Canvas {
public:
    Canvas(int width, int height) : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 4, 0) {}

    void Set(int x, int y, Colour c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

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

Canvas DrawChip(Colour base)
{
    Canvas canvas(96, 96);
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        double dx = x + 0.5 - 48, dy = y + 0.5 - 48;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r > 46)
            return std::nullopt;
        if (r > 38) {
            // Edge spots every 45 degrees, as on a casino chip.
            double angle = std::atan2(dy, dx) * 4 / 3.14159265358979;
            return std::fmod(angle + 8.25, 1.0) < 0.5 ? kWhite : base;
        }
        if (r > 34)
            return Mix(base, Colour{0, 0, 0, 255}, 0.3);
        return Mix(base, kWhite, 0.15 * (1 - r / 34));
    });
    return canvas;
}

Canvas DrawBanner(Colour base)
{
    Canvas canvas(320, 160);
    Colour light = Mix(base, kWhite, 0.45);
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        Colour c = Mix(base, light, static_cast<double>(x + y) / (320 + 160));
        if (((x + 2 * y) / 24) % 2 == 0)
            c = Mix(c, kWhite, 0.08);
        double dx = x - 250.0, dy = y - 80.0;
        if (dx * dx + dy * dy < 50 * 50)
            c = Mix(c, kWhite, 0.6);
        return c;
    });
    return canvas;
}

Canvas DrawIcon(Colour base)
{
    Canvas canvas(96, 96);
    canvas.Fill([&](int x, int y) -> std::optional<Colour> {
        auto outside = [](int v) { return v < 12 ? 12 - v : v > 83 ? v - 83 : 0; };
        int ox = outside(x), oy = outside(y);
        if (ox * ox + oy * oy > 12 * 12)
            return std::nullopt;
        double dx = x - 47.5, dy = y - 47.5;
        return dx * dx + dy * dy < 22 * 22 ? kWhite : base;
    });
    return canvas;
}

// A placeholder in the look of a two-dimensional code; the operator replaces
// the file with the real code of the receiving account.
Canvas DrawCode()
{
    constexpr int kModules = 25, kScale = 6, kQuiet = 4;
    constexpr int kSize = (kModules + 2 * kQuiet) * kScale;
    Canvas canvas(kSize, kSize);
    auto finder = [](int mx, int my, int ox, int oy) -> std::optional<bool> {
        int x = mx - ox, y = my - oy;
        if (x < -1 || y < -1 || x > 7 || y > 7)
            return std::nullopt;
        if (x == -1 || y == -1 || x == 7 || y == 7)
            return false;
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
            std::uint32_t h = static_cast<std::uint32_t>(mx * 73856093) ^ static_cast<std::uint32_t>(my * 19349663);
            h ^= h >> 13;
            h *= 0x5bd1e995;
            dark = ((h >> 15) & 1) != 0;
        }
        return *dark ? Colour{0, 0, 0, 255} : kWhite;
    });
    return canvas;
}

Canvas Draw(const PictureRecipe& recipe)
{
    switch (recipe.style) {
    case PictureStyle::Chip:
        return DrawChip(FromRgb(recipe.colour));
    case PictureStyle::Banner:
        return DrawBanner(FromRgb(recipe.colour));
    case PictureStyle::Icon:
        return DrawIcon(FromRgb(recipe.colour));
    case PictureStyle::Code:
        return DrawCode();
    }
    return Canvas(1, 1);
}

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
        if (std::filesystem::exists(path, failure))
            continue;
        Canvas canvas = Draw(recipe);
        auto png = PngWriter::Encode(canvas.width, canvas.height, canvas.pixels);
        if (!png || !WriteFileAtomically(path, *png)) {
            error = "cannot write the picture " + path.string();
            return std::nullopt;
        }
    }
    auto canonical = std::filesystem::canonical(folder, failure);
    if (failure) {
        error = "cannot resolve the picture folder " + folder.string() + ": " + failure.message();
        return std::nullopt;
    }
    return PictureSet(canonical);
}

std::optional<PictureSet::Picture> PictureSet::Load(std::string_view name) const
{
    const char* contentType = ContentTypeOf(name);
    if (!contentType || !IsPlainName(name))
        return std::nullopt;
    std::error_code failure;
    auto path = std::filesystem::canonical(folder / std::string(name), failure);
    if (failure || path.parent_path() != folder || !std::filesystem::is_regular_file(path, failure))
        return std::nullopt;
    auto size = std::filesystem::file_size(path, failure);
    if (failure || size > kMaxPictureBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return std::nullopt;
    return Picture{std::move(bytes), contentType};
}

}  // namespace gameserver
