// KLReportValueVisualizer.h — cell-background visualizers: the base every kind derives from, the
// table's collection of them, and the services the kinds share (mapping a value into the range,
// fitting boxes, lengths to device pixels, the common pen and fill rules).
#pragma once
#include <memory>

#include "KLReportValueRange.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLColors.h"
#include "graphics/KLGraphicInterface.h"
#include "graphics/KLGraphics.h"
#include "kalamos/KLStyle.h"

class TCanvas;

// klrdmValue draws a value of a generated table; klrdmDesign the visualizer in a template, without a
// value (an outline of the full-size diagram, no fills); klrdmIcon a filled sample for a list entry.
enum TKLReportDrawingMode : int { klrdmValue, klrdmDesign, klrdmIcon };

// Ordinals of the horizontal and vertical placement of a visualizer in its cell.
constexpr int klrAlignLeftOrTop = 0;
constexpr int klrAlignCenter = 1;
constexpr int klrAlignRightOrBottom = 2;

// The most parts or shapes one visualizer draws in a cell; a stored count above it (a damaged
// document) draws nothing, so that painting stays bounded.
constexpr int KLRMaxVisualizerParts = 10000;

// Base of the visualizer kinds. Lengths are in the document style's units.
class TKLReportCustomValueVisualizer : public TKLReportCustomValueVisualizerBase {
    KL_DECLARE_CLASS(TKLReportCustomValueVisualizer, TKLReportCustomValueVisualizerBase)
public:
    explicit TKLReportCustomValueVisualizer(TCollection* Collection);

    TColor Color = 0xC68E63;     // main fill; clNone draws nothing with it
    TColor LineColor = clBlack;  // outline
    TKLStyleLength VMargin = 0;
    TKLStyleLength HMargin = 0;
    int VAlign = klrAlignCenter;  // 0 top, 1 centre, 2 bottom
    int HAlign = klrAlignCenter;  // 0 left, 1 centre, 2 right

    // From another visualizer copies the colours, margins and alignments, then (from any value range)
    // what the value-range base copies; never the id.
    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;

    // The box this visualizer wants inside a cell of the given size; the base wants all of it.
    virtual TSize GetContentSize(const TSize& Size, const TKLStyle* Style, int DocumentPixelsPerInch);
    // Draws Value into R on Canvas. Size is the box the table reserved for this visualizer; PSaD
    // describes the output device (nullptr on screen); ContextFlag is handed to the graphic interface
    // when the drawing context is opened and closed. The two flags come from the table's cell-background
    // hook and are handed on unread. The base raises EAbstractError.
    virtual void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant& Value,
                              const TKLStyle* Style, bool Flag1, bool Flag2, const TKLScreenAndDevice* PSaD,
                              int DocumentPixelsPerInch, TKLReportDrawingMode Mode, bool ContextFlag);
    // Converts every length property when the document changes units; kinds with more lengths call
    // this one and convert theirs.
    virtual void ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                         TKLStyleUnits NewUnits);

    // The range and Value as numbers. False, with nothing set, when a bound or Value is empty or null;
    // false, with the numbers set but V not clamped, when CheckRange is set and the range is not wider
    // than 1e-8. ZeroMin raises a negative minimum to 0. V is clamped into the range.
    bool GetMMV(long double& Min, long double& Max, long double& V, const Variant& Value, bool ZeroMin,
                bool CheckRange) const;
    // The largest box inside AvailWidth x AvailHeight whose physical width is ScaleX percent of its
    // physical height (ScaleX below 1 counts as 1); on a device with unequal resolutions the box is
    // measured in inches.
    static void EmbedSquare(int AvailWidth, int AvailHeight, int& Width, int& Height, int ScaleX,
                            const TKLScreenAndDevice* PSaD);
    // A Width x Height box placed in R by HAlign and VAlign (margins apply at the left/top and
    // right/bottom placements, not when centred); it may stick out of R.
    TRect GetVisualizerRect(const TRect& R, int Width, int Height, int HMargin, int VMargin) const;
    // A new drawing graphic interface; the caller frees it.
    static std::unique_ptr<TKLGraphicInterface> CreateGraphicInterface();
    // Value drawn into a new transparent bitmap of GetContentSize; a size beyond what a bitmap may hold
    // gives an empty bitmap.
    std::unique_ptr<TBitmap> MakeBitmap(const TSize& Size, const Variant& Value, const TKLStyle* Style,
                                        int DocumentPixelsPerInch);

    // Paints one owner-drawn list entry: the background (highlighted when Selected), a square icon of
    // the visualizer at the left or top of R, drawn in icon mode, and the name beside it. PixelsPerInch
    // is the list control's resolution.
    void DrawListItem(TCanvas& Canvas, const TRect& R, const TKLStyle* Style, bool Selected,
                      int PixelsPerInch);

    // ---- services for the kinds -----------------------------------------------------------------
    // A horizontal or vertical length in device pixels: on screen (PSaD nullptr) at
    // DocumentPixelsPerInch, else at the device's resolution. Twips and EMU that are not 0 never give 0.
    static int GetAsDevicePixelsX(const TKLStyle* Style, TKLStyleLength Value, const TKLScreenAndDevice* PSaD,
                                  int DocumentPixelsPerInch);
    static int GetAsDevicePixelsY(const TKLStyle* Style, TKLStyleLength Value, const TKLScreenAndDevice* PSaD,
                                  int DocumentPixelsPerInch);
    // A content size in screen pixels at PixelsPerInch.
    static int GetAsPixels(const TKLStyle* Style, TKLStyleLength Value, int PixelsPerInch);
    // One device pixel: a standard pixel at DocumentPixelsPerInch on screen, or on the device.
    static int OneDevicePixel(const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch);
    // The outline pen: inside frame, one device pixel wide, in OutlineColor; drawn only when the colour
    // is not clNone or Mode is klrdmDesign (where a missing colour becomes silver); otherwise cleared.
    static void SetOutlinePen(TKLGraphicInterface& GI, TKLGraphicContext* Context, TColor OutlineColor,
                              TKLReportDrawingMode Mode, const TKLScreenAndDevice* PSaD,
                              int DocumentPixelsPerInch);
    // True when SetOutlinePen draws an outline for this colour and mode.
    static bool HasOutline(TColor OutlineColor, TKLReportDrawingMode Mode);
    // A solid opaque fill in FillColor; no fill in design mode.
    static void SetSolidFill(TKLGraphicInterface& GI, TKLGraphicContext* Context, TColor FillColor,
                             TKLReportDrawingMode Mode);
    // The outline colour of kinds whose outline follows the fill: the fill itself with a gradient, the
    // fill at half luminance without; LineColor when there is no outline or no fill.
    static TColor LineColorFromFill(TColor LineColor, TColor FillColor, bool Gradient,
                                    TKLReportDrawingMode Mode);
    // The second colour of a gradient starting at FillColor.
    static TColor GradientEndColor(TColor FillColor);
    // Outline and fill of one look of a kind: SetOutlinePen with LineColor, or with the colour that
    // LineColorFromFill derives when LineUsesFillColor is set; then SetSolidFill with FillColor.
    static void SetLookPenAndFill(TKLGraphicInterface& GI, TKLGraphicContext* Context, TColor LineColor,
                                  TColor FillColor, bool Gradient, bool LineUsesFillColor,
                                  TKLReportDrawingMode Mode, const TKLScreenAndDevice* PSaD,
                                  int DocumentPixelsPerInch);
    // Size less a margin on both sides, at least 1 (computed without overflow).
    static int AvailableLength(int Size, int Margin);
    // The reserved box Size less the margins Hm and Vm (device pixels) on both sides, each side at least
    // 1, and no larger than MaxSize (converted to device pixels) when MaxSize is above 0.
    static TSize AvailableBox(const TSize& Size, int Hm, int Vm, TKLStyleLength MaxSize,
                              const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                              int DocumentPixelsPerInch);
    // A content size: each side clamped to 0..MaxInt, so that damaged lengths never give a negative box.
    static TSize ContentSize(int64_t Cx, int64_t Cy);
    // The square of Size's smaller side (at least 1), each side no larger than MaxSize plus the margins
    // when MaxSize is above 0; lengths in screen pixels.
    TSize SquareContentSize(const TSize& Size, TKLStyleLength MaxSize, const TKLStyle* Style,
                            int DocumentPixelsPerInch) const;

