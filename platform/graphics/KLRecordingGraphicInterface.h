// KLRecordingGraphicInterface.h — a graphic interface that logs every call with its integer geometry
// and hands it on to another interface (or to none), so that drawing code can be checked exactly.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/KLGraphicInterface.h"

struct TKLGraphicCall {
    std::string Op;              // the operation's name, e.g. "Pie"
    std::vector<int64_t> Ints;   // integer arguments in order: coordinates, colours, widths, styles,
                                 // alphas, Booleans as 0 or 1
    std::vector<double> Reals;   // angles
    std::vector<TPoint> Points;  // polygon points
    bool Query = false;          // GetPen, GetFillColor, SaveFill and the like
    // The call as text: "Pie(0,0,40,40,-90,90)", colours as $BBGGRR, points as "(x,y)".
    std::string Text;
};

// The calls of one or more recording interfaces, in order; safe to add to from several threads.
class TKLGraphicLog {
public:
    void Add(TKLGraphicCall Call);
    void Clear();
    std::vector<TKLGraphicCall> Calls() const;
    // The texts of the calls, queries left out unless asked for.
    std::vector<std::string> Texts(bool WithQueries = false) const;
    // The calls of one operation.
    std::vector<TKLGraphicCall> CallsOf(const std::string& Op) const;

private:
    mutable std::mutex FLock;
    std::vector<TKLGraphicCall> FCalls;
};

class TKLRecordingGraphicInterface : public TKLGraphicInterface {
public:
    // Inner may be null: then nothing is drawn, but pen and fill queries still answer what was set.
    TKLRecordingGraphicInterface(std::shared_ptr<TKLGraphicLog> Log,
                                 std::unique_ptr<TKLGraphicInterface> Inner);
    ~TKLRecordingGraphicInterface() override;

    TKLGraphicLog& Log() { return *FLog; }

    TKLGraphicContext* OpenContext(TCanvas& Canvas, bool InPaint) override;
    void CloseContext(TKLGraphicContext* Context, bool InPaint) override;
    TCanvas* GetContextCanvas(TKLGraphicContext* Context) override;
    int GetCanvasPixelsPerInch(TCanvas& Canvas) override;
    void SetDrawingSwitch(bool On) override;

    void SetPen(TKLGraphicContext* Context, TColor Color, int Width, TPenStyle Style) override;
    TKLPenInfo GetPen(TKLGraphicContext* Context) override;
    void SetFill(TKLGraphicContext* Context, TColor Color, int Alpha) override;
    TColor GetFillColor(TKLGraphicContext* Context) override;
    void SetGradientFill(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom, TColor Color1,
                         TColor Color2, bool Vertical, int Alpha1, int Alpha2) override;
    void GradientRectangle(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom,
                           TColor Color1, TColor Color2, bool Vertical) override;
    TKLFillState SaveFill(TKLGraphicContext* Context) override;
    void FillWithPenColor(TKLGraphicContext* Context) override;
    void RestoreFill(TKLGraphicContext* Context, const TKLFillState& Saved) override;
    void SetEdgeSmoothing(TKLGraphicContext* Context, bool On) override;

    void Polygon(TKLGraphicContext* Context, std::span<const TPoint> Points) override;
    void Ellipse(TKLGraphicContext* Context, const TRect& R) override;
    void Rectangle(TKLGraphicContext* Context, const TRect& R) override;
    void Line(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) override;
    void Arc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) override;
    void Pie(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom, double Start,
             double Sweep) override;

    void BeginPath(TKLGraphicContext* Context) override;
    void EndPath(TKLGraphicContext* Context) override;
    void FillPath(TKLGraphicContext* Context, bool Outline, int FillMode) override;
    void PathEllipse(TKLGraphicContext* Context, const TRect& R) override;
    void PathPolygon(TKLGraphicContext* Context, std::span<const TPoint> Points) override;
    void PathLine(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) override;
    void PathArc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) override;
    void CloseFigure(TKLGraphicContext* Context) override;

    void FillRectOnCanvas(TCanvas& Canvas, const TRect& R, TColor Color, int Alpha) override;
    void SetCanvasPen(TCanvas& Canvas, TColor Color, int Width, TPenStyle Style) override;
    void SetCanvasBrush(TCanvas& Canvas, TColor Color, int Alpha) override;
    void CanvasRectangle(TCanvas& Canvas, const TRect& R) override;

private:
    std::shared_ptr<TKLGraphicLog> FLog;
    std::unique_ptr<TKLGraphicInterface> FInner;
};

// For tests: while it lives, KLGraphicInterfaceFactory() makes recording interfaces that all log into
// one log, each wrapping a Cairo interface (Draw true, so pixels are still drawn) or nothing.
class TKLGraphicRecorderScope {
public:
    explicit TKLGraphicRecorderScope(bool Draw = true);
    TKLGraphicLog& Log() { return *FLog; }

private:
    std::shared_ptr<TKLGraphicLog> FLog;
    TKLGraphicInterfaceFactoryOverride FOverride;
};
