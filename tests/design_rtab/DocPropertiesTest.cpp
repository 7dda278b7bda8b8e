// The report properties dialog and action (root data query and page breaks, one undo group) and the
// highlight action (switched on and off without undo, always from the document's present value).
#include <gtest/gtest.h>

#include <QTest>

#include "KLReportActions.h"
#include "KLReportDocObject.h"
#include "KLReportDocPropertiesFrm.h"
#include "PseudoLanguage.h"
#include "RtabTestSupport.h"

namespace {

// The tests address these by position: table 1 is Customers, and field 1 of Orders is Total.
// Reordering the entries changes what the index checks mean.
const std::vector<std::pair<UnicodeString, std::vector<UnicodeString>>> Shop = {
    {u"Orders", {u"OrderNo", u"Total"}}, {u"Customers", {u"CustNo", u"Name"}}};

// A provider whose table list fails.
class TFailingProvider : public TRtabProvider {
public:
    // Init has to cope with this exception itself: the test below expects it to return true and to
    // hide the helper panel, just as with a provider that has no tables.
    void GetTableList(TStrings&) override { throw EKalamosError(u"the database is gone"); }
};

// The caller owns the form, and it is deleted at the end of the scope, so each case starts with a
// fresh dialog.
std::unique_ptr<TfrmKLReportDocProperties> MakeDialog() {
    return std::unique_ptr<TfrmKLReportDocProperties>(
        CreateForm<TfrmKLReportDocProperties>(nullptr, nullptr, true));
}

TEST(ReportPropertiesDialog, ShowsTheDocumentsSettings) {
    TRtabEditor E;
    {
        // Without a provider there is nothing to pick from, so the panel with the table and field
        // lists and its splitter stay hidden, while the query itself can still be edited.
        auto D = MakeDialog();
        ASSERT_TRUE(D->Init(*E, nullptr));
        EXPECT_EQ(D->memoDataQuery->Text(), u"");
        EXPECT_FALSE(D->cbPageBreaks->Checked());
        EXPECT_FALSE(D->panHelperDataQuery->Visible());
        EXPECT_FALSE(D->spltDataQuery->Visible());
    }
    KLReportSetRootDataQuery(*E, u"Customers", false);
    KLReportSetPageBreaksBetweenCopies(*E, true, false);
    TRtabProvider Provider(Shop);
    TFailingProvider Failing;
    TRtabProvider NoTables;
    // The element type is spelled out because the three pointers have different types, from which
    // a plain braced list could not deduce a common one.
    for (TKLReportDataProvider* P :
         std::initializer_list<TKLReportDataProvider*>{&Provider, &Failing, &NoTables}) {
        auto D = MakeDialog();
        ASSERT_TRUE(D->Init(*E, P));
        // Also when the provider fails: OK must not erase what the document holds.
        EXPECT_EQ(D->memoDataQuery->Text(), u"Customers");
        EXPECT_TRUE(D->cbPageBreaks->Checked());
        // Of the three providers only the first has tables to show. The failing one and the empty
        // one both hide the panel.
        EXPECT_EQ(D->panHelperDataQuery->Visible(), P == &Provider);
    }
    auto D = MakeDialog();
    D->Init(*E, &Provider);
    // The lists start at their first entries, whatever the document holds: its query is Customers,
    // yet Orders at index 0 is selected and its fields are listed.
    EXPECT_EQ(D->lstTablesDataQuery->ItemIndex(), 0);
    EXPECT_EQ(D->lstFieldsDataQuery->Items().Strings(1), u"Total");
    EXPECT_EQ(D->lstFieldsDataQuery->ItemIndex(), 0);
}

TEST(ReportPropertiesDialog, AppliesBothSettingsAsOneUndoStep) {
    // Steps is the number of undo steps Apply should leave. A new document has an empty query and
    // no page breaks, so the last case changes nothing and must add no step, while changing both
    // settings still counts as one.
    const struct {
        const char16_t* Query;
        bool PageBreaks;
        int Steps;
    } Cases[] = {{u"Orders", true, 1}, {u"Orders", false, 1}, {u"", true, 1}, {u"", false, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Query) + (C.PageBreaks ? " breaks" : ""));
        TRtabEditor E;
        auto D = MakeDialog();
        D->Init(*E, nullptr);
        D->memoDataQuery->SetText(C.Query);
        D->cbPageBreaks->SetChecked(C.PageBreaks);
        D->Apply(*E);
        EXPECT_EQ(KLReportGetRootDataQuery(*E), C.Query);
        EXPECT_EQ(KLReportGetPageBreaksBetweenCopies(*E), C.PageBreaks);
        // The undo and redo below rely on this count, so a wrong one ends the test here.
        ASSERT_EQ(E->UndoCount(), C.Steps);
        if (!C.Steps) continue;
        EXPECT_EQ(E->GetUndoKind(), klutModifyDocProperties);
        // A single Undo has to take back both settings. In the first case it leads from Orders
        // with page breaks to an empty query without them, and Redo brings Orders back.
        ASSERT_TRUE(E->Undo());
        EXPECT_EQ(KLReportGetRootDataQuery(*E), u"");
        EXPECT_FALSE(KLReportGetPageBreaksBetweenCopies(*E));
        ASSERT_TRUE(E->Redo());
        EXPECT_EQ(KLReportGetRootDataQuery(*E), C.Query);
    }
    // On a read-only editor Apply must leave the document alone, even though the dialog's memo
    // holds a new query.
    TRtabEditor ReadOnly;
    ReadOnly->ReadOnly = true;
    auto D = MakeDialog();
    D->Init(*ReadOnly, nullptr);
    D->memoDataQuery->SetText(u"Orders");
    D->Apply(*ReadOnly);
    EXPECT_EQ(KLReportGetRootDataQuery(*ReadOnly), u"");
}

