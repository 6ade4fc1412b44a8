/*
 * Pins down the exact text that the Format functions give for doubles, floats and integers. One
 * table covers most of it: each row pairs a function pointer with an input and the wanted text,
 * and a single loop calls them all. Small wrappers bring functions that need a precision or a
 * float down to the table's one signature. Integer padding and the rounding carry in General are
 * checked in tests of their own.
 */
#include "platform/std/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using platform::Format;

namespace {

struct Case {
    // Only a label for failure messages; the function that runs is chosen by fn alone, so the two
    // must be kept in step by hand.
    const char* format;
    std::string (*fn)(double);
    double value;
    const char* expected;
};

std::string Fixed4(double v) { return Format::Fixed(v, 4); }
std::string Fixed0(double v) { return Format::Fixed(v, 0); }
// Twenty decimals go beyond the digits needed to identify a double, so the row for 0.1 shows the
// stored binary value, 0.10000000000000000555, and not padding zeros.
std::string Fixed20(double v) { return Format::Fixed(v, 20); }
// A negative precision is expected to act as zero: 2.5 gives "3", the same as Fixed0.
std::string FixedNegative(double v) { return Format::Fixed(v, -3); }
std::string Number3(double v) { return Format::Number(v, 3); }
// The cast rounds each input to the nearest float before any formatting. So 1234567.9 arrives as
// 1234567.875 and 9999999.4 as 9999999, and the expected texts follow from those values.
std::string Float(double v) { return Format::FloatText(static_cast<float>(v)); }

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const Case cases[] = {
    // N0: grouping, halves away from zero, no "-0".
    {"N0", Format::N0, 59.6, "60"},
    {"N0", Format::N0, 0.5, "1"},
    {"N0", Format::N0, 1.5, "2"},
    {"N0", Format::N0, 2.5, "3"},
    {"N0", Format::N0, -2.5, "-3"},
    {"N0", Format::N0, 0.49999999999999994, "0"},
    {"N0", Format::N0, 1234.5, "1,235"},
    {"N0", Format::N0, 1234567, "1,234,567"},
    {"N0", Format::N0, 999.5, "1,000"},
    {"N0", Format::N0, 999999.5, "1,000,000"},
    {"N0", Format::N0, 123, "123"},
    {"N0", Format::N0, -1234567.89, "-1,234,568"},
    {"N0", Format::N0, -0.4, "0"},
    {"N0", Format::N0, -0.0, "0"},
    {"N0", Format::N0, 0, "0"},
    {"N0", Format::N0, 1e21, "1,000,000,000,000,000,000,000"},
    {"N0", Format::N0, nan, "NaN"},
    {"N0", Format::N0, inf, "Infinity"},
    {"N0", Format::N0, -inf, "-Infinity"},
    // N2 and Nk.
    {"N2", Format::N2, 1234.5, "1,234.50"},
    {"N2", Format::N2, 0.125, "0.13"},
    {"N2", Format::N2, 1234567.891, "1,234,567.89"},
    {"N2", Format::N2, 999.999, "1,000.00"},
    {"N2", Format::N2, -0.004, "0.00"},
    {"N3", Number3, 1234.0005, "1,234.001"},
    // F2 / "0.00": exact binary value, halves away from zero, no grouping.
    {"F2", Format::F2, 3.5, "3.50"},
    {"F2", Format::F2, 1.5, "1.50"},
    {"F2", Format::F2, 1.125, "1.13"},
    {"F2", Format::F2, -1.125, "-1.13"},
    {"F2", Format::F2, 1.005, "1.00"},  // 1.00499999999999989...
    {"F2", Format::F2, 2.675, "2.67"},  // 2.67499999999999982...
    {"F2", Format::F2, 9.995, "9.99"},  // 9.99499999999999921...
    {"F2", Format::F2, 9.996, "10.00"},
    {"F2", Format::F2, 1.0 / 3.0, "0.33"},
    {"F2", Format::F2, 1234567.0, "1234567.00"},
    {"F2", Format::F2, 1e20, "100000000000000000000.00"},
    {"F2", Format::F2, -0.001, "0.00"},
    {"F2", Format::F2, 5e-324, "0.00"},
    {"F2", Format::F2, nan, "NaN"},
    {"0.00", Format::ZeroZero, 1.0 + 6.0 / 12.0, "1.50"},
    {"0.00", Format::ZeroZero, 0.995, "0.99"},  // 0.99499999999999999555...
    {"0.00", Format::ZeroZero, 0.375, "0.38"},
    {"0.00", Format::ZeroZero, 12345.678, "12345.68"},
    {"0.00", Format::ZeroZero, static_cast<double>(0.1f), "0.10"},
    // Fixed with other precisions.
    {"F4", Fixed4, 1.23456, "1.2346"},
    {"F4", Fixed4, 0.00005, "0.0001"},  // 5.00000000000000023960868e-05
    {"F0", Fixed0, 2.5, "3"},
    {"F0", Fixed0, 0.4, "0"},
    {"F20", Fixed20, 0.1, "0.10000000000000000555"},
    {"F-3", FixedNegative, 2.5, "3"},
    // FloatText: general form, seven significant digits.
    {"float", Float, 100, "100"},
    {"float", Float, 125.5, "125.5"},
    {"float", Float, 0.1, "0.1"},
    {"float", Float, 0.3, "0.3"},
    {"float", Float, 1.1, "1.1"},
    {"float", Float, -42.25, "-42.25"},
    {"float", Float, 0, "0"},
    {"float", Float, -0.0, "0"},
    {"float", Float, 0.0001, "0.0001"},
    {"float", Float, 1e-5, "1E-05"},
    {"float", Float, 2.5e-5, "2.5E-05"},
    {"float", Float, 1234567, "1234567"},
    {"float", Float, 1234567.9, "1234568"},
    {"float", Float, 9999999.4, "9999999"},
    {"float", Float, 1e7, "1E+07"},
    {"float", Float, 12345675, "1.234568E+07"},  // an exact tie at the seventh digit
    {"float", Float, 16777216, "1.677722E+07"},
    {"float", Float, 1e10, "1E+10"},
    {"float", Float, 3.4028234663852886e38, "3.402823E+38"},
    {"float", Float, 1.401298464324817e-45, "1.401298E-45"},
    {"float", Float, -1e-30, "-1E-30"},
    {"float", Float, nan, "NaN"},
    {"float", Float, inf, "Infinity"},
    {"float", Float, -inf, "-Infinity"},
    // DoubleText: fifteen significant digits.
    {"double", Format::DoubleText, 0.1, "0.1"},
    {"double", Format::DoubleText, 1.0 / 3.0, "0.333333333333333"},
    {"double", Format::DoubleText, 123456789012345.6, "123456789012346"},
    {"double", Format::DoubleText, 1e14, "100000000000000"},
    {"double", Format::DoubleText, 1e15, "1E+15"},
    {"double", Format::DoubleText, 1.5e-7, "1.5E-07"},
    {"double", Format::DoubleText, 1.7976931348623157e308, "1.79769313486232E+308"},
};

TEST(Format, DoubleFormatsMatchTable) {
    // The non-fatal check lets the remaining rows run after a mismatch, so one run lists each
    // failing row.
    for (const Case& c : cases) {
        EXPECT_EQ(c.fn(c.value), c.expected) << c.format << " of " << c.value;
    }
}

// The minus sign doesn't count towards the two digits, so -5 gives "-05", and longer numbers keep
// all their digits. The smallest int64_t has no positive counterpart in its type, so code that
// negates first and prints afterwards would overflow on it.
TEST(Format, TwoDigitIntegers) {
    struct IntCase {
        int64_t value;
        const char* expected;
    };
    const IntCase intCases[] = {
        {0, "00"},     {5, "05"},   {-5, "-05"},    {9, "09"},   {10, "10"},
        {59, "59"},    {123, "123"}, {-123, "-123"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const IntCase& c : intCases) {
        EXPECT_EQ(Format::D2(c.value), c.expected) << c.value;
        EXPECT_EQ(Format::Pad2(c.value), c.expected) << c.value;
    }
}

TEST(Format, GeneralCarriesIntoExponentWhenRoundingUp) {
    // 9.9999996 rounds to 10.00000 at seven digits: the exponent moves up.
    EXPECT_EQ(Format::General(9.9999996, 7), "10");
    // Rounding gives 10000000, which has eight digits; with only seven allowed, the text switches
    // to exponent form.
    EXPECT_EQ(Format::General(9999999.6, 7), "1E+07");
    // Before rounding the exponent is -5, which would mean exponent form; rounding lifts it to -4,
    // which is still written plainly. The form therefore has to be chosen from the rounded value.
    EXPECT_EQ(Format::General(0.000099999996, 7), "0.0001");
}

} // namespace
