// The report table item and its cells: construction, storage in the native format, copies, and the
// undoable setters in an editor.
#include <gtest/gtest.h>

#include <functional>

#include "ModelTestSupport.h"
#include "graphics/KLBitmap.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLItemRegistry.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLStreams.h"

namespace {

// ------------------------------------------------------------------------------------------ cells

TEST(KLReportTableCell, DefaultsLookupsAndCopies) {
    // TTestTable holds both the document data and the table: T-> reaches the table, while T.Data,
    // T.Style and T.Table reach the parts.
    TTestTable T(2, 2);
    TKLReportTableCellData* C = T->GetReportCells(0, 0);
    ASSERT_NE(C, nullptr);
    // -1 stands for no visualizer and no colour scale. A highlight colour has no such empty value,
    // so an untouched cell reports the default 0x41C589.
    EXPECT_EQ(C->GetVisualizerId(), -1);
    EXPECT_EQ(C->GetColorChangerId(), -1);
    EXPECT_EQ(C->GetHighlightColor(), 0x41C589);
    EXPECT_TRUE(VarIsEmpty(C->GetValue()));
    EXPECT_FALSE(C->HasExtraBackground());
    EXPECT_EQ(C->GetReportTable(), T.Table.get());

    TKLReportCustomValueVisualizer* V =
        T->BackgroundVisualizers().Add(std::make_unique<TKLReportCustomValueVisualizer>(nullptr));
    TKLReportColorChangerItem* S = T->BackgroundColorChangers().Add();
    // The cell stores only the ids. GetVisualizer and GetColorChanger look them up in the
    // collections of the table that owns the cell, so the objects must be in that table for a
    // lookup to succeed.
    C->SetVisualizerId(V->GetId());
    C->SetColorChangerId(S->GetId());
    EXPECT_TRUE(C->HasExtraBackground());
    EXPECT_EQ(C->GetVisualizer(), V);
    EXPECT_EQ(C->GetVisualizer(0), V);
    EXPECT_EQ(C->GetVisualizer(3), nullptr);  // a position that is not there
    EXPECT_EQ(C->GetColorChanger(), S);
    // Nothing here touches the cell, which was linked by id. HasExtraBackground must therefore
    // depend on the lookup finding a visualizer, not merely on an id having been set earlier.
    T->BackgroundVisualizers().Delete(0);
    EXPECT_FALSE(C->HasExtraBackground());
    EXPECT_EQ(C->GetVisualizer(), nullptr);

    // Attributes from a plain cell leave the report settings; from a report cell they are copied, not Value.
    C->SetDataQuery(u"q");
    C->SetName(u"n");
    // Value and colour value are filled so that the second copy below can show they stay behind
    // while the query, the name and the scale id travel.
    C->SetValue(12);
    C->SetColorValue(3);
    TKLTableItemInfo Plain(1, 1, &T.Data);
    Plain.GetCells(0, 0)->Color = clRed;
    TKLReportTableCellData* D = T->GetReportCells(1, 1);
    // The source is a cell of an ordinary table with no report settings to give. The colour must
    // arrive and the scale id must stay at -1.
    D->AssignAttributesFrom(*Plain.GetCells(0, 0), false, 1, 1);
    EXPECT_EQ(D->Color, clRed);
    EXPECT_EQ(D->GetColorChangerId(), -1);
    D->AssignAttributesFrom(*C, false, 1, 1);
    EXPECT_EQ(D->GetDataQuery(), u"q");
    EXPECT_EQ(D->GetName(), u"n");
    EXPECT_EQ(D->GetColorChangerId(), S->Id());
    EXPECT_TRUE(VarIsEmpty(D->GetValue()));
    EXPECT_TRUE(VarIsEmpty(D->ColorValue()));

    // A colour other than the default is set first, so the reset has something visible to undo.
    // The cell has a data query, so ResetProperties clears the drawing settings only and leaves
    // the query, the name and the value 12.
    C->SetHighlightColor(1);
    C->ResetProperties();
    EXPECT_EQ(C->GetVisualizerId(), -1);
    EXPECT_EQ(C->GetColorChangerId(), -1);
    EXPECT_EQ(C->GetHighlightColor(), 0x41C589);
    EXPECT_EQ(C->GetDataQuery(), u"q");
    EXPECT_EQ(C->GetName(), u"n");
    EXPECT_EQ(C->GetValue(), Variant(12));
}

// -------------------------------------------------------------------------------------- storage

TEST(KLReportTableItem, NewTableStoresOnlyItsCrossTabSettings) {
    TTestTable T(2, 2);
    EXPECT_EQ(T->StyleNo, klsnReportTable);
    // This check has to come before the dump, because writing the table creates the cross-tab
    // object and the pointer is no longer null afterwards.
    EXPECT_EQ(T->CrossTabulation(), nullptr);
    const std::string Dump = DumpPublished(*T);
    EXPECT_NE(Dump.find("CrossTabulation"), std::string::npos);
    EXPECT_NE(T->CrossTabulation(), nullptr);  // made for writing
    for (const char* Absent : {"BackgroundVisualizersProp", "RowGenerationRules", "Variables",
                               "BackgroundColorChangers", "Processed", "QueriesVisible"})
        EXPECT_EQ(Dump.find(Absent), std::string::npos) << Absent;

    // A suppressed table writes no report settings at all.
    T->RowGenerationRules().Add();
    // The rules and variables are filled before the flag is set. Empty ones would be absent from
    // the dump anyway, as the first loop shows, and would prove nothing about the flag.
    T->Variables().Add(u"a=1");
    T->State.set(kltsSuppressReportSettings);
    const std::string Suppressed = DumpPublished(*T);
    for (const char* Absent : {"CrossTabulation", "RowGenerationRules", "Variables"})
        EXPECT_EQ(Suppressed.find(Absent), std::string::npos) << Absent;
}

// A document with one report table carrying every kind of report setting.
struct TFullDocument {
    // Declared first, so the visualizer classes are registered before the document is built and
    // stay so until it has been destroyed. They are unregistered when the whole structure goes.
    TTestVisualizerClasses Classes;
    TKLStyle Style;
    // Data keeps the address of Style, so Style must be declared above it: members are built in
    // this order and destroyed in reverse.
    TCustomKLData Data{&Style};
    // Not owned. Data owns the table after AddItem, so this pointer is good only while the item
    // stays in the document.
    TKLReportTableItemInfo* Table;

