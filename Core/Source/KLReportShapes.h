// KLReportShapes.h — the shape kinds, the settings object that describes one shape, and the single
// renderer every shape of the library is drawn with.
//
// The renderer only produces geometry: the caller sets the pen and the fill (brush, gradient, opacity)
// on the graphic interface before the call. Input it cannot draw draws nothing or less; it never raises.
#pragma once
#include <cstdint>

#include "graphics/KLGraphics.h"
#include "rtl/KLPersistent.h"

class TCanvas;
class TKLGraphicInterface;
class TKLGraphicContext;

// The shape kinds. Names and order are stored data: properties stream the kind by name, the shape item
// stores its ordinal, and palettes list the kinds in this order.
enum TKLReportShape : int {
    klrshCircle,
    klrshPolygon,
    klrshStar,
    klrshRoughGear,
    klrshBluntPointStar,
    klrshArrow1,
    klrshArrow2,
    klrshRing,
    klrshPolygonInCircle,
    klrshStarInCircle,
    klrshStarInPolygon,
    klrshSquare,
    klrshStopRect,
    klrshNo,
    klrshCheck,
    klrshEmoticonSmile,
    klrshEmoticonLaugh,
    klrshEmoticonStraight,
    klrshEmoticonSad,
    klrshEmoticonShout,
    klrshEmoticonWink,
    klrshFlag,
    klrshMan1,
    klrshWoman1,
    klrshMan2,
    klrshWoman2
};
constexpr int KLRShapeCount = 26;

// The largest point count the renderer draws; a greater count (from a damaged or hostile document) is
// treated like a count below 3, so that drawing never allocates without bound.
constexpr int KLRMaxShapePointCount = 10000;

// True when Ordinal names one of the shape kinds; ordinals read from storage are checked with it.
bool KLRIsValidShape(int Ordinal);

// Narrows X to single precision and rounds it to the nearest integer, halves to the even neighbour;
// saturates at the 32-bit range and gives 0 for NaN. The rounding all drawing coordinates use.
int KLRRnd(double X);

// Draws one shape into Rect through GraphicInterface on Context (a drawing context the caller opened on
// its canvas with the same graphic interface), with the caller's pen and fill. MiddlePercent is the inner
// size in percent of the outer size (clamped to 0..100), PointCount the corners, points or flag form,
// StartAngle the rotation in degrees clockwise from twelve o'clock.
void DrawShape(TKLGraphicInterface* GraphicInterface, TKLGraphicContext* Context, TKLReportShape Shape,
               const TRect& Rect, int MiddlePercent, int PointCount, double StartAngle);

// Fills an owner-drawn list entry's background (the highlight colour when Selected, else the window
// colour) with a clear pen, and sets the canvas font colour to match.
void KLRPaintListEntryBackground(TCanvas& Canvas, const TRect& Rect, bool Selected);

// Paints one owner-drawn list entry of a shape palette or a shape list: the background (highlighted
// when Selected), a square icon of the shape and, when Caption is not empty, the caption to its right.
// PixelsPerInch is the list control's resolution; the icon's pen is one standard pixel at it.
void DrawShapeItem(TCanvas& Canvas, TKLReportShape Shape, const UnicodeString& Caption, const TRect& Rect,
                   int MiddlePercent, int PointCount, double StartAngle, TColor LineColor, TColor FillColor,
                   bool Selected, int PixelsPerInch);

// The settings of one shape. The setters store any value (a negative or huge middle percent, a point
// count below 3, any angle); the renderer copes with them.
class TKLReportShapeProperties : public TPersistent {
    KL_DECLARE_CLASS(TKLReportShapeProperties, TPersistent)
public:
    TKLReportShapeProperties() = default;

    TKLReportShape Shape() const { return FShape; }
    int PointCount() const { return FPointCount; }
    int MiddlePercent() const { return FMiddlePercent; }
    double StartAngle() const { return FStartAngle; }
    // Each setter stores a value that differs from the stored one (angles by exact comparison, a NaN
    // always differs) and then calls PropChanged once.
    void SetShape(TKLReportShape Value);
    void SetPointCount(int Value);
    void SetMiddlePercent(int Value);
    void SetStartAngle(double Value);
    // The angle is stored only when its magnitude exceeds 1e-8.
    bool StoreStartAngle() const;

    // From another shape's settings, through the setters in the order PointCount, MiddlePercent,
    // StartAngle, Shape; any other source raises the platform's conversion error.
    void Assign(const TPersistent& Source) override;

protected:
    // Called after a setter has changed a value; owners that repaint override it.
    virtual void PropChanged() {}

private:
    int FMiddlePercent = 50;
    int FPointCount = 5;
    double FStartAngle = 0;
    TKLReportShape FShape = klrshCircle;
};
