// Benchmarks of whole report runs over a SQLite database: a report table of 1,000 / 10,000 / 100,000
// records, master-detail with 10 details per master, and field codes scanned in one long paragraph.
// (Saving long tables as DOCX is measured by formats_bench.)
//
// The same program writes the templates of the side-by-side comparison (bench/compare.sh), so that
// both measure one template:
//   reportrun_bench --write-templates DIR   writes DIR/table.klf and DIR/md.klf
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "KLReportGenerator.h"
#include "KLReportSQLiteDataProvider.h"
#include "KLReportTable.h"
#include "QuillonStartup.h"

namespace {

constexpr int DetailsPerMaster = 10;

// ------------------------------------------------------------------ templates

void SetCellText(TKLReportTableItemInfo& T, int Row, int Col, const UnicodeString& Text) {
    TKLTableCellData* Cell = T.GetCells(Row, Col);
    Cell->Clear();
    Cell->AddNL(Text, 0, 0);
}

TKLReportTableItemInfo& AddTable(TCustomKLData& Data, const UnicodeString& Title,
                                 const std::vector<std::vector<UnicodeString>>& Rows) {
    Data.AddNL(Title, 0, 0);
    auto Table = std::make_unique<TKLReportTableItemInfo>(int(Rows.size()), 5, &Data);
    TKLReportTableItemInfo& T = *Table;
    for (size_t Row = 0; Row < Rows.size(); ++Row)
        for (size_t Col = 0; Col < Rows[Row].size(); ++Col)
            SetCellText(T, int(Row), int(Col), Rows[Row][Col]);
    Data.AddItem(u"", std::move(Table));
    return T;
}

// A header row and one row repeated per record of the table "rows".
void MakeTableTemplate(TCustomKalamos& Control) {
    TCustomKLData& Data = Control.GetKLData();
    Data.Clear();
    TKLReportTableItemInfo& T = AddTable(Data, u"Rows",
                                         {{u"Id", u"Name", u"City", u"Amount", u"Day"},
                                          {u"{Id}", u"{Name}", u"{City}", u"{Amount}", u"{Day}"}});
    TKLRowGenerationRule* Rule = T.RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 1;
    Rule->DataQuery = u"rows";
}

// A header row; per master a master row and, nested in it, one row per detail.
void MakeMasterDetailTemplate(TCustomKalamos& Control) {
    TCustomKLData& Data = Control.GetKLData();
    Data.Clear();
    TKLReportTableItemInfo& T =
        AddTable(Data, u"Masters and details",
                 {{u"Id / Line", u"Name / Product", u"City / Qty", u"Price", u"Amount"},
                  {u"{Id}", u"{Name}", u"{City}", u"", u""},
                  {u"{Line}", u"{Product}", u"{Qty}", u"{Price}", u""}});
    TKLRowGenerationRule* Rule = T.RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 2;
    Rule->DataQuery = u"masters";
    TKLRowGenerationNestedRule* Detail = Rule->SubRules().Add();
    Detail->FirstRow = 1;
    Detail->RowCount = 1;
    Detail->DataQuery = u"details, MasterId={Id}";
}

// ------------------------------------------------------------------ data

void Exec(sqlite3* Db, const char* SQL) {
    char* Error = nullptr;
    if (sqlite3_exec(Db, SQL, nullptr, nullptr, &Error) != SQLITE_OK) {
        std::string Message = Error ? Error : "unknown error";
        sqlite3_free(Error);
        throw std::runtime_error("sqlite: " + Message);
    }
}

// A database of the benchmark shapes, made once per shape in the temporary folder.
class TBenchDatabase {
public:
    static const std::string& Table(int Rows) { return Get("table", Rows); }
    static const std::string& MasterDetail(int Masters) { return Get("md", Masters); }

private:
    static const std::string& Get(const std::string& Shape, int Count) {
        static std::map<std::string, std::string> Made;
        const std::string Key = Shape + "_" + std::to_string(Count);
        auto It = Made.find(Key);
        if (It != Made.end()) return It->second;
        const std::string Path =
            (std::filesystem::temp_directory_path() / ("quillon_bench_" + Key + ".sqlite")).string();
        std::filesystem::remove(Path);
        sqlite3* Db = nullptr;
        if (sqlite3_open(Path.c_str(), &Db) != SQLITE_OK) throw std::runtime_error("cannot create " + Path);
        Exec(Db, "BEGIN");
        if (Shape == "table") {
            Exec(Db,
                 "CREATE TABLE rows (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Amount REAL, Day TEXT)");
            Exec(Db,
                 ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(Count) +
                  ") INSERT INTO rows SELECT i, 'Name ' || i, 'City ' || (i % 10), (i * 37 % 100000) / 100.0,"
                  " date('2026-01-01', '+' || (i % 365) || ' days') FROM n")
                     .c_str());
        } else {
            Exec(Db, "CREATE TABLE masters (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT)");
            Exec(Db,
                 "CREATE TABLE details (MasterId INTEGER, Line INTEGER, Product TEXT, Qty INTEGER, Price "
                 "REAL)");
            Exec(Db, "CREATE INDEX details_master ON details (MasterId, Line)");
            Exec(Db, ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(Count) +
                      ") INSERT INTO masters SELECT i, 'Name ' || i, 'City ' || (i % 10) FROM n")
                         .c_str());
            Exec(Db, ("WITH RECURSIVE l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < " +
                      std::to_string(DetailsPerMaster) +
                      ") INSERT INTO details SELECT m.Id, l.j, 'Product ' || l.j, l.j * 2, (m.Id * l.j % "
                      "1000) / 10.0"
                      " FROM masters m, l ORDER BY m.Id, l.j")
                         .c_str());
        }
        Exec(Db, "COMMIT");
        sqlite3_close(Db);
        return Made.emplace(Key, Path).first->second;
    }
};

