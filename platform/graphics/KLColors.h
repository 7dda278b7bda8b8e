// KLColors.h — colours: TColor values, named and system colours, and the colour helpers of the
// document layer (luminance change, opacity to alpha, colour modes).
//
// A TColor is a 32-bit value $00BBGGRR. Two kinds of value are not plain RGB:
//   - clNone ($1FFFFFFF) means "no colour": nothing is drawn with it;
//   - system colours ($80000000 | index) stand for a colour of the desktop theme and are resolved
//     through a fixed light-theme table (ColorToRGB), so that drawing never depends on the machine.
#pragma once
#include <cstdint>
#include <string>

class TControl;  // a control; colour adaptation may consult it (the graphics layer does not)

using TColor = int32_t;
using TKLOpacity = int32_t;  // 0 (transparent) .. 100000 (opaque)

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: the flag bit plus the index of a theme colour.
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

// How document colours are adapted for output.
enum TKLColorMode {
    klcmColor = 0,          // unchanged
    klcmPrinterColor = 1,   // unchanged (system colours resolved)
    klcmGrayScale = 2,      // luma grey
    klcmBlackAndWhite = 3,  // text and lines black, backgrounds white
};

constexpr bool IsSystemColor(TColor Color) {
    return (static_cast<uint32_t>(Color) & 0x80000000u) != 0;
}

// The plain $00BBGGRR value of a colour: system colours are resolved through the fixed theme table
// (an unknown index gives black); clNone and clDefault are returned unchanged; any other value keeps
// its low 24 bits.
TColor ColorToRGB(TColor Color);
inline TColor KL_ColorToRGB(TColor Color) {
    return ColorToRGB(Color);
}

constexpr uint8_t GetRValue(TColor Color) {
    return static_cast<uint8_t>(Color & 0xFF);
}
constexpr uint8_t GetGValue(TColor Color) {
    return static_cast<uint8_t>((Color >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(TColor Color) {
    return static_cast<uint8_t>((Color >> 16) & 0xFF);
}
constexpr TColor RGBToColor(uint8_t R, uint8_t G, uint8_t B) {
    return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16);
}

// Scales the luminance of a colour: RGB to HLS (0..1), L := min(1, L * Factor), back to RGB, each
// channel rounded to the nearest integer. A Factor below 0, or not a number, counts as 0. clNone stays
// clNone; system colours are resolved first. Examples: ($0000FF, 0.5) gives $000080; ($808080, 2.0)
// gives white; a grey keeps its hue-less grey at every factor.
TColor KL_ChangeColorLuminance(TColor Color, double Factor);

// Opacity (0..100000, clamped) to an alpha 0..255: Round(Opacity * 255 / 100000), halves to even.
int GetPhysicalOpacity(TKLOpacity Opacity);

// The colour to draw a text or line colour with, adapted to a colour mode. In klcmColor, DarkMode
// inverts the luminance. clNone stays clNone in every mode.
TColor KL_GetColor(const TControl* Control, TColor Color, TKLColorMode ColorMode, bool DarkMode);
// The same for background and fill colours; klcmBlackAndWhite makes them white.
TColor KL_GetBackColor(const TControl* Control, TColor Color, TKLColorMode ColorMode, bool DarkMode);

// The document layer's own colour values are TColor values already: the conversion keeps the value.
inline TColor KL_KLColorToTColor(TColor Color) {
    return Color;
}

// "RRGGBB" in upper-case hexadecimal (system colours resolved), or "auto" for clNone.
std::string KL_GetColorHex(TColor Color);

// Blends Fore over Back with an alpha 0..255 (clamped), each channel rounded to the nearest integer.
TColor KL_BlendColors(TColor Fore, TColor Back, int Alpha);
