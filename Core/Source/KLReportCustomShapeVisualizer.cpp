/*
 * Holds the settings shared by visualizers that draw shapes and turns them into calls of the shape
 * renderer. A drawing takes two steps in a fixed order: SetShapePenAndFill selects pen and fill in
 * the context, then DrawShapeIn draws with what is selected there. The shape settings live in one
 * owned object that exists from construction on, so neither step has to test for it.
 */
#include "KLReportCustomShapeVisualizer.h"

KL_IMPLEMENT_CLASS(TKLReportCustomShapeVisualizer, TKLReportCustomValueVisualizer) {
    using V = TKLReportCustomShapeVisualizer;
    P.Object("ShapeProperties", [](V& O) -> TKLReportShapeProperties& { return O.ShapeProperties(); });
    // These defaults repeat the member initialisers in the header (true, true, 100); change both
    // together.
    P.Prop("Gradient", &V::Gradient).Default(true);
    P.Prop("LineUsesFillColor", &V::LineUsesFillColor).Default(true);
    P.Prop("ShapeScaleX", &V::ShapeScaleX).Default(100);
}

TKLReportCustomShapeVisualizer::TKLReportCustomShapeVisualizer(TCollection* Collection)
    : TKLReportCustomValueVisualizer(Collection),
      FShapeProperties(std::make_unique<TKLReportShapeProperties>()) {}

TKLReportCustomShapeVisualizer::~TKLReportCustomShapeVisualizer() = default;

void TKLReportCustomShapeVisualizer::SetShapeProperties(const TKLReportShapeProperties& Value) {
    FShapeProperties->Assign(Value);
}

void TKLReportCustomShapeVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportCustomShapeVisualizer*>(&Source)) {
        FShapeProperties->Assign(Other->ShapeProperties());
        Gradient = Other->Gradient;
        LineUsesFillColor = Other->LineUsesFillColor;
        ShapeScaleX = Other->ShapeScaleX;
    }
    TKLReportCustomValueVisualizer::Assign(Source);
}

void TKLReportCustomShapeVisualizer::SetShapePenAndFill(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                        TColor Line, TColor Fill,
                                                        const TKLScreenAndDevice* PSaD,
                                                        int DocumentPixelsPerInch,
                                                        TKLReportDrawingMode Mode) const {
    SetLookPenAndFill(GI, Context, Line, Fill, Gradient, LineUsesFillColor, Mode, PSaD,
                      DocumentPixelsPerInch);
}

void TKLReportCustomShapeVisualizer::DrawShapeIn(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                 const TRect& Box, double Angle) const {
    // Shape, middle percent and point count come from the owned settings, while the angle is the
    // caller's, so one visualizer can draw the same shape at different angles.
    DrawShape(&GI, Context, FShapeProperties->Shape(), Box, FShapeProperties->MiddlePercent(),
              FShapeProperties->PointCount(), Angle);
}
