/*
 * Draws figures for drawing contexts through Cairo, with a pen, fill and smoothing that belong to
 * the context and not to the canvas. A drawing call finds its context with Ctx, runs inside
 * WithState so that the canvas's Cairo settings come back afterwards, fills the shape and then
 * strokes it. Paths are collected over several calls: BeginPath empties the store, the Path
 * methods add figures through ExtendPath, and FillPath paints and discards the result. The last
 * few methods take a TCanvas and use no context.
 */
#include "graphics/KLCairoGraphicInterface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "graphics/KLCanvas.h"

namespace {

// Sweeps closer to zero than this draw nothing.
constexpr double ZeroSweep = 1e-9;

// Holds the drawing state between OpenContext and CloseContext. It owns the collected path but
// neither the canvas nor the Cairo handle, so both must outlive it.
class TCairoContext : public TKLGraphicContext {
public:
    TCairoContext(TCanvas& ACanvas, bool ASmoothing)
        : Canvas(&ACanvas), Cr(ACanvas.Handle()), Smoothing(ASmoothing) {}
    ~TCairoContext() override { DropPath(); }

    TCanvas* Canvas;
    // Fetched once when the context opens and not refreshed later.
    cairo_t* Cr;
    TKLPenInfo Pen;  // a fresh context has a clear pen
    TKLFillState Fill;
    bool Smoothing;
    // The figures collected since BeginPath, kept out of the canvas's own path.
    cairo_path_t* Path = nullptr;
    // True while the last collected figure can still be continued, so the next PathLine or PathArc
    // joins on to it.
    bool FigureOpen = false;

