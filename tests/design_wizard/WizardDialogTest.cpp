// The wizard dialog and its link dialog, played page by page as a user would, over the shop database.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "vcl/testing/KLDialogTesting.h"
#include "KLReportKeyFieldsFrm.h"
#include "KLReportWizard.h"
#include "KLReportWizardFrm.h"
#include "PseudoLanguage.h"
#include "WizardTestSupport.h"

namespace {

// A picture that cannot be saved fails the test here, though the steps after it still run.
void Shot(TControl& Control, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    EXPECT_TRUE(KLGrab(Control).save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + ".png"));
}

// Names the missing entry in the failure; the bare -1 from IndexOf would not tell which text was
// looked for.
void Pick(TComboBox& Combo, const UnicodeString& Text) {
    const int Index = Combo.Items().IndexOf(Text);
    if (Index < 0) ADD_FAILURE() << "no entry " << UnicodeToUTF8(Text);
    UserSelectIndex(Combo, Index);
}

// Copies the list in its order as UTF-8, so a whole list is compared at once and a mismatch is
// printed readably.
std::vector<std::string> Entries(TStrings& Items) {
    std::vector<std::string> R;
    for (int I = 0; I < Items.Count(); ++I) R.push_back(UnicodeToUTF8(Items.Strings(I)));
    return R;
}

using TWizardPtr = std::unique_ptr<TfrmKLReportWizard>;

// Tests script the user's steps in a handler that runs while ShowModal is open, then check the
// settings left in Data after it returns.
class WizardDialog : public ::testing::Test {
protected:
    TWizardShopDataBase Shop;
    // Wraps the shop's provider for the tests in which the user makes the links; the test with a
    // provider that knows its links passes the shop's own.
    TKLReportUserLinksDataProvider Links{Shop.Provider()};

    TWizardPtr Open(TKLReportDataProvider& Provider, bool SelfReferences = false) {
        // Created without an owner, so the smart pointer alone frees it.
        TWizardPtr W(CreateForm<TfrmKLReportWizard>(nullptr, nullptr, false));
        // Must be set before Init, which reads the tables from it. The dialog keeps the pointer,
        // so the provider has to outlive it.
        W->DataProvider = &Provider;
        // An EXPECT because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(W->Init(false, SelfReferences));
        return W;
    }
    // Adds a link through the link dialog: the detail field, the master field (in the chosen table).
    void AddLink(TfrmKLReportWizard& W, const UnicodeString& DetailField, std::vector<std::string> Masters,
                 const UnicodeString& MasterField) {
        // A local script is enough, and capturing by reference is fine, because the link dialog
        // opens and closes within the click at the end.
        TKLModalScript Link;
        Link.Expect<TfrmKLMDLink>([&](TfrmKLMDLink& D) {
            EXPECT_EQ(Entries(D.cmbMasterTable->Items()), Masters);
            // The nearest upper table is preselected: with customers and orders the index is 2 - 1
            // = 1, orders. The master field below is therefore picked from the last name in
            // Masters.
            EXPECT_EQ(D.cmbMasterTable->ItemIndex(), int(Masters.size()) - 1);
            UserSelectIndex(*D.lstDetailFields, D.lstDetailFields->Items().IndexOf(DetailField));
            UserSelectIndex(*D.lstMasterFields, D.lstMasterFields->Items().IndexOf(MasterField));
            Shot(D, "wizard-link-dialog");
            ClickOk(D);
        });
        UserClick(*W.btnMDAdd);
    }
};

