// KLBenchSupport.h — what the report benchmarks share: a SQLite database made once per program, the
// peak memory of the process, and a main that can also write the benchmarks' templates.
#pragma once
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "QuillonStartup.h"

// Runs SQL on Db; raises with SQLite's message when it fails.
inline void KLBenchExec(sqlite3* Db, const std::string& SQL) {
    char* Error = nullptr;
    if (sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
        const std::string Message = Error ? Error : "unknown error";
        sqlite3_free(Error);
        throw std::runtime_error("sqlite: " + Message);
    }
}

// A new database FileName in the temporary folder, filled by Fill inside one transaction; its path.
inline std::string KLBenchMakeDatabase(const char* FileName, const std::function<void(sqlite3* Db)>& Fill) {
    const std::string Path = (std::filesystem::temp_directory_path() / FileName).string();
    std::filesystem::remove(Path);
    sqlite3* Db = nullptr;
    if (sqlite3_open(Path.c_str(), &Db) != SQLITE_OK) throw std::runtime_error("cannot create " + Path);
    KLBenchExec(Db, "BEGIN");
    Fill(Db);
    KLBenchExec(Db, "COMMIT");
    sqlite3_close(Db);
    return Path;
}

// The process's peak resident memory so far.
inline double KLBenchPeakRSSMegabytes() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The benchmarks' main, around the library's start-up. With WriteTemplates, "--write-templates FOLDER"
// writes the benchmarks' templates there instead (for the side-by-side comparison).
inline int KLBenchMain(int argc, char** argv,
                       const std::function<int(const char* Folder)>& WriteTemplates = {}) {
    QuillonStartup();
    int Status = 0;
    if (WriteTemplates && argc == 3 && std::strcmp(argv[1], "--write-templates") == 0) {
        Status = WriteTemplates(argv[2]);
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            Status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    QuillonShutdown();
    return Status;
}
