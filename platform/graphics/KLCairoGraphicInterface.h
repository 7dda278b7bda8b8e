// KLCairoGraphicInterface.h — the graphic interface that draws on canvases with Cairo.
#pragma once
#include "graphics/KLGraphicInterface.h"

// Implements the graphic interface on Cairo canvases, handing out contexts that carry pen, fill,
// smoothing and a path being collected. A context comes from OpenContext, is passed to the drawing
// calls and must go back to CloseContext, which frees it. The interface itself holds only the
// default smoothing, so contexts do not affect each other's settings.
class TKLCairoGraphicInterface : public TKLGraphicInterface {
public:
    TKLCairoGraphicInterface() = default;

    // InPaint is ignored here and in CloseContext.
    TKLGraphicContext* OpenContext(TCanvas& Canvas, bool InPaint) override;
    void CloseContext(TKLGraphicContext* Context, bool InPaint) override;
    TCanvas* GetContextCanvas(TKLGraphicContext* Context) override;
    int GetCanvasPixelsPerInch(TCanvas& Canvas) override;
    void SetDrawingSwitch(bool On) override;

    // Stored in the context only; the canvas's own Pen is left alone.
    void SetPen(TKLGraphicContext* Context, TColor Color, int Width, TPenStyle Style) override;
    TKLPenInfo GetPen(TKLGraphicContext* Context) override;
    void SetFill(TKLGraphicContext* Context, TColor Color, int Alpha) override;
    TColor GetFillColor(TKLGraphicContext* Context) override;
    // The rectangle fixes where the colours run, not what is painted, so shapes drawn later show
    // the part of the gradient they cover.
    void SetGradientFill(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom, TColor Color1,
                         TColor Color2, bool Vertical, int Alpha1, int Alpha2) override;
    void GradientRectangle(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom,
                           TColor Color1, TColor Color2, bool Vertical) override;
    // Returns a copy to hand back to RestoreFill.
    TKLFillState SaveFill(TKLGraphicContext* Context) override;
    void FillWithPenColor(TKLGraphicContext* Context) override;
    void RestoreFill(TKLGraphicContext* Context, const TKLFillState& Saved) override;
    void SetEdgeSmoothing(TKLGraphicContext* Context, bool On) override;

    void Polygon(TKLGraphicContext* Context, std::span<const TPoint> Points) override;
    void Ellipse(TKLGraphicContext* Context, const TRect& R) override;
    void Rectangle(TKLGraphicContext* Context, const TRect& R) override;
    void Line(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) override;
    // Angles are in degrees, clockwise from three o'clock; a negative sweep runs the other way.
    void Arc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) override;
    void Pie(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom, double Start,
             double Sweep) override;

    // Call order for a path: BeginPath, the Path methods with CloseFigure where needed, EndPath,
    // then FillPath.
    void BeginPath(TKLGraphicContext* Context) override;
    void EndPath(TKLGraphicContext* Context) override;
    void FillPath(TKLGraphicContext* Context, bool Outline, int FillMode) override;
    void PathEllipse(TKLGraphicContext* Context, const TRect& R) override;
    void PathPolygon(TKLGraphicContext* Context, std::span<const TPoint> Points) override;
    void PathLine(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) override;
    void PathArc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) override;
    void CloseFigure(TKLGraphicContext* Context) override;

    // These four use the canvas directly. CanvasRectangle draws with the pen and brush that
    // SetCanvasPen and SetCanvasBrush leave on it.
    void FillRectOnCanvas(TCanvas& Canvas, const TRect& R, TColor Color, int Alpha) override;
    void SetCanvasPen(TCanvas& Canvas, TColor Color, int Width, TPenStyle Style) override;
    void SetCanvasBrush(TCanvas& Canvas, TColor Color, int Alpha) override;
    void CanvasRectangle(TCanvas& Canvas, const TRect& R) override;

protected:
    // Edge smoothing of a fresh context.
    explicit TKLCairoGraphicInterface(bool Smoothing) : FSmoothing(Smoothing) {}

private:
    // Read only when a context is opened.
    bool FSmoothing = true;
};

// The plain interface: edge smoothing off in a fresh context, for drawings exact per pixel.
class TKLWinGraphicInterface : public TKLCairoGraphicInterface {
public:
    // Only the starting value differs; SetEdgeSmoothing can still turn smoothing on in a context.
    TKLWinGraphicInterface() : TKLCairoGraphicInterface(false) {}
};
