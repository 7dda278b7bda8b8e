// KLGraphics.h — the geometry and drawing-style types shared by the whole graphics layer.
//
// Coordinates are integer device pixels with y growing downwards. A rectangle is a bounding box
// (Left, Top, Right, Bottom) covering the pixels [Left, Right) x [Top, Bottom).
#pragma once
#include <cstdint>

#include "graphics/KLColors.h"

struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(int AX, int AY) : X(AX), Y(AY) {}
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    constexpr TSize() = default;
    constexpr TSize(int ACx, int ACy) : cx(ACx), cy(ACy) {}
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(int ALeft, int ATop, int ARight, int ABottom)
        : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
    // Width and height in 64 bits, so that boxes read from stored data never overflow.
    constexpr int64_t Width() const { return int64_t(Right) - Left; }
    constexpr int64_t Height() const { return int64_t(Bottom) - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int X, int Y) {
    return TPoint(X, Y);
}
constexpr TRect Rect(int Left, int Top, int Right, int Bottom) {
    return TRect(Left, Top, Right, Bottom);
}
constexpr TRect Bounds(int Left, int Top, int Width, int Height) {
    return TRect(Left, Top, Left + Width, Top + Height);
}

// Pen styles; the ordinals are stored and passed as numbers, so their order is fixed.
enum TPenStyle {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,        // no outline
    psInsideFrame = 6,  // solid, and the outline stays inside the figure's box
    psUserStyle = 7,
    psAlternate = 8
};

enum TBrushStyle { bsSolid = 0, bsClear = 1 };

// A font's style: a set of bits, bold 1, italic 2, underline 4, strike-out 8 (the document layer's
// TFontStyle values).
using TFontStyles = unsigned;
