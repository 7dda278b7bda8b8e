// Whole templates with the library's own field kinds, commands and root records, over an in-memory
// provider, run synchronously and in a worker thread.
#include <gtest/gtest.h>

#include "KLReportDocObject.h"
#include "KLReportMemDataProvider.h"
#include "KLReportTable.h"
#include "GeneratorTestSupport.h"

namespace {

// A header, one paragraph per customer, a footer; the closing brace of the template inside the
// expression code is doubled.
void FillTemplate(TCustomKalamos& Doc) {
    // Each record exercises every field kind in the body: for Ann, Amount 10 gives 20, recno(0)
    // gives 1 and the condition is true, so "Ann: 20 of 1!"; for Cy, Amount 0 makes the condition
    // false and the "!" is left out. The paragraphs that hold only {$header} and {$footer} leave
    // no line in the result.
    FillDoc(Doc, {u"Report for {%Company}", u"{$header}",
                  u"{Name}: {=Amount*2} of {=recno(0)}{$if Amount}!{$endif}", u"{$footer}",
                  u"lines {=query(\"lines\",\"{n}}\",\"+\")}"});
    // TMemProvider looks a query up by its exact text, so this name must equal the key that SetUp
    // puts into Provider.Tables.
    KLReportSetRootDataQuery(Doc, u"customers", false);
}

// GoogleTest builds a new fixture for each test, so the Freed count, the query log and the
// recorded errors start empty every time.
struct Template : ::testing::Test {
    TKLReportGenerator Gen{nullptr};
    TMemProvider Provider;
    TRecorder Rec;

    void SetUp() override {
        Rec.Attach(Gen);
        Gen.SetDataProvider(&Provider);
        Gen.Variables().Add(u"Company=ACME");
        // The three amounts are chosen cases: 10 is plain, 2.5 doubles to 5 and must print without
        // a fraction, and 0 is the false value for {$if Amount}.
        Provider.Tables[u"customers"] =
            TMemTable{{u"Name", u"Amount"}, {{u"Ann", 10}, {u"Bob", 2.5}, {u"Cy", 0}}};
        Provider.Tables[u"lines"] = TMemTable{{u"n"}, {{1}, {2}}};
    }
};

// One generator runs the same template twice, so the second run also shows that nothing left over
// from the first changes the result.
TEST_F(Template, ARootQueryTemplateIsFilledSynchronouslyAndInAThread) {
    const std::string Expected =
        "Report for ACME\r\nAnn: 20 of 1!\r\nBob: 5 of 2!\r\nCy: 0 of 3\r\nlines 1+2";
    TCustomKalamos Doc(nullptr);
    FillTemplate(Doc);
    EXPECT_TRUE(Gen.Execute(Doc, false));
    EXPECT_EQ(AllText(Doc), Expected);
    EXPECT_TRUE(Rec.Errors.empty()) << UnicodeToUTF8(Rec.Errors.empty() ? u"" : Rec.Errors[0].Text);
    // This has to be checked before the threaded run, because the counter belongs to the provider
    // and goes on growing with each run.
    EXPECT_EQ(Provider.Freed, 2);  // the root and the "query" processors belong to the run
    // The assertion stops the test here when nothing was recorded, since back() on an empty vector
    // is undefined.
    ASSERT_FALSE(Rec.Progress.empty());
    EXPECT_EQ(Rec.Progress.back().first, klrpsFinished);

    TCustomKalamos Threaded(nullptr);
    FillTemplate(Threaded);
    // It starts as false, so a run that never calls OnGenerated fails the check below.
    bool Result = false;
    Gen.OnGenerated = [&](TObject*, bool Res) { Result = Res; };
    ASSERT_TRUE(Gen.Execute(Threaded, true));
    // The result and the document may be read only after Wait returns; until then the worker may
    // still be writing the text.
    Gen.Wait();
    EXPECT_TRUE(Result);
    EXPECT_EQ(AllText(Threaded), Expected);
}

// Answers "table, field='value', ..." with the rows of the table that match every condition.
struct TConditionProvider : TMemProvider {
    // A query without a comma goes to the base class, which logs it itself, so each call adds
    // exactly one entry to Queries. Otherwise the text before the first comma names the table and
    // the rest is parsed as conditions. An unknown table or conditions that do not parse give
    // nullptr.
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& Query) override {
        const size_t Comma = Query.find(u',');
        if (Comma == UnicodeString::npos) return TMemProvider::CreateQueryProcessor(Query);
        Queries.push_back(Query);
        TKLList Conditions;
        auto It = Tables.find(Query.substr(0, Comma));
        if (It == Tables.end() ||
            !TKLReportDBMemDataProvider::ParseConditions(Query.substr(Comma + 1), Conditions))
            return nullptr;
        // Copying the whole table and then dropping its rows keeps the field names and the other
        // settings, while the stored table stays intact for the next detail query.
        TMemTable Found = It->second;
        Found.Rows.clear();
        for (const std::vector<Variant>& Row : It->second.Rows) {
            bool Match = true;
            for (int C = 0; C < Conditions.Count(); ++C) {
                auto* Cond = Conditions.ItemAs<TKLReportCondition>(C);
                // Both sides are compared as text, so a number in a row can match a quoted value.
                // Rows must hold a value for each field, because Row[F] is not range checked.
                for (size_t F = 0; F < Found.Fields.size(); ++F)
                    if (Found.Fields[F] == Cond->FieldName)
                        Match = Match && VarToUStr(Row[F]) == VarToUStr(Cond->Value);
            }
            if (Match) Found.Rows.push_back(Row);
        }
        // No counter is passed, so these filtered processors do not show up in Freed.
        return std::make_unique<TMemProcessor>(Found);
    }
};

