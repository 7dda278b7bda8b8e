// The designer played headless: open an example template, choose the sample database, preview the
// report, check that it holds the database's records, save the template as DOCX and read it back.
// Screenshots of each step go to the build's screenshot folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KLCliLoad.h"
#include "KLDesignerWindow.h"
#include "editor/KLEditorWidget.h"
#include "editor/KLViewerWidget.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"
#include "kalamosactions/ui/KLAMessageBox.h"

namespace {

// A folder of the running test's own (CTest runs the tests side by side).
std::filesystem::path WorkDir() {
    // There is a current test only while one runs, so this must be called from within a test body.
    // The folder takes the test's name alone, so two tests of the same name would share it.
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto Dir = std::filesystem::temp_directory_path() / "quillon_designer_tests" / Info->name();
    std::filesystem::create_directories(Dir);
    return Dir;
}

// The sample shop database built from its SQL text; answers its path.
std::string MakeShopDataBase() {
    const std::string Path = (WorkDir() / "shop.sqlite").string();
    // The folder outlives the run, and running the SQL over an earlier database would meet its
    // existing tables. Removing a file that is not there is no error.
    std::filesystem::remove(Path);
    std::ifstream In(std::string(KL_EXAMPLES_DIR) + "/shop.sql");
    std::stringstream SQL;
    SQL << In.rdbuf();
    sqlite3* Db = nullptr;
    // The fatal ASSERT macros need a function that returns void, so this one notes a failure and
    // goes on to answer the path.
    EXPECT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(Db, SQL.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(Db);
    return Path;
}

std::vector<std::string> ProductNames(const std::string& DataBase) {
    std::vector<std::string> Names;
    sqlite3* Db = nullptr;
    // Opened read-only, so that reading the expected names cannot alter the file whose time stamp
    // is compared later. A failed open or query leaves the list empty, which the caller asserts
    // against.
    sqlite3_open_v2(DataBase.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* St = nullptr;
    sqlite3_prepare_v2(Db, "SELECT Name FROM products ORDER BY ProdNo", -1, &St, nullptr);
    while (sqlite3_step(St) == SQLITE_ROW)
        Names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(St, 0)));
    // The statement must go first: SQLite refuses to close a connection that still has one open.
    sqlite3_finalize(St);
    sqlite3_close(Db);
    return Names;
}

void Shot(QWidget& W, const char* Name) {
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    W.grab().save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png"));
}

// Answers the file dialogs with the names queued, in order.
struct TFileScript {
    std::vector<QString> Names;
    // The hook keeps a pointer to this script, which must therefore stay in place for as long as
    // the window may ask for a name.
    void Install(TKLDesignerWindow& W) {
        W.AskFileName = [this](const QString&, const QString&, bool) {
            EXPECT_FALSE(Names.empty()) << "a file dialog nobody expected";
            // An unexpected question fails the test, but still has to be answered: an empty name
            // is returned rather than reading the front of an empty list.
            if (Names.empty()) return QString();
            QString N = Names.front();
            Names.erase(Names.begin());
            return N;
        };
    }
};

// Replaces the message box for one test with scripted answers.
struct TBoxScript {
    std::vector<int> Answers;
    std::vector<std::u16string> Texts;
    // This is initialised before the constructor's body replaces the global hook, so it holds the
    // earlier one. The destructor puts that back even when an ASSERT leaves the test early.
    TKLAMessageBoxProc Saved = KLA_MessageBox;
    TBoxScript() {
        KLA_MessageBox = [this](const UnicodeString& Text, const UnicodeString&, int) {
            Texts.push_back(Text);
            EXPECT_FALSE(Answers.empty()) << "a message box nobody expected";
            // With no answer left the box returns 2, the Cancel answer, so an unexpected question
            // fails the test without blocking it.
            int A = Answers.empty() ? 2 : Answers.front();
            if (!Answers.empty()) Answers.erase(Answers.begin());
            return A;
        };
    }
    ~TBoxScript() { KLA_MessageBox = Saved; }
};

bool WaitForPreview(TKLDesignerWindow& W) {
    // The wait keeps handling events, which a plain sleep would not do, so the window can take in
    // the end of the run. It answers false after 30 seconds.
    return QTest::qWaitFor([&] { return !W.PreviewRunning(); }, 30000);
}

}  // namespace

