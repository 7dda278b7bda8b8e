// The shape palette: its cells, the rules that decide its outcome, and the window (cell size, keys,
// pointer, closing by itself).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <set>

#include "KLReportShapeInsertFrm.h"
#include "KLReportShapeItem.h"
#include "kalamos/KLStyle.h"
#include "vcl/KLSystemServices.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
using TState = TKLShapePaletteState;

void ProcessEvents() {
    // The palette frees itself during event processing, so tests look at Destroyed after these
    // rounds and read the palette's results before them.
    for (int I = 0; I < 3; ++I) QApplication::processEvents();
}

TEST(ShapePaletteCells, EveryShapeKindIsOffered) {
    std::set<int> Kinds;
    // The set drops repeats: many cells show the same kind with other points or angles, and what
    // remains is the number of distinct kinds.
    for (int I = 0; I < KLShapePaletteCellCount; ++I) Kinds.insert(KLShapePaletteCell(I).Shape);
    EXPECT_EQ(Kinds.size(), size_t(KLRShapeCount));
}

// Cells fix some of the geometry; the rest is the inserted shape's own (here 7 points, 40 %, 12.5°).
TEST(ShapePaletteCells, FillingACellSetsItsGeometryAndKeepsTheRest) {
    // An expected value of 7, 40 or 12.5 can be one carried over from Kept. Cell 5, for example,
    // fixes 3 points and leaves the middle and the angle alone, while cell 43 fixes just the
    // angle, at 135.
    struct TCase {
        int Index;
        TKLReportShape Shape;
        int Points, Middle;
        double Angle;
    } Cases[] = {
        {0, klrshCircle, 7, 40, 12.5},
        {1, klrshRing, 7, 50, 12.5},
        {2, klrshFlag, 3, 60, 12.5},
        {5, klrshPolygon, 3, 40, 12.5},
        {10, klrshStar, 3, 30, 12.5},
        {11, klrshStar, 4, 40, 12.5},
        {30, klrshStarInPolygon, 3, 20, 12.5},
        {31, klrshStarInPolygon, 4, 30, 12.5},
        {39, klrshPolygonInCircle, 8, 70, 12.5},
        {40, klrshStopRect, 7, 40, 0},
        {43, klrshNo, 7, 40, 135},
        {44, klrshCheck, 7, 40, 135},
        {52, klrshArrow1, 7, 40, 315},
        {60, klrshArrow2, 7, 40, 315},
        {61, klrshArrow2, 7, 30, 0},
        {69, klrshSquare, 7, 40, 0},
        {75, klrshEmoticonWink, 7, 40, 0},
        {79, klrshWoman2, 7, 40, 0},
    };
    const TKLShapeGeometry Kept{7, 40, 12.5};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Index);
        TKLReportShapeProperties P;
        KLFillShapePaletteCell(C.Index, Kept, P);
        EXPECT_EQ(P.Shape(), C.Shape);
        EXPECT_EQ(P.PointCount(), C.Points);
        EXPECT_EQ(P.MiddlePercent(), C.Middle);
        EXPECT_DOUBLE_EQ(P.StartAngle(), C.Angle);
    }
    TKLReportShapeProperties Untouched;
    // Valid indexes run from 0 to 79. Outside them nothing is written, not even the kept geometry:
    // the count stays at a new object's 5 instead of becoming 7.
    KLFillShapePaletteCell(80, Kept, Untouched);
    KLFillShapePaletteCell(-1, Kept, Untouched);
    EXPECT_EQ(Untouched.PointCount(), 5);
}

TEST(ShapePaletteRules, ThePressThatOpenedThePaletteDoesNotChoose) {
    TState S;
    // The second argument says that the left button was down when the palette opened. Its release,
    // here over cell 4, is swallowed once; the next release, over cell 7, is a real click.
    S.Activated(1000, true);
    EXPECT_EQ(S.LeftButtonReleased(4), TState::paNone);
    EXPECT_FALSE(S.Decided());
    EXPECT_EQ(S.LeftButtonReleased(7), TState::paClose);
    EXPECT_EQ(S.SelectedIndex(), 7);
    EXPECT_FALSE(S.Cancelled());

    TState Free;  // opened without a held press: the first click chooses
    Free.Activated(1000, false);
    EXPECT_EQ(Free.LeftButtonReleased(3), TState::paClose);
    EXPECT_EQ(Free.SelectedIndex(), 3);
}

