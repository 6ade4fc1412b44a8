#pragma once

/*
 * Money: amounts are kept as integer hundredths of a chip, so sums are exact;
 * they leave the server as short decimal text ("105.5", "20", "0") and arrive
 * from players as whole chips.
 */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

class Money {
public:
    static constexpr std::int64_t kHundredthsPerChip = 100;
    // Largest whole amount a single request may name.
    static constexpr std::int64_t kMaxWholeChips = 1'000'000'000;

    // Decimal digits only (blanks around them allowed), at most kMaxWholeChips.
    static std::optional<std::int64_t> ParseWholeChips(std::string_view text);
    static std::string FormatHundredths(std::int64_t hundredths);
};

}  // namespace gameserver
