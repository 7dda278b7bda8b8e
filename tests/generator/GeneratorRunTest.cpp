// The report run: results and OnGenerated, what the run changes and puts back in the document, the
// threaded run with its events, texts, variables, progress steps and the routes of data queries.
#include <gtest/gtest.h>

#include "rtl/KLComponentStream.h"
#include "rtl/KLStreams.h"
#include "rtl/KLThreads.h"
#include "KLReportDateTimeQueryProcessor.h"
#include "KLReportDocObject.h"
#include "KLReportMemDataProvider.h"
#include "GeneratorTestSupport.h"

namespace {

// The error recorder and the memory provider are attached before each test, and the variable
// "Company" gives the documents a code that can be filled without any query.
struct GeneratorRun : ::testing::Test {
    TTestHandlers Handlers;
    TTestGenerator Gen{Handlers};
    TMemProvider Provider;
    TRecorder Rec;

    void SetUp() override {
        Rec.Attach(Gen);
        Gen.SetDataProvider(&Provider);
        Gen.Variables().Add(u"Company=ACME");
    }
};

TEST_F(GeneratorRun, SynchronousRunCallsOnGeneratedOnceBeforeReturningAndRefusesExecuteInside) {
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"Report for {%Company}", u"no codes"});
    std::vector<bool> Results;
    // Starts as the opposite of what is expected, so the false seen later must come from the
    // refused inner call.
    bool Inner = true;
    Gen.OnGenerated = [&](TObject*, bool Res) {
        Results.push_back(Res);
        // The run still counts as going while its final event is handled, so a second run on the
        // same generator is refused instead of being nested.
        Inner = Gen.Execute(Doc, false);
        Gen.Wait();  // from inside the run: returns at once
    };
    EXPECT_TRUE(Gen.Execute(Doc, false));
    EXPECT_EQ(Results, std::vector<bool>{true});
    EXPECT_FALSE(Inner);
    EXPECT_FALSE(Gen.Generating());
    EXPECT_EQ(AllText(Doc), "Report for ACME\r\nno codes");
}

// What the run changes in an editor's document, and that it is put back after success, a stop by a
// handler and an exception from a handler.
TEST_F(GeneratorRun, DocumentOptionsUndoAndMarkersAreRestoredWhateverWayTheRunEnds) {
    // The same document setup is taken through each way a run can end, because putting the
    // settings back must not depend on reaching the normal end.
    enum TEnd { Success, Stopped, Raised };
    for (TEnd End : {Success, Stopped, Raised}) {
        SCOPED_TRACE(int(End));
        TCustomKalamosEdit Editor(nullptr);
        Editor.SetUndoLimit(25);
        ASSERT_TRUE(Editor.InsertTextW(u"before {x} after {y}"));
        // Gives the editor something to undo, so that the empty undo list after the run is a real
        // change.
        ASSERT_GT(Editor.UndoCount(), 0);
        TCustomKLData& Data = Editor.GetKLData();
        const uint32_t Options = Data.GetRootProperties().KLFOptions;
        // At least one of these option bits must be set beforehand; otherwise seeing them cleared
        // during the run would prove nothing.
        ASSERT_NE(Options & 0x3A00, 0u);
        bool SeenDuringRun = false;
        Rec.Errors.clear();
        Gen.Steps.InsertDataField = [&](TKLReportRun G, TCustomKLData*, int&, int&, const UnicodeString& Code,
                                        TKLReportGenerationSession& Session, UnicodeString&, bool&) -> bool {
            // The state is sampled from inside a step, the only moment when the temporary settings
            // are visible: undo limit -1, markers locked, the option bits off and a calculator in
            // place.
            SeenDuringRun = Editor.GetUndoLimit() == -1 && Data.MarkersLocked() &&
                            (Data.GetRootProperties().KLFOptions & 0x3A00) == 0 && G.Calculator() != nullptr;
            if (End == Raised) throw EKalamosError(u"processor failed");
            // ShowError returns whether the run may continue, and the step passes that on. With
            // the recorder stopping at the first error it is false, which ends the run.
            if (End == Stopped) return G.ShowError(klrgeFieldUnknown, &Session, Code);
            return true;
        };
        Rec.StopAtError = End == Stopped ? 1 : 0;
        const bool Res = Gen.Execute(Editor, false);
        EXPECT_TRUE(SeenDuringRun);
        EXPECT_EQ(Res, End == Success);
        EXPECT_EQ(Data.GetRootProperties().KLFOptions, Options);
        EXPECT_EQ(Editor.GetUndoLimit(), 25);
        // The limit comes back but the recorded steps do not: the undo list is empty after a run,
        // however it ended.
        EXPECT_EQ(Editor.UndoCount(), 0);
        EXPECT_FALSE(Data.MarkersLocked());
        // The calculator exists only for the length of a run.
        EXPECT_EQ(TKLReportRun(Gen).Calculator(), nullptr);
        EXPECT_FALSE(Gen.Generating());
        if (End == Raised) {
            ASSERT_EQ(Rec.Errors.size(), 1u);
            // An exception thrown by a step does not leave Execute; it is turned into an internal
            // error whose text is the exception's message.
            EXPECT_EQ(Rec.Errors[0].Code, klrgeInternalError);
            EXPECT_EQ(Rec.Errors[0].Text, u"processor failed");
        }
        if (End == Stopped) {
            EXPECT_EQ(AllText(Editor), "before  after {y}");  // the stop leaves the rest
        }
    }
}

