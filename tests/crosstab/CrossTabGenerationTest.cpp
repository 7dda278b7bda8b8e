// Cross-tabs generated whole: each column generation type, nested levels with summary columns,
// summary rows, cross-tab fields and aggregates, sort orders and limits, empty cells.
#include "CrossTabTestSupport.h"

#include "rtl/DateUtils.h"
#include "KLReportColorChanger.h"
#include "KLReportValueVisualizer.h"

// A visualizer that only collects its values.
class TCrossTabTestVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TCrossTabTestVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
};
KL_IMPLEMENT_CLASS(TCrossTabTestVisualizer, TKLReportCustomValueVisualizer) {
    (void)P;
}

namespace {

using TCrossTab = TCrossTabTest;

// Customers by month: one row per customer in the order of first appearance, one column per month in
// ascending order, a key column with the row's total and a summary row with the column totals.
TEST_F(TCrossTab, AutomaticColumnsCollectEveryValueOfTheRecords) {
    MakeTable({{u"Customer", u"{#}", u"Total"},
               {u"{Customer}", u"{Amount}", u"{sum(Amount)}"},
               {u"All", u"{sum(Amount)}", u"{sum(Amount)}"}});
    CrossTab(0, 1, {u"Month"}).TextForEmptyCells = u"-";
    AddRule(1, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] =
        Sales({{u"Ann", u"B", 1}, {u"Bob", u"A", 2}, {u"Ann", u"C", 3}, {u"Ann", u"A", 4}});
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_TRUE(Rec.Errors.empty()) << UnicodeToUTF8(Rec.Errors[0].Text);
    EXPECT_EQ(Dump(),
              "Customer|A|B|C|Total\n"
              "Ann|4|1|3|8\n"
              "Bob|2|-|-|2\n"
              "All|6|1|3|10\n");
    EXPECT_EQ(After(), "after ACME");
    EXPECT_TRUE(Table->Processed);
}

// Years over quarters: each year's header cell spans its quarters and its summary column.
TEST_F(TCrossTab, TwoLevelsGiveEveryGroupItsSummaryColumn) {
    struct Case {
        TKLColGenerationType Type;
        std::string Expected;
    };
    const Case Cases[] = {
        {klcgtAutoSeparate,
         "Region|2020[1x4]|^|^|^|2021[1x4]|^|^|^\n"
         "|Q1|Q2|Q3|2020 sum|Q1|Q2|Q3|2021 sum\n"
         "EU|1|2||3||||0\n"
         "US||||0|||4|4\n"
         "all|1|2|0|3|0|0|4|4\n"},
        {klcgtAutoGroup,
         "Region|2020[1x3]|^|^|2021[1x2]|^\n"
         "|Q1|Q2|2020 sum|Q3|2021 sum\n"
         "EU|1|2|3||0\n"
         "US|||0|4|4\n"
         "all|1|2|3|4|4\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.Type));
        Rec.Errors.clear();
        MakeTable({{u"Region", u"{#Year}", u""},
                   {u"", u"{#Quarter}", u"{#Year} sum"},
                   {u"{Region}", u"{Amount}", u"{sum(Amount)}"},
                   {u"all", u"{sum(Amount)}", u"{sum(Amount)}"}});
        Table->MergeCells(0, 1, 2, 1, false);
        CrossTab(0, 1, {u"Year", u"Quarter"}, C.Type);
        AddRule(2, 1, u"sales", u"Region");
        Provider.Tables[u"sales"] =
            TMemTable{{u"Region", u"Year", u"Quarter", u"Amount"},
                      {{u"EU", 2020, u"Q1", 1}, {u"EU", 2020, u"Q2", 2}, {u"US", 2021, u"Q3", 4}}};
        ASSERT_TRUE(Run()) << ErrorsText(Rec);
        EXPECT_TRUE(Rec.Errors.empty()) << ErrorsText(Rec);
        EXPECT_EQ(Dump(), C.Expected);
    }
}

// The values of a level from its own data query, in the query's order, duplicates once; a record
// whose value the query does not list has no column.
TEST_F(TCrossTab, DataQueryColumnsKeepTheQuerysOrder) {
    MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}});
    CrossTab(0, 1, {u"Month"}, klcgtDataQuerySeparate);
    Level(0).DataQuery = u"months";
    Level(0).DataQueryFieldName = u"m";
    Provider.Tables[u"months"] = TMemTable{{u"m"}, {{u"C"}, {u"A"}, {u"C"}}};
    AddRule(1, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] = Sales({{u"Ann", u"B", 1}, {u"Ann", u"A", 2}, {u"Bob", u"C", 3}});
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Codes(), std::vector<TKLReportGeneratorError>{klrgeCrossTabRecordDoesNotMatch});
    EXPECT_EQ(Dump(), "|C|A\nAnn||2\nBob|3|\n");
}

