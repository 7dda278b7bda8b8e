// The report table cell dialog played as a user plays it: the picker, the name, adding, editing and
// deleting colour scales and diagrams through their own dialogs, the texts by message id, and what OK
// then writes into the table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include "CellTestSupport.h"
#include "KLReportCellFrm.h"
#include "KLReportColorChangerFrm.h"
#include "KLReportValueVisualizerFrm.h"
#include "PseudoLanguage.h"
#include "kalamosactions/KLAStrings.h"
#include "rtl/KLExceptions.h"
#include "kalamosactions/ui/KLAList.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// Passes no control panel, so the form is built at its default zoom; the zoom test passes a panel
// in the second position instead. The test owns the form through the returned pointer and uses it
// again after ShowModal, for Apply.
std::unique_ptr<TfrmKLReportCell> MakeDialog() {
    return std::unique_ptr<TfrmKLReportCell>(CreateForm<TfrmKLReportCell>(nullptr, nullptr, false));
}

// Pending events run first, so that a layout or repaint still in the queue reaches the picture.
// The folder is created because saving an image doesn't create it. The result of save is not
// checked, so a picture that can't be written doesn't fail the test.
void SaveShot(TControl& Control, const char* Name) {
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    KLGrab(Control).save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name));
}

// Neither EditCell nor Select has been called on the table, so Init has no cell to load and
// returns false. The tests that need Init to succeed call one of the two first.
TEST(CellDialog, WithoutAnEditedOrSelectedCellInitFails) {
    TCellTestEditor E;
    auto Form = MakeDialog();
    EXPECT_FALSE(Form->Init(&E.Editor, E.Table, nullptr, nullptr));
}

TEST(CellDialog, ThePickerIsHiddenWithoutTablesAndFilledWithThem) {
    TCellTestProvider Provider;
    struct {
        const char* What;
        TKLReportDataProvider* Provider;
        bool Shown;
    } Cases[] = {{"no provider", nullptr, false}, {"two tables", &Provider, true}};
    // Each round builds a new editor and a new dialog, so nothing carries over from the case
    // without a provider to the case with one.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TCellTestEditor E;
        E.Table->EditCell(0, 0);
        auto Form = MakeDialog();
        ASSERT_TRUE(Form->Init(&E.Editor, E.Table, C.Provider, nullptr));
        EXPECT_EQ(Form->panHelperDataQuery->Visible(), C.Shown);
        EXPECT_EQ(Form->spltDataQuery->Visible(), C.Shown);
        // Without a provider the lists have nothing to show, so only the visibility counts.
        if (!C.Shown) continue;
        EXPECT_EQ(GetXBoxItemIndex(Form->lstTablesDataQuery), 0);
        // Text ends every entry with a line break, the last one too, so this string means exactly
        // two fields. They belong to the first table, which Init has already selected.
        EXPECT_EQ(GetXBoxItems(Form->lstFieldsDataQuery)->Text(), u"OrderNo\r\nTotal\r\n");
        EXPECT_EQ(GetXBoxItemIndex(Form->lstFieldsDataQuery), 0);
    }
}

// A provider that fails while the dialog fills its picker costs the picker, not the cell's settings:
// the dialog still shows them, so that OK cannot overwrite them with empty ones.
TEST(CellDialog, AFailingProviderHidesThePickerAndTheCellIsStillShown) {
    // Only the table list fails. The exception has to be caught inside Init, as the test calls
    // Init without a handler of its own.
    struct TFailing : TCellTestProvider {
        void GetTableList(TStrings&) override { throw EKalamosError(u"no connection"); }
    } Provider;
    TCellTestEditor E;
    E.Cell(0, 1).SetDataQuery(u"Orders");
    E.Cell(0, 1).SetName(u"o");
    E.Table->EditCell(0, 1);
    auto Form = MakeDialog();
    // Init still reports success: the failure hides the picker, but the dialog stays usable.
    ASSERT_TRUE(Form->Init(&E.Editor, E.Table, &Provider, nullptr));
    EXPECT_FALSE(Form->panHelperDataQuery->Visible());
    EXPECT_EQ(Form->memoDataQuery->Text(), u"Orders");
    EXPECT_EQ(Form->txtName->Text(), u"o");
    Form->Apply(&E.Editor, *E.Table);
    // The dump reads query, name and two positions, where -1 stands for no colour scale or no
    // diagram. Applying the untouched dialog must give back what the cell held before.
    EXPECT_EQ(CellDump(E.Cell(0, 1)), "Orders|o|-1|-1");
}

