// Commands in the document's text, and scripts.
#include <gtest/gtest.h>

#include "FieldsTestRun.h"
#include "KLReportCommands.h"
#include "KLReportTable.h"
#include "kalamos/KLTable.h"

namespace {

// Runs small documents through a whole report run and checks what the "{$...}" commands leave of
// the text, which error codes they report and which variables they change. Each test fills a
// TFieldsRun with variables, tables, paragraphs or scripts, calls Run and only then compares,
// since the run rewrites the document in place. CommandCases feeds one fresh run per entry; the
// later tests need more setup, such as a record, table cells, a row rule or scripts. In the
// compared shapes "|" parts paragraphs, "+" parts the items of one paragraph and "·" stands for a
// table or list marker.
struct TCommandCase {
    const char* Name;
    std::vector<const char16_t*> Paras;  // one text item per paragraph
    const char* Shape;
    // Codes in the order they were reported, parted by blanks; an empty string demands a run
    // without errors.
    const char* Errors;
};

// A command that is understood vanishes, while a refused one stays in the text with its whole
// block. A refused opening opens nothing, so its endif is reported as unmatched: "{$if
// 1+}A{$endif}" gives 41 for the condition and then 22 for the endif. With two elses the whole
// block is refused, and its four codes give 22 each.
const TCommandCase CommandCases[] = {
    {"ifdef on an empty variable is false", {u"{$ifdef %empty}A{$endif}B"}, "B", ""},
    {"ifndef on an empty variable is true", {u"{$ifndef %empty}A{$endif}B"}, "AB", ""},
    {"ifdef on a variable with a value", {u"{$ifdef %one}A{$endif}B"}, "AB", ""},
    {"ifdef on an unknown variable is no error", {u"{$ifdef %nope}A{$endif}B"}, "B", ""},
    {"words in capitals", {u"{$IF 1=1}yes{$Else}no{$ENDIF}!"}, "yes!", ""},
    {"false with else", {u"<{$if 1=2}yes{$else}no{$endif}>"}, "<no>", ""},
    {"true without else", {u"<{$if %one=1}yes{$endif}>"}, "<yes>", ""},
    {"across paragraphs, nested",
     {u"{$if 1=1}", u"{$if 1=2}inner{$endif}", u"outer", u"{$endif}", u"end"},
     "outer|end",
     ""},
    {"false across paragraphs keeps the text around", {u"a{$if 0}b", u"hidden", u"c{$endif}d"}, "a|d", ""},
    {"inner else does not close the outer block",
     {u"{$if 1=2}", u"{$if 1=1}x{$else}y{$endif}", u"{$else}", u"z", u"{$endif}"},
     "|z",  // the paragraph that held only the opening code stays, empty
     ""},
    {"else with a word stays", {u"{$if 1=1}a{$else x}b{$endif}"}, "{$if 1=1}a{$else x}b{$endif}", "19 22 22"},
    {"two elses",
     {u"{$if 1=1}a{$else}b{$else}c{$endif}"},
     "{$if 1=1}a{$else}b{$else}c{$endif}",
     "22 22 22 22"},
    {"no endif", {u"{$if 1=1}A"}, "{$if 1=1}A", "22"},
    {"a condition without truth value", {u"{$if \"maybe\"}A{$endif}"}, "{$if \"maybe\"}A{$endif}", "20 22"},
    {"a condition that does not parse", {u"{$if 1+}A{$endif}"}, "{$if 1+}A{$endif}", "41 22"},
    {"unknown command", {u"x{$bogus 1}y"}, "x{$bogus 1}y", "17"},
    {"set creates a variable", {u"{$set %z = 2+3}<{%z}>"}, "<5>", ""},
    {"set to an unknown variable", {u"{$set %q to 1}"}, "{$set %q to 1}", "5"},
    {"set without a name mark", {u"{$set q = 1}"}, "{$set q = 1}", "7"},
    {"set without an operator", {u"{$set %q 1}"}, "{$set %q 1}", "21"},
    {"listreset outside a query", {u"{$listreset}"}, "{$listreset}", "23"},
    {"listreset with a bad level", {u"{$listreset x}"}, "{$listreset x}", "21"},
    // A leading quote is taken off as the code's first character: the word read is "$if'".
    {"a quoted command word is unknown", {u"{'$if' 1=1}a{$endif}"}, "{'$if' 1=1}a{$endif}", "17 22"},
    {"a quoted endif closes nothing", {u"{$if 1=1}a{'$endif'}"}, "{$if 1=1}a{'$endif'}", "22 17"},
};

// Carries the case parameter only. The plain TESTs that share the name do not derive from it: they
// form the suite FieldCommands, while the table's cases run as Cases/FieldCommands.
class FieldCommands : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(FieldCommands, KeepOrDeleteTheirBlocks) {
    const TCommandCase& C = GetParam();
    TFieldsRun R;
    // "empty" exists without a value, whereas "nope" in the table is never added; ifdef takes both
    // as false and reports neither.
    R.Generator.Variables().Add(u"empty=");
    R.Generator.Variables().Add(u"one=1");
    // The braces make a list of one item, so a block that spans several entries of Paras also
    // spans items and paragraphs.
    for (const char16_t* P : C.Paras) R.Doc.Para({P});
    // Run returns true even where errors are expected: a reported error does not end the run by
    // itself, so the codes are compared separately.
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), C.Shape);
    EXPECT_EQ(R.Codes(), C.Errors);
    // Deleting a block can remove items and join the paragraphs around it, as "a{$if 0}b",
    // "hidden", "c{$endif}d" becomes "a|d"; the check catches a document left inconsistent by
    // that.
    EXPECT_EQ(R.Doc.Data.CheckInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldCommands, ::testing::ValuesIn(CommandCases), [](const auto& Info) {
    std::string N = Info.param.Name;
    // googletest takes only letters, digits and underscores in a test name, and the names must
    // differ. The cast is needed because isalnum is undefined for negative char values.
    for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
    return N;
});