// Builds customers as text, their orders as a table and the items as further columns of that
// table, then writes and runs the template to show that the settings mean what the pages said.
TEST_F(WizardDialog, ThreeLevelsPageByPageMakeTheReportTheyDescribe) {
    TWizardPtr W = Open(Links);
    TKLModalScript Dialogs;
    // Runs inside ShowModal further down; nothing in here happens before that call.
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        // Level 0: the tables, no finish entry, no Back and no links.
        EXPECT_EQ(F.CurrentPage(), wpTable);
        EXPECT_EQ(Entries(F.cmbTable->Items()), (std::vector<std::string>{"customers", "items", "orders"}));
        EXPECT_EQ(F.cmbTable->ItemIndex(), 0);
        EXPECT_FALSE(F.btnBack->Enabled());
        EXPECT_FALSE(F.lstMD->Visible());
        Shot(F, "wizard-table-root");
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpReportTypeRoot);
        UserClick(*F.rbRT_Text);
        EXPECT_TRUE(F.cbPageBreaks->Visible());
        UserCheck(*F.cbPageBreaks, true);
        Shot(F, "wizard-type-root");
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpFields);
        EXPECT_EQ(Entries(F.clbFields->Items()), (std::vector<std::string>{"id", "name", "city"}));
        // With id and city unticked only name is left, stored as {false, true, false}.
        UserCheck(*F.clbFields, 0, false);
        UserCheck(*F.clbFields, 2, false);
        Shot(F, "wizard-fields");
        UserClick(*F.btnNext);

        // Level 1: the finish entry first, the used table left out, the first table chosen; a link.
        EXPECT_EQ(F.Level(), 1);
        EXPECT_EQ(Entries(F.cmbTable->Items()),
                  (std::vector<std::string>{"[No detail data - finish]", "items", "orders"}));
        // Entry 0 is the finish entry, so the first real table is preselected and a plain Next
        // goes on with details instead of ending.
        EXPECT_EQ(F.cmbTable->ItemIndex(), 1);
        Pick(*F.cmbTable, u"orders");
        EXPECT_TRUE(F.lstMD->Visible());
        // There is no link yet, so there is nothing to remove.
        EXPECT_FALSE(F.btnMDRemove->Enabled());
        AddLink(F, u"customer_id", {"customers"}, u"id");
        EXPECT_EQ(Entries(F.lstMD->Items()), (std::vector<std::string>{"customer_id={customers:id}"}));
        Shot(F, "wizard-table-detail");
        UserClick(*F.btnNext);
        // The page for the type depends on the level above: details of a text root get this one,
        // details of a table get wpReportTypeTableDetail at level 2.
        EXPECT_EQ(F.CurrentPage(), wpReportTypeDocDetail);
        EXPECT_EQ(F.lblReportTypeDoc->Caption(), u"Choose how to place detail data in the root document");
        UserClick(*F.rbRT_DD_Table);
        UserClick(*F.btnNext);
        // Unticks the order's id; customer_id, placed and total remain and become the first three
        // columns of the report.
        UserCheck(*F.clbFields, 0, false);
        UserClick(*F.btnNext);

        // Level 2, under a table: the direction decides whether columns are offered.
        EXPECT_EQ(Entries(F.cmbTable->Items()),
                  (std::vector<std::string>{"[No detail data - finish]", "items"}));
        // Both upper tables can now be the master, and the link uses orders, the preselected one.
        AddLink(F, u"order_id", {"customers", "orders"}, u"id");
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpReportTypeTableDetail);
        EXPECT_TRUE(F.rbRT_TD_NewCols->Visible());
        // Entry 1 is below, entry 0 at the right. Under this table the choice of new columns is
        // offered only for the right.
        UserSelectIndex(*F.cmbDetailDirection, 1);
        EXPECT_FALSE(F.rbRT_TD_NewCols->Visible());
        // Back to the right, or the choice of new columns would stay hidden and could not be
        // clicked.
        UserSelectIndex(*F.cmbDetailDirection, 0);
        UserClick(*F.rbRT_TD_NewCols);
        Shot(F, "wizard-type-table-detail");
        UserClick(*F.btnNext);
        UserCheck(*F.clbFields, 0, false);
        // Three tables make three levels at most: Next goes to the captions.
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpTitles);
        EXPECT_EQ(F.txtMainTitle->Text(), u"Report Title");
        EXPECT_TRUE(F.txtTableHeading->Visible());
        // The captions are the last page, so only finishing or going back is left.
        EXPECT_FALSE(F.btnNext->Enabled());
        UserSetText(*F.txtMainTitle, u"Customers");
        // Emptied so that the report ends with its last data row and the whole text can be
        // compared.
        UserSetText(*F.txtFooter, u"");
        Shot(F, "wizard-titles");
        UserClick(*F.btnClose);
    });
    // The scripted steps run in here, and the finished settings are read only after it returns.
    EXPECT_EQ(W->ShowModal(), mrOk);
    TKLReportInitData& Data = W->Data();
    EXPECT_EQ(Data.LevelCount, 3);
    EXPECT_EQ(Data.ReportTypes, (TReportTypeArray{rtText, rtTable, rtNewCols}));
    // The last direction comes from entry 0 of the direction list; the two levels above were never
    // asked for one and are stored as inside.
    EXPECT_EQ(Data.DetailDirections, (TDetailDirectionArray{ddInside, ddInside, ddRight}));
    EXPECT_EQ(Data.TableNames, (TKLUnicodeStringArray{u"customers", u"orders", u"items"}));
    EXPECT_EQ(Data.FieldChecks[0], (TBooleanArray{false, true, false}));
    EXPECT_TRUE(Data.PageBreaks);
    EXPECT_EQ(Data.MainTitle, u"Customers");

    TCustomKalamos Kalamos(nullptr);
    // Uses the dialog's data as it stands, so a setting that was stored wrongly would show in the
    // report.
    CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Links, 600);
    EXPECT_EQ(WizardRun(Kalamos, Shop.Provider()), "");
    // Order 1 has two items. The second row begins with three empty cells, since customer_id,
    // placed and total are not repeated: "\t\t\tCups\t6".
    EXPECT_EQ(UnicodeToUTF8(Kalamos.GetAllText()),
              "Customers\r\nname: Kari\r\ncustomer_id\tplaced\ttotal\tproduct\tqty\r\n"
              "1\t2026-01-05\t50.5\tTea\t2\r\n\t\t\tCups\t6\r\n1\t2026-02-07\t150\tKettle\t1\r\n"
              "name: Ola\r\ncustomer_id\tplaced\ttotal\tproduct\tqty\r\n2\t2026-03-01\t20\tTea\t1");
}

