// klreport run --language: the run's texts in the language named, and the refusal of an unknown name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KLCliMain.h"
#include "KLReportErrors.h"

namespace {

// Each test calls KLCliMain in process with an argument list and two string streams, and
// RunKLReport packs the exit status and the captured streams into this struct. The fixture writes
// a scratch template before each test and removes it afterwards. The process-wide error texts are
// the state that runs share, so the first test compares them before and after a run.
struct TRun {
    int Status;
    std::string Out, Err;
};

TRun RunKLReport(const std::vector<std::string>& Args) {
    std::ostringstream Out, Err;
    const int Status = KLCliMain(Args, Out, Err, false, nullptr);
    return {Status, Out.str(), Err.str()};
}

// A template with a variable that the run does not set, written to a scratch file of its own.
class KLCliLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the file name, so two tests of this fixture never
        // write or remove each other's template.
        FTemplate = std::filesystem::temp_directory_path() /
                    (std::string("klreport-language-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a run opens the file.
        std::ofstream(FTemplate) << "a {%nosuch} b";
    }
    void TearDown() override { std::filesystem::remove(FTemplate); }
    std::string Template() const { return FTemplate.string(); }

private:
    std::filesystem::path FTemplate;
};

TEST_F(KLCliLanguage, TheReportAndTheErrorLinesAreInTheLanguageNamed) {
    // A copy of the whole table, taken before the first run so that the comparison below can
    // detect any entry left translated.
    const TKLReportGeneratorErrorStr Before = KLReportGeneratorErrorStr;
    TRun Catalan = RunKLReport({"run", Template(), "--language", "Catalan"});
    EXPECT_EQ(Catalan.Status, 1) << Catalan.Err;
    EXPECT_EQ(Catalan.Out, "a Variable desconeguda “{nosuch}” b\n");
    EXPECT_NE(Catalan.Err.find(
                  "klreport: error klrgeVariableUnknown: Error de variable: variable desconeguda nosuch"),
              std::string::npos)
        << Catalan.Err;
    // The run's language ends with the run.
    EXPECT_EQ(KLReportGeneratorErrorStr, Before);

    TRun Chinese = RunKLReport({"run", Template(), "--language", "Chinese (Simplified)"});
    EXPECT_EQ(Chinese.Out, "a 变量\"{nosuch}\"未知 b\n");
    EXPECT_NE(Chinese.Err.find("变量错误: 变量nosuch未知"), std::string::npos) << Chinese.Err;

    // Coming after two translated runs, this one also shows that a run without the option does not
    // inherit the previous language.
    TRun Default = RunKLReport({"run", Template()});
    EXPECT_NE(Default.Err.find("Variable error: unknown variable nosuch"), std::string::npos) << Default.Err;
}

TEST_F(KLCliLanguage, AnUnknownLanguageIsAUsageErrorThatListsTheKnownOnes) {
    // The second name differs from a known one only in case, and the empty name is refused like
    // the others instead of selecting a default.
    for (const char* Name : {"Klingon", "catalan", ""}) {
        SCOPED_TRACE(Name);
        TRun R = RunKLReport({"run", Template(), "--language", Name});
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(R.Out, "");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(
            R.Err.rfind(std::string("klreport: unknown language \"") + Name + "\"; the languages are ", 0),
            0u)
            << R.Err;
        for (const char* Known : {"Catalan", "Chinese (Big5)", "English (US)"})
            EXPECT_NE(R.Err.find(Known), std::string::npos) << Known;
    }
    EXPECT_EQ(RunKLReport({"run", Template(), "--language"}).Status, 2);
}

}  // namespace
