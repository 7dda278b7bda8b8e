// Every problem a cross-tab reports, each with the rest of the report made.
#include "CrossTabTestSupport.h"

namespace {

using TCrossTabErrors = TCrossTabTest;

TEST_F(TCrossTabErrors, EachProblemIsReportedAndTheRestOfTheReportIsMade) {
    // Setup changes one thing in a working report. Codes lists the reports in order, follow-ups
    // included: a level limit of 1 first reports too many columns, then that Ann's record for B
    // matches none. Expected is the finished table.
    struct Case {
        const char* Name;
        std::function<void(TCrossTabTest&)> Setup;
        std::vector<TKLReportGeneratorError> Codes;
        std::string Expected;
    };
    // The template: a header row, a rule row and a total row; sales of Ann in A and B, Bob in A.
    // Without a cross-tab its rule's rows go and the header row is a row of no rule; a cross-tab of the
    // automatic types that cannot be built loses its header columns, and its rule makes plain rows.
    const std::string NoCrossTab = "|Unknown field \"{#}\"\nAll|–\n";
    // Without header columns just the key column is left, and each record makes a row, so Ann
    // appears twice.
    const std::string PlainRows = "\nAnn\nAnn\nBob\nAll\n";
    // The three sales records fall into two rows. The totals add up each column: A is 1 + 3 = 4, B
    // is 2, and Bob has no B.
    const std::string Made = "|A|B\nAnn|1|2\nBob|3|\nAll|4|2\n";
    // Switches the level from collecting its values out of the records to asking a query of its
    // own. The two cases about data queries share it.
    auto SetDataQuery = [](TCrossTabTest& T, const UnicodeString& Query) {
        T.Table->CrossTabulation()->ColumnGenerationType = klcgtDataQuerySeparate;
        T.Level(0).DataQuery = Query;
    };
    const Case Cases[] = {
        {"no rule",
         [](TCrossTabTest& T) { T.Table->RowGenerationRules().Clear(); },
         {klrgeCrossTabNoRules, klrgeCrossTabWrongContext, klrgeFieldUnknownRule, klrgeFieldUnknownRule,
          klrgeFuncBadParam},
         "|Unknown field \"{#}\"\nUnknown rule \"{}\"|Unknown rule \"{}\"\nAll|–\n"},
        {"a level without field",
         [](TCrossTabTest& T) { T.Level(0).FieldName = u""; },
         {klrgeCrossTabInvalid, klrgeCrossTabWrongContext, klrgeFuncBadParam},
         NoCrossTab},
        {"a level limit of none",
         [](TCrossTabTest& T) { T.Level(0).MaxColCount = 0; },
         {klrgeCrossTabInvalid, klrgeCrossTabWrongContext, klrgeFuncBadParam},
         NoCrossTab},
        {"a rule in the header",
         [](TCrossTabTest& T) { T.Table->RowGenerationRules().GetItem(0)->FirstRow = 0; },
         {klrgeCrossTabInvalidPosition, klrgeFieldUnknownRule, klrgeFieldUnknownRule, klrgeFuncBadParam},
         "Unknown rule \"{}\"|Unknown rule \"{}\"\nAll|–\n"},
        {"a level field the rule lacks",
         [](TCrossTabTest& T) { T.Level(0).FieldName = u"Mon"; },
         {klrgeCrossTabUnknownField},
         PlainRows},
        {"a level field of no usable type",
         [](TCrossTabTest& T) { T.Provider.Tables[u"sales"].Rows[0][1] = Null(); },
         {klrgeFieldUnsupportedType},
         PlainRows},
        {"a level over its limit",
         [](TCrossTabTest& T) { T.Level(0).MaxColCount = 1; },
         {klrgeCrossTabTooManyColumns, klrgeCrossTabRecordDoesNotMatch},
         "|A\nAnn|1\nBob|3\nAll|4\n"},
        {"more columns than the cross-tab takes",
         [](TCrossTabTest& T) { T.Table->CrossTabulation()->MaxColCount = 1; },
         {klrgeCrossTabTooManyTotalColumns},
         PlainRows},
        {"a key that is a level field",
         [](TCrossTabTest& T) {
             // Key names are separated by semicolons. The lower-case "month" still meets the level
             // field Month; it is dropped as a key, so grouping by Customer alone gives the usual
             // table.
             T.Table->RowGenerationRules().GetItem(0)->KeyFieldNames = u"Customer;month";
         },
         {klrgeCrossTabKeyFieldInCrossTabColumn},
         Made},
        {"an unknown key",
         [](TCrossTabTest& T) { T.Table->RowGenerationRules().GetItem(0)->KeyFieldNames = u"Customer;Nope"; },
         {klrgeFieldUnknown},
         Made},
        {"a key of no usable type",
         [](TCrossTabTest& T) {
             // The new field is added to the field list and to each row together, so rows and
             // fields stay the same length. Being empty in every record, it offers no type to use
             // as a key.
             TMemTable& Sales = T.Provider.Tables[u"sales"];
             Sales.Fields.push_back(u"Note");
             for (auto& Row : Sales.Rows) Row.push_back(Null());
             T.Table->RowGenerationRules().GetItem(0)->KeyFieldNames = u"Customer;Note";
         },
         {klrgeFieldUnsupportedType},
         Made},
        {"two records for one cell",
         [](TCrossTabTest& T) {
             // Ann already has a record for B with 2. The expected table still shows 2, so the
             // first record keeps the cell and the 9 is left out.
             T.Provider.Tables[u"sales"].Rows.push_back({u"Ann", u"B", 9});
         },
         {klrgeCrossTabDuplicateRecords},
         Made},
        {"a count that cannot be known",
         [](TCrossTabTest& T) {
             // The table does not know its count and the provider may not force one. Both are
             // needed for the error. The rule then makes no rows, and the totals have nothing to
             // add up.
             T.Provider.Tables[u"sales"].CountKnown = false;
             T.Provider.Forceable = false;
         },
         {klrgeRecordCountIsRequired, klrgeFuncBadParam, klrgeFuncBadParam},
         "|A|B\nAll|–|–\n"},
        {"a data-query level without values",
         [&](TCrossTabTest& T) {
             SetDataQuery(T, u"months");
             // The query exists but lists no months. In the next case no table has the query's
             // name, so already its processor is missing and one more error comes first.
             T.Provider.Tables[u"months"] = TMemTable{{u"Month"}, {}};
         },
         {klrgeCrossTabNoCrossTabColumns, klrgeCrossTabWrongContext, klrgeFuncBadParam},
         NoCrossTab},
        {"a data query without processor",
         [&](TCrossTabTest& T) { SetDataQuery(T, u"nothing"); },
         {klrgeNoQueryProcessor, klrgeCrossTabNoCrossTabColumns, klrgeCrossTabWrongContext,
          klrgeFuncBadParam},
         NoCrossTab},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The fixture is shared by all cases in this loop, so what a former case left behind is
        // reset here: the errors, the provider's flag and, further down, the template and the
        // sales table.
        Rec.Errors.clear();
        Provider.Forceable = true;
        MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}, {u"All", u"{sum(Amount)}"}});
        CrossTab(0, 1, {u"Month"});
        AddRule(1, 1, u"sales", u"Customer");
        Provider.Tables[u"sales"] = Sales({{u"Ann", u"A", 1}, {u"Ann", u"B", 2}, {u"Bob", u"A", 3}});
        // Setup has to come last, because it alters the template, the rule and the data made just
        // above.
        C.Setup(*this);
        // The run counts as successful even with errors reported, as long as the handler does not
        // stop it.
        ASSERT_TRUE(Run()) << ErrorsText(Rec);
        EXPECT_EQ(Codes(), C.Codes) << ErrorsText(Rec);
        EXPECT_EQ(Dump(), C.Expected);
        // The text behind the table is still generated, so the problem stayed within the table.
        EXPECT_EQ(After(), "after ACME");
    }
}