// Ends the chain in two ways: by a root type that takes no details, and by choosing the finish
// entry at the next level.
TEST_F(WizardDialog, TheFinishEntryEndsTheChainAtTheLevelAbove) {
    TWizardPtr W = Open(Links);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        UserClick(*F.btnNext);  // customers
        UserClick(*F.rbRT_Query);
        UserClick(*F.btnNext);
        // A Query paragraph holds no details: the captions come next, without a table heading.
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpTitles);
        EXPECT_FALSE(F.txtTableHeading->Visible());
        // Twice Back, from the captions over the fields to the type page, so the type can be
        // changed without starting again.
        UserClick(*F.btnBack);
        UserClick(*F.btnBack);
        UserClick(*F.rbRT_Table);
        UserClick(*F.btnNext);
        // With a table as root the same step now leads to level 1 instead of the captions.
        UserClick(*F.btnNext);
        EXPECT_EQ(F.Level(), 1);
        // Choosing the finish entry also hides the link list, as there is no table to link.
        UserSelectIndex(*F.cmbTable, 0);
        EXPECT_FALSE(F.lstMD->Visible());
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpTitles);
        // The level that was started is given up: the current level is the root again and
        // LevelCount ends as 1.
        EXPECT_EQ(F.Level(), 0);
        EXPECT_TRUE(F.txtTableHeading->Visible());
        UserClick(*F.btnClose);
    });
    EXPECT_EQ(W->ShowModal(), mrOk);
    EXPECT_EQ(W->Data().LevelCount, 1);
    EXPECT_EQ(W->Data().ReportTypes[0], rtTable);
}

