// The "Cell Background Diagram" dialog: the pages of each kind, the preview painted by the diagram
// itself, the frame's range, name, margins and position, the conditions of the coloured shape, and
// the texts.
#include <functional>
#include <memory>

#include "KLReportValueVisualizerFrm.h"
#include "PseudoLanguage.h"
#include "VizDialogTestSupport.h"
#include "kalamos/KLControl.h"

namespace {
// A document with a 2 x 2 report table whose first cell is the edited one.
struct TTemplate {
    // Owns the document. Table below is only a borrowed pointer into it, so it stays valid as long
    // as this object does.
    TCustomKalamos Control{nullptr};
    TKLReportTableItemInfo* Table = nullptr;
    TTemplate() {
        auto T = std::make_unique<TKLReportTableItemInfo>(2, 2, &Control.GetKLData());
        // InsertItemAt takes ownership of the new table and answers the stored item, which is cast
        // back to its own type. Inserting at ItemCount appends it.
        Table = static_cast<TKLReportTableItemInfo*>(
            Control.GetKLData().InsertItemAt(Control.GetKLData().ItemCount(), std::move(T)));
    }
    TKLReportTableCellData& Cell() const { return *Table->GetReportCells(0, 0); }
    template <class T>
    T& Add() {
        // The collection owns the new diagram and answers it by its base type; the cast is exact
        // because a T has just been made. The reference is good while the table keeps the diagram.
        auto& V = static_cast<T&>(
            *Table->BackgroundVisualizers().Add(std::make_unique<T>(&Table->BackgroundVisualizers())));
        // The answer is dropped: the id is asked for once here, before a test notes Id() to
        // compare it after the dialog.
        V.GetId();
        return V;
    }
};

std::unique_ptr<TfrmKLValueVisualizer> MakeDialog() {
    // The form has no owner to delete it, so the unique_ptr does, at the end of the test.
    return std::unique_ptr<TfrmKLValueVisualizer>(CreateForm<TfrmKLValueVisualizer>(nullptr, nullptr, true));
}

// Shows the dialog, plays it with Play and, on OK, writes the result into Visualizer.
void PlayDialog(TfrmKLValueVisualizer& F, TKLReportCustomValueVisualizer& Visualizer,
                std::function<void(TfrmKLValueVisualizer&)> Play) {
    // The script has to be set up before ShowModal, which does not come back until the form is
    // closed. Play runs in between, so it must end with a click on OK or Cancel.
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLValueVisualizer>(std::move(Play));
    // After Cancel nothing is written by this helper, so a test can check that the diagram kept
    // its values.
    if (F.ShowModal() == mrOk) F.GetResult(Visualizer);
}

// Steps a spin edit to Target with the keys (Page Up and Down step ten times); typing would need Enter,
// which presses OK.
void StepTo(TKLSpinEdit& Spin, int Target) {
    // The guard ends the loop when a target cannot be reached, for instance outside the edit's
    // bounds; the checks after the call then fail instead of the test hanging. From 75 to 50 the
    // difference is -25: two Page Downs lead to 55, then five Downs to 50.
    for (int Guard = 0; Guard < 1000 && Spin.AsInteger() != Target; ++Guard) {
        const int Diff = Target - Spin.AsInteger();
        UserKey(Spin, Diff >= 10    ? Qt::Key_PageUp
                      : Diff <= -10 ? Qt::Key_PageDown
                      : Diff > 0    ? Qt::Key_Up
                                    : Qt::Key_Down);
    }
}

std::vector<TTabSheet*> VisibleKindPages(const TfrmKLValueVisualizer& F) {
    std::vector<TTabSheet*> Pages;
    // Pages 0 and 1 hold the value expression and the range with position; they serve every kind,
    // so the pages that depend on the kind start at 2.
    for (int I = 2; I < F.pc->PageCount(); ++I)
        if (F.pc->Pages(I)->TabVisible()) Pages.push_back(F.pc->Pages(I));
    return Pages;
}

TEST(DiagramDialog, AnUnknownKindIsNotEdited) {
    TTemplate T;
    // The base class itself stands for a kind the dialog has no pages for. Init has to answer
    // false, make no working copy and leave the diagram alone.
    auto& V = T.Add<TKLReportCustomValueVisualizer>();
    V.Name = u"Plain";
    auto F = MakeDialog();
    EXPECT_FALSE(F->Init(V, nullptr, *T.Table, T.Cell(), nullptr));
    EXPECT_EQ(F->WorkingCopy(), nullptr);
    EXPECT_EQ(V.Name, u"Plain");
    EXPECT_TRUE(VisibleKindPages(*F).empty());
}

// Each kind shows its pages, and its preview shows the diagram of the ten samples: the low values at
// the top draw less of the diagram's colour than the high ones at the bottom.
TEST(DiagramDialog, EachKindShowsItsPagesAndAPreviewOfItsSamples) {
    struct Kind {
        const char* Name;
        // Makes the diagram inside the template it is given, so each kind gets a fresh document in
        // the loop below.
        std::function<TKLReportCustomValueVisualizer&(TTemplate&)> Make;
        // A function rather than a fixed list, because the tab sheets belong to one form and each
        // kind is tested with a form of its own.
        std::function<std::vector<TTabSheet*>(TfrmKLValueVisualizer&)> Pages;
        std::vector<QRgb> Probe;  // the colours the diagram draws values in
        bool Grows;               // more of them for higher values
    };
    const TColor Fill = clRed;
    const Kind Kinds[] = {
        {"bar",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& {
             auto& V = T.Add<TKLReportBarVisualizer>();
             V.Color = Fill;
             return V;
         },
         [](TfrmKLValueVisualizer& F) {
             return std::vector<TTabSheet*>{F.tsBars, F.tsBarsAxis};
         },
         {ToRgb(Fill)},
         true},
        {"area-size",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& {
             auto& V = T.Add<TKLReportAreaSizeVisualizer>();
             V.Color = Fill;
             return V;
         },
         [](TfrmKLValueVisualizer& F) { return std::vector<TTabSheet*>{F.tsAreaSize}; },
         {ToRgb(Fill)},
         true},
        {"shape-repeater",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& {
             auto& V = T.Add<TKLReportShapeRepeaterVisualizer>();
             V.Color = Fill;
             // Without the gradient the shapes keep the one probe colour; shades of it could fall
             // outside the tolerance of CountPixels.
             V.Gradient = false;
             return V;
         },
         [](TfrmKLValueVisualizer& F) {
             return std::vector<TTabSheet*>{F.tsShape, F.tsShapeColors, F.tsShapeLayout};
         },
         {ToRgb(Fill)},
         true},
        {"colored-shape",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& {
             // The shape is drawn in every row whatever the value, and only its look depends on
             // conditions. This kind therefore has Grows false and is checked for colour in both
             // halves.
             auto& V = T.Add<TKLReportColoredShapeVisualizer>();
             V.Color = Fill;
             V.Gradient = false;
             return V;
         },
         [](TfrmKLValueVisualizer& F) {
             return std::vector<TTabSheet*>{F.tsShape, F.tsCShape};
         },
         {ToRgb(Fill)},
         false},
        {"pie",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& {
             auto& V = T.Add<TKLReportPieVisualizer>();
             V.Color = Fill;
             return V;
         },
         [](TfrmKLValueVisualizer& F) { return std::vector<TTabSheet*>{F.tsPie}; },
         {ToRgb(Fill)},
         true},
        {"signal-strength",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& {
             auto& V = T.Add<TKLReportSignalStrengthVisualizer>();
             V.Color = Fill;
             V.Gradient = false;
             return V;
         },
         [](TfrmKLValueVisualizer& F) {
             return std::vector<TTabSheet*>{F.tsShapeColors, F.tsSignalStrength};
         },
         {ToRgb(Fill)},
         true},
        {"gauge",
         [&](TTemplate& T) -> TKLReportCustomValueVisualizer& { return T.Add<TKLReportGaugeVisualizer>(); },
         [](TfrmKLValueVisualizer& F) { return std::vector<TTabSheet*>{F.tsGauge}; },
         {ToRgb(0x41C589), ToRgb(0x39CFF8), ToRgb(0x3330D9)},
         true},
    };
    for (const Kind& K : Kinds) {
        SCOPED_TRACE(K.Name);
        TTemplate T;
        TKLReportCustomValueVisualizer& V = K.Make(T);
        V.ValueString = u"Amount";
        // Noted before the dialog opens, to show at the end that Cancel changed neither the id nor
        // the expression.
        const int Id = V.Id();
        auto F = MakeDialog();
        ASSERT_TRUE(F->Init(V, nullptr, *T.Table, T.Cell(), nullptr));
        // Compares the sheets in page order, so a page too many, one missing or a different order
        // all fail.
        EXPECT_EQ(VisibleKindPages(*F), K.Pages(*F));
        ASSERT_NE(F->WorkingCopy(), nullptr);
        EXPECT_EQ(F->WorkingCopy()->ClassType(), V.ClassType());
        // The dialog must edit a copy of the same class; working on V itself would make Cancel
        // useless.
        EXPECT_NE(F->WorkingCopy(), &V);
        EXPECT_EQ(F->PreviewTable()->GetRowCount(), 10);
        // The lambda may capture K by reference because PlayDialog runs it before returning.
        PlayDialog(*F, V, [&](TfrmKLValueVisualizer& D) {
            // The first page of the kind sits at a different index for each kind, so it is found
            // through the sheet.
            UserSelectTab(*D.pc, K.Pages(D).front()->PageIndex());
            SaveShot(D, (std::string("diagram-") + K.Name).c_str());
            // SaveShot has already processed pending events, so the preview is grabbed after the
            // page change was handled. RGB32 gives CountPixels plain colours to compare.
            QImage Shot = KLGrab(*D.klPreview).convertToFormat(QImage::Format_RGB32);
            // The table's ten rows: from the first line of the view with anything but white on it
            // to the last; the upper five rows hold the low samples.
            int First = -1, Last = -1;
            // A line counts as part of the table when at least one of its pixels, apart from four
            // at each side, is not nearly white.
            for (int Y = 3; Y < Shot.height() - 3; ++Y)  // inside the frame
                if (CountPixels(Shot, QRect(4, Y, Shot.width() - 8, 1), qRgb(255, 255, 255), 8) <
                    Shot.width() - 8) {
                    if (First < 0) First = Y;
                    Last = Y;
                }
            ASSERT_GT(Last, First);
            // The middle of the painted lines parts the low samples from the high ones. With First
            // 3 and Last 202, Half is 102: the upper strip has 99 lines and the lower one 100.
            const int Half = (First + Last) / 2;
            int Top = 0, Bottom = 0;
            // Sums over all probe colours, as a gauge changes colour with its value. The literals
            // are in TColor order: 0x41C589 becomes red 0x89, green 0xC5, blue 0x41.
            for (QRgb C : K.Probe) {
                Top += CountPixels(Shot, QRect(0, First, Shot.width(), Half - First), C);
                Bottom += CountPixels(Shot, QRect(0, Half, Shot.width(), Last - Half), C);
            }
            // A floor for the count, so that a few stray pixels do not pass for a diagram.
            EXPECT_GT(Bottom, 50);
            // Growing kinds need clearly more colour below: with Top at 100, Bottom must be at
            // least 151. The other kind needs the colour in the upper half as well.
            if (K.Grows)
                EXPECT_GT(Bottom, Top * 3 / 2);
            else
                EXPECT_GT(Top, 50);
            ClickCancel(D);
        });
        EXPECT_EQ(V.Id(), Id);  // Cancel leaves the diagram as it was
        EXPECT_EQ(V.ValueString, u"Amount");
    }
}

// Two pages serve more than one kind: tsShape is used by the repeater and the coloured shape,
// tsShapeColors by the repeater and the signal strength. Init must hide the groups on them that
// the kind at hand does not use.
TEST(DiagramDialog, SharedPagesShowTheGroupsOfTheKind) {
    TTemplate T;
    auto F1 = MakeDialog();
    ASSERT_TRUE(F1->Init(T.Add<TKLReportShapeRepeaterVisualizer>(), nullptr, *T.Table, T.Cell(), nullptr));
    EXPECT_FALSE(F1->gbCSColors->Visible());
    EXPECT_TRUE(F1->gbShapeRepBack->Visible());
    auto F2 = MakeDialog();
    ASSERT_TRUE(F2->Init(T.Add<TKLReportColoredShapeVisualizer>(), nullptr, *T.Table, T.Cell(), nullptr));
    EXPECT_TRUE(F2->gbCSColors->Visible());
    auto F3 = MakeDialog();
    ASSERT_TRUE(F3->Init(T.Add<TKLReportSignalStrengthVisualizer>(), nullptr, *T.Table, T.Cell(), nullptr));
    EXPECT_FALSE(F3->gbShapeRepBack->Visible());
    // The shape chooser has an entry per shape kind.
    EXPECT_EQ(F2->cmbShape->Items().Count(), 26);
}

// The frame: a bounded minimum, an automatic maximum, the name following the expression, the
// position, a colour with opacity; values the controls cannot show are kept; the id stays.
TEST(DiagramDialog, OkWritesTheFrameAndTheKindIntoTheDiagram) {
    // Declared before the dialog, which gets its address, so that it is destroyed after it.
    TTwoTablesProvider Provider;
    TTemplate T;
    auto& V = T.Add<TKLReportBarVisualizer>();
    V.Name = u"Amount";
    V.ValueString = u"Amount";
    // AutoMinValue together with a value in MinValue means a bounded minimum. The maximum is left
    // automatic with no value, which is the other case checked on the range page.
    V.AutoMinValue = true;
    V.MinValue = 5;
    // The margin and the width limit are not touched in the dialog below; they show that OK
    // carries over what the user left alone.
    V.HMargin = 3;
    V.MaxWidth = 0;  // no limit
    const int Id = V.Id();
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(V, &Provider, *T.Table, T.Cell(), nullptr));
    PlayDialog(*F, V, [](TfrmKLValueVisualizer& D) {
        // The lists of tables and fields are there because Init was given a provider.
        EXPECT_TRUE(D.Main.panHelper->Visible());
        // Index 1 is Orders, the second table of the provider, and index 1 of its fields is Price.
        UserSelectIndex(*D.Main.lstTables, 1);
        UserSelectIndex(*D.Main.lstFields, 1);
        // Name and expression were equal at the start, so the name follows the expression, first
        // to empty and then to Price. OK is disabled while the expression is empty.
        UserSetText(*D.Main.txtValueString, u"");
        EXPECT_FALSE(D.btnOk->Enabled());
        EXPECT_EQ(D.Main.txtName->Text(), u"");
        UserClick(*D.Main.btnSetValueString);
        EXPECT_EQ(D.Main.txtValueString->Text(), u"Price");
        EXPECT_EQ(D.Main.txtName->Text(), u"Price");
        SaveShot(D, "diagram-main");

        UserSelectTab(*D.pc, 1);
        EXPECT_EQ(D.cmbMinType->ItemIndex(), klretBounded);
        EXPECT_EQ(D.seMin->Value(), 5);
        EXPECT_EQ(D.cmbMaxType->ItemIndex(), klretAuto);
        EXPECT_FALSE(D.seMax->Enabled());
        EXPECT_EQ(D.rgPositionInCell->ItemIndex(), 4);
        // The items run down the columns: index 2 is the third row of the first column, hence
        // HAlign 0 and VAlign 2.
        UserSelectIndex(*D.rgPositionInCell, 2);  // left, bottom
        // The working copy changes with the control, before OK is clicked, which lets the preview
        // follow.
        EXPECT_EQ(D.WorkingCopy()->HAlign, 0);
        EXPECT_EQ(D.WorkingCopy()->VAlign, 2);
        SaveShot(D, "diagram-range");

        UserSelectTab(*D.pc, D.tsBars->PageIndex());
        UserPickColor(*D.cmbBarColor, clGreen);
        // The third argument is the opacity; it must come back in BackgroundOpacity.
        UserPickColor(*D.cmbBarBackground, clYellow, 20000);
        EXPECT_EQ(D.WorkingCopy()->Color, clGreen);
        ClickOk(D);
    });
    auto& B = static_cast<TKLReportBarVisualizer&>(V);
    EXPECT_EQ(V.Id(), Id);
    EXPECT_EQ(V.Name, u"Price");
    EXPECT_EQ(V.ValueString, u"Price");
    // Both halves of the bounded minimum have to survive, the flag and the 5. For the automatic
    // maximum the value must stay null.
    EXPECT_TRUE(V.AutoMinValue);
    EXPECT_EQ(V.MinValue.ToDouble(), 5.0);
    EXPECT_TRUE(V.AutoMaxValue);
    EXPECT_TRUE(VarIsNull(V.MaxValue));
    EXPECT_EQ(V.HAlign, 0);
    EXPECT_EQ(V.VAlign, 2);
    EXPECT_EQ(V.HMargin, 3);
    EXPECT_EQ(B.MaxWidth, 0);
    EXPECT_EQ(B.Color, clGreen);
    EXPECT_EQ(B.BackgroundColor, clYellow);
    EXPECT_EQ(B.BackgroundOpacity, 20000);
    EXPECT_EQ(T.Table->BackgroundVisualizers().Count(), 1);  // the working copy lived in the preview
}

