// The "New Report" action: what it needs, what cancelling keeps, and a new template written into the
// editor; then the designer makes a report with it from the sample database and previews it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KLDesignerWindow.h"
#include "ShopDataBase.h"
#include "KLReportActions.h"
#include "KLReportKeyFieldsFrm.h"
#include "KLReportWizardFrm.h"
#include "WizardTestSupport.h"
#include "editor/KLViewerWidget.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLExceptions.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// Lets a test compare an error as text. No exception gives an empty string, and an exception of a
// type other than EKalamosError passes through and fails the test.
std::string ErrorOf(const std::function<void()>& Fn) {
    try {
        Fn();
    } catch (const EKalamosError& E) {
        return E.what();
    }
    return "";
}

// Members are built in the order of declaration: Links needs the shop's provider, and both actions
// need Form as their owner. They are destroyed in reverse, so the providers outlive the form and
// its actions.
class WizardAction : public ::testing::Test {
protected:
    TWizardShopDataBase Shop;
    TKLReportUserLinksDataProvider Links{Shop.Provider()};
    TComponent Form{nullptr};
    TCustomKalamosEdit Editor{nullptr};
    // Owned by Form, which frees it; the tests must not delete it. The wizard action finds it
    // through this common owner.
    TklActionNew* New = new TklActionNew(&Form);
    TklrActionReportWizard* Wizard = new TklrActionReportWizard(&Form);

    // Gives every test a document whose text shows whether it was replaced, and an action that is
    // ready to run.
    void SetUp() override {
        Editor.AddNLW(u"old text", 0, 0);
        Wizard->SetDataProvider(&Links);
    }
};

// Takes away one requirement at a time, so each error can have only one cause.
TEST_F(WizardAction, NeedsADataProviderAndANewDocumentAction) {
    EXPECT_EQ(Wizard->Caption(), u"New &Report...");
    EXPECT_EQ(Wizard->GetActionNew(), New);  // found on the owner
    // An action set by hand takes precedence over the one found on the owner.
    TklActionNew Own(nullptr);
    Wizard->SetActionNew(&Own);
    EXPECT_EQ(Wizard->GetActionNew(), &Own);
    // Without an owner there is nowhere to find a TklActionNew. The data provider is set, so the
    // error can only be about the missing action.
    TklrActionReportWizard Alone(nullptr);
    Alone.SetDataProvider(&Links);
    EXPECT_EQ(ErrorOf([&] { Alone.ExecuteTarget(&Editor); }), "TklActionNew is needed");

    Wizard->UpdateTarget(&Editor);
    EXPECT_TRUE(Wizard->Enabled());
    {
        // Lives only in this block. The wizard action must forget a provider that is destroyed, or
        // it would keep a dangling pointer; the null check after the block proves that it does.
        TKLReportUserLinksDataProvider Gone(Shop.Provider());
        Wizard->SetDataProvider(&Gone);
    }
    EXPECT_EQ(Wizard->DataProvider(), nullptr);
    // Enabled changes only when the target is updated, so this call is needed before the check.
    Wizard->UpdateTarget(&Editor);
    EXPECT_FALSE(Wizard->Enabled());
    // ExecuteTarget makes its own check and does not rely on the action being disabled.
    EXPECT_EQ(ErrorOf([&] { Wizard->ExecuteTarget(&Editor); }), "The Report Wizard needs a data provider");
}

// Plays three ways to stop, in the order in which a user would meet them last to first: in the
// wizard, at the question about saving, and before either because there are no tables.
TEST_F(WizardAction, CancellingAnywhereKeepsTheDocument) {
    // The wizard cancelled.
    TKLModalScript Dialogs;
    // One expectation for the whole test: the two later parts add none, as the wizard must not
    // open there.
    Dialogs.Expect<TfrmKLReportWizard>([](TfrmKLReportWizard& F) { ClickCancel(F); });
    Wizard->ExecuteTarget(&Editor);
    EXPECT_EQ(Editor.GetAllText(), u"old text");

    // Saving cancelled: no wizard.
    Editor.Modified = true;
    TKLMessageBoxScript Boxes;
    // The question about saving comes before the wizard, and Cancel there ends the action with the
    // document still marked as modified.
    Boxes.Expect(MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL);
    Wizard->ExecuteTarget(&Editor);
    EXPECT_EQ(Editor.GetAllText(), u"old text");
    EXPECT_TRUE(Editor.Modified);

    // A provider without tables: the user is told, and no wizard shows.
    Editor.Modified = false;
    TKLReportSQLiteDataProvider Empty(nullptr);
    Wizard->SetDataProvider(&Empty);
    // The last argument is a part of the message, not the whole text.
    Boxes.Expect(MB_ICONERROR, IDOK, u"needs at least one table");
    Wizard->ExecuteTarget(&Editor);
    EXPECT_EQ(Editor.GetAllText(), u"old text");
}