TEST(FieldCommands, SetWritesTheGeneratorsVariablesAndKeepsTheirObjects) {
    TFieldsRun R;
    auto* Obj = new TStringList;
    // The list frees the objects it owns, so Obj needs no delete here.
    R.Generator.Variables().SetOwnsObjects(true);
    R.Generator.Variables().AddObject(u"Total=0", Obj);
    // Names match in any case, so "%total" writes the line "Total". The two sets leave no text
    // behind, and the last code already reads the new value 42.
    R.Doc.Para({u"{$set %total = 41+1}{$set %fresh = \"a\"}{%total}"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "42");
    EXPECT_EQ(R.Generator.Variables().Values(u"total"), u"42");
    // The same pointer at the same index shows that the set changed the value of the existing line
    // instead of replacing the line and losing its object.
    EXPECT_EQ(R.Generator.Variables().Objects(0), Obj);
    EXPECT_EQ(R.Generator.Variables().Values(u"fresh"), u"a");  // stays after the run
}

// A variable line without "=" names no variable: the code is unknown until a set adds the variable.
TEST(FieldCommands, ALineWithoutEqualsSignNamesNoVariable) {
    TFieldsRun R;
    R.Generator.Variables().Add(u"x");
    R.Doc.Para({u"before[{%x}]"});
    // Codes are processed from front to back, so the first paragraph is done before this set adds
    // the variable, and the code after it reads 5.
    R.Doc.Para({u"{$set %x = 5}after[{%x}]"});
    EXPECT_TRUE(R.Run());
    // The error text becomes an item of its own, hence the plus signs, and takes the place of the
    // unknown code.
    EXPECT_EQ(Shape(R.Doc.Data), "before[+Unknown variable \"{x}\"+]|after[5]");
    EXPECT_EQ(R.Codes(), "5");
    EXPECT_EQ(R.Generator.Variables().Values(u"x"), u"5");
}

TEST(FieldCommands, DataFieldOperandsAndListResetInARecord) {
    TFieldsRun R;
    TTestTable T;
    T.Fields = {{u"E", klrftText}, {u"V", klrftText}};
    // One record in which E is empty and V has a value: a bare name in ifdef asks for the data
    // field, so "e" goes, "v" stays and the ifndef keeps "!". Unlike an unknown variable, an
    // unknown field is an error.
    T.Rows = {{u"", u"v"}};
    R.RootQuery(u"R", T);
    R.Doc.Para({u"{$ifdef E}e{$endif}{$ifdef V}v{$endif}{$ifndef E}!{$endif}"})
        .Para({u"{$ifdef Nope}x{$endif}"})
        .Para({u"{$listreset}"})
        .Para({u"{$listreset 1}"})
        .Marker(u"{$listreset}item");
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "v!|{$ifdef Nope}x{$endif}|{$listreset}|{$listreset 1}|·+item");
    // The unknown field (its block stays, so its endif is unmatched), then the listresets: not a list
    // paragraph; no level 1.
    EXPECT_EQ(R.Codes(), "9 22 24 20");
    int ListNo, Level, StartFrom;
    bool UseStart;
    // Item 4 is the marker, because each of the four paragraphs before it holds a single item.
    // Only the start values matter here; the list number and level are just filled in.
    R.Doc.Data.GetListMarkerInfo(4, ListNo, Level, StartFrom, UseStart);
    EXPECT_EQ(StartFrom, 1);
    EXPECT_TRUE(UseStart);  // the first record restarts the numbering
}

