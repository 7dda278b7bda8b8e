// The template writer: every layout it can build, as a dump of the written template, and the same
// template run through the generator over the shop database.
#include <gtest/gtest.h>

#include "kalamos/KLTable.h"
#include "rtl/KLExceptions.h"
#include "KLReportDocObject.h"
#include "KLReportTable.h"
#include "KLReportWizard.h"
#include "WizardTestSupport.h"

namespace {

// A link reads detail field = {master table:master field}. The expected dumps show two forms of
// it: under a root document the writer shortens the master to {:id}, and inside a table it keeps
// {customers:id}.
const UnicodeString OrdersOfCustomer = u"customer_id={customers:id}";
const UnicodeString ItemsOfOrder = u"order_id={orders:id}";

// One layout with everything it is checked against: the wizard settings go in, the dump of the
// written template and the text of the finished report come out. A new case needs both results,
// because a template can look right in the dump and still run wrongly.
struct TLayoutCase {
    const char* Name;
    // The order is the nesting: entry 0 is the root, and each later entry is a detail of the one
    // before it. Each entry gives type, direction, table, fields and links to upper tables, and
    // the cards case adds its card count.
    std::vector<TWizardLevel> Levels;
    // An empty text writes nothing: cases without a title have no title paragraph in their dump,
    // and cases without a table header have no spanning first row.
    UnicodeString Title, TableHeader, Footer;
    std::string Dump;
    // The report's text, paragraphs ended by "|" and cells by "/".
    std::string Report;
};

// In the dumps, "rows 2+2" means two rows from row 2, after two heading rows. Nested rules count
// from their parent: under "rows 2+2", "nested orders rows 1+1" is table row 3. "skip 1" passes
// over the parent's first column, so orders begins at column 1 and items, skipping one more, at
// column 2. In the reports, a cell covered by a spanning one still gives its separator, hence "All
// customers/|", and a master's values are not repeated for further details: Kari's second item
// reads "//Cups/6".
std::vector<TLayoutCase> LayoutCases() {
    return {
        {"RootTextWithDetailTable",
         {{rtText, ddInside, u"customers", {u"name", u"city"}, {}},
          {rtTable, ddInside, u"orders", {u"placed", u"total"}, {OrdersOfCustomer}}},
         u"Customers",
         u"",
         u"{=1+1}",
         "root customers\n"
         "p Customers\n"
         "p {$header}\n"
         "p name: {name}\n"
         "p city: {city}\n"
         "table 2x2 heads=1 width=-100 widths=300,300\n"
         " 0,0: placed\n"
         " 0,1: total\n"
         " 1,0: {orders:placed}\n"
         " 1,1: {orders:total}\n"
         " rule orders rows 1+1 query orders, customer_id={:id}\n"
         "p {$footer}\n"
         "p {=1+1}\n",
         "Customers|name: Kari|city: Oslo|placed/total|2026-01-05/50.5|2026-02-07/150|name: Ola|city: "
         "Bergen|placed/total|2026-03-01/20|2"},
        {"RootTableTextDetailAtTheRight",
         {{rtTable, ddInside, u"customers", {u"name"}, {}},
          {rtText, ddRight, u"orders", {u"placed"}, {OrdersOfCustomer}}},
         u"",
         u"",
         u"",
         "table 2x2 heads=1 width=-100 widths=300,300\n"
         " 0,0: name\n"
         " 0,1: orders\n"
         " 1,0: {customers:name}\n"
         " 1,1 query=orders, customer_id={customers:id} name=orders: placed: {orders:placed}\n"
         " rule customers rows 1+1 query customers\n",
         "name/orders|Kari/placed: 2026-01-05|placed: 2026-02-07|Ola/placed: 2026-03-01"},
        {"RootTableTableDetailBelowWithTitleRow",
         {{rtTable, ddInside, u"customers", {u"name", u"city"}, {}},
          {rtTable, ddBelow, u"orders", {u"placed"}, {OrdersOfCustomer}}},
         u"",
         u"All customers",
         u"",
         "table 4x2 heads=2 width=-100 widths=300,300\n"
         " 0,0 1x2: All customers\n"
         " 1,0: name\n"
         " 1,1: city\n"
         " 2,0: {customers:name}\n"
         " 2,1: {customers:city}\n"
         " 3,0 1x2: [table]\n"
         "   table 2x1 heads=1 width=-100 widths=600\n"
         "    0,0: placed\n"
         "    1,0: {orders:placed}\n"
         "    rule orders rows 1+1 query orders, customer_id={customers:id}\n"
         " rule customers rows 2+2 query customers\n",
         "All customers/|name/city|Kari/Oslo|placed|2026-01-05|2026-02-07/|Ola/Bergen|placed|2026-03-01/"},
        {"OneColumnTableWithColumnsBelow",
         {{rtCol, ddInside, u"customers", {u"name"}, {}},
          {rtNewCols, ddBelow, u"orders", {u"placed", u"total"}, {OrdersOfCustomer}}},
         u"",
         u"Title",
         u"",
         "table 4x2 heads=2 width=-100 widths=300,300\n"
         " 0,0 1x2: Title\n"
         " 1,0: placed\n"
         " 1,1: total\n"
         " 2,0 1x2: name: {customers:name}\n"
         " 3,0: {orders:placed}\n"
         " 3,1: {orders:total}\n"
         " rule customers rows 2+2 query customers\n"
         "   nested orders rows 1+1 skip 0 query orders, customer_id={customers:id}\n",
         "Title/|placed/total|name: Kari/|2026-01-05/50.5|2026-02-07/150|name: Ola/|2026-03-01/20"},
        {"TableWithColumnsAtTheRightTwoLevelsDeep",
         {{rtTable, ddInside, u"customers", {u"name"}, {}},
          {rtNewCols, ddRight, u"orders", {u"placed"}, {OrdersOfCustomer}},
          {rtNewCols, ddRight, u"items", {u"product", u"qty"}, {ItemsOfOrder}}},
         u"",
         u"",
         u"",
         "table 2x4 heads=1 width=-100 widths=150,150,150,150\n"
         " 0,0: name\n"
         " 0,1: placed\n"
         " 0,2: product\n"
         " 0,3: qty\n"
         " 1,0: {customers:name}\n"
         " 1,1: {orders:placed}\n"
         " 1,2: {items:product}\n"
         " 1,3: {items:qty}\n"
         " rule customers rows 1+1 query customers\n"
         "   nested orders rows 0+1 skip 1 query orders, customer_id={customers:id}\n"
         "     nested items rows 0+1 skip 1 query items, order_id={orders:id}\n",
         "name/placed/product/qty|Kari/2026-01-05/Tea/2|//Cups/6|/2026-02-07/Kettle/1|Ola/2026-03-01/Tea/1"},
        {"CardsWithQueryParagraphInTheCard",
         {{rtCards, ddInside, u"customers", {u"name"}, {}, 2},
          {rtQuery, ddInside, u"orders", {u"placed"}, {OrdersOfCustomer}}},
         u"",
         u"",
         u"",
         "table 1x2 heads=0 width=-100 widths=300,300\n"
         " 0,0: name: {customers:name}|{'=Query(\"orders, customer_id={customers:id}}\", \"{placed}}\", \", "
         "\")'}.\n"
         " 0,1: [card placeholder]\n"
         " rule customers rows 0+1 copy 1 query customers\n",
         "name: Kari|2026-01-05, 2026-02-07./name: Ola|2026-03-01."},
        {"RootQueryParagraph",
         {{rtQuery, ddInside, u"customers", {u"name", u"city"}, {}}},
         u"Everyone",
         u"",
         u"",
         "p Everyone\n"
         "p {'=Query(\"customers\", \"{name}} {city}}\", \", \")'}.\n",
         "Everyone|Kari Oslo, Ola Bergen."},
        {"RootTextOneColumnTableTextAtTheRight",
         {{rtText, ddInside, u"customers", {u"name"}, {}},
          {rtCol, ddInside, u"orders", {u"placed"}, {OrdersOfCustomer}},
          {rtText, ddRight, u"items", {u"product"}, {ItemsOfOrder}}},
         u"",
         u"",
         u"",
         "root customers\n"
         "p name: {name}\n"
         "table 1x2 heads=0 width=-100 widths=300,300\n"
         " 0,0: placed: {orders:placed}\n"
         " 0,1 query=items, order_id={orders:id} name=items: product: {items:product}\n"
         " rule orders rows 0+1 query orders, customer_id={:id}\n",
         "name: Kari|placed: 2026-01-05/product: Tea|product: Cups|placed: 2026-02-07/product: Kettle|name: "
         "Ola|placed: 2026-03-01/product: Tea"},
    };
}

// Makes the report comparable with the one-line strings of the cases: "name\tcity\r\nKari" becomes
// "name/city|Kari".
std::string Flat(const std::string& Text) {
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        // Only the full pair ends a paragraph. At the last character compare sees just one
        // character, so the test is false there and nothing past the end is read.
        if (Text.compare(I, 2, "\r\n") == 0) {
            Out += "|";
            // Steps over the line feed; the loop's own increment then moves to the first character
            // of the next paragraph.
            ++I;
        } else {
            // A carriage return or line feed on its own is copied unchanged, so a wrong paragraph
            // end shows up as a difference.
            Out += Text[I] == '\t' ? '/' : Text[I];
        }
    }
    return Out;
}

