// The insert-shape action: its defaults, direct insertion with units and undo, the palette's life
// (a choice, a replaced palette, the editor or the action going away), and the unit conversions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "KLReportShapeAction.h"
#include "KLReportShapeInsertFrm.h"
#include "KLReportShapeItem.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/KLAControlPanel.h"
#include "vcl/KLSystemServices.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// Runs several rounds because handling one event can post another, as when a palette closes and is
// then freed.
void ProcessEvents() {
    for (int I = 0; I < 3; ++I) QApplication::processEvents();
}

// An editor with one empty paragraph, its document in Units.
std::unique_ptr<TCustomKalamosEdit> MakeEditor(TKLStyleUnits Units = klstuPixels) {
    auto E = std::make_unique<TCustomKalamosEdit>(nullptr);
    // The units are set while the document is still empty, so no length stored earlier needs
    // converting.
    E->GetKLStyle().SetUnits(Units);
    E->GetKLData().AddNL(u"", 0, 0);
    // Start and end are the same position in item 0, which gives a caret in the empty paragraph
    // with nothing selected.
    E->SetSelectionBounds(0, 0, 0, 0);
    return E;
}

// Lists the shapes in document order and skips other items, such as the text paragraph. The
// pointers are borrowed from the document, so call this again after an insertion or an undo
// instead of keeping an old result.
std::vector<TKLShapeItemInfo*> Shapes(TCustomKalamosEdit& E) {
    std::vector<TKLShapeItemInfo*> Result;
    for (int I = 0; I < E.GetKLData().ItemCount(); ++I)
        if (auto* S = dynamic_cast<TKLShapeItemInfo*>(E.GetKLData().GetItem(I))) Result.push_back(S);
    return Result;
}

TEST(InsertShapeAction, ANewActionHasTheDefaultLook) {
    TklrActionInsertShape A(nullptr);
    EXPECT_EQ(A.ShapeProperties().Shape(), klrshCircle);
    EXPECT_EQ(A.ShapeProperties().PointCount(), 5);
    EXPECT_EQ(A.ShapeProperties().MiddlePercent(), 50);
    EXPECT_EQ(A.ShapeProperties().StartAngle(), 0);
    // TColor keeps blue in the high byte, so this is red 0x63, green 0x8E, blue 0xC6.
    EXPECT_EQ(A.Color, TColor(0xC68E63));
    EXPECT_EQ(A.StartColor, clWhite);
    EXPECT_EQ(A.LineColor, clBlack);
    EXPECT_EQ(A.LineWidth, 1);
    EXPECT_FALSE(A.LineUsesFillColor);
    EXPECT_EQ(A.GradientType, klgtNone);
    EXPECT_TRUE(A.EqualSides);
    EXPECT_EQ(A.BackgroundColor, clNone);
    EXPECT_EQ(A.BackgroundOpacity, 100000);
    EXPECT_EQ(A.Opacity, 100000);
    EXPECT_EQ(A.Width, 48);
    EXPECT_EQ(A.Height, 48);
    EXPECT_EQ(A.Spacing + A.BorderWidth + A.OuterHSpacing + A.OuterVSpacing, 0);
    EXPECT_EQ(A.BorderColor, clBlack);
    EXPECT_TRUE(A.UserInterface);
    EXPECT_EQ(A.Caption(), u"S&hape");
}

TEST(InsertShapeAction, WithoutThePaletteItInsertsAtOnceInTheDocumentsUnitsAsOneUndoStep) {
    auto E = MakeEditor(klstuTwips);
    TklrActionInsertShape A(nullptr);
    // With this off, ExecuteTarget() goes straight to the insertion and no palette has to be
    // answered.
    A.UserInterface = false;
    A.Spacing = 2;
    A.ShapeProperties().SetShape(klrshStar);
    A.ExecuteTarget(E.get());
    auto S = Shapes(*E);
    ASSERT_EQ(S.size(), 1u);
    // The action's lengths are in pixels and the document's in twips, 15 to a pixel at 96 dpi: 48
    // * 15 = 720, the line width 1 * 15 = 15 and the spacing 2 * 15 = 30.
    EXPECT_EQ(S[0]->Width, 720);
    EXPECT_EQ(S[0]->Height, 720);
    EXPECT_EQ(S[0]->LineWidth, 15);
    EXPECT_EQ(S[0]->Spacing, 30);
    EXPECT_EQ(S[0]->ShapeProperties().Shape(), klrshStar);
    // The item that S points to leaves the document here, so the next check searches the document
    // again instead of reading S.
    EXPECT_TRUE(E->Undo());
    EXPECT_TRUE(Shapes(*E).empty());
}

