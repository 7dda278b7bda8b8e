// klreport wizard: a template written from the options runs on the same database, and settings the
// wizard would not allow are usage errors.
#include <gtest/gtest.h>

#include "KLCliTestSupport.h"

namespace {

// Every test starts from its own scratch folder with a freshly made shop database, so a template
// or database written by one test is not seen by another.
class KLCliWizard : public ::testing::Test {
protected:
    void SetUp() override { KLCliTestMakeShopDataBase(Shop); }
    TKLCliScratch Dir;
    // Shop must stay below Dir: members are initialised in declaration order and this initialiser
    // calls Dir.Path. Both exist before SetUp fills the database.
    const std::string Shop = Dir.Path("shop.sqlite");
};

TEST_F(KLCliWizard, WritesATemplateThatRunsOnTheSameDataBase) {
    const std::string Template = Dir.Path("orders.klf");
    // Options after a --table describe that level until the next --table. This makes three levels:
    // customers as text, orders in the default type, order_lines as a paragraph to the right. A
    // link reads own field = upper table : its field.
    TKLCliResult W =
        KLCliTestRun({"wizard",  "--db",        Shop,       "--table",   "customers",
                      "--type",  "text",        "--field",  "Name",      "--table",
                      "orders",  "--field",     "OrderNo",  "--link",    "CustNo=customers:CustNo",
                      "--table", "order_lines", "--type",   "paragraph", "--direction",
                      "right",   "--field",     "Qty",      "--link",    "OrderNo=orders:OrderNo",
                      "--title", "Orders",      "--footer", "",          "-o",
                      Template});
    ASSERT_EQ(W.Status, 0) << W.Err;
    EXPECT_EQ(W.Out + W.Err, "");
    TKLCliResult R = KLCliTestRun({"run", Template, "--db", Shop, "--quiet"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    // The title once, then each customer with a table of its orders, each order with its quantities.
    EXPECT_EQ(R.Out.rfind("Orders\nName: Anna Horn\nOrderNo\torder_lines\n1025\t", 0), 0u) << R.Out;
    // The search starts at 1 to skip the title at position 0, so a hit would be a second title.
    EXPECT_EQ(R.Out.find("Orders\n", 1), std::string::npos);
    // Clara Berg has no orders: her table keeps its header row, and David Ilse follows at once.
    EXPECT_NE(R.Out.find("\nName: Clara Berg\nOrderNo\torder_lines\nName: David Ilse\n"), std::string::npos);
}

TEST_F(KLCliWizard, WithoutOutputTheTemplateGoesToStandardOutput) {
    TKLCliResult W =
        KLCliTestRun({"wizard", "--db", Shop, "--table", "products", "--type", "cards", "--cards", "2"});
    ASSERT_EQ(W.Status, 0) << W.Err;
    // The run command takes a template by path, so the captured text goes through a file first.
    const std::string Template = Dir.Write("cards.klf", W.Out);
    TKLCliResult R = KLCliTestRun({"run", Template, "--db", Shop, "--quiet"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    // Without --title the report shows the default heading. Only the beginning is compared, which
    // leaves the other products open.
    EXPECT_EQ(R.Out.rfind("Report Title\nProdNo: 1\n", 0), 0u) << R.Out;
}

TEST_F(KLCliWizard, SettingsTheWizardWouldNotAllowAreUsageErrors) {
    // In Args, "@" stands for the database path. Message is just the beginning of the expected
    // text: the nosuch case stops before the list of tables, so that list may change freely.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } Cases[] = {
        {{"--table", "customers"}, "wizard needs a database (--db FILE)"},
        {{"--db", "@", "--field", "Name"}, "option --field belongs to a --table before it"},
        {{"--db", "@", "--table", "customers", "--type", "grid"}, "unknown type grid"},
        {{"--db", "@", "--table", "customers", "--cards", "7"},
         "--cards is a number of cards per row from 1 to 6"},
        {{"--db", "@", "--table", "customers", "-o", "t.docx"}, "a template is written in the native format"},
        {{"--db", "@", "--table", "nosuch"}, "level 1: the database has no table nosuch (tables: "},
        {{"--db", "@", "--table", "customers", "--field", "Nme"},
         "level 1: table customers has no field Nme"},
        {{"--db", "@", "--table", "customers", "--type", "columns"}, "level 1: columns add to the table"},
        {{"--db", "@", "--table", "customers", "--type", "paragraph", "--table", "orders"},
         "level 2: a paragraph level holds no details"},
        {{"--db", "@", "--table", "customers", "--table", "customers"},
         "level 2: table customers is used on level 1 already"},
        {{"--db", "@", "--table", "customers", "--type", "text", "--table", "orders", "--type", "text"},
         "level 2: text stands only under a table"},
        {{"--db", "@", "--table", "customers", "--table", "orders", "--type", "columns", "--direction",
          "below"},
         "level 2: columns below a record stand only under a column level"},
        {{"--db", "@", "--table", "customers", "--table", "orders", "--link", "CustNo=products:ProdNo"},
         "level 2: the link names products, which is no table of an upper level"},
        {{"--db", "@", "--table", "customers", "--page-breaks"},
         "--page-breaks needs a first level of type text"},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> Args{"wizard"};
        // Only an argument that is exactly "@" is replaced; the others pass through unchanged.
        for (const std::string& A : C.Args) Args.push_back(A == "@" ? Shop : A);
        TKLCliResult R = KLCliTestRun(Args);
        SCOPED_TRACE(C.Message);
        EXPECT_EQ(R.Status, 2);
        // Standard output is where a template goes without -o, so a refused call must leave it
        // empty.
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err.rfind("klreport: " + C.Message, 0), 0u) << R.Err;
    }
}

}  // namespace