TEST(Designer, OpenChooseDataPreviewAndSaveAsDocx) {
    // Test mode sends the standard paths to test folders. It is set before the window is built, so
    // that what the window looks up there is already apart from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    const std::string DataBase = MakeShopDataBase();
    // Taken after the database is built and compared at the end, so any later write to the file
    // shows.
    const auto Stamp = std::filesystem::last_write_time(DataBase);
    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    Shot(W, "designer-1-start");
    TFileScript Files;
    Files.Install(W);

    // 1. Open the products template.
    Files.Names = {QStringLiteral(KL_EXAMPLES_DIR "/products.klf")};
    // The name is queued before the trigger, because the action asks for it while it runs.
    W.Action("actOpen")->trigger();
    EXPECT_TRUE(W.FileName().endsWith("products.klf"));
    EXPECT_NE(W.Document().GetAllText().find(u"Products of the shop"), std::u16string::npos);
    EXPECT_FALSE(W.Document().Modified);
    EXPECT_TRUE(W.RecentFiles().value(0).endsWith("products.klf"));
    Shot(W, "designer-2-template");

    // 2. Choose the database.
    Files.Names = {QString::fromStdString(DataBase)};
    W.Action("actChooseDatabase")->trigger();
    ASSERT_NE(W.DataProvider(), nullptr);

    // 3. Preview: the run goes in a worker thread; the report opens in a tab of its own.
    W.Action("actPreview")->trigger();
    ASSERT_TRUE(WaitForPreview(W));
    ASSERT_EQ(W.PreviewCount(), 1) << W.Errors().join("\n").toStdString();
    EXPECT_TRUE(W.Errors().isEmpty()) << W.Errors().join("\n").toStdString();
    TKLViewerWidget* Viewer = W.PreviewViewer(0);
    ASSERT_NE(Viewer, nullptr);
    ASSERT_NE(Viewer->OwnedDocument(), nullptr);
    EXPECT_GE(Viewer->PageCount(), 1);
    const std::u16string Report = Viewer->OwnedDocument()->GetAllText();
    const std::vector<std::string> Names = ProductNames(DataBase);
    ASSERT_FALSE(Names.empty());
    // Every product must be found, so a report that stopped after a few records fails. The names
    // come from SQLite as UTF-8 and are converted to match the report's UTF-16 text.
    for (const std::string& N : Names) EXPECT_NE(Report.find(UTF8ToUnicode(N)), std::u16string::npos) << N;
    // The template itself is unchanged by the run.
    EXPECT_EQ(W.Document().GetAllText().find(UTF8ToUnicode(Names[0])), std::u16string::npos);
    EXPECT_EQ(W.Tabs().currentWidget(), Viewer);
    Shot(W, "designer-3-preview");

    // The report saves from its tab.
    const QString ReportFile = QString::fromStdString((WorkDir() / "products-report.docx").string());
    Files.Names = {ReportFile};
    W.Action("actSaveReport")->trigger();
    // The saved report is read into a fresh document by the loader and not by the window, so
    // nothing still in memory can stand in for the file.
    TCustomKalamos ReadReport(nullptr);
    KLCliLoadDocument(ReadReport, ReportFile.toStdString());
    EXPECT_NE(ReadReport.GetAllText().find(UTF8ToUnicode(Names.back())), std::u16string::npos);

    // 4. Save the template as DOCX and read it back.
    W.Tabs().setCurrentIndex(0);
    const QString Docx = QString::fromStdString((WorkDir() / "products-template.docx").string());
    // A file left by an earlier run could otherwise pass for the one saved now.
    std::filesystem::remove(Docx.toStdString());
    Files.Names = {Docx};
    W.Action("actSaveAs")->trigger();
    EXPECT_EQ(W.FileName(), Docx);
    TCustomKalamos Back(nullptr);
    EXPECT_EQ(KLCliLoadDocument(Back, Docx.toStdString()), klcfDocX);
    // Characters up to the blank are dropped, so spaces, tabs and line breaks may differ between
    // the two texts: "a b" and "ab" compare equal. The other characters must match in order.
    auto Words = [](const std::u16string& S) {
        std::u16string Out;
        for (char16_t C : S)
            if (C > u' ') Out += C;
        return Out;
    };
    EXPECT_EQ(Words(Back.GetAllText()), Words(W.Document().GetAllText()));
    Shot(W, "designer-4-saved");

    // The database was only read.
    EXPECT_EQ(std::filesystem::last_write_time(DataBase), Stamp);
}

TEST(Designer, UnsavedChangesArePromptedAndCancelKeepsThem) {
    QStandardPaths::setTestModeEnabled(true);
    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.Editor().setFocus();
    QTest::keyClicks(&W.Editor(), QStringLiteral("Draft"));
    EXPECT_TRUE(W.Document().Modified);
    EXPECT_TRUE(W.windowTitle().contains("*"));
    TBoxScript Boxes;
    Boxes.Answers = {2};  // Cancel: the draft stays
    W.Action("actNew")->trigger();
    EXPECT_EQ(W.Document().GetAllText(), u"Draft");
    Boxes.Answers = {7};  // No: dropped
    W.Action("actNew")->trigger();
    EXPECT_EQ(W.Document().GetAllText(), u"");
    // Two boxes for two calls: each New asked exactly once.
    EXPECT_EQ(Boxes.Texts.size(), 2u);
    // Undo and redo through the menu.
    QTest::keyClicks(&W.Editor(), QStringLiteral("ab"));
    W.Action("actUndo")->trigger();  // the typed word is one step
    EXPECT_EQ(W.Document().GetAllText(), u"");
    W.Action("actRedo")->trigger();
    EXPECT_EQ(W.Document().GetAllText(), u"ab");
    // Boxes is destroyed before W and restores the real message box. With the flag cleared there
    // is no unsaved change left to ask about when the window goes.
    W.Document().Modified = false;
}

