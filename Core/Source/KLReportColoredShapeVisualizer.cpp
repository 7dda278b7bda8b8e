/*
 * Draws one shape per cell and takes its colour and rotation from a list of thresholds.
 * DisplayValue obtains the value and its range, sizes the box, lets ChooseColorAndAngle search the
 * conditions, and sets pen, fill and optional gradient before the shape is drawn. The search runs
 * from the end of the list and stops at the first threshold met, so the conditions have to be in
 * ascending order for the highest one reached to win. Drawing does not sort them; Sort has to be
 * called beforehand.
 */
#include "KLReportColoredShapeVisualizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KLReportColorChanger.h"
#include "KLReportDataProvider.h"
#include "rtl/KLMath.h"

// ---- TKLConditionalShapePropertiesItem ------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLConditionalShapePropertiesItem, TCollectionItem) {
    using I = TKLConditionalShapePropertiesItem;
    P.Prop("Color", &I::Color).Default(clWhite);
    P.Prop("Value", &I::Value);
    P.Prop("DeltaAngle", &I::DeltaAngle).Stored([](const I& O) { return std::fabs(O.DeltaAngle) > 1e-8; });
}

void TKLConditionalShapePropertiesItem::Assign(const TPersistent& Source) {
    const auto* Other = dynamic_cast<const TKLConditionalShapePropertiesItem*>(&Source);
    if (!Other) {
        TCollectionItem::Assign(Source);
        return;
    }
    Color = Other->Color;
    Value = Other->Value;
    DeltaAngle = Other->DeltaAngle;
}

void TKLConditionalShapePropertiesItem::DefineProperties(TFiler& Filer) {
    TCollectionItem::DefineProperties(Filer);
    KLReportDefineLegacyIntKey(Filer, u"ColorOpacity");
}

// ---- TKLConditionalShapePropertiesCollection ------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLConditionalShapePropertiesCollection, TCollection) {}

// The casts in Add and GetItem rely on the item class given here.
TKLConditionalShapePropertiesCollection::TKLConditionalShapePropertiesCollection(
    TKLReportCustomValueVisualizer*)
    : TCollection(TKLConditionalShapePropertiesItem::StaticClass()) {}

TKLConditionalShapePropertiesItem* TKLConditionalShapePropertiesCollection::Add() {
    return static_cast<TKLConditionalShapePropertiesItem*>(TCollection::Add());
}

TKLConditionalShapePropertiesItem* TKLConditionalShapePropertiesCollection::GetItem(int Index) const {
    return static_cast<TKLConditionalShapePropertiesItem*>(Items(Index));
}

void TKLConditionalShapePropertiesCollection::SetItem(int Index,
                                                      const TKLConditionalShapePropertiesItem& Item) {
    GetItem(Index)->Assign(Item);
}

// Searches from the front, so among equal thresholds it returns the lowest index, whereas
// ChooseColorAndAngle settles on the highest.
int TKLConditionalShapePropertiesCollection::FindByValue(const Variant& Value) const {
    for (int I = 0; I < Count(); I++)
        if (TKLReportQueryProcessor::AreEqualVariants(klrftFloat, GetItem(I)->Value, Value, false)) return I;
    return -1;
}

void TKLConditionalShapePropertiesCollection::Sort() {
    // The order is worked out on a separate list of pointers, because SetIndex moves items within
    // the collection and would disturb a sort running on it directly.
    std::vector<TKLConditionalShapePropertiesItem*> List;
    for (int I = 0; I < Count(); I++) List.push_back(GetItem(I));
    auto Less = [](const TKLConditionalShapePropertiesItem* A, const TKLConditionalShapePropertiesItem* B) {
        try {
            return TKLReportQueryProcessor::CompareVariants(klrftFloat, A->Value, B->Value, false) < 0;
        } catch (const Exception&) {
            return false;
        }
    };
    // A merge sort stays within the list even when some values cannot be ordered.
    std::stable_sort(List.begin(), List.end(), Less);
    // Indexes are assigned in ascending order, so each move shifts only items not yet placed.
    // Thresholds 50, 0, 80 become 0, 50, 80. Equal thresholds keep their relative order, so the
    // later of the two still wins when drawing.
    for (int I = 0; I < int(List.size()); I++) List[I]->SetIndex(I);
}

// ---- TKLReportColoredShapeVisualizer --------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportColoredShapeVisualizer, TKLReportCustomShapeVisualizer) {
    using V = TKLReportColoredShapeVisualizer;
    P.Object("ConditionalShapeProperties",
             [](V& O) -> TKLConditionalShapePropertiesCollection& { return O.ConditionalShapeProperties(); });
    P.Prop("AbsoluteValues", &V::AbsoluteValues).Default(false);
    P.Prop("MaxSize", &V::MaxSize).Default(0);
}

// The list is created here and never replaced, only its contents are, which is why
// ConditionalShapeProperties can dereference the pointer without a test.
TKLReportColoredShapeVisualizer::TKLReportColoredShapeVisualizer(TCollection* Collection)
    : TKLReportCustomShapeVisualizer(Collection),
      FConditions(std::make_unique<TKLConditionalShapePropertiesCollection>(this)) {}

TKLReportColoredShapeVisualizer::~TKLReportColoredShapeVisualizer() = default;

void TKLReportColoredShapeVisualizer::SetConditionalShapeProperties(
    const TKLConditionalShapePropertiesCollection& Value) {
    FConditions->Assign(Value);
}

void TKLReportColoredShapeVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportColoredShapeVisualizer*>(&Source)) {
        FConditions->Assign(Other->ConditionalShapeProperties());
        AbsoluteValues = Other->AbsoluteValues;
        MaxSize = Other->MaxSize;
    }
    TKLReportCustomShapeVisualizer::Assign(Source);
}

void TKLReportColoredShapeVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                              TKLStyleUnits NewUnits) {
    TKLReportCustomShapeVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    // MaxSize is a length in style units and has to be converted too, or the size limit would
    // change with the units. The thresholds are values, not lengths, and stay as they are.
    MaxSize = TKLStyle::GetAsDifferentUnitsEx(MaxSize, OldUnits, NewUnits);
}

void TKLReportColoredShapeVisualizer::ChooseColorAndAngle(long double Min, long double Max, long double V,
                                                          TColor& ShapeColor, double& Angle) const {
    // Both results are set first, so they hold the plain colour and angle when no condition is met
    // or the list is empty.
    ShapeColor = Color;
    Angle = ShapeProperties().StartAngle();
    // The percentage form needs Max to differ from Min. With a range of 20 to 120, a value of 70
    // compares as 50, so among thresholds 0, 33 and 67 the one at 33 is chosen; with
    // AbsoluteValues 70 itself is compared and 67 is chosen.
    const Variant Compared = AbsoluteValues ? double(V) : double((V - Min) * 100 / (Max - Min));
    for (int I = FConditions->Count() - 1; I >= 0; I--) {
        const TKLConditionalShapePropertiesItem* Item = FConditions->GetItem(I);
        bool Passes = false;
        try {
            Passes = Compared >= Item->Value;
        } catch (const Exception&) {
            // A threshold that cannot be compared with a number is never met.
        }
        if (Passes) {
            ShapeColor = Item->Color;
            // The condition turns the shape on from its own start angle: a start of 45 and a delta
            // of 90 give 135.
            Angle = Item->DeltaAngle + ShapeProperties().StartAngle();
            return;
        }
    }
}

void TKLReportColoredShapeVisualizer::SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                     TColor ShapeColor, const TKLScreenAndDevice* PSaD,
                                                     int DocumentPixelsPerInch,
                                                     TKLReportDrawingMode Mode) const {
    SetShapePenAndFill(GI, Context, LineColor, ShapeColor, PSaD, DocumentPixelsPerInch, Mode);
}

TSize TKLReportColoredShapeVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                                      int DocumentPixelsPerInch) {
    // Held in 64 bits so that adding two margins to the limit cannot overflow.
    int64_t Cx = Size.cx, Cy = Size.cy;
    if (MaxSize > 0) {
        const int64_t M = GetAsPixels(Style, MaxSize, DocumentPixelsPerInch);
        // Size includes the margins, so they are added to the limit before comparing. With a limit
        // of 40 pixels and margins of 5, a width of 200 shrinks to 50, while a height of 30 stays.
        Cx = std::min(Cx, M + 2 * int64_t(GetAsPixels(Style, HMargin, DocumentPixelsPerInch)));
        Cy = std::min(Cy, M + 2 * int64_t(GetAsPixels(Style, VMargin, DocumentPixelsPerInch)));
    }
    const TSize Limit = ContentSize(Cx, Cy);
    TSize Result;
    EmbedSquare(Limit.cx, Limit.cy, Result.cx, Result.cy, ShapeScaleX, nullptr);
    return ContentSize(Result.cx, Result.cy);
}

void TKLReportColoredShapeVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                                   const Variant& Value, const TKLStyle* Style, bool, bool,
                                                   const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                                   TKLReportDrawingMode Mode, bool ContextFlag) {
    // The correction is written to the member, so later GetContentSize calls use the raised value
    // as well.
    if (ShapeScaleX < 1) ShapeScaleX = 1;
    long double Min = 0, Max = 0, V = 0;
    // Only value mode needs a range. The other modes go on with zeros, which are not used, as
    // ChooseColorAndAngle is also called in value mode alone.
    if (Mode == klrdmValue && !GetMMV(Min, Max, V, Value, false, true)) return;
    const int Hm = GetAsDevicePixelsX(Style, HMargin, PSaD, DocumentPixelsPerInch);
    const int Vm = GetAsDevicePixelsY(Style, VMargin, PSaD, DocumentPixelsPerInch);
    const TSize Avail = AvailableBox(Size, Hm, Vm, MaxSize, Style, PSaD, DocumentPixelsPerInch);
    int W = Avail.cx, H = Avail.cy;
    EmbedSquare(W, H, W, H, ShapeScaleX, PSaD);
    const TRect Box = GetVisualizerRect(R, W, H, Hm, Vm);

    // Created after the early return, so a cell without a value sets up no drawing. GI and Context
    // come from this object, so it must stay in scope until the shape is drawn.
    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    TColor ShapeColor = Color;
    double Angle = ShapeProperties().StartAngle();
    if (Mode == klrdmValue) ChooseColorAndAngle(Min, Max, V, ShapeColor, Angle);
    SetPenAndBrush(GI, Context, ShapeColor, PSaD, DocumentPixelsPerInch, Mode);
    // The fill is read back from the context instead of taken from ShapeColor, because
    // SetPenAndBrush also depends on the mode and may leave the shape unfilled; a gradient must
    // not fill it then.
    const TColor Fill = GI.GetFillColor(Context);
    if (Gradient && Fill != clNone && Mode != klrdmDesign)
        GI.SetGradientFill(Context, Box.Left, Box.Top, Box.Right, Box.Bottom, GradientEndColor(Fill), Fill,
                           true, 255, 255);
    // Comes last, since the shape is drawn with the pen, fill and gradient set on the context
    // above.
    DrawShapeIn(GI, Context, Box, Angle);
}
