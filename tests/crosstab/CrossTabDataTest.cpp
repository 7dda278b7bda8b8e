// The cross-tab working data: value positions in column nodes, caption sorting, the column tree's
// leaf count, output-row lookup by key values (the index against a plain search), the value matrix.
#include <gtest/gtest.h>

#include <random>

#include "KLReportCrossTab.h"
#include "../generator/GeneratorTestSupport.h"

namespace {

// A single column node outside any tree, with a level of its own settings. The member order
// matters: Level refers into Settings and Node is built from Level, so each must be initialised
// after the one above.
struct TNode {
    TKLCrossTab Settings{nullptr};
    TKLCrossTabLevel& Level = *Settings.Levels().Add();
    TKLCrossTabColumn Node{Level, nullptr};
    explicit TNode(std::initializer_list<Variant> Values = {}) {
        // Inserting at the current size appends, so the node holds the values in the order given,
        // sorted or not. The last argument is false for a node without captions.
        for (const Variant& V : Values) Node.InsertValue(int(Node.FieldValues.size()), V, false);
    }
};

std::string Values(const TKLCrossTabColumn& N) {
    std::string S;
    for (const Variant& V : N.FieldValues) S += (S.empty() ? "" : ",") + UnicodeToUTF8(VarToUStr(V));
    return S;
}

TEST(CrossTabColumn, ValueInsertionIndexFollowsTheSortOrder) {
    // Result is the position found or the one to insert at, and Insertion tells which. In 1,3,5
    // ascending, 4 gives 2 with Insertion true, and 3 gives 1 with false. With OnlyNew, a value
    // already present gives -1 while Insertion stays true. Sort type 7, which is none of the named
    // orders, gives 0 on an empty node and -1 otherwise.
    struct Case {
        std::vector<int> Values;
        TKLReportSortType Sort;
        int V;
        bool OnlyNew;
        int Result;
        bool Insertion;
    };
    const Case Cases[] = {
        {{}, klrstAscending, 4, false, 0, true},
        {{}, TKLReportSortType(7), 4, false, 0, true},
        {{1, 3, 5}, klrstAscending, 4, false, 2, true},
        {{1, 3, 5}, klrstAscending, 6, false, 3, true},
        {{1, 3, 5}, klrstAscending, 0, false, 0, true},
        {{1, 3, 5}, klrstAscending, 3, false, 1, false},
        {{1, 3, 5}, klrstAscending, 3, true, -1, true},
        {{5, 3, 1}, klrstDescending, 4, false, 1, true},
        {{5, 3, 1}, klrstDescending, 0, false, 3, true},
        {{5, 3, 1}, klrstDescending, 9, false, 0, true},
        {{7}, klrstCaptionsAscending, 7, false, 0, false},
        {{7}, klrstAscending, 8, false, 1, true},
        {{7}, klrstAscending, 6, false, 0, true},
        {{2, 1}, klrstNoSort, 3, false, 2, true},
        {{2, 1}, klrstNoSort, 1, false, 1, false},
        {{1, 2}, TKLReportSortType(7), 1, false, -1, true},
        {{1, 2, 4, 8, 16, 32, 64}, klrstAscending, 33, false, 6, true},
        {{64, 32, 16, 8, 4, 2, 1}, klrstCaptionsDescending, 16, false, 2, false},
    };
    for (const Case& C : Cases) {
        TNode N;
        // The values are appended unsorted, so a case with a sort order must list them in that
        // order already, or the search has no valid ground.
        for (int V : C.Values) N.Node.InsertValue(int(N.Node.FieldValues.size()), V, false);
        bool Insertion = false;
        SCOPED_TRACE(Values(N.Node) + " <- " + std::to_string(C.V));
        EXPECT_EQ(N.Node.GetValueInsertionIndex(klrftInteger, C.V, C.Sort, false, C.OnlyNew, Insertion),
                  C.Result);
        EXPECT_EQ(Insertion, C.Insertion);
    }
    // Texts compare by the case flag.
    TNode T{u"a", u"c"};
    bool Insertion = false;
    // The fourth argument is the case flag. Off, "A" is found as "a" at 0; on, below, "b" belongs
    // between "a" and "c", at 1.
    EXPECT_EQ(T.Node.GetValueInsertionIndex(klrftText, u"A", klrstAscending, false, false, Insertion), 0);
    EXPECT_FALSE(Insertion);
    EXPECT_EQ(T.Node.GetValueInsertionIndex(klrftText, u"b", klrstAscending, true, false, Insertion), 1);
    EXPECT_TRUE(Insertion);
}

TEST(CrossTabColumn, InsertValueShiftsValuesAndCaptions) {
    TNode N;
    N.Node.InsertValue(0, 2, true);
    N.Node.FieldCaptions[0] = u"two";
    N.Node.InsertValue(1, 3, true);
    N.Node.FieldCaptions[1] = u"three";
    // Inserting at the front must move the captions along with the values. Otherwise the next line
    // would overwrite "two" instead of filling a free slot.
    N.Node.InsertValue(0, 1, true);
    N.Node.FieldCaptions[0] = u"one";
    EXPECT_EQ(Values(N.Node), "1,2,3");
    EXPECT_EQ(N.Node.FieldCaptions, (TKLReportStringArray{u"one", u"two", u"three"}));
    // Deleting a value removes the caption at the same index, so the two arrays stay parallel.
    N.Node.DeleteValue(1);
    EXPECT_EQ(Values(N.Node), "1,3");
    EXPECT_EQ(N.Node.FieldCaptions, (TKLReportStringArray{u"one", u"three"}));
}

TEST(CrossTabColumn, SortByCaptionsKeepsValuesAndChildrenWithTheirCaptions) {
    // Each value equals its original index, so Expected reads as the new order: captions b, A, c
    // sort to A, b, c, which is 1,0,2. The pair B, a shows the case flag: counting case B comes
    // first (0,1), ignoring it a does (1,0).
    struct Case {
        bool CaseSensitive;
        TKLReportSortType Sort;
        std::vector<UnicodeString> Captions;
        std::string Expected;  // the values (their original positions) after sorting
    };
    const Case Cases[] = {
        {false, klrstCaptionsAscending, {u"b", u"A", u"c"}, "1,0,2"},
        {true, klrstCaptionsAscending, {u"b", u"A", u"c"}, "1,0,2"},
        {true, klrstCaptionsAscending, {u"B", u"a"}, "0,1"},
        {false, klrstCaptionsAscending, {u"B", u"a"}, "1,0"},
        {false, klrstCaptionsDescending, {u"b", u"A", u"c"}, "2,0,1"},
        {false, klrstCaptionsAscending, {u"e", u"d", u"c", u"b", u"a"}, "4,3,2,1,0"},
    };
    for (const Case& C : Cases) {
        for (bool WithChildren : {false, true}) {
            TNode N;
            N.Level.CaseSensitive = C.CaseSensitive;
            N.Level.SortType = C.Sort;
            for (size_t I = 0; I < C.Captions.size(); ++I) {
                N.Node.InsertValue(int(I), int(I), true);
                N.Node.FieldCaptions[I] = C.Captions[I];
                // Each child carries the index of the value it was made for, which makes its
                // movement visible after the sort.
                N.Node.GetChildren()
                    .Add(std::make_unique<TKLCrossTabColumn>(N.Level, &N.Node))
                    .CurrentValueIndex = int(I);
            }
            N.Node.SortByCaptions(WithChildren);
            SCOPED_TRACE(C.Expected);
            EXPECT_EQ(Values(N.Node), C.Expected);
            std::string Children;
            for (int I = 0; I < N.Node.GetChildren().Count(); ++I)
                Children +=
                    (I ? "," : "") + std::to_string(N.Node.GetChildren().GetItem(I)->CurrentValueIndex);
            // Without the flag the children must keep their first order, 0,1,2 and so on, even
            // though the values moved.
            std::string Unmoved;
            for (size_t I = 0; I < C.Captions.size(); ++I) Unmoved += (I ? "," : "") + std::to_string(I);
            EXPECT_EQ(Children, WithChildren ? C.Expected : Unmoved);
        }
    }
    TNode Plain{3, 1, 2};
    Plain.Node.SortByCaptions(true);  // no captions: nothing moves
    EXPECT_EQ(Values(Plain.Node), "3,1,2");
}

TEST(CrossTabColumn, FinalDescendantsCountSharedChildrenForEveryNodeSharingThem) {
    TNode Root{2020, 2021, 2022};
    // A node without children counts as one leaf, however many values it holds; here it has three.
    EXPECT_EQ(Root.Node.GetFinalDescendantCount(), 1);
    EXPECT_FALSE(Root.Node.HasChildren());
    TKLCrossTabColumns& Children = Root.Node.GetChildren();
    EXPECT_FALSE(Root.Node.HasChildren());  // an empty list is no children
    TKLCrossTabColumn& First = Children.Add(std::make_unique<TKLCrossTabColumn>(Root.Level, &Root.Node));
    // The second and third child own no children and take them from First, so whatever is added
    // under First later appears under all three.
    for (int K = 1; K < 3; ++K)
        Children.Add(std::make_unique<TKLCrossTabColumn>(Root.Level, &Root.Node)).ChildrenSource = &First;
    EXPECT_EQ(Root.Node.GetFinalDescendantCount(), 3);
    // A third level under the shared first child: each sharing node counts it again.
    First.GetChildren().Add(std::make_unique<TKLCrossTabColumn>(Root.Level, &First));
    First.GetChildren().Add(std::make_unique<TKLCrossTabColumn>(Root.Level, &First));
    // Asked for its children, the third node answers with the two that were added to First.
    EXPECT_EQ(Children.GetItem(2)->GetChildren().Count(), 2);
    // Three nodes with two leaves each: 3 x 2 = 6, although just two leaf nodes exist.
    EXPECT_EQ(Root.Node.GetFinalDescendantCount(), 6);
}

// ---------------------------------------------------------------------------------------------------

TMemProcessor Records(std::vector<std::vector<Variant>> Rows) {
    // Tests address the fields by index, 0 to 2, and may put any kind of value under any of the
    // names.
    return TMemProcessor(TMemTable{{u"Region", u"Country", u"Amount"}, std::move(Rows)});
}

// The rows made for the records in turn, each record going to an existing row or a new one.
std::vector<int> Assign(TMemProcessor& P, const TKLReportIntegerArray& Keys, bool CaseSensitive,
                        TKLCrossTabRowList& List) {
    std::vector<int> Out;
    for (P.MoveToFirstRecord(); P.Cur < P.T.Rows.size(); P.MoveToNextRecord()) {
        // The lookup reads the processor's current record, so the processor has to stand on a
        // record before the call. A negative answer means no row has these keys yet.
        int I = List.GetIndexOfRecord(Keys, P, CaseSensitive);
        if (I < 0) {
            // The count before adding is the index the new row will get.
            I = List.Count();
            // The 2 is the number of cross-tab columns the row has room for, and the last argument
            // is remembered as the row's first record.
            List.AddItem(Keys, P, 2, int(P.Cur));
        }
        Out.push_back(I);
    }
    return Out;
}

TEST(CrossTabRowList, RowsFollowTheFirstAppearanceOfEachKeyCombination) {
    TMemProcessor P = Records({{u"EU", u"FR", 1},
                               {u"EU", u"DE", 2},
                               {u"eu", u"fr", 3},
                               {u"US", Null(), 4},
                               {u"US", Null(), 5},
                               {u"EU", u"DE", 6}});
    TKLCrossTabRowList List;
    P.MoveToFirstRecord();
    EXPECT_EQ(List.GetIndexOfRecord({0, 1}, P, false), -1);  // an empty list
    // Ignoring case, record 2 (eu, fr) joins row 0. The two records with an empty country count as
    // equal and share row 2, and record 5 returns to row 1.
    EXPECT_EQ(Assign(P, {0, 1}, false, List), (std::vector<int>{0, 1, 0, 2, 2, 1}));
    EXPECT_EQ(List.GetItem(2).FirstRecord, 3);
    EXPECT_TRUE(VarIsNull(List.GetItem(2).KeyFieldValues[1]));
    // A new row starts with -1 in every column, meaning that no record belongs to the cell yet.
    EXPECT_EQ(List.GetItem(0).CrossTabRecordMap, (TKLReportIntegerArray{-1, -1}));
    TKLCrossTabRowList Sensitive;
    // Counting case, eu/fr gets row 2 of its own, which pushes the US records to row 3.
    EXPECT_EQ(Assign(P, {0, 1}, true, Sensitive), (std::vector<int>{0, 1, 2, 3, 3, 1}));
    TKLCrossTabRowList NoKeys;
    // With no key fields every record matches the same row, so all six go to row 0.
    EXPECT_EQ(Assign(P, {}, false, NoKeys), (std::vector<int>(6, 0)));
}

// The index answers exactly as a search from the first row with the processor's comparison, also for
// floats within the tolerance, empty fields and texts that differ in case only.
TEST(CrossTabRowList, TheIndexAnswersAsASearchFromTheFirstRow) {
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 Random(7);
    const Variant Texts[] = {u"a", u"A", u"b", u"straße", u"STRASSE", u"", Null()};
    // Values this close make equality within a tolerance non-transitive: one value may match two
    // rows that do not match each other. The index must then still choose the earlier row.
    const double Floats[] = {1.0, 1.0 + 4e-9, 1.0 + 9e-9, 1.0 + 1.4e-8, 2.5, -0.0, 0.0, 3e9, 3e9 + 1e-9};
    std::vector<std::vector<Variant>> Rows;
    // There are 7 x 9 x 3 = 189 possible combinations, so 400 records are bound to contain repeats
    // as well as new keys.
    for (int I = 0; I < 400; ++I)
        Rows.push_back({Texts[Random() % 7], Floats[Random() % 9], int(Random() % 3)});
    for (bool CaseSensitive : {false, true}) {
        TMemProcessor P = Records(Rows);
        TKLCrossTabRowList List;
        const TKLReportIntegerArray Keys{0, 1, 2};
        for (P.MoveToFirstRecord(); P.Cur < Rows.size(); P.MoveToNextRecord()) {
            // The plain search compares key by key, leaves a row at the first difference and stops
            // at the first row where all keys agree.
            int Expected = -1;
            for (int R = 0; R < List.Count() && Expected < 0; ++R) {
                bool All = true;
                for (size_t K = 0; K < Keys.size() && All; ++K)
                    All = P.IsEqual(P.GetField(Keys[K]), List.GetItem(R).KeyFieldValues[K], CaseSensitive);
                if (All) Expected = R;
            }
            // Both answers are taken from the same list, before the record's own row is added. A
            // wrong one ends the test, since the rows added later depend on it.
            ASSERT_EQ(List.GetIndexOfRecord(Keys, P, CaseSensitive), Expected) << "record " << P.Cur;
            if (Expected < 0) List.AddItem(Keys, P, 1, int(P.Cur));
        }
        // Guards against a list so short that the comparison would prove little.
        EXPECT_GT(List.Count(), 20);
    }
}

TEST(CrossTabValues, RangeReadinessAndValueIds) {
    TKLCrossTabValues M;
    M.FieldNames = {u"Amount", u"Qty"};
    // The indexes are positions in the record, not in the names above: Amount is read from field 2
    // and Qty from field 1.
    M.FieldIndexes = {2, 1};
    M.FieldTypes = {klrftFloat, klrftInteger};
    EXPECT_FALSE(M.IsReady());
    M.AllocateValuesArray(2);
    // Allocating room for two records is not enough. The matrix reports ready further down, once
    // the records are filled and Rows is set.
    EXPECT_FALSE(M.IsReady());
    TMemProcessor P = Records({{u"EU", 3, 1.5}, {u"US", Null(), 2.5}});
    P.MoveToFirstRecord();
    M.FillRecord(P, 0);
    P.MoveToNextRecord();
    M.FillRecord(P, 1);
    // Values are stored by field first: GetValues(0) is Amount over both records, not the first
    // record.
    EXPECT_EQ(M.GetValues(0), (TKLReportVariantArray{1.5, 2.5}));
    EXPECT_TRUE(VarIsNull(M.GetValues(1)[1]));
    // Names are found regardless of case, and an unknown one gives -1.
    EXPECT_EQ(M.GetValueID(u"amount"), 0);
    EXPECT_EQ(M.GetValueID(u"Price"), -1);
    EXPECT_EQ(M.GetFieldType(1), klrftInteger);

    TKLCrossTabRowList Rows;
    for (int I = 0; I < 4; ++I) Rows.AddItem({}, P, 3, I);
    // Column 0 of this row shows record 1, column 1 is empty and column 2 shows record 0.
    Rows.GetItem(2).CrossTabRecordMap = {1, -1, 0};
    M.Rows = &Rows;
    EXPECT_TRUE(M.IsReady());
    // A row index of -1 means all rows, so the range runs from 0 to 3, both ends included. The
    // columns come from RangeStart and RangeEnd.
    M.RowIndex = -1;
    M.RangeStart = 1;
    M.RangeEnd = 2;
    int R1, R2, C1, C2;
    M.GetRange(R1, R2, C1, C2);
    EXPECT_EQ(std::vector<int>({R1, R2, C1, C2}), std::vector<int>({0, 3, 1, 2}));
    // With a row chosen, the range narrows to that single row.
    M.RowIndex = 2;
    M.GetRange(R1, R2, C1, C2);
    EXPECT_EQ(std::vector<int>({R1, R2}), std::vector<int>({2, 2}));
    // Comparing addresses shows that the row's own map is returned, not a copy.
    EXPECT_EQ(&M.GetIndexes(2), &Rows.GetItem(2).CrossTabRecordMap);
}

}  // namespace