TEST_F(GeneratorRun, AnErrorHandlerThatRaisesInTurnStillEndsTheRunCleanly) {
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{x}"});
    Gen.Steps.InsertDataField = [](TKLReportRun, TCustomKLData*, int&, int&, const UnicodeString&,
                                   TKLReportGenerationSession&, UnicodeString&,
                                   bool&) -> bool { throw EKalamosError(u"a"); };
    // The error raised by the step is reported here, and reporting it fails as well. Neither
    // exception may reach the caller of Execute.
    Gen.OnError = [](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString&, TObject*,
                     bool&) { throw EKalamosError(u"handler"); };
    int Generated = 0;
    // Counts before it throws, so the number of calls is right although the handler never returns
    // normally.
    Gen.OnGenerated = [&](TObject*, bool) {
        ++Generated;
        throw EKalamosError(u"also here");
    };
    EXPECT_FALSE(Gen.Execute(Doc, false));
    EXPECT_EQ(Generated, 1);
    // If the flag stayed set after the exceptions, each later Execute would be refused.
    EXPECT_FALSE(Gen.Generating());
    // The second run needs a code that reaches the throwing step, so it gets a document of its
    // own.
    TCustomKalamos Again(nullptr);
    FillDoc(Again, {u"{x}"});
    EXPECT_FALSE(Gen.Execute(Again, false));  // a new run starts (and fails the same way)
    EXPECT_EQ(Generated, 2);
}

// A code whose step reports an error and lets the run go on is dropped; the codes after it are filled.
TEST_F(GeneratorRun, ACodeItsStepCannotTakeIsReportedAndTheRunGoesOn) {
    // Replaces the command step by one that reports the code as unsupported and lets the run
    // continue.
    Gen.Steps.InsertCommandField = UnsupportedStep();
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"a{$if x}b{%Company}"});
    // The result tells whether the run went through to its end, not whether it was free of errors.
    EXPECT_TRUE(Gen.Execute(Doc, false));
    // The rejected code leaves nothing behind, and the variable after it is still filled: "a", "b"
    // and "ACME".
    EXPECT_EQ(AllText(Doc), "abACME");
    ASSERT_EQ(Rec.Errors.size(), 1u);
    EXPECT_EQ(Rec.Errors[0].Code, klrgeFieldUnsupportedType);
    // The error carries the code without its braces.
    EXPECT_EQ(Rec.Errors[0].Text, u"$if x");
}