    // Clearing the pointer lets this run repeatedly, for example in FillPath and again in the
    // destructor.
    void DropPath() {
        if (Path) cairo_path_destroy(Path);
        Path = nullptr;
        FigureOpen = false;
    }
};

// Gives null for a null context or one of another class; callers then do nothing or return a
// default.
TCairoContext* Ctx(TKLGraphicContext* Context) {
    return dynamic_cast<TCairoContext*>(Context);
}

// Runs Draw with the context's smoothing and a clean path, leaving the canvas's state as it was.
void WithState(TCairoContext& C, const std::function<void()>& Draw) {
    cairo_save(C.Cr);
    // Cairo does not count the path as part of the state kept by cairo_save, so it is cleared by
    // hand here and again after Draw. A path still pending on the canvas is lost.
    cairo_new_path(C.Cr);
    cairo_set_antialias(C.Cr, C.Smoothing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    Draw();
    cairo_new_path(C.Cr);
    cairo_restore(C.Cr);
}

// Distance from the box to the centre line of the outline. An inside frame of width 3 gives 1.5,
// so the whole stroke stays in the box; other styles give 0.5, the centre of the border pixels.
double Inset(const TKLPenInfo& Pen) {
    return Pen.Style == psInsideFrame ? std::max(1, Pen.Width) / 2.0 : 0.5;
}

// Sets the fill as the source; false when there is nothing to fill with.
bool ApplyFill(cairo_t* Cr, const TKLFillState& F) {
    if (F.Kind == TKLFillState::fkNone || F.Color == clNone) return false;
    if (F.Kind == TKLFillState::fkSolid) {
        KLSetCairoColor(Cr, F.Color, F.Alpha);
        return true;
    }
    const TRect& G = F.GradientRect;
    // The axis runs along one direction only, so the other coordinate can stay 0.
    cairo_pattern_t* P = F.Vertical ? cairo_pattern_create_linear(0, G.Top, 0, G.Bottom)
                                    : cairo_pattern_create_linear(G.Left, 0, G.Right, 0);
    auto Stop = [P](double Offset, TColor Color, int Alpha) {
        Color = ColorToRGB(Color);
        cairo_pattern_add_color_stop_rgba(P, Offset, GetRValue(Color) / 255.0, GetGValue(Color) / 255.0,
                                          GetBValue(Color) / 255.0, std::clamp(Alpha, 0, 255) / 255.0);
    };
    // A missing first colour becomes the second colour at alpha 0. With clNone and red, the
    // gradient runs from transparent red to red, with no other hue in between.
    Stop(0, F.Color1 == clNone ? F.Color : F.Color1, F.Color1 == clNone ? 0 : F.Alpha1);
    Stop(1, F.Color, F.Alpha);
    // Parts of a shape outside GradientRect take the nearest end colour instead of staying
    // unpainted.
    cairo_pattern_set_extend(P, CAIRO_EXTEND_PAD);
    cairo_set_source(Cr, P);
    // The Cairo context holds its own reference to the source, so ours can go.
    cairo_pattern_destroy(P);
    return true;
}

bool ApplyPen(cairo_t* Cr, const TKLPenInfo& Pen) {
    return KLApplyPenToCairo(Cr, Pen.Color, Pen.Width, Pen.Style);
}

// Fills the path that Build(0) makes, then strokes the one Build(inset) makes.
void FillAndOutline(TCairoContext& C, const std::function<void(double)>& Build, bool Fill = true) {
    WithState(C, [&] {
        // With no fill the path is not built at all, and the outline is still drawn.
        if (Fill && ApplyFill(C.Cr, C.Fill)) {
            Build(0);
            cairo_set_fill_rule(C.Cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(C.Cr);
        }
        if (ApplyPen(C.Cr, C.Pen)) {
            // The outline needs its own path because it is usually inset from the filled one.
            cairo_new_path(C.Cr);
            Build(Inset(C.Pen));
            cairo_stroke(C.Cr);
        }
    });
}

// Centre and radii of an ellipse, in canvas pixels.
struct TEllipseBox {
    double Cx, Cy, Rx, Ry;
};

// Accepts edges in either order. A box from 10 to 0 across and 0 to 20 down, inset by 0.5, gives
// centre (5, 10) and radii 4.5 and 9.5. False means that nothing is left to draw; AddArc must not
// be given such a box, as it scales by the radii.
bool BoxOf(const TRect& R, double InsetBy, TEllipseBox& E) {
    double L = std::min<double>(R.Left, R.Right), Ri = std::max<double>(R.Left, R.Right);
    double T = std::min<double>(R.Top, R.Bottom), B = std::max<double>(R.Top, R.Bottom);
    E = {(L + Ri) / 2, (T + B) / 2, (Ri - L) / 2 - InsetBy, (B - T) / 2 - InsetBy};
    return E.Rx > 0 && E.Ry > 0;
}

// NaN would slip through the ZeroSweep comparison, and an infinite start would become NaN in fmod,
// so callers test the angles here first.
bool UsableAngles(double Start, double Sweep) {
    return std::isfinite(Start) && std::isfinite(Sweep);
}

// Adds an elliptical arc of the box (degrees clockwise from three o'clock) to the current path.
void AddArc(cairo_t* Cr, const TEllipseBox& E, double Start, double Sweep) {
    // Whole turns are removed from the start and the sweep is limited to one turn. Start 450 with
    // sweep 90 becomes 90 to 180 degrees, from six o'clock to nine o'clock, because y grows
    // downwards.
    Start = std::fmod(Start, 360.0);
    double A1 = Start * M_PI / 180, A2 = (Start + std::clamp(Sweep, -360.0, 360.0)) * M_PI / 180;
    cairo_save(Cr);
    cairo_translate(Cr, E.Cx, E.Cy);
    cairo_scale(Cr, E.Rx, E.Ry);
    // The direction has to be chosen here: cairo_arc raises an end angle that lies below the start
    // by full turns, so a negative sweep would draw the complementary arc.
    if (Sweep >= 0)
        cairo_arc(Cr, 0, 0, 1, A1, A2);
    else
        cairo_arc_negative(Cr, 0, 0, 1, A1, A2);
    // Undoing the scale before any stroke keeps the pen equally wide all round; the points already
    // added keep their places.
    cairo_restore(Cr);
}

void AddPolygon(cairo_t* Cr, std::span<const TPoint> Points) {
    if (Points.empty()) return;
    // Without a current point, the first cairo_line_to acts as a move, so the polygon is not
    // joined to an earlier figure.
    cairo_new_sub_path(Cr);
    for (const TPoint& P : Points) cairo_line_to(Cr, P.X + 0.5, P.Y + 0.5);
    cairo_close_path(Cr);
}

// Adds to the collected path of the context.
void ExtendPath(TCairoContext& C, const std::function<void()>& Add) {
    cairo_save(C.Cr);
    cairo_new_path(C.Cr);
    // Replaying the stored figures also restores the current point, which lets Add continue or
    // close the last figure.
    if (C.Path) cairo_append_path(C.Cr, C.Path);
    Add();
    // Copied before the canvas's path is cleared. Each call copies everything collected so far, so
    // the cost grows with the path.
    cairo_path_t* Copy = cairo_copy_path(C.Cr);
    cairo_new_path(C.Cr);
    cairo_restore(C.Cr);
    if (C.Path) cairo_path_destroy(C.Path);
    C.Path = Copy;
}

}  // namespace

// The caller holds the context until it passes it to CloseContext. Smoothing starts from the
// interface's setting and can then be changed per context.
TKLGraphicContext* TKLCairoGraphicInterface::OpenContext(TCanvas& Canvas, bool) {
    return new TCairoContext(Canvas, FSmoothing);
}

void TKLCairoGraphicInterface::CloseContext(TKLGraphicContext* Context, bool) {
    delete Ctx(Context);
}

// Returns null when the context is not one of ours.
TCanvas* TKLCairoGraphicInterface::GetContextCanvas(TKLGraphicContext* Context) {
    TCairoContext* C = Ctx(Context);
    return C ? C->Canvas : nullptr;
}

int TKLCairoGraphicInterface::GetCanvasPixelsPerInch(TCanvas& Canvas) {
    return Canvas.PixelsPerInch;
}

void TKLCairoGraphicInterface::SetDrawingSwitch(bool) {}

void TKLCairoGraphicInterface::SetPen(TKLGraphicContext* Context, TColor Color, int Width, TPenStyle Style) {
    if (TCairoContext* C = Ctx(Context)) C->Pen = {Color, Width, Style};
}

TKLPenInfo TKLCairoGraphicInterface::GetPen(TKLGraphicContext* Context) {
    TCairoContext* C = Ctx(Context);
    return C ? C->Pen : TKLPenInfo();
}

void TKLCairoGraphicInterface::SetFill(TKLGraphicContext* Context, TColor Color, int Alpha) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    // Starting from a fresh state removes what an earlier gradient left; clNone then leaves the
    // context without a fill.
    C->Fill = TKLFillState();
    if (Color == clNone) return;
    C->Fill.Kind = TKLFillState::fkSolid;
    C->Fill.Color = Color;
    C->Fill.Alpha = std::clamp(Alpha, 0, 255);
}

TColor TKLCairoGraphicInterface::GetFillColor(TKLGraphicContext* Context) {
    TCairoContext* C = Ctx(Context);
    // For a gradient this is the colour of its far end, not of its start.
    return C && C->Fill.Kind != TKLFillState::fkNone ? C->Fill.Color : clNone;
}

void TKLCairoGraphicInterface::SetGradientFill(TKLGraphicContext* Context, int Left, int Top, int Right,
                                               int Bottom, TColor Color1, TColor Color2, bool Vertical,
                                               int Alpha1, int Alpha2) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    TKLFillState& F = C->Fill;
    F = TKLFillState();
    // One missing colour means a fade to transparent; only two missing colours mean no fill.
    if (Color1 == clNone && Color2 == clNone) return;
    F.Kind = TKLFillState::fkGradient;
    F.GradientRect = TRect(Left, Top, Right, Bottom);
    F.Color1 = Color1;
    F.Alpha1 = std::clamp(Alpha1, 0, 255);
    // The far end borrows Color1 at alpha 0 when Color2 is missing. Color therefore is not clNone
    // in a gradient, which ApplyFill relies on, as it refuses a fill whose Color is clNone.
    F.Color = Color2 == clNone ? Color1 : Color2;
    F.Alpha = Color2 == clNone ? 0 : std::clamp(Alpha2, 0, 255);
    F.Vertical = Vertical;
}

