// KLReportShapePalette.h — the ready-made shapes of the insert-shape palette, and the rules by which the
// palette decides its outcome from the keys, clicks and activations it sees.
//
// The palette is a grid of 10 x 8 cells, numbered row by row (index = row x 10 + column). Each cell
// holds a shape kind and the geometry it gives that kind; a geometry field of -1 keeps the value of the
// shape being inserted, so that the palette shows the inserting action's own point count, middle
// percent and rotation where a cell does not fix them. Together the cells show all 26 shape kinds.
#pragma once
#include <cstdint>

#include "KLReportShapes.h"

constexpr int KLShapePaletteColCount = 10;
constexpr int KLShapePaletteRowCount = 8;
constexpr int KLShapePaletteCellCount = 80;

struct TKLShapePaletteCell {
    TKLReportShape Shape;
    int PointCount;     // -1: keep
    int MiddlePercent;  // -1: keep
    double Angle;       // degrees; not greater than -0.5: keep
};

// Cell Index, 0 <= Index < KLShapePaletteCellCount.
const TKLShapePaletteCell& KLShapePaletteCell(int Index);

// The geometry a palette keeps where a cell says "keep": the inserted shape's own.
struct TKLShapeGeometry {
    int PointCount = 5;
    int MiddlePercent = 50;
    double Angle = 0;
};

// Writes cell Index's kind and geometry into Props (kind, middle percent, point count, angle, in this
// order), the kept fields from Kept. Nothing happens for an index outside the cells.
void KLFillShapePaletteCell(int Index, const TKLShapeGeometry& Kept, TKLReportShapeProperties& Props);

// The outcome rules of the palette window. The window reports what happens to it; the answers say what
// it must do. Times are milliseconds of one clock.
class TKLShapePaletteState {
public:
    enum TAction { paNone, paClose, paBeep, paRefocus };

    // The window became active. LeftButtonDown: a mouse press that opened it is still held, and its
    // release must not choose a cell.
    void Activated(int64_t Now, bool LeftButtonDown);
    // The window lost the activation: within DoubleClickTime of activation it takes the focus back;
    // later it closes, cancelled unless a key or click decided already.
    TAction Deactivated(int64_t Now, int DoubleClickTime);
    // A press of the left button inside the window: a later release belongs to a press made here.
    void LeftButtonPressed() { FJustShown = false; }
    // The left button released over cell Index (-1: over no cell).
    TAction LeftButtonReleased(int Index);
    // Enter on cell Index; beeps for an index outside the cells.
    TAction Enter(int Index);
    TAction Escape();

    bool JustShown() const { return FJustShown; }
    bool Decided() const { return FSelected; }
    bool Cancelled() const { return FCancelled; }
    int SelectedIndex() const { return FSelectedIndex; }  // -1: none

private:
    int64_t FPopupTime = 0;
    bool FJustShown = true;
    bool FSelected = false;
    bool FCancelled = false;
    int FSelectedIndex = -1;
};
