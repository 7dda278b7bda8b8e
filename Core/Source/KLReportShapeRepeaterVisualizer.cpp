/*
 * Shows a value as a grid of equal shapes, the first of them in the normal colours and the rest in
 * the "empty" ones, in proportion to where the value lies between its minimum and maximum.
 * ShapeCount decides whether there is a grid at all, and both measuring and drawing stop when it
 * gives 0. DisplayValue then sizes one cell, places the whole block in the target rectangle, and
 * walks the shapes in fill order, switching colours once. GetCellOfIndex turns that order into
 * rows and columns, so the direction matters nowhere else. GetContentSize repeats the cell
 * arithmetic in document pixels, so a change to one usually belongs in the other.
 */
#include "KLReportShapeRepeaterVisualizer.h"

#include <algorithm>

#include "rtl/KLMath.h"

KL_IMPLEMENT_CLASS(TKLReportShapeRepeaterVisualizer, TKLReportCustomShapeVisualizer) {
    using V = TKLReportShapeRepeaterVisualizer;
    P.Prop("ColorEmpty", &V::ColorEmpty).Default(clSilver);
    P.Prop("LineColorEmpty", &V::LineColorEmpty).Default(clBlack);
    P.Prop("BackgroundColor", &V::BackgroundColor).Default(clNone);
    P.Prop("Color", &TKLReportCustomValueVisualizer::Color).Default(0x39CFF8);
    P.Prop("RowCount", &V::RowCount).Default(1);
    P.Prop("ColCount", &V::ColCount).Default(5);
    P.Prop("Direction", &V::Direction).Names({"klrbdRight", "klrbdLeft", "klrbdUp", "klrbdDown"}).Default(0);
    P.Prop("Spacing", &V::Spacing).Default(1);
    P.Prop("Padding", &V::Padding).Default(1);
    P.Prop("MaxShapeSize", &V::MaxShapeSize).Default(0);
    P.Prop("OpacityEmpty", &V::OpacityEmpty).Default(50000);
    P.Prop("BackgroundOpacity", &V::BackgroundOpacity).Default(100000);
}

TKLReportShapeRepeaterVisualizer::TKLReportShapeRepeaterVisualizer(TCollection* Collection)
    : TKLReportCustomShapeVisualizer(Collection) {
    // Replaces the inherited colour with the default declared for Color in the property list
    // above; keep the two equal.
    Color = 0x39CFF8;
}

// The own fields are copied only from another shape repeater. The inherited Assign runs for any
// source, so it decides what is taken from other kinds of object.
void TKLReportShapeRepeaterVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportShapeRepeaterVisualizer*>(&Source)) {
        ColorEmpty = Other->ColorEmpty;
        LineColorEmpty = Other->LineColorEmpty;
        BackgroundColor = Other->BackgroundColor;
        RowCount = Other->RowCount;
        ColCount = Other->ColCount;
        Direction = Other->Direction;
        Spacing = Other->Spacing;
        Padding = Other->Padding;
        MaxShapeSize = Other->MaxShapeSize;
        OpacityEmpty = Other->OpacityEmpty;
        BackgroundOpacity = Other->BackgroundOpacity;
    }
    TKLReportCustomShapeVisualizer::Assign(Source);
}

void TKLReportShapeRepeaterVisualizer::DefineProperties(TFiler& Filer) {
    TKLReportCustomShapeVisualizer::DefineProperties(Filer);
    DefineLegacyKey(Filer, u"ColorEmptyOpacity");
    DefineLegacyKey(Filer, u"LineColorEmptyOpacity");
    DefineLegacyKey(Filer, u"BackgroundColorOpacity");
}

void TKLReportShapeRepeaterVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                               TKLStyleUnits NewUnits) {
    // The inherited lengths are converted by the base class, the three own ones here. Row and
    // column counts are not lengths and stay as they are.
    TKLReportCustomShapeVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    Spacing = TKLStyle::GetAsDifferentUnitsEx(Spacing, OldUnits, NewUnits);
    Padding = TKLStyle::GetAsDifferentUnitsEx(Padding, OldUnits, NewUnits);
    MaxShapeSize = TKLStyle::GetAsDifferentUnitsEx(MaxShapeSize, OldUnits, NewUnits);
}