TEST(DiagramDialog, NegativeSamplesAndTheRangePageNeverReachThePreview) {
    TTemplate T;
    auto& V = T.Add<TKLReportBarVisualizer>();
    V.ValueString = u"x";
    V.AutoMinValue = false;
    // A fixed minimum of 40 would cut off the low samples. The working copy gets 0 instead, the
    // lowest sample, while 40 stays a matter of the range page.
    V.MinValue = 40;
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(V, nullptr, *T.Table, T.Cell(), nullptr));
    TKLReportTableItemInfo& P = *F->PreviewTable();
    // Reads the preview table at each call, so the same lambda sees the samples before and after
    // the box is ticked.
    auto Value = [&](int Row) { return P.GetReportCells(Row, 0)->GetValue().ToDouble(); };
    EXPECT_EQ(Value(0), 0);
    EXPECT_EQ(Value(9), 100);
    EXPECT_EQ(F->WorkingCopy()->MinValue.ToDouble(), 0);
    PlayDialog(*F, V, [&](TfrmKLValueVisualizer& D) {
        UserSelectTab(*D.pc, D.tsBarsAxis->PageIndex());
        // Negative samples start at -50, and the minimum of the working copy has to move with
        // them. Clearing the box brings the first sample back to 0.
        UserCheck(*D.cbNegativePreview, true);
        EXPECT_EQ(Value(0), -50);
        EXPECT_EQ(D.WorkingCopy()->MinValue.ToDouble(), -50);
        SaveShot(D, "diagram-bar-negative");
        UserCheck(*D.cbNegativePreview, false);
        EXPECT_EQ(Value(0), 0);
        ClickCancel(D);
    });
}

