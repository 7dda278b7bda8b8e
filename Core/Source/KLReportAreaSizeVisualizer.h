// KLReportAreaSizeVisualizer.h — the area-size visualizer: one circle or square per cell whose area
// grows linearly with the cell's value, between a smallest and a largest size.
#pragma once
#include "KLReportValueVisualizer.h"

enum TKLReportSimpleShape : int { klrsshCircle, klrsshSquare };

class TKLReportAreaSizeVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TKLReportAreaSizeVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;

    TKLStyleLength MinSize = 0;  // width and height of the smallest shape's box, in document units
    TKLStyleLength MaxSize = 0;  // limit of the largest shape's box; 0: only the cell limits it
    TKLReportSimpleShape Shape = klrsshCircle;
    bool Gradient = false;  // a vertical gradient from a lighter tint at the top to Color

    void Assign(const TPersistent& Source) override;
    // The smallest square of the cell, widened to MinSize and limited by MaxSize, with the margins.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the shape of the value's share of the area range (a negative minimum counts as 0);
    // nothing without a value or a range. Design mode: the largest shape's outline, unfilled; icon
    // mode: the largest shape, filled.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // Outline in LineColor (silver in design mode when it is none), fill in Color (none in design mode).
    void SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, const TKLScreenAndDevice* PSaD,
                        int DocumentPixelsPerInch, TKLReportDrawingMode Mode) const;
};
