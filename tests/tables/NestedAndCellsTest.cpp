// Nested rules with the columns they skip merged, cells with their own data query, and the values and
// colours that cells take from their visualizers and colour scales.
#include "TablesTestSupport.h"

class TTestBarVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TTestBarVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
};
KL_IMPLEMENT_CLASS(TTestBarVisualizer, TKLReportCustomValueVisualizer) {
    (void)P;
}

namespace {

using TNested = TTablesTest;

// Orders, their items, and the parts of each item: two levels of nested rules. Each nested rule skips
// the left column of its parent's band; the skipped cell of its first row shows the parent's record
// and spans all the rows the nested rule produced.
TEST_F(TNested, NestedRulesTwoLevelsDeepMergeTheColumnsTheySkip) {
    MakeTable({{u"head", u"", u""}, {u"O{id}", u"", u""}, {u"{id}", u"{item}", u"{i:item}:{part}"}});
    TKLRowGenerationRule& Orders = AddRule(1, 2, u"orders", u"o");
    TKLRowGenerationNestedRule& Items = AddSubRule(Orders, 1, 1, u"items {id}", 1);
    Items.Name = u"i";
    AddSubRule(Items, 0, 1, u"parts {item}", 1);
    Provider.Data[u"orders"] = Column(u"id", {1, 2});
    Provider.Data[u"items 1"] = Column(u"item", {u"a", u"b"});
    Provider.Data[u"items 2"] = Column(u"item", {u"c"});
    Provider.Data[u"parts a"] = Column(u"part", {u"p", u"q"});
    Provider.Data[u"parts b"] = Column(u"part", {u"r"});
    Provider.Data[u"parts c"] = Column(u"part", {u"s", u"t"});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Dump(),
              "head||\n"
              "O1||\n"
              "1[3x1]|a[2x1]|a:p\n"
              "^|^|a:q\n"
              "^|b|b:r\n"
              "O2||\n"
              "2[2x1]|c[2x1]|c:s\n"
              "^|^|c:t\n");
    EXPECT_TRUE(Table->Processed);
    EXPECT_TRUE(Ev.Errors.empty());
    EXPECT_EQ(Provider.Freed, Provider.Created);
    // Only the top-level expansion announces its pasted rows; nested ones are part of it.
    EXPECT_EQ(Table->AfterLoadingCount, 1);
}

// Two adjacent nested rules skipping the same left column: with MergeWithPrevious the second one's
// output joins the cell the first one merged (and what its own first cell holds is filled and joins
// it too); without it, or when the first one produced no rows or did not run, the second merges its
// own cell only.
TEST_F(TNested, MergeWithPreviousJoinsOnlyAPreviousRuleAppliedWithRecords) {
    struct {
        bool Merge;
        const char16_t* FirstQuery;
        const char16_t* SecondCell;
        const char* Table;
    } Cases[] = {
        {true, u"a", u"", "1[4x1]|a0\n^|a1\n^|b0\n^|b1\n"},
        {true, u"a", u"and {id}", "1/and 1[4x1]|a0\n^|a1\n^|b0\n^|b1\n"},
        {false, u"a", u"", "1[2x1]|a0\n^|a1\n[2x1]|b0\n^|b1\n"},
        {true, u"none", u"", "[2x1]|b0\n^|b1\n"},
        {true, u"missing", u"", "1|?\n[2x1]|b0\n^|b1\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.FirstQuery) + (C.Merge ? " merged" : ""));
        Reset();
        MakeTable({{u"{id}", u"{v}"}, {C.SecondCell, u"{v}"}});
        TKLRowGenerationRule& Parent = AddRule(0, 2, u"parent");
        AddSubRule(Parent, 0, 1, C.FirstQuery, 1);
        AddSubRule(Parent, 1, 1, u"b", 1).MergeWithPrevious = C.Merge;
        Provider.Data[u"parent"] = Column(u"id", {1});
        Provider.Data[u"a"] = Column(u"v", {u"a0", u"a1"});
        Provider.Data[u"b"] = Column(u"v", {u"b0", u"b1"});
        Provider.Data[u"none"] = Column(u"v", {});
        Ev.Errors.clear();
        Gen.Execute(Doc, false);
        EXPECT_EQ(Dump(), C.Table);
    }
}

// A cell with its own query repeats its content per record, the first record in place; without a
// record it holds one empty paragraph; a query that fails is reported and the cell is filled from the
// enclosing records.
TEST_F(TNested, ACellQueryRepeatsTheCellPerRecord) {
    MakeTable({{u"{Name}", u"{r:Name}:{v}"}, {u"{Name}", u"{Name}"}});
    AddRule(0, 2, u"names", u"r");
    Provider.Data[u"names"] = Column(u"Name", {u"x", u"y"});
    Provider.Data[u"values x"] = Column(u"v", {1, 2, 3});
    Provider.Data[u"values y"] = Column(u"v", {});
    TTestData Failing = Column(u"v", {1});
    Failing.FailExecute = true;
    Provider.Data[u"failing"] = Failing;
    auto* Cell = Table->GetReportCells(0, 1);
    Cell->SetDataQuery(u"values {Name}");
    Table->GetReportCells(1, 1)->SetDataQuery(u"failing");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Dump(),
              "x|x:1/x:2/x:3\n"
              "x|x\n"
              "y|\n"
              "y|y\n");
    EXPECT_EQ(Ev.Codes(), (std::vector<TKLReportGeneratorError>{klrgeQueryExecution, klrgeQueryExecution}));
    EXPECT_EQ(UnicodeToUTF8(Ev.Errors[0].second), "failing");
    EXPECT_EQ(Provider.Freed, Provider.Created);
}

