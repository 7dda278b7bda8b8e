// Generated cells whose whole content is one data field code are filled without the item traversal.
// A class derived from the generator takes the traversal for every cell, so it gives the document,
// errors and events to expect, over the in-memory processors and over SQLite.
#include "TablesTestSupport.h"

#include <iterator>
#include <random>

#include "kalamos/KLDump.h"
#include "KLReportSQLiteDataProvider.h"
#include "../db/KLDbTestSupport.h"

namespace {

// Overrides nothing: a class of the application's, which every cell reaches through the traversal.
class TTraversingGenerator : public TKLReportGenerator {
public:
    using TKLReportGenerator::TKLReportGenerator;
};

// The cells of the generated row: codes the direct filling takes, and some it leaves to the traversal.
const std::vector<UnicodeString> RowCells = {
    u"{Text}",  u"{Int}",       u"{Float}", u"{Lines}",     u"{Braces}", u"{Nothing}",  u"{Missing}",
    u"{Größe}", u"{Int float}", u"x{Int}",  u"{Text}{Int}", u"{{Int}}",  u"{t:Int}",    u"{:Int}",
    u"{'Int'}", u"{Mixed}",     u"{Date}",  u"{_u}",        u"{Int}y",   u"{Float ''}",
};

struct TOutcome {
    bool Result = false;
    std::string Document;
    std::vector<std::string> Events;  // errors and field events in their order
};

// Runs a document holding a table (a heading row, then Cells generated per record of "t"). StopAt
// > 0: the error handler answers stop at that error. WithHints: the generated cells have a hint with
// a code, and one item a tag with one (those items take the traversal).
TOutcome RunTable(TKLReportGenerator& Gen, TKLReportDataProvider& Provider, int StopAt = 0,
                  bool WithHints = false, const std::vector<UnicodeString>& Cells = RowCells) {
    TOutcome Out;
    Gen.SetDataProvider(&Provider);
    Gen.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError Code, const UnicodeString& Text,
                      TObject*, bool& Proceed) {
        Out.Events.push_back("error " + std::to_string(int(Code)) + " " + UnicodeToUTF8(Text));
        Proceed = int(Out.Events.size()) != StopAt;
    };
    Gen.OnGetField = [&](TCustomKLReportGenerator*, const UnicodeString& Query, const UnicodeString& Field,
                         TKLReportGenerationSession*) {
        Out.Events.push_back("field " + UnicodeToUTF8(Query) + ":" + UnicodeToUTF8(Field));
    };
    TCustomKalamos Doc(nullptr);
    TCustomKLData& Data = Doc.GetKLData();
    Data.AddNL(u"before", 0, 0);
    auto Owned = std::make_unique<TKLReportTableItemInfo>(2, int(Cells.size()), &Data);
    TKLReportTableItemInfo& Table = *Owned;
    Data.AddItem(u"", std::move(Owned));
    for (int C = 0; C < int(Cells.size()); ++C) {
        for (int R = 0; R < 2; ++R) {
            TKLTableCellData* Cell = Table.GetCells(R, C);
            Cell->Clear();
            Cell->AddNL(R == 0 ? u"h" : Cells[size_t(C)], 0, 0);
        }
        if (WithHints) Table.GetCells(1, C)->SetHint(u"at {Int}");
    }
    if (WithHints) Table.GetCells(1, 1)->GetItem(0)->SetTag(u"{Text}");
    TKLRowGenerationRule& Rule = *Table.RowGenerationRules().Add();
    Rule.FirstRow = 1;
    Rule.RowCount = 1;
    Rule.DataQuery = u"t";
    Rule.Name = u"t";  // so that "{t:Int}" finds its field
    Out.Result = Gen.Execute(Doc, false);
    Out.Document = KLDumpDocument(Data, true);
    for (int R = 0; WithHints && R < Table.GetRowCount(); ++R)
        Out.Document += "\nhint " + UnicodeToUTF8(Table.GetCells(R, 0)->GetHint()) + " tag " +
                        UnicodeToUTF8(Table.GetCells(R, 1)->GetItem(0)->GetTag());
    Gen.SetDataProvider(nullptr);
    return Out;
}

void ExpectSameAsTraversal(TKLReportDataProvider& Provider) {
    for (int StopAt : {0, 1, 4}) {
        for (bool WithHints : {false, true}) {
            SCOPED_TRACE("stop at " + std::to_string(StopAt) + (WithHints ? ", with hints" : ""));
            TTraversingGenerator Reference(nullptr);
            TKLReportGenerator Direct(nullptr);
            const TOutcome Expected = RunTable(Reference, Provider, StopAt, WithHints);
            const TOutcome Actual = RunTable(Direct, Provider, StopAt, WithHints);
            EXPECT_EQ(Actual.Result, Expected.Result);
            EXPECT_EQ(Actual.Document, Expected.Document);
            EXPECT_EQ(Actual.Events, Expected.Events);
            if (StopAt == 0) {
                EXPECT_TRUE(Actual.Result);
                EXPECT_GE(Expected.Events.size(), 40u);  // the field events of every record, and errors
            }
        }
    }
}