struct TPaletteRun : ::testing::Test {
    // Members are destroyed in reverse order, so the action goes before the editor it works on.
    // Both are held by pointer so that a test can free either of them early.
    std::unique_ptr<TCustomKalamosEdit> E = MakeEditor();
    std::unique_ptr<TklrActionInsertShape> A = std::make_unique<TklrActionInsertShape>(nullptr);
    // Returns a borrowed pointer, null when no palette opened. After a choice or a cancel it must
    // not be used once events have run; ask InsertShapeDialog() again.
    TfrmKLShapeInsert* Open() {
        A->ShowInsertDialog(E.get(), TRect(50, 50, 80, 70));
        return A->InsertShapeDialog();
    }
    // Chooses the way a keyboard user does: move to the cell, then press Enter. The cell's index
    // is Row * 10 + Col, so column 0 of row 1 is cell 10. Callers run ProcessEvents() before they
    // look at the document.
    static void Choose(TfrmKLShapeInsert& P, int Col, int Row) {
        P.grid->SetCurrentCell(Col, Row);
        unsigned short Enter = VK_RETURN;
        P.gridKeyDown(Enter);
    }
};

TEST_F(TPaletteRun, ChoosingACellInsertsItsShapeWithTheActionsFrame) {
    // The four lengths are all different, so two fields swapped on the way to the item would be
    // noticed.
    A->Spacing = 3;
    A->BorderWidth = 2;
    A->OuterHSpacing = 4;
    A->OuterVSpacing = 5;
    A->BackgroundColor = clYellow;
    int Focused = 0;
    E->FocusWindow = [&Focused] { ++Focused; };
    TfrmKLShapeInsert* P = Open();
    ASSERT_TRUE(P);
    EXPECT_EQ(P->Item->Spacing, 0);  // the palette draws without the frame
    Choose(*P, 0, 1);                // cell 10: a three-point star
    ProcessEvents();
    EXPECT_FALSE(A->InsertShapeDialog());
    EXPECT_EQ(Focused, 1);  // the editor's window has the focus back
    auto S = Shapes(*E);
    ASSERT_EQ(S.size(), 1u);
    EXPECT_EQ(S[0]->ShapeProperties().Shape(), klrshStar);
    EXPECT_EQ(S[0]->ShapeProperties().PointCount(), 3);
    // The 30 comes from the chosen cell; the action's own default is 50.
    EXPECT_EQ(S[0]->ShapeProperties().MiddlePercent(), 30);
    // The editor works in pixels, MakeEditor()'s default, so the action's lengths arrive
    // unchanged.
    EXPECT_EQ(S[0]->Spacing, 3);
    EXPECT_EQ(S[0]->BorderWidth, 2);
    EXPECT_EQ(S[0]->HSpacing, 4);
    EXPECT_EQ(S[0]->VSpacing, 5);
    EXPECT_EQ(S[0]->BackgroundColor, clYellow);
    EXPECT_TRUE(E->Undo());  // one step takes it out again
    EXPECT_TRUE(Shapes(*E).empty());
}

TEST_F(TPaletteRun, ClosingWithoutAChoiceInsertsNothing) {
    struct TCase {
        const char* Name;
        std::function<void(TPaletteRun&, TfrmKLShapeInsert&)> Close;
    } Cases[] = {
        {"Escape",
         [](TPaletteRun&, TfrmKLShapeInsert& P) {
             unsigned short Key = VK_ESCAPE;
             P.gridKeyDown(Key);
         }},
        {"a click elsewhere, late",
         [](TPaletteRun&, TfrmKLShapeInsert& P) {
             // Activation starts the clock that the two deactivations are measured against: the
             // first comes at once and leaves the palette open, the second comes after the wait
             // and closes it.
             P.FormActivate();
             P.FormDeactivate();  // within the double-click time: kept open
             EXPECT_TRUE(P.Showing());
             // The extra 50 ms put the second deactivation clearly past the limit.
             QTest::qWait(GetDoubleClickTime() + 50);
             P.FormDeactivate();
         }},
        {"a second execution", [](TPaletteRun& T, TfrmKLShapeInsert&) { EXPECT_TRUE(T.Open()); }},
    };
    // The cases share one editor and one action, and their order matters: the second execution
    // comes last because the palette it leaves open is used after the loop.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TfrmKLShapeInsert* P = Open();
        ASSERT_TRUE(P);
        // P may be gone after this call, since a second execution replaces the palette, so the
        // code below does not touch it.
        C.Close(*this, *P);
        ProcessEvents();
        EXPECT_TRUE(Shapes(*E).empty());
    }
    // The palette of the second execution still works.
    ASSERT_TRUE(A->InsertShapeDialog());
    Choose(*A->InsertShapeDialog(), 0, 0);
    ProcessEvents();
    EXPECT_EQ(Shapes(*E).size(), 1u);
}

