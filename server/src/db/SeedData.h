#pragma once

/*
 * SeedData: the lobby content a fresh database starts with, and the pictures
 * it refers to.
 *
 * Everything here is written once, when the schema is first created; from
 * then on the tables are the truth and an operator edits them in place. The
 * pictures are generated whenever a file of the list is missing.
 */

#include <cstdint>
#include <span>

namespace gameserver {

class Database;

enum class PictureStyle { Chip, Banner, Icon, Code };

// The emblem drawn on a banner or icon, so that each says what it is about.
enum class Motif { None, Gift, Calendar, Coins, Wheel, Trophy, Plane, Gear, Card, Shield, Chat, Mail, Help };

struct PictureRecipe {
    const char* name;
    PictureStyle style;
    std::uint32_t colour;  // 0xRRGGBB
    Motif motif = Motif::None;
};

class SeedData {
public:
    static std::span<const PictureRecipe> Pictures();
    // Fills the lobby tables; runs inside the transaction that creates them.
    static bool Insert(Database& database, std::int64_t now);
};

}  // namespace gameserver
