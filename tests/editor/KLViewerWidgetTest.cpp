// The read-only viewer: flowing text for previews, framed pages for a report; it owns a document it is
// given, and does not let the two layouts of one document disturb each other's tables.
#include <QScrollBar>

#include "EditorTestSupport.h"
#include "editor/KLViewerWidget.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLTableLayout.h"
#include "rtl/KLUnicode.h"

namespace {
std::unique_ptr<TCustomKalamos> LongDocument(int Paragraphs) {
    auto K = std::make_unique<TCustomKalamos>(nullptr);
    K->GetKLData().SetFlags(kldfRootDocument);
    KLBuildDocument(K->GetKLData(), [&](TKLDocumentBuilder& B) {
        B.BeginTable();
        B.BeginCell();
        B.AddText(u"cell", TestFont());
        B.EndParagraph(TestFont());
        B.EndCell();
        B.BeginCell();
        B.AddText(u"other", TestFont());
        B.EndParagraph(TestFont());
        B.EndCell();
        B.EndTable();
        for (int i = 0; i < Paragraphs; ++i) {
            B.AddText(u"Line " + UTF8ToUnicode(std::to_string(i)), TestFont());
            B.EndParagraph(TestFont());
        }
    });
    return K;
}
}  // namespace

TEST(ViewerWidget, ShowsFlowingTextOrFramedPages) {
    TKLViewerWidget V;
    V.resize(500, 400);
    V.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&V));
    V.Own(LongDocument(120));
    ASSERT_NE(V.OwnedDocument(), nullptr);
    EXPECT_EQ(V.PageCount(), 0);
    ASSERT_NE(V.Layout(), nullptr);
    SaveShot(V.grab().toImage(), "viewer-flowing");
    V.SetPages(true);
    EXPECT_GE(V.PageCount(), 2);
    EXPECT_EQ(V.Layout(), nullptr);  // one layout at a time: the pages'
    EXPECT_GT(V.verticalScrollBar()->maximum(), V.PageRect(2).top());
    QImage Shot = V.grab().toImage();
    SaveShot(Shot, "viewer-pages");
    // Paper is white, the surroundings grey.
    QPoint Paper = V.PageRect(1).center() - QPoint(0, V.PageRect(1).height() / 2 - 20) + QPoint(8, 8);
    EXPECT_EQ(Shot.pixelColor(Paper), QColor(Qt::white));
    EXPECT_NE(Shot.pixelColor(5, 60), QColor(Qt::white));  // the margin left of the sheet
    // Back to flowing: the table is laid out for the screen again.
    V.SetPages(false);
    ASSERT_NE(V.Layout(), nullptr);
    const TKLBlock& Table = V.Layout()->Blocks()[0];
    ASSERT_TRUE(Table.Table);
    EXPECT_EQ(Table.Table->Width(), V.Layout()->Width());
    // A document owned elsewhere replaces the owned one.
    auto Other = LongDocument(1);
    V.View(&Other->GetKLData());
    EXPECT_EQ(V.OwnedDocument(), nullptr);
    EXPECT_EQ(V.Document(), &Other->GetKLData());
    V.View(nullptr);
}
