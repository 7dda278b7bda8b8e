// KLGraphicInterface.h — the document layer's drawing interface: figures, pens, fills, gradients and
// even-odd paths on a canvas, through a drawing context.
//
// A caller obtains an interface from KLGraphicInterfaceFactory() (and frees it), opens a context on a
// canvas, sets pen and fill through the interface (the canvas's own pen and brush do not reach a
// context), draws, and closes the context with the flag it was opened with. A context is also the
// drawing handle of a canvas for code that only draws lines on it.
//
// Semantics every implementation keeps:
//   - Coordinates are integer device pixels; a rectangle (l, t, r, b) is the box [l, r) x [t, b).
//     Inverted boxes are normalised; a box of zero width or height draws nothing.
//   - Figures (polygon, ellipse, rectangle, pie, path) are filled with the current fill, then
//     outlined with the current pen. Lines and arcs use the pen only.
//   - Pen styles are TPenStyle ordinals: psSolid, psDash, psClear (no outline), psInsideFrame (the
//     outline lies inside the figure's box). Width 0 with a visible style draws 1 pixel wide.
//   - Fill: a colour with an alpha 0..255; clNone means no fill. A gradient fill replaces it for the
//     following figures.
//   - Arc and pie angles are degrees measured from three o'clock, growing clockwise on the screen;
//     the figure runs from Start over Sweep (clockwise for a positive sweep). A pie of zero sweep draws
//     nothing; a sweep of 360 or more is the whole ellipse. Non-finite angles draw nothing.
//   - A fresh context has a clear pen, no fill and edge smoothing on, whatever the canvas holds.
//   - Paths: BeginPath starts collecting figures; FillPath fills them by the even-odd rule (so a
//     figure inside another cuts a hole) and outlines them with the pen.
#pragma once
#include <functional>
#include <memory>
#include <span>

#include "graphics/KLGraphics.h"

class TCanvas;

// A drawing context, opened on a canvas by a graphic interface and understood only by it.
class TKLGraphicContext {
public:
    virtual ~TKLGraphicContext() = default;
};

struct TKLPenInfo {
    TColor Color = clNone;
    int Width = 0;
    TPenStyle Style = psClear;
    friend bool operator==(const TKLPenInfo&, const TKLPenInfo&) = default;
};

// A fill as SaveFill hands it out and RestoreFill takes it back.
struct TKLFillState {
    enum TKind { fkNone, fkSolid, fkGradient } Kind = fkNone;
    TColor Color = clNone;  // the solid colour, or the gradient's second colour
    int Alpha = 255;
    // Gradient only.
    TRect GradientRect;
    TColor Color1 = clNone;
    int Alpha1 = 255;
    bool Vertical = false;
    friend bool operator==(const TKLFillState&, const TKLFillState&) = default;
};

// Fill modes of FillPath.
constexpr int KL_FILL_ALTERNATE = 1;  // even-odd
constexpr int KL_FILL_WINDING = 2;

class TKLGraphicInterface {
public:
    virtual ~TKLGraphicInterface() = default;

    // Context. InPaint tells whether the drawing happens inside a control's painting (True) or into
    // an off-screen bitmap (False); close with the same flag. Closing frees the context.
    virtual TKLGraphicContext* OpenContext(TCanvas& Canvas, bool InPaint) = 0;
    virtual void CloseContext(TKLGraphicContext* Context, bool InPaint) = 0;
    // The canvas a context draws on.
    virtual TCanvas* GetContextCanvas(TKLGraphicContext* Context) = 0;
    virtual int GetCanvasPixelsPerInch(TCanvas& Canvas) = 0;
    // A switch shape drawing turns off for the time of one shape; it has no effect on the result.
    virtual void SetDrawingSwitch(bool On) = 0;

