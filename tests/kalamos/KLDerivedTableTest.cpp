// Tables and cells of an application's own classes: the cell-class hook, published settings through
// copies, pastes, the native format and the undoable setters.
#include <gtest/gtest.h>

#include "KLTestDocs.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLItemRegistry.h"
#include "rtl/KLStreams.h"

namespace {
// Puts an application's own table and cell classes through table edits, pastes, saving, loading,
// copying and undo, checking that class and settings come through. The table supplies its cells
// through CreateCell, and the blocks after the classes name the settings that the property setters
// reach by name. The fixture registers the table's number before each test, since loading finds
// the class by that number. Tests keep raw pointers to tables that a document or editor owns, so
// these must not outlive it.
class TQueryCell : public TKLTableCellData {
    KL_DECLARE_CLASS(TQueryCell, TKLTableCellData)
public:
    using TKLTableCellData::TKLTableCellData;
    UnicodeString DataQuery;
    int VisualizerId = -1;
    int Private = 0;  // not published: never stored
    // The source may be a cell of another class. The base attributes are then taken over and the
    // two settings here keep their values. Private is left out on purpose, so it does not travel.
    void AssignAttributesFrom(const TKLTableCellData& Source, bool IncludeSize, int DC, int DR) override {
        TKLTableCellData::AssignAttributesFrom(Source, IncludeSize, DC, DR);
        if (auto* Q = dynamic_cast<const TQueryCell*>(&Source)) {
            DataQuery = Q->DataQuery;
            VisualizerId = Q->VisualizerId;
        }
    }
};
KL_IMPLEMENT_CLASS(TQueryCell, TKLTableCellData) {
    P.Prop("DataQuery", &TQueryCell::DataQuery);
    // Keep this equal to the field's initialiser, so that a fresh cell and the declared default
    // agree on -1.
    P.Prop("VisualizerId", &TQueryCell::VisualizerId).Default(-1);
}

class TQueryTable : public TKLTableItemInfo {
    KL_DECLARE_CLASS(TQueryTable, TKLTableItemInfo)
public:
    // The size is set in this body, not through the base constructor: while the base is being
    // built, a virtual call would not reach CreateCell below and the cells would not be
    // TQueryCell.
    TQueryTable(int Rows, int Cols, TCustomKLData* Data) : TKLTableItemInfo(-61, Data, true) {
        SetSize(Rows, Cols);
    }
    UnicodeString Rules;
    TKLCellPtr CreateCell() override { return std::make_unique<TQueryCell>(this); }
    // Starts from a 0 by 0 table and lets AssignTable bring over the structure and cells. Rules
    // belongs to this class, so it needs its own line, as would any field added here.
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override {
        auto T = std::make_unique<TQueryTable>(0, 0, Owner);
        T->AssignTable(*this);
        T->Rules = Rules;
        return T;
    }
};
KL_IMPLEMENT_CLASS(TQueryTable, TKLTableItemInfo) {
    P.Prop("Rules", &TQueryTable::Rules);
}

// Gives null for a cell of another class, so comparing with null is the class check.
TQueryCell* QCell(TKLTableItemInfo* T, int r, int c) {
    return dynamic_cast<TQueryCell*>(T->GetCells(r, c));
}

class KLDerivedTable : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterKalamosItemClass(
            -61, [](TCustomKLData* D) -> TKLItemPtr { return std::make_unique<TQueryTable>(0, 0, D); });
    }
    // The registry is shared by the whole test program, so the number is given back after each
    // test.
    void TearDown() override { UnregisterKalamosItemClass(-61); }
};
}  // namespace

TEST_F(KLDerivedTable, CellsOfTheTableClassEverywhere) {
    TTestDoc D;
    auto* T = static_cast<TQueryTable*>(D.Data.InsertItemAt(0, std::make_unique<TQueryTable>(2, 2, &D.Data)));
    ASSERT_NE(QCell(T, 1, 1), nullptr);
    QCell(T, 1, 0)->DataQuery = u"orders";
    QCell(T, 1, 0)->VisualizerId = 7;
    QCell(T, 1, 0)->Private = 3;
    T->Rules = u"rule set";
    // Row 2 goes in below the filled cell and column 1 to its right, so the settings stay at (1,
    // 0) while the table grows to 3 by 3.
    T->InsertRows(2, 1);
    T->InsertCols(1, 1);
    // The last two arguments are width and height: (0, 0) spans two columns. Unmerging must leave
    // a TQueryCell at (0, 1) again.
    T->MergeCells(0, 0, 2, 1);
    T->UnmergeCell(0, 0);
    for (int r = 0; r < T->GetRowCount(); ++r)
        for (int c = 0; c < T->GetColCount(); ++c) EXPECT_NE(QCell(T, r, c), nullptr) << r << "," << c;

    // A paste carries the published settings, not the private ones.
    T->LoadFromStringEx(T->SaveRowsToString(1, 1), 2, 0, true);
    // Row 1 was pasted at row 2, so (2, 0) is the twin of (1, 0).
    EXPECT_EQ(QCell(T, 2, 0)->DataQuery, u"orders");
    EXPECT_EQ(QCell(T, 2, 0)->VisualizerId, 7);
    EXPECT_EQ(QCell(T, 2, 0)->Private, 0);

    // The native format rebuilds the registered class with its settings, byte-identical on resave.
    std::string Saved = D.Data.SaveKLFToString();
    TTestDoc E;
    E.Data.LoadKLFFromString(Saved);
    auto* U = dynamic_cast<TQueryTable*>(E.Data.GetItem(0));
    ASSERT_NE(U, nullptr);
    EXPECT_EQ(U->Rules, u"rule set");
    EXPECT_EQ(QCell(U, 1, 0)->DataQuery, u"orders");
    EXPECT_EQ(E.Data.SaveKLFToString(), Saved);
    auto Copy = U->CreateCopy(&E.Data);
    EXPECT_EQ(QCell(static_cast<TQueryTable*>(Copy.get()), 2, 0)->VisualizerId, 7);
}

