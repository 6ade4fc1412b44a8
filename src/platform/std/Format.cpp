/*
 * Turns numbers into display text by way of exact decimal digits. ExactDecimal expands a finite
 * double completely, RoundDigits cuts the digits to the wanted length, and then FixedText or
 * General lays them out, reading positions through DigitAt. Rounding happens once, before the
 * sign, the grouping or the notation is chosen, because a carry or a result of zero can change
 * each of them. Integers take a separate path through TwoDigits.
 */
#include "platform/std/Format.h"
#include "platform/std/FloatChars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

// |value| = 0.d1d2d3... * 10^pointPos, digits without leading or trailing
// zeros; empty digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    // 1234.5 is stored as "12345" with pointPos 4, and 0.0625 as "625" with pointPos -1.
    int pointPos = 0;
};

// Every finite double has a finite decimal expansion: a value whose lowest
// mantissa bit is 2^-k has exactly k fractional decimal digits, at most 1074.
Decimal ExactDecimal(double value) {
    Decimal d;
    // signbit also reports -0.0 as negative, so callers check for empty digits before they print a
    // sign.
    d.negative = std::signbit(value);
    double magnitude = std::fabs(value);
    // Zero has no nonzero digit for the trimming below to find, so it leaves here with empty
    // digits.
    if (magnitude == 0) {
        return d;
    }
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    // frexp gives a magnitude of f * 2^e with f in [0.5, 1), so the lowest of the 53 mantissa bits
    // is worth 2^(e-53) and 53 - e decimals are enough. 1.125 has e = 1 and asks for 52; 2^60 has
    // e = 61 and is clamped to 0.
    int fractionDigits = std::clamp(53 - binaryExponent, 0, 1074);

    // 309 integer digits + point + 1074 fraction digits at most.
    std::array<char, 1400> buffer;
    auto result = ToChars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                          std::chars_format::fixed, fractionDigits);
    std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));

    size_t point = text.find('.');
    int integerDigits = static_cast<int>(point == std::string_view::npos ? text.size() : point);
    d.digits.reserve(text.size());
    for (char c : text) {
        if (c != '.') {
            d.digits.push_back(c);
        }
    }
    size_t firstNonZero = d.digits.find_first_not_of('0');
    // Each leading zero dropped moves the point one place left: 0.0625 gives "00625..." with one
    // integer digit and two leading zeros, so pointPos is 1 - 2 = -1.
    d.pointPos = integerDigits - static_cast<int>(firstNonZero);
    d.digits.erase(0, firstNonZero);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero. Because the
// digits are exact, "next digit >= 5" is exactly "at least half a unit".
void RoundDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) {
        return;
    }
    // The value is then less than a tenth of the last kept place, too small to round up. With keep
    // equal to 0 it still can: 0.5 to no decimals becomes "1".
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            // The carry ran past the first digit. 99.5 to no decimals keeps "99", turns it into
            // "00", gains a leading 1 and has pointPos 3; trimming then leaves "1", which still
            // means 100.
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    // Restores the rule of no trailing zeros. If no digit is left, npos + 1 wraps to 0 and the
    // string stays empty.
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

// Positions outside the stored digits are the zeros that were trimmed off, on either side.
char DigitAt(const Decimal& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size())
               ? d.digits[static_cast<size_t>(index)]
               : '0';
}

const char* NonFiniteText(double value) {
    // NaN has to be tested first: it compares false with 0 and would come out as "Infinity".
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

void AppendIntegerPart(std::string& out, const Decimal& d, bool grouping) {
    if (d.pointPos <= 0) {
        out.push_back('0');
        return;
    }
    for (int i = 0; i < d.pointPos; ++i) {
        // pointPos - i is the number of integer digits still to print, so 1234567 gets its commas
        // before i = 1 and i = 4.
        if (grouping && i > 0 && (d.pointPos - i) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(DigitAt(d, i));
    }
}

std::string FixedText(double value, int decimals, bool grouping) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    decimals = std::max(decimals, 0);
    Decimal d = ExactDecimal(value);
    // Counted from the first significant digit, the kept ones are those before the point plus the
    // decimals. 1234.5 to no decimals keeps 4 digits, and the 5 after them rounds it up to 1235.
    RoundDigits(d, d.pointPos + decimals);

    std::string out;
    // Tested after rounding, when empty digits mean that the printed number is zero.
    if (d.negative && !d.digits.empty()) {
        out.push_back('-');
    }
    AppendIntegerPart(out, d, grouping);
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 0; i < decimals; ++i) {
            out.push_back(DigitAt(d, d.pointPos + i));
        }
    }
    return out;
}

std::string TwoDigits(int64_t value) {
    // Through unsigned so that the most negative value has a magnitude.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::array<char, 24> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude);
    std::string digits(buffer.data(), result.ptr);
    // The padding counts digits only; the sign is added afterwards.
    if (digits.size() < 2) {
        digits.insert(digits.begin(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

} // namespace

std::string Format::N0(double value) { return FixedText(value, 0, true); }
std::string Format::N2(double value) { return FixedText(value, 2, true); }
std::string Format::Number(double value, int decimals) { return FixedText(value, decimals, true); }
std::string Format::F2(double value) { return FixedText(value, 2, false); }
std::string Format::Fixed(double value, int decimals) { return FixedText(value, decimals, false); }
std::string Format::ZeroZero(double value) { return FixedText(value, 2, false); }
std::string Format::D2(int64_t value) { return TwoDigits(value); }
std::string Format::Pad2(int64_t value) { return TwoDigits(value); }
// Widening the float to double is exact. 0.1f becomes 0.10000000149..., and seven digits of that
// trim back to "0.1".
std::string Format::FloatText(float value) { return General(value, 7); }
std::string Format::DoubleText(double value) { return General(value, 15); }

std::string Format::General(double value, int significantDigits) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    significantDigits = std::max(significantDigits, 1);
    Decimal d = ExactDecimal(value);
    RoundDigits(d, significantDigits);
    // At least one digit is kept and the first is never zero, so only a zero value ends up here;
    // -0.0 also prints as "0".
    if (d.digits.empty()) {
        return "0";
    }

    std::string out;
    if (d.negative) {
        out.push_back('-');
    }
    int exponent = d.pointPos - 1;  // value = d.ddd * 10^exponent
    // The exponent is taken after rounding: 9999999.6 to seven digits carries to 10^7, so it
    // prints as "1E+07" rather than as eight plain digits.
    if (exponent < -4 || exponent >= significantDigits) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.push_back('.');
            out.append(d.digits, 1);
        }
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        int magnitude = std::abs(exponent);
        // The exponent has at least two digits and grows when needed, as in "1E+300".
        if (magnitude < 10) {
            out.push_back('0');
        }
        out += std::to_string(magnitude);
        return out;
    }
    AppendIntegerPart(out, d, false);
    // 125.5 has 4 digits and pointPos 3, which leaves 1. 0.0625 has 3 and -1, which gives 4, the
    // first a zero from DigitAt. 100 is stored as "1" with pointPos 3, so the count is negative
    // and no point is printed.
    int fractionDigits = static_cast<int>(d.digits.size()) - d.pointPos;
    if (fractionDigits > 0) {
        out.push_back('.');
        for (int i = 0; i < fractionDigits; ++i) {
            out.push_back(DigitAt(d, d.pointPos + i));
        }
    }
    return out;
}

} // namespace platform