// The user edits the query with the picker, names the cell, adds a colour scale and a bar, and
// confirms: the cell gets all of it, the table gets the scale and the bar, in one undo step.
TEST(CellDialog, WhatTheUserDoesIsAppliedAsOneUndoStep) {
    TCellTestProvider Provider;
    TCellTestEditor E;
    E.Cell(1, 1).SetDataQuery(u"select ");
    E.Table->EditCell(1, 1);
    // Setting up the cell must not count, so that the single undo step expected at the end can
    // come only from Apply.
    E.Editor.ClearUndo();
    auto Form = MakeDialog();
    ASSERT_TRUE(Form->Init(&E.Editor, E.Table, &Provider, nullptr));

    // The handlers must be registered before ShowModal, which blocks until the dialog closes. They
    // are listed in the order in which the dialogs open: the cell dialog, then the ones its
    // buttons bring up.
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportCell>([&](TfrmKLReportCell& F) {
        EXPECT_EQ(F.memoDataQuery->Text(), u"select ");
        // "select " has seven characters, so position 7 is the end of the text. The two inserts
        // then append there: "select " + "Products" + "Name".
        F.memoDataQuery->SetSelStart(7);
        UserSelectIndex(*F.lstTablesDataQuery, 1);
        // Choosing another table refills the field list; the second table has the single field
        // Name.
        EXPECT_EQ(GetXBoxItems(F.lstFieldsDataQuery)->Text(), u"Name\r\n");
        UserDoubleClickIndex(*F.lstTablesDataQuery, 1);  // inserts the table's name at the caret
        UserClick(*F.btnInsertFieldInDataQuery);
        EXPECT_EQ(F.memoDataQuery->Text(), u"select ProductsName");
        EXPECT_EQ(F.Widget()->focusWidget(), F.memoDataQuery->Widget());  // the query takes the focus
        UserSetText(*F.txtName, u"item");
        UserSelectTab(*F.pcMain, 1);
        EXPECT_FALSE(F.btnEditColorChanger->Enabled());
        // The click returns only after the nested dialog has been closed by its own handler, so
        // the next lines already see the result.
        UserClick(*F.btnAddColorChanger);  // the scale dialog below: OK
        // Entry 0 means no scale, so the first scale makes two entries and is selected as entry 1.
        // An entry's number is thus the scale's position in the collection plus one.
        EXPECT_EQ(GetXBoxItemCount(F.cmbColorScale), 2);
        EXPECT_EQ(GetXBoxItemIndex(F.cmbColorScale), 1);
        EXPECT_TRUE(F.btnEditColorChanger->Enabled());
        EXPECT_TRUE(F.btnDeleteColorChanger->Enabled());
        UserClick(*F.btnAddVis);  // the kind chooser and the diagram dialog below
        EXPECT_EQ(GetXBoxItemIndex(F.cmbVisualizer), 1);
        UserPickColor(*F.cmbHighlight, clRed);
        SaveShot(F, "cell-dialog-visualization.png");
        UserSelectTab(*F.pcMain, 0);
        SaveShot(F, "cell-dialog-data-query.png");
        ClickOk(F);
    });
    Dialogs.Expect<TfrmKLColorChanger>([](TfrmKLColorChanger& F) {
        UserSetText(*F.Main.txtValueString, u"Total");
        UserSetText(*F.Main.txtName, u"Heat");
        ClickOk(F);
    });
    Dialogs.Expect<TfrmKLList>([](TfrmKLList& F) {
        EXPECT_EQ(F.Caption(), u"Choose Diagram Type");
        EXPECT_EQ(F.HelpContext, 95600);
        EXPECT_EQ(F.Items().Count(), KLReportVisualizerKindCount);
        EXPECT_EQ(F.Items().Strings(0), u"Data bars");
        // The first kind is preselected, so OK alone chooses data bars.
        EXPECT_EQ(F.ItemIndex(), 0);
        ClickOk(F);
    });
    Dialogs.Expect<TfrmKLValueVisualizer>([](TfrmKLValueVisualizer& F) {
        UserSetText(*F.Main.txtValueString, u"Total");
        UserSetText(*F.Main.txtName, u"Bar");
        ClickOk(F);
    });
    // Closing with OK only ends the dialog; the table is written by the separate Apply call.
    ASSERT_EQ(Form->ShowModal(), mrOk);
    Form->Apply(&E.Editor, *E.Table);

    // Entry 1 in both combo boxes becomes position 0 in the table's collections, hence 0|0.
    EXPECT_EQ(CellDump(E.Cell(1, 1)), "select ProductsName|item|0|0");
    EXPECT_EQ(E.Cell(1, 1).GetHighlightColor(), clRed);
    EXPECT_EQ(E.Table->BackgroundColorChangers().GetItem(0)->Name, u"Heat");
    EXPECT_EQ(E.Table->BackgroundVisualizers().Items(0)->Name, u"Bar");
    EXPECT_EQ(E.Editor.UndoCount(), 1);
    // One undo must take back the query, the name, the scale and the bar together, so both
    // collections are empty again.
    ASSERT_TRUE(E.Editor.Undo());
    EXPECT_EQ(CellDump(E.Cell(1, 1)), "select ||-1|-1");
    EXPECT_EQ(E.Table->BackgroundColorChangers().Count(), 0);
    EXPECT_EQ(E.Table->BackgroundVisualizers().Count(), 0);
}

