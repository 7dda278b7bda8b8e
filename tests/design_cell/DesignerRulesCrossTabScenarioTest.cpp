// The designer played headless: a plain table in a new template becomes a report table through the
// Table menu's rules action, gets a rule over the products and a cross-tab of their categories, and the
// preview shows one column per category with every product in its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>

#include "KLDesignerWindow.h"
#include "KLReportCrossTabFrm.h"
#include "KLReportRowGenerationRulesFrm.h"
#include "KLReportTable.h"
#include "ShopDataBase.h"
#include "editor/KLViewerWidget.h"
#include "kalamos/KLEdit.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// The folder is created on demand. Neither result is checked, so a picture that cannot be written
// does not fail the test.
void Shot(QWidget& W, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    W.grab().save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name));
}

// The user opens the menu that holds Action, which shows the actions' present state.
void OpenMenuOf(TKLDesignerWindow& W, QAction* Action) {
    // Emitting the signal runs the refresh of the actions without popping up a menu that would
    // wait for input. Only the menus directly on the menu bar are searched.
    for (QAction* M : W.menuBar()->actions())
        if (M->menu() && M->menu()->actions().contains(Action)) Q_EMIT M->menu()->aboutToShow();
}

// The cast skips plain tables, so before the conversion this returns null. Only the document's own
// items are searched, not tables inside cells.
TKLReportTableItemInfo* FirstReportTable(TCustomKLData& Data) {
    for (int I = 0; I < Data.ItemCount(); ++I)
        if (auto* T = dynamic_cast<TKLReportTableItemInfo*>(Data.GetItem(I))) return T;
    return nullptr;
}

