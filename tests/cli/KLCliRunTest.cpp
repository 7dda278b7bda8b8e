// klreport run: what reaches standard output and error, and the exit status of a run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "KLCliTestSupport.h"

namespace {

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

TEST(KLCliRun, WithoutOutputTheReportGoesToStandardOutputAsText) {
    TKLCliScratch Dir;
    const std::string Txt = Dir.Write("hello.txt", "Hello {%Who}, {=2*21}.\r\nSecond\tline [{%Empty}]");
    TKLCliResult R =
        KLCliTestRun({"run", Txt, "--var", "Who=nobody", "--var", "Empty=", "--var", "Who=a % b {x}"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err, "");
    // Values are inserted as they are, the last setting of a name wins, an empty value is a value;
    // line ends become LF and the text ends with one.
    EXPECT_EQ(R.Out, "Hello a % b {x}, 42.\nSecond\tline []\n");
}

TEST(KLCliRun, ErrorsOfTheRunAreListedAndTheReportIsStillWritten) {
    TKLCliScratch Dir;
    const std::string Shop = Dir.Path("shop.sqlite");
    KLCliTestMakeShopDataBase(Shop);
    const std::string Md = Dir.Write("bad.md", "{Name}: {Nosuch} {$frobnicate}\n");
    const std::string Out = Dir.Path("out.txt");
    TKLCliResult R =
        KLCliTestRun({"run", Md, "--db", Shop, "--root-query", "customers, CustNo=2", "-o", Out});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Out.empty());
    EXPECT_TRUE(Contains(R.Err, "klreport: error klrgeFieldUnknown: Data field error: unknown field Nosuch"))
        << R.Err;
    EXPECT_TRUE(
        Contains(R.Err, "klreport: error klrgeCommandUnknown: Command error: unknown command frobnicate"))
        << R.Err;
    const std::string Report = KLCliTestReadFile(Out);
    EXPECT_EQ(Report.rfind("Boris Ost: ", 0), 0u) << Report;

    // A root query that no processor answers is an error of the run, not of the start; the text of a
    // query never becomes SQL.
    for (const char* Query : {"no_such_table", "DELETE FROM customers", "customers; DROP TABLE customers"}) {
        TKLCliResult NoTable = KLCliTestRun({"run", Md, "--db", Shop, "--root-query", Query});
        EXPECT_EQ(NoTable.Status, 1) << Query;
        EXPECT_TRUE(Contains(NoTable.Err, "klrgeNoQueryProcessor")) << NoTable.Err;
    }
    // A misspelt name is named, with what the database has.
    for (const char* Query : {"custmers", "custmers, CustNo=2"}) {
        TKLCliResult Misspelt = KLCliTestRun({"run", Md, "--db", Shop, "--root-query", Query});
        EXPECT_TRUE(Contains(Misspelt.Err, "; nothing is named custmers; the database has ")) << Misspelt.Err;
        EXPECT_TRUE(Contains(Misspelt.Err, "customers, ")) << Misspelt.Err;
    }
    EXPECT_EQ(KLCliTestCustomerCount(Shop), 40);
}

TEST(KLCliRun, AStoppedRunWritesNothing) {
    TKLCliScratch Dir;
    const std::string Shop = Dir.Path("shop.sqlite");
    KLCliTestMakeShopDataBase(Shop);
    const std::string Md = Dir.Write("a.md", "{Name}\n");
    const std::atomic<bool> Stop{true};
    for (const char* Mode : {"--quiet", "--threaded"}) {
        const std::string Out = Dir.Path(std::string("out") + Mode + ".html");
        TKLCliResult R =
            KLCliTestRun({"run", Md, "--db", Shop, "--root-query", "customers", Mode, "-o", Out}, &Stop);
        EXPECT_EQ(R.Status, 2) << Mode;
        EXPECT_TRUE(Contains(R.Err, "the report run was stopped")) << R.Err;
        EXPECT_FALSE(std::filesystem::exists(Out));
    }
}

}  // namespace

namespace {

// The program itself: the library starts, and the exit status reaches the shell.
int RunProgram(const std::string& Arguments) {
    const std::string Command = std::string(KL_KLREPORT_BINARY) + " " + Arguments + " >/dev/null 2>&1";
    const int Raw = std::system(Command.c_str());
    return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
}

TEST(KLCliProgram, ExitStatusReachesTheShell) {
    TKLCliScratch Dir;
    const std::string Bad = Dir.Write("bad.klf", "KLF 1\nitems 3\n");
    const std::string Good = Dir.Write("good.md", "plain {=1+1}\n");
    EXPECT_EQ(RunProgram("--help"), 0);
    EXPECT_EQ(RunProgram("run '" + Good + "'"), 0);
    EXPECT_EQ(RunProgram("run '" + Good + "' --var"), 2);
    EXPECT_EQ(RunProgram("run '" + Bad + "'"), 2);
    EXPECT_EQ(RunProgram("dump '" + Dir.Path("missing.md") + "'"), 2);
}

}  // namespace