// The key cells of a row are filled from the row's first record, also when records before it matched
// no column, and the level's record number is that record's.
TEST_F(TCrossTab, KeyCellsShowTheRowsFirstRecord) {
    MakeTable({{u"", u"{#}"}, {u"{Customer} {=recno(0)}", u"{Amount}"}});
    CrossTab(0, 1, {u"Month"}, klcgtDataQuerySeparate);
    Level(0).DataQuery = u"months";
    Provider.Tables[u"months"] = TMemTable{{u"Month"}, {{u"A"}}};
    AddRule(1, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] = Sales({{u"Cy", u"Z", 1}, {u"Ann", u"A", 2}, {u"Bob", u"A", 3}});
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Codes(), std::vector<TKLReportGeneratorError>{klrgeCrossTabRecordDoesNotMatch});
    EXPECT_EQ(Dump(), "|A\nAnn 2|2\nBob 3|3\n");
}

// A lower level's query runs under each upper value and reaches it through a cross-tab field; an
// upper value under which it finds nothing disappears.
TEST_F(TCrossTab, CascadeColumnsAskEachLevelUnderEveryUpperValue) {
    MakeTable({{u"", u"{#Year}"}, {u"", u"{#Quarter}/{#Year}"}, {u"{Region}", u"{Amount}"}});
    CrossTab(0, 1, {u"Year", u"Quarter"}, klcgtDataQueryCascade);
    Level(0).DataQuery = u"years";
    Level(1).DataQuery = u"quarters {#Year}";
    Provider.Tables[u"years"] = TMemTable{{u"Year"}, {{2020}, {2021}, {2022}}};
    Provider.Tables[u"quarters 2020"] = TMemTable{{u"Quarter"}, {{u"Q1"}, {u"Q2"}}};
    Provider.Tables[u"quarters 2021"] = TMemTable{{u"Quarter"}, {}};
    Provider.Tables[u"quarters 2022"] = TMemTable{{u"Quarter"}, {{u"Q4"}}};
    AddRule(2, 1, u"sales", u"Region");
    Provider.Tables[u"sales"] = TMemTable{{u"Region", u"Year", u"Quarter", u"Amount"},
                                          {{u"EU", 2020, u"Q2", 5}, {u"EU", 2022, u"Q4", 6}}};
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_TRUE(Rec.Errors.empty()) << ErrorsText(Rec);
    EXPECT_EQ(Dump(), "|2020[1x2]|^|2022\n|Q1/2020|Q2/2020|Q4/2022\nEU||5|6\n");
}