// Self references allow customers at every level, so the chain can go deeper without any need for
// different tables.
TEST_F(WizardDialog, UnderColumnsTheDirectionIsFixedAndCardsShowTheirCount) {
    TWizardPtr W = Open(Links, true);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        UserClick(*F.btnNext);
        EXPECT_FALSE(F.cmbCardCount->Visible());
        UserClick(*F.rbRT_Cards);
        EXPECT_TRUE(F.cmbCardCount->Visible());
        // The default is entry 2. Entry 0, chosen next, stands for one card, which is the 1 found
        // in CardCounts at the end.
        EXPECT_EQ(F.cmbCardCount->ItemIndex(), 2);
        UserSelectIndex(*F.cmbCardCount, 0);
        // Leaves the cards again. The number chosen for them is kept although the type is now a
        // table.
        UserClick(*F.rbRT_Table);
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        // With self references the used table is offered again.
        EXPECT_EQ(Entries(F.cmbTable->Items()),
                  (std::vector<std::string>{"[No detail data - finish]", "customers", "items", "orders"}));
        // Accepts the preselected entry 1, customers again, now as a detail of itself.
        UserClick(*F.btnNext);
        UserClick(*F.rbRT_TD_NewCols);
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        EXPECT_EQ(F.CurrentPage(), wpReportTypeTableDetail);
        // Level 1 was placed as new columns, so for level 2 the direction is locked at entry 0,
        // the right, and new columns stay available.
        EXPECT_FALSE(F.cmbDetailDirection->Enabled());
        EXPECT_EQ(F.cmbDetailDirection->ItemIndex(), 0);
        EXPECT_TRUE(F.rbRT_TD_NewCols->Visible());
        ClickCancel(F);
    });
    EXPECT_EQ(W->ShowModal(), mrCancel);
    // Cancelling does not undo what Next has already stored in Data, so callers have to look at
    // the result of ShowModal first.
    EXPECT_EQ(W->Data().CardCounts[0], 1);
}

// Separates what the page merely shows from what Data holds: only Next or Finish stores the order
// and the ticks.
TEST_F(WizardDialog, FieldsKeepTheirOrderAndTicksOnlyOnceStored) {
    TWizardPtr W = Open(Links);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        // Nothing can be moved up at first.
        EXPECT_FALSE(F.btnUp->Enabled());
        UserSelectIndex(*F.clbFields, 2);
        UserCheck(*F.clbFields, 2, false);
        // Moves city from position 2 to 1. The tick state and the selection move with it, so entry
        // 1 is unticked and selected afterwards.
        UserClick(*F.btnUp);
        EXPECT_EQ(Entries(F.clbFields->Items()), (std::vector<std::string>{"id", "city", "name"}));
        EXPECT_FALSE(F.clbFields->Checked(1));
        EXPECT_EQ(F.clbFields->ItemIndex(), 1);
        // Back drops what the page holds; Next shows the provider's list again.
        UserClick(*F.btnBack);
        UserClick(*F.btnNext);
        EXPECT_EQ(Entries(F.clbFields->Items()), (std::vector<std::string>{"id", "name", "city"}));
        // Once stored by Next, the list comes back as it was left.
        UserSelectIndex(*F.clbFields, 0);
        // Moves id down by one, which gives name, id, city.
        UserClick(*F.btnDown);
        // Stores the list. The next two clicks go back from the table page of level 1 over the
        // fields to the type page, and the last one enters the fields page anew.
        UserClick(*F.btnNext);
        UserClick(*F.btnBack);
        UserClick(*F.btnBack);
        UserClick(*F.btnNext);
        EXPECT_EQ(Entries(F.clbFields->Items()), (std::vector<std::string>{"name", "id", "city"}));
        // Without a ticked field neither Next nor Finish is offered.
        for (int I = 0; I < 3; ++I) UserCheck(*F.clbFields, I, false);
        EXPECT_FALSE(F.btnNext->Enabled());
        EXPECT_FALSE(F.btnClose->Enabled());
        UserCheck(*F.clbFields, 2, true);
        EXPECT_TRUE(F.btnClose->Enabled());
        // The same button is Cancel on the first page and Finish here.
        EXPECT_EQ(F.btnClose->Caption(), u"Finish");
        UserClick(*F.btnClose);
    });
    EXPECT_EQ(W->ShowModal(), mrOk);
    EXPECT_EQ(W->Data().FieldNames[0], (TKLUnicodeStringArray{u"name", u"id", u"city"}));
    // After all ticks were cleared only position 2 was set again, which is city in the stored
    // order.
    EXPECT_EQ(W->Data().FieldChecks[0], (TBooleanArray{false, false, true}));
}

