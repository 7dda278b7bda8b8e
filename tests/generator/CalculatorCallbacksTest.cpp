// What expressions of a run name: variables, data fields of levels, cross-tab fields, and the functions
// defined, recno, spellnumber and query, with the error codes of their failures.
#include <gtest/gtest.h>

#include "KLReportDocObject.h"
#include "KLReportMemDataProvider.h"
#include "KLReportTable.h"
#include "GeneratorTestSupport.h"

namespace {

// Two levels are pushed, so names can resolve to an inner or an outer one. Member order matters:
// the session is built from the generator and the document data, and the calculator from the
// session, so they are destroyed in the reverse order.
struct Callbacks : ::testing::Test {
    TTestHandlers Handlers;
    TTestGenerator Gen{Handlers};
    TMemProvider Provider;
    TCustomKalamos Doc{nullptr};
    TKLReportGenerationSession S{Gen, Doc.GetKLData()};
    std::unique_ptr<TKLExpressionCalculator> Calc = KLReportCreateCalculator(TKLReportRun(Gen), S);

    void SetUp() override {
        Gen.SetDataProvider(&Provider);
        Gen.Variables().Add(u"v=seven");
        // The name "unknown" is left unregistered on purpose: a table that exists without records
        // gives an empty result, while a table nobody provides gives an error.
        Provider.Tables[u"orders"] = TMemTable{{u"id"}, {{1}, {2}, {3}}};
        Provider.Tables[u"none"] = TMemTable{{u"id"}, {}};
        // The outer level has an empty rule name. Its amount is 0 and its note is Null, so that
        // "defined" is seen to tell a zero, which counts as a value, from a missing one.
        S.Push(
             std::make_unique<TMemProcessor>(TMemTable{{u"name", u"amount", u"note"}, {{u"Ann", 0, Null()}}}),
             nullptr, nullptr, u"")
            .RecNo = 2;
        S.Push(std::make_unique<TMemProcessor>(TMemTable{{u"unit price"}, {{5}}}), nullptr, nullptr, u"Lines")
            .RecNo = 0;
    }
    // The value as text, or "error N" with the identifier or function error code.
    std::string Eval(const UnicodeString& Expr) {
        Variant V;
        // A failed evaluation yields its code instead of a value, so an empty text in the
        // expectations means success with an empty result.
        if (!Calc->Execute(Expr, V)) return "error " + std::to_string(Calc->IdentifierErrorCode());
        return UnicodeToUTF8(VarToUStr(V));
    }
};

// Must build the same text as Eval does for a failure, since the two are compared as strings.
std::string Err(TKLReportGeneratorError Code) {
    return "error " + std::to_string(int(Code));
}

TEST_F(Callbacks, IdentifiersAndFunctionsOfTheRun) {
    // Inside single quotes, % marks a variable, # a cross-tab field, and a colon separates the
    // rule name from the field. '^' is the level above the innermost one. "recno" counts levels
    // outwards from 0 and records from 1: RecNo 0 inside gives 1, RecNo 2 one level out gives 3,
    // and level 5 does not exist. The last argument of "query" goes between records only, so three
    // ids with "; " give "1; 2; 3".
    struct {
        const char16_t* Expr;
        std::string Expected;
    } Cases[] = {
        {u"'%v'", "seven"},
        {u"'%nosuch'", Err(klrgeVariableUnknown)},
        {u"'lines:unit price' * 2", "10"},
        {u"'^:name'", "Ann"},
        {u"':name'", "Ann"},  // the root level
        {u"'nosuch:name'", Err(klrgeFieldUnknownRule)},
        {u"'nofield'", Err(klrgeFieldUnknown)},
        {u"'#year'", Err(klrgeCrossTabWrongContext)},
        {u"defined('^:note')", "False"},
        {u"defined('^:amount')", "True"},
        {u"recno(0)", "1"},
        {u"recno(1)", "3"},
        {u"recno(5)", Err(klrgeFuncBadParam)},
        {u"recno(\"x\")", Err(klrgeFuncBadParam)},
        {u"spellnumber(\"abc\", \"\", \"\")", Err(klrgeFuncBadParam)},
        {u"query(\"orders\", \"<{id}>\", \"\")", "<1><2><3>"},
        {u"query(\"orders\", \"{id}\", \"; \")", "1; 2; 3"},
        {u"query(\"none\", \"{id}\", \",\")", ""},
        {u"query(\"\", \"{id}\", \",\")", ""},
        {u"query(\"unknown\", \"{id}\", \",\")", Err(klrgeNoQueryProcessor)},
    };
    std::vector<std::string> Asked;
    // Records how each field reference is split before it is resolved. It changes nothing in the
    // result, so the expected values still come from the levels.
    Gen.OnGetField = [&](TCustomKLReportGenerator*, const UnicodeString& Query, const UnicodeString& Field,
                         TKLReportGenerationSession* Session) {
        EXPECT_EQ(Session, &S);
        Asked.push_back(UnicodeToUTF8(Query + u"|" + Field));
    };
    for (const auto& C : Cases) EXPECT_EQ(Eval(C.Expr), C.Expected) << UnicodeToUTF8(C.Expr);
    // The query part is passed as the expression writes it, "lines" and not the level's own
    // "Lines", though the lookup ignores case. The indexes depend on the order of the cases: the
    // two variable cases before this one ask for no field.
    EXPECT_EQ(Asked[0], "lines|unit price");
    EXPECT_EQ(Asked[1], "^|name");
    EXPECT_EQ(S.Count(), 2);  // "query" took its level away again
    // One processor for each call whose table exists: "orders" twice and "none" once. The empty
    // query and the unknown table create none.
    EXPECT_EQ(Provider.Freed, 3);
    // Only a non-empty result is required, so the check does not depend on the wording of the
    // number.
    EXPECT_FALSE(Eval(u"spellnumber(21, \"\", \"\")").empty());
}

TEST_F(Callbacks, TheQueryFunctionReportsProgressAndRecords) {
    std::vector<std::pair<TKLReportProgressStep, int>> Progress;
    std::vector<int> Records;
    Gen.OnDataQueryProgress = [&](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                  TKLReportTableCellData*, TKLReportProgressStep Step, int, int Percent,
                                  bool&) { Progress.emplace_back(Step, Percent); };
    Gen.OnProcessRecord = [&](TCustomKLReportGenerator*, const UnicodeString& Query,
                              TKLRowGenerationCustomRule*, TKLReportTableCellData*,
                              TKLReportGenerationSession* Session, int RecNo, TKLReportQueryProcessor*) {
        EXPECT_EQ(Query, u"orders");
        EXPECT_EQ(Session, &S);
        Records.push_back(RecNo);
    };
    // A template without codes is still written once per record, so three records give "xxx".
    EXPECT_EQ(Eval(u"query(\"orders\", \"x\", \"\")"), "xxx");
    // The event counts records from 0, unlike "recno" in an expression, which adds one.
    EXPECT_EQ(Records, (std::vector<int>{0, 1, 2}));
    using P = std::pair<TKLReportProgressStep, int>;
    // The share is rounded down after each record: 1 of 3 gives 33, 2 of 3 gives 66. The 0 comes
    // before any record is done, and the finishing step repeats 100.
    EXPECT_EQ(Progress, (std::vector<P>{{klrpsExecutingQuery, 0},
                                        {klrpsApplying, 0},
                                        {klrpsApplying, 33},
                                        {klrpsApplying, 66},
                                        {klrpsApplying, 100},
                                        {klrpsFinished, 100}}));

    // Records of an unknown count: -1 for the first, and the end is still reported as all done.
    Gen.OnProcessRecord = nullptr;
    // The last argument makes the record count unknown. The record handler had to be removed
    // first, because it expects the query "orders".
    Provider.Tables[u"stream"] = TMemTable{{u"id"}, {{1}, {2}}, false};
    Progress.clear();
    EXPECT_EQ(Eval(u"query(\"stream\", \"{id}\", \",\")"), "1,2");
    EXPECT_EQ(Progress,
              (std::vector<P>{{klrpsExecutingQuery, 0}, {klrpsApplying, -1}, {klrpsFinished, 100}}));

    // A stop in the middle ends the function; its level goes.
    Gen.OnDataQueryProgress = [&](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                  TKLReportTableCellData*, TKLReportProgressStep, int, int Percent,
                                  bool& Proceed) { Proceed = Percent < 50; };
    // The handler lets 0 and 33 pass and refuses at 66, after the second of three records. The
    // partial text "xx" is not returned; the caller gets an error.
    EXPECT_EQ(Eval(u"query(\"orders\", \"x\", \"\")"), Err(klrgeFuncCannotBeCalculated));
    EXPECT_EQ(S.Count(), 2);
}

TEST_F(Callbacks, TheRootReferenceNeedsARootQueryLevel) {
    TKLReportTableItemInfo Table(1, 1, &Doc.GetKLData());
    TKLReportGenerationSession InTable(Gen, Doc.GetKLData());
    // This only level belongs to a table, unlike the fixture's levels, which are pushed with a
    // null table. It has a field "name", so a failure of ":name" comes from the kind of level and
    // not from a missing column.
    InTable.Push(std::make_unique<TMemProcessor>(TMemTable{{u"name"}, {{u"x"}}}), &Table, nullptr, u"rule");
    TKLReportQueryProcessor* P = nullptr;
    TKLFieldHandle F = nullptr;
    UnicodeString Q, N;
    EXPECT_FALSE(ParseFieldName(TKLReportRun(Gen), u":name", InTable, P, F, Q, N, true));
    // The same field is found once the rule is named, and the two parts of the name come back
    // separately.
    EXPECT_TRUE(ParseFieldName(TKLReportRun(Gen), u"rule:name", InTable, P, F, Q, N, true));
    EXPECT_EQ(Q, u"rule");
    EXPECT_EQ(N, u"name");
    Variant V;
    int Error = 0;
    EXPECT_FALSE(GetIdentifierValue(TKLReportRun(Gen), u":name", &InTable, V, Error));
    // A missing root level is reported as an unknown field, not as an unknown rule.
    EXPECT_EQ(Error, klrgeFieldUnknown);
}

// One cached program over the run: its field references follow the records and the levels.
TEST_F(Callbacks, ACachedProgramReadsTheCurrentLevelsAndRecords) {
    // The text stays the same throughout, so that a cached program can be used again. ':amount' is
    // 0 at the root, which leaves the first operand to decide the sum: 5 * 2 + 0 = 10.
    const UnicodeString Text = u"'unit price' * 2 + ':amount'";
    EXPECT_EQ(Eval(Text), "10");
    auto Lines = std::make_unique<TMemProcessor>(TMemTable{{u"unit price"}, {{6}, {7}}});
    // The session takes ownership of the processor, so the reference is taken before the move. It
    // is valid only until that level is popped.
    TKLReportQueryProcessor& Next = *Lines;
    S.Push(std::move(Lines), nullptr, nullptr, u"Lines");
    EXPECT_EQ(Eval(Text), "12");
    ASSERT_TRUE(Next.MoveToNextRecord());
    EXPECT_EQ(Eval(Text), "14");
    // Back out, and a level of another shape in the place of the innermost: its own columns are read.
    S.Pop(false);
    EXPECT_EQ(Eval(Text), "10");
    // Removes the fixture's own "Lines" level, so the next one stands at the same depth under the
    // same name.
    S.Pop(false);
    // "unit price" is now the second column instead of the first. A column position kept from the
    // earlier level would read "note"; the right one gives 8 * 2 = 16.
    S.Push(std::make_unique<TMemProcessor>(TMemTable{{u"note", u"unit price"}, {{u"", 8}}}), nullptr, nullptr,
           u"Lines");
    EXPECT_EQ(Eval(Text), "16");
    // A level without the field: the name's own error.
    S.Pop(false);
    S.Push(std::make_unique<TMemProcessor>(TMemTable{{u"note"}, {{u""}}}), nullptr, nullptr, u"Lines");
    EXPECT_EQ(Eval(Text), Err(klrgeFieldUnknown));
}

// An expression whose "query" template holds expressions: the inner evaluations run while the outer
// one waits for the function's result, and neither disturbs the other.
TEST(CallbacksInARun, ExpressionsInsideAQueryTemplate) {
    // The plain generator is used here, without replaced steps, so the library's own expression
    // step and root query traversal do the work.
    TKLReportGenerator Gen{nullptr};
    TMemProvider Provider;
    TRecorder Rec;
    Rec.Attach(Gen);
    Gen.SetDataProvider(&Provider);
    Provider.Tables[u"customers"] = TMemTable{{u"Amount"}, {{5}, {7}}};
    Provider.Tables[u"lines"] = TMemTable{{u"n"}, {{1}, {2}, {3}}};
    TCustomKalamos Doc(nullptr);
    // The inner closing brace is doubled because the template stands inside an outer code, where a
    // single one would end that code. Inside the template '^:Amount' goes from the "lines" level
    // up to the customer.
    FillDoc(Doc,
            {u"{$header}", u"{=Amount+query(\"lines\",\"{=n*'^:Amount'}}\",\",\")+Amount}", u"{$footer}"});
    KLReportSetRootDataQuery(Doc, u"customers", false);
    EXPECT_TRUE(Gen.Execute(Doc, false));
    // "query" returns text, so + joins instead of adding: for 5 the parts are "5", "5,10,15" and
    // "5"; for 7 they are "7", "7,14,21" and "7". The trailing Amount shows that the outer level
    // is current again after the call.
    EXPECT_EQ(AllText(Doc), "55,10,155\r\n77,14,217");
    EXPECT_TRUE(Rec.Errors.empty()) << UnicodeToUTF8(Rec.Errors.empty() ? u"" : Rec.Errors[0].Text);
}

}  // namespace
