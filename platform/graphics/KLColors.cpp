/*
 * Turns colour values into plain channels and computes new colours from them. The helpers that
 * read channels first call ColorToRGB, so a system colour becomes its table entry before any
 * arithmetic. Luminance changes go from channels to HLS and back, with HLS values as fractions of
 * 1, while grey and blending work on the channels directly. ClampChannel then rounds each computed
 * channel into a byte.
 */
#include "graphics/KLColors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The light theme that system colours resolve to, by index ($00BBGGRR).
constexpr TColor GSystemColors[] = {
    0xC8C8C8,  // 0 scroll bar
    0x000000,  // 1 desktop
    0xD1B499,  // 2 active caption
    0xDBCDBF,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x646464,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0x000000,  // 9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0xD77800,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3D dark shadow
    0xE3E3E3,  // 22 3D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot light
    0xEAD1B9,  // 27 gradient active caption
    0xF2E4D7,  // 28 gradient inactive caption
    0xFF9933,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

// The negated test also catches NaN, which fails every comparison, and gives 0. In the default
// rounding mode halves go to the even neighbour: 127.5 gives 128, 126.5 gives 126.
uint8_t ClampChannel(double V) {
    if (!(V > 0)) return 0;
    if (V >= 255) return 255;
    return static_cast<uint8_t>(std::nearbyint(V));
}

struct THLS {
    double H, L, S;
};

THLS RGBToHLS(double R, double G, double B) {
    double Max = std::max({R, G, B}), Min = std::min({R, G, B});
    THLS Result{0, (Max + Min) / 2, 0};
    // A grey has no hue, and returning here with saturation 0 avoids dividing by a zero D.
    if (Max == Min) return Result;
    double D = Max - Min;
    Result.S = Result.L > 0.5 ? D / (2 - Max - Min) : D / (Max + Min);
    // The hue is counted in sixths of a turn from red. The 6 added when G < B keeps it positive:
    // fuchsia gives (0 - 1) / 1 + 6 = 5, hence 5/6.
    if (Max == R)
        Result.H = (G - B) / D + (G < B ? 6 : 0);
    else if (Max == G)
        Result.H = (B - R) / D + 2;
    else
        Result.H = (R - G) / D + 4;
    Result.H /= 6;
    return Result;
}

// P and Q are the lowest and highest channel values. T is the hue shifted by at most a third of a
// turn, so one wrap brings it into 0..1. The result climbs from P to Q in the first sixth, holds
// until a half and is back at P by two thirds.
double HueToChannel(double P, double Q, double T) {
    if (T < 0) T += 1;
    if (T > 1) T -= 1;
    if (T < 1.0 / 6) return P + (Q - P) * 6 * T;
    if (T < 0.5) return Q;
    if (T < 2.0 / 3) return P + (Q - P) * (2.0 / 3 - T) * 6;
    return P;
}

// Red at half its luminance has L 0.25 and S 1, so Q is 0.5 and P is 0: red takes Q, 127.5 rounded
// to 128, and the others get 0, giving $000080.
TColor HLSToColor(const THLS& C) {
    double R, G, B;
    if (C.S == 0) {
        R = G = B = C.L;
    } else {
        double Q = C.L < 0.5 ? C.L * (1 + C.S) : C.L + C.S - C.L * C.S;
        double P = 2 * C.L - Q;
        R = HueToChannel(P, Q, C.H + 1.0 / 3);
        G = HueToChannel(P, Q, C.H);
        B = HueToChannel(P, Q, C.H - 1.0 / 3);
    }
    return RGBToColor(ClampChannel(R * 255), ClampChannel(G * 255), ClampChannel(B * 255));
}

THLS ColorToHLS(TColor Color) {
    Color = ColorToRGB(Color);
    return RGBToHLS(GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0);
}

TColor InvertLuminance(TColor Color) {
    THLS C = ColorToHLS(Color);
    C.L = 1 - C.L;
    return HLSToColor(C);
}

TColor GrayOf(TColor Color) {
    Color = ColorToRGB(Color);
    uint8_t Y = ClampChannel(0.299 * GetRValue(Color) + 0.587 * GetGValue(Color) + 0.114 * GetBValue(Color));
    return RGBToColor(Y, Y, Y);
}

// The adaptation shared by foreground and background colours; BlackAndWhite is the colour that
// klcmBlackAndWhite maps every colour to.
TColor AdaptColor(TColor Color, TKLColorMode ColorMode, bool DarkMode, TColor BlackAndWhite) {
    // Without this test grey mode would turn clNone into white.
    if (Color == clNone) return clNone;
    switch (ColorMode) {
        case klcmGrayScale:
            return GrayOf(Color);
        case klcmBlackAndWhite:
            return BlackAndWhite;
        case klcmPrinterColor:
            return ColorToRGB(Color);
        case klcmColor:
        default:
            return DarkMode ? InvertLuminance(Color) : Color;
    }
}

}  // namespace

TColor ColorToRGB(TColor Color) {
    // Both markers must leave before the final mask, which would make clNone white and clDefault
    // black.
    if (Color == clNone || Color == clDefault) return Color;
    if (IsSystemColor(Color)) {
        uint32_t Index = static_cast<uint32_t>(Color) & 0xFFu;
        // Stray bits between the flag and the index byte give black, even if the low byte alone
        // would match an entry.
        if ((static_cast<uint32_t>(Color) & 0x7FFFFF00u) != 0) return clBlack;
        return Index < std::size(GSystemColors) ? GSystemColors[Index] : clBlack;
    }
    return Color & 0xFFFFFF;
}

TColor KL_ChangeColorLuminance(TColor Color, double Factor) {
    if (Color == clNone) return clNone;
    if (!(Factor > 0)) Factor = 0;
    THLS C = ColorToHLS(Color);
    C.L = std::min(1.0, C.L * Factor);
    return HLSToColor(C);
}

int GetPhysicalOpacity(TKLOpacity Opacity) {
    int64_t Op = std::clamp<int64_t>(Opacity, 0, 100000);
    // Half opacity, 50000, gives 127.5 and so 128.
    return static_cast<int>(std::nearbyint(static_cast<double>(Op * 255) / 100000.0));
}

TColor KL_GetColor(const TControl*, TColor Color, TKLColorMode ColorMode, bool DarkMode) {
    return AdaptColor(Color, ColorMode, DarkMode, clBlack);
}

TColor KL_GetBackColor(const TControl*, TColor Color, TKLColorMode ColorMode, bool DarkMode) {
    return AdaptColor(Color, ColorMode, DarkMode, clWhite);
}

std::string KL_GetColorHex(TColor Color) {
    if (Color == clNone) return "auto";
    Color = ColorToRGB(Color);
    char Buf[8];
    // Red is written first though it is the lowest byte of the value: clMaroon, $000080, gives
    // 800000.
    std::snprintf(Buf, sizeof Buf, "%02X%02X%02X", GetRValue(Color), GetGValue(Color), GetBValue(Color));
    return Buf;
}

TColor KL_BlendColors(TColor Fore, TColor Back, int Alpha) {
    Fore = ColorToRGB(Fore);
    Back = ColorToRGB(Back);
    double A = std::clamp(Alpha, 0, 255) / 255.0;
    // Black over white at alpha 128 leaves 255 * (1 - 128 / 255) = 127 in each channel.
    auto Mix = [A](uint8_t F, uint8_t B) { return ClampChannel(F * A + B * (1 - A)); };
    return RGBToColor(Mix(GetRValue(Fore), GetRValue(Back)), Mix(GetGValue(Fore), GetGValue(Back)),
                      Mix(GetBValue(Fore), GetBValue(Back)));
}
