/*
 * Checks the pictures that the art library gives out by name, reading single pixels to test shape,
 * colour and distinctness rather than comparing with stored images. Pixels are read as 32-bit
 * values with red in the top byte and alpha in the lowest. The first three tests share one library
 * through a helper, while the threading test builds its own so that its requests can overlap the
 * drawing. Sets of pixel data or colours serve as the test for uniqueness: a duplicate makes the
 * set smaller than the number inserted.
 */
#include "art/ArtLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using art::ArtLibrary;
using platform::PictureRef;

// Built on first use and kept until the process ends, so the tests do not each pay for a new
// library.
const ArtLibrary& Library() {
    static const ArtLibrary library;
    return library;
}

uint8_t AlphaAt(const PictureRef& p, int x, int y) { return p->PixelAt(x, y) & 0xff; }

// Counts clearly red and clearly dark opaque pixels.
std::pair<int, int> RedAndDark(const PictureRef& p) {
    int red = 0, dark = 0;
    for (int y = 0; y < p->Height(); ++y)
        for (int x = 0; x < p->Width(); ++x) {
            uint32_t c = p->PixelAt(x, y);
            int r = c >> 24, g = (c >> 16) & 0xff, b = (c >> 8) & 0xff, a = c & 0xff;
            // Skips the see-through pixels of smoothed edges. Of the rest, 0xC81E1EFF (200, 30,
            // 30) counts as red, 0x141414FF as dark, and a mid grey as neither.
            if (a < 200) continue;
            if (r > 150 && g < 90 && b < 90) ++red;
            if (r < 60 && g < 60 && b < 60) ++dark;
        }
    return {red, dark};
}

TEST(ArtLibrary, HasEveryCardFaceDistinctAndCorrectlyColoured) {
    const char suits[] = {'S', 'H', 'D', 'C'};
    std::set<std::vector<uint8_t>> faces;
    for (char suit : suits)
        for (int rank = 1; rank <= 13; ++rank) {
            std::string name = ArtLibrary::CardName(rank, suit);
            PictureRef card = Library().Get(name);
            ASSERT_TRUE(card) << name;
            EXPECT_EQ(card->Width(), 150);
            EXPECT_EQ(card->Height(), 210);
            // Rounded corners are clear, the middle of the card is opaque.
            EXPECT_EQ(AlphaAt(card, 0, 0), 0) << name;
            // The far corner of a 150 by 210 picture, as indexes start at 0.
            EXPECT_EQ(AlphaAt(card, 149, 209), 0) << name;
            EXPECT_EQ(AlphaAt(card, 75, 20), 255) << name;
            auto [red, dark] = RedAndDark(card);
            bool redSuit = suit == 'H' || suit == 'D';
            // A card needs over 200 pixels of its suit's colour, and fewer than 20 of the other,
            // which leaves room for a few stray ones.
            EXPECT_GT(redSuit ? red : dark, 200) << name;
            EXPECT_LT(redSuit ? dark : red, 20) << name;
            faces.insert(card->Pixels());
        }
    // Four suits of 13 ranks; two identical faces would leave fewer than 52.
    EXPECT_EQ(faces.size(), 52u);
    EXPECT_EQ(ArtLibrary::CardName(10, 'H'), "card_10H");
    // A rank outside the deck gives an empty name rather than a wrong card.
    EXPECT_EQ(ArtLibrary::CardName(0, 'H'), "");
    ASSERT_TRUE(Library().Get("card_back"));
    EXPECT_FALSE(faces.count(Library().Get("card_back")->Pixels()));
}

