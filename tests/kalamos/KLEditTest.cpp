// The editor: every kind of change undone and redone, groups, limits, custom records, read-only.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "KLTestDocs.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLStreams.h"

namespace {
// Checks the editor by comparing text dumps of a document before a change, after it, after undo
// and after redo. The tests start from the document built here: 0 "Hello world" and 1 " again" in
// one paragraph, 2 "Second", 3 a picture, 4 a 2 by 2 table with a nested table in cell (1, 1), 5
// "Last". It is built directly on the data, so it leaves no undo step and the counts in the tests
// start at zero. The item numbers in the tests depend on this order.
void Fill(TCustomKalamosEdit& E) {
    TCustomKLData& D = E.GetKLData();
    D.AddNL(u"Hello world", 0, 0);
    // Paragraph -1 continues the paragraph of the item before.
    D.AddNL(u" again", 0, -1);
    D.AddNL(u"Second", 0, 0);
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    Pic->ImageWidth = 10;
    D.InsertItemAt(D.ItemCount(), std::move(Pic));
    auto T = std::make_unique<TKLTableItemInfo>(2, 2, &D);
    T->GetCells(1, 1)->AddNL(u"cell", 0, 0);
    // The nested table is owned by the cell's data, not by the main document, and becomes item 1
    // there, behind the text.
    auto Inner = std::make_unique<TKLTableItemInfo>(1, 1, T->GetCells(1, 1));
    T->GetCells(1, 1)->InsertItemAt(1, std::move(Inner));
    D.InsertItemAt(D.ItemCount(), std::move(T));
    D.AddNL(u"Last", 0, 0);
}

// Gives null when the item is not a table. Numbers shift when items are inserted or split, so look
// a table up again after such a change.
TKLTableItemInfo* TableAt(TCustomKLData& D, int i) {
    return dynamic_cast<TKLTableItemInfo*>(D.GetItem(i));
}

// Action makes one change and returns whether it took place; Kind is the undo kind that the step
// must report. Name also becomes part of the test's name, so it has to be unique.
struct TEditCase {
    const char* Name;
    std::function<bool(TCustomKalamosEdit&)> Action;
    int Kind;
};

const TEditCase EditCases[] = {
    {"insert item in text",
     [](TCustomKalamosEdit& E) {
         // Offsets in text start at 1 and lie between characters: 3 is behind two letters,
         // "He|llo".
         E.SetSelectionBounds(0, 3, 0, 3);
         return E.InsertItem(u"t", std::make_unique<TKLTableItemInfo>(1, 1, &E.GetKLData()));
     },
     klutInsert},
    {"insert item replacing a selection across paragraphs",
     [](TCustomKalamosEdit& E) {
         // From before "world" to behind "Se", so the selection cuts two text items and removes
         // the whole one between them.
         E.SetSelectionBounds(0, 7, 2, 3);
         return E.InsertItem(u"", std::make_unique<TKLTabItemInfo>());
     },
     klutInsert},
    {"typing with line breaks",
     [](TCustomKalamosEdit& E) {
         E.SetSelectionBounds(2, 4, 2, 4);
         return E.InsertTextW(u"one\r\ntwo");
     },
     klutTyping},
    {"delete across paragraphs and items",
     [](TCustomKalamosEdit& E) {
         // An item that is not text has offset 0 before it and 1 behind it, so this takes "gain",
         // "Second" and the picture.
         E.SetSelectionBounds(1, 3, 3, 1);
         return E.DeleteSelection();
     },
     klutDelete},
    {"item property",
     [](TCustomKalamosEdit& E) {
         // The property setters work on the item at the caret, so the caret must be put at the
         // picture first.
         E.SetSelectionBounds(3, 0, 3, 0);
         return E.SetCurrentItemExtraIntProperty(kleipImageWidth, 99);
     },
     klutModifyItem},
    {"item string property",
     [](TCustomKalamosEdit& E) {
         E.SetSelectionBounds(3, 0, 3, 0);
         return E.SetCurrentItemExtraStrProperty(klesipAlt, u"alt");
     },
     klutModifyItem},
    {"cell property of a nested table",
     [](TCustomKalamosEdit& E) {
         // The change lies two levels down, so undo must find its way through the outer cell to
         // the nested table.
         TKLTableItemInfo* Inner = TableAt(*TableAt(E.GetKLData(), 4)->GetCells(1, 1), 1);
         return E.SetCellIntProperty(*Inner, "Color", clRed, 0, 0);
     },
     klutModifyCell},
    {"cell string property",
     [](TCustomKalamosEdit& E) {
         return E.SetCellStrProperty(*TableAt(E.GetKLData(), 4), "Hint", u"h", 0, 1);
     },
     klutModifyCell},
    {"item modified directly",
     [](TCustomKalamosEdit& E) {
         // Changes made straight on the table are recorded if they stand between the begin and end
         // calls; the token ties the two together and is negative when the change is refused.
         int Token = E.BeginItemModify(E.GetKLData(), 4);
         TableAt(E.GetKLData(), 4)->InsertRows(1, 2);
         // Two rows went in at 1, so the table has 4 rows and the merge covers row 0 and the first
         // new row.
         TableAt(E.GetKLData(), 4)->MergeCells(0, 0, 2, 2);
         E.EndItemModify(Token);
         return Token >= 0;
     },
     klutModifyItem},
};

class KLEditUndo : public ::testing::TestWithParam<TEditCase> {};
}  // namespace

