// Test support: SQLite database files written with an ordinary writing connection.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/KLDataSet.h"
#include "rtl/KLUnicode.h"

namespace {

// A database file written with an ordinary writing connection, removed afterwards.
class TempDatabase {
public:
    explicit TempDatabase(const char* Script) {
        char Name[] = "/tmp/kl_db_test_XXXXXX";
        int Fd = mkstemp(Name);
        close(Fd);
        FPath = Name;
        sqlite3* Db = nullptr;
        sqlite3_open(FPath.c_str(), &Db);
        char* Error = nullptr;
        if (sqlite3_exec(Db, Script, nullptr, nullptr, &Error) != SQLITE_OK) ADD_FAILURE() << Error;
        sqlite3_free(Error);
        sqlite3_close(Db);
    }
    ~TempDatabase() { std::remove(FPath.c_str()); }
    UnicodeString Path() const { return UTF8ToUnicode(FPath); }
    // Runs SQL with a writing connection; false (with no wait) when the database is locked or SQL fails.
    bool TryExecute(const char* SQL) const {
        sqlite3* Db = nullptr;
        sqlite3_open(FPath.c_str(), &Db);
        const bool Done = sqlite3_exec(Db, SQL, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(Db);
        return Done;
    }
    void Execute(const char* SQL) const { EXPECT_TRUE(TryExecute(SQL)) << SQL; }
    std::string Dump(const char* Query) const {
        sqlite3* Db = nullptr;
        sqlite3_open(FPath.c_str(), &Db);
        std::string Out;
        sqlite3_exec(
            Db, Query,
            [](void* P, int N, char** V, char**) {
                auto* S = static_cast<std::string*>(P);
                for (int I = 0; I < N; ++I) *S += (V[I] ? V[I] : "NULL") + std::string("|");
                *S += "\n";
                return 0;
            },
            &Out, nullptr);
        sqlite3_close(Db);
        return Out;
    }

private:
    std::string FPath;
};

}  // namespace