// Takes the shortest way through the dialog, keeping the default type and texts, then runs the
// template that the action wrote.
TEST_F(WizardAction, FinishWritesTheTemplateIntoTheEditor) {
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([](TfrmKLReportWizard& F) {
        UserClick(*F.btnNext);  // customers
        UserClick(*F.btnNext);  // a table
        // Unticks id, which leaves name and city and so the two columns expected in the dump.
        UserCheck(*F.clbFields, 0, false);
        // Finishes from the fields page. The captions page is never shown, so the title keeps its
        // default, "Report Title".
        UserClick(*F.btnClose);
    });
    Wizard->ExecuteTarget(&Editor);
    EXPECT_TRUE(Editor.Modified);
    const std::string Dump = WizardDump(Editor);
    // rfind with position 0 tests for a beginning. The expected text stops at "widths=", so the
    // column widths themselves are left open.
    EXPECT_EQ(Dump.rfind("p Report Title\ntable 2x2 heads=1 width=-100 widths=", 0), 0u) << Dump;
    EXPECT_NE(Dump.find(" 1,0: {name}\n"), std::string::npos) << Dump;
    EXPECT_EQ(WizardRun(Editor, Shop.Provider()), "");
    // Only the beginning is compared, up to the last data row; what follows it is not part of this
    // test.
    EXPECT_EQ(UnicodeToUTF8(Editor.GetAllText())
                  .rfind("Report Title\r\nname\tcity\r\nKari\tOslo\r\nOla\tBergen\r\n", 0),
              0u);
}

// ------------------------------------------------------------------------------------ the designer

void Shot(QWidget& W, const char* Name) {
    // Creates missing parent folders too and does nothing if the folder exists.
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    // The result of save is not checked: here the pictures are for people to look at and do not
    // decide the test.
    W.grab().save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png"));
}

// Goes the whole way through the window: choose a database, build a template with the wizard,
// preview it, then read the report back out of the preview.
TEST(WizardInTheDesigner, ANewReportFromTheSampleDatabaseIsPreviewed) {
    const std::string DataBase = KLTestShopDataBase("quillon_wizard_tests");

    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    // Stands in for the file dialog and must be set before the action is triggered, since the
    // action asks for the name at once.
    W.AskFileName = [&](const QString&, const QString&, bool) { return QString::fromStdString(DataBase); };
    W.Action("actChooseDatabase")->trigger();
    ASSERT_NE(W.DataProvider(), nullptr);

    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLReportWizard>([](TfrmKLReportWizard& F) {
        // Chosen by name, so the test does not depend on the order in which the tables are listed.
        UserSelectIndex(*F.cmbTable, F.cmbTable->Items().IndexOf(u"customers"));
        UserClick(*F.btnNext);
        UserClick(*F.rbRT_Text);
        UserClick(*F.btnNext);
        // Leaves only Name ticked, so each customer is one "Name: ..." paragraph, which the checks
        // at the end use to find where a customer's part begins.
        for (int I = 0; I < F.clbFields->Items().Count(); ++I)
            UserCheck(*F.clbFields, I, F.clbFields->Items().Strings(I) == u"Name");
        UserClick(*F.btnNext);
        UserSelectIndex(*F.cmbTable, F.cmbTable->Items().IndexOf(u"orders"));
        // Must exist before btnMDAdd is clicked: the link dialog opens and closes inside that
        // click, nested in the wizard's own handler.
        TKLModalScript Link;
        Link.Expect<TfrmKLMDLink>([](TfrmKLMDLink& D) {
            UserSelectIndex(*D.lstDetailFields, D.lstDetailFields->Items().IndexOf(u"CustNo"));
            UserSelectIndex(*D.lstMasterFields, D.lstMasterFields->Items().IndexOf(u"CustNo"));
            ClickOk(D);
        });
        UserClick(*F.btnMDAdd);
        UserClick(*F.btnNext);
        UserClick(*F.btnNext);  // a table
        Shot(*F.Widget(), "wizard-designer-fields");
        UserClick(*F.btnClose);
    });
    W.Action("actReportWizard")->trigger();
    // Nothing pending means that the wizard really opened; otherwise none of the steps above would
    // have run.
    EXPECT_EQ(Dialogs.Pending(), 0);
    EXPECT_NE(W.Document().GetAllText().find(u"{orders:OrderNo}"), std::u16string::npos);
    Shot(W, "wizard-designer-template");

    W.Action("actPreview")->trigger();
    // The preview does not finish within trigger. qWaitFor keeps handling events until it ends,
    // for 30 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W.PreviewRunning(); }, 30000));
    // An ASSERT, because viewer 0 is used below and must exist.
    ASSERT_EQ(W.PreviewCount(), 1);
    EXPECT_TRUE(W.Errors().isEmpty()) << W.Errors().join("\n").toStdString();
    const std::u16string Report = W.PreviewViewer(0)->OwnedDocument()->GetAllText();
    // Each customer with its own orders only.
    const size_t Anna = Report.find(u"Name: Anna Horn"), Boris = Report.find(u"Name: Boris Ost");
    ASSERT_NE(Anna, std::u16string::npos);
    ASSERT_NE(Boris, std::u16string::npos);
    // Relies on Anna coming before Boris in the report: the part between the two names is then
    // Anna's section with her orders.
    const std::u16string AnnasPart = Report.substr(Anna, Boris - Anna);
    // An order row as order number, CustNo and date, parted by tabs: order 1025 belongs to
    // customer 1.
    EXPECT_NE(AnnasPart.find(u"1025\t1\t2026-04-19"), std::u16string::npos) << UnicodeToUTF8(AnnasPart);
    // A cell with just 2 between two others would be an order of customer 2, a sign that the link
    // did not filter the orders.
    EXPECT_EQ(AnnasPart.find(u"\t2\t"), std::u16string::npos) << UnicodeToUTF8(AnnasPart);
    Shot(W, "wizard-designer-preview");
    W.Document().Modified = false;
    std::filesystem::remove(DataBase);
}

}  // namespace
