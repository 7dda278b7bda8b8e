// What klreport warns about in a template (field codes split over differently formatted text, report
// tables written to a format that cannot hold their rules), and --page-breaks.
#include <gtest/gtest.h>

#include "KLCliTestSupport.h"
#include "KLCliWarnings.h"
#include "KLReportTable.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLRTFReader.h"

namespace {
bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}
}  // namespace

// A code whose halves differ in formatting is named once, with the place where the formatting changes;
// codes of one formatting, escaped braces and text without codes give no warning.
TEST(KLCliWarnings, SplitCodesAreNamed) {
    struct TCase {
        const char* Rtf;
        std::vector<std::string> Warned;
    } Cases[] = {
        {"{\\rtf1 {\\b \\{Na}{me\\} and \\{Ok\\}}\\par}", {"\"{Na|me}\""}},
        {"{\\rtf1 {\\b \\{\\{Na}{me\\} \\{Ok\\}}\\par}", {}},
        {"{\\rtf1 {\\b Dear \\{Fir}{st\\} \\{La}{\\b st\\}}\\par}", {"\"{Fir|st}\"", "\"{La|st}\""}},
        {"{\\rtf1 \\trowd\\cellx2000\\pard\\intbl{\\i \\{A}{\\}}\\cell\\row\\pard\\par}", {"\"{A|}\""}},
        {"{\\rtf1 {\\b \\{Open}{ never closed}\\par}", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Rtf);
        TCustomKalamos Control(nullptr);
        KLLoadRTF(Control.GetKLData(), C.Rtf);
        std::vector<std::string> Lines = KLCliSplitCodeWarnings(Control.GetKLData());
        ASSERT_EQ(Lines.size(), C.Warned.size());
        for (size_t I = 0; I < Lines.size(); ++I) EXPECT_TRUE(Contains(Lines[I], C.Warned[I])) << Lines[I];
    }
}

TEST(KLCliWarnings, RunAndConvertWarnAndPageBreaksSeparateCopies) {
    TKLCliScratch Dir;
    const std::string Rtf = Dir.Write("t.rtf", "{\\rtf1 {\\b Hello \\{%Wh}{o\\}} {\\{%Who\\}}\\par}");
    TKLCliResult R = KLCliTestRun({"run", Rtf, "--var", "Who=you"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err,
              "klreport: warning: the field code \"{%Wh|o}\" spans differently formatted text (the | marks "
              "where the formatting changes); it stays text: give the whole code one formatting\n");
    EXPECT_EQ(R.Out, "Hello {%Who} you\n");

    // A template with a report table converted to a format that keeps only its text.
    TCustomKalamos Control(nullptr);
    auto Table = std::make_unique<TKLReportTableItemInfo>(1, 1, &Control.GetKLData());
    Control.GetKLData().InsertItemAt(0, std::move(Table));
    const std::string Klf = Dir.Write("t.klf", Control.GetKLData().SaveKLFToString());
    for (const char* Ext : {"html", "docx", "rtf", "klf"}) {
        TKLCliResult C = KLCliTestRun({"convert", Klf, Dir.Path(std::string("out.") + Ext)});
        EXPECT_EQ(C.Status, 0) << C.Err;
        EXPECT_EQ(Contains(C.Err,
                           "keeps the text of the template's 1 report table but not their rules, queries and "
                           "settings; save as .klf to keep them"),
                  std::string(Ext) != "klf")
            << Ext << ": " << C.Err;
    }

    // Two copies of a letter: on pages of their own with --page-breaks.
    const std::string Md = Dir.Write("letter.md", "Dear {Name},\n\nthank you.");
    KLCliTestMakeShopDataBase(Dir.Path("shop.sqlite"));
    for (bool Breaks : {false, true}) {
        std::vector<std::string> Args = {
            "run",          Md,
            "--db",         Dir.Path("shop.sqlite"),
            "--query",      "two=SELECT Name FROM customers ORDER BY CustNo LIMIT 2",
            "--root-query", "two",
            "-o",           Dir.Path("letters.rtf")};
        if (Breaks) Args.push_back("--page-breaks");
        TKLCliResult L = KLCliTestRun(Args);
        ASSERT_EQ(L.Status, 0) << L.Err;
        std::string Out = KLCliTestReadFile(Dir.Path("letters.rtf"));
        EXPECT_EQ(Contains(Out, "\\pagebb"), Breaks) << Out;
    }
}