TEST_F(GeneratorRun, ThreadedRunHandsErrorsToTheMainThreadUnlessNotSynchronized) {
    for (bool Synchronized : {true, false}) {
        SCOPED_TRACE(Synchronized);
        Rec.Errors.clear();
        Handlers.Threads.clear();
        // The mask selects which events are handed to the main thread; 0 leaves the error event on
        // the worker that raised it.
        Gen.SynchronizedEvents = Synchronized ? KLReportEventIds(klrgeOnError) : 0;
        TCustomKalamos Doc(nullptr);
        FillDoc(Doc, {u"{missing}"});  // no level: an unknown-rule error from the worker
        std::thread::id GeneratedIn;
        int Generated = 0;
        bool Result = true;
        Gen.OnGenerated = [&](TObject*, bool Res) {
            GeneratedIn = std::this_thread::get_id();
            Result = Res;
            ++Generated;
        };
        // True means only that the worker was started; the outcome of a threaded run arrives
        // through OnGenerated.
        ASSERT_TRUE(Gen.Execute(Doc, true));
        EXPECT_FALSE(Gen.Execute(Doc, true));  // a run is going
        // The waiting thread has to serve the calls handed over by the worker, so the synchronized
        // error handler runs inside this call. The locals captured by reference must live until it
        // returns.
        Gen.Wait();
        EXPECT_EQ(Generated, 1);
        EXPECT_TRUE(Result);
        // The final event comes on the main thread in both rounds, also when the mask is 0.
        EXPECT_EQ(GeneratedIn, std::this_thread::get_id());
        ASSERT_EQ(Handlers.Threads.size(), 1u);
        // The step itself ran on another thread, so the fields really were filled by the worker.
        EXPECT_NE(Handlers.Threads[0], std::this_thread::get_id());
        ASSERT_EQ(Rec.Errors.size(), 1u);
        EXPECT_EQ(Rec.Errors[0].Code, klrgeFieldUnknownRule);
        // Compares the two facts directly: the error is recorded on this thread exactly when its
        // event is synchronized.
        EXPECT_EQ(Rec.Errors[0].Thread == std::this_thread::get_id(), Synchronized);
    }
}

TEST_F(GeneratorRun, ThreadedRunStoppedByASynchronizedHandlerEndsFalse) {
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{a}{b}"});
    // The stop is requested at the first error, which the code {a} causes because there is no
    // query level.
    Rec.StopAtError = 1;
    bool Result = true;
    Gen.OnGenerated = [&](TObject*, bool Res) { Result = Res; };
    ASSERT_TRUE(Gen.Execute(Doc, true));
    Gen.Wait();
    EXPECT_FALSE(Result);
    EXPECT_EQ(Rec.Errors.size(), 1u);
    // The code being handled was already taken out when the stop came, and the next one was never
    // touched.
    EXPECT_EQ(AllText(Doc), "{b}");
}

TEST_F(GeneratorRun, WaitingFromAHandlerOfAThreadedRunReturnsAtOnce) {
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{a}{b}"});
    int Waited = 0;
    Gen.OnError = [&](TCustomKLReportGenerator* Sender, TKLReportGeneratorError, const UnicodeString&,
                      TObject*, bool&) {
        // A handler that really waited here would wait for a run that cannot end before the
        // handler returns.
        Sender->Wait();
        ++Waited;
    };
    ASSERT_TRUE(Gen.Execute(Doc, true));
    Gen.Wait();
    // One call for each of the two codes: the run went on after the first handler returned.
    EXPECT_EQ(Waited, 2);
    EXPECT_FALSE(Gen.Generating());
}

TEST(GeneratorLifetime, FreeingTheGeneratorDuringAThreadedRunWaitsForOnGenerated) {
    TTestHandlers Handlers;
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{%v}"});
    // Declared outside the inner block because the event can arrive while the generator is being
    // destroyed, after the block's own code has finished.
    int Generated = 0;
    {
        TTestGenerator Gen(Handlers);
        Gen.OnGenerated = [&](TObject*, bool) { ++Generated; };
        ASSERT_TRUE(Gen.Execute(Doc, true));
    }
    EXPECT_EQ(Generated, 1);
    // The destructor let the worker finish its document instead of cutting it short.
    EXPECT_EQ(AllText(Doc), "[%:%v]");
}