// Cancelled sub-dialogs add nothing; delete moves the choice up; cancelling the whole dialog leaves the
// table as it was, without an undo step.
TEST(CellDialog, CancelledAddsAndACancelledDialogChangeNothing) {
    TCellTestEditor E;
    E.Table->BackgroundColorChangers().Add()->Name = u"one";
    E.Table->BackgroundColorChangers().Add()->Name = u"two";
    // The cell refers to its scale by id, not by position. The second scale is at position 1 and
    // shows up below as entry 2.
    E.Cell(0, 0).SetColorChangerId(E.Table->BackgroundColorChangers().GetItem(1)->GetId());
    // A selected cell serves Init as well as an edited one does.
    E.Table->Select(0, 0, 0, 0);
    E.Editor.ClearUndo();
    auto Form = MakeDialog();
    ASSERT_TRUE(Form->Init(&E.Editor, E.Table, nullptr, nullptr));

    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportCell>([&](TfrmKLReportCell& F) {
        UserSelectTab(*F.pcMain, 1);
        EXPECT_EQ(GetXBoxItemIndex(F.cmbColorScale), 2);
        UserSelectIndex(*F.cmbColorScale, 0);
        EXPECT_FALSE(F.btnEditColorChanger->Enabled());
        UserSelectIndex(*F.cmbColorScale, 2);
        EXPECT_TRUE(F.btnEditColorChanger->Enabled());
        UserClick(*F.btnAddColorChanger);  // cancelled
        // The empty entry plus "one" and "two" make three; a cancelled add changes neither the
        // count nor the choice.
        EXPECT_EQ(GetXBoxItemCount(F.cmbColorScale), 3);
        EXPECT_EQ(GetXBoxItemIndex(F.cmbColorScale), 2);
        UserClick(*F.btnAddVis);  // kind chooser cancelled
        // The second click gets past the kind chooser, so the cancel is tested at both stages of
        // adding a diagram.
        UserClick(*F.btnAddVis);  // diagram dialog cancelled
        EXPECT_EQ(GetXBoxItemCount(F.cmbVisualizer), 1);
        // Settings holds what the dialog is working on, so this checks that no half-added diagram
        // stays behind the combo box.
        EXPECT_EQ(F.Settings().Visualizers().Count(), 0);
        UserClick(*F.btnEditColorChanger);  // edited, cancelled
        // Deleting entry 2 selects entry 1, and deleting that one selects entry 0, where there is
        // nothing left to edit or delete.
        UserClick(*F.btnDeleteColorChanger);
        EXPECT_EQ(GetXBoxItemCount(F.cmbColorScale), 2);
        EXPECT_EQ(GetXBoxItemIndex(F.cmbColorScale), 1);
        UserClick(*F.btnDeleteColorChanger);
        EXPECT_EQ(GetXBoxItemIndex(F.cmbColorScale), 0);
        EXPECT_FALSE(F.btnEditColorChanger->Enabled());
        EXPECT_FALSE(F.btnDeleteColorChanger->Enabled());
        ClickCancel(F);
    });
    Dialogs.Expect<TfrmKLColorChanger>([](TfrmKLColorChanger& F) { ClickCancel(F); });
    Dialogs.Expect<TfrmKLList>([](TfrmKLList& F) { ClickCancel(F); });
    Dialogs.Expect<TfrmKLList>([](TfrmKLList& F) {
        // The kind's constant serves directly as its position in the list.
        UserSelectIndex(*F.lstItems, klklGauge);
        ClickOk(F);
    });
    Dialogs.Expect<TfrmKLValueVisualizer>([](TfrmKLValueVisualizer& F) { ClickCancel(F); });
    Dialogs.Expect<TfrmKLColorChanger>([](TfrmKLColorChanger& F) {
        UserSetText(*F.Main.txtName, u"changed");
        ClickCancel(F);
    });
    // Apply is not called after a cancel. Both scales were deleted in the dialog, yet the table
    // still has them, so the dialog must work on its own copy.
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    EXPECT_EQ(E.Table->BackgroundColorChangers().Count(), 2);
    EXPECT_EQ(E.Table->BackgroundColorChangers().GetItem(1)->Name, u"two");
    EXPECT_EQ(E.Cell(0, 0).GetColorChangerIndex(), 1);
    EXPECT_EQ(E.Editor.UndoCount(), 0);
}

