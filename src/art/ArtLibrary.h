#pragma once
// ArtLibrary: every picture the client draws, generated at start-up with the
// art rasteriser and kept by name. Nothing is loaded from files. Names:
//
//   card_<rank><suit>   52 faces, rank A 2..10 J Q K, suit S H D C (card_AS,
//                       card_10H); rank and suit in two corners, a large
//                       centre suit (a framed letter on J, Q, K); 150x210
//   card_back           the back of every card
//   chip_<value>        1 5 10 20 50 100 500 1000 5000 10000, each its own
//                       colour with the value written on it; 128x128
//   avatar_<0..9>       round portraits; 128x128
//   felt_green          table felt to stretch behind a game; felt_table, an
//                       oval table with a gold rim on a clear background
//   panel_dark, panel_light, button_gold (also button_primary),
//   button_green, button_red, button_blue, button_dark, input_field,
//   bar_top             rounded backgrounds with gradients
//   icon_dragontiger, icon_aviator, icon_funtarget, icon_rummy,
//   icon_colorgame      lobby tiles; 256x256
//   rocket, flame, wheel (sectors 0..9), wheel_pointer, coin, logo, star,
//   circle, glow, rounded, shadow     decorations and plain shapes to tint
//   aviator_sky, aviator_trail, explosion   the Aviator flight's sky, wake
//                       and crash
//
// Texts other than ranks and chip values are left to the renderer's font.

#include "platform/Picture.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace art {

class ArtLibrary {
public:
    // Generates everything; takes a few tens of milliseconds.
    ArtLibrary();

    // Null for an unknown name.
    platform::PictureRef Get(std::string_view name) const;
    bool Has(std::string_view name) const { return Get(name) != nullptr; }
    std::vector<std::string> Names() const;
    size_t Count() const { return pictures_.size(); }

    static std::string CardName(int rank, char suit);  // rank 1 (ace) .. 13 (king)

private:
    void Put(platform::PictureRef picture);
    void Alias(const std::string& alias, const std::string& name);
    std::map<std::string, platform::PictureRef, std::less<>> pictures_;
};

} // namespace art