    TFullDocument() {
        Data.SetFlags(kldfRootDocument);
        auto Owned = std::make_unique<TKLReportTableItemInfo>(4, 3, &Data);
        // The plain pointer is taken before the move, since Owned is empty once the item has been
        // passed to the document.
        Table = Owned.get();
        Data.AddItem(u"t", std::move(Owned));
        // Two columns by one row starting at the top left cell, which is why the reloaded cell (0,
        // 0) is expected to have a column span of 2.
        Table->MergeCells(0, 0, 2, 1);
        TKLRowGenerationRule* R = Table->RowGenerationRules().Add();
        // Rows 2 and 3 form the rule's range, the last two of the table's four rows. The cell
        // filled further down, (2, 1), lies inside it.
        R->FirstRow = 2;
        R->RowCount = 2;
        R->DataQuery = u"orders";
        R->KeyFieldNames = u"id";
        R->GetScript(klrsAfterRecord)->Add(u"$set n = n + 1");
        TKLRowGenerationNestedRule* N = R->SubRules().Add();
        N->DataQuery = u"lines";
        N->SkipLeftColCount = 1;
        Table->Variables().Add(u"title=Sales");
        // GetCrossTabulation creates the object when there is none and returns a reference, unlike
        // CrossTabulation, which may return null.
        TKLCrossTab& X = Table->GetCrossTabulation();
        X.ColumnGenerationType = klcgtRange;
        X.FirstRow = 1;
        TKLCrossTabLevel* L = X.Levels().Add();
        L->FieldName = u"year";
        // The limits are given as int64_t on purpose: a loader that read them back as a narrower
        // integer would keep the number but lose the varInt64 type checked after the reload.
        L->MinValue = int64_t(2000);
        L->MaxValue = int64_t(2020);
        L->Step = int64_t(5);
        // Add takes ownership and returns the base type, so the cast is needed to reach Width. It
        // is valid because the object was created as TTestVisualizerA on the same line.
        auto* A = static_cast<TTestVisualizerA*>(
            Table->BackgroundVisualizers().Add(std::make_unique<TTestVisualizerA>(nullptr)));
        A->Width = 7;
        auto* B = static_cast<TTestVisualizerB*>(
            Table->BackgroundVisualizers().Add(std::make_unique<TTestVisualizerB>(nullptr)));
        B->Caption = u"b";
        B->MinValue = 0.5;
        TKLReportColorChangerItem* S = Table->BackgroundColorChangers().Add();
        S->SetPercentMiddle(25);
        // A date variant with a fraction: 0.25 of a day is 6 hours, so both the date and the time
        // part have to go through storage.
        S->MaxValue = VarFromDateTime(45000.25);
        TKLReportTableCellData* C = Table->GetReportCells(2, 1);
        C->SetDataQuery(u"{amount}");
        // The cell is linked to the second visualizer, not the first. A lookup that fell back to
        // position 0 would be caught when the link is checked after loading or copying.
        C->SetVisualizerId(B->GetId());
        C->SetColorChangerId(S->GetId());
        C->SetValue(3.25);
        Table->Processed = true;
        TKLReportDocObject* Settings = new TKLReportDocObject;
        Settings->DataQuery = u"customers";
        Settings->PageBreaksBetweenCopies = true;
        Settings->GetScript(klrsOnEnd)->Add(u"done");
        // Ownership passes to the document here. Until this line Settings is a bare pointer, so it
        // must be handed over exactly once and not deleted separately.
        Data.GetDocObjects().Add(std::unique_ptr<TKLDocObject>(Settings));
    }
};

// Values are kept compactly by kind; each kind must come back as it was set, also through storage.
TEST(KLReportTableCell, ValuesKeepTheirTypeAndCopiesKeepTheirOwnSettings) {
    TTestTable T(1, 2);
    TKLReportTableCellData* C = T->GetReportCells(0, 0);
    // All values go through the same cell one after another, so remains of the previous kind would
    // show. The number 12 and the string "12" have the same text and differ only in type, and Null
    // and Unassigned must not be confused either.
    const Variant Cases[] = {Null(), Variant(12), Variant(u"12"), Unassigned(), Variant(2.5), Null()};
    for (const Variant& V : Cases) {
        C->SetValue(V);
        // The colour value is stored beside the value. It is set to a number and then to Null, and
        // neither change may alter the value's type.
        C->SetColorValue(Variant(7));
        // The type is compared separately because the text alone cannot tell 12 from "12".
        EXPECT_EQ(VarType(C->GetValue()), VarType(V)) << UnicodeToUTF8(VarToUStr(V));
        EXPECT_EQ(VarToUStr(C->GetValue()), VarToUStr(V));
        EXPECT_EQ(C->ColorValue(), Variant(7));
        C->SetColorValue(Null());
        EXPECT_EQ(VarType(C->GetValue()), VarType(V));
        EXPECT_TRUE(VarIsNull(C->ColorValue()));
    }
    C->SetValue(Null());
    TKLItemPtr Copy = T->CreateCopy(&T.Data);
    EXPECT_TRUE(VarIsNull(static_cast<TKLReportTableItemInfo&>(*Copy).GetReportCells(0, 0)->GetValue()));
    TCustomKLData Loaded(&T.Style);
    Loaded.SetFlags(kldfRootDocument);
    // The table in T stands alone and is not an item of T.Data, so a copy is inserted to give the
    // document something to save.
    T.Data.InsertItemAt(0, T->CreateCopy(&T.Data));
    Loaded.LoadKLFFromString(T.Data.SaveKLFToString());
    auto* L = dynamic_cast<TKLReportTableItemInfo*>(Loaded.GetItem(0));
    ASSERT_NE(L, nullptr);
    // Null is a stored value and must come back as Null, while the neighbouring cell, which was
    // not given a value, must come back as Unassigned.
    EXPECT_TRUE(VarIsNull(L->GetReportCells(0, 0)->GetValue()));
    EXPECT_TRUE(VarIsEmpty(L->GetReportCells(0, 1)->GetValue()));

    // Copied attributes are shared with the source until one of the two changes them.
    C->SetDataQuery(u"q");
    C->SetHint(u"h");
    TKLReportTableCellData* D = T->GetReportCells(0, 1);
    D->AssignAttributesFrom(*C, false, 1, 1);
    // Both changes go to the copy. Each must give D a record of its own first, or the source would
    // change too. Setting an empty hint counts as a change like any other.
    D->SetDataQuery(u"other");
    D->SetHint(u"");
    EXPECT_EQ(C->GetDataQuery(), u"q");
    EXPECT_EQ(C->GetHint(), u"h");
    EXPECT_EQ(D->GetDataQuery(), u"other");
    EXPECT_EQ(D->GetHint(), u"");
}

// The sizes and the ids live in the cells' shared records: a pasted copy (as generation makes) shares
// its template's records and shows the template's value; a change on one copy stays with it.
TEST(KLReportTableCell, CopiesShareSizesAndIdsUntilOneChangesThem) {
    struct {
        const char* Name;
        bool IsSize;  // a size: row copies keep their own, pastes take the template's
        int Default;
    } Cases[] = {{"BestWidth", true, 0},
                 {"BestHeight", true, 0},
                 {"VisualizerId", false, -1},
                 {"ColorChangerId", false, -1}};
    // Reads a property by name, so one loop can cover all four. V starts at INT_MIN, a number none
    // of the expectations use, so a getter that returns true without filling it in is noticed.
    const auto Int = [](const TKLTableCellData& Cell, const char* Name) {
        int V = INT_MIN;
        EXPECT_TRUE(Cell.GetIntProperty(Name, V)) << Name;
        return V;
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh table for each property, one column wide. Row 0 is the template, rows 1 and 2
        // receive pasted copies, row 3 has its own setting, and the last row stays untouched for
        // the final check.
        TTestTable T(5, 1);
        TKLReportTableCellData* Template = T->GetReportCells(0, 0);
        Template->SetHint(u"h");
        Template->SetDataQuery(u"q");
        ASSERT_TRUE(Template->SetIntProperty(C.Name, 50));
        // The block is the single cell at (0, 0), one row by one column. It is pasted twice, so
        // three cells should end up sharing the same records.
        const std::unique_ptr<TKLTableBlock> Block = T->CopyBlock(0, 0, 1, 1);
        for (int Row : {1, 2}) T->PasteBlock(*Block, Row, 0, true);
        const TKLReportTableCellData* Copies[] = {T->GetReportCells(1, 0), T->GetReportCells(2, 0)};
        for (const TKLReportTableCellData* Copy : Copies) {
            EXPECT_EQ(Int(*Copy, C.Name), 50);
            // The addresses are compared, not the strings. Equal text would also pass if each cell
            // had its own copy; only a shared record gives the same address.
            EXPECT_EQ(&Copy->GetHint(), &Template->GetHint());  // one record each, not one per cell
            EXPECT_EQ(&Copy->GetDataQuery(), &Template->GetDataQuery());
        }

        // The cell in row 1 must split off from the shared record before it takes 70. The template
        // and the cell in row 2 keep 50, and the split must carry over the hint and the query.
        ASSERT_TRUE(T->GetReportCells(1, 0)->SetIntProperty(C.Name, 70));
        EXPECT_EQ(Int(*Copies[0], C.Name), 70);
        EXPECT_EQ(Copies[0]->GetHint(), u"h");
        EXPECT_EQ(Copies[0]->GetDataQuery(), u"q");
        EXPECT_EQ(Int(*Template, C.Name), 50);
        EXPECT_EQ(Int(*Copies[1], C.Name), 50);

        // A row copy takes the attributes but keeps its own sizes.
        T->GetReportCells(3, 0)->SetIntProperty(C.Name, 30);
        // A row is inserted at index 4 with the attributes of row 0, so the table grows to six
        // rows and the untouched last row moves from index 4 to 5.
        T->InsertRows(4, 1, 0);
        T->GetReportCells(3, 0)->AssignAttributesFrom(*Template, false, 1, 1);
        // For BestWidth the cell had 30 and keeps it. For VisualizerId the 30 is replaced by the
        // template's 50, because ids belong to the attributes and sizes do not.
        EXPECT_EQ(Int(*T->GetReportCells(3, 0), C.Name), C.IsSize ? 30 : 50);
        // The inserted cell has no earlier size to keep, so a size starts at its default 0, while
        // an id is taken from row 0 as 50.
        EXPECT_EQ(Int(*T->GetReportCells(4, 0), C.Name), C.IsSize ? C.Default : 50);
        EXPECT_EQ(T->GetReportCells(4, 0)->GetHint(), u"h");

        // Resetting a sharing copy clears its own settings only.
        T->GetReportCells(2, 0)->ResetProperties();
        // This cell still shared its records with the template, so the reset has to split them
        // first. Clearing the shared record in place would also clear the template, which is
        // checked two lines below.
        EXPECT_EQ(Int(*T->GetReportCells(2, 0), C.Name), C.Default);
        EXPECT_EQ(T->GetReportCells(2, 0)->GetDataQuery(), u"q");
        EXPECT_EQ(Int(*Template, C.Name), 50);
        EXPECT_EQ(Template->GetHint(), u"h");
        // Index 5 is the former last row, moved down by the insertion above.
        TKLReportTableCellData* Valued = T->GetReportCells(5, 0);  // no query: only the value stays
        Valued->SetIntProperty(C.Name, 9);
        Valued->SetValue(4);
        Valued->ResetProperties();
        EXPECT_EQ(Int(*Valued, C.Name), C.Default);
        EXPECT_EQ(Valued->GetValue(), Variant(4));
    }
}

// Saves the full document, loads it into an empty one and saves again. Equal bytes show that
// loading loses and reorders nothing; the checks after that make sure the settings really arrived,
// since a setting missing from both saves would not be noticed.
TEST(KLReportTableItem, SavedAndReloadedByteIdentically) {
    TFullDocument Doc;
    const std::string Saved = Doc.Data.SaveKLFToString();
    TKLStyle Style;
    TCustomKLData Loaded(&Style);
    Loaded.SetFlags(kldfRootDocument);
    Loaded.LoadKLFFromString(Saved);
    EXPECT_EQ(Loaded.SaveKLFToString(), Saved);

    ASSERT_EQ(Loaded.ItemCount(), 1);
    auto* T = dynamic_cast<TKLReportTableItemInfo*>(Loaded.GetItem(0));
    ASSERT_NE(T, nullptr);
    // The span comes from merging cells (0, 0) and (0, 1).
    EXPECT_EQ(T->GetCells(0, 0)->ColSpan(), 2);
    ASSERT_EQ(T->RowGenerationRules().Count(), 1);
    const TKLRowGenerationRule* R = T->RowGenerationRules().GetItem(0);
    EXPECT_EQ(R->DataQuery, u"orders");
    // Text ends each line with a carriage return and line feed, the last one included, so one
    // stored line reads back with a line end it was not given.
    EXPECT_EQ(R->GetScriptNoCreate(klrsAfterRecord)->Text(), u"$set n = n + 1\r\n");
    // A script that was not filled is not created by loading. GetScriptNoCreate is used because
    // GetScript would make an empty one and hide the difference.
    EXPECT_EQ(R->GetScriptNoCreate(klrsOnStart), nullptr);
    EXPECT_EQ(R->SubRules().GetItem(0)->SkipLeftColCount, 1);
    EXPECT_EQ(T->Variables().Text(), u"title=Sales\r\n");
    const TKLCrossTabLevel* L = T->GetCrossTabulation().Levels().GetItem(0);
    EXPECT_EQ(VarType(L->MinValue), varInt64);  // variants keep their exact type
    EXPECT_TRUE(T->GetCrossTabulation().IsValid());
    EXPECT_TRUE(T->Processed);

    ASSERT_EQ(T->BackgroundVisualizers().Count(), 2);
    // The class of each item is stored with it, so a collection of mixed classes must come back
    // with the same classes in the same order.
    EXPECT_EQ(T->BackgroundVisualizers().Items(0)->ClassType(), TTestVisualizerA::StaticClass());
    EXPECT_EQ(static_cast<TTestVisualizerA*>(T->BackgroundVisualizers().Items(0))->Width, 7);
    EXPECT_EQ(T->BackgroundVisualizers().Items(1)->ClassType(), TTestVisualizerB::StaticClass());
    for (int I = 0; I < 2; ++I)
        EXPECT_EQ(T->BackgroundVisualizers().Items(I)->Id(),
                  Doc.Table->BackgroundVisualizers().Items(I)->Id());
    const TKLReportTableCellData* C = T->GetReportCells(2, 1);
    // Compared with the object in the loaded table's own collection. It holds only if the
    // visualizer ids were stored as well as the id in the cell.
    EXPECT_EQ(C->GetVisualizer(), T->BackgroundVisualizers().Items(1));
    EXPECT_EQ(C->GetColorChanger(), T->BackgroundColorChangers().GetItem(0));
    EXPECT_EQ(C->GetValue(), Variant(3.25));
    EXPECT_EQ(C->GetColorChanger()->PercentMiddle(), 25.0f);

    TKLReportDocObject* Settings = Loaded.GetDocObjects().Find<TKLReportDocObject>();
    ASSERT_NE(Settings, nullptr);
    EXPECT_EQ(Settings->DataQuery, u"customers");
    EXPECT_TRUE(Settings->PageBreaksBetweenCopies);
    EXPECT_EQ(Settings->GetScript(klrsOnEnd)->Text(), u"done\r\n");
}

TEST(KLReportTableItem, UnknownVisualizerClassesAndBadValuesFailTheLoad) {
    // Declared outside the block so that the saved text outlives the document. Leaving the block
    // also unregisters the visualizer classes the text refers to.
    std::string Saved;
    {
        TFullDocument Doc;
        Saved = Doc.Data.SaveKLFToString();
    }
    TKLStyle Style;
    TCustomKLData Loaded(&Style);
    // The target has content beforehand, so the test can show that a failed load leaves the
    // document as it was and not empty or half filled.
    Loaded.AddNL(u"kept", 0, 0);
    EXPECT_THROW(Loaded.LoadKLFFromString(Saved), EKalamosError);  // the visualizer classes are gone
    EXPECT_EQ(Loaded.GetAllText(), u"kept");

    // A stored value that is not a collection.
    TTestTable T(1, 1);
    // ReadWritten runs the given function on a writer and then lets the object read the result,
    // which allows input that normal saving would not produce.
    EXPECT_THROW(ReadWritten(*T,
                             [](TWriter& W) {
                                 W.WritePropName(u"BackgroundVisualizersProp");
                                 W.WriteInteger(3);
                             }),
                 EReadError);

    // Registered classes that are not visualizers are refused too.
    RegisterClass(TKLReportColorChangerItem::StaticClass());
    // This class is registered, so looking it up by name succeeds. The refusal must come from the
    // check that an item is a visualizer, not from an unknown class.
    TKLReportColorChangers Scales(nullptr);
    Scales.Add();
    EXPECT_THROW(ReadWritten(*T,
                             [&](TWriter& W) {
                                 W.WritePropName(u"BackgroundVisualizersProp");
                                 W.WriteMixedCollection(Scales);
                             }),
                 EReadError);
    // Registration is global, so it is taken back for the tests that follow. EXPECT_THROW does not
    // leave the test on failure, so this line is still reached.
    UnRegisterClass(TKLReportColorChangerItem::StaticClass());
    // Neither failed read may leave an item behind in the collection.
    EXPECT_EQ(T->BackgroundVisualizers().Count(), 0);
}

TEST(KLReportTableItem, LegacyKeysAreReadAndDropped) {
    TTestTable Table(1, 1);
    TKLRowGenerationRule Rule(nullptr);
    TKLRowGenerationNestedRule Nested(nullptr);
    TKLCrossTab CrossTab(nullptr);
    struct {
        const char* What;
        // The four classes are handled through their common base, which is enough for reading and
        // writing published properties.
        TPersistent* Object;
    } Cases[] = {{"rule", &Rule},
                 {"nested rule", &Nested},
                 {"cross-tab", &CrossTab},
                 {"cell", Table->GetReportCells(0, 0)}};
    for (const auto& C : Cases) {
        ReadWritten(*C.Object, [](TWriter& W) {
            // The old key is written first, so it must be consumed completely, value included, or
            // the reader would not find the current key after it.
            W.WritePropName(u"HighlightColorOpacity");
            W.WriteInteger(40000);
            W.WritePropName(u"HighlightColor");
            W.WriteInteger(0x123);
        });
        const std::string Dump = DumpPublished(*C.Object);
        // The current name is also the beginning of the old one, so this search alone could be
        // satisfied by the old key. Together with the next check it shows that only the current
        // key is written.
        EXPECT_NE(Dump.find("HighlightColor"), std::string::npos) << C.What;
        EXPECT_EQ(Dump.find("HighlightColorOpacity"), std::string::npos) << C.What;

        // Dropping the key does not mean skipping its value unseen: a string where a number
        // belongs is still an error.
        EXPECT_THROW(ReadWritten(*C.Object,
                                 [](TWriter& W) {
                                     W.WritePropName(u"HighlightColorOpacity");
                                     W.WriteString(u"x");
                                 }),
                     EReadError)
            << C.What;
    }
    const std::string Level = [] {
        TKLCrossTab X(nullptr);
        X.Levels().Add();
        return DumpPublished(X);
    }();
    EXPECT_NE(Level.find("ClearEmptySummaryCols"), std::string::npos);  // written also when false
}

// ---------------------------------------------------------------------------------------- copies

TEST(KLReportTableItem, AssignPropertiesLeavesVisualizersAndScalesButCopiesDoNot) {
    TFullDocument Doc;
    // The same size as the source, but an independent document, so a setting that still points to
    // the source's table can be told apart.
    TTestTable Other(4, 3);
    Other->AssignProperties(*Doc.Table);
    EXPECT_EQ(Other->RowGenerationRules().Count(), 1);
    // The copied rule must belong to the receiving table. If it kept the source as its table, it
    // would point to a freed object once Doc was gone.
    EXPECT_EQ(Other->RowGenerationRules().GetItem(0)->GetTable(), Other.Table.get());
    EXPECT_EQ(Other->Variables().Text(), u"title=Sales\r\n");
    EXPECT_EQ(Other->GetCrossTabulation().Levels().Count(), 1);
    EXPECT_EQ(Other->GetCrossTabulation().Table(), Other.Table.get());
    EXPECT_TRUE(Other->Processed);
    EXPECT_EQ(Other->BackgroundVisualizers().Count(), 0);
    EXPECT_EQ(Other->BackgroundColorChangers().Count(), 0);

    // A full copy (as undo and the clipboard make) keeps them, with their ids, and the cells' values.
    TKLItemPtr Copy = Doc.Table->CreateCopy(&Doc.Data);
    auto* T = dynamic_cast<TKLReportTableItemInfo*>(Copy.get());
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->StyleNo, klsnReportTable);
    EXPECT_EQ(T->BackgroundVisualizers().Count(), 2);
    const TKLReportTableCellData* C = T->GetReportCells(2, 1);
    // Both sides are taken from the copy, so the cell must resolve its id inside the copy's own
    // collection and not reach back to the source's objects.
    EXPECT_EQ(C->GetVisualizer(), T->BackgroundVisualizers().Items(1));
    EXPECT_EQ(C->GetColorChanger(), T->BackgroundColorChangers().GetItem(0));
    EXPECT_EQ(C->GetValue(), Variant(3.25));
    EXPECT_EQ(C->GetDataQuery(), u"{amount}");
}