TEST(ShapePaletteRules, DeactivationRefocusesAtFirstAndCancelsLater) {
    TState S;
    S.Activated(1000, false);
    // 200 ms after activation, within the limit of 400, the palette asks for the focus back.
    EXPECT_EQ(S.Deactivated(1200, 400), TState::paRefocus);
    EXPECT_FALSE(S.Cancelled());
    // 1400 - 1000 = 400: reaching the limit already counts as late. The time runs from the
    // activation, not from the refocus at 1200, which would give 200 and keep the palette open.
    EXPECT_EQ(S.Deactivated(1400, 400), TState::paClose);
    EXPECT_TRUE(S.Cancelled());

    TState Chosen;  // a choice made before the deactivation stands
    Chosen.Activated(0, false);
    // Decides before the focus is lost, so the deactivation at 5000, far past the limit, closes
    // the palette without turning the choice into a cancel.
    Chosen.Enter(12);
    EXPECT_EQ(Chosen.Deactivated(5000, 400), TState::paClose);
    EXPECT_FALSE(Chosen.Cancelled());
    EXPECT_EQ(Chosen.SelectedIndex(), 12);
}

TEST(ShapePaletteRules, KeysChooseCancelOrBeep) {
    TState S;
    // One past the last cell: the beep leaves the state undecided, so the same object can still
    // accept cell 79 next.
    EXPECT_EQ(S.Enter(80), TState::paBeep);
    EXPECT_FALSE(S.Decided());
    EXPECT_EQ(S.Enter(79), TState::paClose);
    EXPECT_EQ(S.SelectedIndex(), 79);

    TState Esc;
    Esc.Activated(0, false);
    EXPECT_EQ(Esc.Escape(), TState::paClose);
    EXPECT_TRUE(Esc.Cancelled());
    // A cancelled palette reports -1, so an index of 0 or more means a real choice.
    EXPECT_EQ(Esc.SelectedIndex(), -1);
}

// ---- the window -----------------------------------------------------------------------------------

struct TPaletteFixture : ::testing::Test {
    // Init() receives the addresses of Style and Item, so both belong to the fixture and outlive
    // the palette.
    TKLStyle Style;
    TKLShapeItemInfo Item;
    TfrmKLShapeInsert* Palette = nullptr;
    bool Destroyed = false;
    void Open(int Zoom = 100) {
        // Background and spacing get values that Init() should clear, and 6 points differ from the
        // default of 5, which shows later whether a cell replaced them.
        Item.BackgroundColor = clYellow;
        Item.Spacing = 5;
        Item.ShapeProperties().SetPointCount(6);
        Palette = CreateForm<TfrmKLShapeInsert>(nullptr);
        // Hooked up before the palette can be shown or closed, so its self-destruction is never
        // missed.
        Palette->OnDestroy = [this](TObject&) { Destroyed = true; };
        Palette->Init(&Item, &Style, Zoom);
    }
    void TearDown() override {
        // A palette that has closed may have freed itself already, and deleting it again would be
        // a double free.
        if (!Destroyed) delete Palette;
    }
};

TEST_F(TPaletteFixture, InitClearsTheFrameAndSizesTheCellsByTheZoom) {
    Open(200);
    // Init() changes the caller's item itself, not a copy.
    EXPECT_EQ(Item.BackgroundColor, clNone);
    EXPECT_EQ(Item.Spacing, 0);
    // A cell is 43 pixels at 100 %, so 86 at 200 %. Ten columns give 860 and eight rows 688.
    EXPECT_EQ(Palette->grid->DefaultColWidth(), 86);
    EXPECT_EQ(Palette->ClientWidth(), 860);
    EXPECT_EQ(Palette->ClientHeight(), 688);
}