TEST(DiagramDialog, GaugeShowsTheShareOfTheGoodZone) {
    TTemplate T;
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(T.Add<TKLReportGaugeVisualizer>(), nullptr, *T.Table, T.Cell(), nullptr));
    EXPECT_EQ(F->lblGaugeGreenSize->Caption(), u"34");
    // Green is what yellow and red leave of 100. Here 60 + 50 = 110 leaves nothing to show, so the
    // label turns to a question mark, yet both numbers are kept.
    F->seGaugeYellow->SetValue(60);
    F->seGaugeRed->SetValue(50);
    EXPECT_EQ(F->lblGaugeGreenSize->Caption(), u"?");
    auto& W = static_cast<TKLReportGaugeVisualizer&>(*F->WorkingCopy());
    EXPECT_EQ(W.YellowAreaPercent, 60);  // stored as entered
    EXPECT_EQ(W.RedAreaPercent, 50);
}

// A pie's line width chosen in the chooser is stored in the document's units, and the chooser shows it
// again next time.
TEST(DiagramDialog, PieLineWidthRoundTripsInTheDocumentUnits) {
    TTemplate T;
    // Set before the diagram is made and the dialog opened, since the line width is converted to
    // and from the units of this document.
    T.Control.GetKLStyle().SetUnits(klstuTwips);
    auto& V = T.Add<TKLReportPieVisualizer>();
    V.ValueString = u"x";
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(V, nullptr, *T.Table, T.Cell(), nullptr));
    PlayDialog(*F, V, [](TfrmKLValueVisualizer& D) {
        UserSelectTab(*D.pc, D.tsPie->PageIndex());
        UserSelectIndex(*D.cmbPieLineWidth, 3);
        SaveShot(D, "diagram-pie");
        ClickOk(D);
    });
    // Entry 3 stands for three pixels. At 96 pixels and 1440 twips to the inch a pixel is 15
    // twips, so 45 is stored.
    EXPECT_EQ(static_cast<TKLReportPieVisualizer&>(V).LineWidth, 3 * 15);
    // A new dialog starts from the stored 45 and must find entry 3 again, so the conversion is
    // tested both ways.
    auto F2 = MakeDialog();
    ASSERT_TRUE(F2->Init(V, nullptr, *T.Table, T.Cell(), nullptr));
    EXPECT_EQ(F2->cmbPieLineWidth->ItemIndex(), 3);
}