TEST(KLReportTableItem, RegisteredUnderItsStyleNumber) {
    TKLStyle Style;
    TCustomKLData Data(&Style);
    // Created by number alone, as when only the style number of an item is known, so the table has
    // no rows yet.
    TKLItemPtr Item = KLCreateItem(klsnReportTable, &Data);
    auto* T = dynamic_cast<TKLReportTableItemInfo*>(Item.get());
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetRowCount(), 0);
    TKLReportTableItemInfo Sized(2, 3, &Data);
    // GetCells returns the base cell type. The cast shows that the sized constructor made report
    // cells and not plain ones.
    EXPECT_NE(dynamic_cast<TKLReportTableCellData*>(Sized.GetCells(1, 2)), nullptr);
}

// ----------------------------------------------------------------------------- undoable setters

TEST(KLReportTableItem, SetVariablesOutsideAnEditorFreesTheOldObjects) {
    TTestTable T(1, 1);
    T->Variables().AddObject(u"a=1", new TCountedObject);
    T->Variables().AddObject(u"b=2", new TCountedObject);
    // Alive counts the objects in existence across the whole program, so the numbers below hold
    // only because the tests free whatever they create.
    ASSERT_EQ(TCountedObject::Alive, 2);
    TStringList Given;
    Given.AddObject(u"c=3", new TCountedObject);
    // Three objects exist at this moment, two old and one given. With no editor there is no undo
    // record to take the old ones, so they are freed and one is left.
    T->SetVariables(Given);
    EXPECT_EQ(TCountedObject::Alive, 1);
    EXPECT_EQ(T->Variables().Text(), u"c=3\r\n");
    EXPECT_NE(T->Variables().Objects(0), nullptr);
    EXPECT_EQ(Given.Count(), 1);  // Given keeps its lines, not the object
    EXPECT_EQ(Given.Objects(0), nullptr);
    // The last object now belongs to the table alone, so destroying the table must free it, and
    // only once.
    T.Table.reset();
    EXPECT_EQ(TCountedObject::Alive, 0);
}

