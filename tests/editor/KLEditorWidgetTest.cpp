// The editor widget driven by keys and mouse on the offscreen platform: caret places after clicks in
// text and in cells, moves by each unit, selections across items and cells, typing, deleting, undo,
// the clipboard, input methods, scrolling and partial relayout.
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>

#include "EditorTestSupport.h"
#include "kalamos/KLTableLayout.h"
#include "rtl/KLStreams.h"
#include "rtl/KLUnicode.h"

namespace {

// "Dear " "friend" (bold) ", welcome." / a 2 x 2 table / "After the table."
void Letter(TKLDocumentBuilder& B) {
    // Offsets in these tests count from 1, as places between characters: "Dear " has five
    // characters, so offset 1 is before the D and offset 6 behind the space. The three runs become
    // items 0 to 2, the table item 3 and the closing text item 4. The tests use these numbers as
    // literals, so a run added here shifts them.
    B.AddText(u"Dear ", TestFont());
    B.AddText(u"friend", TestFont(fsBold));
    B.AddText(u", welcome.", TestFont());
    B.EndParagraph(TestFont());
    B.BeginTable();
    const char16_t* Cells[] = {u"north", u"east", u"south", u"west"};
    for (int r = 0; r < 2; ++r) {
        B.BeginRow();
        for (int c = 0; c < 2; ++c) {
            B.BeginCell();
            // The flat array is read row by row: row 1, column 0 takes index 1 * 2 + 0 = 2, which
            // is "south".
            B.AddText(Cells[r * 2 + c], TestFont());
            B.EndParagraph(TestFont());
            B.EndCell();
        }
        B.EndRow();
    }
    B.EndTable();
    B.AddText(u"After the table.", TestFont());
    B.EndParagraph(TestFont());
}

TKLTableItemInfo& TableOf(TShownEditor& E) {
    // Item 3 follows the three text runs of Letter, so this works just for documents built by it.
    // The item is looked up on each call, and tests that have edited or undone something ask again
    // rather than go on with an earlier reference.
    return *dynamic_cast<TKLTableItemInfo*>(E.Doc().GetItem(3));
}

}  // namespace

TEST(EditorWidget, ClicksPlaceTheCaretInTextAndInCells) {
    TShownEditor E(Letter);
    TKLTableItemInfo& T = TableOf(E);
    struct {
        const char* Name;
        TCustomKLData* Data;
        int ItemNo, Offs;
    } Cases[] = {
        {"plain text", &E.Doc(), 0, 3},          {"inside the bold run", &E.Doc(), 1, 4},
        {"cell (0, 1)", T.GetCells(0, 1), 0, 3}, {"cell (1, 0)", T.GetCells(1, 0), 0, 1},
        {"after the table", &E.Doc(), 4, 7},
    };
    // Each round goes both ways: PointOf turns a document place into a view point through the
    // layout, and the click has to turn that point back into the same place.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        E.Click(E.PointOf(*C.Data, C.ItemNo, C.Offs));
        // The item and offset don't identify a place by themselves: "plain text" and "cell (0, 1)"
        // both expect {0, 3}, and just the data pointer tells them apart.
        EXPECT_EQ(E.Caret().Data, C.Data);
        EXPECT_EQ(E.CaretAt(), std::vector<int>({C.ItemNo, C.Offs}));
        EXPECT_EQ(E.Editor.CaretInCell(), C.Data != &E.Doc());
    }
    // The edited cell is the table's, as the table actions find it.
    E.Click(E.PointOf(*T.GetCells(1, 0), 0, 2));
    TKLTableItemInfo* Found = nullptr;
    int ItemNo, Row, Col;
    // The results are declared without values and are filled by this call, so the check must end
    // the test before they are read.
    ASSERT_TRUE(E.Editor.GetCurrentTableCell(Found, ItemNo, Row, Col));
    EXPECT_EQ(std::vector<int>({ItemNo, Row, Col}), std::vector<int>({3, 1, 0}));
    // Far right of the first line is its end; below everything the document's end.
    E.Click(QPoint(E.View()->width() - 4, E.PointOf(E.Doc(), 0, 1).y()));
    // The first line is made of three runs, so its end lies in item 2: ", welcome." has ten
    // characters, which puts the place behind the last one at 11.
    EXPECT_EQ(E.CaretAt(), std::vector<int>({2, 11}));
    E.Click(QPoint(E.View()->width() - 4, E.View()->height() - 4));
    // "After the table." has sixteen characters, hence 17 for the end of the document.
    EXPECT_EQ(E.CaretAt(), std::vector<int>({4, 17}));
}