// Conditions: Set with a new value adds one in order, Set with an existing value changes that one;
// typing an existing value selects it and enables Delete.
TEST(DiagramDialog, ConditionsOfTheColouredShapeAreSetAndDeleted) {
    TTemplate T;
    auto& V = T.Add<TKLReportColoredShapeVisualizer>();
    V.ValueString = u"x";
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(V, nullptr, *T.Table, T.Cell(), nullptr));
    PlayDialog(*F, V, [](TfrmKLValueVisualizer& D) {
        auto& W = static_cast<TKLReportColoredShapeVisualizer&>(*D.WorkingCopy());
        // Refers to the conditions of the working copy, so each click on Set or Delete can be
        // checked at once, before OK.
        auto& C = W.ConditionalShapeProperties();
        UserSelectTab(*D.pc, D.tsCShape->PageIndex());
        EXPECT_EQ(D.seCSValue->Value(), 25);
        EXPECT_TRUE(D.lblCSPercent->Visible());
        UserClick(*D.btnSet);  // 25, the default colour
        // From 25 the difference is 50, which takes five Page Ups.
        StepTo(*D.seCSValue, 75);
        UserPickColor(*D.cmbCSColor, clRed);
        UserClick(*D.btnSet);
        // 50 is added last but must land between 25 and 75, which shows that conditions are
        // ordered by value and not by time of entry.
        StepTo(*D.seCSValue, 50);
        UserClick(*D.btnSet);
        ASSERT_EQ(C.Count(), 3);
        EXPECT_EQ(D.lstConditionalShapes->Items().Count(), 3);
        EXPECT_EQ(C.GetItem(0)->Value.ToDouble(), 25);
        EXPECT_EQ(C.GetItem(1)->Value.ToDouble(), 50);
        EXPECT_EQ(C.GetItem(2)->Value.ToDouble(), 75);
        EXPECT_EQ(C.GetItem(0)->Color, TColor(0x41C589));
        EXPECT_EQ(C.GetItem(2)->Color, clRed);

        StepTo(*D.seCSValue, 75);  // an existing value: selected, Delete enabled
        EXPECT_EQ(D.lstConditionalShapes->ItemIndex(), 2);
        EXPECT_TRUE(D.btnDelete->Enabled());
        // No condition has the value 60, so the selection is cleared and there is nothing to
        // delete.
        StepTo(*D.seCSValue, 60);
        EXPECT_EQ(D.lstConditionalShapes->ItemIndex(), -1);
        EXPECT_FALSE(D.btnDelete->Enabled());
        // Going back to 75 selects that condition again. Set then changes its angle and must keep
        // its red colour, without adding a fourth condition.
        StepTo(*D.seCSValue, 75);
        StepTo(*D.seCSAngle, 45);
        UserClick(*D.btnSet);  // changes that condition only
        ASSERT_EQ(C.Count(), 3);
        EXPECT_EQ(C.GetItem(2)->DeltaAngle, 45);
        EXPECT_EQ(C.GetItem(2)->Color, clRed);
        SaveShot(D, "diagram-conditions");

        // Selecting an entry works the other way round: its value goes into the spin edit, and
        // Delete removes that condition from both the list and the working copy.
        UserSelectIndex(*D.lstConditionalShapes, 0);
        EXPECT_EQ(D.seCSValue->Value(), 25);
        UserClick(*D.btnDelete);
        EXPECT_EQ(C.Count(), 2);
        EXPECT_EQ(D.lstConditionalShapes->Items().Count(), 2);

        // Absolute values are no percentages, so the percent sign goes and the bounds widen to
        // 100000 on either side.
        UserClick(*D.rbCSAbsolute);
        EXPECT_FALSE(D.lblCSPercent->Visible());
        EXPECT_EQ(D.seCSValue->MaxValue(), 100000);
        EXPECT_EQ(D.seCSValue->MinValue(), -100000);
        ClickOk(D);
    });
    EXPECT_TRUE(V.AbsoluteValues);
    ASSERT_EQ(V.ConditionalShapeProperties().Count(), 2);
    // 25 was deleted, so 50 is now the first of the two conditions that OK wrote.
    EXPECT_EQ(V.ConditionalShapeProperties().GetItem(0)->Value.ToDouble(), 50);
}

