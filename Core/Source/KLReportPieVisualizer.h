// KLReportPieVisualizer.h — the pie visualizer: a circle, and inside it a wedge that starts at twelve
// o'clock and grows clockwise with the value, from nothing at the minimum to the full disc at the
// maximum, smoothly or in whole parts.
#pragma once
#include "KLReportValueVisualizer.h"

class TKLReportPieVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TKLReportPieVisualizer, TKLReportCustomValueVisualizer)
public:
    // LineColor becomes the circle's blue.
    explicit TKLReportPieVisualizer(TCollection* Collection);

    TKLStyleLength LineWidth = 1;  // the circle's outline; 0: no outline
    TKLStyleLength Gap = 2;        // between the circle's outline and the wedge
    bool Gradient = false;         // the wedge filled with a gradient from a lighter tint of Color
    TKLStyleLength MaxSize = 0;    // largest diameter; 0: no limit
    int PartsCount = 0;            // equal parts the wedge snaps to; 0 or less: smooth

    void Assign(const TPersistent& Source) override;
    // The square of the cell's smaller side, limited by MaxSize with the margins.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the wedge of the value's share in Color (black when Color is none) and the circle's
    // outline; nothing without a value or a range. Design mode: the circle's outline only, at least one
    // standard pixel wide; icon mode: a wedge of 250 degrees.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // Pen and fill for the circle (Outline true) or for the wedge.
    void SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, bool Outline,
                        const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch, TKLReportDrawingMode Mode,
                        const TKLStyle* Style) const;
    // Angle snapped to a whole number of parts (halves to the even count) when PartsCount is above 0.
    double SnapToParts(double Angle) const;
};