// A detail query per root record finds the records of a master value that holds a quote.
TEST_F(Template, ADetailConditionOnAMasterTextWithAQuoteFindsItsRecords) {
    // The quote in O'Brien would end the quoted value early, so it has to reach the query doubled,
    // as 'O''Brien', and be parsed back to a single quote before it is compared with the rows.
    TConditionProvider Conditions;
    Conditions.Tables[u"customers"] = TMemTable{{u"Name"}, {{u"Ann"}, {u"O'Brien"}}};
    Conditions.Tables[u"orders"] =
        TMemTable{{u"name", u"id"}, {{u"Ann", 1}, {u"O'Brien", 2}, {u"O'Brien", 3}}};
    Gen.SetDataProvider(&Conditions);
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{Name}: {=query(\"orders,name='{Name}}'\",\"{id}}\",\",\")}"});
    KLReportSetRootDataQuery(Doc, u"customers", false);
    EXPECT_TRUE(Gen.Execute(Doc, false));
    EXPECT_EQ(AllText(Doc), "Ann: 1\r\nO'Brien: 2,3");
    EXPECT_TRUE(Rec.Errors.empty());
    // The order matters: the root query is asked once, then one detail query follows for each root
    // record.
    EXPECT_EQ(Conditions.Queries,
              (std::vector<UnicodeString>{u"customers", u"orders,name='Ann'", u"orders,name='O''Brien'"}));
}

// A report table between paragraphs: its rule repeats the template row per record.
TEST_F(Template, AReportTableIsFilledByItsRuleBetweenOrdinaryParagraphs) {
    TCustomKalamos Doc(nullptr);
    TCustomKLData& Data = Doc.GetKLData();
    FillDoc(Doc, {u"Customers of {%Company}"});
    auto Table = std::make_unique<TKLReportTableItemInfo>(2, 2, &Data);
    const char16_t* Texts[2][2] = {{u"Name", u"Double"}, {u"{Name}", u"{=Amount*2}"}};
    for (int R = 0; R < 2; ++R)
        for (int C = 0; C < 2; ++C) {
            // Clearing first leaves the added text as the only content of the cell, which the
            // joined cell texts below depend on.
            Table->GetCells(R, C)->Clear();
            Table->GetCells(R, C)->AddNL(Texts[R][C], 0, 0);
        }
    // Rows count from 0, so the rule covers only the second row. Three customers turn that one
    // template row into three, and with the heading the table ends with 1 + 3 = 4 rows.
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 1;
    Rule->DataQuery = u"customers";
    // The pointer is taken before the move, which leaves Table null; it stays usable while the
    // document holds the item.
    TKLReportTableItemInfo* T = Table.get();
    Data.AddItem(u"", std::move(Table));
    // This paragraph becomes item 2, after the text and the table, and shows that filling goes on
    // past a table that has grown.
    FillDoc(Doc, {u"{=1+1} rows"});
    EXPECT_TRUE(Gen.Execute(Doc, false));
    EXPECT_TRUE(Rec.Errors.empty()) << UnicodeToUTF8(Rec.Errors.empty() ? u"" : Rec.Errors[0].Text);
    ASSERT_EQ(T->GetRowCount(), 4);
    std::string Cells;
    for (int R = 0; R < 4; ++R)
        for (int C = 0; C < 2; ++C)
            Cells += UnicodeToUTF8(T->GetCells(R, C)->GetAllText()) + (C ? "\n" : "|");
    EXPECT_EQ(Cells, "Name|Double\nAnn|20\nBob|5\nCy|0\n");
    EXPECT_EQ(UnicodeToUTF8(Data.GetItemTextW(0)), "Customers of ACME");
    EXPECT_EQ(UnicodeToUTF8(Data.GetItemTextW(2)), "2 rows");
}

// The first part leaves Proceed alone, so two bad fields in one paragraph give two errors and the
// run still succeeds. The second part refuses at the first error, so Execute returns false.
TEST_F(Template, FieldErrorsAreWrittenInTheDocumentAndAStoppingHandlerEndsTheRun) {
    TCustomKalamos Plain(nullptr);
    FillDoc(Plain, {u"a {%nosuch} b {=1+} c"});
    EXPECT_TRUE(Gen.Execute(Plain, false));
    ASSERT_EQ(Rec.Errors.size(), 2u);
    EXPECT_EQ(Rec.Errors[0].Code, klrgeVariableUnknown);
    EXPECT_EQ(Rec.Errors[1].Code, klrExpressionParserError);
    EXPECT_NE(AllText(Plain).find("a Unknown variable \"{nosuch}\" b "), std::string::npos) << AllText(Plain);

    // The recorder compares the number of stored errors with StopAtError; with two old entries
    // left in, the next error would be the third and would never match 1.
    Rec.Errors.clear();
    Rec.StopAtError = 1;
    TCustomKalamos Stopped(nullptr);
    FillDoc(Stopped, {u"{%nosuch}", u"{%Company}"});
    EXPECT_FALSE(Gen.Execute(Stopped, false));
    EXPECT_EQ(Rec.Errors.size(), 1u);
    // The last paragraph still holds its code, which shows that the run ended before reaching it.
    EXPECT_EQ(UnicodeToUTF8(Stopped.GetKLData().GetItemTextW(Stopped.GetKLData().ItemCount() - 1)),
              "{%Company}");
}

}  // namespace