void TKLCairoGraphicInterface::GradientRectangle(TKLGraphicContext* Context, int Left, int Top, int Right,
                                                 int Bottom, TColor Color1, TColor Color2, bool Vertical) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    // The context's fill is only borrowed, and is put back after drawing. The current pen still
    // outlines the rectangle.
    TKLFillState Saved = C->Fill;
    SetGradientFill(Context, Left, Top, Right, Bottom, Color1, Color2, Vertical, 255, 255);
    Rectangle(Context, TRect(Left, Top, Right, Bottom));
    C->Fill = Saved;
}

TKLFillState TKLCairoGraphicInterface::SaveFill(TKLGraphicContext* Context) {
    TCairoContext* C = Ctx(Context);
    return C ? C->Fill : TKLFillState();
}

void TKLCairoGraphicInterface::FillWithPenColor(TKLGraphicContext* Context) {
    TCairoContext* C = Ctx(Context);
    // A pen colour of clNone clears the fill.
    if (C) SetFill(Context, C->Pen.Color, 255);
}

void TKLCairoGraphicInterface::RestoreFill(TKLGraphicContext* Context, const TKLFillState& Saved) {
    if (TCairoContext* C = Ctx(Context)) C->Fill = Saved;
}

void TKLCairoGraphicInterface::SetEdgeSmoothing(TKLGraphicContext* Context, bool On) {
    // Takes effect from the next drawing call, since WithState reads the flag each time.
    if (TCairoContext* C = Ctx(Context)) C->Smoothing = On;
}

