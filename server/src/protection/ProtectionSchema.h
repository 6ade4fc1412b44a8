#pragma once

/*
 * ProtectionSchema: deposit limits (hundredths of a chip, 0 = none, with a
 * pending change and its time) and self-exclusions (one row per player, the
 * latest end).
 */

namespace gameserver {

class ProtectionSchema {
public:
    static const char* const kTables;
};

}  // namespace gameserver