// What a table setter changes, read as text, and the change itself.
struct TSetterCase {
    const char* What;
    std::function<std::string(TKLReportTableItemInfo&)> Read;
    std::function<void(TKLReportTableItemInfo&)> Change;
};

// Each id is followed by a space, the last one too, so ids 17 and 42 read "17 42 ".
std::string Ids(TKLReportCustomValueVisualizerCollection& C) {
    std::string S;
    for (int I = 0; I < C.Count(); ++I) S += std::to_string(C.Items(I)->GetId()) + " ";
    return S;
}

TEST(KLReportTableItem, EachUndoableSetterIsUndoneAndRedone) {
    TTestVisualizerClasses Classes;
    // The given collections have no owner table. They are only sources: the setters must copy from
    // them, and the end of the test checks that they are unchanged.
    TKLRowGenerationRules GivenRules(nullptr);
    GivenRules.Add()->Name = u"given";
    TKLReportColorChangers GivenScales(nullptr);
    std::vector<int32_t> Draws = {17, 42};
    size_t Next = 0;
    // Ids are normally random. This replacement ignores its argument and hands out 17, then 42,
    // then 17 again, so the two scales get known ids.
    TKLIdRandomFunction Old = KLSetIdRandomFunction([&](int32_t) { return Draws[Next++ % 2]; });
    GivenScales.Add()->GetId();
    GivenScales.Add()->GetId();
    // Put back before anything else draws an id. The replacement refers to the local variables
    // Draws and Next and must not outlive them.
    KLSetIdRandomFunction(Old);
    TKLReportValueVisualizers GivenVisualizers(nullptr);
    GivenVisualizers.Add(std::make_unique<TTestVisualizerB>(nullptr));
    TKLCrossTab GivenCrossTab(nullptr);
    GivenCrossTab.FirstRow = 2;
    GivenCrossTab.Levels().Add()->FieldName = u"f";

    const std::vector<TSetterCase> Cases = {
        {"rules",
         [](auto& T) {
             std::string S;
             for (int I = 0; I < T.RowGenerationRules().Count(); ++I)
                 S += UnicodeToUTF8(T.RowGenerationRules().GetItem(I)->Name) + ";";
             return S;
         },
         [&](auto& T) { T.SetRowGenerationRules(GivenRules); }},
        {"visualizers", [](auto& T) { return Ids(T.BackgroundVisualizers()); },
         [&](auto& T) { T.SetBackgroundVisualizers(GivenVisualizers); }},
        {"colour scales", [](auto& T) { return Ids(T.BackgroundColorChangers()); },
         [&](auto& T) { T.SetBackgroundColorChangers(GivenScales); }},
        {"cross-tab",
         [](auto& T) {
             // Reads "1/0" before the change and "2/1" after it: first row, then number of levels.
             // CrossTabulation is used because GetCrossTabulation would create the object just by
             // looking.
             const TKLCrossTab* X = T.CrossTabulation();
             return X ? std::to_string(X->FirstRow) + "/" + std::to_string(X->Levels().Count()) : "none";
         },
         [&](auto& T) { T.SetCrossTabulation(&GivenCrossTab); }},
        {"cross-tab removed",
         [](auto& T) {
             // Goes from "1/0" to "none", so undo has to bring back a whole object where there is
             // none.
             const TKLCrossTab* X = T.CrossTabulation();
             return X ? std::to_string(X->FirstRow) + "/" + std::to_string(X->Levels().Count()) : "none";
         },
         [](auto& T) { T.SetCrossTabulation(nullptr); }},
        {"variables", [](auto& T) { return UnicodeToUTF8(T.Variables().Text()); },
         [](auto& T) {
             // The list is destroyed as soon as the function returns, so the table must have taken
             // over the lines by then.
             TStringList Given;
             Given.Add(u"new=2");
             T.SetVariables(Given);
         }},
    };
    for (const TSetterCase& C : Cases) {
        // A new editor for each setter, so the undo steps of one case cannot be mistaken for those
        // of another.
        TTestEditor E;
        TKLReportTableItemInfo& T = *E.Table;
        // Each setting gets an old value, so undo has something to bring back. These are direct
        // changes, made before the undo steps are counted.
        T.RowGenerationRules().Add()->Name = u"old";
        T.BackgroundVisualizers().Add(std::make_unique<TTestVisualizerA>(nullptr));
        T.BackgroundColorChangers().Add();
        T.GetCrossTabulation().FirstRow = 1;
        T.Variables().Add(u"old=1");
        const std::string Before = C.Read(T);
        const int Steps = E.Editor.UndoCount();
        C.Change(T);
        const std::string After = C.Read(T);
        EXPECT_NE(After, Before) << C.What;
        // Exactly one more step: a setter that recorded its parts separately would need several
        // undos from the user.
        EXPECT_EQ(E.Editor.UndoCount(), Steps + 1) << C.What;
        EXPECT_EQ(E.Editor.GetUndoKind(), klutModifyTable) << C.What;
        ASSERT_TRUE(E.Editor.Undo()) << C.What;
        EXPECT_EQ(C.Read(T), Before) << C.What;
        ASSERT_TRUE(E.Editor.Redo()) << C.What;
        EXPECT_EQ(C.Read(T), After) << C.What;
        // Undone a second time, because redo must leave behind a record that can be undone again.
        ASSERT_TRUE(E.Editor.Undo()) << C.What;
        EXPECT_EQ(C.Read(T), Before) << C.What;
    }
    // The callers' objects are unchanged throughout.
    EXPECT_EQ(GivenRules.GetItem(0)->Name, u"given");
    // The setters may not draw new ids for the caller's scales, so the two known numbers are still
    // there.
    EXPECT_EQ(GivenScales.GetItem(0)->Id(), 17);
    EXPECT_EQ(GivenScales.GetItem(1)->Id(), 42);
    EXPECT_EQ(GivenCrossTab.Levels().Count(), 1);
    EXPECT_EQ(GivenVisualizers.Count(), 1);
}