// ------------------------------------------------------------------ runs

// One run of the template over the database; the document then holds the report.
void RunReport(TCustomKalamos& Control, const std::string& DataBase) {
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.Open(UTF8ToUnicode(DataBase));
    TKLReportGenerator Generator(nullptr);
    Generator.SetDataProvider(&Provider);
    if (!Generator.Execute(Control, false)) throw std::runtime_error("the report run failed");
}

void RunShape(benchmark::State& State, void (*MakeTemplate)(TCustomKalamos&), const std::string& DataBase,
              int64_t RowsPerItem) {
    for (auto _ : State) {
        State.PauseTiming();
        auto Control = std::make_unique<TCustomKalamos>(nullptr);
        MakeTemplate(*Control);
        State.ResumeTiming();
        RunReport(*Control, DataBase);
        State.PauseTiming();
        Control.reset();  // freeing the report is not part of the run
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * RowsPerItem);
}

void BM_ReportTable(benchmark::State& State) {
    const int Rows = int(State.range(0));
    RunShape(State, MakeTableTemplate, TBenchDatabase::Table(Rows), Rows);
}
BENCHMARK(BM_ReportTable)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MasterDetail(benchmark::State& State) {
    const int Masters = int(State.range(0));
    RunShape(State, MakeMasterDetailTemplate, TBenchDatabase::MasterDetail(Masters),
             int64_t(Masters) * (DetailsPerMaster + 1));
}
BENCHMARK(BM_MasterDetail)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Variable codes in one paragraph of Codes codes between plain words.
void BM_FieldCodesInLongParagraph(benchmark::State& State) {
    const int Codes = int(State.range(0));
    UnicodeString Text;
    for (int I = 0; I < Codes; ++I) Text += u"word {%V} ";
    for (auto _ : State) {
        State.PauseTiming();
        TCustomKalamos Control(nullptr);
        Control.GetKLData().AddNL(Text, 0, 0);
        TKLReportGenerator Generator(nullptr);
        Generator.Variables().SetValue(u"V", u"value");
        State.ResumeTiming();
        if (!Generator.Execute(Control, false)) State.SkipWithError("the report run failed");
    }
    State.SetItemsProcessed(State.iterations() * Codes);
}
BENCHMARK(BM_FieldCodesInLongParagraph)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int WriteTemplates(const std::string& Folder) {
    std::filesystem::create_directories(Folder);
    const std::pair<const char*, void (*)(TCustomKalamos&)> Templates[] = {
        {"table.klf", MakeTableTemplate}, {"md.klf", MakeMasterDetailTemplate}};
    for (const auto& [Name, Make] : Templates) {
        TCustomKalamos Control(nullptr);
        Make(Control);
        std::ofstream File(std::filesystem::path(Folder) / Name, std::ios::binary);
        File << Control.GetKLData().SaveKLFToString();
        if (!File) {
            std::cerr << "cannot write " << Folder << "/" << Name << '\n';
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QuillonStartup();
    int Status = 0;
    if (argc == 3 && std::strcmp(argv[1], "--write-templates") == 0) {
        Status = WriteTemplates(argv[2]);
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    QuillonShutdown();
    return Status;
}
