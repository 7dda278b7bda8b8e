// klreport's commands end to end: dump, convert, and every way a run can fail to start.
#include <gtest/gtest.h>

#include <filesystem>

#include "KLCliErrors.h"
#include "KLCliProgress.h"
#include "KLCliTestSupport.h"
#include "QuillonVersion.h"

namespace {

// Runs klreport's commands through KLCliTestRun and checks the status, both output texts and the
// files left behind. Most tests make a scratch folder, write small inputs into it and pass their
// full paths as arguments; files made by one command often become the input of the next. The
// refusal tests are tables of arguments and message parts, and expect status 2 for each row. The
// last two tests call the error and progress formatting directly, without running a command.
bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

TEST(KLCliCommands, HelpAndBadArgumentsGiveTheirStatus) {
    TKLCliResult Help = KLCliTestRun({"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_TRUE(Contains(Help.Out, "klreport run TEMPLATE"));
    EXPECT_TRUE(Help.Err.empty());
    // The version comes from the build's one version number.
    TKLCliResult Version = KLCliTestRun({"--version"});
    EXPECT_EQ(Version.Status, 0);
    // The three pieces are joined at compile time, so the version macro has to be a string
    // literal.
    EXPECT_EQ(Version.Out, "klreport (Quillon) " QUILLON_VERSION_STRING "\n");

    TKLCliResult Bad = KLCliTestRun({"run", "a.md", "--frobnicate"});
    EXPECT_EQ(Bad.Status, 2);
    // The parser's message is wrapped in the program name and a help hint, and goes to the error
    // text only.
    EXPECT_EQ(Bad.Err, "klreport: unknown option --frobnicate (try klreport --help)\n");
    EXPECT_TRUE(Bad.Out.empty());
}

TEST(KLCliCommands, DumpAndConvertKeepTheStructure) {
    TKLCliScratch Dir;
    // The text has a heading, emphasis, a list and the characters & < >, so that the checks below
    // can tell escaping from plain output.
    const std::string Md = Dir.Write("note.md", "# Title\n\nSome *fine* text & <more>.\n\n- one\n- two\n");
    TKLCliResult FromMd = KLCliTestRun({"dump", Md});
    ASSERT_EQ(FromMd.Status, 0) << FromMd.Err;
    EXPECT_TRUE(Contains(FromMd.Out, "\"Title\""));

    // Markdown -> KLF -> the same structure; KLF -> KLF gives the same bytes.
    const std::string Klf = Dir.Path("note.klf");
    ASSERT_EQ(KLCliTestRun({"convert", Md, Klf}).Status, 0);
    // The dump of the Markdown file serves as the reference for the KLF versions of the same
    // document.
    EXPECT_EQ(KLCliTestRun({"dump", Klf}).Out, FromMd.Out);
    const std::string Again = Dir.Path("again.klf");
    ASSERT_EQ(KLCliTestRun({"convert", Klf, Again}).Status, 0);
    // Equal bytes need a load that loses nothing and a writer that gives the same output each
    // time.
    EXPECT_EQ(KLCliTestReadFile(Again), KLCliTestReadFile(Klf));
    // A name that says nothing: KLF is told by its content.
    const std::string NoExtension = Dir.Write("note", KLCliTestReadFile(Klf));
    EXPECT_EQ(KLCliTestRun({"dump", NoExtension}).Out, FromMd.Out);

    const std::string Html = Dir.Path("note.html");
    ASSERT_EQ(KLCliTestRun({"convert", Klf, Html}).Status, 0);
    EXPECT_TRUE(Contains(KLCliTestReadFile(Html), "&amp; &lt;more&gt;"));
    // The upper-case extension shows that the output format is chosen without regard to case.
    const std::string Rtf = Dir.Path("note.RTF");
    ASSERT_EQ(KLCliTestRun({"convert", Md, Rtf}).Status, 0);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test;
    // anything else gives npos.
    EXPECT_EQ(KLCliTestReadFile(Rtf).rfind("{\\rtf", 0), 0u);
    const std::string Txt = Dir.Path("note.txt");
    ASSERT_EQ(KLCliTestRun({"convert", Md, Txt}).Status, 0);
    // Plain text drops the emphasis marks but leaves & and < unescaped, unlike the HTML above.
    EXPECT_TRUE(Contains(KLCliTestReadFile(Txt), "Some fine text & <more>."));
    // DOCX and RTF written are read back.
    const std::string Docx = Dir.Path("note.docx");
    ASSERT_EQ(KLCliTestRun({"convert", Md, Docx}).Status, 0);
    // A DOCX file is a ZIP package, and those begin with "PK".
    EXPECT_EQ(KLCliTestReadFile(Docx).rfind("PK", 0), 0u);
    for (const std::string& Written : {Docx, Rtf, Html}) {
        TKLCliResult Back = KLCliTestRun({"dump", Written});
        EXPECT_EQ(Back.Status, 0) << Back.Err;
        EXPECT_TRUE(Contains(Back.Out, "\"Title\"")) << Back.Out;
    }
}

TEST(KLCliCommands, AFileThatCannotBeReadOrWrittenIsRefused) {
    TKLCliScratch Dir;
    const std::string Md = Dir.Write("a.md", "text\n");
    // The header announces 99 items, but only one line follows.
    const std::string BadKlf = Dir.Write("bad.klf", "KLF 1\noptions 0\nitems 99\n0 0 0 0 5 x\n");
    // Two groups are opened and only one is closed.
    const std::string Rtf = Dir.Write("a.rtf", "{\\rtf1 {hello}");
    const std::string Html = Dir.Write("a.html", "<html><body>hi</bo");
    // Starts with the ZIP signature, so the failure has to come from reading the package and not
    // from its first bytes.
    const std::string Docx = Dir.Write("a.docx", "PK\x03\x04 not really a package");
    struct TCase {
        std::vector<std::string> Args;
        // A std::string, since several messages are built from scratch paths known only at run
        // time.
        std::string Message;
    };
    // Building this table also writes in.pdf, so the file exists before its row is run.
    const TCase Cases[] = {
        {{"dump", Dir.Path("missing.klf")}, "cannot read " + Dir.Path("missing.klf") + ": no such file"},
        {{"run", Dir.Path("")}, "it is a directory"},
        {{"dump", BadKlf}, "cannot read " + BadKlf + ": malformed KLF document"},
        {{"run", BadKlf}, "cannot read " + BadKlf + ": malformed KLF document"},
        {{"dump", Rtf}, "cannot read " + Rtf + ": malformed RTF document"},
        {{"dump", Html}, "cannot read " + Html + ": malformed HTML document"},
        {{"run", Docx}, "cannot read " + Docx + ": malformed DOCX document"},
        {{"convert", Md, Dir.Path("b.md")}, "Markdown documents cannot be written"},
        {{"run", Md, "-o", Dir.Path("a.odt")}, "the extension names no format"},
        {{"dump", Dir.Write("in.pdf", "%PDF-1.5")}, "PDF files are written, not read"},
        {{"convert", Md, Dir.Path("no/such/folder/a.klf")},
         "cannot write " + Dir.Path("no/such/folder/a.klf")},
    };
    for (const TCase& C : Cases) {
        TKLCliResult R = KLCliTestRun(C.Args);
        EXPECT_EQ(R.Status, 2) << C.Message;
        EXPECT_TRUE(Contains(R.Err, C.Message)) << R.Err;
        EXPECT_EQ(R.Err.rfind("klreport: ", 0), 0u) << R.Err;
    }
    // A refused output format must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("a.odt")));
}

TEST(KLCliCommands, PrintsPdfAndOnePictureAPage) {
    TKLCliScratch Dir;
    std::string Long = "# Printed\n\n";
    // Enough paragraphs to fill several pages, which the picture count below relies on.
    for (int i = 0; i < 150; ++i) Long += "Paragraph " + std::to_string(i) + "\n\n";
    const std::string Md = Dir.Write("long.md", Long);
    const std::string Docx = Dir.Path("long.docx");
    ASSERT_EQ(KLCliTestRun({"convert", Md, Docx}).Status, 0);
    // DOCX to PDF, as a template engine's output is printed.
    const std::string Pdf = Dir.Path("long.pdf");
    TKLCliResult R = KLCliTestRun({"convert", Docx, Pdf});
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(KLCliTestReadFile(Pdf).rfind("%PDF-", 0), 0u);
    // PNG: NAME-1.png, NAME-2.png, ... and nothing under the name itself.
    R = KLCliTestRun({"convert", Md, Dir.Path("page.png")});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Counts upward from page-1.png and stops at the first gap, so a count of 3 proves that pages
    // 1 to 3 all exist.
    int Pages = 0;
    while (std::filesystem::exists(Dir.Path("page-" + std::to_string(Pages + 1) + ".png"))) ++Pages;
    // Only a lower bound, because the exact number depends on the layout.
    EXPECT_GE(Pages, 3);
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("page.png")));
    // The PNG signature has one non-text byte before the letters, hence the start at 1.
    EXPECT_EQ(KLCliTestReadFile(Dir.Path("page-1.png")).substr(1, 3), "PNG");
}

TEST(KLCliCommands, ADataBaseOrQueryThatCannotBeUsedStopsTheRun) {
    TKLCliScratch Dir;
    const std::string Md = Dir.Write("a.md", "text\n");
    const std::string Shop = Dir.Path("shop.sqlite");
    KLCliTestMakeShopDataBase(Shop);
    // The file exists, so this case gets past the missing-file check and must fail on its content.
    const std::string NotSQLite =
        Dir.Write("fake.sqlite", "this is no database, just some text that is long enough");
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // The query two begins with a harmless select, so looking at the first statement alone would
    // not be enough to refuse it. The attach case changes no table, yet it would bring in another
    // database file.
    const TCase Cases[] = {
        {{"run", Md, "--db", NotSQLite}, "cannot open database " + NotSQLite},
        {{"run", Md, "--db", Dir.Path("none.sqlite")},
         "cannot read " + Dir.Path("none.sqlite") + ": no such file"},
        {{"run", Md, "--query", "q=select 1"}, "--query needs a database"},
        {{"run", Md, "--db", Shop, "--query", "gone=delete from customers"}, "query gone is refused"},
        {{"run", Md, "--db", Shop, "--query", "two=select 1; delete from customers"}, "query two is refused"},
        {{"run", Md, "--db", Shop, "--query", "att=attach database 'x.db' as x"}, "query att is refused"},
    };
    for (const TCase& C : Cases) {
        TKLCliResult R = KLCliTestRun(C.Args);
        EXPECT_EQ(R.Status, 2) << C.Message;
        EXPECT_TRUE(Contains(R.Err, C.Message)) << R.Err;
        // Nothing reaches standard output, so a refused run cannot be mistaken for a short report.
        EXPECT_TRUE(R.Out.empty());
    }
    // Nothing was created or changed.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("none.sqlite")));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("x.db")));
    // Had either delete been carried out, the count would no longer be 40.
    EXPECT_EQ(KLCliTestCustomerCount(Shop), 40);
}

TEST(KLCliCommands, ErrorLinesNameTheCodeAndKeepTheirTextLiteral) {
    EXPECT_EQ(KLCliErrorCodeName(klrgeRuleInvalidRange), "klrgeRuleInvalidRange");
    EXPECT_EQ(KLCliErrorCodeName(klrgeInternalError), "klrgeInternalError");
    // A number without a known name is still reported, as the number itself.
    EXPECT_EQ(KLCliErrorCodeName(99), "error 99");
    // The field name holds %s and %d on purpose: it must be inserted as data and never be used as
    // a format.
    EXPECT_EQ(KLCliErrorLine(klrgeFieldUnknown, u"Nme %s %d", nullptr),
              "error klrgeFieldUnknown: Data field error: unknown field Nme %s %d");
    // A text without a place for the related text shows it as the place.
    EXPECT_EQ(KLCliErrorLine(klrgeRuleOverlaps, u"Orders", nullptr),
              "error klrgeRuleOverlaps: Row generation rule error: overlapping rows (at Orders)");
}

TEST(KLCliCommands, ProgressLines) {
    // The bar has 30 places: 50 percent gives 50 * 30 / 100 = 15 filled and 15 dots.
    EXPECT_EQ(TKLCliProgressBar::Line(klrpsApplying, 1, 50),
              "[###############...............]  50%  level 1");
    // The finished state shows a full bar whatever percentage comes with it, here 7.
    EXPECT_EQ(TKLCliProgressBar::Line(klrpsFinished, 2, 7), "[##############################] 100%  level 2");
    // A percentage of -1 means unknown: the bar is filled with "~" and a "?" replaces the number.
    EXPECT_EQ(TKLCliProgressBar::Line(klrpsApplying, 0, -1),
              "[~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~]    ?%  level 0");
    // Values above 100 are cut to 100; 250 would otherwise ask for 75 marks in a bar of 30.
    EXPECT_EQ(TKLCliProgressBar::Line(klrpsApplying, 0, 250),
              "[##############################] 100%  level 0");
}

}  // namespace
