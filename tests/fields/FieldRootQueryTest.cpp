// The document repeated per record of its root data query, between its header and footer.
#include <gtest/gtest.h>

#include <atomic>

#include "FieldsTestRun.h"
#include "KLReportRootQuery.h"

namespace {

// Builds a one-column table with a row per value. With CountKnown false the processor reports its
// record count as not available, which changes the progress events.
TTestTable Names(std::initializer_list<const char16_t*> Values, bool CountKnown = true) {
    TTestTable T;
    T.Fields = {{u"Name", klrftText}};
    for (const char16_t* V : Values) T.Rows.push_back({Variant(V)});
    T.CountKnown = CountKnown;
    return T;
}

// The caller owns the list and passes a plain pointer to KLReportSetScript; the tests keep it in
// scope until the run is over.
std::unique_ptr<TStringList> Script(std::initializer_list<const char16_t*> L) {
    auto S = std::make_unique<TStringList>();
    for (const char16_t* Line : L) S->Add(Line);
    return S;
}

TEST(FieldRootQuery, EveryRecordGetsACopyOfTheWholeDocument) {
    for (bool PageBreaks : {false, true}) {
        TFieldsRun R;
        R.RootQuery(u"Q", Names({u"a", u"b", u"c"}));
        KLReportSetPageBreaksBetweenCopies(R.Doc.Control, PageBreaks, false);
        // recno(0) counts from one, whereas the RecNo passed to the event counts from zero. That
        // is why "#1" to "#3" go with 0 to 2 in Seen.
        R.Doc.Para({u"Name: {Name}"}).Para({u"#{=recno(0)}"});
        std::vector<int> Seen;
        R.Generator.OnProcessRecord = [&](TCustomKLReportGenerator*, const UnicodeString& Query,
                                          TKLRowGenerationCustomRule*, TKLReportTableCellData*,
                                          TKLReportGenerationSession*, int RecNo,
                                          TKLReportQueryProcessor* QP) {
            EXPECT_EQ(Query, u"Q");
            EXPECT_NE(QP, nullptr);
            Seen.push_back(RecNo);
        };
        EXPECT_TRUE(R.Run());
        EXPECT_EQ(Shape(R.Doc.Data), "Name: a|#1|Name: b|#2|Name: c|#3");
        EXPECT_EQ(Seen, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(R.Codes(), "");
        // The template has two single-item paragraphs, so the second and third copies begin at
        // items 2 and 4. The first copy gets no break even when breaks are on, as it would leave
        // an empty page in front.
        for (int i : {2, 4}) EXPECT_EQ(R.Doc.Data.GetPageBreakBefore(i), PageBreaks) << i;
        EXPECT_FALSE(R.Doc.Data.GetPageBreakBefore(0));
    }
}

struct THeaderCase {
    std::vector<const char16_t*> Records;
    const char* Shape;
};

TEST(FieldRootQuery, HeaderAndFooterWithNoneOneAndManyRecords) {
    const THeaderCase Cases[] = {
        {{}, "Title |end |k=0"},
        {{u"a"}, "Title a|row a|end a|k=1"},
        {{u"a", u"b", u"c"}, "Title c|row a|row b|row c|end c|k=3"},
    };
    for (const THeaderCase& C : Cases) {
        TFieldsRun R;
        TTestTable T;
        T.Fields = {{u"Name", klrftText}};
        for (const char16_t* V : C.Records) T.Rows.push_back({Variant(V)});
        R.RootQuery(u"Q", T);
        auto Start = Script({u"set %k = 0"});
        // Since + also joins texts, the multiplication by 1 turns %k into a number first. Three
        // records take it from 0 to 3; with no records the script does not run and k stays 0.
        auto After = Script({u"set %k to %k * 1 + 1"});
        KLReportSetScript(R.Doc.Control, klrsOnStart, Start.get(), false);
        KLReportSetScript(R.Doc.Control, klrsAfterRecord, After.get(), false);
        // The paragraphs outside the markers are filled after the records. The cursor then still
        // stands on the last one, so three records give "Title c"; an empty table reads as null
        // and gives "Title ". The mixed case of the markers shows that case does not matter.
        R.Doc.Para({u"Title {Name}"}).Para({u"{$HEADER}"}).Para({u"row {Name}"}).Para({u"{$footer}"});
        R.Doc.Para({u"end {Name}"}).Para({u"k={%k}"});
        EXPECT_TRUE(R.Run());
        EXPECT_EQ(Shape(R.Doc.Data), C.Shape) << C.Records.size();
        EXPECT_EQ(R.Codes(), "");
    }
}

TEST(FieldRootQuery, WhereTheMarkersAreFound) {
    struct {
        std::vector<const char16_t*> Paras;
        // Inclusive item range of the repeated part, counted after the markers have been removed.
        // An empty part is told by Last being less than First, as in 0 and -1.
        int First, Last;
        const char* Shape;  // after the markers are removed
    } Cases[] = {
        {{u"h", u"{$Header}", u"b", u"{$FOOTER}", u"f"}, 1, 1, "h|b|f"},
        {{u"h", u"{$header} title", u"b"}, 1, 1, "h|b"},            // the item goes, title included
        {{u"x {$header}", u"b"}, 0, 1, "x {$header}|b"},            // text before it: no marker
        {{u"{$footer}", u"{$header}", u"b"}, 1, 1, "{$footer}|b"},  // a footer above the header
        {{u"{$header}", u"{$footer}"}, 0, -1, ""},                  // nothing between them
        {{u"a", u"b"}, 0, 1, "a|b"},
    };
    for (const auto& C : Cases) {
        TTestDoc D;
        for (const char16_t* P : C.Paras) D.Para({P});
        // Neither variable can keep -2 in a correct result, so an output left unset makes the test
        // fail.
        int First = -2, Last = -2;
        GetRepeatedPart(D.Control, First, Last);
        EXPECT_EQ(First, C.First) << C.Shape;
        EXPECT_EQ(Last, C.Last) << C.Shape;
        EXPECT_EQ(Shape(D.Data), C.Shape);
    }
    // A marker that shares its paragraph with other items is no marker either.
    TTestDoc D;
    // Two pieces make two items in one paragraph. The marker text is then kept in the document as
    // ordinary text.
    D.Para({u"{$header}", u"more"}).Para({u"b"});
    int First, Last;
    GetRepeatedPart(D.Control, First, Last);
    EXPECT_EQ(Shape(D.Data), "{$header}+more|b");
}

TEST(FieldRootQuery, ProgressOfKnownAndUnknownCounts) {
    TFieldsRun Known;
    Known.RootQuery(u"Q", Names({u"a", u"b", u"c", u"d"}));
    Known.Doc.Para({u"{Name}"});
    EXPECT_TRUE(Known.Run());
    // Step 0 is sent once at the start and step 2 once at the end. Step 1 is sent before the first
    // record and after each of the four, so the percentage rises by 100 / 4 = 25.
    EXPECT_EQ(Known.Progress,
              (std::vector<std::string>{"0:0", "1:0", "1:25", "1:50", "1:75", "1:100", "2:100"}));

    TFieldsRun Unknown;
    // Without a count no percentage can be worked out, so the records share a single event with -1
    // instead of one event each.
    Unknown.RootQuery(u"Q", Names({u"a", u"b", u"c"}, false));
    Unknown.Doc.Para({u"{Name}"});
    EXPECT_TRUE(Unknown.Run());
    EXPECT_EQ(Shape(Unknown.Doc.Data), "a|b|c");
    EXPECT_EQ(Unknown.Progress, (std::vector<std::string>{"0:0", "1:-1", "2:100"}));  // ends at 100
}

TEST(FieldRootQuery, AStopDuringTheRecordsDropsHeaderFooterAndTheEndScript) {
    TFieldsRun R;
    R.RootQuery(u"Q", Names({u"a", u"b", u"c", u"d"}));
    auto End = Script({u"set %ended = 1"});
    KLReportSetScript(R.Doc.Control, klrsOnEnd, End.get(), false);
    R.Doc.Para({u"Title"}).Para({u"{$header}"}).Para({u"row {Name}"}).Para({u"{$footer}"}).Para({u"end"});
    // Counting from zero, the events are "0:0", "1:0", "1:25" and "1:50". Index 3 therefore comes
    // when two of the four records are done.
    R.StopAtProgress = 3;  // the answer after the second record
    EXPECT_FALSE(R.Run());
    // The two finished rows stay, but the title and the end paragraph are left out together with
    // the markers.
    EXPECT_EQ(Shape(R.Doc.Data), "row a|row b");
    EXPECT_EQ(R.Progress.back(), "2:50");  // the finished report still goes out
    // The end script is the sole place that sets this variable, so its absence proves that the
    // script did not run.
    EXPECT_EQ(R.Generator.Variables().IndexOfName(u"ended"), -1);

    // A stop asked for by an error inside the footer is honoured as well.
    TFieldsRun F;
    F.RootQuery(u"Q", Names({u"a"}));
    F.Doc.Para({u"{$header}"}).Para({u"row {Name}"}).Para({u"{$footer}"}).Para({u"{Nope} {Name}"});
    KLReportSetScript(F.Doc.Control, klrsOnEnd, End.get(), false);
    // The first error is "{Nope}" in the footer, which is filled after the record. The stop thus
    // arrives when the rows are already complete, yet early enough to skip the end script.
    F.StopAt = 0;
    EXPECT_FALSE(F.Run());
    EXPECT_EQ(F.Generator.Variables().IndexOfName(u"ended"), -1);
}

TEST(FieldRootQuery, AStopFlagEndsEveryRunAtItsNextStep) {
    // Set before the run, with and without a root query: nothing is filled.
    for (bool Root : {false, true}) {
        TFieldsRun R;
        if (Root) R.RootQuery(u"Q", Names({u"a", u"b"}));
        // "{%nosuch}" would report an unknown variable if it were evaluated, so an empty list of
        // codes shows that the run ended before any field was filled.
        R.Doc.Para({u"{=1+1}"}).Para({u"{%nosuch}"});
        const std::atomic<bool> Stop{true};
        // The generator is given the address of the flag, not its value, so the flag has to live
        // as long as the run and may change while it is going on.
        R.Generator.SetStopFlag(&Stop);
        EXPECT_FALSE(R.Run()) << Root;
        EXPECT_EQ(R.Codes(), "") << Root;
    }
    // Set while the second record is applied: the third is never reached.
    TFieldsRun R;
    R.RootQuery(u"Q", Names({u"a", u"b", u"c"}));
    R.Doc.Para({u"row {Name}"}).Para({u"{=recno(0)}"});
    std::atomic<bool> Stop{false};
    R.Generator.SetStopFlag(&Stop);
    std::vector<int> Seen;
    R.Generator.OnProcessRecord = [&](TCustomKLReportGenerator*, const UnicodeString&,
                                      TKLRowGenerationCustomRule*, TKLReportTableCellData*,
                                      TKLReportGenerationSession*, int RecNo, TKLReportQueryProcessor*) {
        Seen.push_back(RecNo);
        // RecNo counts from zero, so 1 is the second record. The flag is raised inside its event,
        // and the next check ends the run before record 2 is announced.
        if (RecNo == 1) Stop = true;
    };
    EXPECT_FALSE(R.Run());
    EXPECT_EQ(Seen, (std::vector<int>{0, 1}));
}

TEST(FieldRootQuery, AQueryWithoutProcessorCountsAsOneWithoutRecords) {
    TFieldsRun R;
    // The provider has no table of this name and returns no processor. That is reported as error
    // 2, and the run goes on if the handler allows it.
    KLReportSetRootDataQuery(R.Doc.Control, u"missing", false);
    auto End = Script({u"set %ended = 1"});
    KLReportSetScript(R.Doc.Control, klrsOnEnd, End.get(), false);
    R.Doc.Para({u"Title"}).Para({u"{$header}"}).Para({u"row {Name}"}).Para({u"{$footer}"}).Para({u"{=1+1}"});
    EXPECT_TRUE(R.Run());
    // The repeated part disappears, as with an empty table, while the header and footer are still
    // filled: "{=1+1}" becomes 2. The end script runs too.
    EXPECT_EQ(Shape(R.Doc.Data), "Title|2");
    EXPECT_EQ(R.Codes(), "2");
    EXPECT_EQ(R.Generator.Variables().Values(u"ended"), u"1");

    TFieldsRun S;
    KLReportSetRootDataQuery(S.Doc.Control, u"missing", false);
    S.Doc.Para({u"{=1+1}"});
    // Here the handler refuses at the missing query itself, before any filling, so the document
    // keeps its code unchanged.
    S.StopAt = 0;
    EXPECT_FALSE(S.Run());
    EXPECT_EQ(Shape(S.Doc.Data), "{=1+1}");
}

}  // namespace

namespace {

TEST(FieldRootQuery, ListResetRestartsTheNumberingAtTheFirstRecord) {
    TFieldsRun R;
    R.RootQuery(u"Q", Names({u"a", u"b", u"c"}));
    // Marker() adds two items, the list marker and its text. The reset code writes nothing and
    // acts on the marker of its own paragraph.
    R.Doc.Marker(u"{$listreset}{Name}");
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "·+a|·+b|·+c");
    for (int Copy = 0; Copy < 3; ++Copy) {
        int ListNo, Level, StartFrom;
        bool UseStart;
        // Each copy takes two items, which puts the markers at 0, 2 and 4.
        ASSERT_TRUE(R.Doc.Data.GetListMarkerInfo(Copy * 2, ListNo, Level, StartFrom, UseStart));
        EXPECT_EQ(StartFrom, 1);
        // If later copies also used the start value, every row would be numbered 1. With it on the
        // first alone, the list counts on from there.
        EXPECT_EQ(UseStart, Copy == 0) << Copy;
    }
    EXPECT_EQ(R.Codes(), "");
}

}  // namespace

