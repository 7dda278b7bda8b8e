// Writes the report-table templates of the examples (products.klf, invoices.klf, orderbook.klf,
// salesbymonth.klf) into a folder.
// Built on demand (target klreport_make_examples); its output is kept in examples/:
//   cmake --build BUILD --target klreport_make_examples && BUILD/tools/klreport/klreport_make_examples
//   examples
#include <iostream>
#include <memory>
#include <string>

#include "kalamos/KLControl.h"
#include "KLCliFormats.h"
#include "KLReportBarVisualizer.h"
#include "KLReportColorChanger.h"
#include "KLReportDocObject.h"
#include "KLReportSignalStrengthVisualizer.h"
#include "KLReportTable.h"
#include "QuillonStartup.h"

namespace {

// Text styles of the templates: 0 normal, then these.
struct TStyles {
    int Title, Bold;
};

TStyles AddStyles(TCustomKalamos& Control) {
    TFontInfos& Fonts = Control.GetKLStyle().TextStyles;
    TFontInfo Title = Fonts[0];
    Title.Size = 16;
    Title.Style = fsBold;
    TFontInfo Bold = Fonts[0];
    Bold.Style = fsBold;
    return {Fonts.Add(Title), Fonts.Add(Bold)};
}

// A report table with one text per cell: Rows[row][col].
TKLReportTableItemInfo* AddTable(TCustomKalamos& Control,
                                 const std::vector<std::vector<std::u16string>>& Rows, int HeaderStyle) {
    auto Table =
        std::make_unique<TKLReportTableItemInfo>(int(Rows.size()), int(Rows[0].size()), &Control.GetKLData());
    for (size_t R = 0; R < Rows.size(); ++R)
        for (size_t C = 0; C < Rows[R].size(); ++C) {
            TKLTableCellData* Cell = Table->GetCells(int(R), int(C));
            Cell->Clear();
            Cell->AddNL(Rows[R][C], R == 0 ? HeaderStyle : 0, 0);
        }
    TKLReportTableItemInfo* Result = Table.get();
    Control.AddItem(u"", std::move(Table));
    return Result;
}

// The product list: one row per product, the price drawn as a bar, the stock as signal strength and
// coloured from red (little) to green (plenty).
void MakeProducts(TCustomKalamos& Control) {
    const TStyles S = AddStyles(Control);
    Control.AddNLW(u"Products of the shop", S.Title, 0);
    Control.AddNLW(u"Prices in EUR; the stock column is coloured by the amount in store.", 0, 0);
    TKLReportTableItemInfo* Table =
        AddTable(Control,
                 {{u"No", u"Product", u"Category", u"Price", u"Stock"},
                  {u"{ProdNo}", u"{Name}", u"{Category}", u"{Price float \"0.00\"}", u"{Stock}"}},
                 S.Bold);
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 1;
    Rule->DataQuery = u"products";
    auto* Scale = static_cast<TKLReportColorChangerItem*>(Table->BackgroundColorChangers().Add());
    Scale->ValueString = u"Stock";
    Scale->ColorBegin = 0x6B69F8;  // red at the smallest stock
    Scale->ColorMiddle = 0x84EBFF;
    Scale->ColorEnd = 0x7BBE63;  // green at the largest
    Table->SetCellColorChanger(Scale->GetId(), 1, 4);
    // The bars start at zero and reach the dearest product's price.
    auto* PriceBar = static_cast<TKLReportBarVisualizer*>(
        Table->BackgroundVisualizers().Add(TKLReportBarVisualizer::StaticClass()));
    PriceBar->Name = u"Price";
    PriceBar->ValueString = u"Price";
    PriceBar->MinValue = 0;
    PriceBar->AutoMinValue = false;
    PriceBar->VMargin = 2;  // a bar a little thinner than the row
    PriceBar->Color = 0xE6C9A8;
    PriceBar->LineColor = clNone;
    Table->SetCellVisualizer(PriceBar->GetId(), 1, 3);
    auto* StockSignal = static_cast<TKLReportSignalStrengthVisualizer*>(
        Table->BackgroundVisualizers().Add(TKLReportSignalStrengthVisualizer::StaticClass()));
    StockSignal->Name = u"Stock";
    StockSignal->ValueString = u"Stock";
    StockSignal->PartsCount = 5;
    StockSignal->HAlign = 2;  // at the right of the cell, beside the number
    StockSignal->MinValue = 0;
    StockSignal->AutoMinValue = false;
    Table->SetCellVisualizer(StockSignal->GetId(), 1, 4);
    Control.AddNLW(u"End of the list.", 0, 0);
}

// One invoice per order: the customer from the root record, the order lines by a rule whose query
// takes the order number of the root record, and the totals.
void MakeInvoices(TCustomKalamos& Control) {
    const TStyles S = AddStyles(Control);
    Control.AddNLW(u"{$header}", 0, 0);
    Control.AddNLW(u"Invoice {OrderNo}", S.Title, 0);
    Control.AddNLW(u"Date: {OrderDate}", 0, 0);
    Control.AddNLW(u"To: {Customer}, {City}, {Country}", 0, 0);
    TKLReportTableItemInfo* Table = AddTable(
        Control,
        {{u"Line", u"Product", u"Quantity", u"Price", u"Amount"},
         {u"{LineNo}", u"{Product}", u"{Qty}", u"{Price float \"0.00\"}", u"{Amount float \"#,##0.00\"}"},
         {u"", u"Total", u"{:Items}", u"", u"{:Total float \"#,##0.00\"}"}},
        S.Bold);
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 1;
    Rule->DataQuery = u"lines, OrderNo={OrderNo}";
    Control.AddNLW(u"Thank you for your order.", 0, 0);
    Control.AddNLW(u"{$footer}", 0, 0);
    KLReportSetPageBreaksBetweenCopies(Control, true, false);
}

// The order book: one table, a rule per order with a nested rule for its lines, and the order's total.
void MakeOrderBook(TCustomKalamos& Control) {
    const TStyles S = AddStyles(Control);
    Control.AddNLW(u"Order book", S.Title, 0);
    TKLReportTableItemInfo* Table =
        AddTable(Control,
                 {{u"Order", u"Line", u"Product", u"Quantity", u"Amount"},
                  {u"{OrderNo}", u"{OrderDate}", u"{Customer}", u"", u""},
                  {u"", u"{LineNo}", u"{Product}", u"{Qty}", u"{Amount float \"#,##0.00\"}"},
                  {u"", u"", u"Total", u"{Items}", u"{Total float \"#,##0.00\"}"}},
                 S.Bold);
    TKLRowGenerationRule* Orders = Table->RowGenerationRules().Add();
    Orders->FirstRow = 1;
    Orders->RowCount = 3;
    Orders->DataQuery = u"orderbook";
    auto* Lines = static_cast<TKLRowGenerationNestedRule*>(Orders->SubRules().Add());
    Lines->FirstRow = 1;  // of the order's rows
    Lines->RowCount = 1;
    Lines->SkipLeftColCount = 1;
    Lines->DataQuery = u"lines, OrderNo={OrderNo}";
}

// Sales by customer and month: a cross-tab with a row per customer and a column per month that has
// sales, the customer's total on the right, the month's total below, the amounts shaded by size.
void MakeSalesByMonth(TCustomKalamos& Control) {
    const TStyles S = AddStyles(Control);
    Control.AddNLW(u"Sales by customer and month", S.Title, 0);
    Control.AddNLW(u"Amounts in EUR from the order lines of 2026; a dash where a customer bought nothing.", 0,
                   0);
    TKLReportTableItemInfo* Table =
        AddTable(Control,
                 {{u"Customer", u"{#MonthName}", u"Total"},
                  {u"{Customer}, {City}", u"{Amount float \"#,##0\"}", u"{sum(Amount) float \"#,##0.00\"}"},
                  {u"Total", u"{sum(Amount) float \"#,##0\"}", u"{sum(Amount) float \"#,##0.00\"}"}},
                 S.Bold);
    TKLCrossTab& CrossTab = Table->GetCrossTabulation();
    CrossTab.FirstRow = 0;
    CrossTab.Column = 1;
    CrossTab.TextForEmptyCells = u"-";
    TKLCrossTabLevel* Month = CrossTab.Levels().Add();
    Month->FieldName = u"Month";
    Month->CaptionFieldName = u"MonthName";
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->FirstRow = 1;
    Rule->RowCount = 1;
    Rule->DataQuery = u"sales";
    Rule->KeyFieldNames = u"CustNo";
    auto* Scale = static_cast<TKLReportColorChangerItem*>(Table->BackgroundColorChangers().Add());
    Scale->ValueString = u"Amount";
    Scale->ColorBegin = 0xFFFFFF;  // white for nothing
    Scale->ColorMiddle = clNone;
    Scale->ColorEnd = 0x7BBE63;  // green at the largest month
    Table->SetCellColorChanger(Scale->GetId(), 1, 1);
    // Twelve months and a total beside the customers: printed across the sheet, the customer column wide
    // enough for a name and a city on one line, the total column for the largest sum.
    Control.GetKLData().GetRootProperties().PageSetup.Orientation = klpoLandscape;
    Table->ColWidths = {220, 0, 90};
}

bool Write(const std::string& Folder, const std::string& Name, void (*Make)(TCustomKalamos&)) {
    // Fixed ids, so that the files change only when the templates do: 12345, 12346, ... in each file.
    auto Next = std::make_shared<int32_t>(12345);
    KLSetIdRandomFunction([Next](int32_t Range) { return (*Next)++ % Range; });
    TCustomKalamos Control(nullptr);
    Make(Control);
    try {
        KLCliWriteFile(Folder + "/" + Name, Control.GetKLData().SaveKLFToString());
    } catch (const EKLCliError& E) {
        std::cerr << E.what() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: klreport_make_examples FOLDER\n";
        return 2;
    }
    QuillonStartup();
    const bool Ok = Write(argv[1], "products.klf", MakeProducts) &&
                    Write(argv[1], "invoices.klf", MakeInvoices) &&
                    Write(argv[1], "orderbook.klf", MakeOrderBook) &&
                    Write(argv[1], "salesbymonth.klf", MakeSalesByMonth);
    QuillonShutdown();
    return Ok ? 0 : 1;
}