TEST(EditorWidget, KeysMoveByEachUnitAndShiftExtends) {
    TShownEditor E([](TKLDocumentBuilder& B) {
        B.AddText(u"one two three", TestFont());
        B.EndParagraph(TestFont());
        B.AddText(u"second paragraph", TestFont());
        B.EndParagraph(TestFont());
    });
    // This click sets the start for the whole list below, offset 1 of the first paragraph.
    E.Click(E.PointOf(E.Doc(), 0, 1));
    struct {
        int Key;
        Qt::KeyboardModifiers Mods;
        std::vector<int> Caret;
    } Steps[] = {
        {Qt::Key_Right, Qt::NoModifier, {0, 2}},      {Qt::Key_Right, Qt::ControlModifier, {0, 4}},
        {Qt::Key_Right, Qt::ControlModifier, {0, 8}}, {Qt::Key_End, Qt::NoModifier, {0, 14}},
        {Qt::Key_Right, Qt::NoModifier, {1, 1}},      {Qt::Key_Left, Qt::NoModifier, {0, 14}},
        {Qt::Key_Home, Qt::NoModifier, {0, 1}},       {Qt::Key_Down, Qt::NoModifier, {1, 1}},
        {Qt::Key_Up, Qt::ControlModifier, {0, 1}},    {Qt::Key_Down, Qt::ControlModifier, {1, 1}},
        {Qt::Key_End, Qt::ControlModifier, {1, 17}},  {Qt::Key_Home, Qt::ControlModifier, {0, 1}},
        {Qt::Key_Left, Qt::ControlModifier, {0, 1}},
    };
    // The steps form a chain: each key starts where the one before left the caret, so a step put
    // in or taken out changes what the later ones must expect. Ctrl+Right stops behind a word,
    // from 2 to 4 after "one" and then to 8 after "two". Right at 14, the end of the first
    // paragraph, goes on to {1, 1}, and Ctrl+Left at the start of the document stays put.
    for (const auto& S : Steps) {
        E.Key(S.Key, S.Mods);
        EXPECT_EQ(E.CaretAt(), S.Caret) << "key " << S.Key;
        EXPECT_FALSE(E.Editor.SelectionExists());
    }
    // The last step left the caret at {0, 1}, which becomes the fixed end of the selection that
    // these two keys extend.
    E.Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    E.Key(Qt::Key_Down, Qt::ShiftModifier);
    int si, so, ei, eo;
    E.Editor.GetSelectionBounds(si, so, ei, eo, true);
    // The end offset is left out, because where Shift+Down lands within the second paragraph
    // depends on the glyph widths of the font.
    EXPECT_EQ(std::vector<int>({si, so, ei}), std::vector<int>({0, 1, 1}));
    // An arrow without Shift collapses the selection to its side.
    E.Key(Qt::Key_Left);
    EXPECT_EQ(E.CaretAt(), std::vector<int>({0, 1}));
    E.Key(Qt::Key_A, Qt::ControlModifier);
    E.Editor.GetSelectionBounds(si, so, ei, eo, true);
    // Ctrl+A runs from before the first character to behind the last: "second paragraph" has
    // sixteen characters, so the end is 17 in item 1.
    EXPECT_EQ(std::vector<int>({si, so, ei, eo}), std::vector<int>({0, 1, 1, 17}));
}

