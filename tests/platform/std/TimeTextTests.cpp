/*
 * Checks the strict parsing of HH:MM:SS and the two ways seconds are written out. ParseHms accepts
 * exactly two digits per field and an hour below 24; FormatHms shows a time of day, FormatMmSs a
 * countdown. A final loop feeds formatted clock texts back into the parser.
 */
#include "platform/std/TimeText.h"

#include <gtest/gtest.h>

#include <string_view>

using platform::FormatHms;
using platform::FormatMmSs;
using platform::ParseHms;

namespace {

TEST(TimeText, ParsesExactHms) {
    struct Case {
        std::string_view text;
        int hours, minutes, seconds, total;
    };
    const Case cases[] = {
        {"00:00:00", 0, 0, 0, 0},
        {"07:05:00", 7, 5, 0, 25500},
        {"12:30:45", 12, 30, 45, 45045},
        {"23:59:59", 23, 59, 59, 86399},
    };
    for (const Case& c : cases) {
        auto parsed = ParseHms(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->hours, c.hours) << c.text;
        EXPECT_EQ(parsed->minutes, c.minutes) << c.text;
        EXPECT_EQ(parsed->seconds, c.seconds) << c.text;
        EXPECT_EQ(parsed->TotalSeconds(), c.total) << c.text;
    }
}

TEST(TimeText, RefusesAnythingElse) {
    // Entries such as "+7:05:00" and "-1:05:00" have the right length and separators, so a parser
    // relying on a signed number conversion could let them through.
    const std::string_view refused[] = {
        "7:05:00",      "07:5:00",    "07:05:0",   "24:00:00",   "07:60:00",
        "07:05:60",     " 07:05:00",  "07:05:00 ", "07:05:00\n", "\"07:05:00\"",
        "07-05-00",     "07.05.00",   "07:05",     "07:05:00.0", "",
        "a7:05:00",     "+7:05:00",   "-1:05:00",  "07:05:0x",   "07::05:00",
        "0 7:05:00",    "99:99:99",
    };
    for (std::string_view text : refused) {
        EXPECT_FALSE(ParseHms(text)) << '"' << text << '"';
    }
    // An embedded NUL is a character like any other, not an end of text.
    EXPECT_FALSE(ParseHms(std::string_view("07:05:0\0", 8)));
}

TEST(TimeText, FormatsClockAndCountdown) {
    struct Case {
        int seconds;
        const char* hms;
        const char* mmss;
    };
    // The clock wraps at a day in both directions: 90061 becomes 3661, or 01:01:01, and -1 becomes
    // 86399. The countdown doesn't wrap, so its minutes grow past 59, as in 25500 / 60 = 425, and
    // negative input stops at 00:00.
    const Case cases[] = {
        {0, "00:00:00", "00:00"},       {65, "00:01:05", "01:05"},
        {25500, "07:05:00", "425:00"},  {86399, "23:59:59", "1439:59"},
        {86400, "00:00:00", "1440:00"}, {90061, "01:01:01", "1501:01"},
        {-1, "23:59:59", "00:00"},      {-86401, "23:59:59", "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatHms(c.seconds), c.hms) << c.seconds;
        EXPECT_EQ(FormatMmSs(c.seconds), c.mmss) << c.seconds;
    }
}

TEST(TimeText, FormattedClockParsesBack) {
    // 37 shares no factor with 60, so the steps reach every value of the seconds field without
    // visiting all 86400 seconds.
    for (int s = 0; s < 86400; s += 37) {
        auto parsed = ParseHms(FormatHms(s));
        ASSERT_TRUE(parsed) << s;
        EXPECT_EQ(parsed->TotalSeconds(), s);
    }
}

} // namespace