TEST_F(TPaletteFixture, ThePointerHighlightsAndEnterChoosesTheHighlightedCell) {
    Open();
    Palette->PopupAt(TRect(100, 100, 140, 120));
    ProcessEvents();
    // x = 139 lies in column 3 (129 to 171) and y = 53 in row 1 (43 to 85).
    Palette->gridMouseMove(3 * 43 + 10, 1 * 43 + 10);  // cell 13
    EXPECT_EQ(Palette->grid->Col(), 3);
    EXPECT_EQ(Palette->grid->Row(), 1);
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    // Taken before Enter, while the window still exists.
    KLGrab(*Palette).save(QStringLiteral(KL_TEST_SHOTS "/shape_palette.png"));
    unsigned short Enter = VK_RETURN;
    Palette->gridKeyDown(Enter);
    ProcessEvents();
    ASSERT_TRUE(Destroyed);  // the palette freed itself
}

TEST_F(TPaletteFixture, PrepareItemWritesTheChosenCellKeepingTheItemsGeometry) {
    Open();
    Palette->grid->SetCurrentCell(2, 1);
    unsigned short Enter = VK_RETURN;
    Palette->gridKeyDown(Enter);  // cell 12: a 5-point star, middle kept
    EXPECT_FALSE(Palette->Cancelled());
    // Overwrites the shape after the choice, so the star found below must have been written by
    // PrepareItem().
    Item.ShapeProperties().SetShape(klrshCircle);
    // Has to come before ProcessEvents(), which may free the palette.
    EXPECT_TRUE(Palette->PrepareItem());
    EXPECT_EQ(Item.ShapeProperties().Shape(), klrshStar);
    // The cell's 5 replaces the 6 points set in Open(), while the middle of 50 is the item's own.
    EXPECT_EQ(Item.ShapeProperties().PointCount(), 5);
    EXPECT_EQ(Item.ShapeProperties().MiddlePercent(), 50);
    ProcessEvents();
}

TEST_F(TPaletteFixture, EscapeAfterAHighlightCancels) {
    Open();
    Palette->PopupAtMouse();
    // Moving the pointer highlights cell 0 but does not choose it, so Escape still leaves
    // PrepareItem() nothing to write.
    Palette->gridMouseMove(10, 10);
    unsigned short Escape = VK_ESCAPE;
    Palette->gridKeyDown(Escape);
    EXPECT_TRUE(Palette->Cancelled());
    EXPECT_FALSE(Palette->PrepareItem());
    ProcessEvents();
    EXPECT_TRUE(Destroyed);
}

TEST_F(TPaletteFixture, AtTheMousePointerThePaletteStaysInsideTheScreen) {
    KLSetScreenWorkAreaOverride(TRect(0, 0, 800, 600));
    Open();
    QCursor::setPos(790, 590);
    // Confirms that the pointer really moved; otherwise the bounds below could hold without the
    // palette having been shifted.
    ASSERT_EQ(QCursor::pos(), QPoint(790, 590));
    // Placed with its corner at 790, 590, a palette of about 430 by 344 would reach far beyond 800
    // by 600, so it has to be moved back.
    Palette->PopupAtMouse();
    EXPECT_LE(Palette->Left() + Palette->Width(), 800);
    EXPECT_LE(Palette->Top() + Palette->Height(), 600);
    KLSetScreenWorkAreaOverride(TRect());
}

TEST_F(TPaletteFixture, APaletteOpenedFromAStayOnTopFormStaysOnTop) {
    Open();
    TForm Host(nullptr);
    Host.StayOnTop = true;
    auto* Button = new TButton(&Host);
    Button->SetParent(&Host);
    // The button has no such setting of its own; the palette takes it from the form the button
    // sits on.
    Palette->PopupAtControl(*Button);
    EXPECT_TRUE(Palette->StayOnTop);
}

}  // namespace
