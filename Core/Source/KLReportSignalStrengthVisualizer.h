// KLReportSignalStrengthVisualizer.h — the signal-strength visualizer: a row of parts of rising height,
// as a phone shows its reception, of which a share proportional to the value is drawn filled and the
// rest empty. The parts are separate bars or slices of one right-angled wedge.
#pragma once
#include "KLReportValueVisualizer.h"

enum TKLReportSignalStrengthStyle : int { klrsssBars, klrsssWedges };

class TKLReportSignalStrengthVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TKLReportSignalStrengthVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;

    TColor ColorEmpty = clNone;        // fill of the empty parts (Color is the filled ones')
    TColor LineColorEmpty = clSilver;  // outline of the empty parts (LineColor is the filled ones')
    TKLStyleLength Spacing = 1;        // horizontal gap between parts
    TKLStyleLength MaxSize = 0;        // largest width and height of the figure; 0: no limit
    int PartsCount = 4;
    bool Gradient = true;           // parts filled with a gradient from a lighter tint at the top
    bool LineUsesFillColor = true;  // the outline colour follows the fill colour
    TKLReportSignalStrengthStyle DisplayStyle = klrsssWedges;
    TKLOpacity OpacityEmpty = 50000;  // of the empty parts' fill

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;
    // The square of the cell's smaller side, limited by MaxSize with the margins.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the value's share of the parts filled, the rest empty (not drawn at all when the empty
    // look has neither outline nor fill); nothing without a value or a range. Design mode: all outlines,
    // half in the filled look's colour; icon mode: half filled. Counts below 1 or above
    // KLRMaxVisualizerParts, and parts narrower than a pixel, draw nothing.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // Outline and fill of the filled look (Empty false) or of the empty look.
    void SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, bool Empty,
                        const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                        TKLReportDrawingMode Mode) const;
};
