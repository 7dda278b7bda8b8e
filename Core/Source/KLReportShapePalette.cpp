// KLReportShapePalette.cpp — the palette's cells and its outcome rules.
#include "KLReportShapePalette.h"

#include <array>

namespace {
constexpr int Keep = -1;
constexpr double KeepAngle = -1;

// The order of the Add calls is the cell numbering: circle 0, ring 1, flags 2 to 4, polygons 5 to
// 9 and so on, ten to a row. Inserting a call shifts the index of the cells after it.
constexpr std::array<TKLShapePaletteCell, KLShapePaletteCellCount> MakeCells() {
    std::array<TKLShapePaletteCell, KLShapePaletteCellCount> C{};
    int I = 0;
    auto Add = [&](TKLReportShape S, int Points, int Middle, double Angle) {
        C[I++] = {S, Points, Middle, Angle};
    };
    constexpr int Counts[5] = {3, 4, 5, 6, 8};
    constexpr double Turns[8] = {0, 90, 180, 270, 45, 135, 225, 315};

    Add(klrshCircle, Keep, Keep, KeepAngle);
    Add(klrshRing, Keep, 50, KeepAngle);
    for (int P : {3, 4, 5}) Add(klrshFlag, P, 60, KeepAngle);
    for (int P : Counts) Add(klrshPolygon, P, Keep, KeepAngle);
    for (int P : Counts) Add(klrshStar, P, P == 3 ? 30 : Keep, KeepAngle);
    for (int P : Counts) Add(klrshBluntPointStar, P, Keep, KeepAngle);
    for (int P : Counts) Add(klrshRoughGear, P, Keep, KeepAngle);
    for (int P : Counts) Add(klrshStarInCircle, P, P == 3 ? 30 : Keep, KeepAngle);
    for (int P : Counts) Add(klrshStarInPolygon, P, P == 3 ? 20 : P == 4 ? 30 : Keep, KeepAngle);
    for (int P : Counts) Add(klrshPolygonInCircle, P, P == 8 ? 70 : Keep, KeepAngle);
    Add(klrshStopRect, Keep, Keep, 0);
    for (double A : {0.0, 45.0, 135.0}) Add(klrshNo, Keep, Keep, A);
    Add(klrshCheck, Keep, Keep, 135);
    for (double A : Turns) Add(klrshArrow1, Keep, Keep, A);
    for (double A : Turns) Add(klrshArrow2, Keep, Keep, A);
    for (double A : Turns) Add(klrshArrow2, Keep, 30, A);
    Add(klrshSquare, Keep, Keep, 0);
    for (TKLReportShape S :
         {klrshEmoticonSmile, klrshEmoticonLaugh, klrshEmoticonStraight, klrshEmoticonSad, klrshEmoticonShout,
          klrshEmoticonWink, klrshMan1, klrshWoman1, klrshMan2, klrshWoman2})
        Add(S, Keep, Keep, 0);
    // Cells is constexpr, so reaching this throw stops the build instead of raising at run time.
    // Too many Add calls fail as well, since writing past the array is not allowed in a constant
    // expression.
    return I == KLShapePaletteCellCount ? C : throw "the palette must have exactly 80 cells";
}

constexpr std::array<TKLShapePaletteCell, KLShapePaletteCellCount> Cells = MakeCells();
}  // namespace

const TKLShapePaletteCell& KLShapePaletteCell(int Index) {
    // A bad index raises std::out_of_range here (a negative one becomes a huge size_t), whereas
    // KLFillShapePaletteCell ignores it.
    return Cells.at(static_cast<size_t>(Index));
}

void KLFillShapePaletteCell(int Index, const TKLShapeGeometry& Kept, TKLReportShapeProperties& Props) {
    if (Index < 0 || Index >= KLShapePaletteCellCount) return;
    const TKLShapePaletteCell& C = Cells[static_cast<size_t>(Index)];
    Props.SetShape(C.Shape);
    Props.SetMiddlePercent(C.MiddlePercent >= 0 ? C.MiddlePercent : Kept.MiddlePercent);
    Props.SetPointCount(C.PointCount >= 0 ? C.PointCount : Kept.PointCount);
    // The threshold avoids comparing a double with -1 exactly; the fixed angles are 0 to 315, so
    // none of them falls below it.
    Props.SetStartAngle(C.Angle > -0.5 ? C.Angle : Kept.Angle);
}

// ---- outcome --------------------------------------------------------------------------------------

void TKLShapePaletteState::Activated(int64_t Now, bool LeftButtonDown) {
    FPopupTime = Now;
    // With the button still held FJustShown stays set, and LeftButtonReleased swallows the release
    // of the opening press.
    if (!LeftButtonDown) FJustShown = false;
}

TKLShapePaletteState::TAction TKLShapePaletteState::Deactivated(int64_t Now, int DoubleClickTime) {
    // The limit itself already closes: activated at 1000 with a time of 500, a loss at 1499 takes
    // the focus back and one at 1500 closes.
    if (Now - FPopupTime < DoubleClickTime) return paRefocus;
    if (!FSelected) FCancelled = true;
    return paClose;
}

TKLShapePaletteState::TAction TKLShapePaletteState::LeftButtonReleased(int Index) {
    if (FJustShown) {
        FJustShown = false;
        return paNone;
    }
    if (Index < 0 || Index >= KLShapePaletteCellCount) return paNone;
    FSelectedIndex = Index;
    FCancelled = false;
    FSelected = true;
    return paClose;
}

TKLShapePaletteState::TAction TKLShapePaletteState::Enter(int Index) {
    if (Index < 0 || Index >= KLShapePaletteCellCount) return paBeep;
    FSelectedIndex = Index;
    FSelected = true;
    return paClose;
}

TKLShapePaletteState::TAction TKLShapePaletteState::Escape() {
    // FSelected means that the outcome is decided, not that a cell was chosen. FSelectedIndex is
    // left alone, so Cancelled must be looked at before SelectedIndex.
    FSelected = true;
    FCancelled = true;
    return paClose;
}
