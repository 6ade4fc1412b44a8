/*
 * Converts between text and integer amounts: whole chips on the way in, hundredths on the way out.
 */
#include "wallet/Money.h"

namespace gameserver {

std::optional<std::int64_t> Money::ParseWholeChips(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value never exceeds ten times the limit plus nine and
        // cannot overflow, however long the text is.
        if (value > kMaxWholeChips)
            return std::nullopt;
    }
    return value;
}

std::string Money::FormatHundredths(std::int64_t hundredths)
{
    bool negative = hundredths < 0;
    // Negating as unsigned keeps the smallest 64-bit value defined.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    std::string text = std::to_string(magnitude / kHundredthsPerChip);
    auto cents = magnitude % kHundredthsPerChip;
    if (cents != 0) {
        text.push_back('.');
        text.push_back(static_cast<char>('0' + cents / 10));
        // A trailing zero is dropped but a leading one stays: 10550 gives "105.5" and -1005 gives
        // "-10.05".
        if (cents % 10 != 0)
            text.push_back(static_cast<char>('0' + cents % 10));
    }
    return negative ? "-" + text : text;
}

}  // namespace gameserver
