// The designer played headless: the products template gets a data bar and a colour scale in its Stock
// column through the Table menu's cell action, and the preview shows them in every generated row.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <set>

#include "KLDesignerWindow.h"
#include "KLReportCellFrm.h"
#include "KLReportColorChangerFrm.h"
#include "KLReportValueVisualizerFrm.h"
#include "ShopDataBase.h"
#include "editor/KLViewerWidget.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/ui/KLAList.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

void Idle() {
    QTest::qWait(20);
}

void Shot(QWidget& W, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    W.grab().save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name));
}

// The first report table of a document and the position of its cell whose text is Text.
TKLReportTableItemInfo* FindCell(TCustomKLData& Data, const std::u16string& Text, int& Row, int& Col) {
    for (int I = 0; I < Data.ItemCount(); ++I)
        if (auto* T = dynamic_cast<TKLReportTableItemInfo*>(Data.GetItem(I)))
            for (Row = 0; Row < T->GetRowCount(); ++Row)
                for (Col = 0; Col < T->GetColCount(); ++Col)
                    if (T->GetCells(Row, Col) && T->GetCells(Row, Col)->GetAllText() == Text) return T;
    return nullptr;
}

TEST(DesignerCellScenario, TheStockColumnGetsABarAndAColourScaleThatThePreviewShows) {
    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    ASSERT_TRUE(W.OpenFile(QStringLiteral(KL_EXAMPLES_DIR "/products.klf")));
    ASSERT_TRUE(W.OpenDataBase(QString::fromStdString(KLTestShopDataBase("quillon_cell_tests"))));
    int Row = -1, Col = -1;
    TKLReportTableItemInfo* Table = FindCell(W.Document().GetKLData(), u"{Stock}", Row, Col);
    ASSERT_NE(Table, nullptr);
    W.Document().SetSelectionBoundsIn(*Table->GetCells(Row, Col), 0, 0, 0, 0);  // the caret in the column
    Idle();
    QAction* CellAction = W.Action("actReportCellProperties");
    ASSERT_NE(CellAction, nullptr);
    // The user opens the Table menu, which shows the actions' present state.
    QMenu* TableMenu = nullptr;
    for (QAction* M : W.menuBar()->actions())
        if (M->menu() && M->menu()->actions().contains(CellAction)) TableMenu = M->menu();
    ASSERT_NE(TableMenu, nullptr);
    Q_EMIT TableMenu->aboutToShow();
    ASSERT_TRUE(CellAction->isEnabled());

    {
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLReportCell>([&](TfrmKLReportCell& F) {
            EXPECT_TRUE(F.panHelperDataQuery->Visible()) << "the database's tables are offered";
            UserSelectTab(*F.pcMain, 1);
            UserClick(*F.btnAddVis);
            UserClick(*F.btnAddColorChanger);
            Shot(*F.Widget(), "designer-cell-dialog.png");
            ClickOk(F);
        });
        Dialogs.Expect<TfrmKLList>([](TfrmKLList& F) { ClickOk(F); });  // data bars, the first kind
        Dialogs.Expect<TfrmKLValueVisualizer>([](TfrmKLValueVisualizer& F) {
            UserSetText(*F.Main.txtValueString, u"Stock");
            ClickOk(F);
        });
        Dialogs.Expect<TfrmKLColorChanger>([](TfrmKLColorChanger& F) {
            UserSetText(*F.Main.txtValueString, u"Stock");
            ClickOk(F);
        });
        CellAction->trigger();
    }
    const TKLReportTableCellData& Template = *Table->GetReportCells(Row, Col);
    // The new bar and scale are the last of the table's lists (the template has some already).
    const int Bar = Table->BackgroundVisualizers().Count() - 1;
    ASSERT_EQ(Template.GetVisualizerIndex(), Bar);
    ASSERT_EQ(Template.GetColorChangerIndex(), Table->BackgroundColorChangers().Count() - 1);
    EXPECT_EQ(Table->BackgroundVisualizers().Items(Bar)->ClassName(), u"TKLReportBarVisualizer");
    EXPECT_EQ(Table->BackgroundVisualizers().Items(Bar)->ValueString, u"Stock");
    EXPECT_TRUE(W.Document().Modified);
    Idle();
    Shot(W, "designer-cell-template.png");

    W.Action("actPreview")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W.PreviewRunning(); }, 30000));
    ASSERT_EQ(W.PreviewCount(), 1) << W.Errors().join("\n").toStdString();
    EXPECT_TRUE(W.Errors().isEmpty()) << W.Errors().join("\n").toStdString();
    TCustomKLData& Report = W.PreviewViewer(0)->OwnedDocument()->GetKLData();
    TKLReportTableItemInfo* Generated = nullptr;
    for (int I = 0; I < Report.ItemCount() && !Generated; ++I)
        Generated = dynamic_cast<TKLReportTableItemInfo*>(Report.GetItem(I));
    ASSERT_NE(Generated, nullptr);
    // Every product's row: the stock as the bar's value, and a background from the scale.
    std::set<TColor> Colours;
    int Rows = 0;
    for (int R = Row; R < Generated->GetRowCount(); ++R) {
        const TKLReportTableCellData* Cell = Generated->GetReportCells(R, Col);
        if (!Cell || VarIsClear(Cell->GetValue()) || VarIsNull(Cell->GetValue())) continue;
        ++Rows;
        EXPECT_EQ(Cell->GetVisualizerIndex(), Bar);
        EXPECT_NE(Cell->Color, clNone);
        Colours.insert(Cell->Color);
    }
    EXPECT_GE(Rows, 5);
    EXPECT_GE(Colours.size(), 3u) << "the scale spreads the stocks over its colours";
    Idle();
    Shot(W, "designer-cell-preview.png");
    W.Document().Modified = false;  // no save prompt when the window goes
}

}  // namespace