protected:
    // A key older versions wrote: when a stream holds it, one integer is read and dropped; it is never
    // written. Kinds declare theirs for their own colours.
    static void DefineLegacyKey(TFiler& Filer, const UnicodeString& Name);
};

// One drawing of a visualizer: a graphic interface of its own and a context opened on the canvas with
// ContextFlag, closed with the same flag and freed on every path.
class TKLVisualizerDrawing {
public:
    TKLVisualizerDrawing(TCanvas& Canvas, bool ContextFlag);
    ~TKLVisualizerDrawing();
    TKLVisualizerDrawing(const TKLVisualizerDrawing&) = delete;
    TKLVisualizerDrawing& operator=(const TKLVisualizerDrawing&) = delete;
    TKLGraphicInterface& GI() { return *FGI; }
    TKLGraphicContext* Context() const { return FContext; }

private:
    std::unique_ptr<TKLGraphicInterface> FGI;
    bool FContextFlag;
    TKLGraphicContext* FContext;
};

// The visualizers of a report table, of mixed kinds. Accepts only visualizers.
class TKLReportValueVisualizers : public TKLReportCustomValueVisualizerCollection {
    KL_DECLARE_CLASS(TKLReportValueVisualizers, TKLReportCustomValueVisualizerCollection)
public:
    explicit TKLReportValueVisualizers(TPersistent* Owner);

    TKLReportCustomValueVisualizer* Items(int Index) const;
    // Assigns Item into the existing visualizer at Index.
    void SetItem(int Index, const TKLReportCustomValueVisualizer& Item);
    // Moves a visualizer into this collection, out of any collection it was in; creates nothing.
    void Add(TKLReportCustomValueVisualizer* Item);
    // Takes a free-standing visualizer.
    TKLReportCustomValueVisualizer* Add(std::unique_ptr<TKLReportCustomValueVisualizer> Item);
    using TCollection::Add;
    // From another collection: new items of each source item's own class, assigned from it, with new
    // ids (AssignWithId keeps them). A source holding anything but visualizers raises EConvertError and
    // leaves this collection as it was.
    void Assign(const TPersistent& Source) override;
};