// The natural size puts the buttons below the pages; a larger window stretches the pages, the query
// and the lists with the same margins.
TEST(CellDialog, ResizingKeepsTheMargins) {
    auto Form = MakeDialog();
    Form->Show();
    for (int Width : {560, 760}) {
        SCOPED_TRACE(Width);
        // The product is taken before the division, giving heights of 420 and 570; 3 / 4 on its
        // own would be 0 in integers.
        Form->SetBounds(Form->Left(), Form->Top(), Width, Width * 3 / 4);
        // Lets the resize take effect before the positions are measured.
        QApplication::processEvents();
        int W = 0, H = 0;
        ASSERT_TRUE(Form->GetMyClientSize(W, H));
        EXPECT_EQ(W, Form->ClientWidth());
        EXPECT_EQ(H, Form->ClientHeight());
        const TRect Pages = Form->pcMain->BoundsRect();
        EXPECT_EQ(Form->btnCancel->BoundsRect().Right, Pages.Right);
        // The gap between the pages and the buttons equals the gap above the pages.
        EXPECT_EQ(Form->btnOk->Top(), Pages.Bottom + Pages.Top);
        TControl& Memo = *Form->memoDataQuery;
        // The left margin is the measure for the right and the bottom one, so the query has to
        // stretch in both directions.
        EXPECT_EQ(Memo.Parent()->ClientWidth() - Memo.BoundsRect().Right, Memo.Left());
        EXPECT_EQ(Memo.Parent()->ClientHeight() - Memo.BoundsRect().Bottom, Memo.Left());
        EXPECT_EQ(Form->tsVis->ClientWidth() - Form->btnAddVis->BoundsRect().Right,
                  Form->btnAddColorChanger->Top());
    }
    SaveShot(*Form, "cell-dialog-large.png");
}

// A diagram of a kind the diagram dialog does not know (a program's own) cannot be edited: the user is
// told, and the diagram stays as it was.
class TForeignDiagram : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TForeignDiagram, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    // Draws nothing; the test needs only an object of a class that the dialog doesn't recognise.
    void DisplayValue(TCanvas&, const TRect&, const TSize&, const Variant&, const TKLStyle*, bool, bool,
                      const TKLScreenAndDevice*, int, TKLReportDrawingMode, bool) override {}
};
KL_IMPLEMENT_CLASS(TForeignDiagram, TKLReportCustomValueVisualizer) {}

TEST(CellDialog, ADiagramOfAnUnknownKindCannotBeEdited) {
    TCellTestEditor E;
    // The collection takes ownership. Foreign only observes the object and is kept to compare
    // addresses after Apply.
    auto* Foreign = static_cast<TKLReportCustomValueVisualizer*>(
        E.Table->BackgroundVisualizers().Add(std::make_unique<TForeignDiagram>(nullptr)));
    Foreign->Name = u"mine";
    E.Cell(0, 0).SetVisualizerId(Foreign->GetId());
    E.Table->EditCell(0, 0);
    auto Form = MakeDialog();
    ASSERT_TRUE(Form->Init(&E.Editor, E.Table, nullptr, nullptr));
    TKLMessageBoxScript Boxes;
    // The click on Edit must bring up this message. No diagram dialog is scripted, because none
    // may open.
    Boxes.Expect(MB_ICONERROR, IDOK, u"Cannot edit this type of visualizer");
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportCell>([](TfrmKLReportCell& F) {
        UserSelectTab(*F.pcMain, 1);
        UserClick(*F.btnEditVis);
        EXPECT_EQ(GetXBoxItemIndex(F.cmbVisualizer), 1);
        ClickOk(F);
    });
    ASSERT_EQ(Form->ShowModal(), mrOk);
    Form->Apply(&E.Editor, *E.Table);
    ASSERT_EQ(E.Table->BackgroundVisualizers().Count(), 1);
    // Compares addresses, not contents: an equal copy put in its place would fail here.
    EXPECT_EQ(E.Table->BackgroundVisualizers().Items(0), Foreign);  // not even replaced
    EXPECT_EQ(E.Cell(0, 0).GetVisualizerIndex(), 0);
}

