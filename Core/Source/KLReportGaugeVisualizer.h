// KLReportGaugeVisualizer.h — the gauge visualizer: a half-circle dial filled clockwise from its left
// end up to the angle the value takes in the range (0 to 180 degrees), in the colours of a green, a
// yellow and a red zone, with an optional middle disc that turns the dial into a band.
#pragma once
#include "KLReportValueVisualizer.h"

class TKLReportGaugeVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TKLReportGaugeVisualizer, TKLReportCustomValueVisualizer)
public:
    // A fixed range 0..100 (integers, not automatic) and a white face.
    explicit TKLReportGaugeVisualizer(TCollection* Collection);

    TColor GreenAreaColor = 0x41C589;
    TColor YellowAreaColor = 0x39CFF8;
    TColor RedAreaColor = 0x3330D9;
    TColor MiddleColor = 0xFFFFFF;  // fill of the middle disc; clNone: no middle disc
    int RedAreaPercent = 33;        // share of the half circle, clamped to 0..100 when drawn
    int YellowAreaPercent = 33;     // the green zone takes the rest
    bool RedLowValues = false;      // the red zone at the low (left) end
    bool SingleColorMode = false;   // the filled part in the one colour of the zone where it ends
    TKLStyleLength MaxSize = 0;     // largest width of the dial; 0: no limit

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;
    // The square of the cell's smaller side, half as high plus one, limited by MaxSize with the margins.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the face, the zones up to the value's angle, the middle disc and the outline; nothing
    // without a value or a range. Design mode: the face, the middle disc and the outline (silver when
    // LineColor is none), no zones; icon mode: as value mode at 120 degrees.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // The zones' sweeps in degrees, together 180; shares above 100 % together are scaled down.
    void GetAngles(double& RedAngle, double& YellowAngle, double& GreenAngle) const;
};