TEST(GeneratorTexts, DefaultsStoringAndErrorTextPlaceholders) {
    TKLReportGeneratorTexts T;
    // A text counts as worth storing only when it differs from its default, so a new object stores
    // none.
    for (int I = 0; I < KLReportGeneratorTextCount; ++I) EXPECT_FALSE(T.StoreText(I)) << I;
    EXPECT_EQ(T.GetText(klrgtiInvalidFunctionResult), u"\u2013");
    EXPECT_EQ(T.GetText(klrgtiErrorInExpression), u"Error in expression");
    T.SetText(klrgtiTrue, u"yes");
    for (int I = 0; I < KLReportGeneratorTextCount; ++I) EXPECT_EQ(T.StoreText(I), I == klrgtiTrue) << I;
    // An index without a text gives an empty string instead of failing.
    EXPECT_EQ(T.GetText(99), u"");

    // This is a plain replacement and not a format string: the first %s becomes the code in
    // braces, while %d, a lone percent sign and any further %s stay. In "%%s" the first percent
    // sign is ordinary text, which gives "%{x}".
    struct {
        const char16_t* Text;
        const char16_t* Expected;
    } Cases[] = {
        {u"Unknown field \"%s\"", u"Unknown field \"{x}\""},
        {u"no placeholder", u"no placeholder"},
        {u"%d and %s and %s, 100%", u"%d and {x} and %s, 100%"},
        {u"%%s", u"%{x}"},
    };
    for (const auto& C : Cases) EXPECT_EQ(TCustomKLReportGenerator::GetErrorText(C.Text, u"x"), C.Expected);
}

TEST(GeneratorTexts, OnlyChangedTextsAndSettingsAreStreamedAndReadBack) {
    TKLReportGenerator Gen(nullptr);
    Gen.Texts().SetText(klrgtiFalse, u"nein");
    Gen.Variables().Add(u"a=1");
    TMemoryStream M;
    TWriter W(M);
    W.WriteObject(Gen);
    // The binary stream is turned into readable text, so that the presence and absence of single
    // properties can be searched for.
    const std::string Dump = UnicodeToUTF8(DumpComponentStream(M.Bytes()));
    EXPECT_NE(Dump.find("Texts.FalseText"), std::string::npos) << Dump;
    // A property left at its default must not appear in the stream; reading it back then relies on
    // the new object having the same default.
    EXPECT_EQ(Dump.find("Texts.TrueText"), std::string::npos) << Dump;
    EXPECT_EQ(Dump.find("ErrorColor"), std::string::npos) << Dump;

    TKLReportGenerator Copy(nullptr);
    // Writing left the position at the end, so reading has to start again from the beginning.
    M.SetPosition(0);
    TReader R(M);
    R.ReadProperties(Copy);
    EXPECT_EQ(Copy.Texts().GetText(klrgtiFalse), u"nein");
    EXPECT_EQ(Copy.Variables().Text(), Gen.Variables().Text());
}

TEST(GeneratorTexts, TheTruthRuleUsesTheRunsCopyOfTheTexts) {
    TTestHandlers Handlers;
    TTestGenerator Gen(Handlers);
    Gen.Texts().SetText(klrgtiTrue, u"Ja");
    bool V = false;
    // Outside a run the current texts are used, and the comparison ignores case: "JA" matches
    // "Ja".
    EXPECT_TRUE(Gen.EvaluateString(u"JA", V));
    EXPECT_TRUE(V);
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{='ja' & true}"});
    Gen.Steps.InsertExpressionField = [&](TKLReportRun G, TCustomKLData*, int&, int&, const UnicodeString&,
                                          TKLReportGenerationSession&, UnicodeString&, bool&) {
        Gen.Texts().SetText(klrgtiTrue, u"oui");  // changed meanwhile: the run keeps its own
        bool B = false;
        EXPECT_TRUE(G.Generator().EvaluateString(u"ja", B));
        // A false return means that the string is not recognised as a truth value at all; the
        // value itself would be in B.
        EXPECT_FALSE(G.Generator().EvaluateString(u"oui", B));
        return true;
    };
    EXPECT_TRUE(Gen.Execute(Doc, false));
    // After the run its copy is gone and the text set meanwhile takes effect.
    EXPECT_TRUE(Gen.EvaluateString(u"oui", V));
}

TEST(GeneratorVariables, SetVariablesMovesTheObjectsSoNoneIsOwnedTwice) {
    TKLReportGenerator Gen(nullptr);
    // The list owns its objects, and the generator's list will own them as well; an object left in
    // both would be freed twice.
    TStringList Source(true);
    auto* Obj = new TObject;
    Source.AddObject(u"a=1", Obj);
    Source.Add(u"b=2");
    Gen.SetVariables(Source);
    ASSERT_EQ(Gen.Variables().Count(), 2);
    EXPECT_EQ(Gen.Variables().Objects(0), Obj);
    // The object moved to the generator, but the strings were copied: the source keeps both of its
    // lines and only loses the pointer.
    EXPECT_EQ(Source.Objects(0), nullptr);
    EXPECT_EQ(Source.Strings(0), u"a=1");
    Gen.SetVariables(Gen.Variables());  // itself: nothing happens
    EXPECT_EQ(Gen.Variables().Count(), 2);
}