TEST(KLReportTableItem, ColourScaleIdsFollowUndoAndRedo) {
    TTestEditor E;
    TKLReportTableItemInfo& T = *E.Table;
    TKLReportColorChangerItem* Mine = T.BackgroundColorChangers().Add();
    const int MyId = Mine->GetId();
    // The cell refers to the scale by number only, so the link survives a replacement and its undo
    // only if the scale returns with the same id.
    T.GetReportCells(0, 0)->SetColorChangerId(MyId);
    std::vector<int32_t> Draws = {17, 42};
    size_t Next = 0;
    TKLIdRandomFunction Old = KLSetIdRandomFunction([&](int32_t) { return Draws[Next++ % 2]; });
    TKLReportColorChangers Given(nullptr);
    Given.Add()->GetId();
    Given.Add()->GetId();
    KLSetIdRandomFunction(Old);
    T.SetBackgroundColorChangers(Given);
    EXPECT_EQ(Ids(T.BackgroundColorChangers()), "17 42 ");
    // The cell still holds the old id, but no scale in the new collection has it, so the lookup
    // finds nothing.
    EXPECT_EQ(T.GetReportCells(0, 0)->GetColorChanger(), nullptr);
    E.Editor.Undo();
    EXPECT_EQ(Ids(T.BackgroundColorChangers()), std::to_string(MyId) + " ");
    // The scale is back with its old id at position 0, and the cell finds it again without having
    // been changed. A newly drawn id would break this link.
    EXPECT_EQ(T.GetReportCells(0, 0)->GetColorChangerIndex(), 0);
    E.Editor.Redo();
    EXPECT_EQ(Ids(T.BackgroundColorChangers()), "17 42 ");
}