// A stop from the progress report of a cell query ends the run there; its processor is freed.
TEST_F(TNested, AStopAtACellQueryEndsTheRun) {
    MakeTable({{u"{Name}", u"{v}"}, {u"end", u""}});
    AddRule(0, 1, u"names");
    Provider.Data[u"names"] = Column(u"Name", {u"x", u"y"});
    Provider.Data[u"values"] = Column(u"v", {1, 2});
    Table->GetReportCells(0, 1)->SetDataQuery(u"values");
    Ev.StopAtProgress = 3;  // the rule's executing and applying reports, then the cell's executing report
    EXPECT_FALSE(Run());
    EXPECT_EQ(Dump(), "x|{v}\n|\nend|\n");
    EXPECT_FALSE(Table->Processed);
    EXPECT_EQ(Provider.Freed, Provider.Created);
}

// The cells' own text attribute has its codes replaced with the records of the cell's row, in report
// tables and in plain tables alike.
TEST_F(TNested, TheCellTextAttributeIsFilledFromTheCurrentRecords) {
    MakeTable({{u"{Name}"}});
    AddRule(0, 1, u"names");
    Provider.Data[u"names"] = Column(u"Name", {u"x", u"y"});
    Table->GetCells(0, 0)->SetHint(u"hint {Name}");
    auto Plain = std::make_unique<TKLTableItemInfo>(1, 1, &Doc.GetKLData());
    TKLTableItemInfo& P = *Plain;
    P.GetCells(0, 0)->SetHint(u"{%v}");
    P.GetCells(0, 0)->AddNL(u"plain", 0, 0);
    Doc.GetKLData().AddItem(u"", std::move(Plain));
    Gen.Variables().Clear();
    Gen.Variables().Add(u"v=7");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Table->GetCells(0, 0)->GetHint(), u"hint x");
    EXPECT_EQ(Table->GetCells(1, 0)->GetHint(), u"hint y");
    EXPECT_EQ(P.GetCells(0, 0)->GetHint(), u"7");
}

// Colour scales colour the cells once the table is complete, against the range every generated cell
// widened: the smallest value gets the scale's first colour, the largest its last. A visualizer with
// the same value text gets the same values. A scale that received no value colours
// nothing; cells of a table without rules are filled and coloured too.
TEST_F(TNested, ColourScalesColourTheCellsAfterGeneration) {
    for (bool WithRules : {true, false}) {
        SCOPED_TRACE(WithRules);
        Reset();
        if (WithRules) {
            MakeTable({{u"{n}", u"{n}"}});
            AddRule(0, 1, u"values");
        } else {
            MakeTable({{u"{%a}", u"x"}, {u"{%b}", u"y"}});
            Gen.Variables().Clear();
            Gen.Variables().Add(u"a=10");
            Gen.Variables().Add(u"b=30");
        }
        Provider.Data[u"values"] = Column(u"n", {20, 10, 30});
        TKLReportColorChangerItem& Scale = *Table->BackgroundColorChangers().Add();
        Scale.ValueString = WithRules ? u"n" : u"%a";
        Scale.ColorMiddle = clNone;
        auto Owned = std::make_unique<TTestBarVisualizer>(nullptr);
        TTestBarVisualizer& Bar = *Owned;
        Bar.ValueString = Scale.ValueString;
        Table->BackgroundVisualizers().Add(std::move(Owned));
        TKLReportColorChangerItem& Unused = *Table->BackgroundColorChangers().Add();
        Unused.ValueString = u"";  // gives every cell a null value
        const int Rows = Table->GetRowCount();
        for (int R = 0; R < Rows; ++R) {
            Table->GetReportCells(R, 0)->SetColorChangerId(Scale.GetId());
            Table->GetReportCells(R, 0)->SetVisualizerId(Bar.GetId());
            Table->GetReportCells(R, 1)->SetColorChangerId(Unused.GetId());
        }
        if (!WithRules) Scale.ValueString = Bar.ValueString = u"=1";
        ASSERT_TRUE(Run());
        EXPECT_TRUE(Ev.Errors.empty());
        if (WithRules) {
            ASSERT_EQ(Table->GetRowCount(), 3);
            EXPECT_EQ(VarToUStr(Scale.MinValue), u"10");
            EXPECT_EQ(VarToUStr(Scale.MaxValue), u"30");
            EXPECT_EQ(Table->GetCells(1, 0)->Color, Scale.ColorBegin);
            EXPECT_EQ(Table->GetCells(2, 0)->Color, Scale.ColorEnd);
            EXPECT_NE(Table->GetCells(0, 0)->Color, clNone);
            // The visualizer got the same values as the scale.
            EXPECT_EQ(VarToUStr(Table->GetReportCells(2, 0)->GetValue()), u"30");
            EXPECT_EQ(VarToUStr(Bar.MaxValue), u"30");
        } else {
            // One value for every cell: each is coloured, by the same colour.
            EXPECT_NE(Table->GetCells(0, 0)->Color, clNone);
            EXPECT_EQ(Table->GetCells(0, 0)->Color, Table->GetCells(1, 0)->Color);
        }
        for (int R = 0; R < Table->GetRowCount(); ++R) EXPECT_EQ(Table->GetCells(R, 1)->Color, clNone);
        EXPECT_TRUE(Table->Processed);
    }
}

}  // namespace
