#pragma once
// FloatChars: floating-point std::from_chars / std::to_chars under one name,
// so that code which needs them also builds where the standard library lacks
// them (the browser build); there a C-library fallback gives the same
// results for the texts and values the client reads and writes.

#include <charconv>

namespace platform {

std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format = std::chars_format::general);
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format = std::chars_format::general);
// The shortest text that reads back as the same value.
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
// Fixed notation with `precision` digits after the point.
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision);

} // namespace platform
