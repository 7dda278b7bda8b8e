/*
 * Builds the fixtures of the wizard tests and turns their results into text that can be compared.
 * The shop database is filled from a fixed script, and WizardData assembles settings level by
 * level. WizardDump walks a document through DumpData, which hands tables to DumpTable; that
 * recurses into tables nested in cells and passes the generation rules to DumpRule, with
 * everything appended to one shared string. WizardRun executes the generator on a document and
 * answers what its error callback collected.
 */
#include "WizardTestSupport.h"

#include <gtest/gtest.h>

#include "../db/KLDbTestSupport.h"
#include "kalamos/KLTable.h"
#include "KLReportDocObject.h"
#include "KLReportErrors.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

namespace {

// Parent rows go in before the rows that reference them, so the script also loads where SQLite
// enforces foreign keys. Customer 1 has two orders and order 10 has two items, which gives
// master-detail output more than one detail row to show.
const char* const ShopSchema = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), placed TEXT,
                    total REAL);
CREATE TABLE items(order_id INTEGER REFERENCES orders(id), product TEXT, qty INTEGER);
INSERT INTO customers VALUES (1, 'Kari', 'Oslo'), (2, 'Ola', 'Bergen');
INSERT INTO orders VALUES (10, 1, '2026-01-05', 50.5), (11, 1, '2026-02-07', 150), (12, 2, '2026-03-01', 20);
INSERT INTO items VALUES (10, 'Tea', 2), (10, 'Cups', 6), (11, 'Kettle', 1), (12, 'Tea', 1);
)sql";

std::string Text(const UnicodeString& S) {
    return UnicodeToUTF8(S);
}

// The paragraphs of Data as text, joined by "|"; a table inside shows as "[table]".
std::string Paragraphs(const TCustomKLData& Data) {
    std::string Out;
    for (int I = 0; I < Data.ItemCount(); ++I) {
        const TCustomKLItemInfo* Item = Data.GetItem(I);
        // Runs that continue a paragraph are joined without a mark: items "a", "b" and a
        // paragraph-starting "c" give "ab|c".
        if (I > 0 && Item->IsParaStart()) Out += "|";
        if (Item->IsText())
            Out += Text(Data.GetItemTextW(I));
        else if (dynamic_cast<const TKLTableItemInfo*>(Item))
            Out += "[table]";
    }
    return Out;
}

void DumpData(const TCustomKLData& Data, const std::string& Indent, std::string& Out);

// Sub-rules follow their parent two spaces deeper. "rows 3+2" means two rows starting at row 3, so
// rows 3 and 4. A copy count is printed when it is not zero, while a nested rule shows its skip
// count even when that is 0.
void DumpRule(const TKLRowGenerationCustomRule& Rule, const std::string& Indent, std::string& Out) {
    auto* Nested = dynamic_cast<const TKLRowGenerationNestedRule*>(&Rule);
    Out += Indent + (Nested ? "nested " : "rule ") + Text(Rule.Name) + " rows " +
           std::to_string(Rule.FirstRow) + "+" + std::to_string(Rule.RowCount);
    if (auto* Top = dynamic_cast<const TKLRowGenerationRule*>(&Rule); Top && Top->CopyColCount)
        Out += " copy " + std::to_string(Top->CopyColCount);
    if (Nested) Out += " skip " + std::to_string(Nested->SkipLeftColCount);
    Out += " query " + Text(Rule.DataQuery) + "\n";
    for (int I = 0; I < Rule.SubRules().Count(); ++I)
        DumpRule(*Rule.SubRules().GetItem(I), Indent + "  ", Out);
}