// Range columns: integers, floats kept to the last value, one value, Booleans, date-times, and a
// level limit.
TEST_F(TCrossTab, RangeColumnsStepFromTheMinimumToTheMaximum) {
    struct Case {
        Variant Min, Max, Step;
        int Limit;
        std::string Header;
        std::vector<TKLReportGeneratorError> Errors;
    };
    const Case Cases[] = {
        {1, 10, 3, 100, "|1|4|7|10", {}},
        {10, 1, -3, 100, "|10|7|4|1", {}},
        {5, 5, 0, 100, "|5", {}},
        {false, true, Variant(), 100, "|false|true", {}},
        {1, 500, 1, 3, "|1|2|3", {klrgeCrossTabTooManyColumns}},
    };
    for (const Case& C : Cases) {
        Rec.Errors.clear();
        MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}});
        CrossTab(0, 1, {u"Month"}, klcgtRange);
        Level(0).MinValue = C.Min;
        Level(0).MaxValue = C.Max;
        Level(0).Step = C.Step;
        Level(0).MaxColCount = C.Limit;
        AddRule(1, 1, u"sales", u"Customer");
        Provider.Tables[u"sales"] = Sales({{u"Ann", C.Min, 1}});
        ASSERT_TRUE(Run()) << ErrorsText(Rec);
        EXPECT_EQ(Codes(), C.Errors);
        const std::string Dumped = Dump();
        EXPECT_EQ(Dumped.substr(0, Dumped.find('\n')), C.Header);
        EXPECT_EQ(Dumped.substr(Dumped.find('\n') + 1, 5), "Ann|1");
    }
    // 0 to 1 by 0.1: eleven columns, the last kept by the rounding guard; dates step by days.
    MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}});
    CrossTab(0, 1, {u"Month"}, klcgtRange);
    Level(0).MinValue = 0.0;
    Level(0).MaxValue = 1.0;
    Level(0).Step = 0.1;
    AddRule(1, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] = Sales({{u"Ann", 1.0, 1}});
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Table->GetColCount(), 12);
    EXPECT_EQ(Dump().substr(Dump().find('\n') + 1), "Ann|||||||||||1\n");
    MakeTable({{u"", u"{# date \"dd.mm\"}"}, {u"{Customer}", u"{Amount}"}});
    CrossTab(0, 1, {u"Day"}, klcgtRange);
    Level(0).MinValue = VarFromDateTime(EncodeDate(2026, 1, 30));
    Level(0).MaxValue = VarFromDateTime(EncodeDate(2026, 2, 2));
    Level(0).Step = 1.0;
    AddRule(1, 1, u"days", u"Customer");
    Provider.Tables[u"days"] =
        TMemTable{{u"Customer", u"Day", u"Amount"}, {{u"Ann", VarFromDateTime(EncodeDate(2026, 2, 1)), 7}}};
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Dump(), "|30.01|31.01|01.02|02.02\nAnn|||7|\n");
}

// Column order by value or by caption, in either direction, or as the values arrive.
TEST_F(TCrossTab, ColumnsFollowTheLevelsSortOrder) {
    struct Case {
        TKLReportSortType Sort;
        bool CaseSensitive;
        std::string Header;
    };
    const Case Cases[] = {
        {klrstNoSort, false, "|b:2|C:3|a:1"},           {klrstAscending, false, "|a:1|b:2|C:3"},
        {klrstDescending, false, "|C:3|b:2|a:1"},       {klrstCaptionsAscending, false, "|a:1|b:2|C:3"},
        {klrstCaptionsAscending, true, "|C:3|a:1|b:2"}, {klrstCaptionsDescending, false, "|C:3|b:2|a:1"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.Sort));
        for (TKLColGenerationType Type : {klcgtAutoSeparate, klcgtAutoGroup}) {
            MakeTable({{u"", u"{#Caption}:{#}"}, {u"{Customer}", u"{Amount}"}});
            CrossTab(0, 1, {u"Month"}, Type);
            Level(0).CaptionFieldName = u"Caption";
            Level(0).SortType = C.Sort;
            Level(0).CaseSensitive = C.CaseSensitive;
            AddRule(1, 1, u"sales", u"Customer");
            // Captions in another order than the values: by caption C < a < b counting case.
            Provider.Tables[u"sales"] =
                TMemTable{{u"Customer", u"Month", u"Caption", u"Amount"},
                          {{u"Ann", 2, u"b", 20}, {u"Ann", 3, u"C", 30}, {u"Ann", 1, u"a", 10}}};
            ASSERT_TRUE(Run()) << ErrorsText(Rec);
            const std::string Dumped = Dump();
            EXPECT_EQ(Dumped.substr(0, Dumped.find('\n')), C.Header);
        }
    }
}

