#pragma once

#include <QColor>

#include <cstdint>

class QPalette;

// 0x00BBGGRR. A top byte of 0x80 marks a system colour whose low byte is the
// system colour's index, resolved through the palette when drawing.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clYellow = 0x00FFFF;

inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;

constexpr bool IsSystemColor(TColor color)
{
    return (color & clSystemColor) != 0;
}

constexpr TColor ColorFromRgb(int red, int green, int blue)
{
    return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}

// System colours without a palette counterpart resolve to black, as the
// system answers for an index it does not know.
QColor ToQColor(TColor color, const QPalette &palette);
