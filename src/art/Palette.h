#pragma once
// Palette: the colours of the client's one visual language (dark
// background, felt-green tables, gold accents, high-contrast text), shared
// by every generated picture so screens look like one product.

#include "platform/Math.h"

namespace art::palette {

using platform::Color;

inline constexpr Color kInk = Color::Rgb(0x15171f);        // darkest background
inline constexpr Color kNight = Color::Rgb(0x1f2230);      // panels
inline constexpr Color kSlate = Color::Rgb(0x2e3346);      // raised panels
inline constexpr Color kGoldLight = Color::Rgb(0xffe08a);
inline constexpr Color kGold = Color::Rgb(0xf2b632);
inline constexpr Color kGoldDark = Color::Rgb(0xa8701a);
inline constexpr Color kFeltLight = Color::Rgb(0x1f9a55);
inline constexpr Color kFelt = Color::Rgb(0x0f6b3a);
inline constexpr Color kFeltDark = Color::Rgb(0x07361e);
inline constexpr Color kRed = Color::Rgb(0xd7263d);
inline constexpr Color kRedDark = Color::Rgb(0x8e1020);
inline constexpr Color kGreen = Color::Rgb(0x2fb865);
inline constexpr Color kGreenDark = Color::Rgb(0x16703a);
inline constexpr Color kBlue = Color::Rgb(0x2f7de1);
inline constexpr Color kBlueDark = Color::Rgb(0x173f86);
inline constexpr Color kCardRed = Color::Rgb(0xcc1f2d);
inline constexpr Color kCardBlack = Color::Rgb(0x1b1b22);
inline constexpr Color kPaper = Color::Rgb(0xfdfcf7);
inline constexpr Color kPaperShade = Color::Rgb(0xe9e6da);
inline constexpr Color kWhite = Color::White();

inline constexpr Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline constexpr Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace art::palette
