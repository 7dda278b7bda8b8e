// While a run fills the codes of a long paragraph, the rest of the paragraph is kept out of the
// document; every handler must still see the whole document. A class derived from the generator keeps
// every text in place, so it gives the document and the views to expect. Threaded runs hand the
// handler to the main thread (run under ThreadSanitizer with the "threads" label); a handler that runs
// another generator nests a second run on the same thread.
#include <gtest/gtest.h>

#include "kalamos/KLDump.h"
#include "GeneratorTestSupport.h"

namespace {

// Overrides nothing: a class of the application's, which keeps the texts in their items.
class TInPlaceGenerator : public TKLReportGenerator {
public:
    using TKLReportGenerator::TKLReportGenerator;
};

const std::vector<const char16_t*> Paragraphs = {
    u"{%One}{=1/0}{%Two}{=1/0} {%One}{=2 int \"[red]\"}{=1/0}{%One}{{}}",
    u"{=1/0}{%Two}{%Nope}z",
    u"{$if 1=1}{=1/0}a",
};

struct TResult {
    std::string Document;
    std::vector<std::string> Views;  // the document text at each error
    int Errors = 0;
};

// Runs the paragraphs; Nested: each error handler runs another generator over a document of its own.
// Views stays empty for a generator whose handlers do not read the document.
TResult RunParagraphs(TKLReportGenerator& Generator, bool Threaded, bool Nested) {
    TCustomKalamos Control(nullptr);
    for (const char16_t* P : Paragraphs) Control.GetKLData().AddNL(P, 0, 0);
    Generator.Variables().Add(u"One=x");
    Generator.Variables().Add(u"Two=a\r\nb");
    TResult Result;
    auto Handler = [&](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString&, TObject*,
                       bool& Proceed) {
        if (Generator.HandlersReadDocument) Result.Views.push_back(UnicodeToUTF8(Control.GetAllText()));
        ++Result.Errors;
        if (Nested) {
            TCustomKalamos Inner(nullptr);
            Inner.GetKLData().AddNL(u"{=1/0}{%Two}{=1/0}i", 0, 0);
            TKLReportGenerator Other(nullptr);
            Other.Variables().Add(u"Two=c\r\nd");
            int InnerErrors = 0;
            Other.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString&,
                                TObject*, bool& Go) {
                ++InnerErrors;
                Go = true;
            };
            EXPECT_TRUE(Other.Execute(Inner, false));
            EXPECT_EQ(InnerErrors, 2);
            EXPECT_EQ(AllText(Inner), "Error in expressionc\r\ndError in expressioni");
        }
        Proceed = true;
    };
    Generator.OnError = Handler;
    EXPECT_TRUE(Generator.Execute(Control, Threaded));
    if (Threaded) Generator.Wait();
    // The handler is the application's own again after the run.
    EXPECT_NE(Generator.OnError.target<decltype(Handler)>(), nullptr);
    Result.Document = KLDumpDocument(Control.GetKLData(), true);
    return Result;
}

TEST(WholeTextEvents, HandlersSeeTheWholeDocumentAtEachError) {
    TInPlaceGenerator Reference(nullptr);
    const TResult Expected = RunParagraphs(Reference, false, false);
    ASSERT_EQ(Expected.Views.size(), 7u);
    struct TCase {
        const char* Name;
        bool Threaded, Nested;
    };
    for (const TCase& C : {TCase{"in the caller's thread", false, false}, TCase{"threaded", true, false},
                           TCase{"with a run nested in the handler", false, true}}) {
        SCOPED_TRACE(C.Name);
        TKLReportGenerator Generator(nullptr);
        const TResult Actual = RunParagraphs(Generator, C.Threaded, C.Nested);
        EXPECT_EQ(Actual.Document, Expected.Document);
        EXPECT_EQ(Actual.Views, Expected.Views);
    }
}

TEST(WholeTextEvents, HandlersThatDoNotReadTheDocumentGetTheSameErrorsAndDocument) {
    TInPlaceGenerator Reference(nullptr);
    const TResult Expected = RunParagraphs(Reference, false, false);
    for (bool Threaded : {false, true}) {
        SCOPED_TRACE(Threaded ? "threaded" : "in the caller's thread");
        TKLReportGenerator Generator(nullptr);
        Generator.HandlersReadDocument = false;
        const TResult Actual = RunParagraphs(Generator, Threaded, false);
        EXPECT_EQ(Actual.Errors, Expected.Errors);
        EXPECT_EQ(Actual.Document, Expected.Document);
    }
}

}  // namespace
