// Every example of docs/guide.md, run as the guide shows it: its files written, its SQL run into new
// databases, each command line run in the guide's folder, and the output compared with the guide's.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KLCliTestSupport.h"

namespace {

struct TBlock {
    std::string Info;  // the fence's info string: "file:NAME", "sql:NAME", "run", "output"
    std::string Text;
    int Line = 0;
};

// The fenced blocks of a Markdown text.
std::vector<TBlock> FencedBlocks(const std::string& Markdown) {
    std::vector<TBlock> Blocks;
    std::istringstream In(Markdown);
    std::string Line;
    TBlock* Open = nullptr;
    for (int N = 1; std::getline(In, Line); ++N) {
        if (Line.rfind("```", 0) == 0) {
            if (Open) {
                Open = nullptr;
            } else {
                Blocks.push_back({Line.substr(3), std::string(), N});
                Open = &Blocks.back();
            }
        } else if (Open) {
            Open->Text += Line + "\n";
        }
    }
    return Blocks;
}

// A command line split as a shell splits it: blanks separate, double and single quotes group.
std::vector<std::string> SplitCommand(const std::string& Line) {
    std::vector<std::string> Args;
    std::string Arg;
    bool Any = false;
    char Quote = 0;
    for (char C : Line) {
        if (Quote) {
            if (C == Quote)
                Quote = 0;
            else
                Arg += C;
        } else if (C == '"' || C == '\'') {
            Quote = C;
            Any = true;
        } else if (C == ' ' || C == '\n') {
            if (Any || !Arg.empty()) Args.push_back(Arg);
            Arg.clear();
            Any = false;
        } else {
            Arg += C;
        }
    }
    if (Any || !Arg.empty()) Args.push_back(Arg);
    return Args;
}

void RunSql(const std::string& Path, const std::string& SQL) {
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    char* Message = nullptr;
    EXPECT_EQ(sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &Message), SQLITE_OK)
        << (Message ? Message : "");
    sqlite3_free(Message);
    sqlite3_close(Db);
}

// The guide's folder for the time of the test: the shop database and the examples' templates in it.
class TGuideFolder {
public:
    TGuideFolder() : FOld(std::filesystem::current_path()) {
        KLCliTestMakeShopDataBase(FDir.Path("shop.sqlite"));
        std::filesystem::create_directories(FDir.Path("examples"));
        for (const auto& E : std::filesystem::directory_iterator(KL_EXAMPLES_DIR))
            if (E.path().extension() == ".klf")
                std::filesystem::copy_file(E.path(), FDir.Path("examples/" + E.path().filename().string()));
        std::filesystem::current_path(FDir.Path(""));
    }
    ~TGuideFolder() { std::filesystem::current_path(FOld); }

private:
    TKLCliScratch FDir;
    std::filesystem::path FOld;
};

}  // namespace

TEST(KLCliGuide, EveryExampleGivesWhatTheGuideShows) {
    const std::string Guide = KLCliTestReadFile(KL_DOCS_DIR "/guide.md");
    ASSERT_FALSE(Guide.empty());
    std::vector<TBlock> Blocks = FencedBlocks(Guide);
    TGuideFolder Folder;
    int Runs = 0;
    for (size_t I = 0; I < Blocks.size(); ++I) {
        const TBlock& B = Blocks[I];
        SCOPED_TRACE("docs/guide.md:" + std::to_string(B.Line));
        if (B.Info.rfind("file:", 0) == 0) {
            std::ofstream(B.Info.substr(5), std::ios::binary) << B.Text;
        } else if (B.Info.rfind("sql:", 0) == 0) {
            RunSql(B.Info.substr(4), B.Text);
        } else if (B.Info.rfind("run", 0) == 0) {
            std::vector<std::string> Args = SplitCommand(B.Text);
            ASSERT_GE(Args.size(), 2u);
            ASSERT_EQ(Args[0], "klreport");
            Args.erase(Args.begin());
            const int Status = B.Info == "run status=1" ? 1 : 0;
            TKLCliResult R = KLCliTestRun(Args);
            ++Runs;
            EXPECT_EQ(R.Status, Status) << B.Text << R.Err;
            if (Status == 0) {
                EXPECT_EQ(R.Err, "") << B.Text;
            }
            if (I + 1 < Blocks.size() && Blocks[I + 1].Info == "output") {
                EXPECT_EQ(R.Out, Blocks[++I].Text) << B.Text;
            }
        }
    }
    EXPECT_GE(Runs, 10);
}