TEST(GeneratorProgress, StepItReportsTheShareDoneAfterEachRecordAndEveryThousandthUnknownOne) {
    TKLReportGenerator Gen(nullptr);
    std::vector<int> Seen;
    Gen.OnDataQueryProgress = [&](TCustomKLReportGenerator*, TKLRowGenerationCustomRule* Rule,
                                  TKLReportTableCellData*, TKLReportProgressStep Step, int Level, int Percent,
                                  bool&) {
        EXPECT_EQ(Rule, nullptr);
        EXPECT_EQ(Step, klrpsApplying);
        EXPECT_EQ(Level, 2);
        Seen.push_back(Percent);
    };
    // With 300 known records the percentage changes only at every third one, which gives 100
    // reports. For an unknown count there is no share to report, so 2500 records give three
    // reports of -1, one for the first record and one for each further thousand.
    struct {
        int64_t Count;
        bool Known;
        std::vector<int> Expected;
    } Cases[] = {
        {4, true, {25, 50, 75, 100}},
        {1, true, {100}},
        {300, true, {}},  // checked by count below
        {2500, false, {-1, -1, -1}},
    };
    for (auto& C : Cases) {
        Seen.clear();
        // Last and Counter carry the state from one call to the next and belong to the caller.
        // They start at zero for each series, or reports of the new one would be suppressed.
        int Last = 0, Counter = 0;
        // R is the index of the record just done, so the share is taken from R + 1: index 0 of 4
        // reports 25.
        for (int64_t R = 0; R < C.Count; ++R)
            ASSERT_TRUE(TKLReportRun(Gen).StepIt(nullptr, nullptr, 2, Last, Counter, R, C.Count, C.Known));
        if (C.Count == 300) {
            EXPECT_EQ(Seen.size(), 100u);
            EXPECT_EQ(Seen.back(), 100);
        } else {
            EXPECT_EQ(Seen, C.Expected) << C.Count;
        }
    }
}