// With the links known to the provider, the tables offered follow from them: only customers as a
// root, only orders beneath it, and no link list to fill in.
TEST_F(WizardDialog, AProviderThatKnowsItsLinksOffersItsMastersAndTheirDetails) {
    TWizardPtr W = Open(Shop.Provider());
    // Decides which fields start unticked. It matches id and names such as customer_id, and must
    // be set before a fields page is filled.
    W->FOnIsIDFieldName = [](TObject&, const UnicodeString& Name, bool& IsID) {
        IsID = Name == u"id" || Name.ends_with(u"_id");
    };
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        EXPECT_EQ(Entries(F.cmbTable->Items()), (std::vector<std::string>{"customers"}));
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        EXPECT_FALSE(F.clbFields->Checked(0));
        EXPECT_TRUE(F.clbFields->Checked(1));
        UserClick(*F.btnNext);
        EXPECT_EQ(Entries(F.cmbTable->Items()),
                  (std::vector<std::string>{"[No detail data - finish]", "orders"}));
        EXPECT_FALSE(F.lstMD->Visible());
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        EXPECT_EQ(Entries(F.clbFields->Items()),
                  (std::vector<std::string>{"id", "customer_id", "placed", "total"}));
        // The page already shows four fields, but nothing is stored for level 1 until Next is
        // clicked.
        EXPECT_EQ(W->Data().FieldCount(1), 0);
        UserClick(*F.btnNext);
        // Next has moved on to the table page of another level, where this button cancels, hence
        // mrCancel below.
        UserClick(*F.btnClose);
    });
    EXPECT_EQ(W->ShowModal(), mrCancel);
}

// Covers both ways of getting no settings: the user leaves on the first page, or Init returns
// false because there is no table to start from.
TEST_F(WizardDialog, CancelLeavesTheSettingsAndANoTableProviderIsRefused) {
    TWizardPtr W = Open(Links);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        EXPECT_EQ(F.btnClose->Caption(), u"Cancel");
        UserClick(*F.btnClose);
    });
    EXPECT_EQ(W->ShowModal(), mrCancel);

    // Has no database and so offers no tables. Init reports this by its result, and the dialog is
    // not shown.
    TKLReportSQLiteDataProvider Empty(nullptr);
    TWizardPtr None(CreateForm<TfrmKLReportWizard>(nullptr, nullptr, false));
    None->DataProvider = &Empty;
    EXPECT_FALSE(None->Init(false, false));
}

// Uses the link dialog on its own, without the wizard, and reads its result before, after and
// without a choice.
TEST_F(WizardDialog, TheLinkDialogChoosesAPairOrNothing) {
    std::unique_ptr<TfrmKLMDLink> D(CreateForm<TfrmKLMDLink>(nullptr, nullptr, false));
    // The 2 limits how many of the names count as upper tables, so the third is not offered; the
    // last argument is the detail table.
    D->Init(&Links, {u"customers", u"orders", u"never offered"}, 2, u"items");
    EXPECT_EQ(D->lblDetailTable->Caption(), u"From items");
    // The first field of each list is chosen: OK at once links them.
    EXPECT_EQ(D->GetResult(), u"order_id={orders:id}");
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLMDLink>([&](TfrmKLMDLink& F) {
        UserSelectIndex(*F.lstDetailFields, 1);
        // Changing the master table refills its field list and selects the first entry; the choice
        // on the detail side is kept.
        UserSelectIndex(*F.cmbMasterTable, 0);
        EXPECT_EQ(Entries(F.lstMasterFields->Items()), (std::vector<std::string>{"id", "name", "city"}));
        EXPECT_EQ(F.lstMasterFields->ItemIndex(), 0);
        EXPECT_EQ(F.lstDetailFields->ItemIndex(), 1);
        ClickCancel(F);
    });
    EXPECT_EQ(D->ShowModal(), mrCancel);
    // GetResult describes the current selection even after Cancel, so only the result of ShowModal
    // tells whether to use it.
    EXPECT_EQ(D->GetResult(), u"product={customers:id}");

    // No upper table: nothing to link, and OK is not offered.
    std::unique_ptr<TfrmKLMDLink> Empty(CreateForm<TfrmKLMDLink>(nullptr, nullptr, false));
    // A count of 0 offers no master although the list has a name in it.
    Empty->Init(&Links, {u"customers"}, 0, u"orders");
    EXPECT_EQ(Empty->cmbMasterTable->Items().Count(), 0);
    EXPECT_EQ(Empty->lstMasterFields->Items().Count(), 0);
    EXPECT_FALSE(Empty->btnOk->Enabled());
}