// Records of every kind of value under the fields the cells name.
void FillMemoryRecords(TTestProvider& Provider) {
    TTestData& D = Provider.Data[u"t"];
    D.Fields = {u"Text",    u"Int",   u"Float", u"Lines", u"Braces",
                u"Nothing", u"Größe", u"Mixed", u"Date",  u"_u"};
    D.Rows = {
        {u"one", 1, 1.5, u"a\r\nb\r\n", u"{Int}", Null(), u"groß", u"x", TDateTime(46000.25), true},
        {u"", -7, 0.1 + 0.2, u"\r\n", u"}{", Unassigned(), u"", 3, TDateTime(0.0), false},
        {u"three\tt", 1234567890123LL, 1e300, u"end\r\n\r\nx", u"{{", Null(), u"ß", 2.5, TDateTime(1.5),
         Null()},
    };
}

TEST(SingleFieldCells, FillAsTheTraversalOverMemoryRecords) {
    TTestProvider Provider;
    FillMemoryRecords(Provider);
    ExpectSameAsTraversal(Provider);
}

// Cell texts made at random (fixed seed) of the pieces codes are made of, half of them one code of a
// name: each table gives the same document and events either way.
TEST(SingleFieldCells, RandomCellTextsFillAsTheTraversal) {
    TTestProvider Provider;
    FillMemoryRecords(Provider);
    const char16_t* const Pieces[] = {u"{",  u"}",  u"Text", u"Int", u":",       u"'",      u" ",
                                      u"x",  u"{{", u"}}",   u"t:",  u"$if 1=1", u"$endif", u"=1+1",
                                      u"%v", u"\r", u"\"",   u"#",   u"float",   u"Lines"};
    const char16_t* const Names[] = {u"Text",  u"Int",  u"Float", u"Lines", u"Braces", u"Nothing",
                                     u"Größe", u"Date", u"_u",    u"Nope",  u"int",    u"Te xt"};
    std::mt19937 Random(36);
    auto Pick = [&](const auto& Choices) { return Choices[Random() % std::size(Choices)]; };
    for (int Case = 0; Case < 60; ++Case) {
        std::vector<UnicodeString> Cells;
        for (int C = 0; C < 6; ++C) {
            UnicodeString Text;
            if (Random() % 2) {
                Text = UnicodeString(u"{") + Pick(Names) + u"}";
            } else {
                for (int I = 0, N = 1 + int(Random() % 6); I < N; ++I) Text += Pick(Pieces);
            }
            Cells.push_back(Text);
        }
        std::string Shown;
        for (const UnicodeString& C : Cells) Shown += UnicodeToUTF8(C) + " | ";
        SCOPED_TRACE(Shown);
        TTraversingGenerator Reference(nullptr);
        TKLReportGenerator Direct(nullptr);
        Reference.Variables().Add(u"v=1");
        Direct.Variables().Add(u"v=1");
        const TOutcome Expected = RunTable(Reference, Provider, 0, false, Cells);
        const TOutcome Actual = RunTable(Direct, Provider, 0, false, Cells);
        EXPECT_EQ(Actual.Result, Expected.Result);
        EXPECT_EQ(Actual.Document, Expected.Document);
        EXPECT_EQ(Actual.Events, Expected.Events);
    }
}

TEST(SingleFieldCells, FillAsTheTraversalOverSQLite) {
    TempDatabase File(R"sql(
        CREATE TABLE t(Text TEXT, Int INTEGER, Float REAL, Lines TEXT, Braces TEXT, "Nothing" TEXT,
                       "Größe" TEXT, Mixed, Date DATE, _u BOOLEAN);
        INSERT INTO t VALUES ('one', 1, 1.5, 'a' || char(13, 10) || 'b', '{Int}', NULL, 'groß', 'x',
                              '2026-01-02', 1);
        INSERT INTO t VALUES ('', 'not a number', 0.30000000000000004, '', '}{', NULL, '', 3,
                              'no date', 0);
        INSERT INTO t VALUES ('three', 1234567890123, 1e300, char(10), '{{', NULL, 'ß', x'00ff', NULL, NULL);
    )sql");
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.Open(File.Path());
    ExpectSameAsTraversal(Provider);
}

}  // namespace
