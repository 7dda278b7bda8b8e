// The command line of klreport: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include "KLCliArguments.h"

namespace {

using TArgs = std::vector<std::string>;

TEST(KLCliArguments, RunTakesEveryOptionInAnyOrder) {
    TKLCliArguments A;
    std::string Error;
    // The template name stands between options, and the last two options take no value. The
    // assertion stops the test early, since the checks below index into the parsed lists.
    ASSERT_TRUE(KLCliParseArguments({"run", "--db", "shop.sqlite", "-o", "out.html", "letter.md", "--var",
                                     "Who=a=b", "--query", "Big=select * from orders where OrderNo > 1050",
                                     "--root-query", "customers", "--var", "Empty=", "--threaded", "--quiet"},
                                    A, Error))
        << Error;
    EXPECT_EQ(A.Command, klccRun);
    EXPECT_EQ(A.Input, "letter.md");
    EXPECT_EQ(A.Output, "out.html");
    EXPECT_EQ(A.DataBase, "shop.sqlite");
    ASSERT_EQ(A.Variables.size(), 2u);
    // Only the first "=" splits: values may hold "=".
    EXPECT_EQ(A.Variables[0], std::make_pair(std::string("Who"), std::string("a=b")));
    // An empty value after "=" is accepted and stored as an empty string, unlike an argument with
    // no "=" at all.
    EXPECT_EQ(A.Variables[1], std::make_pair(std::string("Empty"), std::string()));
    ASSERT_EQ(A.Queries.size(), 1u);
    EXPECT_EQ(A.Queries[0].second, "select * from orders where OrderNo > 1050");
    // A separate flag records that the option was given, beside the name itself.
    EXPECT_TRUE(A.HasRootQuery);
    EXPECT_EQ(A.RootQuery, "customers");
    EXPECT_TRUE(A.Threaded);
    EXPECT_TRUE(A.Quiet);
}

TEST(KLCliArguments, OtherCommands) {
    // The same object is parsed into again and again here, so each call has to replace the command
    // and input left by the one before.
    TKLCliArguments A;
    std::string Error;
    ASSERT_TRUE(KLCliParseArguments({"convert", "a.md", "b.klf"}, A, Error));
    EXPECT_EQ(A.Command, klccConvert);
    EXPECT_EQ(A.Input, "a.md");
    EXPECT_EQ(A.Output, "b.klf");
    ASSERT_TRUE(KLCliParseArguments({"dump", "a.klf"}, A, Error));
    EXPECT_EQ(A.Command, klccDump);
    EXPECT_EQ(A.Input, "a.klf");
    for (const char* Help : {"--help", "-h", "help"}) {
        // All three spellings lead to the same command, with or without dashes.
        ASSERT_TRUE(KLCliParseArguments({Help}, A, Error));
        EXPECT_EQ(A.Command, klccHelp);
    }
    // A lone "-" is a file name, not an option.
    ASSERT_TRUE(KLCliParseArguments({"run", "-"}, A, Error));
    EXPECT_EQ(A.Input, "-");
}

TEST(KLCliArguments, RefusedWithAMessage) {
    struct TCase {
        TArgs Args;
        const char* Message;
    };
    // A value option at the end of the line and one followed by an empty string are different
    // errors: "-o" alone needs a value, while "-o" with "" needs a file name. An unknown option is
    // reported with the command's name for dump but without it for run.
    const TCase Cases[] = {
        {{}, "no command given"},
        {{"print", "a.md"}, "unknown command print"},
        {{"run"}, "run needs a template file"},
        {{"run", "a.md", "b.md"}, "run takes one template file, got also b.md"},
        {{"run", "a.md", "--colour"}, "unknown option --colour"},
        {{"run", "a.md", "-o"}, "option -o needs a value"},
        {{"run", "a.md", "-o", ""}, "option -o needs a file name"},
        {{"run", "a.md", "--db"}, "option --db needs a value"},
        {{"run", "a.md", "--var", "NoValue"}, "option --var needs NAME=VALUE"},
        {{"run", "a.md", "--query", "=select 1"}, "option --query needs NAME=VALUE"},
        {{"run", "a.md", "--root-query"}, "option --root-query needs a value"},
        {{"dump"}, "dump needs one file name"},
        {{"dump", "a", "b"}, "dump needs one file name"},
        {{"dump", "--all", "a"}, "unknown option --all for dump"},
        {{"convert", "a.md"}, "convert needs an input and an output file"},
    };
    for (const TCase& C : Cases) {
        // Fresh for each case, so a message left by an earlier case cannot satisfy the comparison.
        TKLCliArguments A;
        std::string Error;
        EXPECT_FALSE(KLCliParseArguments(C.Args, A, Error)) << C.Message;
        // Compares the whole text. The parser gives the bare message; the program name and the
        // help hint are added when the command line tool prints it.
        EXPECT_EQ(Error, C.Message);
    }
}

}  // namespace