TEST(KLReportTableItem, VariablesObjectsMoveIntoTheUndoRecordAndBack) {
    {
        // The editor lives in an inner block so that its undo list is destroyed before the final
        // count.
        TTestEditor E;
        TKLReportTableItemInfo& T = *E.Table;
        TCountedObject* Mine = new TCountedObject;
        T.Variables().AddObject(u"a=1", Mine);
        TStringList Given;
        Given.AddObject(u"b=2", new TCountedObject);
        T.SetVariables(Given);
        EXPECT_EQ(TCountedObject::Alive, 2);  // the old one is held by the undo record
        E.Editor.Undo();
        // The same pointer, not an equal object: the object is moved out of the record back into
        // the list.
        EXPECT_EQ(T.Variables().Objects(0), Mine);
        E.Editor.Redo();
        EXPECT_EQ(T.Variables().Text(), u"b=2\r\n");
    }
    EXPECT_EQ(TCountedObject::Alive, 0);  // nothing leaks when the undo list goes
}

TEST(KLReportTableItem, CellSettersAreOneUndoStepEach) {
    struct {
        const char* What;
        std::function<void(TKLReportTableItemInfo&)> Set;
        std::function<std::string(const TKLReportTableCellData&)> Read;
    } Cases[] = {
        {"visualizer", [](auto& T) { T.SetCellVisualizer(5, 2, 3); },
         [](const auto& C) { return std::to_string(C.GetVisualizerId()); }},
        {"colour scale", [](auto& T) { T.SetCellColorChanger(8, 2, 3); },
         [](const auto& C) { return std::to_string(C.GetColorChangerId()); }},
        {"highlight", [](auto& T) { T.SetCellHighlightColor(0x112233, 2, 3); },
         [](const auto& C) { return std::to_string(C.GetHighlightColor()); }},
        {"data query", [](auto& T) { T.SetCellDataQuery(u"q", 2, 3); },
         [](const auto& C) { return UnicodeToUTF8(C.GetDataQuery()); }},
        {"name", [](auto& T) { T.SetCellName(u"n", 2, 3); },
         [](const auto& C) { return UnicodeToUTF8(C.GetName()); }},
    };
    for (const auto& C : Cases) {
        TTestEditor E;
        // One reference is used from start to finish, so the setter, undo and redo must change
        // this cell in place. Replacing the cell object would leave the reference dangling.
        const TKLReportTableCellData& Cell = *E.Table->GetReportCells(2, 3);
        const std::string Before = C.Read(Cell);
        const int Steps = E.Editor.UndoCount();
        C.Set(*E.Table);
        const std::string After = C.Read(Cell);
        EXPECT_NE(After, Before) << C.What;
        EXPECT_EQ(E.Editor.UndoCount(), Steps + 1) << C.What;
        E.Editor.Undo();
        EXPECT_EQ(C.Read(Cell), Before) << C.What;
        E.Editor.Redo();
        EXPECT_EQ(C.Read(Cell), After) << C.What;

        TTestTable Free(3, 4);  // outside an editor: a plain change
        C.Set(*Free);
        EXPECT_EQ(C.Read(*Free->GetReportCells(2, 3)), After) << C.What;
    }
}

}  // namespace