TEST_F(TPaletteRun, TheEditorGoingAwayDiscardsTheChoice) {
    TfrmKLShapeInsert* P = Open();
    // The target disappears while the palette is open. The choice that follows must still close
    // the palette although there is no document left to insert into.
    E.reset();
    Choose(*P, 1, 0);
    ProcessEvents();
    EXPECT_FALSE(A->InsertShapeDialog());
}

TEST_F(TPaletteRun, TheActionGoingAwayClosesItsPalette) {
    TfrmKLShapeInsert* P = Open();
    ASSERT_TRUE(P);
    // P is used once more on the next line, so freeing the action must not delete the palette's
    // window on the spot; after the events have run, P is off limits.
    A.reset();
    P->grid->Repaint();  // must not draw with the freed prototype
    ProcessEvents();
    EXPECT_TRUE(Shapes(*E).empty());
}

TEST(InsertShapeAction, ADisabledActionOpensNoPalette) {
    struct TCase {
        const char* Name;
        std::function<void(TCustomKalamosEdit&, TKLAControlPanel&, TklrActionInsertShape&)> Disable;
    } Cases[] = {
        {"a read-only document", [](auto& E, auto&, auto&) { E.ReadOnly = true; }},
        {"no objects may be inserted", [](auto&, auto& P, auto&) { P.ActionsCanInsertObjects = false; }},
        {"a plain-text editor", [](auto&, auto& P, auto&) { P.DocumentMode = kladmPlainText; }},
        {"the action disabled by the program", [](auto&, auto&, auto& A) { A.SelfDisabled = true; }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Editor, panel and action are new in each pass, so one case's way of disabling cannot
        // leak into the next.
        auto E = MakeEditor();
        TKLAControlPanel Panel(nullptr);
        TklrActionInsertShape A(nullptr);
        A.SetControlPanel(&Panel);
        // Establishes that the action is enabled beforehand, so the false result at the end comes
        // from C.Disable() and not from the setup.
        A.UpdateTarget(E.get());
        EXPECT_TRUE(A.Enabled());
        C.Disable(*E, Panel, A);
        // UpdateTarget() is not called again after the change, so ShowInsertDialog() has to check
        // the conditions itself. The cast picks the overload that takes a control rather than a
        // rectangle.
        A.ShowInsertDialog(E.get(), static_cast<TControl*>(nullptr));
        EXPECT_FALSE(A.InsertShapeDialog());
        EXPECT_FALSE(A.Enabled());
    }
}

// The palette opens below the control that fired the action, or below the rectangle the control panel
// gives for another component (a menu item).
TEST(InsertShapeAction, ThePaletteOpensNextToWhatFiredTheAction) {
    // A fixed, roomy work area keeps the palette from being shifted to fit the screen. At 43
    // pixels a cell it is about 430 by 344, which fits from both expected corners.
    KLSetScreenWorkAreaOverride(TRect(0, 0, 1600, 1200));
    auto E = MakeEditor();
    TKLAControlPanel Panel(nullptr);
    Panel.OnGetActionControlCoords = [](const TKLAControlPanel&, const TBasicAction*) {
        return TRect(300, 300, 340, 320);
    };
    TklrActionInsertShape A(nullptr);
    A.SetControlPanel(&Panel);
    TForm Host(nullptr);
    // Keeps the form where SetBounds() puts it.
    Host.Position = poDesigned;
    Host.SetBounds(200, 100, 300, 200);
    auto* Button = new TButton(&Host);
    Button->SetParent(&Host);
    Button->SetBounds(10, 20, 80, 24);
    Host.Show();
    // The host has to be on screen before the button's position is converted to screen coordinates
    // below.
    ProcessEvents();
    A.SetActionComponent(Button);
    A.ExecuteTarget(E.get());
    ASSERT_TRUE(A.InsertShapeDialog());
    // The button's bottom-left corner, where the palette's top-left corner should be.
    const TPoint Corner = Button->ClientToScreen(TPoint(0, Button->Height()));
    EXPECT_EQ(A.InsertShapeDialog()->Left(), Corner.X);
    EXPECT_EQ(A.InsertShapeDialog()->Top(), Corner.Y);

    // A plain component has no place on the screen, so the action has to ask the panel. Of the
    // rectangle 300, 300, 340, 320 it uses the left edge, 300, and the bottom edge, 320.
    TComponent MenuItem(nullptr);
    A.SetActionComponent(&MenuItem);
    // The first palette is still open at this point; this execution replaces it.
    A.ExecuteTarget(E.get());
    ASSERT_TRUE(A.InsertShapeDialog());
    EXPECT_EQ(A.InsertShapeDialog()->Left(), 300);
    EXPECT_EQ(A.InsertShapeDialog()->Top(), 320);
    // MenuItem is declared after A and is destroyed first, so the action lets go of it here.
    A.SetActionComponent(nullptr);
    // The empty rectangle lifts the override, so later tests get the real work area again.
    KLSetScreenWorkAreaOverride(TRect());
}

// Program units from pixels to twips: every length, the line width too.
TEST(InsertShapeAction, ChangingTheProgramUnitsConvertsEveryLength) {
    TklrActionInsertShape A(nullptr);
    A.Spacing = 2;
    // This changes the action's own fields, untouched defaults included: the line width of 1
    // becomes 15 although the test never set it.
    A.ConvertToDifferentUnits(klstuPixels, klstuTwips);
    EXPECT_EQ(A.Width, 720);
    EXPECT_EQ(A.Height, 720);
    EXPECT_EQ(A.Spacing, 30);
    EXPECT_EQ(A.LineWidth, 15);
}

TEST(InsertShapeAction, TheLookGoesIntoAnItemAndComesBack) {
    TKLStyle Twips;
    // Despite the variable's name the style is in EMU, 9525 to a pixel at 96 dpi (914400 / 96).
    Twips.SetUnits(klstuEMU);
    TKLShapeItemInfo Item;
    Item.ShapeProperties().SetShape(klrshArrow2);
    Item.ShapeProperties().SetStartAngle(45);
    Item.Color = clRed;
    Item.GradientType = klgtHorizontal;
    Item.Opacity = 40000;
    // Whole multiples of 9525 survive the trip through the action's pixels without rounding:
    // 285750 becomes 30 and then 285750 again.
    Item.Width = 9525 * 30;
    Item.Height = 9525 * 20;
    Item.LineWidth = 9525 * 2;
    Item.BorderWidth = 9525;
    Item.HSpacing = 9525 * 3;
    Item.BorderColor = clBlue;
    TklrActionInsertShape A(nullptr);
    A.AssignFromItem(Item, Twips);
    EXPECT_EQ(A.Width, 30);
    EXPECT_EQ(A.LineWidth, 2);
    // A new item, so the values compared below can only have come through the action.
    TKLShapeItemInfo Back;
    A.AssignToItem(Back, Twips);
    EXPECT_EQ(Back.ShapeProperties().Shape(), klrshArrow2);
    EXPECT_EQ(Back.ShapeProperties().StartAngle(), 45);
    EXPECT_EQ(Back.Color, clRed);
    EXPECT_EQ(Back.GradientType, klgtHorizontal);
    EXPECT_EQ(Back.Opacity, 40000);
    for (auto [Got, Want] : {std::pair{Back.Width, Item.Width},
                             {Back.Height, Item.Height},
                             {Back.LineWidth, Item.LineWidth},
                             {Back.BorderWidth, Item.BorderWidth},
                             {Back.HSpacing, Item.HSpacing}})
        EXPECT_EQ(Got, Want);
    EXPECT_EQ(Back.BorderColor, clBlue);
}

TEST(InsertShapeAction, TheCallerControlIsClearedWhenItIsFreed) {
    TklrActionInsertShape A(nullptr);
    // Created on the heap so that it can be freed while the action still exists; the action refers
    // to the control but does not own it.
    auto* Host = new TForm(nullptr);
    A.SetCallerControl(Host);
    EXPECT_EQ(A.CallerControl(), Host);
    delete Host;
    EXPECT_EQ(A.CallerControl(), nullptr);
}

}  // namespace