// Replaces the language by one with recognisable texts, so a caption written into the code or tied
// to the wrong message differs from the expected one.
TEST_F(WizardDialog, EveryTextComesFromItsMessage) {
    // Declared before the dialog is opened, so that its texts are in place when the captions are
    // set, and destroyed after it.
    TKLPseudoLanguage Pseudo;
    TWizardPtr W = Open(Links);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([&](TfrmKLReportWizard& F) {
        // Pairs controls with their messages. The last entry is the form itself, whose caption is
        // the window's title.
        const std::pair<TControl*, TQNMessageID> Texts[] = {
            {F.lblTable2, qnm_qn_DataTable},
            {F.lblTable, qnm_qn_HLDataRootMaster},
            {F.btnNext, qnm_qn_Next},
            {F.btnBack, qnm_qn_Back},
            {F.lblTitles, qnm_qn_HLCaptions},
            {F.lblReportTitle, qnm_qn_ReportTitle},
            {F.lblFooterText, qnm_qn_ReportFooter},
            {F.lblTableHeading, qnm_qn_TableHeader},
            {F.lblReportType, qnm_qn_HLRTRoot},
            {F.lblReportTypeTable, qnm_qn_HLRTDetailInTable},
            {F.lblDetailsWillBePlaced, qnm_qn_DetailsWillBePlaced},
            {F.lblInACellAs, qnm_qn_InCellAs},
            {F.lblNewCols, qnm_qn_OrAs},
            {F.rbRT_Text, qnm_qn_RTText},
            {F.rbRT_TD_Table, qnm_qn_RTTable},
            {F.rbRT_DD_Col, qnm_qn_RTColumn},
            {F.rbRT_Cards, qnm_qn_RTCards},
            {F.rbRT_TD_Query, qnm_qn_RTPara},
            {F.rbRT_TD_NewCols, qnm_qn_RTColumns},
            {F.cbPageBreaks, qnm_qn_PageBreaks},
            {F.btnMDAdd, qnm_qn_Add},
            {F.btnMDRemove, qnm_qn_Remove},
            {F.btnUp, qnm_it_MoveUp},
            {F.btnDown, qnm_it_MoveDown},
            {&F, qnm_qn_Title},
        };
        // Prints the message's number on failure, as the loop alone would not tell which pair was
        // wrong.
        for (const auto& [Control, Id] : Texts) EXPECT_EQ(Control->Caption(), PseudoText(Id)) << int(Id);
        EXPECT_EQ(F.cmbCardCount->Items().Strings(0), PseudoText(qnm_qn_1Card));
        EXPECT_EQ(F.cmbDetailDirection->Items().Strings(1), PseudoText(qnm_qn_Below));
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);
        // Checked only now because the text belongs to a page reached with Next, as do the finish
        // entry and the link list's label further down.
        EXPECT_EQ(F.lblSelectFields->Caption(), PseudoText(qnm_qn_HLFields));
        EXPECT_EQ(F.btnClose->Caption(), PseudoText(qnm_qn_Finish));
        UserClick(*F.btnNext);
        EXPECT_EQ(F.cmbTable->Items().Strings(0), PseudoText(qnm_qn_NoDetails));
        EXPECT_EQ(F.lblMD->Caption(), PseudoText(qnm_qn_MDList));
        TKLModalScript Link;
        // The link dialog is a form of its own with its own messages, so it is opened here and
        // cancelled without adding a link.
        Link.Expect<TfrmKLMDLink>([&](TfrmKLMDLink& D) {
            const std::pair<TControl*, TQNMessageID> LinkTexts[] = {
                {&D, qnm_md_Title},
                {D.lblTitle, qnm_md_HL},
                {D.lblMaster, qnm_md_MasterField},
                {D.lblDetail, qnm_md_DetailField},
                {D.lblMasterTable, qnm_md_From},
                {D.lblMasterFields, qnm_md_MasterFieldList},
                {D.lblDetailFields, qnm_md_DetailFieldList},
                {D.btnOk, qnm_md_Add},
                {D.lblDetailTable, qnm_md_FromTable},
            };
            for (const auto& [Control, Id] : LinkTexts)
                EXPECT_EQ(Control->Caption(), PseudoText(Id)) << int(Id);
            ClickCancel(D);
        });
        UserClick(*F.btnMDAdd);
        ClickCancel(F);
    });
    EXPECT_EQ(W->ShowModal(), mrCancel);
}

}  // namespace
