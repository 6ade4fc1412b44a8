#pragma once
// ArtLibrary: every picture the client draws, generated at start-up with the
// art rasteriser and kept by name. Nothing is loaded from files. Names:
//
//   card_<rank><suit>   52 faces, rank A 2..10 J Q K, suit S H D C (card_AS,
//                       card_10H); rank and suit in two corners, a large
//                       centre suit (a framed letter on J, Q, K); 150x210
//   card_back           the back of every card
//   card_joker          a printed joker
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
//   dt_dragon, dt_tiger, dt_tie         Dragon Tiger emblems; 256x256
//   dt_marker_{dragon,tie,tiger}        result-strip markers; 64x64
//   dt_area_{dragon,tie,tiger}          betting areas; dt_flash_win, dt_flash_lose
//   aviator_sky, aviator_trail, explosion   the Aviator flight's sky, wake
//                       and crash
//
// Texts other than ranks and chip values are left to the renderer's font.

#include "platform/Picture.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace art {

// Pictures are drawn by worker threads started by the constructor, so
// start-up does not wait for pictures the first screen does not show. The
// jobs are whole families (icons, chips, avatars) and each surface and card
// face on its own; a Get of such a picture that nobody has started draws it at once
// on the calling thread, one being drawn is waited for, and a name of a
// family waits until the families are done (an unknown name waits for all).
// The library may be read from any thread.
class ArtLibrary {
public:
    // Starts drawing everything and returns at once.
    ArtLibrary();
    // Lets the workers finish what they are drawing and stops them.
    ~ArtLibrary();
    ArtLibrary(const ArtLibrary&) = delete;
    ArtLibrary& operator=(const ArtLibrary&) = delete;

    // Null for an unknown name.
    platform::PictureRef Get(std::string_view name) const;
    bool Has(std::string_view name) const { return Get(name) != nullptr; }
    std::vector<std::string> Names() const;
    size_t Count() const;

    static std::string CardName(int rank, char suit);  // rank 1 (ace) .. 13 (king)

private:
    struct Job;
    // Runs job `index` on this thread; the lock is held on entry and exit.
    void Run(size_t index, std::unique_lock<std::mutex>& lock) const;
    void Work() const;
    void WaitFor(size_t index, std::unique_lock<std::mutex>& lock) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<Job> jobs_;
    mutable size_t next_ = 0;  // the first job no worker has taken yet
    mutable std::map<std::string, platform::PictureRef, std::less<>> pictures_;
    std::map<std::string, size_t, std::less<>> single_;  // job of each single picture
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace art
