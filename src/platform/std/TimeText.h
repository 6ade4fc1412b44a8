#pragma once
// TimeText: the time-of-day texts of the round clocks. The game servers answer
// their clock endpoints with a bare "HH:mm:ss" (24-hour) and the screens show
// clocks and countdowns with two-digit fields.
//
// Parsing is exact, as an invariant-culture exact parse with no styles would
// be: exactly eight characters, two ASCII digits per field, ":" between them,
// hours 00-23, minutes and seconds 00-59, no surrounding white space. Quotes
// around a reply are the caller's to strip.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    int TotalSeconds() const { return hours * 3600 + minutes * 60 + seconds; }
};

std::optional<TimeOfDay> ParseHms(std::string_view text);

// "HH:mm:ss" of the time of day that lies totalSeconds after midnight; counts
// outside one day wrap around it, as a clock advanced past midnight does.
std::string FormatHms(int totalSeconds);

// "mm:ss" of a countdown. The minutes are not wrapped at 60 (90 minutes read
// "90:00") and a negative count reads "00:00".
std::string FormatMmSs(int totalSeconds);

} // namespace platform
