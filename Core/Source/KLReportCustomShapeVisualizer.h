// KLReportCustomShapeVisualizer.h — the base of the visualizers that draw shapes of the shape renderer:
// the shape, its proportions, and whether it is filled with a gradient.
#pragma once
#include <memory>

#include "KLReportShapes.h"
#include "KLReportValueVisualizer.h"

class TKLReportCustomShapeVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TKLReportCustomShapeVisualizer, TKLReportCustomValueVisualizer)
public:
    explicit TKLReportCustomShapeVisualizer(TCollection* Collection);
    ~TKLReportCustomShapeVisualizer() override;

    // The shape that is drawn (circle, 5 points, middle 50, angle 0 at first); owned.
    TKLReportShapeProperties& ShapeProperties() const { return *FShapeProperties; }
    // Copies Value into the owned settings; the caller keeps its own.
    void SetShapeProperties(const TKLReportShapeProperties& Value);

    bool Gradient = true;           // shapes filled with a gradient instead of a flat colour
    bool LineUsesFillColor = true;  // the outline colour follows the fill colour
    int ShapeScaleX = 100;          // width of the shape's box in percent of its height

    // From another shape visualizer copies the shape, Gradient, LineUsesFillColor and ShapeScaleX; then
    // (from any source) what the visualizer base copies.
    void Assign(const TPersistent& Source) override;

protected:
    // Pen and fill for one shape of FillColor, with the outline colour LineColor.
    void SetShapePenAndFill(TKLGraphicInterface& GI, TKLGraphicContext* Context, TColor Line, TColor Fill,
                            const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                            TKLReportDrawingMode Mode) const;
    // Draws the shape into Box at Angle with the current pen and fill.
    void DrawShapeIn(TKLGraphicInterface& GI, TKLGraphicContext* Context, const TRect& Box,
                     double Angle) const;

private:
    std::unique_ptr<TKLReportShapeProperties> FShapeProperties;
};
