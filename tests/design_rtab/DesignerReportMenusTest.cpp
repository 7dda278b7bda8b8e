// The designer's Report and Table menus: the report actions with their texts, enabled by their update
// rules, and a scenario that inserts a report table from the sample database and previews it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KLDesignerWindow.h"
#include "KLReportDocObject.h"
#include "KLReportDocPropertiesFrm.h"
#include "KLReportNewTableFrm.h"
#include "PseudoLanguage.h"
#include "RtabTestSupport.h"
#include "ShopDataBase.h"
#include "editor/KLEditorWidget.h"
#include "editor/KLViewerWidget.h"
#include "vcl/KLActionBinder.h"

namespace {

// Runs the updates the event loop runs when idle.
void Idle() {
    // qWait processes events for 20 ms, so updates queued by the step before have run when the
    // next check reads an action. Without it a check could still see the state from before the
    // change.
    QTest::qWait(20);
}

// Exact comparison from the front: with duplicates the first index wins. A missing name gives -1,
// which the caller has to rule out before using the result as an index.
int IndexOf(const TStrings& Items, const UnicodeString& Name) {
    for (int i = 0; i < Items.Count(); ++i)
        if (Items.Strings(i) == Name) return i;
    return -1;
}

TEST(DesignerReportMenus, HoldTheReportActionsWithTheirTexts) {
    TKLDesignerWindow W;
    const std::pair<const char*, const char16_t*> Captions[] = {
        {"actReportInsertTable", u"Insert &Report Table..."},
        {"actReportProperties", u"Report &Properties..."},
        {"actReportHighlightRules", u"&Highlight Data Queries"},
        {"actReportConvertTable", u"C&onvert to Report Table"}};
    for (const auto& [Name, Caption] : Captions) {
        QAction* A = W.Action(Name);
        // Leaves the test before a missing action is dereferenced, and the message names the one
        // that was not found.
        ASSERT_NE(A, nullptr) << Name;
        EXPECT_EQ(A->text().toStdU16String(), Caption) << Name;
    }
    EXPECT_EQ(W.Action("actReportInsertTable")->statusTip().toStdU16String(),
              u"Insert Report Table|Inserts a new report table");
    QStringList Menus;
    // The menu titles are compared with their ampersands, so the mnemonic letters are checked too:
    // R for the report menu, a for the table menu.
    for (QAction* M : W.menuBar()->actions()) Menus << M->text();
    EXPECT_TRUE(Menus.contains("&Report")) << Menus.join(",").toStdString();
    EXPECT_TRUE(Menus.contains("T&able"));

    // The texts follow the language.
    TKLPseudoLanguage Pseudo;
    // The window was built before the pseudo language came in, so the change has to be announced
    // before its actions are read again.
    KLALanguageChanged(nullptr);
    EXPECT_EQ(W.Action("actReportInsertTable")->text().toStdU16String(), PseudoText(qnm_act_InsertTable));
    EXPECT_EQ(W.Action("actReportConvertTable")->text().toStdU16String(),
              PseudoText(qnm_act_ConvertToReportTable));
}

TEST(DesignerReportMenus, InsertAReportTableFromTheSampleDatabaseAndPreviewIt) {
    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    ASSERT_TRUE(W.OpenDataBase(QString::fromStdString(KLTestShopDataBase("quillon_rtab_tests"))));
    Idle();
    EXPECT_TRUE(W.Action("actReportInsertTable")->isEnabled());
    EXPECT_FALSE(W.Action("actReportConvertTable")->isEnabled()) << "no table at the caret";
    EXPECT_FALSE(W.Action("actReportHighlightRules")->isChecked());

    {
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLNewReportTable>([](TfrmKLNewReportTable& D) {
            const int Products = IndexOf(D.cmbTable->Items(), u"products");
            // A failed ASSERT returns from the lambda only, not from the test, and the click on OK
            // is then skipped.
            ASSERT_GE(Products, 0);
            UserSelectIndex(*D.cmbTable, Products);
            EXPECT_TRUE(D.clbFields->Checked(0)) << "ProdNo is no ID field by its name";
            UserType(*D.txtTableHeader, u"Products of the shop");
            ClickOk(D);
        });
        // The dialog opens inside this call, so its handler has to be registered with the script
        // beforehand.
        W.Action("actReportInsertTable")->trigger();
    }
    TKLTableItemInfo* Table = nullptr;
    int ItemNo = -1, Row = -1, Col = -1;
    // The insertion leaves the caret in the new table, which is how the test finds it. The out
    // parameters start as null and -1 so that a failed lookup cannot pass for cell 0, 0.
    ASSERT_TRUE(W.Document().GetCurrentTableCell(Table, ItemNo, Row, Col));
    auto* Report = dynamic_cast<TKLReportTableItemInfo*>(Table);
    ASSERT_NE(Report, nullptr);
    // One row for the typed title, one for the field names and one data row that the rule repeats:
    // 1 + 1 + 1 = 3.
    EXPECT_EQ(Report->GetRowCount(), 3);
    EXPECT_EQ(Report->RowGenerationRules().GetItem(0)->Name, u"products");
    EXPECT_TRUE(W.Document().Modified);
    Idle();
    EXPECT_TRUE(W.Action("actReportConvertTable")->isEnabled()) << "the caret is in the new table";

    W.Action("actReportHighlightRules")->trigger();
    EXPECT_TRUE(KLReportGetHighlightRules(W.Document()));
    EXPECT_TRUE(W.Action("actReportHighlightRules")->isChecked());
    Idle();
    RtabSaveShot(W.grab().toImage(), "designer-report-table");

    // The report properties open on the template; cancelled, they change nothing.
    {
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLReportDocProperties>([](TfrmKLReportDocProperties& D) {
            EXPECT_TRUE(D.panHelperDataQuery->Visible()) << "the database's tables are offered";
            ClickCancel(D);
        });
        W.Action("actReportProperties")->trigger();
    }

    // The preview lists every product.
    W.Action("actPreview")->trigger();
    // The preview runs on after the trigger returns. qWaitFor keeps processing events while it
    // polls, for at most 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W.PreviewRunning(); }, 30000));
    ASSERT_EQ(W.PreviewCount(), 1) << W.Errors().join("\n").toStdString();
    EXPECT_TRUE(W.Errors().isEmpty()) << W.Errors().join("\n").toStdString();
    const std::u16string Text = W.PreviewViewer(0)->OwnedDocument()->GetAllText();
    for (const char16_t* Product : {u"Products of the shop", u"Name", u"Price"})
        EXPECT_NE(Text.find(Product), std::u16string::npos) << UnicodeToUTF8(Product);
    // The inserted codes begin with the table's name, so a leftover of this beginning would be a
    // code that the generator did not replace.
    EXPECT_EQ(Text.find(u"{products:"), std::u16string::npos) << "every code was filled";
    Idle();
    RtabSaveShot(W.grab().toImage(), "designer-report-preview");
    // With the report shown the report actions wait.
    EXPECT_FALSE(W.Action("actReportInsertTable")->isEnabled());
    // Back on the first tab, the insert action becomes available again once the updates have run.
    W.Tabs().setCurrentIndex(0);
    Idle();
    EXPECT_TRUE(W.Action("actReportInsertTable")->isEnabled());
    W.Document().Modified = false;  // no save prompt when the window goes
}

}  // namespace