namespace {

TEST(KLReportTableItem, PlainAndReportTablesAreCopiedAsReportTables) {
    TCustomKalamos Control(nullptr);
    TKLTableItemInfo Plain(2, 3, &Control.GetKLData());
    // The merged block starts at row 0, column 1 and covers two columns and two rows, so of the
    // second row only (1, 0) stays free. The covered cell (1, 1) is null, in the copy as well.
    Plain.MergeCells(0, 1, 2, 2);
    Plain.GetCells(1, 0)->AddNL(u"text", 0, 0);
    Plain.GetCells(1, 0)->Color = clRed;
    Plain.BorderWidth = 4;
    // The source is an ordinary table, so its cells must be rebuilt as report cells while keeping
    // text, colour and merging.
    std::unique_ptr<TKLReportTableItemInfo> Copy = KLRMakeTableCopy(Control, Plain);
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->GetOwnerData(), &Control.GetKLData());
    EXPECT_EQ(Copy->GetCells(0, 1)->ColSpan(), 2);
    EXPECT_EQ(Copy->GetCells(1, 1), nullptr);
    ASSERT_NE(Copy->GetReportCells(1, 0), nullptr);
    EXPECT_EQ(Copy->GetReportCells(1, 0)->GetAllText(), u"text");
    EXPECT_EQ(Copy->GetReportCells(1, 0)->Color, clRed);
    EXPECT_EQ(Copy->BorderWidth, 4);

    TTestVisualizerClasses Classes;
    Copy->RowGenerationRules().Add()->DataQuery = u"q";
    Copy->BackgroundVisualizers().Add(std::make_unique<TTestVisualizerA>(nullptr));
    Copy->GetReportCells(1, 0)->SetVisualizerId(Copy->BackgroundVisualizers().Items(0)->GetId());
    std::unique_ptr<TKLReportTableItemInfo> Again = KLRMakeTableCopy(Control, *Copy);
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(Again->RowGenerationRules().GetItem(0)->DataQuery, u"q");
    // The second copy starts from a report table. Its cell must find the visualizer in the new
    // copy's own collection, not in that of the table it came from.
    EXPECT_EQ(Again->GetReportCells(1, 0)->GetVisualizer(), Again->BackgroundVisualizers().Items(0));

    // Cells in a style the target document does not have: no copy.
    Plain.GetCells(0, 0)->AddNL(u"styled", 40, 0);
    // A null result is the way failure is reported, so callers have to check for it before using
    // the copy.
    EXPECT_EQ(KLRMakeTableCopy(Control, Plain), nullptr);
}

}  // namespace