TEST(ReportPropertiesDialog, TakesItsTextsFromTheirIds) {
    // The language is set before the dialog is built, so the form takes these texts while it is
    // made and no language change has to be announced.
    TKLPseudoLanguage Pseudo;
    auto D = MakeDialog();
    EXPECT_EQ(D->Caption(), PseudoText(qnm_rp_Title));
    const std::pair<TControl*, TQNMessageID> Texts[] = {
        {D->lblTablesDataQuery, qnm_dq_Tables}, {D->lblFieldsDataQuery, qnm_dq_Fields},
        {D->lblDataQuery, qnm_dq_DataQuery},    {D->tsDataquery, qnm_rp_TabDataQuery},
        {D->tsOptions, qnm_rp_TabOptions},      {D->cbPageBreaks, qnm_rp_PageBreaks}};
    for (const auto& [Control, Id] : Texts) EXPECT_EQ(Control->Caption(), PseudoText(Id)) << Id;
    EXPECT_EQ(D->btnInsertTableInDataQuery->Hint(), PseudoText(qnm_dq_TableInsertH));
    EXPECT_EQ(D->btnInsertFieldInDataQuery->Hint(), PseudoText(qnm_dq_FieldInsertH));
    // The group box caption is its text with one space added on each side.
    EXPECT_EQ(D->gbOptions->Caption(), u" " + PseudoText(qnm_rp_GBOptions) + u" ");
    // Both button captions stay plain even while the pseudo language is active, so they do not
    // follow it as the texts above do.
    EXPECT_EQ(D->btnOk->Caption(), u"OK");
    EXPECT_EQ(D->btnCancel->Caption(), u"Cancel");
    EXPECT_EQ(D->HelpContext, 95500);
    EXPECT_EQ(D->Constraints().MinWidth, 400);
    EXPECT_EQ(D->Constraints().MinHeight, 400);
}

TEST(ReportPropertiesDialog, KeepsItsPagesAndButtonsInPlaceWhenResized) {
    auto D = MakeDialog();
    // 0 stands for the size the form is created with; 640 resizes it to 640 by 540. The layout
    // rules below have to hold both times.
    for (int Size : {0, 640}) {
        if (Size) D->SetBounds(D->Left(), D->Top(), Size, Size - 100);
        SCOPED_TRACE(D->ClientWidth());
        const int Left = D->pc->Left(), Top = D->pc->Top();
        EXPECT_EQ(D->pc->Width(), D->ClientWidth() - 2 * Left);
        // The height is made up of three equal margins (above the pages, between pages and
        // buttons, below the buttons), the pages and one button row. The pages take what is left,
        // so they grow with the form.
        EXPECT_EQ(D->pc->Height(), D->ClientHeight() - 3 * Top - D->btnOk->Height());
        EXPECT_EQ(D->btnCancel->Left() + D->btnCancel->Width(), Left + D->pc->Width());
        EXPECT_GT(D->btnOk->Top(), Top + D->pc->Height());
        EXPECT_LE(D->btnOk->Top() + D->btnOk->Height(), D->ClientHeight());
        EXPECT_LT(D->btnOk->Left() + D->btnOk->Width(), D->btnCancel->Left());
        int W = 0, H = 0;
        // The client size the form reports through the out parameters has to agree with its real
        // width after the resize as well.
        ASSERT_TRUE(D->GetMyClientSize(W, H));
        EXPECT_EQ(W, D->ClientWidth());
    }
}

// ---- the actions ---------------------------------------------------------------------------------

