// KLReportColoredShapeVisualizer.h — the coloured-shape visualizer: one shape per cell whose colour and
// rotation follow the cell's value through a list of conditions.
#pragma once
#include <memory>

#include "KLReportCustomShapeVisualizer.h"

// One condition: when the value (or its percentage of the range) reaches Value, the shape takes Color
// and turns by DeltaAngle more.
class TKLConditionalShapePropertiesItem : public TCollectionItem {
    KL_DECLARE_CLASS(TKLConditionalShapePropertiesItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;

    TColor Color = clWhite;
    Variant Value;          // the threshold; empty at first
    double DeltaAngle = 0;  // degrees, stored when its magnitude exceeds 1e-8

    // From another condition copies Color, Value and DeltaAngle; any other source raises EConvertError.
    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;
};

// The conditions of a coloured-shape visualizer.
class TKLConditionalShapePropertiesCollection : public TCollection {
    KL_DECLARE_CLASS(TKLConditionalShapePropertiesCollection, TCollection)
public:
    // The visualizer the list is made for; no reference to it is kept.
    explicit TKLConditionalShapePropertiesCollection(TKLReportCustomValueVisualizer* Visualizer = nullptr);

    TKLConditionalShapePropertiesItem* Add();
    TKLConditionalShapePropertiesItem* GetItem(int Index) const;
    // Assigns Item into the condition at Index.
    void SetItem(int Index, const TKLConditionalShapePropertiesItem& Item);
    // The index of the first condition whose value equals Value as floats (texts without regard to
    // case), or -1.
    int FindByValue(const Variant& Value) const;
    // Puts the conditions in ascending order of their values; values that cannot be compared count as
    // equal.
    void Sort();
};

class TKLReportColoredShapeVisualizer : public TKLReportCustomShapeVisualizer {
    KL_DECLARE_CLASS(TKLReportColoredShapeVisualizer, TKLReportCustomShapeVisualizer)
public:
    explicit TKLReportColoredShapeVisualizer(TCollection* Collection);
    ~TKLReportColoredShapeVisualizer() override;

    // The conditions; owned.
    TKLConditionalShapePropertiesCollection& ConditionalShapeProperties() const { return *FConditions; }
    // Copies Value's conditions into the owned list.
    void SetConditionalShapeProperties(const TKLConditionalShapePropertiesCollection& Value);

    bool AbsoluteValues = false;  // conditions compare the value itself, not its percentage of the range
    TKLStyleLength MaxSize = 0;   // largest width and height of the shape's box; 0: no limit

    void Assign(const TPersistent& Source) override;
    // Size limited by MaxSize with the margins, then fitted to the shape's proportions.
    TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch) override;
    // Value mode: the shape in the colour and at the angle of the condition the value meets (searched
    // from the last condition down), else in Color at the shape's angle; nothing without a value or a
    // range. Design mode: the outline at the shape's angle, unfilled; icon mode: filled with Color. A
    // ShapeScaleX below 1 is set to 1.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                      const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                      int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag) override;
    void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                 TKLStyleUnits NewUnits) override;

    // The colour and angle for the clamped value V of the range Min..Max.
    void ChooseColorAndAngle(long double Min, long double Max, long double V, TColor& ShapeColor,
                             double& Angle) const;
    // Outline and fill for one shape of ShapeColor.
    void SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, TColor ShapeColor,
                        const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                        TKLReportDrawingMode Mode) const;

private:
    std::unique_ptr<TKLConditionalShapePropertiesCollection> FConditions;
};
