// The designer played headless: its Insert menu and tool bar show the registered insert-shape action,
// the palette opens from it, a click on a cell inserts that shape, and the document printed to PDF shows
// it (the first page is written as a picture for people to look at).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "KLDesignerWindow.h"
#include "KLReportActionsDM.h"
#include "KLReportShapeAction.h"
#include "KLReportShapeInsertFrm.h"
#include "KLReportShapeItem.h"
#include "KLReportShapePropFrm.h"
#include "kalamos/KLEdit.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
void ProcessEvents() {
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
}

QMenu* MenuTitled(QMainWindow& W, const QString& Title) {
    for (QAction* A : W.menuBar()->actions())
        if (A->text() == Title) return A->menu();
    return nullptr;
}

TEST(DesignerShapes, AShapeChosenFromThePaletteIsPrintedWithTheDocument) {
    InitializeKLReportShapePropFrm();  // as the program's start-up does
    struct TUnregister {
        ~TUnregister() { FinalizeKLReportShapePropFrm(); }
    } Unregister;
    TKLDesignerWindow W;
    W.show();
    ProcessEvents();
    QAction* Insert = W.Action("actInsertShape");
    ASSERT_TRUE(Insert);
    QMenu* InsertMenu = MenuTitled(W, QStringLiteral("&Insert"));
    ASSERT_TRUE(InsertMenu);
    EXPECT_TRUE(InsertMenu->actions().contains(Insert));
    EXPECT_TRUE(W.findChild<QToolBar*>("barStandard")->actions().contains(Insert));
    EXPECT_FALSE(Insert->icon().isNull());
    // The report actions the registry lists, from the actions module: on the table at the caret in the
    // Table menu, the others in the Report menu.
    QMenu* ReportMenu = MenuTitled(W, QStringLiteral("&Report"));
    QMenu* TableMenu = MenuTitled(W, QStringLiteral("T&able"));
    ASSERT_TRUE(ReportMenu && TableMenu);
    for (const char* Name : {"actReportInsertTable", "actReportProperties", "actReportHighlightRules"})
        EXPECT_TRUE(ReportMenu->actions().contains(W.Action(Name))) << Name;
    EXPECT_TRUE(TableMenu->actions().contains(W.Action("actReportConvertTable")));

    W.Document().InsertTextW(u"A star: ");
    Insert->trigger();
    TfrmKLShapeInsert* Palette = W.ReportActions().klrActionInsertShape1->InsertShapeDialog();
    ASSERT_TRUE(Palette);
    ProcessEvents();
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    Palette->Widget()->grab().save(QStringLiteral(KL_TEST_SHOTS "/designer_shape_palette.png"));
    const TRect Cell = Palette->grid->CellRect(0, 1);  // a three-point star
    const QPoint Centre(Cell.Left + static_cast<int>(Cell.Width() / 2),
                        Cell.Top + static_cast<int>(Cell.Height() / 2));
    QTest::mouseMove(Palette->grid->Widget(), Centre);
    QTest::mouseClick(Palette->grid->Widget(), Qt::LeftButton, Qt::NoModifier, Centre);
    ProcessEvents();
    EXPECT_FALSE(W.ReportActions().klrActionInsertShape1->InsertShapeDialog());

    TCustomKLData& Data = W.Document().GetKLData();
    TKLShapeItemInfo* Shape = nullptr;
    for (int I = 0; I < Data.ItemCount(); ++I)
        if (auto* S = dynamic_cast<TKLShapeItemInfo*>(Data.GetItem(I))) Shape = S;
    ASSERT_TRUE(Shape);
    EXPECT_EQ(Shape->ShapeProperties().Shape(), klrshStar);
    EXPECT_EQ(Shape->ShapeProperties().PointCount(), 3);
    W.grab().save(QStringLiteral(KL_TEST_SHOTS "/designer_shape_inserted.png"));

    // Format > Object properties opens the shape's dialog; its look becomes the action's default.
    QAction* Properties = W.Action("actObjectProperties");
    ASSERT_TRUE(Properties);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLShapeProp>([](TfrmKLShapeProp& F) {
        UserSelectIndex(*F.cmbShape, klrshRing);
        UserCheck(*F.cbDefault, true);
        ClickOk(F);
    });
    Properties->trigger();
    ProcessEvents();
    Shape = dynamic_cast<TKLShapeItemInfo*>(W.Document().GetCurrentItem());
    ASSERT_TRUE(Shape);
    EXPECT_EQ(Shape->ShapeProperties().Shape(), klrshRing);
    EXPECT_EQ(W.ReportActions().klrActionInsertShape1->ShapeProperties().Shape(), klrshRing);
    W.Document().Undo();  // the star again, for the page below

    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "quillon_design_shapes";
    std::filesystem::create_directories(Dir);
    const std::filesystem::path Pdf = Dir / "shape.pdf";
    ASSERT_TRUE(W.SaveFile(QString::fromStdString(Pdf.string())));
    const std::string Page = std::string(KL_TEST_SHOTS) + "/designer_shape_page";
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 96 -png -f 1 -l 1 -singlefile '" + Pdf.string() + "' '" + Page + "'").c_str()),
        0);
    QImage Picture(QString::fromStdString(Page + ".png"));
    ASSERT_FALSE(Picture.isNull());
    int Fill = 0;  // pixels of the shape's fill colour, $C68E63
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X) {
            const QColor C = Picture.pixelColor(X, Y);
            Fill += std::abs(C.red() - 0x63) < 8 && std::abs(C.green() - 0x8E) < 8 &&
                    std::abs(C.blue() - 0xC6) < 8;
        }
    EXPECT_GT(Fill, 200);
}
}  // namespace