TEST_P(KLEditUndo, UndoRestoresAndRedoRepeats) {
    const TEditCase& C = GetParam();
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    std::string Before = KLDumpDocument(E.GetKLData());
    ASSERT_TRUE(C.Action(E));
    std::string After = KLDumpDocument(E.GetKLData());
    // Catches an action that reports success but changes nothing, which would make the undo checks
    // below pass without proving anything.
    EXPECT_NE(After, Before);
    EXPECT_EQ(E.GetKLData().CheckInvariants(), "") << After;
    EXPECT_EQ(E.GetUndoKind(), C.Kind);
    ASSERT_TRUE(E.Undo());
    EXPECT_EQ(KLDumpDocument(E.GetKLData()), Before);
    // One action must be exactly one step.
    EXPECT_EQ(E.UndoCount(), 0);
    ASSERT_TRUE(E.Redo());
    EXPECT_EQ(KLDumpDocument(E.GetKLData()), After);
    // Undoing again after the redo shows that the step can be used more than once.
    ASSERT_TRUE(E.Undo());
    EXPECT_EQ(KLDumpDocument(E.GetKLData()), Before);
    EXPECT_FALSE(E.Undo());
}

// Test names may not hold blanks, so "item property" becomes "item_property". The cast is needed
// because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Changes, KLEditUndo, ::testing::ValuesIn(EditCases), [](const auto& Info) {
    std::string N = Info.param.Name;
    for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
    return N;
});

TEST(KLEdit, InsertItemReplacesTheSelectionAndPutsTheCaretAfterIt) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    E.SetSelectionBounds(0, 1, 0, 6);  // "Hello"
    ASSERT_TRUE(E.InsertItem(u"tab", std::make_unique<TKLTabItemInfo>()));
    // Searching backwards from position 0 for a result of 0 is a test for "starts with". In Shape,
    // "·" stands for an item that is not text, "+" joins items of one paragraph and "|" separates
    // paragraphs.
    EXPECT_EQ(Shape(E.GetKLData()).rfind("·+ world+ again|Second", 0), 0u) << Shape(E.GetKLData());
    EXPECT_EQ(E.GetCurrentItem()->StyleNo, klsnTab);
    TKLTableItemInfo* Table = nullptr;
    int ItemNo, Row, Col;
    // The caret is at the tab, so there is no table cell to report.
    EXPECT_FALSE(E.GetCurrentTableCell(Table, ItemNo, Row, Col));
    // "Hello" gave way to the tab and " world" became an item of its own, so the table moved from
    // 4 to 5.
    E.SetSelectionBounds(5, 0, 5, 1);  // the table
    TableAt(E.GetKLData(), 5)->EditCell(1, 1);
    ASSERT_TRUE(E.GetCurrentTableCell(Table, ItemNo, Row, Col));
    EXPECT_EQ(std::vector<int>({ItemNo, Row, Col}), std::vector<int>({5, 1, 1}));
    E.SetSelectionBounds(0, 1, 0, 1);
    EXPECT_EQ(E.GetCurrentItem()->GetName(), u"tab");
    EXPECT_FALSE(E.SelectionExists());
    // Removing the selection and inserting the item count as one change; moving the selection
    // counts as none.
    EXPECT_EQ(E.ChangeCount, 1);
    EXPECT_TRUE(E.Modified);
    // Into an empty document.
    TCustomKalamosEdit Empty(nullptr);
    ASSERT_TRUE(Empty.InsertTextW(u"x"));
    EXPECT_EQ(Shape(Empty.GetKLData()), "x");
}