TEST(ArtLibrary, NamedPicturesExistWithClearRoundedCorners) {
    struct Case {
        const char* name;
        bool roundCorners;
    };
    const Case cases[] = {
        {"chip_5", true},          {"chip_10", true},         {"chip_50", true},        {"chip_100", true},
        {"chip_500", true},        {"chip_1000", true},       {"chip_5000", true},      {"avatar_0", true},
        {"avatar_7", true},        {"felt_green", false},     {"felt_table", true},     {"panel_dark", true},
        {"button_gold", true},     {"button_primary", true},  {"button_green", true},   {"button_red", true},
        {"icon_dragontiger", true}, {"icon_aviator", true},   {"icon_funtarget", true}, {"icon_rummy", true},
        {"icon_colorgame", true},  {"rocket", true},          {"wheel", true},          {"coin", true},
        {"logo", true},            {"circle", true},
    };
    for (const Case& c : cases) {
        PictureRef p = Library().Get(c.name);
        ASSERT_TRUE(p) << c.name;
        ASSERT_GT(p->Width(), 16) << c.name;
        ASSERT_GT(p->Height(), 16) << c.name;
        // These are the last valid column and row, not the sizes.
        int w = p->Width() - 1, h = p->Height() - 1;
        if (c.roundCorners) {
            for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}}) EXPECT_EQ(AlphaAt(p, x, y), 0) << c.name;
        } else {
            // The square-cornered picture must be solid right into its corner.
            EXPECT_EQ(AlphaAt(p, 0, 0), 255) << c.name;
        }
        EXPECT_EQ(AlphaAt(p, p->Width() / 2, p->Height() / 2), 255) << c.name;
    }
    // A chip value that is not drawn gives a null picture, not a substitute.
    EXPECT_FALSE(Library().Get("chip_7"));
}

TEST(ArtLibrary, ChipsAndAvatarsAreEachTheirOwn) {
    std::set<uint32_t> chipCentres;
    for (int value : {1, 5, 10, 20, 50, 100, 500, 1000, 5000, 10000}) {
        PictureRef chip = Library().Get("chip_" + std::to_string(value));
        ASSERT_TRUE(chip) << value;
        // The body colour just inside the rim tells chips apart at a glance.
        chipCentres.insert(chip->PixelAt(64, 64 - 30) & 0xf0f0f000);
    }
    EXPECT_EQ(chipCentres.size(), 10u);
    std::set<std::vector<uint8_t>> avatars;
    for (int i = 0; i < 10; ++i) {
        PictureRef a = Library().Get("avatar_" + std::to_string(i));
        ASSERT_TRUE(a) << i;
        avatars.insert(a->Pixels());
    }
    EXPECT_EQ(avatars.size(), 10u);
}

} // namespace

namespace {

// Screens on several threads ask for pictures while the workers are still
// drawing: each name gives one picture, the same one for every asker, and a
// library torn down at once stops cleanly.
TEST(ArtLibrary, PicturesAskedForWhileDrawingAreTheSameForEveryAsker) {
    const std::vector<std::string> names = Library().Names();
    ArtLibrary fresh;
    // Sized before the threads start, and each thread appends only to its own list, so the lists
    // need no lock.
    std::vector<std::vector<const platform::Picture*>> seen(4);
    std::vector<std::thread> askers;
    for (size_t t = 0; t < seen.size(); ++t)
        askers.emplace_back([&, t] {
            // Each asker walks the names from another starting point.
            for (size_t i = 0; i < names.size(); ++i)
                seen[t].push_back(fresh.Get(names[(i * 7 + t * 13) % names.size()]).get());
        });
    // All the askers must finish before their lists are read.
    for (auto& asker : askers) asker.join();
    for (size_t t = 0; t < seen.size(); ++t)
        for (size_t i = 0; i < names.size(); ++i) {
            // The same formula the threads used, so entry i of asker t is matched with its name:
            // asker 1 at step 2 took index 27, wrapped to the number of names.
            const std::string& name = names[(i * 7 + t * 13) % names.size()];
            ASSERT_NE(seen[t][i], nullptr) << name;
            // Compares addresses, not pixels: a second copy of the same drawing would fail. The
            // bare pointers outlive the references they came from, so this relies on the library
            // keeping its pictures.
            EXPECT_EQ(seen[t][i], fresh.Get(name).get()) << name;
        }
    // Overlapping requests must not leave extra entries behind.
    EXPECT_EQ(fresh.Count(), names.size());
    EXPECT_EQ(fresh.Get("no_such_picture"), nullptr);
    { ArtLibrary abandoned; }
}

} // namespace
