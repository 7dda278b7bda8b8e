/*
 * Turns a cell's value into a circle or square whose area, not its width, follows the value.
 * GetContentSize reserves the room; DisplayValue then maps the value to a share of the range, the
 * share to an area between those of the smallest and largest shapes, and the area to two radii
 * around a centre. Both read the same margins, MinSize and MaxSize, so their limits have to stay
 * in step. SetPenAndBrush must run before DisplayValue reads the fill colour back for the
 * gradient.
 */
#include "KLReportAreaSizeVisualizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "KLReportShapes.h"
#include "rtl/KLMath.h"

KL_IMPLEMENT_CLASS(TKLReportAreaSizeVisualizer, TKLReportCustomValueVisualizer) {
    P.Prop("MinSize", &TKLReportAreaSizeVisualizer::MinSize).Default(0);
    P.Prop("MaxSize", &TKLReportAreaSizeVisualizer::MaxSize).Default(0);
    P.Prop("Shape", &TKLReportAreaSizeVisualizer::Shape).Names({"klrsshCircle", "klrsshSquare"}).Default(0);
    P.Prop("Gradient", &TKLReportAreaSizeVisualizer::Gradient).Default(false);
}

void TKLReportAreaSizeVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportAreaSizeVisualizer*>(&Source)) {
        MinSize = Other->MinSize;
        MaxSize = Other->MaxSize;
        Shape = Other->Shape;
        Gradient = Other->Gradient;
    }
    TKLReportCustomValueVisualizer::Assign(Source);
}

void TKLReportAreaSizeVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                          TKLStyleUnits NewUnits) {
    TKLReportCustomValueVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    MinSize = TKLStyle::GetAsDifferentUnitsEx(MinSize, OldUnits, NewUnits);
    MaxSize = TKLStyle::GetAsDifferentUnitsEx(MaxSize, OldUnits, NewUnits);
}

void TKLReportAreaSizeVisualizer::SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                 const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                                 TKLReportDrawingMode Mode) const {
    SetLookPenAndFill(GI, Context, LineColor, Color, Gradient, false, Mode, PSaD, DocumentPixelsPerInch);
}

TSize TKLReportAreaSizeVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                                  int DocumentPixelsPerInch) {
    const int64_t Hm = GetAsPixels(Style, HMargin, DocumentPixelsPerInch);
    const int64_t Vm = GetAsPixels(Style, VMargin, DocumentPixelsPerInch);
    const int64_t Min = GetAsPixels(Style, MinSize, DocumentPixelsPerInch);
    // The shorter side counts, margins included, and is at least 1. With 40 x 25, margins of 2 and
    // a MinSize of 30 pixels, S is 25 and both sides grow to 34.
    const int64_t S = std::max(1, std::min(Size.cx, Size.cy));
    int64_t Cx = std::max(S, Min + 2 * Hm), Cy = std::max(S, Min + 2 * Vm);
    if (MaxSize > 0) {
        // A MaxSize below MinSize is raised to it, so MinSize wins. Without MinSize, a MaxSize of
        // 10 and margins of 2 cut a 25-pixel side to 14.
        const int64_t M = std::max(Min, int64_t(GetAsPixels(Style, MaxSize, DocumentPixelsPerInch)));
        Cx = std::min(Cx, M + 2 * Hm);
        Cy = std::min(Cy, M + 2 * Vm);
    }
    return ContentSize(Cx, Cy);
}

void TKLReportAreaSizeVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                               const Variant& Value, const TKLStyle* Style, bool, bool,
                                               const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                               TKLReportDrawingMode Mode, bool ContextFlag) {
    // The share of the range: the largest shape outside value mode.
    double T = 1;
    if (Mode == klrdmValue) {
        long double Min, Max, V;
        if (!GetMMV(Min, Max, V, Value, true, true)) return;
        // From 0 at Min to 1 at Max: 70 in the range 20 to 120 gives 0.5. The division relies on
        // GetMMV having refused an empty range.
        T = double((V - Min) / (Max - Min));
    }
    auto DevX = [&](TKLStyleLength L) { return GetAsDevicePixelsX(Style, L, PSaD, DocumentPixelsPerInch); };
    auto DevY = [&](TKLStyleLength L) { return GetAsDevicePixelsY(Style, L, PSaD, DocumentPixelsPerInch); };
    // A negative size (a damaged document) counts as 0.
    const int Mnx = std::max(0, DevX(MinSize)), Mny = std::max(0, DevY(MinSize));
    // These limits are applied only when MaxSize is above 0; for 0 they would pin the largest
    // shape to the smallest.
    const int Mxx = std::max(Mnx, DevX(MaxSize)), Mxy = std::max(Mny, DevY(MaxSize));
    const int Hm = DevX(HMargin), Vm = DevY(VMargin);

    int W0, H0, W1, H1;
    EmbedSquare(Mnx, Mny, W0, H0, 100, PSaD);
    int W = AvailableLength(Size.cx, Hm), H = AvailableLength(Size.cy, Vm);
    if (MaxSize > 0) {
        W = std::min(W, Mxx);
        H = std::min(H, Mxy);
    }
    EmbedSquare(W, H, W1, H1, 100, PSaD);
    // A cell too small for MinSize still gets the smallest shape, the same for every value, so the
    // area range cannot run backwards.
    if (W1 < W0 || H1 < H0) {
        W1 = W0;
        H1 = H0;
    }
    const bool Circle = Shape != klrsshSquare;
    auto Area = [Circle](int AW, int AH) {
        return Circle ? std::numbers::pi * AW * AH / 4 : double(AW) * AH;
    };
    const double A0 = Area(W0, H0);
    // Squares of 10 and 30 pixels have areas 100 and 900, so T = 0.5 gives 500, a side of about
    // 22; interpolating the sides would give 20.
    const double A = A0 + T * (Area(W1, H1) - A0);

    // The box the shape is centred in.
    int64_t Left = int64_t(R.Left) + Hm, Right = int64_t(R.Right) - Hm;
    int64_t Top = int64_t(R.Top) + Vm, Bottom = int64_t(R.Bottom) - Vm;
    // With an edge alignment the box is only as large as the largest shape, so smaller shapes
    // share its centre instead of touching the edge.
    if (HAlign == klrAlignLeftOrTop) Right = Left + W1;
    if (HAlign == klrAlignRightOrBottom) Left = Right - W1;
    if (VAlign == klrAlignLeftOrTop) Bottom = Top + H1;
    if (VAlign == klrAlignRightOrBottom) Top = Bottom - H1;
    if (Left >= Right || Top >= Bottom) return;
    const int Xc = ClampToInt32(Left + (Right - Left) / 2), Yc = ClampToInt32(Top + (Bottom - Top) / 2);

    // Round and square in inches on a device whose pixels are not square.
    double K = 1;
    if (PSaD && PSaD->ppixDevice > 0 && PSaD->ppiyDevice > 0) K = double(PSaD->ppixDevice) / PSaD->ppiyDevice;

    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    SetPenAndBrush(GI, Context, PSaD, DocumentPixelsPerInch, Mode);
    GI.SetEdgeSmoothing(Context, Circle);
    // Solved from the areas pi * Rx * Ry and 4 * Rx * Ry with Rx = Ry * K. At 200 by 100 pixels
    // per inch K is 2, and the shape is twice as many pixels wide as high.
    const int Ry = Circle ? KLRRnd(std::sqrt(A / (std::numbers::pi * K))) : KLRRnd(std::sqrt(A / K) / 2);
    const int Rx = KLRRnd(Ry * K);
    // A value at the minimum with a MinSize of 0 has no area and draws nothing.
    if (Rx == 0 || Ry == 0) return;
    const TRect Box(ClampToInt32(int64_t(Xc) - Rx), ClampToInt32(int64_t(Yc) - Ry),
                    ClampToInt32(int64_t(Xc) + Rx), ClampToInt32(int64_t(Yc) + Ry));
    const TColor Fill = GI.GetFillColor(Context);
    if (Gradient && Mode != klrdmDesign && Fill != clNone)
        GI.SetGradientFill(Context, Box.Left, Box.Top, Box.Right, Box.Bottom, GradientEndColor(Fill), Fill,
                           true, 255, 255);
    if (Circle)
        GI.Ellipse(Context, Box);
    else
        GI.Rectangle(Context, Box);
}