// Three levels where the lower levels are shared: a header cell of the third level shows the value of
// the second level it stands under, and each group's summary cell aggregates over the group.
TEST_F(TCrossTab, NestedLevelsShowTheirOwnPathAndSummarizeTheirGroups) {
    MakeTable({{u"", u"{#Year}", u"", u"", u""},
               {u"", u"{#Region}", u"", u"{#Year} all"},
               {u"", u"{#Region}{#Q}", u"{#Region} sum", u""},
               {u"{Name}", u"{Amount}", u"{sum(Amount)}", u"{sum(Amount)}"}});
    Table->MergeCells(0, 1, 3, 1, false);
    Table->MergeCells(1, 1, 2, 1, false);
    // Rows 0 and 1 end in the key column 4; row 2's column 3 lies under the year's summary column.
    Table->MergeCells(1, 3, 1, 2, false);
    CrossTab(0, 1, {u"Year", u"Region", u"Q"}, klcgtAutoSeparate);
    AddRule(3, 1, u"sales", u"Name");
    Provider.Tables[u"sales"] =
        TMemTable{{u"Name", u"Year", u"Region", u"Q", u"Amount"},
                  {{u"x", 1, u"E", 1, 1}, {u"x", 1, u"W", 2, 2}, {u"x", 2, u"W", 1, 4}}};
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_TRUE(Rec.Errors.empty()) << ErrorsText(Rec);
    EXPECT_EQ(Dump(),
              "|1[1x7]|^|^|^|^|^|^|2[1x7]|^|^|^|^|^|^|\n"
              "|E[1x3]|^|^|W[1x3]|^|^|1 all[2x1]|E[1x3]|^|^|W[1x3]|^|^|2 all[2x1]|\n"
              "|E1|E2|E sum|W1|W2|W sum|^|E1|E2|E sum|W1|W2|W sum|^|\n"
              "x|1||1||2|2|3|||0|4||4|4|\n");
}

// The cross-tab fields: "#" alone, a caption field, an unknown name, and "#" outside a cross-tab;
// the aggregates over a row, a column and the whole cross-tab.
TEST_F(TCrossTab, CrossTabFieldsAndAggregatesTakeTheirValues) {
    MakeTable({{u"{#}", u"{#}/{#Caption}/{#Nope}", u"n", u"avg", u"max"},
               {u"{Customer}", u"{Amount}", u"{count(Amount)}", u"{average(Amount)}", u"{max(Amount)}"},
               {u"{min(Amount)}", u"{count(Amount)}", u"{sum(Amount)}", u"{average(Amount)}",
                u"{stdev.p(Amount)}"}});
    CrossTab(0, 1, {u"Month"}).Levels().GetItem(0)->CaptionFieldName = u"Caption";
    AddRule(1, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] =
        TMemTable{{u"Customer", u"Month", u"Caption", u"Amount"},
                  {{u"Ann", 1, u"Jan", 2}, {u"Ann", 2, u"Feb", 4}, {u"Bob", 2, u"Feb", 6}}};
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    // The header row is filled before the row of no rule that holds the key column's header.
    EXPECT_EQ(Codes(), (std::vector<TKLReportGeneratorError>{
                           klrgeCrossTabUnknownField, klrgeCrossTabUnknownField, klrgeCrossTabWrongContext}));
    EXPECT_EQ(
        Dump(),
        "Unknown field \"{#}\"|1/Jan/Unknown field \"{#Nope}\"|2/Feb/Unknown field \"{#Nope}\"|n|avg|max\n"
        "Ann|2|4|2|3|4\n"
        "Bob||6|1|6|6\n"
        "2|1|2|12|4|1.63299316185545\n");
}

// A group that has no record in a row: its summary cells show the empty-cell text when the level asks
// for it, and are aggregated over the empty group otherwise.
TEST_F(TCrossTab, EmptyGroupsClearTheirSummaryCellsWhenTheLevelSaysSo) {
    for (bool Clear : {false, true}) {
        MakeTable(
            {{u"", u"{#Year}", u""}, {u"", u"{#Q}", u"sum"}, {u"{Name}", u"{Amount}", u"{sum(Amount)}"}});
        Table->MergeCells(0, 1, 2, 1, false);
        CrossTab(0, 1, {u"Year", u"Q"}).TextForEmptyCells = u".";
        Level(1).ClearEmptySummaryCols = Clear;
        AddRule(2, 1, u"sales", u"Name");
        Provider.Tables[u"sales"] =
            TMemTable{{u"Name", u"Year", u"Q", u"Amount"}, {{u"a", 1, 1, 5}, {u"b", 2, 1, 7}}};
        ASSERT_TRUE(Run()) << ErrorsText(Rec);
        EXPECT_EQ(Dump(), Clear ? "|1[1x2]|^|2[1x2]|^\n|1|sum|1|sum\na|5|5|.|.\nb|.|.|7|7\n"
                                : "|1[1x2]|^|2[1x2]|^\n|1|sum|1|sum\na|5|5|.|0\nb|.|0|7|7\n");
    }
}