TEST(KLEdit, SelectionSavesAsItsOwnDocument) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    E.SetSelectionBounds(0, 7, 2, 4);  // "world", " again", "Sec"
    TMemoryStream S;
    // With true, the selected part is written, and the items at its ends are cut to the selected
    // text.
    E.SaveKLFToStream(S, true);
    TCustomKalamos C(nullptr);
    S.SetPosition(0);
    ASSERT_TRUE(C.LoadKLF(S));
    EXPECT_EQ(Shape(C.GetKLData()), "world+ again|Sec");
    TMemoryStream All;
    E.SetSelectionBounds(0, 1, 0, 1);
    E.SaveKLFToStream(All, true);  // no selection: the whole document
    All.SetPosition(0);
    ASSERT_TRUE(C.LoadKLF(All));
    EXPECT_EQ(C.GetKLData().ItemCount(), E.GetKLData().ItemCount());
}

namespace {
// A custom record counting its calls and its destruction.
struct TCounters {
    int Undone = 0, Redone = 0, Freed = 0;
};
// Counts through a reference, so the numbers can still be read after the record is gone. The
// counters must therefore outlive the editor that holds the record.
class TCountingRecord : public TKLUndoInfo {
public:
    explicit TCountingRecord(TCounters& C) : FC(C) {}
    ~TCountingRecord() override { ++FC.Freed; }
    void Undo(TCustomKalamosEdit&) override { ++FC.Undone; }
    void Redo(TCustomKalamosEdit&) override { ++FC.Redone; }

private:
    TCounters& FC;
};
// Lets a test see that an item handed to the editor and refused is destroyed.
class TCountingItem : public TKLBreakItemInfo {
public:
    explicit TCountingItem(int& Freed) : FFreed(Freed) {}
    ~TCountingItem() override { ++FFreed; }

private:
    int& FFreed;
};
}  // namespace

TEST(KLEdit, CustomRecordsAreOwnedByTheList) {
    // Declared outside the block so that it is still there when the editor's destructor frees the
    // last record.
    TCounters C;
    {
        TCustomKalamosEdit E(nullptr);
        Fill(E);
        // Opens a step of the given kind; the record added next goes into it.
        E.BeginUndoSequence(klutModifyTable);
        ASSERT_NE(E.AddInfo(std::make_unique<TCountingRecord>(C)), nullptr);
        EXPECT_EQ(E.UndoCount(), 1);
        EXPECT_EQ(E.GetUndoKind(), klutModifyTable);
        E.Undo();
        E.Redo();
        EXPECT_EQ(C.Undone, 1);
        EXPECT_EQ(C.Redone, 1);
        // Moves the record to the redo list, so that the next change has something to clear.
        E.Undo();
        E.InsertTextW(u"new change");  // clears the redo list, freeing the record
        EXPECT_EQ(C.Freed, 1);
        EXPECT_EQ(E.RedoCount(), 0);
        E.BeginUndoSequence(klutModifyDocProperties);
        E.AddInfo(std::make_unique<TCountingRecord>(C));
    }
    EXPECT_EQ(C.Freed, 2);  // freed with the editor
}

TEST(KLEdit, GroupsMakeOneStep) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    std::string Before = KLDumpDocument(E.GetKLData());
    E.BeginUndoGroup(klutModifyItemProps);
    // While the mode is on, the three property changes below join the step opened above; without
    // it they would be three steps.
    E.SetUndoGroupMode(true);
    E.SetSelectionBounds(3, 0, 3, 0);
    E.SetCurrentItemExtraIntProperty(kleipImageWidth, 5);
    E.SetCurrentItemExtraIntProperty(kleipImageHeight, 6);
    E.SetCellIntProperty(*TableAt(E.GetKLData(), 4), "Opacity", 10, 0, 0);
    E.SetUndoGroupMode(false);
    EXPECT_EQ(E.UndoCount(), 1);
    // The step reports the kind given to the group, not that of the changes in it.
    EXPECT_EQ(E.GetUndoKind(), klutModifyItemProps);
    E.Undo();
    EXPECT_EQ(KLDumpDocument(E.GetKLData()), Before);
    E.SetCurrentItemExtraIntProperty(kleipImageWidth, 7);
    EXPECT_EQ(E.UndoCount(), 1);  // after the group, steps are separate again
    EXPECT_EQ(E.GetUndoKind(), klutModifyItem);
}