TEST(FieldCommands, ACommandDeletingTheFirstItemOfACell) {
    TFieldsRun R;
    R.Doc.Para({u"before"});
    auto Table = std::make_unique<TKLTableItemInfo>(1, 2, &R.Doc.Data);
    // The first item of this cell disappears completely. The next one must still be found and
    // processed, or the cell would not end as "2".
    Table->GetCells(0, 0)->AddNL(u"{$if 1=2}x{$endif}", 0, 0);
    Table->GetCells(0, 0)->AddNL(u"{=1+1}", 0, 0);
    // The condition is true but the block is empty, so the cell ends with no item at all, not with
    // an empty text item.
    Table->GetCells(0, 1)->AddNL(u"{$if 1=1}{$endif}", 0, 0);
    // The document takes over the table; the returned pointer is kept to look into the cells after
    // the run.
    auto* T = static_cast<TKLTableItemInfo*>(R.Doc.Data.InsertItemAt(1, std::move(Table)));
    R.Doc.Para({u"after"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(*T->GetCells(0, 0)), "2");
    EXPECT_EQ(T->GetCells(0, 1)->ItemCount(), 0);
    EXPECT_EQ(Shape(R.Doc.Data), "before|·|after");
    EXPECT_EQ(R.Codes(), "");
}

TEST(FieldCommands, InAStringTheyStayAndAreReported) {
    TFieldsRun R;
    R.Doc.Para({u"x"});
    // A hint is a plain string outside the text flow, where a block cannot be kept or deleted: the
    // command stays as written and is reported.
    R.Doc.Data.GetItem(0)->SetHint(u"a{$if 1=1}b");
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(R.Doc.Data.GetItem(0)->GetHint(), u"a{$if 1=1}b");
    EXPECT_EQ(R.Codes(), "24");
}

// Makes a script with one string per line. The caller owns the new list; the tests put it into a
// unique_ptr at once.
TStringList* Lines(std::initializer_list<const char16_t*> L) {
    auto* S = new TStringList;
    for (const char16_t* Line : L) S->Add(Line);
    return S;
}

TEST(FieldScripts, NestedBlocksAnyCaseCommentsAndAnUnchangedScript) {
    TFieldsRun R;
    // Trace: a becomes 1, so the outer block runs; 1=2 is false, so the inner else sets b to 3;
    // the outer else is skipped and b never becomes 4. The commented-out set does nothing, and c
    // becomes 7. The words work with and without "$".
    std::unique_ptr<TStringList> Start(Lines({
        u"set %a = 1",
        u"IF %a = 1",
        u"  // an indented comment is no script word: ignored",
        u"$if 1=2",
        u"set %b = 2",
        u"else // comment after the word",
        u"set %b = 3",
        u"endif",
        u"Else",
        u"set %b = 4",
        u"ENDIF",
        u"// set %c = 0",
        u"",
        u"$set %c = 7",
    }));
    // Runs after the text is done, so the paragraph shows c as 7 while the variable ends as 14.
    std::unique_ptr<TStringList> End(Lines({u"set %c to %c * 2"}));
    // Taken before the run, to prove afterwards that running a script leaves its lines as they
    // were.
    const UnicodeString Stored = Start->Text();
    KLReportSetScript(R.Doc.Control, klrsOnStart, Start.get(), false);
    KLReportSetScript(R.Doc.Control, klrsOnEnd, End.get(), false);
    R.Doc.Para({u"{%a}{%b}{%c}"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "137");
    EXPECT_EQ(R.Codes(), "");
    EXPECT_EQ(KLReportGetScript(R.Doc.Control, klrsOnStart)->Text(), Stored);
    EXPECT_EQ(R.Generator.Variables().Values(u"c"), u"14");
}

TEST(FieldScripts, AnErrorEndsOnlyThatScript) {
    TFieldsRun R;
    // "to" needs an existing variable, so the first line fails with 5 and d is never set. The end
    // script still runs, and its lone endif gives 22 before e is set.
    std::unique_ptr<TStringList> Start(Lines({u"set %x to 1", u"set %d = 1"}));
    std::unique_ptr<TStringList> End(Lines({u"endif", u"set %e = 1"}));
    KLReportSetScript(R.Doc.Control, klrsOnStart, Start.get(), false);
    KLReportSetScript(R.Doc.Control, klrsOnEnd, End.get(), false);
    R.Doc.Para({u"go on"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(R.Codes(), "5 22");
    EXPECT_EQ(R.Generator.Variables().IndexOfName(u"d"), -1);
    EXPECT_EQ(R.Generator.Variables().IndexOfName(u"e"), -1);

    // The same scripts run directly: Ok tells whether they ran to their end.
    TFieldsRun R2;
    R2.Doc.Para({u"x"});
    // The condition is true, yet f is not set: an if without an endif is refused itself, and its
    // lines do not run.
    std::unique_ptr<TStringList> Unclosed(Lines({u"if 1=1", u"set %f = 1"}));
    KLReportSetScript(R2.Doc.Control, klrsOnStart, Unclosed.get(), false);
    EXPECT_TRUE(R2.Run());
    EXPECT_EQ(R2.Codes(), "22");
    EXPECT_EQ(R2.Generator.Variables().IndexOfName(u"f"), -1);
}

TEST(FieldScripts, AStopInAScriptStopsTheRun) {
    TFieldsRun R;
    std::unique_ptr<TStringList> Start(Lines({u"set %x to 1"}));
    KLReportSetScript(R.Doc.Control, klrsOnStart, Start.get(), false);
    R.Doc.Para({u"{=1}"});
    // With 0 the first reported error ends the run, here the failed set in the start script,
    // before the text is reached.
    R.StopAt = 0;
    EXPECT_FALSE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "{=1}");  // nothing after the stop was processed
}

}  // namespace

namespace {

TEST(FieldCommands, VariablesSetByOneRunAreSeenByTheNext) {
    TFieldsRun R;
    R.Doc.Para({u"<{$ifdef %x}seen{$endif}{$set %x = 1}>"});
    // Saved before the run, because the run replaces the codes by their results and leaves no
    // template to run again.
    const std::string Template = R.Doc.Data.SaveKLFToString();
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "<>");
    // Only the document is put back. The generator still holds x from the first run, so the ifdef
    // standing before the set is now true.
    R.Doc.Data.LoadKLFFromString(Template);
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "<seen>");
}

}  // namespace

