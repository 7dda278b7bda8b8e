// Whole templates with the library's own field kinds, commands and root records, over an in-memory
// provider, run synchronously and in a worker thread.
#include <gtest/gtest.h>

#include "KLReportDocObject.h"
#include "GeneratorTestSupport.h"

namespace {

// A header, one paragraph per customer, a footer; the closing brace of the template inside the
// expression code is doubled.
void FillTemplate(TCustomKalamos& Doc) {
    FillDoc(Doc, {u"Report for {%Company}", u"{$header}",
                  u"{Name}: {=Amount*2} of {=recno(0)}{$if Amount}!{$endif}", u"{$footer}",
                  u"lines {=query(\"lines\",\"{n}}\",\"+\")}"});
    KLReportSetRootDataQuery(Doc, u"customers", false);
}

struct Template : ::testing::Test {
    TKLReportGenerator Gen{nullptr};
    TMemProvider Provider;
    TRecorder Rec;

    void SetUp() override {
        Rec.Attach(Gen);
        Gen.SetDataProvider(&Provider);
        Gen.Variables().Add(u"Company=ACME");
        Provider.Tables[u"customers"] =
            TMemTable{{u"Name", u"Amount"}, {{u"Ann", 10}, {u"Bob", 2.5}, {u"Cy", 0}}};
        Provider.Tables[u"lines"] = TMemTable{{u"n"}, {{1}, {2}}};
    }
};

TEST_F(Template, ARootQueryTemplateIsFilledSynchronouslyAndInAThread) {
    const std::string Expected =
        "Report for ACME\r\nAnn: 20 of 1!\r\nBob: 5 of 2!\r\nCy: 0 of 3\r\nlines 1+2";
    TCustomKalamos Doc(nullptr);
    FillTemplate(Doc);
    EXPECT_TRUE(Gen.Execute(Doc, false));
    EXPECT_EQ(AllText(Doc), Expected);
    EXPECT_TRUE(Rec.Errors.empty()) << UnicodeToUTF8(Rec.Errors.empty() ? u"" : Rec.Errors[0].Text);
    EXPECT_EQ(Provider.Freed, 2);  // the root and the "query" processors belong to the run
    ASSERT_FALSE(Rec.Progress.empty());
    EXPECT_EQ(Rec.Progress.back().first, klrpsFinished);

    TCustomKalamos Threaded(nullptr);
    FillTemplate(Threaded);
    bool Result = false;
    Gen.OnGenerated = [&](TObject*, bool Res) { Result = Res; };
    ASSERT_TRUE(Gen.Execute(Threaded, true));
    Gen.Wait();
    EXPECT_TRUE(Result);
    EXPECT_EQ(AllText(Threaded), Expected);
}

TEST_F(Template, FieldErrorsAreWrittenInTheDocumentAndAStoppingHandlerEndsTheRun) {
    TCustomKalamos Plain(nullptr);
    FillDoc(Plain, {u"a {%nosuch} b {=1+} c"});
    EXPECT_TRUE(Gen.Execute(Plain, false));
    ASSERT_EQ(Rec.Errors.size(), 2u);
    EXPECT_EQ(Rec.Errors[0].Code, klrgeVariableUnknown);
    EXPECT_EQ(Rec.Errors[1].Code, klrExpressionParserError);
    EXPECT_NE(AllText(Plain).find("a Unknown variable \"{nosuch}\" b "), std::string::npos) << AllText(Plain);

    Rec.Errors.clear();
    Rec.StopAtError = 1;
    TCustomKalamos Stopped(nullptr);
    FillDoc(Stopped, {u"{%nosuch}", u"{%Company}"});
    EXPECT_FALSE(Gen.Execute(Stopped, false));
    EXPECT_EQ(Rec.Errors.size(), 1u);
    EXPECT_EQ(UnicodeToUTF8(Stopped.GetKLData().GetItemTextW(Stopped.GetKLData().ItemCount() - 1)),
              "{%Company}");
}

}  // namespace