// The route of a data query comes from the query as written: prefix, "field:", the provider.
TEST_F(GeneratorRun, DataQueriesReachTheirProcessorsByTheRouteWrittenInTheTemplate) {
    // The field "lines" holds a nested table whose only field is "n"; finding that field later
    // proves that the processor came from the field and not from the provider.
    Provider.Tables[u"orders"] =
        TMemTable{{u"id", u"lines"}, {{1, Variant()}}, true, {{1, TMemTable{{u"n"}, {{7}}}}}};
    Provider.Tables[u"x"] = TMemTable{{u"a"}, {}};
    // The value looks like a query with a prefix. It checks that the route is chosen before the
    // codes are filled.
    Gen.Variables().Add(u"evil=calendar:months");
    TCustomKalamos Doc(nullptr);
    TKLReportGenerationSession Session(Gen, Doc.GetKLData());
    Session.Push(Provider.CreateQueryProcessor(u"orders"), nullptr, nullptr, u"Orders");
    // Creating the level above went through the provider too, and that request must not be
    // counted.
    Provider.Queries.clear();

    // A known prefix is matched without regard to case. A blank before the colon means there is no
    // prefix, so the whole text goes to the provider, and an empty prefix is dropped, leaving "x".
    // An unknown prefix finds nothing and does not fall back to the provider, which also applies
    // to "C:". After "field:" the rule name is optional.
    struct {
        const char16_t* Query;
        const char* Kind;  // "calendar", "provider", "nested", "none"
        const char16_t* ProviderSaw;
    } Cases[] = {
        {u"calendar:months", "calendar", nullptr},
        {u"CALENDAR:months", "calendar", nullptr},
        {u"cal endar:x", "provider", u"cal endar:x"},
        {u":x", "provider", u"x"},
        {u"unknownprefix:x", "none", nullptr},
        {u"field:Orders:lines", "nested", nullptr},
        {u"FIELD:lines", "nested", nullptr},
        {u"{%evil}", "provider", u"calendar:months"},  // a value never picks a processor
        {u"C:\\data", "none", nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Query));
        Provider.Queries.clear();
        std::unique_ptr<TKLReportQueryProcessor> P;
        // True here means only that the run may go on; whether a processor was found is seen from
        // P.
        ASSERT_TRUE(TKLReportRun(Gen).CreateQueryProcessor(C.Query, Session, P));
        const std::string Kind = C.Kind;
        if (Kind == "calendar") {
            auto* Cal = dynamic_cast<TKLReportCalendarQueryProcessor*>(P.get());
            ASSERT_NE(Cal, nullptr);
            // The processor receives the query without its prefix.
            EXPECT_EQ(Cal->DataQuery(), u"months");
        } else if (Kind == "nested") {
            auto* M = dynamic_cast<TMemProcessor*>(P.get());
            ASSERT_NE(M, nullptr);
            EXPECT_EQ(M->T.Fields, std::vector<UnicodeString>{u"n"});
        } else if (Kind == "provider") {
            ASSERT_EQ(Provider.Queries.size(), 1u);
            EXPECT_EQ(Provider.Queries[0], C.ProviderSaw);
        } else {
            EXPECT_EQ(P, nullptr);
            EXPECT_TRUE(Provider.Queries.empty());
        }
    }

    // The event comes first, with the query as its codes made it; without a provider nothing is found.
    UnicodeString EventSaw;
    Gen.OnCreateQueryProcessor = [&](TCustomKLReportGenerator*, const UnicodeString& Q,
                                     std::unique_ptr<TKLReportQueryProcessor>& P) {
        // Receives the query after its codes are filled, as "xACME" below shows, unlike the choice
        // of the route, which uses the template.
        EventSaw = Q;
        if (Q == u"mine") P = std::make_unique<TMemProcessor>(TMemTable{});
    };
    std::unique_ptr<TKLReportQueryProcessor> P;
    EXPECT_TRUE(TKLReportRun(Gen).CreateQueryProcessor(u"mine", Session, P));
    EXPECT_NE(dynamic_cast<TMemProcessor*>(P.get()), nullptr);
    Gen.SetDataProvider(nullptr);
    EXPECT_TRUE(TKLReportRun(Gen).CreateQueryProcessor(u"x{%Company}", Session, P));
    EXPECT_EQ(EventSaw, u"xACME");
    // P still held the processor of the previous call, so a null pointer also shows that an old
    // result is not left in place.
    EXPECT_EQ(P, nullptr);
    Gen.OnCreateQueryProcessor = nullptr;

    // "field:" reports what it cannot find; a stopping handler makes the result false.
    Rec.Errors.clear();
    EXPECT_TRUE(TKLReportRun(Gen).CreateQueryProcessor(u"field:nosuch:lines", Session, P));
    EXPECT_TRUE(TKLReportRun(Gen).CreateQueryProcessor(u"field:nofield", Session, P));
    // Two errors are already recorded, so the stop falls on the next call.
    Rec.StopAtError = 3;
    EXPECT_FALSE(TKLReportRun(Gen).CreateQueryProcessor(u"field:nofield", Session, P));
    ASSERT_EQ(Rec.Errors.size(), 3u);
    // The two codes tell the cases apart: no level has the given rule name, or the level is there
    // but lacks the field.
    EXPECT_EQ(Rec.Errors[0].Code, klrgeFieldUnknownRule);
    EXPECT_EQ(Rec.Errors[1].Code, klrgeFieldUnknown);
}