void TKLCairoGraphicInterface::Polygon(TKLGraphicContext* Context, std::span<const TPoint> Points) {
    TCairoContext* C = Ctx(Context);
    if (!C || Points.empty()) return;
    // The inset is ignored: fill and outline share the same vertices at pixel centres, so the
    // outline straddles the edge even for psInsideFrame.
    FillAndOutline(*C, [&](double) { AddPolygon(C->Cr, Points); });
}

void TKLCairoGraphicInterface::Ellipse(TKLGraphicContext* Context, const TRect& R) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    FillAndOutline(*C, [&](double In) { KLCairoEllipsePath(C->Cr, R, In); });
}

void TKLCairoGraphicInterface::Rectangle(TKLGraphicContext* Context, const TRect& R) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    FillAndOutline(*C, [&](double In) { KLCairoRectanglePath(C->Cr, R, In); });
}

void TKLCairoGraphicInterface::Line(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    WithState(*C, [&] {
        if (!ApplyPen(C->Cr, C->Pen)) return;
        // Half a pixel is added so that a line of width 1 along a row covers that row exactly
        // instead of half of two rows.
        cairo_move_to(C->Cr, X1 + 0.5, Y1 + 0.5);
        cairo_line_to(C->Cr, X2 + 0.5, Y2 + 0.5);
        cairo_stroke(C->Cr);
    });
}

void TKLCairoGraphicInterface::Arc(TKLGraphicContext* Context, const TRect& R, double Start, double Sweep) {
    TCairoContext* C = Ctx(Context);
    if (!C || !UsableAngles(Start, Sweep) || std::fabs(Sweep) < ZeroSweep) return;
    WithState(*C, [&] {
        TEllipseBox E;
        // The pen comes first because a clear pen draws nothing; the radii then depend on its
        // inset. An arc has no fill.
        if (!ApplyPen(C->Cr, C->Pen) || !BoxOf(R, Inset(C->Pen), E)) return;
        AddArc(C->Cr, E, Start, Sweep);
        cairo_stroke(C->Cr);
    });
}

void TKLCairoGraphicInterface::Pie(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom,
                                   double Start, double Sweep) {
    TCairoContext* C = Ctx(Context);
    if (!C || !UsableAngles(Start, Sweep) || std::fabs(Sweep) < ZeroSweep) return;
    TRect R(Left, Top, Right, Bottom);
    // A full turn is drawn as an ellipse, which avoids the radius line that a pie would show.
    if (std::fabs(Sweep) >= 360) {
        Ellipse(Context, R);
        return;
    }
    FillAndOutline(*C, [&](double In) {
        TEllipseBox E;
        if (!BoxOf(R, In, E)) return;
        // Starting at the centre makes Cairo add the first radius as a line to the start of the
        // arc; closing the path adds the second.
        cairo_move_to(C->Cr, E.Cx, E.Cy);
        AddArc(C->Cr, E, Start, Sweep);
        cairo_close_path(C->Cr);
    });
}

void TKLCairoGraphicInterface::BeginPath(TKLGraphicContext* Context) {
    // Figures from an earlier path that was not painted are discarded.
    if (TCairoContext* C = Ctx(Context)) C->DropPath();
}

void TKLCairoGraphicInterface::EndPath(TKLGraphicContext* Context) {
    // Ends the open figure without closing it; the collected path stays for FillPath.
    if (TCairoContext* C = Ctx(Context)) C->FigureOpen = false;
}