TEST(KLEdit, UndoLimit) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    E.SetUndoLimit(2);
    // Each call is a step of its own, so with a limit of 2 the step for "a" is dropped and "b" and
    // "c" stay.
    for (const char16_t* T : {u"a", u"b", u"c"}) E.InsertTextW(T);
    EXPECT_EQ(E.UndoCount(), 2);
    // A limit of -1 turns undo off and also drops the steps already kept.
    E.SetUndoLimit(-1);
    EXPECT_EQ(E.UndoCount(), 0);
    E.InsertTextW(u"d");
    EXPECT_EQ(E.UndoCount(), 0);
    TCounters C;
    E.BeginUndoSequence(klutModifyTable);
    // With undo off the record is not kept: the call returns null and the record is freed at once.
    EXPECT_EQ(E.AddInfo(std::make_unique<TCountingRecord>(C)), nullptr);
    EXPECT_EQ(C.Freed, 1);
    // Zero does not mean room for no steps: "e" and "f" are both kept.
    E.SetUndoLimit(0);
    E.InsertTextW(u"e");
    E.InsertTextW(u"f");
    EXPECT_EQ(E.UndoCount(), 2);
    E.ClearUndo();
    EXPECT_FALSE(E.Undo());
}

TEST(KLEdit, ReadOnlyRefusesEveryChange) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    E.ReadOnly = true;
    std::string Before = KLDumpDocument(E.GetKLData());
    int Freed = 0;
    EXPECT_FALSE(E.CanChange());
    // The item was moved into the call, so a refusal must still destroy it.
    EXPECT_FALSE(E.InsertItem(u"", std::make_unique<TCountingItem>(Freed)));
    EXPECT_EQ(Freed, 1);
    EXPECT_FALSE(E.InsertTextW(u"x"));
    E.SetSelectionBounds(0, 1, 0, 3);
    EXPECT_FALSE(E.DeleteSelection());
    EXPECT_FALSE(E.SetCellIntProperty(*TableAt(E.GetKLData(), 4), "Color", 1, 0, 0));
    // -1 is the token of a refused modification.
    EXPECT_EQ(E.BeginItemModify(E.GetKLData(), 0), -1);
    EXPECT_EQ(KLDumpDocument(E.GetKLData()), Before);
    EXPECT_EQ(E.ChangeCount, 0);
    E.ReadOnly = false;
    // The editor may be changed again, so this refusal comes from the unknown name.
    EXPECT_FALSE(E.SetCellIntProperty(*TableAt(E.GetKLData(), 4), "NoSuchProperty", 1, 0, 0));
}

TEST(KLEdit, HiddenEditorCopiesSettingsAndKeepsNoUndo) {
    TCustomKalamosEdit E(nullptr);
    E.GetKLStyle().TextStyles.FindOrAddStyleWithColor(0, clRed, clNone);
    E.GetKLStyle().SetUnits(klstuTwips);
    E.GetKLData().GetRootProperties().KLFOptions = 0x1234;
    TKLHiddenEditor H(nullptr);
    H.AssignSettingsFrom(E);
    // The style that a sheet starts with plus the red one added above.
    EXPECT_EQ(H.GetKLStyle().TextStyles.Count(), 2);
    EXPECT_EQ(H.GetKLStyle().GetUnits(), klstuTwips);
    EXPECT_EQ(H.GetKLData().GetRootProperties().KLFOptions, 0x1234u);
    // The style sheet is copied, not shared, so later changes to one editor's styles leave the
    // other's alone.
    EXPECT_NE(&H.GetKLStyle(), &E.GetKLStyle());
    H.InsertTextW(u"x");
    EXPECT_EQ(H.UndoCount(), 0);
    EXPECT_NE(dynamic_cast<TKLEditKLData*>(&H.GetKLData()), nullptr);
}

class KLEditRandom : public ::testing::TestWithParam<int> {};

