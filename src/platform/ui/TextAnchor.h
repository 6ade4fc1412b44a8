#pragma once
// TextAnchor: the nine-way alignment shared by text and layout groups, with
// the two fractions the layout and renderers need: how far along the width
// (0 left, 0.5 centre, 1 right) and how far down from the top (0 upper,
// 0.5 middle, 1 lower).

namespace platform {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

inline constexpr float AnchorAcross(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
inline constexpr float AnchorDown(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

} // namespace platform