namespace {

// A visualizer that records what it is asked to draw.
class TRecordingVisualizer : public TKLReportCustomValueVisualizer {
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    // One record for each drawing call. PSaD is kept as a bare address and is only compared, so it
    // does not extend the life of the device data.
    struct TCall {
        TSize Size;
        Variant Value;
        const TKLScreenAndDevice* PSaD;
        TKLReportDrawingMode Mode;
    };
    std::vector<TCall> Calls;
    // Nothing is painted; the unnamed parameters are ignored. The calls alone show what the cell
    // passed on.
    void DisplayValue(TCanvas&, const TRect&, const TSize& Size, const Variant& Value, const TKLStyle*, bool,
                      bool, const TKLScreenAndDevice* PSaD, int, TKLReportDrawingMode Mode, bool) override {
        Calls.push_back({Size, Value, PSaD, Mode});
    }
};

TEST(KLReportTableCell, DrawsItsVisualizerInTheBackground) {
    TTestTable T(1, 2);
    auto* V = static_cast<TRecordingVisualizer*>(
        T->BackgroundVisualizers().Add(std::make_unique<TRecordingVisualizer>(nullptr)));
    TKLReportTableCellData* C = T->GetReportCells(0, 0);
    C->SetVisualizerId(V->GetId());
    C->SetValue(7);
    TBitmap Bitmap(4, 4);
    const TRect R(0, 0, 30, 20);
    // 96 pixels per inch on the screen and 192 on the device, so a device length is halved to get
    // screen pixels.
    const TKLScreenAndDevice Printer{96, 96, 192, 192};
    // The size found by formatting, in device pixels. It differs from the rectangle R, which is 30
    // by 20, so the checks can tell which of the two was used.
    const std::vector<TSize> Sizes = {TSize(60, 40)};

    C->DrawExtraBackground(Bitmap.Canvas(), R, false, false, &Printer, 0, Sizes, false, 2);
    EXPECT_TRUE(V->Calls.empty());  // later passes paint nothing
    C->DrawExtraBackground(Bitmap.Canvas(), R, false, false, &Printer, 0, Sizes, false, 1);
    // This switches the drawing mode: the call before it is drawn as a design, the two after it
    // show the value.
    T->Processed = true;
    // The flag after the sizes asks for screen pixels: 60 * 96 / 192 = 30 and 40 * 96 / 192 = 20.
    // The device is then not passed on, as the size no longer refers to it.
    C->DrawExtraBackground(Bitmap.Canvas(), R, false, false, &Printer, 0, Sizes, true, 0);
    C->DrawExtraBackground(Bitmap.Canvas(), R, false, false, nullptr, 0, {}, false, 0);
    // An assertion that ends the test on failure, because the lines below index the calls
    // directly.
    ASSERT_EQ(V->Calls.size(), 3u);
    EXPECT_EQ(V->Calls[0].Mode, klrdmDesign);
    EXPECT_EQ(V->Calls[0].Size, TSize(60, 40));
    EXPECT_EQ(V->Calls[0].PSaD, &Printer);
    EXPECT_EQ(V->Calls[1].Mode, klrdmValue);
    EXPECT_EQ(V->Calls[1].Size, TSize(30, 20));  // device pixels to screen pixels
    EXPECT_EQ(V->Calls[1].PSaD, nullptr);
    EXPECT_EQ(V->Calls[1].Value, Variant(7));
    EXPECT_EQ(V->Calls[2].Size, TSize(30, 20));  // no size from formatting: the cell's

    T->GetReportCells(0, 1)->DrawExtraBackground(Bitmap.Canvas(), R, false, false, nullptr, 0, Sizes, false,
                                                 0);
    EXPECT_EQ(V->Calls.size(), 3u);  // a cell without a visualizer paints nothing
}

}  // namespace

namespace {

TEST(KLReportTableItem, UnitChangesReachTheVisualizers) {
    TTestTable T(1, 1);
    TKLReportCustomValueVisualizer* V =
        T->BackgroundVisualizers().Add(std::make_unique<TKLReportCustomValueVisualizer>(nullptr));
    V->HMargin = 10;
    T->CellPadding = 4;
    T->ConvertToDifferentUnits(klstuPixels, klstuTwips, true);
    // The expected number comes from the same conversion applied once to 10, so a margin left
    // alone or converted twice would differ.
    EXPECT_EQ(V->HMargin, TKLStyle::GetAsDifferentUnitsEx(10, klstuPixels, klstuTwips));
    EXPECT_EQ(T->CellPadding, TKLStyle::GetAsDifferentUnitsEx(4, klstuPixels, klstuTwips));
    // Guards the check above: if the conversion returned its input, that check would pass even
    // without any conversion.
    EXPECT_NE(V->HMargin, 10);
}

TEST(KLReportTableItem, PastedCellsTakeTheReportSettings) {
    TTestTable Source(1, 2);
    // Only the second cell of the source has settings, so a paste that shifted the cells would be
    // noticed.
    TKLReportTableCellData* C = Source->GetReportCells(0, 1);
    C->SetDataQuery(u"q");
    // Ids 5 and 6 belong to no object in either table. They have to be carried over as plain
    // numbers.
    C->SetVisualizerId(5);
    C->SetColorChangerId(6);
    C->SetHighlightColor(0x123);
    C->SetValue(9);
    const std::string Block = Source->SaveRectangleToString(0, 0, 1, 2);
    TTestTable Target(2, 3);
    // The block lands with its top left cell at row 1, column 1, so source cell (0, 1) becomes (1,
    // 2) and the empty (0, 0) becomes (1, 1).
    Target->LoadFromStringEx(Block, 1, 1, false);
    const TKLReportTableCellData* D = Target->GetReportCells(1, 2);
    EXPECT_EQ(D->GetDataQuery(), u"q");
    EXPECT_EQ(D->GetVisualizerId(), 5);
    EXPECT_EQ(D->GetColorChangerId(), 6);
    EXPECT_EQ(D->GetHighlightColor(), 0x123);
    EXPECT_EQ(Target->GetReportCells(1, 1)->GetDataQuery(), u"");
}

TEST(KLReportTableItem, AnEditorWithoutUndoChangesWithoutRecords) {
    TTestEditor E;
    // A limit of -1 switches undo off. The table is still inside an editor, so the setters take a
    // different way here than for a table on its own.
    E.Editor.SetUndoLimit(-1);
    E.Table->Variables().AddObject(u"a=1", new TCountedObject);
    TKLRowGenerationRules Rules(nullptr);
    Rules.Add()->Name = u"r";
    E.Table->SetRowGenerationRules(Rules);
    TStringList Given;
    // The new line has no object, so after the change the count can reach 0 only if the old object
    // was freed.
    Given.Add(u"b=2");
    E.Table->SetVariables(Given);
    EXPECT_EQ(E.Table->RowGenerationRules().GetItem(0)->Name, u"r");
    EXPECT_EQ(E.Table->Variables().Text(), u"b=2\r\n");
    EXPECT_EQ(TCountedObject::Alive, 0);  // no record took the old object: it was freed
    EXPECT_EQ(E.Editor.UndoCount(), 0);
}

}  // namespace