// When the first rule cannot run, its columns are never made: the later rules build no cross-tab on the
// column tree of the settings, and their template rows go.
TEST_F(TCrossTabErrors, AFirstRuleThatCannotRunLeavesNoCrossTab) {
    MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}, {u"{Customer}", u"{Amount}"}, {u"end", u""}});
    CrossTab(0, 1, {u"Month"}, klcgtDataQuerySeparate).Levels().GetItem(0)->DataQuery = u"months";
    // The column query itself works and has a value, so the missing columns can only come from the
    // first rule.
    Provider.Tables[u"months"] = TMemTable{{u"Month"}, {{u"A"}}};
    // No table is called "nothing", so this rule gets no query processor. The second rule has
    // valid data but no columns to put it in.
    AddRule(1, 1, u"nothing", u"Customer");
    AddRule(2, 1, u"sales", u"Customer");
    Provider.Tables[u"sales"] = Sales({{u"Ann", u"A", 1}});
    ASSERT_TRUE(Run()) << ErrorsText(Rec);
    EXPECT_EQ(Codes(), (std::vector<TKLReportGeneratorError>{klrgeNoQueryProcessor, klrgeCrossTabWrongContext,
                                                             klrgeFieldUnknownRule, klrgeFieldUnknownRule}));
    // One of the two customer rows is left and is filled as a row of no rule, which is why its
    // fields name an unknown rule.
    EXPECT_EQ(Dump(), "|Unknown field \"{#}\"\nUnknown rule \"{}\"|Unknown rule \"{}\"\nend|\n");
    EXPECT_EQ(After(), "after ACME");
}

// A handler that stops at a cross-tab's report ends the run there.
TEST_F(TCrossTabErrors, AStopEndsTheRun) {
    MakeTable({{u"", u"{#}"}, {u"{Customer}", u"{Amount}"}});
    CrossTab(0, 1, {u"Month"});
    AddRule(1, 1, u"sales", u"Customer");
    // Both records belong to Ann and A, so the second one raises the duplicate error.
    Provider.Tables[u"sales"] = Sales({{u"Ann", u"A", 1}, {u"Ann", u"A", 2}});
    // The handler asks to stop at the first error, and exactly one code is recorded below.
    Rec.StopAtError = 1;
    EXPECT_FALSE(Run());
    EXPECT_EQ(Codes(), std::vector<TKLReportGeneratorError>{klrgeCrossTabDuplicateRecords});
    // A table whose generation was cut short must not be marked as processed.
    EXPECT_FALSE(Table->Processed);
}

}  // namespace
