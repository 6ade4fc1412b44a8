/*
 * Holds the starting lobby content as constant tables and writes it to a fresh database. Insert
 * passes each table, with its SQL and a small binding function, to InsertAll, which numbers the
 * rows and stops at the first failure. Rows refer to images by file name, and each of those names
 * has a recipe in kPictures, which Pictures() hands out separately. Insert opens no transaction of
 * its own, so it relies on the caller's to undo a partly filled set of tables.
 */
#include "db/SeedData.h"

#include <array>

#include "db/Database.h"

namespace gameserver {

namespace {

constexpr std::array kPictures = {
    PictureRecipe{"chip_10.png", PictureStyle::Chip, 0x2E7D32},     PictureRecipe{"chip_50.png", PictureStyle::Chip, 0x1565C0},
    PictureRecipe{"chip_100.png", PictureStyle::Chip, 0x6A1B9A},    PictureRecipe{"chip_500.png", PictureStyle::Chip, 0xC62828},
    PictureRecipe{"chip_1000.png", PictureStyle::Chip, 0xEF6C00},   PictureRecipe{"chip_5000.png", PictureStyle::Chip, 0x37474F},
    PictureRecipe{"hot_1.png", PictureStyle::Banner, 0xD81B60, Motif::Gift},     PictureRecipe{"hot_2.png", PictureStyle::Banner, 0x8E24AA, Motif::Calendar},
    PictureRecipe{"hot_3.png", PictureStyle::Banner, 0x3949AB, Motif::Coins},     PictureRecipe{"hot_4.png", PictureStyle::Banner, 0x00897B, Motif::Wheel},
    PictureRecipe{"hot_5.png", PictureStyle::Banner, 0xF4511E, Motif::Trophy},     PictureRecipe{"hot_6.png", PictureStyle::Banner, 0x6D4C41, Motif::Plane},
    PictureRecipe{"notice_1.png", PictureStyle::Banner, 0x546E7A, Motif::Gear},  PictureRecipe{"notice_2.png", PictureStyle::Banner, 0x43A047, Motif::Card},
    PictureRecipe{"notice_3.png", PictureStyle::Banner, 0x1E88E5, Motif::Shield},  PictureRecipe{"support_chat.png", PictureStyle::Icon, 0x26A69A, Motif::Chat},
    PictureRecipe{"support_email.png", PictureStyle::Icon, 0x5C6BC0, Motif::Mail}, PictureRecipe{"support_help.png", PictureStyle::Icon, 0xFFA000, Motif::Help},
    PictureRecipe{"pay_upi.png", PictureStyle::Icon, 0x00838F, Motif::Card},     PictureRecipe{"qr_upi.png", PictureStyle::Code, 0x000000},
};

struct Game {
    const char* name;
};
constexpr std::array kGames = {Game{"Dragon Tiger"}, Game{"Aviator"}, Game{"Fun Target"}, Game{"Rummy"}};

// The game repeats a name from kGames as text; nothing in this code checks that the two agree.
struct Note {
    const char* name;
    const char* game;
    // The last two digits are decimals: 1875050 stands for 18750.50.
    std::int64_t hundredths;
};
constexpr std::array kNotes = {
    Note{"Aarav S.", "Dragon Tiger", 250000}, Note{"Meera K.", "Aviator", 1875050}, Note{"Rohan P.", "Fun Target", 90000},
    Note{"Isha D.", "Aviator", 432000},       Note{"Kabir M.", "Dragon Tiger", 1200000},
};

struct Notice {
    const char* title;
    const char* category;
    const char* img;
};
constexpr std::array kNotices = {
    Notice{"Welcome Bonus", "Hots", "hot_1.png"},          Notice{"Daily Bonus", "Hots", "hot_2.png"},
    Notice{"Refer and Earn", "Hots", "hot_3.png"},         Notice{"Spin the Wheel", "Hots", "hot_4.png"},
    Notice{"Weekly Tournament", "Hots", "hot_5.png"},      Notice{"Aviator Rush", "Hots", "hot_6.png"},
    Notice{"Scheduled maintenance", "Notice", "notice_1.png"}, Notice{"New deposit method", "Notice", "notice_2.png"},
    Notice{"Play responsibly", "Notice", "notice_3.png"},
};

struct Support {
    const char* name;
    const char* link;
    const char* img;
};
constexpr std::array kSupport = {
    Support{"Live Chat", "https://support.example.com/chat", "support_chat.png"},
    Support{"Email", "https://support.example.com/email", "support_email.png"},
    Support{"Help Centre", "https://support.example.com/help", "support_help.png"},
};

struct PlayChip {
    const char* img;
    std::int64_t amount;
};
// The amounts match the numbers in the picture names, so chip_50.png carries 50; they are not
// hundredths as in kNotes.
constexpr std::array kPlayChips = {
    PlayChip{"chip_10.png", 10},   PlayChip{"chip_50.png", 50},     PlayChip{"chip_100.png", 100},
    PlayChip{"chip_500.png", 500}, PlayChip{"chip_1000.png", 1000}, PlayChip{"chip_5000.png", 5000},
};

struct ShopChip {
    std::int64_t amount;
    std::int64_t principle;
};
constexpr std::array kShopChips = {ShopChip{100, 0}, ShopChip{500, 50}, ShopChip{1000, 150}, ShopChip{2000, 400},
                                   ShopChip{5000, 1250}};

// Runs the SQL once per row, so an empty table counts as success. Parameter ?1 is reserved for the
// sort order in each statement passed here, and bind fills ?2 onwards. On failure the rows
// inserted so far stay until the caller rolls back.
bool InsertAll(Database& database, const char* sql, auto rows, auto bind)
{
    std::int64_t order = 0;
    for (const auto& row : rows) {
        // Declared inside the loop so that its destructor ends this use before the next row
        // prepares the same SQL.
        Statement statement = database.Prepare(sql);
        bind(statement, row);
        // Numbers follow array order from 1, so the four games get 1 to 4; reordering a table
        // reorders the stored rows.
        statement.Bind(1, ++order);
        if (!statement.Run())
            return false;
    }
    return true;
}

}  // namespace

// The span stays valid for the whole run because kPictures has static storage.
std::span<const PictureRecipe> SeedData::Pictures() { return kPictures; }

bool SeedData::Insert(Database& database, std::int64_t now)
{
    // Each insert runs only if those before it succeeded, so true means that every row is in. The
    // timestamp is used only for created_at of the notes, which all share it.
    return InsertAll(database, "INSERT INTO games(sort_order, name) VALUES(?1, ?2)", kGames,
                     [](Statement& s, const Game& g) { s.Bind(2, g.name); })
        && InsertAll(database, "INSERT INTO user_notes(sort_order, name, game, amount, created_at) VALUES(?1, ?2, ?3, ?4, ?5)",
                     kNotes,
                     [now](Statement& s, const Note& n) { s.Bind(2, n.name).Bind(3, n.game).Bind(4, n.hundredths).Bind(5, now); })
        && InsertAll(database, "INSERT INTO notices(sort_order, title, category, img) VALUES(?1, ?2, ?3, ?4)", kNotices,
                     [](Statement& s, const Notice& n) { s.Bind(2, n.title).Bind(3, n.category).Bind(4, n.img); })
        && InsertAll(database, "INSERT INTO support_channels(sort_order, name, link, img) VALUES(?1, ?2, ?3, ?4)", kSupport,
                     [](Statement& s, const Support& c) { s.Bind(2, c.name).Bind(3, c.link).Bind(4, c.img); })
        && InsertAll(database, "INSERT INTO play_chips(sort_order, img, amount) VALUES(?1, ?2, ?3)", kPlayChips,
                     [](Statement& s, const PlayChip& c) { s.Bind(2, c.img).Bind(3, c.amount); })
        && InsertAll(database, "INSERT INTO shop_chips(sort_order, amount, principle) VALUES(?1, ?2, ?3)", kShopChips,
                     [](Statement& s, const ShopChip& c) { s.Bind(2, c.amount).Bind(3, c.principle); })
        && database.Prepare("INSERT INTO payment_gateways(sort_order, name, webview_link, img) VALUES(1, 'UPI (manual)', '', 'pay_upi.png')")
               .Run()
        && database.Prepare("INSERT INTO qr_codes(sort_order, qr_img, upi_id) VALUES(1, 'qr_upi.png', 'deposits@upi')").Run()
        && database.Prepare("INSERT INTO settings(key, value) VALUES('cpg_link', '')").Run();
}

}  // namespace gameserver