void TKLCairoGraphicInterface::FillPath(TKLGraphicContext* Context, bool Outline, int FillMode) {
    TCairoContext* C = Ctx(Context);
    if (!C || !C->Path) return;
    WithState(*C, [&] {
        cairo_append_path(C->Cr, C->Path);
        cairo_set_fill_rule(
            C->Cr, FillMode == KL_FILL_ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        // The path is preserved so that the stroke can use it too. Here the outline follows the
        // path itself, without an inset.
        if (ApplyFill(C->Cr, C->Fill)) cairo_fill_preserve(C->Cr);
        if (Outline && ApplyPen(C->Cr, C->Pen)) cairo_stroke_preserve(C->Cr);
    });
    // The path is used up, so a second FillPath does nothing until new figures are added.
    C->DropPath();
}

void TKLCairoGraphicInterface::PathEllipse(TKLGraphicContext* Context, const TRect& R) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    ExtendPath(*C, [&] { KLCairoEllipsePath(C->Cr, R, 0); });
    // The ellipse is a closed figure of its own, so a following line starts a new one.
    C->FigureOpen = false;
}

void TKLCairoGraphicInterface::PathPolygon(TKLGraphicContext* Context, std::span<const TPoint> Points) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    ExtendPath(*C, [&] { AddPolygon(C->Cr, Points); });
    C->FigureOpen = false;
}

void TKLCairoGraphicInterface::PathLine(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) {
    TCairoContext* C = Ctx(Context);
    if (!C) return;
    // In an open figure the start point is reached by a line, not a move. PathLine(0, 0, 10, 0)
    // followed by PathLine(10, 5, 0, 5) therefore also gets the side from (10, 0) to (10, 5).
    bool Open = C->FigureOpen;
    ExtendPath(*C, [&] {
        if (Open)
            cairo_line_to(C->Cr, X1 + 0.5, Y1 + 0.5);
        else
            cairo_move_to(C->Cr, X1 + 0.5, Y1 + 0.5);
        cairo_line_to(C->Cr, X2 + 0.5, Y2 + 0.5);
    });
    C->FigureOpen = true;
}

void TKLCairoGraphicInterface::PathArc(TKLGraphicContext* Context, const TRect& R, double Start,
                                       double Sweep) {
    TCairoContext* C = Ctx(Context);
    TEllipseBox E;
    if (!C || !UsableAngles(Start, Sweep) || !BoxOf(R, 0, E)) return;
    bool Open = C->FigureOpen;
    ExtendPath(*C, [&] {
        // A new figure must not be tied to the previous one; in an open figure Cairo itself draws
        // the line to the start of the arc.
        if (!Open) cairo_new_sub_path(C->Cr);
        AddArc(C->Cr, E, Start, Sweep);
    });
    C->FigureOpen = true;
}

void TKLCairoGraphicInterface::CloseFigure(TKLGraphicContext* Context) {
    TCairoContext* C = Ctx(Context);
    // Without an open figure there is nothing to close, for example after an ellipse or a polygon.
    if (!C || !C->FigureOpen) return;
    ExtendPath(*C, [&] { cairo_close_path(C->Cr); });
    C->FigureOpen = false;
}

void TKLCairoGraphicInterface::FillRectOnCanvas(TCanvas& Canvas, const TRect& R, TColor Color, int Alpha) {
    Canvas.FillRectAlpha(R, Color, Alpha);
}

void TKLCairoGraphicInterface::SetCanvasPen(TCanvas& Canvas, TColor Color, int Width, TPenStyle Style) {
    Canvas.Pen.Color = Color;
    Canvas.Pen.Width = Width;
    Canvas.Pen.Style = Style;
}

void TKLCairoGraphicInterface::SetCanvasBrush(TCanvas& Canvas, TColor Color, int Alpha) {
    Canvas.Brush.Color = Color;
    // Alpha only chooses between clear and solid: 1 and 255 both give a solid brush.
    Canvas.Brush.Style = Color == clNone || Alpha <= 0 ? bsClear : bsSolid;
}

void TKLCairoGraphicInterface::CanvasRectangle(TCanvas& Canvas, const TRect& R) {
    Canvas.Rectangle(R);
}
