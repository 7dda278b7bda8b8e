// Two generators running at once, each in its worker thread, with errors and progress handed to the
// main thread. Run under ThreadSanitizer with the "threads" label.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

namespace {

TEST(GeneratorThreads, TwoGeneratorsRunAtOnceAndEachReportsToTheMainThread) {
    TTestSteps Steps;
    Steps.InsertDataField = UnsupportedStep();  // every data field: an error event
    struct TRun {
        TTestGenerator Gen;
        TCustomKalamos Doc{nullptr};
        int Errors = 0;
        int Generated = 0;
        bool Result = false;
        bool AllOnMain = true;
    } Runs[2];
    const std::thread::id Main = std::this_thread::get_id();
    for (int R = 0; R < 2; ++R) {
        TRun& Run = Runs[R];
        Run.Gen.Variables().Add(R == 0 ? u"v=first" : u"v=second");
        for (int I = 0; I < 50; ++I) FillDoc(Run.Doc, {u"{%v} {field}"});
        Run.Gen.OnError = [&Run, Main](TCustomKLReportGenerator*, TKLReportGeneratorError,
                                       const UnicodeString&, TObject*, bool&) {
            ++Run.Errors;
            Run.AllOnMain = Run.AllOnMain && std::this_thread::get_id() == Main;
        };
        Run.Gen.OnGenerated = [&Run](TObject*, bool Res) {
            Run.Result = Res;
            ++Run.Generated;
        };
    }
    // The variable step is shared; it only reads the session it is given.
    Steps.InsertVariableField = [](TKLReportRun, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                   const UnicodeString& Code, TKLReportGenerationSession& Session,
                                   UnicodeString& S, bool&) {
        UnicodeString Value;
        TObject* Obj = nullptr;
        Session.GetVariableValue(Code.substr(1), Value, Obj);
        PutValue(KLData, ItemNo, Pos, S, Value);
        return true;
    };
    for (TRun& Run : Runs) Run.Gen.Steps = Steps;
    ASSERT_TRUE(Runs[0].Gen.Execute(Runs[0].Doc, true));
    ASSERT_TRUE(Runs[1].Gen.Execute(Runs[1].Doc, true));
    Runs[0].Gen.Wait();
    Runs[1].Gen.Wait();
    for (int R = 0; R < 2; ++R) {
        SCOPED_TRACE(R);
        EXPECT_EQ(Runs[R].Generated, 1);
        EXPECT_TRUE(Runs[R].Result);
        EXPECT_EQ(Runs[R].Errors, 50);
        EXPECT_TRUE(Runs[R].AllOnMain);
        const UnicodeString Line = R == 0 ? u"first " : u"second ";
        EXPECT_EQ(Runs[R].Doc.GetKLData().GetItemTextW(49), Line);
    }
}

}  // namespace