TEST_P(KLEditRandom, EditsKeepTheRulesAndUndoExactly) {
    // The seed is the test's parameter, so a failing run can be repeated exactly; the step printed
    // on failure tells where to stop.
    std::mt19937 Rng(GetParam());
    // Gives 0 to N - 1, and 0 when N is not positive, which avoids dividing by zero.
    auto R = [&](int N) { return N <= 0 ? 0 : int(Rng() % unsigned(N)); };
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    TCustomKLData& D = E.GetKLData();
    // Covers each valid offset: "Last" has 4 characters, so 1 + R(5) gives 1 to 5; other items get
    // 0 or 1.
    auto RandomPlace = [&](int& ItemNo, int& Offs) {
        ItemNo = R(D.ItemCount());
        Offs = D.GetItem(ItemNo)->IsText() ? 1 + R(int(D.GetItemTextW(ItemNo).size()) + 1) : R(2);
    };
    for (int Step = 0; Step < 150; ++Step) {
        int si, so, ei, eo;
        RandomPlace(si, so);
        RandomPlace(ei, eo);
        // The two places are drawn independently, so the end may lie before the start and the
        // editor has to cope with that.
        E.SetSelectionBounds(si, so, ei, eo);
        std::string Before = KLDumpDocument(D);
        bool Changed = false;
        switch (R(4)) {
            case 0:
                Changed = E.InsertTextW(R(3) == 0 ? u"ab\ncd" : u"xyz");
                break;
            case 1:
                Changed = E.InsertItem(u"", std::make_unique<TKLTabItemInfo>());
                break;
            case 2:
                Changed = E.InsertItem(u"", std::make_unique<TKLTableItemInfo>(1 + R(2), 1 + R(2), &D));
                break;
            default:
                Changed = E.DeleteSelection();
                break;
        }
        std::string After = KLDumpDocument(D);
        // Checked before the test for a change, so an edit that reports nothing done must not have
        // damaged the document either.
        ASSERT_EQ(D.CheckInvariants(), "") << "step " << Step << "\n" << After;
        // No step was recorded, for instance when deleting an empty selection, so an undo here
        // would take back something else.
        if (!Changed) continue;
        ASSERT_TRUE(E.Undo());
        ASSERT_EQ(KLDumpDocument(D), Before) << "step " << Step;
        ASSERT_TRUE(E.Redo());
        ASSERT_EQ(KLDumpDocument(D), After) << "step " << Step;
        // Keeps the document small, as it is dumped several times in a step.
        if (D.ItemCount() > 60) {
            E.SetSelectionBounds(0, 0, D.ItemCount() - 1, 99);
            E.DeleteSelection();
            ASSERT_EQ(D.CheckInvariants(), "") << KLDumpDocument(D);
            // The next round needs items to choose places from, so an emptied document is filled
            // again.
            if (D.ItemCount() == 0 || (D.ItemCount() == 1 && D.GetItemTextW(0).empty())) Fill(E);
        }
    }
}

// The upper end is not included: seeds 1 to 20.
INSTANTIATE_TEST_SUITE_P(Seeds, KLEditRandom, ::testing::Range(1, 21));

TEST(KLEdit, EditingInACellChangesTheCellAndUndoesThere) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    TKLTableItemInfo* T = TableAt(E.GetKLData(), 4);
    TCustomKLData& Cell = *T->GetCells(1, 1);
    // A selection inside a cell names the cell's data, and its item numbers count within that
    // cell.
    ASSERT_TRUE(E.SetSelectionBoundsIn(Cell, 0, 3, 0, 3));  // "ce|ll"
    EXPECT_TRUE(E.CaretInCell());
    int Row, Col, ItemNo;
    TKLTableItemInfo* Found = nullptr;
    ASSERT_TRUE(E.GetCurrentTableCell(Found, ItemNo, Row, Col));
    EXPECT_EQ(Found, T);
    EXPECT_EQ(std::vector<int>({ItemNo, Row, Col}), std::vector<int>({4, 1, 1}));
    ASSERT_TRUE(E.InsertTextW(u"XY"));
    EXPECT_EQ(Cell.GetItemTextW(0), u"ceXYll");
    // The caret was at 3 and moved behind the two new letters.
    EXPECT_EQ(E.GetOffsetInCurrentItem(), 5);
    ASSERT_TRUE(E.Undo());
    // Undo replaced the cell's items; the caret's data is found again by its place.
    EXPECT_EQ(TableAt(E.GetKLData(), 4)->GetCells(1, 1)->GetItemTextW(0), u"cell");
    EXPECT_TRUE(E.CaretInCell());
    ASSERT_TRUE(E.Redo());
    // The cell is looked up again through the document, since undo and redo may replace what
    // earlier pointers referred to.
    EXPECT_EQ(&E.GetCaretData(), TableAt(E.GetKLData(), 4)->GetCells(1, 1));
    // Leaving the cell: the table edits no cell, editing goes to the main document again.
    E.SetSelectionBounds(0, 1, 0, 1);
    EXPECT_FALSE(E.CaretInCell());
    T->GetEditedCell(Row, Col);
    EXPECT_EQ(Row, -1);
    // A data from another document is refused.
    TCustomKLData Stranger;
    EXPECT_FALSE(E.SetSelectionBoundsIn(Stranger, 0, 1, 0, 1));
    // The refused call leaves the caret in the main document.
    EXPECT_FALSE(E.CaretInCell());
}

