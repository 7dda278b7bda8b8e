// klreport's outputs: written whole or not at all, never over the database, pictures beside the page,
// write errors reported; and an interrupt that stops every run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KLCliTestSupport.h"

namespace {

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

// The exit status of a shell command line.
int Shell(const std::string& Command) {
    const int Raw = std::system(Command.c_str());
    return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
}

std::string Quoted(const std::string& Text) {
    return "'" + Text + "'";
}

TEST(KLCliOutput, AFailedWriteLeavesTheOldFileAndNoLeftovers) {
    TKLCliScratch Dir;
    std::string Big = "Start\n";
    for (int I = 0; I < 4000; ++I) Big += "A line of the template that makes the output big enough.\n";
    const std::string Txt = Dir.Write("big.txt", Big);
    const std::string Klreport = std::string(KL_KLREPORT_BINARY);
    // A file size limit of 4 KB stands for a full disk: the write fails part way, also for a page that
    // is written as it is made.
    for (const char* Name : {"out.txt", "out.html"}) {
        SCOPED_TRACE(Name);
        const std::string Out = Dir.Write(Name, "the old report\n");
        EXPECT_EQ(Shell("ulimit -f 4; trap '' XFSZ; " + Klreport + " run " + Quoted(Txt) + " -o " +
                        Quoted(Out) + " 2>/dev/null"),
                  2);
        EXPECT_EQ(KLCliTestReadFile(Out), "the old report\n");
        int Files = 0;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path(""))) Files += Entry.exists();
        EXPECT_EQ(Files, 2);  // the template and the old report, nothing half written
        std::filesystem::remove(Out);
    }
    const std::string Out = Dir.Write("out.txt", "the old report\n");
    // Standard output on a full device is a failure too, for a report and for a dump.
    EXPECT_EQ(Shell(Klreport + " run " + Quoted(Txt) + " >/dev/full 2>/dev/null"), 2);
    EXPECT_EQ(Shell(Klreport + " dump " + Quoted(Txt) + " >/dev/full 2>/dev/null"), 2);
    // A whole write replaces the file, through a link too (the link stays a link).
    const std::string Link = Dir.Path("link.txt");
    std::filesystem::create_symlink(Out, Link);
    ASSERT_EQ(KLCliTestRun({"run", Dir.Write("small.txt", "new {=1+1}"), "-o", Link}).Status, 0);
    EXPECT_EQ(KLCliTestReadFile(Out), "new 2");
    EXPECT_TRUE(std::filesystem::is_symlink(Link));
}

TEST(KLCliOutput, TheDataBaseIsNeverAnOutput) {
    TKLCliScratch Dir;
    const std::string Shop = Dir.Path("shop.txt");
    KLCliTestMakeShopDataBase(Shop);
    const std::string Md = Dir.Write("a.md", "{=1}\n");
    const std::string Link = Dir.Path("report.klf");
    std::filesystem::create_symlink(Shop, Link);
    const std::string HardLink = Dir.Path("hard.html");
    std::filesystem::create_hard_link(Shop, HardLink);
    for (const std::string& Output : {Shop, Link, HardLink, Dir.Path("./shop.txt")}) {
        TKLCliResult R = KLCliTestRun({"run", Md, "--db", Shop, "-o", Output});
        EXPECT_EQ(R.Status, 2) << Output;
        EXPECT_TRUE(Contains(R.Err, "cannot write " + Output + ": it is the database " + Shop)) << R.Err;
    }
    EXPECT_EQ(KLCliTestCustomerCount(Shop), 40);
}

TEST(KLCliOutput, HTMLPicturesAreLinkedFromThePage) {
    TKLCliScratch Dir;
    const std::string Html = Dir.Write("in.html",
                                       "<p>pic <img width=\"4\" height=\"4\" "
                                       "src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD9"
                                       "1JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==\"></p>");
    std::filesystem::create_directories(Dir.Path("sub"));
    ASSERT_EQ(KLCliTestRun({"run", Html, "-o", Dir.Path("sub/page.html")}).Status, 0);
    const std::string Page = KLCliTestReadFile(Dir.Path("sub/page.html"));
    EXPECT_TRUE(Contains(Page, "src=\"page_img1.png\"")) << Page;
    EXPECT_TRUE(std::filesystem::exists(Dir.Path("sub/page_img1.png")));
    EXPECT_EQ(KLCliTestReadFile(Dir.Path("sub/page_img1.png")).rfind("\x89PNG", 0), 0u);

    // A picture that cannot be written (a folder has its name) fails the run, and the page written
    // before stays as it was.
    std::filesystem::create_directories(Dir.Path("sub/other_img1.png"));
    const std::string Other = Dir.Write("sub/other.html", "the old page");
    TKLCliResult R = KLCliTestRun({"run", Html, "-o", Other});
    EXPECT_EQ(R.Status, 2);
    EXPECT_TRUE(Contains(R.Err, "cannot write")) << R.Err;
    EXPECT_EQ(KLCliTestReadFile(Other), "the old page");
}

TEST(KLCliOutput, AnInterruptStopsARunWithoutARootQuery) {
    TKLCliScratch Dir;
    const std::string Md = Dir.Write("a.md", "{=1+1} {%Who}\n");
    const std::atomic<bool> Stop{true};
    const std::string Out = Dir.Path("out.klf");
    TKLCliResult R = KLCliTestRun({"run", Md, "--var", "Who=x", "-o", Out}, &Stop);
    EXPECT_EQ(R.Status, 2);
    EXPECT_TRUE(Contains(R.Err, "the report run was stopped")) << R.Err;
    EXPECT_FALSE(std::filesystem::exists(Out));
    EXPECT_EQ(KLCliTestRun({"convert", Md, Out}, &Stop).Status, 2);
    EXPECT_FALSE(std::filesystem::exists(Out));
}

// The seconds of processor time a process has used; -1 once it is gone.
double ProcessorSeconds(pid_t Pid) {
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Field;
    for (int I = 0; I < 14 && Stat >> Field; ++I) {
    }
    return Stat ? std::stod(Field) / double(sysconf(_SC_CLK_TCK)) : -1;
}

TEST(KLCliOutput, TerminationStopsAnEndlessQuery) {
    TKLCliScratch Dir;
    const std::string Shop = Dir.Path("shop.sqlite");
    KLCliTestMakeShopDataBase(Shop);
    const std::string Md = Dir.Write("a.md", "{x}\n");
    const std::string Out = Dir.Path("out.klf");
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        freopen("/dev/null", "w", stderr);
        execl(KL_KLREPORT_BINARY, "klreport", "run", Md.c_str(), "--db", Shop.c_str(), "--query",
              "n=WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n",
              "--root-query", "n", "-o", Out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once it has worked for a while it is inside the query (no wait in the test decides the outcome).
    for (int I = 0; I < 2000000 && ProcessorSeconds(Child) >= 0 && ProcessorSeconds(Child) < 1.0; ++I)
        usleep(1000);
    kill(Child, SIGTERM);
    int Raw = 0;
    ASSERT_EQ(waitpid(Child, &Raw, 0), Child);
    ASSERT_TRUE(WIFEXITED(Raw)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(Raw), 2);
    EXPECT_FALSE(std::filesystem::exists(Out));
}

}  // namespace