namespace {

// A set inside a rule's records writes the report table's own variable, not the generator's one of
// the same name; "to" finds the table's variable too.
TEST(FieldCommands, SetOnAReportTablesVariable) {
    TFieldsRun R;
    TTestTable T;
    T.Fields = {{u"N", klrftInteger}};
    T.Rows = {{Variant(1)}, {Variant(2)}};
    R.Provider.Tables[u"rows"] = T;
    // Differs from the table's "N" only in case, which counts as the same name, so a set that
    // reached the wrong list would show.
    R.Generator.Variables().Add(u"n=100");
    auto Table = std::make_unique<TKLReportTableItemInfo>(1, 1, &R.Doc.Data);
    Table->Variables().Add(u"N=0");
    // The equals sign is needed: without it the line would name no variable, and "to" would not
    // find one.
    Table->Variables().Add(u"last=");
    Table->GetCells(0, 0)->Clear();
    // "%n" is the variable and the bare N the data field. Record 1 gives 0*1+10 = 10 and last 1;
    // record 2 goes on from there with 10*1+10 = 20 and last 2.
    Table->GetCells(0, 0)->AddNL(u"{$set %n = %n*1+10}{$set %last to N}{%n}:{%last}", 0, 0);
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    // The rule repeats the one template row for each record, so two records give two rows.
    Rule->FirstRow = 0;
    Rule->RowCount = 1;
    Rule->DataQuery = u"rows";
    // Kept before the move, since the document owns the table from then on.
    TKLReportTableItemInfo* P = Table.get();
    R.Doc.Data.InsertItemAt(0, std::move(Table));
    R.Doc.Para({u"{%n}"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(R.Codes(), "");
    ASSERT_EQ(P->GetRowCount(), 2);
    EXPECT_EQ(Shape(*P->GetCells(0, 0)), "10:1");
    EXPECT_EQ(Shape(*P->GetCells(1, 0)), "20:2");
    EXPECT_EQ(P->Variables().Values(u"n"), u"20");
    EXPECT_EQ(P->Variables().Values(u"last"), u"2");
    EXPECT_EQ(R.Generator.Variables().Values(u"n"), u"100");
    EXPECT_EQ(R.Generator.Variables().IndexOfName(u"last"), -1);
    EXPECT_EQ(Shape(R.Doc.Data), "·|100");  // outside the table the generator's variable is seen
}

// The rule's record scripts see the table's variables too.
TEST(FieldScripts, RuleScriptsSetTheReportTablesVariable) {
    TFieldsRun R;
    TTestTable T;
    T.Fields = {{u"N", klrftInteger}};
    T.Rows = {{Variant(1)}, {Variant(2)}, {Variant(3)}};
    R.Provider.Tables[u"rows"] = T;
    auto Table = std::make_unique<TKLReportTableItemInfo>(1, 1, &R.Doc.Data);
    Table->Variables().Add(u"sum=0");
    Table->GetCells(0, 0)->Clear();
    Table->GetCells(0, 0)->AddNL(u"{%sum}", 0, 0);
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->FirstRow = 0;
    Rule->RowCount = 1;
    Rule->DataQuery = u"rows";
    // The script runs before the record's row is filled. Sum goes from 0 to 1, stays 1 as record 2
    // is skipped, and becomes 1+3 = 4, so the rows show 1, 1 and 4.
    std::unique_ptr<TStringList> Before(Lines({u"if N <> 2", u"set %sum to %sum * 1 + N", u"endif"}));
    Rule->SetScript(klrsBeforeRecord, Before.get());
    TKLReportTableItemInfo* P = Table.get();
    R.Doc.Data.InsertItemAt(0, std::move(Table));
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(R.Codes(), "");
    ASSERT_EQ(P->GetRowCount(), 3);
    EXPECT_EQ(Shape(*P->GetCells(0, 0)) + " " + Shape(*P->GetCells(1, 0)) + " " + Shape(*P->GetCells(2, 0)),
              "1 1 4");
    EXPECT_EQ(P->Variables().Values(u"sum"), u"4");
    EXPECT_EQ(R.Generator.Variables().IndexOfName(u"sum"), -1);
}

}  // namespace
