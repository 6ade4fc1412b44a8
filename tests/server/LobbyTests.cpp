/*
 * Runs the server through the shared harness and checks over HTTP the lists, links, pictures and
 * refusals it answers with. A typical test posts to an endpoint, compares the JSON, changes rows
 * with ExecSql and posts again to see the effect. Picture bodies go through DecodePng, which reads
 * its numbers with BigEndian. Steps within a test build on rows and files that earlier steps
 * changed, so their order matters.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "ServerHarness.h"

namespace servertest {
namespace {

using Lobby = ServerHarness;

// Reads four bytes, highest first: 00 00 01 2C gives 300. Without the cast, a byte of 0x80 or more
// could be negative as a plain char and set the upper bits. The caller must ensure that four bytes
// exist.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Walks the chunks of a PNG file, checks every CRC and inflates the picture
// data; returns the width and height, or (0, 0) when anything is off.
std::pair<std::uint32_t, std::uint32_t> DecodePng(const std::string& png)
{
    if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        return {0, 0};
    std::uint32_t width = 0, height = 0;
    std::string packed;
    bool ended = false;
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each. A file that runs
    // out before IEND leaves ended false and is refused below.
    for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
        std::uint32_t length = BigEndian(png, at);
        if (at + 12 + length > png.size())
            return {0, 0};
        // Type and data are cut out together because the CRC covers both, but not the length.
        // Offsets into typed therefore start four bytes before the data: width is at 4, height at
        // 8.
        std::string typed = png.substr(at + 4, 4 + length);
        if (crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())) != BigEndian(png, at + 8 + length))
            return {0, 0};
        std::string type = typed.substr(0, 4);
        if (type == "IHDR") {
            width = BigEndian(typed, 4);
            height = BigEndian(typed, 8);
            if (typed[12] != 8 || typed[13] != 6)  // 8-bit RGBA
                return {0, 0};
        } else if (type == "IDAT") {
            // Several IDAT chunks may carry one zlib stream, so the pieces are joined and inflated
            // once at the end.
            packed += typed.substr(4);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // An inflated row is one filter byte plus four bytes per pixel, so a 2 by 3 picture must give
    // 3 * (2 * 4 + 1) = 27 bytes.
    uLongf size = static_cast<uLongf>(height) * (width * 4 + 1);
    // The spare byte lets a stream that is one byte too long inflate and then fail the got != size
    // test; a shorter one leaves got too small.
    std::string raw(size + 1, '\0');
    uLongf got = raw.size();
    if (!ended || uncompress(reinterpret_cast<Bytef*>(raw.data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                             static_cast<uLong>(packed.size())) != Z_OK
        || got != size)
        return {0, 0};
    return {width, height};
}

TEST_F(Lobby, ListsCarryTheirRecords)
{
    struct Case {
        const char* path;
        const char* listKey;
        std::vector<const char*> textKeys;
        std::size_t count;
        bool hasPictures;
    };
    const Case cases[] = {
        {"game_settings/games", "games", {"id", "name"}, 4, false},
        {"Game_settings/support_list", "data", {"name", "link", "img"}, 3, true},
        {"Game_settings/play_chips", "data", {"id", "img"}, 6, true},
        {"Game_settings/shop_chips", "data", {"id", "amount", "principle"}, 5, true},
        {"Game_settings/payment_gateways", "data", {"id", "name", "webview_link", "img"}, 2, true},
        {"Game_settings/get_qr_upi", "data", {"qr_img", "upi_id"}, 1, true},
        {"Game_settings/notices", "data", {"title", "category", "img"}, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpReply reply = Post(c.path, {});
        ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
        const auto& list = reply.json[c.listKey];
        // operator[] on the mutable reply adds a null for a missing key, so an absent list fails
        // here, before the loop reads its entries.
        ASSERT_TRUE(list.is_array());
        EXPECT_EQ(list.size(), c.count);
        for (const auto& entry : list)
            for (const char* key : c.textKeys)
                EXPECT_TRUE(entry[key].is_string()) << key << " in " << entry.dump();
        EXPECT_EQ(reply.json.contains("img_path"), c.hasPictures);
        if (c.hasPictures) {
            EXPECT_EQ(reply.json.value("img_path", ""), server->BaseAddress() + "images/");
        }
    }

    HttpReply games = Post("game_settings/games", {});
    std::vector<std::string> names;
    for (const auto& game : games.json["games"])
        names.push_back(game.value("name", ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Dragon Tiger", "Aviator", "Fun Target", "Rummy"}));

    HttpReply chips = Post("Game_settings/play_chips", {});
    for (const auto& chip : chips.json["data"])
        EXPECT_TRUE(chip["amount"].is_number_integer()) << chip.dump();
    HttpReply packs = Post("Game_settings/shop_chips", {});
    EXPECT_EQ(packs.json["data"][1].value("amount", ""), "500");
    EXPECT_EQ(packs.json["data"][1].value("principle", ""), "50");
    HttpReply methods = Post("Game_settings/payment_gateways", {});
    // value() falls back to its second argument only when the key is absent, so the next check
    // proves the link is present but blank.
    EXPECT_EQ(methods.json["data"][0].value("webview_link", "<none>"), "payments/sandbox");
    EXPECT_EQ(methods.json["data"][1].value("webview_link", "<none>"), "") << "the manual deposit has no payment page";
    EXPECT_FALSE(Post("Game_settings/get_qr_upi", {}).json["data"][0].value("upi_id", "").empty());
}

TEST_F(Lobby, NoticesStartAtPositionSix)
{
    // Posts afresh on each call, so it sees the SQL changes made in between. The question mark
    // marks a missing category, as distinct from a blank one.
    auto categories = [this] {
        std::vector<std::string> seen;
        HttpReply reply = Post("Game_settings/notices", {});
        for (const auto& entry : reply.json["data"])
            seen.push_back(entry.value("category", "?"));
        return seen;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(categories(), (List{"Hots", "Hots", "Hots", "Hots", "Hots", "Hots", "Notice", "Notice", "Notice"}));

    // The four remaining hots move up, so the blanks come at indexes 4 and 5 and the first notice
    // stays at index 6.
    ExecSql("UPDATE notices SET enabled = 0 WHERE img IN ('hot_2.png', 'hot_5.png')");
    EXPECT_EQ(categories(), (List{"Hots", "Hots", "Hots", "Hots", "", "", "Notice", "Notice", "Notice"}))
        << "blank entries keep the notices in their slots";

    ExecSql("UPDATE notices SET enabled = 0 WHERE category = 'Notice'");
    EXPECT_EQ(categories(), (List{"Hots", "Hots", "Hots", "Hots"})) << "no padding without notices";

    // Twelve is the four hots still enabled, two blanks and six of these eight rows; the three
    // seeded notices stay disabled.
    for (int i = 0; i < 8; ++i)
        ExecSql("INSERT INTO notices(sort_order, title, category, img) VALUES(100, 'extra', 'Notice', 'notice_1.png')");
    EXPECT_EQ(categories().size(), 12u) << "at most six of each";
}

TEST_F(Lobby, UserNoteIsTheNewestWin)
{
    HttpReply seeded = Post("Game_settings/user_note", {});
    ASSERT_EQ(seeded.json.value("status", ""), "success") << seeded.body;
    for (const char* key : {"id", "name", "game", "amount"})
        EXPECT_TRUE(seeded.json["data"][key].is_string()) << key;

    // Amounts are stored in hundredths, so 123456 must come back as the string 1234.56. With
    // created_at at 0, the row cannot come first by a later time stamp.
    ExecSql("INSERT INTO user_notes(sort_order, name, game, amount, created_at) VALUES(0, 'New W.', 'Aviator', 123456, 0)");
    const nlohmann::json newest = Post("Game_settings/user_note", {}).json["data"];
    EXPECT_EQ(newest.value("name", ""), "New W.");
    EXPECT_EQ(newest.value("amount", ""), "1234.56");
    EXPECT_NE(newest.value("id", ""), seeded.json["data"].value("id", ""));

    ExecSql("DELETE FROM user_notes");
    EXPECT_EQ(Post("Game_settings/user_note", {}).json.value("status", ""), "error");
}

// One settings row drives both the cpg_link reply and the tile in the game list, and a change
// shows without a restart. The UPDATE needs that row to exist already.
TEST_F(Lobby, ColourGameLinkComesFromSettings)
{
    auto listsColourGame = [this] {
        HttpReply games = Post("game_settings/games", {});
        for (const auto& game : games.json["games"])
            if (game.value("name", "") == "Colour Game") return true;
        return false;
    };
    EXPECT_EQ(Post("Game_settings/cpg_link", {}).json.value("status", ""), "error") << "no site is configured at first";
    EXPECT_FALSE(listsColourGame()) << "no tile for a game nobody can open";
    ExecSql("UPDATE settings SET value = 'https://colour.example.com/play' WHERE key = 'cpg_link'");
    HttpReply reply = Post("Game_settings/cpg_link", {});
    EXPECT_EQ(reply.json.value("status", ""), "success");
    EXPECT_EQ(reply.json.value("link", ""), "https://colour.example.com/play");
    EXPECT_TRUE(listsColourGame());
}

TEST_F(Lobby, PicturesAreServedFromTheirFolderOnly)
{
    std::vector<std::string> names;
    for (const char* path : {"Game_settings/play_chips", "Game_settings/notices", "Game_settings/support_list",
                             "Game_settings/payment_gateways"}) {
        HttpReply reply = Post(path, {});
        for (const auto& entry : reply.json["data"])
            names.push_back(entry.value("img", ""));
    }
    names.push_back(Post("Game_settings/get_qr_upi", {}).json["data"][0].value("qr_img", ""));
    // 6 chips, 9 notices, 3 support entries, 2 payment methods and 1 QR picture make 21, so a
    // short list cannot slip past the loop below.
    ASSERT_EQ(names.size(), 21u);
    for (const auto& name : names) {
        HttpReply picture = Get("images/" + name);
        EXPECT_EQ(picture.status, 200) << name;
        EXPECT_EQ(picture.contentType, "image/png") << name;
        auto [width, height] = DecodePng(picture.body);
        EXPECT_GT(width, 0u) << name << " is not a valid PNG";
        EXPECT_GT(height, 0u) << name;
    }

    auto images = dataDir / "images";
    std::filesystem::copy_file(images / "chip_10.png", images / "custom.png");
    EXPECT_EQ(Get("images/custom.png").status, 200) << "an operator's own picture is served";
    // The link's own name looks like a picture's; only its target lies outside the folder, so a
    // check on the name alone would not stop it.
    std::filesystem::create_symlink(dataDir / "gameserver.db", images / "escape.png");
    { std::ofstream(images / ".hidden.png") << "x"; }

    for (const char* path : {"images/..%2Fgameserver.db", "images/%2e%2e/gameserver.db", "images/../gameserver.db",
                             "images/escape.png", "images/.hidden.png", "images/gameserver.db", "images/missing.png",
                             "images/chip_10.png%00.png"}) {
        HttpReply reply = Get(path);
        EXPECT_GE(reply.status, 400) << path;
        // An SQLite database file begins with the text "SQLite format 3", so finding that word
        // would mean the file's bytes came back.
        EXPECT_EQ(reply.body.find("SQLite"), std::string::npos) << path;
        EXPECT_EQ(reply.json.value("status", ""), "error") << path;
    }
}

TEST_F(Lobby, OtherEndpointsRefuseUntilBuilt)
{
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* message;
    };
    // An unknown path gives 404 and a known one under the wrong method 405, while an unknown
    // tournament is refused with 200. The JSON says error in all three situations, so clients can
    // rely on it.
    const Case cases[] = {
        {"POST", "tournament/details/7", 200, "Unknown tournament"},
        {"GET", "tournament/rank_data", 405, "Send this request as a form POST"},
        {"GET", "Funtarget/place_bet", 405, "Send this request as a form POST"},
        {"POST", "Auth/Register", 404, "Unknown endpoint"},
        {"POST", "no/such/endpoint", 404, "Unknown endpoint"},
        {"GET", "wallet", 405, "Send this request as a form POST"},
    };
    for (const auto& c : cases) {
        HttpReply reply = std::string(c.method) == "GET" ? Get(c.path) : Post(c.path, {{"userid", "1"}});
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.path;
        EXPECT_EQ(reply.json.value("message", ""), c.message) << c.path;
    }
}

TEST_F(Lobby, RestartKeepsDataAndRedrawsMissingPictures)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    // Must succeed, since the balances checked after the restart rest on it: 40 moved out of 1000
    // leaves 960.
    ASSERT_EQ(Post("Wallet/wallet_to_freeze", {{"userid", id}, {"amount", "40"}}, token).json.value("status", ""), "success");
    std::filesystem::remove(dataDir / "images" / "hot_3.png");
    ExecSql("UPDATE games SET name = 'Dragon Tiger Live' WHERE name = 'Dragon Tiger'");

    Restart();
    EXPECT_TRUE(std::filesystem::exists(dataDir / "images" / "hot_3.png"));
    // Uses the token from before the restart, so a proper answer also proves that the session was
    // kept.
    HttpReply wallet = Post("wallet", {{"phone", kDemoPhone}}, token);
    EXPECT_EQ(wallet.json.value("wallet", ""), "960") << "sessions and balances survive a restart";
    EXPECT_EQ(wallet.json.value("freeze_wallet", ""), "40");
    EXPECT_EQ(Post("game_settings/games", {}).json["games"][0].value("name", ""), "Dragon Tiger Live")
        << "seeding runs once; edits stay";
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users"), "1");
    if (!OnPostgres()) {
        EXPECT_EQ(QueryText("PRAGMA user_version"), "1");
    }
}

}  // namespace
}  // namespace servertest
