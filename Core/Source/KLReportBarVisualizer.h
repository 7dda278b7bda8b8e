// KLReportBarVisualizer.h — the bar visualizer: a data bar whose length follows the cell's value, in
// one of four directions, with colours of its own for negative values, an optional background and an
// optional dashed axis at zero.
#pragma once
#include "KLReportValueVisualizer.h"

// The direction in which positive bars grow (and repeated shapes are filled); Right and Left are
// horizontal, Up and Down vertical.
enum TKLReportBarDirection : int { klrbdRight, klrbdLeft, klrbdUp, klrbdDown };

// Where zero sits: klrbapAuto where the range puts it; klrbapMiddle in the middle of a range made
// symmetric about zero; klrbapSide nowhere: bars of the magnitude only, all from the starting side.
enum TKLReportBarAxisPosition : int { klrbapAuto, klrbapMiddle, klrbapSide };

// True for klrbdUp and klrbdDown.
bool KLRIsVerticalDirection(TKLReportBarDirection Direction);

class TKLReportBarVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TKLReportBarVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;

    TColor NegativeColor = clRed;          // fill of negative bars; clNone: Color
    TColor NegativeLineColor = clNone;     // outline of negative bars; clNone: LineColor
    TColor AxisColor = clBlack;            // clNone: no axis
    TColor BackgroundColor = clNone;       // fill behind the bar, over the whole bar box
    TKLOpacity BackgroundOpacity = 50000;  // of the background, 0..100000
    TKLReportBarDirection BarDirection = klrbdRight;
    TKLStyleLength MaxWidth = 0;   // largest thickness of the bar; 0: no limit
    TKLStyleLength MaxLength = 0;  // largest length of the bar; 0: no limit
    TKLReportBarAxisPosition AxisPosition = klrbapAuto;
    bool LineUsesFillColor = true;  // the outline colour follows the fill colour
    bool Gradient = false;          // a gradient lightening toward the bar's tip
    bool FitWidth = true;           // as thick as the cell, not as the reserved box

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;
    // Size, grown to hold the largest bar (MaxWidth, MaxLength) with its margins.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the bar of the clamped value, negative bars from the axis the other way; nothing
    // without a value or a range. Design mode: a full bar's outline; icon mode: a full bar, filled. The
    // background is drawn in every mode.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // Background: no outline, an opaque fill of BackgroundColor. Otherwise the outline and fill of a
    // positive or negative bar.
    void SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, bool Background, bool Negative,
                        const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                        TKLReportDrawingMode Mode) const;
    // The ends of the bar's gradient (which runs from Color1 at the left or top): the full colour at the
    // axis end of the bar, the lighter tint at its tip.
    void GetGradientColors(TColor& Color1, TColor& Color2, bool Negative) const;

private:
    TColor BarFillColor(bool Negative) const;
};