// A value written inside a quoted text of a data query stays one quoted value: its quotes are doubled,
// so that a detail condition for a name like O'Brien still reads as that name.
TEST_F(GeneratorRun, ValuesInsideQuotedTextsOfADataQueryHaveTheirQuotesDoubled) {
    TCustomKalamos Doc(nullptr);
    TKLReportGenerationSession Session(Gen, Doc.GetKLData());
    // The text value contains a single quote and the number does not, so the cases can mix values
    // that need doubling with one that does not.
    Session.Push(std::make_unique<TMemProcessor>(TMemTable{{u"name", u"id"}, {{u"O'Brien", 7}}}), nullptr,
                 nullptr, u"");
    // Quoting is followed over the whole template, not judged for each code alone. In the last
    // case the first and fourth parts are quoted and get doubled quotes, the second is outside and
    // stays as it is, and the third is an escaped brace and no code.
    struct {
        const char16_t* Query;
        const char16_t* ProviderSaw;
    } Cases[] = {
        {u"customers, name='{name}'", u"customers, name='O''Brien'"},
        {u"customers, id={id}, name='{name}', x='it''s {name}'",
         u"customers, id=7, name='O''Brien', x='it''s O''Brien'"},
        {u"customers, name={name}", u"customers, name=O'Brien"},  // not quoted: written as it stands
        // Escaped braces and the query's own doubled quotes stay as they are.
        {u"customers, note='{{no code}' and it''s', id={id}",
         u"customers, note='{no code}' and it''s', id=7"},
        {u"'{name}' {name} '{{name}' '{name}'", u"'O''Brien' O'Brien '{name}' 'O''Brien'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Query));
        Provider.Queries.clear();
        std::unique_ptr<TKLReportQueryProcessor> P;
        ASSERT_TRUE(TKLReportRun(Gen).CreateQueryProcessor(C.Query, Session, P));
        ASSERT_EQ(Provider.Queries.size(), 1u);
        EXPECT_EQ(UnicodeToUTF8(Provider.Queries[0]), UnicodeToUTF8(C.ProviderSaw));
    }
    // The condition list then gives the name back as it is in the data.
    TKLList Conditions;
    // The condition part starts after the table name and its comma, hence the leading blank.
    ASSERT_TRUE(TKLReportDBMemDataProvider::ParseConditions(u" name='O''Brien'", Conditions));
    EXPECT_EQ(VarToUStr(static_cast<TKLReportCondition*>(Conditions.Items(0))->Value), u"O'Brien");
    // Strings other than data queries are filled as they stand.
    UnicodeString S = u"'{name}'";
    ASSERT_TRUE(ProcessString(TKLReportRun(Gen), S, Session));
    EXPECT_EQ(S, u"'O'Brien'");
}

TEST_F(GeneratorRun, ADataProviderThatIsFreedIsForgotten) {
    {
        // The provider dies at the end of this block while the generator lives on. If the
        // generator kept the pointer, the next query would go to a destroyed object.
        TMemProvider Temp;
        Gen.SetDataProvider(&Temp);
        EXPECT_EQ(Gen.DataProvider(), &Temp);
    }
    EXPECT_EQ(Gen.DataProvider(), nullptr);
}

TEST_F(GeneratorRun, ScriptsAndTheRootQueryGoToTheirHandlersAroundTheTraversal) {
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"{%Company}"});
    std::vector<std::string> Calls;
    // Both scripts arrive at this one step and are told apart by their first line.
    Gen.Steps.ExecuteScript = [&](TKLReportRun, const TStrings* Script, TKLReportGenerationSession&,
                                  bool& Ok) {
        Calls.push_back("script " + UnicodeToUTF8(Script->Strings(0)));
        Ok = true;
        return true;
    };
    KLReportSetScriptAsString(Doc, klrsOnStart, u"start", false);
    KLReportSetScriptAsString(Doc, klrsOnEnd, u"end", false);
    Gen.Steps.InsertVariableField = [&](TKLReportRun, TCustomKLData*, int&, int&, const UnicodeString&,
                                        TKLReportGenerationSession&, UnicodeString&, bool&) {
        Calls.push_back("field");
        return true;
    };
    EXPECT_TRUE(Gen.Execute(Doc, false));
    // The start script runs before the first code is filled and the end script after the last one.
    EXPECT_EQ(Calls, (std::vector<std::string>{"script start", "field", "script end"}));

    Calls.clear();
    KLReportSetRootDataQuery(Doc, u"orders", false);
    // With a root query the document is handed to this step. The false it returns becomes the
    // result of the run.
    Gen.Steps.ProcessMainDataQuery = [&](TKLReportRun, TCustomKalamos& Control, TKLReportGenerationSession&) {
        Calls.push_back("root " + UnicodeToUTF8(KLReportGetRootDataQuery(Control)));
        return false;
    };
    EXPECT_FALSE(Gen.Execute(Doc, false));
    // Both scripts are still set in the document, yet neither is called when the root query step
    // ends the run.
    EXPECT_EQ(Calls, std::vector<std::string>{"root orders"});
}

}  // namespace