    // Pen and fill.
    virtual void SetPen(TKLGraphicContext* Context, TColor Color, int Width, TPenStyle Style) = 0;
    virtual TKLPenInfo GetPen(TKLGraphicContext* Context) = 0;
    virtual void SetFill(TKLGraphicContext* Context, TColor Color, int Alpha) = 0;
    // The current fill colour: clNone without a fill; a gradient answers its second colour.
    virtual TColor GetFillColor(TKLGraphicContext* Context) = 0;
    // The following figures are filled with a linear gradient over the box, from Color1 (left, or top
    // when Vertical) to Color2 (right or bottom), with the alpha of each end. Outside the box the end
    // colours continue.
    virtual void SetGradientFill(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom,
                                 TColor Color1, TColor Color2, bool Vertical, int Alpha1, int Alpha2) = 0;
    // Fills the box with an opaque gradient from Color1 (left or top) to Color2, then outlines it with
    // the current pen; the current fill is unchanged.
    virtual void GradientRectangle(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom,
                                   TColor Color1, TColor Color2, bool Vertical) = 0;
    virtual TKLFillState SaveFill(TKLGraphicContext* Context) = 0;
    // A solid, opaque fill in the pen's colour (no fill when the pen has no colour).
    virtual void FillWithPenColor(TKLGraphicContext* Context) = 0;
    virtual void RestoreFill(TKLGraphicContext* Context, const TKLFillState& Saved) = 0;
    // Anti-aliasing of the following figures.
    virtual void SetEdgeSmoothing(TKLGraphicContext* Context, bool On) = 0;

    // Figures.
    virtual void Polygon(TKLGraphicContext* Context, std::span<const TPoint> Points) = 0;
    virtual void Ellipse(TKLGraphicContext* Context, const TRect& R) = 0;
    virtual void Rectangle(TKLGraphicContext* Context, const TRect& R) = 0;
    virtual void Line(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) = 0;
    virtual void Arc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) = 0;
    virtual void Pie(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom, double Start,
                     double Sweep) = 0;

    // Paths.
    virtual void BeginPath(TKLGraphicContext* Context) = 0;
    virtual void EndPath(TKLGraphicContext* Context) = 0;
    // Fills the collected figures by FillMode (KL_FILL_ALTERNATE: even-odd) and, when Outline is
    // True, outlines them with the pen; the path is then discarded.
    virtual void FillPath(TKLGraphicContext* Context, bool Outline, int FillMode) = 0;
    virtual void PathEllipse(TKLGraphicContext* Context, const TRect& R) = 0;
    virtual void PathPolygon(TKLGraphicContext* Context, std::span<const TPoint> Points) = 0;
    // Starts the current figure at (X1, Y1) when it has no point yet, else continues it to (X1, Y1);
    // then a line to (X2, Y2).
    virtual void PathLine(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) = 0;
    // Continues the current figure with an arc (joined by a straight line to the arc's start).
    virtual void PathArc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) = 0;
    virtual void CloseFigure(TKLGraphicContext* Context) = 0;

    // Canvas operations, used where a caller holds a canvas rather than a context (table highlights
    // and frames): they draw with and change the canvas's own pen and brush.
    // Fills R with Color at Alpha, without outline.
    virtual void FillRectOnCanvas(TCanvas& Canvas, const TRect& R, TColor Color, int Alpha) = 0;
    virtual void SetCanvasPen(TCanvas& Canvas, TColor Color, int Width, TPenStyle Style) = 0;
    // Colour clNone gives no brush (figures are outlined only); Alpha is 255 for an opaque brush.
    virtual void SetCanvasBrush(TCanvas& Canvas, TColor Color, int Alpha) = 0;
    // Outlines R with the canvas pen and fills it with the canvas brush.
    virtual void CanvasRectangle(TCanvas& Canvas, const TRect& R) = 0;
};

// Makes the graphic interfaces of the document layer. Tests (and applications) may install a creator
// of their own; without one the Cairo interface (KLCairoGraphicInterface.h) is made. Safe to use from several
// threads.
class TKLGraphicInterfaceFactory {
public:
    using TCreator = std::function<std::unique_ptr<TKLGraphicInterface>()>;
    // A new interface; the caller frees it.
    std::unique_ptr<TKLGraphicInterface> CreateDrawingGraphicInterface() const;
    // Installs Creator (an empty function restores the default) and returns the previous one.
    TCreator SetCreator(TCreator Creator);
};

TKLGraphicInterfaceFactory& KLGraphicInterfaceFactory();

// Installs a creator for the lifetime of the object and restores the previous one afterwards.
class TKLGraphicInterfaceFactoryOverride {
public:
    explicit TKLGraphicInterfaceFactoryOverride(TKLGraphicInterfaceFactory::TCreator Creator);
    ~TKLGraphicInterfaceFactoryOverride();
    TKLGraphicInterfaceFactoryOverride(const TKLGraphicInterfaceFactoryOverride&) = delete;
    TKLGraphicInterfaceFactoryOverride& operator=(const TKLGraphicInterfaceFactoryOverride&) = delete;

private:
    TKLGraphicInterfaceFactory::TCreator FPrevious;
};