TEST(EditorWidget, TypingDeletingUndoAndRedo) {
    TShownEditor E(Letter);
    // Offset 6 of item 0 is also the border to the bold run. The text typed here has to join the
    // plain item 0, as the checks on that item show.
    E.Click(E.PointOf(E.Doc(), 0, 6));  // after "Dear "
    E.Type("XYZ");
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear XYZ");
    E.Key(Qt::Key_Backspace);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear XY");
    // Left puts the caret between X and Y, so that Delete takes the Y in front of it while the X
    // behind it stays.
    E.Key(Qt::Key_Left);
    E.Key(Qt::Key_Delete);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear X");
    E.Key(Qt::Key_Backspace, Qt::ControlModifier);  // the word before
    // The word delete takes the X and stops at the space, which stays in the item.
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear ");
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear X");
    E.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear ");
    // Enter splits the paragraph; undo joins it again.
    E.Click(E.PointOf(E.Doc(), 1, 4));
    // A layout block stands for a paragraph or a table, so the number of blocks shows a split or a
    // join even where the text of a single item would not.
    const int Paragraphs = int(E.Widget->Layout()->Blocks().size());
    E.Key(Qt::Key_Return);
    EXPECT_EQ(int(E.Widget->Layout()->Blocks().size()), Paragraphs + 1);
    EXPECT_EQ(E.Doc().GetItemTextW(1), u"fri");
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(E.Doc().GetItemTextW(1), u"friend");
    EXPECT_EQ(int(E.Widget->Layout()->Blocks().size()), Paragraphs);
    // Typing over a selection across items replaces it, in one undo step.
    E.Click(E.PointOf(E.Doc(), 0, 3));
    // The selection runs from behind "De" in item 0 to behind ", " in item 2, so "ar friend, "
    // goes and "!" takes its place.
    E.Click(E.PointOf(E.Doc(), 2, 3), Qt::ShiftModifier);
    E.Type("!");
    EXPECT_EQ(E.Doc().GetAllText().substr(0, 13), u"De!welcome.\r\n");
    // Counted after the typing: if one undo lowers the count by one and also brings the old text
    // back, then the removal and the "!" were stored as a single step.
    const int Steps = E.Editor.UndoCount();
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(E.Editor.UndoCount(), Steps - 1);
    EXPECT_EQ(E.Doc().GetAllText().substr(0, 11), u"Dear friend");
    // Backspace at the start of the paragraph after the table steps over the table.
    E.Click(E.PointOf(E.Doc(), 4, 1));
    E.Key(Qt::Key_Backspace);
    EXPECT_EQ(E.Doc().ItemCount(), 5);
    // The table counts as one item with offset 0 before it and 1 behind it. The caret moves to the
    // place behind it, and the item count of 5 shows that nothing was removed.
    EXPECT_EQ(E.CaretAt(), std::vector<int>({3, 1}));
}

TEST(EditorWidget, SurrogatePairsAndCombiningMarksMoveAndDeleteWhole) {
    // a, U+1F600 (two units), b, e + combining acute, x
    TShownEditor E([](TKLDocumentBuilder& B) {
        B.AddText(u"a\U0001F600be\u0301x", TestFont());
        B.EndParagraph(TestFont());
    });
    E.Click(E.PointOf(E.Doc(), 0, 1));
    std::vector<int> Offsets;
    // Offsets count UTF-16 units, but the caret stops at whole characters: a ends at 2, the emoji
    // takes two units and ends at 4, b ends at 5, e with its accent ends at 7 and x at 8. The
    // values 3 and 6 would lie inside a character and must not turn up.
    for (int i = 0; i < 5; ++i) {
        E.Key(Qt::Key_Right);
        Offsets.push_back(E.Caret().Offs);
    }
    EXPECT_EQ(Offsets, std::vector<int>({2, 4, 5, 7, 8}));
    E.Key(Qt::Key_Left);  // before x
    // One Backspace takes the e together with its accent, two units, and leaves no accent to
    // attach itself to the b.
    E.Key(Qt::Key_Backspace);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"a\U0001F600bx");
    E.Click(E.PointOf(E.Doc(), 0, 4));  // after the emoji
    E.Key(Qt::Key_Backspace);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"abx");
    // The two deletions are separate undo steps, so it takes two undos to get back to the first
    // text.
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"a\U0001F600be\u0301x");
}