// Holds no state: the test body builds its own database, document and providers, so no case
// depends on another.
class TemplateWriterLayouts : public ::testing::TestWithParam<TLayoutCase> {};

// Checks the template first and the report second, on the same document, because the run replaces
// the template with its result.
TEST_P(TemplateWriterLayouts, WritesTheLayoutAndTheReportRuns) {
    const TLayoutCase& Case = GetParam();
    TWizardShopDataBase Shop;
    // Turns the case's levels and texts into the settings that the dialog would otherwise collect.
    TKLReportInitData Data = WizardData(Case.Levels, Case.Title, Case.TableHeader, Case.Footer);
    TCustomKalamos Kalamos(nullptr);
    // The document starts with text of its own. None of the expected dumps contains it, so this
    // proves that writing a template replaces what was there.
    Kalamos.AddNLW(u"old content", 0, 0);
    // The writer gets the wrapped provider, for which the links come from the case; the run
    // further down uses the shop's provider directly, as by then the links are part of the
    // template's queries.
    TKLReportUserLinksDataProvider Links(Shop.Provider());
    // 600 is the width shared out among the columns: two columns get 300 each, four get 150. A
    // nested table in a cell spanning both columns gets the full 600 again.
    CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Links, 600);
    // Has to come before the run, while the document still holds fields and rules instead of data.
    EXPECT_EQ(WizardDump(Kalamos), Case.Dump);
    // An empty string means that the document found nothing wrong with its own structure, which a
    // dump alone would not reveal.
    EXPECT_EQ(Kalamos.GetKLData().CheckInvariants(), "");

    // Returns the error text, empty on success. As an EXPECT it does not stop the test, so after a
    // failed run the report is still compared and shows how far it got.
    EXPECT_EQ(WizardRun(Kalamos, Shop.Provider()), "");
    const std::string Report = UnicodeToUTF8(Kalamos.GetAllText());
    EXPECT_EQ(Flat(Report), Case.Report);
}

// The case's Name becomes part of the test's name, so it must be unique in the list and made of
// letters, digits and underscores only; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(All, TemplateWriterLayouts, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
