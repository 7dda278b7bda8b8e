// KLCanvas.h — a drawing surface with pen, brush and font state, over a Cairo surface.
//
// The canvas keeps the classic drawing model: figures are filled with the brush and outlined with the
// pen; FillRect uses the brush only. Rectangles cover [Left, Right) x [Top, Bottom); lines and
// polygon corners are pixel centres. Text is laid out with Pango. Every drawing call is total: empty
// or inverted boxes, huge coordinates and clear styles draw nothing or less, never fail.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "graphics/KLGraphics.h"
#include "rtl/KLUnicode.h"

class TGraphic;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class TPen {
public:
    TColor Color = clBlack;
    int Width = 1;  // pixels; 0 with a visible style draws 1 pixel wide
    TPenStyle Style = psSolid;
};

class TBrush {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TFont {
public:
    UnicodeString Name = u"DejaVu Sans";
    int Size = 10;  // points; the pixel height follows the canvas's pixels per inch
    TColor Color = clWindowText;
    TFontStyles Style = 0;
};

// Flags of DrawText.
enum TKLTextFlag : unsigned {
    tfLeft = 0,
    tfCenter = 1,
    tfRight = 2,
    tfTop = 0,
    tfVCenter = 4,
    tfBottom = 8,
    tfSingleLine = 0x20,
    tfCalcRect = 0x400,  // measure only: the rectangle's right and bottom are set to the text's extent
};

// One text drawn on a canvas, kept for tests and diagnostics.
struct TKLCanvasText {
    UnicodeString Text;
    TRect Bounds;
    TColor Color;
};

class TCanvas {
public:
    // A canvas drawing on Surface (which it references while it lives).
    explicit TCanvas(cairo_surface_t* Surface, int PixelsPerInch = 96);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;
    int PixelsPerInch = 96;

    // The Cairo context of the canvas; drawing through it is allowed, with cairo_save/cairo_restore.
    cairo_t* Handle() const { return FCairo; }
    cairo_surface_t* Surface() const { return FSurface; }
    // Draws on another surface from now on; pen, brush and font stay.
    void SetSurface(cairo_surface_t* Surface);
    // Size of the surface in pixels (0 for surfaces without a fixed size).
    int Width() const;
    int Height() const;

    void FillRect(const TRect& R);
    // Fills R with Color at Alpha (0..255) and no outline; clNone fills nothing.
    void FillRectAlpha(const TRect& R, TColor Color, int Alpha);
    void Rectangle(const TRect& R);
    void Rectangle(int Left, int Top, int Right, int Bottom) { Rectangle(TRect(Left, Top, Right, Bottom)); }
    void Ellipse(const TRect& R);
    void Ellipse(int Left, int Top, int Right, int Bottom) { Ellipse(TRect(Left, Top, Right, Bottom)); }
    void Polygon(std::span<const TPoint> Points);
    void Polyline(std::span<const TPoint> Points);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    TPoint PenPos() const { return FPenPos; }

    // Paints a picture at its own size, or scaled into R.
    void Draw(int X, int Y, const TGraphic& Graphic);
    void StretchDraw(const TRect& R, const TGraphic& Graphic);

    void TextOut(int X, int Y, const UnicodeString& Text);
    // Draws Text in R by the flags (one line, or wrapped at the rectangle's width), clipped to R. With
    // tfCalcRect nothing is drawn and R is set to the text's box. Returns the text's height.
    int DrawText(const UnicodeString& Text, TRect& R, unsigned Flags);
    TSize TextExtent(const UnicodeString& Text);
    int TextWidth(const UnicodeString& Text) { return TextExtent(Text).cx; }
    int TextHeight(const UnicodeString& Text) { return TextExtent(Text).cy; }

    // The texts drawn so far, in order (the first TextLogLimit of them).
    static constexpr size_t TextLogLimit = 1024;
    const std::vector<TKLCanvasText>& DrawnTexts() const { return FTexts; }

private:
    cairo_surface_t* FSurface = nullptr;
    cairo_t* FCairo = nullptr;
    TPoint FPenPos;
    std::vector<TKLCanvasText> FTexts;

    void FillAndStroke(bool Fill, bool Stroke);
    TSize LayoutText(const UnicodeString& Text, int WrapWidth, bool Draw, int X, int Y);
    void LogText(const UnicodeString& Text, const TRect& R);
};

// Sets the stroke of Cr for a pen: colour, width (at least 1), dashes by style. Returns false, setting
// nothing, when the pen draws nothing (clear style or clNone).
bool KLApplyPenToCairo(cairo_t* Cr, TColor Color, int Width, TPenStyle Style);
// Sets the source of Cr to Color at Alpha (0..255, clamped); system colours are resolved.
void KLSetCairoColor(cairo_t* Cr, TColor Color, int Alpha = 255);
// The outline path of an ellipse or a rectangle in the box R, inset by Inset pixels.
void KLCairoEllipsePath(cairo_t* Cr, const TRect& R, double Inset);
void KLCairoRectanglePath(cairo_t* Cr, const TRect& R, double Inset);
