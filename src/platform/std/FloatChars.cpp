/*
 * Converts between floating-point numbers and text with the from_chars and to_chars contracts.
 * Outside Emscripten the functions forward to the standard library. Under Emscripten, parsing
 * first measures the number with NumberPrefix, then hands a copy of just that part to strtod or
 * strtof. Printing goes through snprintf into a local buffer, and Copy moves the text into the
 * caller's range if it fits.
 */
#include "platform/std/FloatChars.h"

#if defined(__EMSCRIPTEN__)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace platform {

#if !defined(__EMSCRIPTEN__)

std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return std::from_chars(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return std::from_chars(first, last, value, format);
}
std::to_chars_result ToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
    return std::to_chars(first, last, value, format, precision);
}

#else

namespace {

// The length of the longest prefix that from_chars would take: an optional
// minus, digits with at most one point (at least one digit), and for the
// general format an exponent; "inf", "infinity" and "nan" in any case.
size_t NumberPrefix(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    // Only a minus is skipped: as with from_chars, a leading plus makes the text invalid.
    if (p < last && *p == '-') ++p;
    // Setting bit 0x20 lowers ASCII letters, so w must be given in lower case. The length is
    // checked first because the input need not end in a NUL.
    auto word = [&](const char* w) {
        size_t n = std::strlen(w);
        if (size_t(last - p) < n) return false;
        for (size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        return true;
    };
    // The long word is tried before "inf", which would otherwise match first and leave "inity"
    // unread.
    if (word("infinity")) return size_t(p + 8 - first);
    if (word("inf") || word("nan")) return size_t(p + 3 - first);
    size_t digits = 0;
    while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    }
    // A lone "-" or "." has no digit and counts as no number.
    if (digits == 0) return 0;
    if (format != std::chars_format::fixed && p < last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        const char* d = e;
        while (e < last && *e >= '0' && *e <= '9') ++e;
        // The exponent is taken only if it has a digit: "2e+" yields the prefix "2", while "2e+5"
        // is taken whole.
        if (e > d) p = e;
    }
    return size_t(p - first);
}

template <class T, class Parse>
std::from_chars_result ParseWith(const char* first, const char* last, T& value, std::chars_format format, Parse parse) {
    size_t n = NumberPrefix(first, last, format);
    if (n == 0) return {first, std::errc::invalid_argument};
    // strtod needs a terminated string, and cutting at the prefix keeps it from reading forms
    // from_chars rejects: "0x1F" parses as "0" and stops at the x.
    std::string text(first, n);
    // The C library sets errno on failure but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    T parsed = parse(text.c_str());
    // The C library reports underflow for subnormal results too; those the
    // standard parser takes as they are.
    if (errno == ERANGE && !(std::isfinite(parsed) && parsed != 0)) return {first + n, std::errc::result_out_of_range};
    // Reached only on success; both error returns leave the caller's value untouched.
    value = parsed;
    return {first + n, std::errc()};
}

// Writes all of the text or none of it, without a terminating NUL. A negative length is an
// snprintf failure and is reported as value_too_large too.
std::to_chars_result Copy(char* first, char* last, const char* text, int length) {
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, size_t(length));
    return {first + length, std::errc()};
}

template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, int maxDigits) {
    char buffer[64];
    int length = 0;
    // Adds significant digits until the text reads back as the same T: 0.25 fails with one digit
    // and stops at "0.25" with two. NaN equals nothing, so it runs through every precision and
    // keeps the last text.
    for (int digits = 1; digits <= maxDigits; ++digits) {
        length = std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(value));
        if (static_cast<T>(std::strtod(buffer, nullptr)) == value) break;
    }
    return Copy(first, last, buffer, length);
}

} // namespace

std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return ParseWith(first, last, value, format, [](const char* s) { return std::strtod(s, nullptr); });
}
std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format) {
    // strtof rounds once, straight to float; going through double could round twice.
    return ParseWith(first, last, value, format, [](const char* s) { return std::strtof(s, nullptr); });
}
// 17 significant digits are enough to identify any double, and 9 any float, so the search ends
// with a match for finite values.
std::to_chars_result ToChars(char* first, char* last, double value) { return Shortest(first, last, value, 17); }
std::to_chars_result ToChars(char* first, char* last, float value) { return Shortest(first, last, value, 9); }
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format, int precision) {
    // The extra 400 characters cover a sign, the 309 integer digits of the largest double, the
    // point and the NUL. The precision must not be negative.
    std::string buffer(size_t(precision) + 400, '\0');
    int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    return Copy(first, last, buffer.data(), length);
}

#endif

} // namespace platform