TEST(DesignerRulesCrossTabScenario, ARuleAndACrossTabSetInTheDialogsArePreviewed) {
    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    ASSERT_TRUE(W.OpenDataBase(QString::fromStdString(KLTestShopDataBase("quillon_rules_xtab_tests"))));
    // A plain table: the header block (an empty corner and the category columns), then a product row.
    TCustomKalamosEdit& Editor = W.Document();
    {
        auto Plain = std::make_unique<TKLTableItemInfo>(2, 2, &Editor.GetKLData());
        const char16_t* Texts[2][2] = {{u"Product", u"{#}"}, {u"{Name}", u"{Stock}"}};
        for (int R = 0; R < 2; ++R)
            for (int C = 0; C < 2; ++C) {
                // Emptied first so that the cell holds just the text added next.
                Plain->GetCells(R, C)->Clear();
                Plain->GetCells(R, C)->AddNL(Texts[R][C], 0, 0);
            }
        // The document takes ownership here, which is why the table is looked up again below
        // instead of being used through the moved pointer.
        ASSERT_TRUE(Editor.InsertItem(u"", std::move(Plain)));
    }
    auto* Plain = [&]() -> TKLTableItemInfo* {
        for (int I = 0; I < Editor.GetKLData().ItemCount(); ++I)
            if (auto* T = dynamic_cast<TKLTableItemInfo*>(Editor.GetKLData().GetItem(I))) return T;
        return nullptr;
    }();
    ASSERT_NE(Plain, nullptr);
    // The caret goes into the product row; the actions work on the table that holds it.
    Editor.SetSelectionBoundsIn(*Plain->GetCells(1, 0), 0, 0, 0, 0);
    QAction* Rules = W.Action("actReportRowGenerationRules");
    QAction* CrossTab = W.Action("actReportCrossTab");
    ASSERT_TRUE(Rules && CrossTab);
    OpenMenuOf(W, Rules);
    ASSERT_TRUE(Rules->isEnabled());

    {
        // Both scripts must be alive while the action is triggered: the question about converting
        // the table comes first, then the rules dialog opens within the same call.
        TKLMessageBoxScript Boxes;
        Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDYES, u"not a report table");
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLRowGenerationRules>([](TfrmKLRowGenerationRules& F) {
            UserClick(*F.btnAddRule);
            UserSelectTab(*F.pc, F.tsMain->PageIndex());
            // The dialog counts rows from 1 and the rule from 0, so 2 typed here is stored as
            // FirstRow 1, the product row below the header.
            UserTypeSpin(*F.seFirstRow, 2);
            UserTypeSpin(*F.seRowCount, 1);
            UserSelectTab(*F.pc, F.tsDataquery->PageIndex());
            UserSetText(*F.memoDataQuery, u"products");
            UserSelectTab(*F.pc, F.tsCrossTab->PageIndex());
            UserSetText(*F.txtKeyFields, u"Name");
            Shot(*F.Widget(), "designer-rules-dialog.png");
            ClickOk(F);
        });
        Rules->trigger();
    }
    // The conversion puts a new item in the document, so Plain must not be used from here on.
    TKLReportTableItemInfo* Table = FirstReportTable(Editor.GetKLData());
    ASSERT_NE(Table, nullptr) << "the plain table became a report table";
    ASSERT_EQ(Table->RowGenerationRules().Count(), 1);
    EXPECT_EQ(Table->RowGenerationRules().GetItem(0)->FirstRow, 1);
    EXPECT_EQ(Table->RowGenerationRules().GetItem(0)->DataQuery, u"products");

    // The caret is set again, now in a cell of the converted table, so that the cross-tab action
    // finds its target.
    Editor.SetSelectionBoundsIn(*Table->GetCells(1, 0), 0, 0, 0, 0);
    OpenMenuOf(W, CrossTab);
    ASSERT_TRUE(CrossTab->isEnabled());
    {
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLCrossTab>([](TfrmKLCrossTab& D) {
            UserSelectTab(*D.pc, D.tsMain->PageIndex());
            // Row 1 in the dialog is the header row, the one above the rule's first row. Column 2
            // is the stock column and is stored as Column 1.
            UserTypeSpin(*D.seFirstRow, 1);
            UserTypeSpin(*D.seColumn, 2);
            UserClick(*D.btnAddLevel);
            UserType(*D.txtFieldName, u"Category");
            Shot(*D.Widget(), "designer-crosstab-dialog.png");
            ClickOk(D);
        });
        CrossTab->trigger();
    }
    ASSERT_NE(Table->CrossTabulation(), nullptr);
    ASSERT_EQ(Table->CrossTabulation()->Levels().Count(), 1);
    EXPECT_EQ(Table->CrossTabulation()->Levels().GetItem(0)->FieldName, u"Category");
    EXPECT_EQ(Table->CrossTabulation()->Column, 1);

    W.Action("actPreview")->trigger();
    // The preview runs on after the trigger returns. Waiting this way keeps events going and gives
    // up after 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W.PreviewRunning(); }, 30000));
    ASSERT_EQ(W.PreviewCount(), 1) << W.Errors().join("\n").toStdString();
    EXPECT_TRUE(W.Errors().isEmpty()) << W.Errors().join("\n").toStdString();
    TKLReportTableItemInfo* Generated = FirstReportTable(W.PreviewViewer(0)->OwnedDocument()->GetKLData());
    ASSERT_NE(Generated, nullptr);
    // A column per category and a row per product, each product's stock in one column only.
    EXPECT_GE(Generated->GetColCount(), 3);
    EXPECT_GE(Generated->GetRowCount(), 6);
    // Row 0 holds the categories and column 0 the product names, so both are left out. Exactly one
    // filled cell is expected: none would mean a product without its category, two a stock
    // repeated under another one. Positions without a cell count as empty.
    for (int R = 1; R < Generated->GetRowCount(); ++R) {
        int Filled = 0;
        for (int C = 1; C < Generated->GetColCount(); ++C)
            if (Generated->GetCells(R, C) && !Generated->GetCells(R, C)->GetAllText().empty()) ++Filled;
        EXPECT_EQ(Filled, 1) << "row " << R;
    }
    QTest::qWait(20);
    Shot(W, "designer-crosstab-preview.png");
}

}  // namespace
