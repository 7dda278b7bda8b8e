/*
 * Runs klreport's main function inside the test process and gives the tests throwaway folders and
 * a sample database to run it on. A test usually makes a scratch folder first, writes its
 * templates there, passes their paths as arguments and compares the captured status and texts. The
 * database is built anew from the SQL script of the examples, so a test can check afterwards that
 * its rows are untouched.
 */
#include "KLCliTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "KLCliMain.h"

TKLCliResult KLCliTestRun(const std::vector<std::string>& Args, const std::atomic<bool>* Stop) {
    std::ostringstream Out, Err;
    TKLCliResult R;
    R.Status = KLCliMain(Args, Out, Err, false, Stop);
    R.Out = Out.str();
    R.Err = Err.str();
    return R;
}

TKLCliScratch::TKLCliScratch() {
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one process: process 4711 gets klreport-test-4711-1, then -2.
    static std::atomic<int> Counter{0};
    FDir = std::filesystem::temp_directory_path() /
           ("klreport-test-" + std::to_string(getpid()) + "-" + std::to_string(++Counter));
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
}

TKLCliScratch::~TKLCliScratch() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
}

std::string TKLCliScratch::Write(const std::string& Name, const std::string& Bytes) const {
    const std::string P = Path(Name);
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // its path is returned.
    std::ofstream(P, std::ios::binary) << Bytes;
    return P;
}

std::string KLCliTestReadFile(const std::string& FileName) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream In(FileName, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

void KLCliTestMakeShopDataBase(const std::string& Path) {
    const std::string SQL = KLCliTestReadFile(std::string(KL_EXAMPLES_DIR) + "/shop.sql");
    ASSERT_FALSE(SQL.empty());
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    char* Message = nullptr;
    const int Rc = sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &Message);
    const std::string Text = Message ? Message : "";
    sqlite3_free(Message);
    sqlite3_close(Db);
    // Checked only after the message is copied and the database closed, as a failed ASSERT returns
    // at once.
    ASSERT_EQ(Rc, SQLITE_OK) << Text;
}

int KLCliTestCustomerCount(const std::string& DataBase) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(DataBase.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* Stmt = nullptr;
    sqlite3_prepare_v2(Db, "select count(*) from customers", -1, &Stmt, nullptr);
    // Without the table no statement is prepared, stepping it gives no row, and the count is -1.
    int Count = sqlite3_step(Stmt) == SQLITE_ROW ? sqlite3_column_int(Stmt, 0) : -1;
    sqlite3_finalize(Stmt);
    sqlite3_close(Db);
    return Count;
}