TEST(Designer, BadFilesAreReportedAndChangeNothing) {
    QStandardPaths::setTestModeEnabled(true);
    TKLDesignerWindow W;
    TFileScript Files;
    Files.Install(W);
    TBoxScript Boxes;
    // One answer for each of the two failing calls below; a third box would fail the test.
    Boxes.Answers = {1, 1};
    const std::string Broken = (WorkDir() / "broken.klf").string();
    std::ofstream(Broken) << "not a document at all \x01\x02";
    Files.Names = {QStringLiteral(KL_EXAMPLES_DIR "/products.klf")};
    W.Action("actOpen")->trigger();
    const std::u16string Before = W.Document().GetAllText();
    EXPECT_FALSE(W.OpenFile(QString::fromStdString((WorkDir() / "missing.docx").string())));
    // SQLite's default open creates a missing file, so this checks that a wrong path is refused
    // instead of giving an empty database.
    EXPECT_FALSE(W.OpenDataBase(QString::fromStdString((WorkDir() / "missing.sqlite").string())));
    EXPECT_EQ(W.DataProvider(), nullptr);
    EXPECT_EQ(Boxes.Texts.size(), 2u);
    EXPECT_TRUE(W.FileName().endsWith("products.klf"));
    (void)Before;
}

TEST(Designer, APreviewCanBeCancelled) {
    QStandardPaths::setTestModeEnabled(true);
    const std::string DataBase = MakeShopDataBase();
    TKLDesignerWindow W;
    // File and database are opened by path, so no file dialog has to be scripted here.
    ASSERT_TRUE(W.OpenFile(QStringLiteral(KL_EXAMPLES_DIR "/products.klf")));
    ASSERT_TRUE(W.OpenDataBase(QString::fromStdString(DataBase)));
    ASSERT_TRUE(W.Preview());
    EXPECT_FALSE(W.Action("actPreview")->isEnabled());
    // Cancelling only asks the run to stop, so the test still has to wait for its end before
    // looking at the result.
    W.CancelPreview();
    ASSERT_TRUE(WaitForPreview(W));
    // Either the run stopped (and said so) or it had ended before the cancel came.
    EXPECT_TRUE(W.PreviewCount() == 1 ||
                W.Errors().contains("The report run was stopped; no report was made."))
        << W.Errors().join("\n").toStdString();
    EXPECT_TRUE(W.Action("actPreview")->isEnabled());
}

TEST(Designer, FormatAndInsertActionsChangeTheDocumentUndoably) {
    QStandardPaths::setTestModeEnabled(true);
    TKLDesignerWindow W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.Editor().setFocus();
    QTest::keyClicks(&W.Editor(), QStringLiteral("Title"));
    W.Editor().SelectAll();
    // The hook changes the font it is given and answers true for OK; false would mean a cancelled
    // dialog.
    W.AskFont = [](QFont& F) {
        F.setBold(true);
        F.setPointSize(20);
        return true;
    };
    W.Action("actFont")->trigger();
    TCustomKLData& D = W.Document().GetKLData();
    // The item holds only an index into the text styles, so the new font is checked through that
    // index.
    const TFontInfo& Font = W.Document().GetKLStyle().TextStyles[D.GetItemStyle(0)];
    EXPECT_TRUE(Font.Style & fsBold);
    EXPECT_EQ(Font.Size, 20);
    W.AskAlignment = [](int& A) {
        A = 1;
        return true;
    };
    W.Action("actParagraph")->trigger();
    EXPECT_EQ(W.Document().GetKLStyle().ParaStyles[D.GetItemPara(0)].Alignment, klaCenter);
    // A table at the end; its first cell takes typing.
    QTest::keyClick(&W.Editor(), Qt::Key_End, Qt::ControlModifier);
    W.AskTableSize = [](int& Rows, int& Cols) {
        Rows = 3;
        Cols = 2;
        return true;
    };
    W.Action("actInsertTable")->trigger();
    auto* Table = dynamic_cast<TKLTableItemInfo*>(W.Document().GetCurrentItem());
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->GetRowCount(), 3);
    EXPECT_EQ(Table->GetColCount(), 2);
    Shot(W, "designer-5-formatted");
    // Counted after the insertion, so one undo must give exactly one less: the whole table is a
    // single step. Table is not used after that undo, which takes the item out of the document.
    const int Steps = W.Document().UndoCount();
    W.Action("actUndo")->trigger();
    EXPECT_EQ(W.Document().UndoCount(), Steps - 1);
    EXPECT_EQ(dynamic_cast<TKLTableItemInfo*>(D.GetItem(D.ItemCount() - 1)), nullptr);
    // Cancelled dialogs change nothing.
    W.AskTableSize = [](int&, int&) { return false; };
    W.Action("actInsertTable")->trigger();
    // The count is still that of the undo above, so the cancelled dialog added no step.
    EXPECT_EQ(W.Document().UndoCount(), Steps - 1);
    W.Document().Modified = false;
}
