// Benchmarks of whole report runs in the process: the comparison's two table templates generated from
// a SQLite database (without saving), and a run scanning many field codes in one long paragraph.
// (Table generation alone is measured by tablegen_bench, saving long tables as DOCX by formats_bench.)
//
// The same program writes the report-table templates of the side-by-side comparison (bench/compare.sh):
//   reportrun_bench --write-templates DIR   writes DIR/table.klf and DIR/md.klf
// table.klf: a header row and one row per record of the table "rows"; md.klf: a header row, and per
// record of "masters" a master row with, nested in it, one row per record of "details".

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "db/KLSQLiteConnection.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "KLReportGenerator.h"
#include "KLReportSQLiteDataProvider.h"
#include "KLReportTable.h"
#include "KLBenchSupport.h"

namespace {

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

// ------------------------------------------------------------------ runs of the templates

// The comparison's data in the shapes of its two templates: "rows" of Count records, or Count masters
// with 10 details each; values of the same kinds and lengths.
std::unique_ptr<TKLSQLiteConnection> MakeReportData(int Count) {
    return TKLSQLiteConnection::CreateFromScript(
        u"CREATE TABLE rows(Id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Amount REAL, Day TEXT);"
        u"CREATE TABLE masters(Id INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
        u"CREATE TABLE details(MasterId INTEGER REFERENCES masters(Id), Line INTEGER, Product TEXT, Qty "
        u"INTEGER, Price REAL);"
        u"CREATE INDEX details_master ON details(MasterId, Line);"
        u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        KLIntToStrW(Count) +
        u") INSERT INTO rows SELECT x, 'Name ' || (x % 97) || ' ' || (x % 89), 'City ' || (x % 10), "
        u"(x * 7919 % 10000000) / 100.0, '2026-' || printf('%02d-%02d', 1 + x % 12, 1 + x % 28) FROM n;"
        u"INSERT INTO masters SELECT Id, Name, City FROM rows;"
        u"WITH RECURSIVE l(y) AS (SELECT 1 UNION ALL SELECT y + 1 FROM l WHERE y < 10) "
        u"INSERT INTO details SELECT Id, y, 'Product ' || ((Id + y) % 10), 1 + (Id * y) % 20, "
        u"(Id * y * 31 % 10000) / 100.0 FROM masters, l ORDER BY Id, y;");
}

// One run of the template Make over Count records (masters), per iteration.
void RunTemplate(benchmark::State& State, void (*Make)(TCustomKalamos&)) {
    const int Count = int(State.range(0));
    auto Db = MakeReportData(Count);
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.SetConnection(Db.get());
    for (auto _ : State) {
        State.PauseTiming();
        auto Control = std::make_unique<TCustomKalamos>(nullptr);
        Make(*Control);
        TKLReportGenerator Generator(nullptr);
        Generator.SetDataProvider(&Provider);
        State.ResumeTiming();
        if (!Generator.Execute(*Control, false)) State.SkipWithError("the report run failed");
        State.PauseTiming();
        Control.reset();  // freeing the report is not part of the run
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Count);
    State.counters["peak_rss_MB"] = KLBenchPeakRSSMegabytes();
}

// table.klf: a row per record of "rows".
void BM_TableTemplateRun(benchmark::State& State) {
    RunTemplate(State, MakeTableTemplate);
}
BENCHMARK(BM_TableTemplateRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// md.klf: per master a master row and its 10 detail rows, one detail query per master.
void BM_MasterDetailTemplateRun(benchmark::State& State) {
    RunTemplate(State, MakeMasterDetailTemplate);
}
BENCHMARK(BM_MasterDetailTemplateRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ field codes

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
    return KLBenchMain(argc, argv, WriteTemplates);
}
