// Cross-tabs generated whole: each column generation type, nested levels with summary columns,
// summary rows, cross-tab fields and aggregates, sort orders and limits, empty cells.
#include "CrossTabTestSupport.h"

#include "rtl/DateUtils.h"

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

}  // namespace