TEST(DiagramDialog, TextsComeFromTheirMessageIds) {
    // Has to exist before the form is made, because the form's texts are checked right after its
    // creation, without Init.
    TKLPseudoLanguage Pseudo;
    auto F = MakeDialog();
    EXPECT_EQ(F->Caption(), PseudoText(qnm_vv_Title));
    EXPECT_EQ(F->tsMain2->Caption(), PseudoText(qnm_vv_TabRangeAndPosition));
    EXPECT_EQ(F->tsSignalStrength->Caption(), PseudoText(qnm_vv_TabSignal));
    EXPECT_EQ(F->Main.lblName->Caption(), PseudoText(qnm_vv_DiagramName));
    EXPECT_EQ(F->gbRange->Caption(), u" " + PseudoText(qnm_vv_Range) + u" ");
    // Only the start of this caption is compared, the leading space and the message text; what
    // follows it is left open.
    EXPECT_EQ(F->gbMargins->Caption().substr(0, PseudoText(qnm_vv_Margins).size() + 1),
              u" " + PseudoText(qnm_vv_Margins));
    EXPECT_EQ(F->gbASColors->Caption(), PseudoText(qnm_vv_Colors));
    EXPECT_EQ(F->cbNegativePreview->Caption(), PseudoText(qnm_vv_NegativeValuesInPreview));
    // Ends the test here if the count is wrong, so that Get(2) below is not asked for an entry
    // that does not exist.
    ASSERT_EQ(F->cmbBarAxis->Items().Count(), 3);
    EXPECT_EQ(F->cmbBarAxis->Items().Get(2), u" " + PseudoText(qnm_vv_AxisNone) + u" ");
    EXPECT_EQ(F->cmbMaxType->Items().Get(2), PseudoText(qnm_cs_NotLess));
    EXPECT_EQ(F->btnSet->Caption(), PseudoText(qnm_vv_Set));
    EXPECT_EQ(F->HelpContext, 95100);
}
}  // namespace