// Empty cells give their visualizer and colour scale the value 0, data cells their own value; the
// cells are coloured against the final range.
TEST_F(TCrossTab, EmptyCellsTakePartInVisualizerAndColourScaleRangesAsZero) {
    MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}});
    CrossTab(0, 1, {u"Month"});
    AddRule(1, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] = Sales({{u"Ann", u"A", 5}, {u"Bob", u"B", 10}});
    TKLReportColorChangerItem& Scale = *Table->BackgroundColorChangers().Add();
    Scale.ValueString = u"Amount";
    Table->GetReportCells(1, 1)->SetColorChangerId(Scale.GetId());
    auto Owned = std::make_unique<TCrossTabTestVisualizer>(nullptr);
    TCrossTabTestVisualizer& Bar = *Owned;
    Bar.ValueString = u"Amount";
    Table->BackgroundVisualizers().Add(std::move(Owned));
    Table->GetReportCells(1, 1)->SetVisualizerId(Bar.GetId());
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(VarToUStr(Table->GetReportCells(1, 1)->GetValue()), u"5");
    EXPECT_EQ(VarToUStr(Table->GetReportCells(2, 1)->GetValue()), u"0");
    EXPECT_EQ(VarToUStr(Bar.MinValue), u"0");
    EXPECT_EQ(Dump(), "|A|B\nAnn|5|\nBob||10\n");
    EXPECT_EQ(VarToUStr(Scale.MinValue), u"0");
    EXPECT_EQ(VarToUStr(Scale.MaxValue), u"10");
    EXPECT_EQ(VarToUStr(Table->GetReportCells(1, 2)->ColorValue()), u"0");
    EXPECT_EQ(Table->GetCells(1, 2)->Color, Scale.ColorBegin);
    EXPECT_EQ(Table->GetCells(2, 2)->Color, Scale.ColorEnd);
}

// Two rules in one cross-tab, rows of no rule between and below them: each rule makes its own rows
// under the same columns; the summary row aggregates over both kept rules' rows.
TEST_F(TCrossTab, TwoRulesShareTheColumnsAndTheSummaryRowsSeeBoth) {
    MakeTable({{u"", u"{#}"},
               {u"{Customer}", u"{Amount}"},
               {u"returns", u""},
               {u"{Customer}", u"-{Amount}"},
               {u"sold", u"{sum(Amount)}"}});
    CrossTab(0, 1, {u"Month"});
    AddRule(1, 1, u"sales", u"Customer");
    AddRule(3, 1, u"returns", u"Customer");
    Provider.Tables[u"sales"] = Sales({{u"Ann", u"A", 5}, {u"Bob", u"B", 10}, {u"Cy", u"A", 1}});
    Provider.Tables[u"returns"] = Sales({{u"Bob", u"A", 2}, {u"Bob", u"C", 3}});
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Codes(), std::vector<TKLReportGeneratorError>{klrgeCrossTabRecordDoesNotMatch});
    // The summary row reads the innermost kept matrix, the returns'.
    EXPECT_EQ(Dump(), "|A|B\nAnn|5|\nBob||10\nCy|1|\nreturns||\nBob|-2|\nsold|2|0\n");
}

// The same cross-tab made in a worker thread, and keys with empty values.
TEST_F(TCrossTab, AThreadedRunMakesTheSameCrossTab) {
    auto Fill = [this] {
        MakeTable({{u"", u"{#}", u"all"}, {u"[{Customer}]", u"{Amount}", u"{sum(Amount)}"}});
        CrossTab(0, 1, {u"Month"});
        AddRule(1, 1, u"sales", u"Customer");
    };
    Provider.Tables[u"sales"] =
        Sales({{u"Ann", u"A", 2}, {Null(), u"A", 1}, {u"Ann", u"B", 4}, {Null(), u"B", 3}, {u"", u"A", 5}});
    const std::string Expected = "|A|B|all\n[Ann]|2|4|6\n[]|1|3|4\n[]|5||5\n";
    Fill();
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Dump(), Expected);
    Fill();
    bool Result = false;
    Gen.OnGenerated = [&](TObject*, bool Res) { Result = Res; };
    ASSERT_TRUE(Gen.Execute(Doc, true));
    Gen.Wait();
    EXPECT_TRUE(Result);
    EXPECT_EQ(Dump(), Expected);
    EXPECT_TRUE(Rec.Errors.empty()) << ErrorsText(Rec);
}

}  // namespace