void DumpTable(const TKLTableItemInfo& T, const std::string& Indent, std::string& Out) {
    Out += Indent + "table " + std::to_string(T.GetRowCount()) + "x" + std::to_string(T.GetColCount()) +
           " heads=" + std::to_string(T.HeadingRowCount) + " width=" + std::to_string(T.BestWidth) +
           " widths=";
    for (size_t I = 0; I < T.ColWidths.size(); ++I) Out += (I ? "," : "") + std::to_string(T.ColWidths[I]);
    Out += "\n";
    for (int R = 0; R < T.GetRowCount(); ++R)
        for (int C = 0; C < T.GetColCount(); ++C) {
            const TKLTableCellData* Cell = T.GetCells(R, C);
            // GetCells can answer null, so a line is written just for positions that hold a cell.
            if (!Cell) continue;
            Out += Indent + " " + std::to_string(R) + "," + std::to_string(C);
            if (Cell->RowSpan() > 1 || Cell->ColSpan() > 1)
                Out += " " + std::to_string(Cell->RowSpan()) + "x" + std::to_string(Cell->ColSpan());
            if (auto* RC = dynamic_cast<const TKLReportTableCellData*>(Cell);
                RC && !RC->GetDataQuery().empty())
                Out += " query=" + Text(RC->GetDataQuery()) + " name=" + Text(RC->GetName());
            // A nested table appears twice: as "[table]" in the cell's text, then in full, three
            // spaces deeper, from the loop below.
            Out += ": " + Paragraphs(*Cell) + "\n";
            for (int I = 0; I < Cell->ItemCount(); ++I)
                if (auto* Inner = dynamic_cast<const TKLTableItemInfo*>(Cell->GetItem(I)))
                    DumpTable(*Inner, Indent + "   ", Out);
        }
    if (auto* RT = dynamic_cast<const TKLReportTableItemInfo*>(&T))
        for (int I = 0; I < RT->RowGenerationRules().Count(); ++I)
            DumpRule(*RT->RowGenerationRules().GetItem(I), Indent + " ", Out);
}

void DumpData(const TCustomKLData& Data, const std::string& Indent, std::string& Out) {
    for (int I = 0; I < Data.ItemCount(); ++I) {
        const TCustomKLItemInfo* Item = Data.GetItem(I);
        if (auto* T = dynamic_cast<const TKLTableItemInfo*>(Item)) {
            DumpTable(*T, Indent, Out);
            continue;
        }
        if (!Item->IsParaStart()) continue;
        int Last = Data.GetLastParaItem(I);
        std::string P;
        for (int K = I; K <= Last; ++K) P += Text(Data.GetItemTextW(K));
        Out += Indent + "p " + P + "\n";
    }
}

}  // namespace

struct TWizardShopDataBase::TFile : TempDatabase {
    TFile() : TempDatabase(ShopSchema) {}
};

// The header declares FFile before FProvider, so the database exists by the time Open asks for its
// path.
TWizardShopDataBase::TWizardShopDataBase()
    : FFile(std::make_unique<TFile>()), FProvider(std::make_unique<TKLReportSQLiteDataProvider>(nullptr)) {
    FProvider->Open(FFile->Path());
}

// The destructor has to be defined here, where TFile is complete. The provider goes first so that
// it no longer uses the database when the file object is destroyed.
TWizardShopDataBase::~TWizardShopDataBase() {
    FProvider.reset();
}

std::string TWizardShopDataBase::Path() const {
    return UnicodeToUTF8(FFile->Path());
}

TKLReportInitData WizardData(const std::vector<TWizardLevel>& Levels, const UnicodeString& Title,
                             const UnicodeString& TableHeader, const UnicodeString& Footer) {
    TKLReportInitData Data;
    for (size_t L = 0; L < Levels.size(); ++L) {
        // The indexed writes below rely on the level having been added first.
        Data.AddLevel(int(L));
        Data.ReportTypes[L] = Levels[L].Type;
        Data.DetailDirections[L] = Levels[L].Direction;
        Data.TableNames[L] = Levels[L].Table;
        Data.CardCounts[L] = Levels[L].Cards;
        Data.FieldNames[L] = Levels[L].Fields;
        Data.FieldChecks[L].assign(Levels[L].Fields.size(), true);
        Data.MDLinks[L] = Levels[L].Links;
    }
    Data.MainTitle = Title;
    Data.TableHeader = TableHeader;
    Data.Footer = Footer;
    return Data;
}

std::string WizardDump(TCustomKalamos& Kalamos) {
    std::string Out;
    const UnicodeString Root = KLReportGetRootDataQuery(Kalamos);
    // Page breaks belong to the root line, so without a root query they are not shown.
    if (!Root.empty())
        Out +=
            "root " + Text(Root) + (KLReportGetPageBreaksBetweenCopies(Kalamos) ? " pagebreaks" : "") + "\n";
    DumpData(Kalamos.GetKLData(), "", Out);
    return Out;
}

std::string WizardRun(TCustomKalamos& Kalamos, TKLReportDataProvider& Provider) {
    TKLReportGenerator Generator(nullptr);
    Generator.SetDataProvider(&Provider);
    std::string Errors;
    // The bool& argument is left as the generator passed it, so errors are recorded without
    // changing how the run goes on.
    Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                            const UnicodeString& Related, TObject*,
                            bool&) { Errors += std::to_string(int(Code)) + " " + Text(Related) + "\n"; };
    Generator.Execute(Kalamos, false);
    return Errors;
}
