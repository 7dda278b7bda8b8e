// The sample shop database for the tests that run reports on it: built from examples/shop.sql in a
// folder of the running test's own (CTest runs tests side by side). Needs KL_EXAMPLES_DIR.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Builds the database afresh under the temporary folder's Suite folder; answers its path.
inline std::string KLTestShopDataBase(const std::string& Suite) {
    const auto Dir = std::filesystem::temp_directory_path() / Suite /
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(Dir);
    const std::string Path = (Dir / "shop.sqlite").string();
    std::filesystem::remove(Path);
    std::stringstream SQL;
    SQL << std::ifstream(std::string(KL_EXAMPLES_DIR) + "/shop.sql").rdbuf();
    sqlite3* Db = nullptr;
    EXPECT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(Db, SQL.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(Db);
    return Path;
}