TEST(EditorWidget, EditingInCellsAndSelectingAcrossCellsAndItems) {
    TShownEditor E(Letter);
    TKLTableItemInfo& T = TableOf(E);
    E.Click(E.PointOf(*T.GetCells(0, 1), 0, 5));  // after "east"
    E.Type("ern");
    EXPECT_EQ(TableOf(E).GetCells(0, 1)->GetItemTextW(0), u"eastern");
    // Enter inside a cell splits the paragraph of that cell, which then holds two items of its
    // own.
    E.Key(Qt::Key_Return);
    EXPECT_EQ(TableOf(E).GetCells(0, 1)->ItemCount(), 2);
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TableOf(E).GetCells(0, 1)->ItemCount(), 1);
    E.Key(Qt::Key_Z, Qt::ControlModifier);  // the typed word is one step
    EXPECT_EQ(TableOf(E).GetCells(0, 1)->GetItemTextW(0), u"east");
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear ");  // the main document untouched
    // Tab goes to the next cell and selects its content.
    TKLTableItemInfo& T2 = TableOf(E);
    // The cell (0, 1) is the last of its row, so Tab has to wrap to the first cell of the next
    // row, (1, 0).
    E.Click(E.PointOf(*T2.GetCells(0, 1), 0, 2));
    E.Key(Qt::Key_Tab);
    EXPECT_EQ(E.Caret().Data, T2.GetCells(1, 0));
    E.Type("S");
    // One typed letter replaces all of "south", which shows that Tab had selected the content and
    // not just moved the caret.
    EXPECT_EQ(T2.GetCells(1, 0)->GetItemTextW(0), u"S");
    // Shift+click in another cell of the table selects the cell range.
    E.Click(E.PointOf(*T2.GetCells(0, 0), 0, 2));
    E.Click(E.PointOf(*T2.GetCells(1, 1), 0, 2), Qt::ShiftModifier);
    int Top, Left, ColSpan, RowSpan;
    // The call hands back the column span before the row span, while the check below lists the row
    // span first. Here the range covers both rows and both columns.
    ASSERT_TRUE(T2.GetNormalizedSelectionBounds(false, Top, Left, ColSpan, RowSpan));
    EXPECT_EQ(std::vector<int>({Top, Left, RowSpan, ColSpan}), std::vector<int>({0, 0, 2, 2}));
    SaveShot(E.Widget->grab().toImage(), "editor-cell-range");
    // A drag from a cell to the text below selects in the main document, the whole table included.
    QTest::mousePress(E.View(), Qt::LeftButton, {}, E.PointOf(*T2.GetCells(0, 0), 0, 2));
    // The move is built by hand to carry the state of a drag: no button caused the event, but the
    // left one is held down. It needs the global position too, which has to agree with the local
    // one.
    QMouseEvent Move(QEvent::MouseMove, E.PointOf(E.Doc(), 4, 6),
                     E.View()->mapToGlobal(E.PointOf(E.Doc(), 4, 6)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(E.View(), &Move);
    QTest::mouseRelease(E.View(), Qt::LeftButton, {}, E.PointOf(E.Doc(), 4, 6));
    EXPECT_FALSE(E.Editor.CaretInCell());
    // Once the drag has left the table, the range of cells must be gone, so that a selection
    // exists in the main document and not in the table as well.
    EXPECT_FALSE(T2.GetNormalizedSelectionBounds(false, Top, Left, ColSpan, RowSpan));
    int si, so, ei, eo;
    E.Editor.GetSelectionBounds(si, so, ei, eo, true);
    // The press was inside a cell, yet the selection starts at {3, 0}, before the whole table. It
    // ends behind "After", five characters into item 4.
    EXPECT_EQ(std::vector<int>({si, so, ei, eo}), std::vector<int>({3, 0, 4, 6}));
    SaveShot(E.Widget->grab().toImage(), "editor-selection-over-table");
    E.Key(Qt::Key_Delete);
    // Delete takes the table and "After". The 30 characters compared are the 21 of the first line,
    // the two of the line break and the seven of " the ta".
    EXPECT_EQ(E.Doc().GetAllText().substr(0, 30), u"Dear friend, welcome.\r\n the ta");
}

TEST(EditorWidget, ClipboardRoundTrips) {
    TShownEditor E(Letter);
    QClipboard* Clip = QApplication::clipboard();
    // Copy " friend," from the main document: native inside, text and HTML outside.
    E.Click(E.PointOf(E.Doc(), 0, 5));
    // Offset 5 of "Dear " is before its space and offset 2 of ", welcome." behind the comma, so
    // the selection touches three items and takes in the bold one whole.
    E.Click(E.PointOf(E.Doc(), 2, 2), Qt::ShiftModifier);
    E.Key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* M = Clip->mimeData();
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(M->hasFormat(KLNativeMimeType));
    EXPECT_EQ(M->text(), QStringLiteral(" friend,"));
    EXPECT_TRUE(M->html().contains(QStringLiteral("friend")));
    // Pasted into a cell, the bold run stays bold.
    TKLTableItemInfo& T = TableOf(E);
    E.Click(E.PointOf(*T.GetCells(1, 1), 0, 5));
    E.Key(Qt::Key_V, Qt::ControlModifier);
    // The cell is fetched anew after the paste, through the table as it is now, rather than
    // through the reference taken before.
    TCustomKLData& Cell = *TableOf(E).GetCells(1, 1);
    EXPECT_EQ(Cell.GetAllText(), u"west friend,");
    // Stays -1 if no item reads "friend". The check after the loop then stops the test before the
    // number is used as an index into the text styles.
    int Bold = -1;
    for (int i = 0; i < Cell.ItemCount(); ++i)
        if (Cell.GetItemTextW(i) == u"friend") Bold = Cell.GetItemStyle(i);
    ASSERT_GE(Bold, 0);
    EXPECT_TRUE(E.Editor.GetKLStyle().TextStyles[Bold].Style & fsBold);
    // This compares addresses and not texts, so it holds just when the caret is in the data of
    // this very cell; an equal text elsewhere would not do.
    EXPECT_EQ(&E.Caret().Data->GetItemTextW(0), &Cell.GetItemTextW(0));
    // Cut removes and one undo brings it back.
    E.Click(E.PointOf(E.Doc(), 4, 1));
    E.Key(Qt::Key_End, Qt::ShiftModifier);
    E.Key(Qt::Key_X, Qt::ControlModifier);
    // The item survives the cut with an empty text, so item 4 can still be read here and after the
    // undo.
    EXPECT_EQ(E.Doc().GetItemTextW(4), u"");
    EXPECT_EQ(Clip->text(), QStringLiteral("After the table."));
    E.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(E.Doc().GetItemTextW(4), u"After the table.");
    // From other programs: plain text with a line break, and HTML.
    E.Click(E.PointOf(E.Doc(), 4, 1));
    Clip->setText(QStringLiteral("one\ntwo "));
    E.Key(Qt::Key_V, Qt::ControlModifier);
    // The pasted line feed becomes a paragraph break, which the text shows as two characters. The
    // tail is 3 + 2 + 4 + 16 = 25 characters long.
    EXPECT_EQ(E.Doc().GetAllText().substr(E.Doc().GetAllText().size() - 25), u"one\r\ntwo After the table.");
    auto* Html = new QMimeData;
    Html->setHtml(QStringLiteral("<p><i>Slanted</i></p>"));
    // The clipboard takes ownership of the data object, so the test must not delete it.
    Clip->setMimeData(Html);
    E.Key(Qt::Key_V, Qt::ControlModifier);
    // The caret stood behind "two " after the paste before, so the HTML text has to follow it
    // directly.
    EXPECT_NE(E.Doc().GetAllText().find(u"two Slanted"), std::u16string::npos) << UnicodeToUTF8(E.Doc().GetAllText());
    // A broken native stream changes nothing.
    auto* Broken = new QMimeData;
    Broken->setData(KLNativeMimeType, "not a document");
    // The native format is the sole one offered, so there is no plain text or HTML that the paste
    // could use instead.
    Clip->setMimeData(Broken);
    const UnicodeString Before = E.Doc().GetAllText();
    E.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(E.Doc().GetAllText(), Before);
}

TEST(EditorWidget, InputMethodCommitsAndShowsPreedit) {
    TShownEditor E(Letter);
    E.Click(E.PointOf(E.Doc(), 0, 6));
    QInputMethodEvent Pre(QStringLiteral("ka"), {});
    // Input method events go to the editor widget, which has the focus, whereas mouse events in
    // these tests go to its viewport.
    QApplication::sendEvent(E.Widget.get(), &Pre);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear ");  // composing changes nothing yet
    QInputMethodEvent Commit;
    Commit.setCommitString(QStringLiteral("\u304b"));
    QApplication::sendEvent(E.Widget.get(), &Commit);
    // The commit puts in a single character; the two letters being composed must leave no trace in
    // the text.
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear \u304b");
    QRect R = E.Widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(R, E.Widget->CaretRect());
    // The input method counts characters before the cursor from 0. The item now has six
    // characters, so the answer is 6, where the caret's own offset would be 7.
    EXPECT_EQ(E.Widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
}

TEST(EditorWidget, ScrollsToTheCaretAndLaysOutOnlyWhatChanged) {
    TShownEditor E(
        [](TKLDocumentBuilder& B) {
            // Sixty paragraphs, items 0 to 59, are far more than a view 200 pixels high can show,
            // so the tests below have something to scroll.
            for (int i = 0; i < 60; ++i) {
                B.AddText(u"Paragraph " + UTF8ToUnicode(std::to_string(i)), TestFont());
                B.EndParagraph(TestFont());
            }
        },
        320, 200);
    QScrollBar* V = E.Widget->verticalScrollBar();
    EXPECT_GT(V->maximum(), 0);
    E.Key(Qt::Key_End, Qt::ControlModifier);
    // A few pixels of slack are allowed, since the view needs to show the caret and not to stand
    // at the very bottom.
    EXPECT_GT(V->value(), V->maximum() - 8);
    EXPECT_TRUE(E.View()->rect().contains(E.Widget->CaretRect()));
    E.Key(Qt::Key_PageUp);
    EXPECT_LT(E.Caret().ItemNo, 59);
    EXPECT_TRUE(E.View()->rect().contains(E.Widget->CaretRect()));
    E.Type("x");
    // Typing inside one paragraph may measure that paragraph alone, although the document has 60.
    EXPECT_EQ(E.Widget->Layout()->MeasuredBlocks(), 1);
    E.Key(Qt::Key_Return);
    // A split touches two paragraphs at most, the shortened one and the new one.
    EXPECT_LE(E.Widget->Layout()->MeasuredBlocks(), 2);
    // The partial layout matches a fresh one.
    const int Height = E.Widget->Layout()->Height();
    // The height is taken before this call, while it still comes from the partial updates; the
    // full layout must then arrive at the same value.
    E.Widget->Relayout();
    EXPECT_EQ(E.Widget->Layout()->Height(), Height);
    E.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(V->value(), 0);
}

TEST(EditorWidget, ReadOnlyDocumentRefusesEditsButMoves) {
    TShownEditor E(Letter);
    E.Editor.ReadOnly = true;
    E.Click(E.PointOf(E.Doc(), 0, 2));
    E.Type("zz");
    E.Key(Qt::Key_Backspace);
    E.Key(Qt::Key_Right);
    EXPECT_EQ(E.Doc().GetItemTextW(0), u"Dear ");
    // The click set offset 2 and Right adds one. Neither the refused letters nor the refused
    // Backspace may have moved the caret.
    EXPECT_EQ(E.CaretAt(), std::vector<int>({0, 3}));
}

TEST(EditorWidget, Screenshot) {
    TShownEditor E(Letter);
    E.Click(E.PointOf(E.Doc(), 0, 1));
    // The selection takes in "Dear " and all six letters of "friend", whose end is offset 7.
    E.Click(E.PointOf(E.Doc(), 1, 7), Qt::ShiftModifier);
    QImage Shot = E.Widget->grab().toImage();
    SaveShot(Shot, "editor");
    // The selection is tinted where the bold word stands.
    QPoint P = E.PointOf(E.Doc(), 1, 3);
    QColor C = Shot.pixelColor(P.x() + 1, P.y() + 4);
    // White paper, black text and the greys between them have equal red and blue, so more blue
    // than red can come just from the tint.
    EXPECT_GT(C.blue(), C.red());
}
