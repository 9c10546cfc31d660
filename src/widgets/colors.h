#pragma once
// Colours in the platform's numbering, as the program's settings and messages
// carry them: 0x00BBGGRR (red in the low byte). Numbers with the high byte
// 0xFF name a system colour that the user interface resolves from its palette.
#include <cstdint>

namespace ruvato::widgets {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clGrayText = 0xFF000011;

constexpr bool IsSystemColor(TColor c) {
    return (c & 0xFF000000u) == 0xFF000000u;
}
constexpr int RedOf(TColor c) {
    return static_cast<int>(c & 0xFFu);
}
constexpr int GreenOf(TColor c) {
    return static_cast<int>((c >> 8) & 0xFFu);
}
constexpr int BlueOf(TColor c) {
    return static_cast<int>((c >> 16) & 0xFFu);
}

}  // namespace ruvato::widgets
