// Whole templates with the library's own field kinds, commands and root records, over an in-memory
// provider, run synchronously and in a worker thread.
#include <gtest/gtest.h>

#include "KLReportDocObject.h"
#include "KLReportTable.h"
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

// A report table between paragraphs: its rule repeats the template row per record.
TEST_F(Template, AReportTableIsFilledByItsRuleBetweenOrdinaryParagraphs) {
    TCustomKalamos Doc(nullptr);
    TCustomKLData& Data = Doc.GetKLData();
    FillDoc(Doc, {u"Customers of {%Company}"});
    auto Table = std::make_unique<TKLReportTableItemInfo>(2, 2, &Data);
    const char16_t* Texts[2][2] = {{u"Name", u"Double"}, {u"{Name}", u"{=Amount*2}"}};
    for (int R = 0; R < 2; ++R)
        for (int C = 0; C < 2; ++C) {
            Table->GetCells(R, C)->Clear();
            Table->GetCells(R, C)->AddNL(Texts[R][C], 0, 0);
        }
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 1;
    Rule->DataQuery = u"customers";
    TKLReportTableItemInfo* T = Table.get();
    Data.AddItem(u"", std::move(Table));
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