TEST(KLEdit, TextAndParagraphStylesApplyToTheSelectionAndUndo) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    TKLStyle& S = E.GetKLStyle();
    // A copy of style 0 under a new number: it looks the same, but the items are still split
    // because their style numbers differ.
    const int Bold = S.TextStyles.Add(S.TextStyles[0]);
    E.SetSelectionBounds(0, 3, 1, 3);  // "llo world" and " a"
    // The callback receives an item's present style number and returns the new one. Items cut by
    // the selection are split, so "He" and "gain" keep style 0.
    ASSERT_TRUE(E.ApplyTextStyle([&](int) { return Bold; }));
    TCustomKLData& D = E.GetKLData();
    EXPECT_EQ(Shape(D).rfind("He+llo world+ a+gain|Second", 0), 0u) << Shape(D);
    EXPECT_EQ(std::vector<int>({D.GetItemStyle(0), D.GetItemStyle(1), D.GetItemStyle(2), D.GetItemStyle(3)}),
              std::vector<int>({0, Bold, Bold, 0}));
    ASSERT_TRUE(E.ApplyParaStyle([](int) { return 1; }));
    // "gain" lies behind the selection but belongs to a selected paragraph, and paragraph styles
    // apply to whole paragraphs.
    EXPECT_EQ(D.GetItemPara(3), 1);
    EXPECT_EQ(D.GetItemPara(4), 0);  // "Second" is not in the selection
    ASSERT_TRUE(E.Undo());
    ASSERT_TRUE(E.Undo());
    // Undoing must also join the split items again, not just reset their styles.
    EXPECT_EQ(Shape(D).rfind("Hello world+ again|Second", 0), 0u) << Shape(D);
    E.SetSelectionBounds(0, 3, 0, 3);
    // With nothing selected there is no text to change, so the call reports false.
    EXPECT_FALSE(E.ApplyTextStyle([&](int) { return Bold; }));
}

TEST(KLEdit, TypingOnJoinsOneUndoStepUntilTheCaretMoves) {
    TCustomKalamosEdit E(nullptr);
    Fill(E);
    E.SetSelectionBounds(2, 7, 2, 7);  // after "Second"
    for (const char16_t* T : {u" a", u"b", u"c"}) ASSERT_TRUE(E.TypeTextW(T));
    EXPECT_EQ(E.GetKLData().GetItemTextW(2), u"Second abc");
    EXPECT_EQ(E.UndoCount(), 1);
    E.SetSelectionBounds(0, 1, 0, 1);  // a move ends the typing
    ASSERT_TRUE(E.TypeTextW(u"X"));
    ASSERT_TRUE(E.TypeTextW(u"\r\n"));  // a line break is a step of its own
    // " abc", "X" and the line break.
    EXPECT_EQ(E.UndoCount(), 3);
    ASSERT_TRUE(E.Undo());
    ASSERT_TRUE(E.Undo());
    ASSERT_TRUE(E.Undo());
    EXPECT_EQ(E.GetKLData().GetItemTextW(2), u"Second");
    EXPECT_EQ(E.GetKLData().GetItemTextW(0), u"Hello world");
    // Redo starts with the step undone last, and the three typed pieces come back together.
    ASSERT_TRUE(E.Redo());
    EXPECT_EQ(E.GetKLData().GetItemTextW(2), u"Second abc");
}