TEST(ReportPropertiesAction, EditsTheMainDocumentThroughItsDialog) {
    TRtabEditor E;
    E.CaretInCell(0, 0);  // the caret in a cell: the action still edits the document's settings
    TRtabProvider Provider(Shop);
    TklrActionDocProperties Action(nullptr);
    // The action gets its editor here, which is why UpdateTarget and ExecuteTarget can be called
    // with a null target below.
    Action.SetControl(E.Editor.get());
    Action.SetDataProvider(&Provider);
    EXPECT_TRUE(Action.RequiresMainDoc());
    EXPECT_FALSE(Action.CanApplyToPlainText());
    Action.UpdateTarget(nullptr);
    EXPECT_TRUE(Action.Enabled());
    {
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLReportDocProperties>([](TfrmKLReportDocProperties& D) {
            // The focus check further down can only succeed in an active window, so the script
            // waits for activation first.
            ASSERT_TRUE(QTest::qWaitForWindowActive(D.Widget()));
            // Selecting Customers has to refill the field list, whose first entry then is CustNo.
            // The insert button writes the selected table's name into the memo and moves the focus
            // there.
            UserSelectIndex(*D.lstTablesDataQuery, 1);
            EXPECT_EQ(D.lstFieldsDataQuery->Items().Strings(0), u"CustNo");
            UserClick(*D.btnInsertTableInDataQuery);
            EXPECT_EQ(D.memoDataQuery->Text(), u"Customers");
            EXPECT_TRUE(D.memoDataQuery->Focused());
            RtabShot(D, "report-properties-query");
            // The page break box is on the second page, so that page is opened before the box is
            // ticked as a user would do it.
            UserSelectTab(*D.pc, 1);
            UserCheck(*D.cbPageBreaks, true);
            RtabShot(D, "report-properties-options");
            ClickOk(D);
        });
        Action.ExecuteTarget(nullptr);
    }
    EXPECT_EQ(KLReportGetRootDataQuery(*E), u"Customers");
    EXPECT_TRUE(KLReportGetPageBreaksBetweenCopies(*E));
    EXPECT_EQ(E->UndoCount(), 1);

    // The second run opens with the query saved by the first. The text typed over it is dropped by
    // Cancel, so the document keeps Customers and the undo count stays at 1.
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportDocProperties>([](TfrmKLReportDocProperties& D) {
        EXPECT_EQ(D.memoDataQuery->Text(), u"Customers");
        UserSetText(*D.memoDataQuery, u"Orders");
        ClickCancel(D);
    });
    Action.ExecuteTarget(nullptr);
    EXPECT_EQ(KLReportGetRootDataQuery(*E), u"Customers");
    EXPECT_EQ(E->UndoCount(), 1);
}

TEST(ReportPropertiesAction, HasItsTextsAndForgetsItsProvider) {
    auto Provider = std::make_unique<TRtabProvider>();
    TklrActionDocProperties Action(nullptr);
    Action.SetDataProvider(Provider.get());
    // The provider is destroyed while the action still refers to it. The action has to drop its
    // pointer then, or it would keep a dangling one.
    Provider.reset();
    EXPECT_EQ(Action.DataProvider(), nullptr);
    EXPECT_EQ(Action.Caption(), u"Report &Properties...");
    TKLPseudoLanguage Pseudo;
    KLALanguageChanged(nullptr);
    EXPECT_EQ(Action.Caption(), PseudoText(qnm_act_DocProperties));
    EXPECT_EQ(Action.Hint(), PseudoText(qnm_act_DocPropertiesH));
    // Created after the language change, this action has the pseudo texts from the start, while
    // the one above had to be told of the change.
    TklrActionHighlightRules Highlight(nullptr);
    EXPECT_EQ(Highlight.Caption(), PseudoText(qnm_act_HighlightRules));
    EXPECT_EQ(Highlight.Hint(), PseudoText(qnm_act_HighlightRulesH));
}

TEST(HighlightAction, SwitchesTheDocumentsHighlightWithoutUndo) {
    TRtabEditor E;
    E.CaretInCell(1, 0);
    TklrActionHighlightRules Action(nullptr);
    Action.SetControl(E.Editor.get());
    EXPECT_TRUE(Action.RequiresMainDoc());
    Action.UpdateTarget(nullptr);
    EXPECT_TRUE(Action.Enabled());
    EXPECT_FALSE(Action.Checked()) << "a document without report settings";
    // Updating the action must only read the state: the document still has no report object
    // afterwards.
    EXPECT_EQ(GetKLReportDocObject(*E, false), nullptr);
    // Repaints are counted from here, so that the switch is shown to cause exactly one.
    const int Repaints = E->RepaintCount;
    Action.ExecuteTarget(nullptr);
    EXPECT_TRUE(KLReportGetHighlightRules(*E));
    EXPECT_TRUE(Action.Checked());
    EXPECT_EQ(E->RepaintCount, Repaints + 1);
    Action.UpdateTarget(nullptr);
    Action.ExecuteTarget(nullptr);
    EXPECT_FALSE(KLReportGetHighlightRules(*E));
    // After switching on and off again there is nothing to undo and the document does not count as
    // modified.
    EXPECT_EQ(E->UndoCount(), 0);
    EXPECT_FALSE(E->Modified);

    // The document changed behind the action's back (another editor, a file loaded): the switch
    // still turns the document's present value over.
    KLReportSetHighlightRules(*E, true);
    // The action itself last switched the highlight off. Turning over a remembered state would
    // give true here; turning over the document's value, now true, gives false.
    Action.ExecuteTarget(nullptr);
    EXPECT_FALSE(KLReportGetHighlightRules(*E));
    EXPECT_FALSE(Action.Checked());
}

}  // namespace