namespace {

TEST(FieldRootQuery, InAWorkerThread) {
    TFieldsRun R;
    R.RootQuery(u"Q", Names({u"a", u"b"}));
    // For record "a" the condition is false and the else branch writes the name; for "b" the first
    // branch writes a capital B. The code after the markers gives an error to be reported from the
    // worker.
    R.Doc.Para({u"{$header}"}).Para({u"{$if Name=\"b\"}B{$else}{Name}{$endif}"}).Para({u"{$footer}"});
    R.Doc.Para({u"{Nope}"});
    bool Generated = false, Result = false;
    R.Generator.OnGenerated = [&](TObject*, bool Res) {
        Generated = true;
        Result = Res;
    };
    // The second argument asks for a worker thread, so a true result means that the run was
    // started, not that it succeeded. The outcome arrives through OnGenerated.
    ASSERT_TRUE(R.Generator.Execute(R.Doc.Control, true));
    // The document and the captured flags belong to the run until this returns, so they are read
    // only afterwards.
    R.Generator.Wait();
    EXPECT_TRUE(Generated);
    EXPECT_TRUE(Result);
    EXPECT_EQ(Shape(R.Doc.Data), "a|B|Unknown field \"{Nope}\"");
    EXPECT_EQ(R.Codes(), "9");  // the error event came to this thread
}

}  // namespace