TEST_F(KLDerivedTable, PublishedCellSettingsAreUndoable) {
    TCustomKalamosEdit E(nullptr);
    E.GetKLData().AddNL(u"before", 0, 0);
    auto* T = static_cast<TQueryTable*>(
        E.GetKLData().InsertItemAt(1, std::make_unique<TQueryTable>(1, 1, &E.GetKLData())));
    ASSERT_TRUE(E.SetCellStrProperty(*T, "DataQuery", u"customers", 0, 0));
    ASSERT_TRUE(E.SetCellIntProperty(*T, "VisualizerId", 4, 0, 0));
    EXPECT_EQ(QCell(T, 0, 0)->VisualizerId, 4);
    // Each setter made its own step, so two undos are needed. The single redo below brings back
    // the first change, DataQuery.
    E.Undo();
    E.Undo();
    EXPECT_EQ(QCell(T, 0, 0)->DataQuery, u"");
    EXPECT_EQ(QCell(T, 0, 0)->VisualizerId, -1);
    E.Redo();
    EXPECT_EQ(QCell(T, 0, 0)->DataQuery, u"customers");
}

TEST_F(KLDerivedTable, PlainTableLoadsIntoApplicationTable) {
    TTestDoc D;
    TKLTableItemInfo* Plain = D.Table(2, 3);
    Plain->MergeCells(0, 0, 2, 1);
    Plain->CellPadding = 9;
    TMemoryStream S;
    Plain->SaveToStream(S);
    TQueryTable Copy(0, 0, &D.Data);
    // Saving leaves the position behind the written data, and loading reads from the current
    // position.
    S.SetPosition(0);
    ASSERT_TRUE(Copy.LoadFromStream(S));
    // The target keeps its own number and cell class; the stream supplies size, merges, padding
    // and text.
    EXPECT_EQ(Copy.StyleNo, -61);
    EXPECT_EQ(Copy.CellPadding, 9);
    EXPECT_EQ(Copy.GetCells(0, 0)->ColSpan(), 2);
    EXPECT_NE(QCell(&Copy, 1, 2), nullptr);
    EXPECT_EQ(Copy.GetCells(1, 2)->GetAllText(), u"12");
    TKLReadOnlyStream Bad("-60 0 0 0 1 - - -\ntable 9 9 0\n", 26);
    EXPECT_FALSE(Copy.LoadFromStream(Bad));
    // The refused load must leave the table read before it, which has 2 rows.
    EXPECT_EQ(Copy.GetRowCount(), 2);
}

TEST(KLTableSelection, SelectionWidensToMergedCellsAndEditedCell) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(3, 3);
    T->MergeCells(1, 1, 2, 2);
    int R, C, W, H;
    // Nothing is edited or selected yet, so there are no bounds even when the edited cell may
    // count.
    EXPECT_FALSE(T->GetNormalizedSelectionBounds(true, R, C, W, H));
    T->EditCell(2, 2);  // inside the merged cell: its main cell is edited
    EXPECT_EQ(T->GetEditedCell(R, C), T->GetCells(1, 1));
    ASSERT_TRUE(T->GetNormalizedSelectionBounds(true, R, C, W, H));
    EXPECT_EQ(std::vector<int>({R, C, W, H}), std::vector<int>({1, 1, 2, 2}));
    // Passing false leaves the edited cell out of account, and no cells are selected.
    EXPECT_FALSE(T->GetNormalizedSelectionBounds(false, R, C, W, H));
    // The extents are signed: rows 2 up to 0, columns 0 to 1. Column 1 touches the merged cell,
    // which reaches column 2, so the bounds grow to 3 by 3.
    T->Select(2, 0, -2, 1);  // from (2,0) to (0,1): reaches the merged cell
    ASSERT_TRUE(T->GetNormalizedSelectionBounds(false, R, C, W, H));
    EXPECT_EQ(std::vector<int>({R, C, W, H}), std::vector<int>({0, 0, 3, 3}));
}

TEST_F(KLDerivedTable, TableSettersGoThroughTheEditorWhenThereIsOne) {
    TCustomKalamosEdit E(nullptr);
    auto* T = static_cast<TQueryTable*>(
        E.GetKLData().InsertItemAt(0, std::make_unique<TQueryTable>(1, 1, &E.GetKLData())));
    // The table finds its editor through the data that owns it, which the undo step proves.
    ASSERT_TRUE(T->SetCellStrProperty(-1, "DataQuery", u"q", 0, 0));
    EXPECT_EQ(E.UndoCount(), 1);
    EXPECT_FALSE(T->SetCellStrProperty(5, "DataQuery", u"q", 0, 0));  // not this table's number
    TTestDoc D;  // a document that is not an editor's: set directly
    auto* U = static_cast<TQueryTable*>(D.Data.InsertItemAt(0, std::make_unique<TQueryTable>(1, 1, &D.Data)));
    ASSERT_TRUE(U->SetCellIntProperty(0, "VisualizerId", 3, 0, 0));
    EXPECT_EQ(QCell(U, 0, 0)->VisualizerId, 3);
    // A name that is not published is refused.
    EXPECT_FALSE(U->SetCellIntProperty(-1, "Missing", 3, 0, 0));
}
