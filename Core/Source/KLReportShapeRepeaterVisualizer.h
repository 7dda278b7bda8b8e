// KLReportShapeRepeaterVisualizer.h — the shape-repeater visualizer: a block of RowCount x ColCount equal
// shapes, of which a share proportional to the value is drawn filled and the rest empty, like a rating
// of stars.
#pragma once
#include "KLReportBarVisualizer.h"
#include "KLReportCustomShapeVisualizer.h"

class TKLReportShapeRepeaterVisualizer : public TKLReportCustomShapeVisualizer {
    KL_DECLARE_CLASS(TKLReportShapeRepeaterVisualizer, TKLReportCustomShapeVisualizer)
public:
    // Color becomes the filled shapes' yellow.
    explicit TKLReportShapeRepeaterVisualizer(TCollection* Collection);

    TColor ColorEmpty = clSilver;     // fill of the empty shapes
    TColor LineColorEmpty = clBlack;  // outline of the empty shapes (LineColor is the filled ones')
    TColor BackgroundColor = clNone;  // fill of the rectangle behind the block
    int RowCount = 1;
    int ColCount = 5;
    TKLReportBarDirection Direction = klrbdRight;  // the order in which shapes are filled
    TKLStyleLength Spacing = 1;                    // gap between neighbouring shapes
    TKLStyleLength Padding = 1;                    // gap between the background's edge and the shapes
    TKLStyleLength MaxShapeSize = 0;               // largest width and height of one shape; 0: no limit
    TKLOpacity OpacityEmpty = 50000;               // of the empty shapes' fill
    TKLOpacity BackgroundOpacity = 100000;

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;
    // The block of shapes that fits Size with the margins (padding not counted); (0, 0) for counts below
    // 1 or above KLRMaxVisualizerParts shapes.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the value's share of the shapes filled, the rest empty (not drawn at all when the empty
    // look has neither outline nor fill); nothing without a value or a range. Design mode: all outlines,
    // half of them in the filled look's colour; icon mode: half filled. The background in every mode.
    // Counts below 1 or above KLRMaxVisualizerParts shapes draw nothing.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // Outline and fill of the filled look (Empty false) or of the empty look.
    void SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, bool Empty,
                        const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                        TKLReportDrawingMode Mode) const;
    // The row and column of the shape filled at position Index of the fill order.
    void GetCellOfIndex(int Index, int& Row, int& Col) const;

private:
    // RowCount x ColCount, or 0 when a count is below 1 or the product exceeds KLRMaxVisualizerParts.
    int ShapeCount() const;
};
