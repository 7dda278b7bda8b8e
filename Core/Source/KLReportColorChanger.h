// KLReportColorChanger.h — colour scales: a two- or three-point colour and opacity gradient over a
// value range, by which report-table cells get their background colour, and the table's collection of
// them. The range and the id come from the value-range base (KLReportValueRange.h).
#pragma once
#include "KLReportValueRange.h"
#include "graphics/KLColors.h"
#include "graphics/KLGraphics.h"

class TCanvas;
class TKLGraphicInterface;

// A key older versions wrote: when a stream holds it, one integer is read and dropped; it is never
// written. Rules, cross-tab settings, cells and colour scales declare theirs with it.
void KLReportDefineLegacyIntKey(TFiler& Filer, const UnicodeString& Name);

class TKLReportColorChangerItem : public TKLReportCustomValueVisualizerBase {
    KL_DECLARE_CLASS(TKLReportColorChangerItem, TKLReportCustomValueVisualizerBase)
public:
    // Collection may be null for a free-standing working copy.
    explicit TKLReportColorChangerItem(TCollection* Collection);

    TColor ColorBegin = 0x7BBE63;   // at the minimum
    TColor ColorMiddle = 0x84EBFF;  // at the middle point; clNone makes a two-point scale
    TColor ColorEnd = 0x6B69F8;     // at the maximum
    TKLOpacity OpacityBegin = 100000;
    TKLOpacity OpacityMiddle = 100000;
    TKLOpacity OpacityEnd = 100000;

    // Position of the middle point in percent of the range, 0..100.
    float PercentMiddle() const { return FPercentMiddle; }
    // Clamps to 0..100; a value that is not a number becomes 0.
    void SetPercentMiddle(float Value);

    // From another colour scale copies the colours, opacities, middle point and what the value-range
    // base copies; from any other value range only the base settings. Never the id.
    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;

    // The colour and opacity for Value. False, leaving both unchanged, when Value or a bound is null
    // (an empty value is not null and passes).
    bool GetColor(const Variant& Value, TColor& Color, TKLOpacity& Opacity) const;
    // The colour and opacity at the relative position F of the range (clamped to 0..1).
    void DoGetColor(float F, TColor& Color, TKLOpacity& Opacity) const;

    // Paints the scale into R as one vertical line per pixel column, translucent colours blended over
    // BackColor.
    void DrawGradient(TCanvas& Canvas, const TRect& R, TColor BackColor,
                      TKLGraphicInterface& GraphicInterface) const;
    // An owner-drawn list entry: the background, the name on the first line, the gradient below.
    // Control is the list that draws (unused: there are no style services to ask).
    void DrawListItem(TCanvas& Canvas, const TRect& R, bool Selected, const TObject* Control = nullptr) const;

private:
    float FPercentMiddle = 50.0f;
};

// The colour scales of a report table; owner = the table (null for free-standing copies).
class TKLReportColorChangers : public TKLReportCustomValueVisualizerCollection {
    KL_DECLARE_CLASS(TKLReportColorChangers, TKLReportCustomValueVisualizerCollection)
public:
    explicit TKLReportColorChangers(TPersistent* Owner);

    TKLReportColorChangerItem* Add();
    TKLReportColorChangerItem* GetItem(int Index) const;
    TKLReportColorChangerItem* Items(int Index) const { return GetItem(Index); }
    // Copies Item into the scale at Index.
    void SetItem(int Index, const TKLReportColorChangerItem& Item);
};