// At 150 % the dialog, its margins and the drawn entries grow alike.
TEST(CellDialog, ZoomScalesTheEntriesWithTheDialog) {
    // Declared before the form, so it is destroyed after it. The zoom is set before the form is
    // created, because the sizes are checked without any later call that could rescale them.
    TKLAControlPanel Panel(nullptr);
    Panel.SetDialogZoomPercent(150);
    std::unique_ptr<TfrmKLReportCell> Form(CreateForm<TfrmKLReportCell>(nullptr, &Panel, false));
    // All sizes are one and a half times those at 100 %: 75 from 50, 12 from 8, 660 from 440.
    EXPECT_EQ(Form->cmbColorScale->ItemHeight(), 75);
    EXPECT_EQ(Form->cmbVisualizer->ItemHeight(), 75);
    EXPECT_EQ(Form->pcMain->Left(), 12);
    EXPECT_EQ(Form->ClientWidth(), 840);  // 560 at 100 %, not pushed out by the smallest size
    EXPECT_EQ(Form->ClientHeight(), 660);
    EXPECT_EQ(Form->Constraints().MinWidth, 600);
    Form->Show();
    UserSelectTab(*Form->pcMain, 1);
    SaveShot(*Form, "cell-dialog-zoom-150.png");
}

TEST(CellDialog, EveryTextComesFromItsMessageId) {
    // Must exist before the form is created, because the captions are already set by then; Init is
    // never called here.
    TKLPseudoLanguage Pseudo;
    auto Form = MakeDialog();
    EXPECT_EQ(Form->Caption(), PseudoText(qnm_cell_Title));
    struct {
        TControl* Control;
        TQNMessageID Id;
    } Captions[] = {
        {Form->lblTablesDataQuery, qnm_dq_Tables},
        {Form->lblFieldsDataQuery, qnm_dq_Fields},
        {Form->lblDataQuery, qnm_dq_DataQuery},
        {Form->tsDataquery, qnm_rp_TabDataQuery},
        {Form->lblName, qnm_cell_CellName},
        {Form->tsVis, qnm_cell_TabVis},
        {Form->lblColorScale, qnm_cell_ColorScale},
        {Form->lblVis, qnm_cell_Diagram},
        {Form->lblHighlightColor, qnm_cell_HighlightColor},
        {Form->btnAddColorChanger, qnm_cell_Add1},
        {Form->btnEditColorChanger, qnm_cell_Edit1},
        {Form->btnDeleteColorChanger, qnm_cell_Delete1},
        {Form->btnAddVis, qnm_cell_Add2},
        {Form->btnEditVis, qnm_cell_Edit2},
        {Form->btnDeleteVis, qnm_cell_Delete2},
    };
    // The id is added to the message because the loop reports the same source line for every
    // control.
    for (const auto& C : Captions) EXPECT_EQ(C.Control->Caption(), PseudoText(C.Id)) << "message id " << C.Id;
    EXPECT_EQ(Form->btnInsertTableInDataQuery->Hint(), PseudoText(qnm_dq_TableInsertH));
    EXPECT_EQ(Form->btnInsertFieldInDataQuery->Hint(), PseudoText(qnm_dq_FieldInsertH));
    // OK and Cancel take their texts from another table, by number, so they are compared with that
    // and not with the pseudo language.
    EXPECT_EQ(Form->btnOk->Caption(), KLA_GetSAsIs(324, nullptr));
    EXPECT_EQ(Form->btnCancel->Caption(), KLA_GetSAsIs(325, nullptr));
    EXPECT_EQ(Form->HelpContext, 95000);
}

}  // namespace
