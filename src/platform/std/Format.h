#pragma once
// Format: number texts in the invariant-culture forms the game screens use.
// Grouping separator ",", decimal point ".", "NaN", "Infinity" and
// "-Infinity" for the non-finite values.
//
// Rounding to a number of decimals (N0, N2, F2, "0.00", Fixed) works on the
// exact decimal expansion of the double and sends halves away from zero, so
// 2.5 gives "3" and 1.125 gives "1.13", while 1.005 (stored as
// 1.00499999999999989...) gives "1.00". Repeated rounding through an
// intermediate 15-digit form, as some older runtimes did, would turn that
// last case into "1.01"; we do not do that.
//
// A value that rounds to zero prints without a minus sign: -0.4 gives "0" with
// N0 and -0.001 gives "0.00" with F2. A countdown that overshoots zero by a
// frame must not flash "-0".
//
// FloatText is the default general text form of a 32-bit float: at most seven
// significant digits (rounded half away from zero), no grouping, no trailing
// zeros, and scientific notation "d.ddddddE+XX" when the decimal exponent is
// below -4 or at least 7: 100 -> "100", 125.5 -> "125.5", 0.1f -> "0.1",
// 1e-5f -> "1E-05", 1e7f -> "1E+07", 1234567.9f -> "1234568". This is the
// seven-digit general form, not a shortest round-trip form (which would print
// up to nine digits). DoubleText is the same with fifteen digits.

#include <cstdint>
#include <string>

namespace platform {

class Format {
public:
    // "N0": whole number with digit grouping; 1234.5 -> "1,235".
    static std::string N0(double value);
    // "N2": two decimals with digit grouping; 1234.5 -> "1,234.50".
    static std::string N2(double value);
    // "N<decimals>".
    static std::string Number(double value, int decimals);
    // "F2": two decimals, no grouping; 3.5 -> "3.50".
    static std::string F2(double value);
    // "F<decimals>". Negative decimals count as 0.
    static std::string Fixed(double value, int decimals);
    // Custom format "0.00"; the same text as F2.
    static std::string ZeroZero(double value);
    // "D2": at least two digits, the sign in front; -5 -> "-05".
    static std::string D2(int64_t value);
    // Custom format "00" of an integer ("{0:00}"); the same text as D2.
    static std::string Pad2(int64_t value);
    // Default text of a 32-bit float (general form, seven significant digits).
    static std::string FloatText(float value);
    // Default text of a double (general form, fifteen significant digits).
    static std::string DoubleText(double value);
    // General form with the given number of significant digits (at least 1).
    static std::string General(double value, int significantDigits);
};

} // namespace platform