int TKLReportShapeRepeaterVisualizer::ShapeCount() const {
    if (RowCount < 1 || ColCount < 1) return 0;
    // Multiplied in 64 bits, so that huge counts cannot overflow before the limit is checked. A
    // grid over the limit is not cut down: it counts as 0 and nothing is drawn. This check also
    // lets GetCellOfIndex multiply in int and divide by the counts.
    const int64_t N = int64_t(RowCount) * ColCount;
    return N > KLRMaxVisualizerParts ? 0 : int(N);
}

void TKLReportShapeRepeaterVisualizer::SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                      bool Empty, const TKLScreenAndDevice* PSaD,
                                                      int DocumentPixelsPerInch,
                                                      TKLReportDrawingMode Mode) const {
    SetShapePenAndFill(GI, Context, Empty ? LineColorEmpty : LineColor, Empty ? ColorEmpty : Color, PSaD,
                       DocumentPixelsPerInch, Mode);
}

void TKLReportShapeRepeaterVisualizer::GetCellOfIndex(int Index, int& Row, int& Col) const {
    const int N = RowCount * ColCount;
    const bool Backwards = Direction == klrbdLeft || Direction == klrbdUp;
    // Left and up number the cells from the opposite corner. With 2 rows of 5, index 7 going right
    // is row 1, column 2; going left K is 10 - 1 - 7 = 2, which is row 0, column 2. Vertical
    // directions fill a column before moving to the next: going down, index 3 is row 1, column 1.
    const int K = Backwards ? N - 1 - Index : Index;
    if (KLRIsVerticalDirection(Direction)) {
        Row = K % RowCount;
        Col = K / RowCount;
    } else {
        Row = K / ColCount;
        Col = K % ColCount;
    }
}

namespace {

// The size of one shape along one axis: what is left of Size after the margins, the paddings and the
// gaps, shared among Count shapes; at least 1.
int ShapeSide(int64_t Size, int64_t Margin, int64_t Pad, int64_t Gap, int Count) {
    // For a size of 100, margin 2, padding 1, gap 1 and 5 shapes: (100 - 6 - 4) / 5 = 18. When the
    // room is too small the side is still 1, so the block may be larger than Size.
    const int64_t Side = (Size - 2 * (Margin + Pad) - (Count - 1) * Gap) / Count;
    return ClampToInt32(std::max<int64_t>(Side, 1));
}

// The length of Count shapes of Side with Gap between them and Pad around them.
int BlockLength(int Side, int64_t Gap, int64_t Pad, int Count) {
    // The reverse of ShapeSide without the margins: (18 + 1) * 5 - 1 + 2 = 96, and two margins of
    // 2 make up the 100 again.
    return ClampToInt32((Side + Gap) * Count - Gap + 2 * Pad);
}

}  // namespace

TSize TKLReportShapeRepeaterVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                                       int DocumentPixelsPerInch) {
    if (ShapeCount() == 0) return TSize(0, 0);
    const int Hm = GetAsPixels(Style, HMargin, DocumentPixelsPerInch);
    const int Vm = GetAsPixels(Style, VMargin, DocumentPixelsPerInch);
    const int Sp = GetAsPixels(Style, Spacing, DocumentPixelsPerInch);
    int CellW = ShapeSide(Size.cx, Hm, 0, Sp, ColCount), CellH = ShapeSide(Size.cy, Vm, 0, Sp, RowCount);
    if (MaxShapeSize > 0) {
        const int Ms = GetAsPixels(Style, MaxShapeSize, DocumentPixelsPerInch);
        CellW = std::min(CellW, Ms);
        CellH = std::min(CellH, Ms);
    }
    // Comes after the size limit and before the block is measured, so that the block length is
    // built from the final cell.
    EmbedSquare(CellW, CellH, CellW, CellH, ShapeScaleX, nullptr);
    // The margins stand for the room around the block; padding is not counted here.
    return ContentSize(BlockLength(CellW, Sp, Hm, ColCount), BlockLength(CellH, Sp, Vm, RowCount));
}

void TKLReportShapeRepeaterVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                                    const Variant& Value, const TKLStyle* Style, bool, bool,
                                                    const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                                    TKLReportDrawingMode Mode, bool ContextFlag) {
    const int N = ShapeCount();
    if (N == 0) return;
    long double Min = 0, Max = 0, V = 0;
    // Only value mode needs a usable value; the other modes go on without one and show a sample.
    if (Mode == klrdmValue && !GetMMV(Min, Max, V, Value, false, true)) return;
    auto DevX = [&](TKLStyleLength L) { return GetAsDevicePixelsX(Style, L, PSaD, DocumentPixelsPerInch); };
    auto DevY = [&](TKLStyleLength L) { return GetAsDevicePixelsY(Style, L, PSaD, DocumentPixelsPerInch); };
    // Horizontal and vertical lengths are converted separately, since a device may have different
    // resolutions along the two axes.
    const int Hm = DevX(HMargin), Vm = DevY(VMargin);
    const int Spx = DevX(Spacing), Spy = DevY(Spacing), Pdx = DevX(Padding), Pdy = DevY(Padding);

    int CellW = ShapeSide(Size.cx, Hm, Pdx, Spx, ColCount),
        CellH = ShapeSide(Size.cy, Vm, Pdy, Spy, RowCount);
    if (MaxShapeSize > 0) {
        CellW = std::min(CellW, DevX(MaxShapeSize));
        CellH = std::min(CellH, DevY(MaxShapeSize));
    }
    EmbedSquare(CellW, CellH, CellW, CellH, ShapeScaleX, PSaD);
    const TRect Block = GetVisualizerRect(R, BlockLength(CellW, Spx, Pdx, ColCount),
                                          BlockLength(CellH, Spy, Pdy, RowCount), Hm, Vm);
    // A value of 62 between 0 and 100 with 5 shapes gives 3.1, so 3 are filled. Without a value
    // half are, rounded down: 2 of 5.
    const int Filled = Mode == klrdmValue ? ClampToInt32(Round(double((V - Min) / (Max - Min) * N))) : N / 2;

    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    if (BackgroundColor != clNone) {
        GI.SetPen(Context, clNone, 0, psClear);
        GI.SetFill(Context, BackgroundColor,
                   BackgroundOpacity != 100000 ? GetPhysicalOpacity(BackgroundOpacity) : 255);
        // Smoothing is off for the background rectangle only and must be back on before the shapes
        // are drawn.
        GI.SetEdgeSmoothing(Context, false);
        GI.Rectangle(Context, Block);
        GI.SetEdgeSmoothing(Context, true);
    }
    SetPenAndBrush(GI, Context, false, PSaD, DocumentPixelsPerInch, Mode);
    // Read back from the context, so that the gradient below starts from the colour actually set
    // for this mode.
    TColor Fill = GI.GetFillColor(Context);
    int Alpha = 255;
    for (int I = 0; I < N; I++) {
        // Met at most once. With Filled 0 the switch happens before the first shape; with Filled
        // equal to N it never happens and all shapes stay filled.
        if (I == Filled) {
            SetPenAndBrush(GI, Context, true, PSaD, DocumentPixelsPerInch, Mode);
            Fill = GI.GetFillColor(Context);
            // The remaining shapes would not show.
            if (GI.GetPen(Context).Style == psClear && Fill == clNone && Mode != klrdmDesign) break;
            Alpha = GetPhysicalOpacity(OpacityEmpty);
            // Applies the empty opacity to a plain fill. A gradient gets Alpha with each shape
            // instead, and design mode keeps the fill as SetPenAndBrush left it.
            if (!Gradient && Mode != klrdmDesign) GI.SetFill(Context, Fill, Alpha);
        }
        int Row, Col;
        GetCellOfIndex(I, Row, Col);
        // With the block at 2, padding 1, gap 1 and cells of 18, column 2 starts at 2 + 1 + 2 * 19
        // = 41.
        const int64_t X = Block.Left + int64_t(Pdx) + int64_t(Col) * (CellW + int64_t(Spx));
        const int64_t Y = Block.Top + int64_t(Pdy) + int64_t(Row) * (CellH + int64_t(Spy));
        const TRect Box(ClampToInt32(X), ClampToInt32(Y), ClampToInt32(X + CellW), ClampToInt32(Y + CellH));
        if (Gradient && Fill != clNone && Mode != klrdmDesign) {
            const TColor Light = GradientEndColor(Fill);
            const bool IsFilled = I < Filled;
            // Set again for each shape because the gradient spans that shape's own box. Filled
            // shapes run from the light colour to Fill, empty ones the other way round.
            GI.SetGradientFill(Context, Box.Left, Box.Top, Box.Right, Box.Bottom, IsFilled ? Light : Fill,
                               IsFilled ? Fill : Light, true, Alpha, Alpha);
        }
        DrawShapeIn(GI, Context, Box, ShapeProperties().StartAngle());
    }
}