namespace {

// The scripts around each copy: before-record runs ahead of the record event and of the copy's field
// codes, after-record after them, and the end script after the header and footer.
TEST(FieldRootQuery, TheOrderOfTheScriptsAroundTheCopies) {
    TFieldsRun R;
    R.RootQuery(u"Q", Names({u"a", u"b"}));
    // Each script appends its own letter to %log, which makes the variable a record of the order:
    // s for start, b for before, a for after, e for end.
    auto Start = Script({u"set %log = \"s\""});
    auto Before = Script({u"set %log to %log + \"b\""});
    auto After = Script({u"set %log to %log + \"a\""});
    auto End = Script({u"set %log to %log + \"e\""});
    KLReportSetScript(R.Doc.Control, klrsOnStart, Start.get(), false);
    KLReportSetScript(R.Doc.Control, klrsBeforeRecord, Before.get(), false);
    KLReportSetScript(R.Doc.Control, klrsAfterRecord, After.get(), false);
    KLReportSetScript(R.Doc.Control, klrsOnEnd, End.get(), false);
    std::vector<std::string> AtEvent;
    R.Generator.OnProcessRecord = [&](TCustomKLReportGenerator* G, const UnicodeString&,
                                      TKLRowGenerationCustomRule*, TKLReportTableCellData*,
                                      TKLReportGenerationSession*, int, TKLReportQueryProcessor*) {
        AtEvent.push_back(UnicodeToUTF8(G->Variables().Values(u"log")));
    };
    R.Doc.Para({u"top {%log}"}).Para({u"{$header}"}).Para({u"{Name} {%log}"}).Para({u"{$footer}"});
    R.Doc.Para({u"bottom {%log}"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(R.Codes(), "");
    // The first event sees "s" plus "b". After-record then adds "a" and the next before-record
    // "b", so the second event sees "sbab".
    EXPECT_EQ(AtEvent, (std::vector<std::string>{"sb", "sbab"}));
    // Both rows show the same log as their events, because after-record has not run yet. The top
    // and bottom lines show "sbaba": they are filled after the last record but ahead of the end
    // script's "e".
    EXPECT_EQ(Shape(R.Doc.Data), "top sbaba|a sb|b sbab|bottom sbaba");
    EXPECT_EQ(R.Generator.Variables().Values(u"log"), u"sbabae");
}

}  // namespace
