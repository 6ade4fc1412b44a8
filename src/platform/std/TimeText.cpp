/*
 * Parses and prints clock texts with two-digit fields. ParseHms checks the layout and leaves
 * digits and ranges to TwoDigitField, while the two formatters first bring any count into a
 * printable range.
 */
#include "platform/std/TimeText.h"

#include "platform/std/Format.h"

namespace platform {
namespace {

// Reads text[at] and text[at + 1] unchecked, so the caller must have verified the length.
std::optional<int> TwoDigitField(std::string_view text, size_t at, int max) {
    char tens = text[at];
    char units = text[at + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return std::nullopt;
    }
    int value = (tens - '0') * 10 + (units - '0');
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<TimeOfDay> ParseHms(std::string_view text) {
    // The length test comes first, so the separator indexes are only read when they exist.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    auto hours = TwoDigitField(text, 0, 23);
    auto minutes = TwoDigitField(text, 3, 59);
    auto seconds = TwoDigitField(text, 6, 59);
    if (!hours || !minutes || !seconds) {
        return std::nullopt;
    }
    return TimeOfDay{*hours, *minutes, *seconds};
}

std::string FormatHms(int totalSeconds) {
    constexpr int day = 24 * 3600;
    int s = totalSeconds % day;
    // The remainder keeps the sign of the count: -1 becomes 86399, printed as "23:59:59".
    if (s < 0) {
        s += day;
    }
    return Format::D2(s / 3600) + ":" + Format::D2(s / 60 % 60) + ":" + Format::D2(s % 60);
}

std::string FormatMmSs(int totalSeconds) {
    int s = totalSeconds < 0 ? 0 : totalSeconds;
    return Format::D2(s / 60) + ":" + Format::D2(s % 60);
}

} // namespace platform
