// The wizard's settings and the template writer's rules apart from the layouts: names that need
// quoting, links, column widths, and the chains it refuses.
#include <gtest/gtest.h>

#include "../db/KLDbTestSupport.h"
#include "kalamos/KLTable.h"
#include "rtl/KLExceptions.h"
#include "KLReportTable.h"
#include "KLReportWizard.h"
#include "WizardTestSupport.h"

namespace {

TEST(WizardSettings, LevelsKeepWhatTheyHeldWhenTheUserComesBack) {
    TKLReportInitData Data;
    EXPECT_EQ(Data.LevelCount, 0);
    EXPECT_TRUE(Data.ReportTypes.empty());
    EXPECT_EQ(Data.MainTitle, u"Report Title");
    EXPECT_EQ(Data.Footer, u"{=CurDate()}");
    // The first level is made with the defaults: a table, three cards, no table name and no
    // fields.
    Data.AddLevel(0);
    EXPECT_EQ(Data.ReportTypes[0], rtTable);
    EXPECT_EQ(Data.CardCounts[0], 3);
    EXPECT_EQ(Data.TableNames[0], u"");
    EXPECT_EQ(Data.FieldCount(0), 0);

    Data.AddLevel(1);
    Data.ReportTypes[1] = rtQuery;
    Data.TableNames[1] = u"orders";
    Data.FieldNames[1] = {u"id", u"placed"};
    Data.FieldChecks[1] = {true, false};
    // Going back to level 0 lowers LevelCount to 1 but leaves the entries of level 1 in the
    // arrays. The next AddLevel(1) must bring them back instead of resetting them.
    Data.AddLevel(0);
    EXPECT_EQ(Data.LevelCount, 1);
    Data.AddLevel(1);
    EXPECT_EQ(Data.ReportTypes[1], rtQuery);
    EXPECT_EQ(Data.TableNames[1], u"orders");
    // Counts ticked fields, not names: of id and placed only id is ticked.
    EXPECT_EQ(Data.FieldCount(1), 1);
    // Level 1 is a Query paragraph, which cannot hold a detail level; level 0 is a table and can.
    EXPECT_FALSE(Data.CanAddLevel(1));
    EXPECT_TRUE(Data.CanAddLevel(0));

    // A jump past the end gives every new level the defaults.
    Data.AddLevel(3);
    EXPECT_EQ(Data.ReportTypes[2], rtTable);
    EXPECT_EQ(Data.CardCounts[2], 3);
}

TEST(WizardSettings, HasTableCountsOnlyLevelsInUseThatMakeATable) {
    TKLReportInitData Data = WizardData({{rtText, ddInside, u"a", {}, {}},
                                         {rtQuery, ddInside, u"b", {}, {}},
                                         {rtNewCols, ddRight, u"c", {}, {}},
                                         {rtTable, ddRight, u"D", {}, {}}});
    EXPECT_TRUE(Data.HasTable());
    // The table at index 3 is still stored but no longer in use, and none of the first three types
    // makes a table.
    Data.LevelCount = 3;
    EXPECT_FALSE(Data.HasTable());
    // The second argument is how many levels are searched, so D at index 3 is not found with 3.
    // Names are compared with case, so B is not b.
    EXPECT_TRUE(Data.IsDBTableUsed(u"b", 3));
    EXPECT_FALSE(Data.IsDBTableUsed(u"B", 3));
    EXPECT_FALSE(Data.IsDBTableUsed(u"D", 3));
}

TEST(TemplateWriter, LinksAndHeadingsTakeNamesAsTheyAre) {
    EXPECT_EQ(KLReportMakeMDLink(u"Order ID", u"Orders", u"ID"), u"Order ID={Orders:ID}");
    // A space or an apostrophe calls for quotes, and an apostrophe inside is doubled. A closing
    // brace alone does not; the writer escapes it where the name goes into a code.
    EXPECT_EQ(QuoteFieldName(u"Order Date"), u"'Order Date'");
    EXPECT_EQ(QuoteFieldName(u"it's"), u"'it''s'");
    EXPECT_EQ(QuoteFieldName(u"a}b"), u"a}b");
}

// A table whose name and columns need every escape, read by tables and by a Query paragraph.
class OddNamesTest : public ::testing::Test {
protected:
    // File has created the database by now, since members are built before SetUp runs.
    void SetUp() override { Provider.Open(File.Path()); }

    std::string Write(TReportType Type, std::string& Dump) {
        TKLReportInitData Data =
            WizardData({{Type, ddInside, u"it's \"odd\"", {u"Order Date", u"a}b", u"#n", u"x{y"}, {}}});
        TCustomKalamos Kalamos(nullptr);
        CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Provider, 400);
        // The dump shows the template, so it must be taken before WizardRun fills the same
        // document with data.
        Dump = WizardDump(Kalamos);
        std::string Errors = WizardRun(Kalamos, Provider);
        // Errors go in front of the text, so a failed run shows up in the comparison of the
        // result.
        return Errors + UnicodeToUTF8(Kalamos.GetAllText());
    }

    TempDatabase File{R"sql(
        CREATE TABLE "it's ""odd"""("Order Date" TEXT, "a}b" TEXT, "#n" INTEGER, "x{y" TEXT);
        INSERT INTO "it's ""odd""" VALUES ('2026-05-01', 'brace', 7, 'open');
    )sql"};
    // Declared after File, so it is destroyed first and has let go of the database before File
    // goes.
    TKLReportSQLiteDataProvider Provider{nullptr};
};

TEST_F(OddNamesTest, TableHeadingsLabelsAndCodesReadBack) {
    std::string Dump;
    // The heading keeps the quotes around Order Date. In the template x{y is written with a
    // doubled brace, which reads back as a single one in the report.
    EXPECT_EQ(Write(rtTable, Dump), "'Order Date'\ta}b\t#n\tx{y\r\n2026-05-01\tbrace\t7\topen");
    EXPECT_NE(Dump.find(" 0,3: x{{y\n"), std::string::npos) << Dump;
    EXPECT_NE(Dump.find(" 1,2: { #n}\n"), std::string::npos) << Dump;
    EXPECT_EQ(Write(rtText, Dump), "Order Date: 2026-05-01\r\na}b: brace\r\n#n: 7\r\nx{y: open");
}

TEST_F(OddNamesTest, QueryParagraphDoublesQuotesOfTheDataQuery) {
    std::string Dump;
    TKLReportInitData Data = WizardData({{rtQuery, ddInside, u"it's \"odd\"", {u"Order Date", u"a}b"}, {}}});
    TCustomKalamos Kalamos(nullptr);
    CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Provider, 400);
    // The escapes are nested. The code a}b is first written {a}}b}, and inside the Query code each
    // closing brace is doubled again, giving {a}}}}b}}. Double quotes of the table name are
    // doubled for the string, apostrophes for the quoted code around it.
    EXPECT_EQ(WizardDump(Kalamos),
              "p {'=Query(\"it''s \"\"odd\"\"\", \"{''Order Date''}} {a}}}}b}}\", \", \")'}.\n");
    EXPECT_EQ(WizardRun(Kalamos, Provider), "");
    EXPECT_EQ(UnicodeToUTF8(Kalamos.GetAllText()), "2026-05-01 brace.");
}

TEST(TemplateWriter, LinksNameThePlaceThatHoldsTheMasterRecord) {
    TWizardShopDataBase Shop;
    TKLReportInitData Data =
        WizardData({{rtText, ddInside, u"customers", {u"name"}, {}},
                    {rtTable, ddInside, u"orders", {u"id"}, {u"customer_id={customers:id}"}},
                    {rtTable, ddBelow, u"items", {u"qty"}, {u"order_id={orders:id}", u"bad"}}});
    TCustomKalamos Kalamos(nullptr);
    // Wraps the shop's provider and takes its links from the levels' MDLinks.
    TKLReportUserLinksDataProvider Links(Shop.Provider());
    CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Links, 600);
    // The writer changes the links in Data itself. Customers fills the root document, so its name
    // is dropped and {customers:id} becomes {:id}; orders is read by a table rule and keeps its
    // name. A link that cannot be parsed, such as bad, stays as it is.
    EXPECT_EQ(Data.MDLinks[1], (TKLUnicodeStringArray{u"customer_id={:id}"}));
    EXPECT_EQ(Data.MDLinks[2], (TKLUnicodeStringArray{u"order_id={orders:id}", u"bad"}));

    // A provider that knows its links itself reads every level by its table name.
    TCustomKalamos Predefined(nullptr);
    CreateReportTemplate(Predefined, Data, TKLReportTemplateOptions(), Shop.Provider(), 600);
    EXPECT_NE(WizardDump(Predefined).find("rule orders rows 1+2 query orders\n"), std::string::npos);
}

TEST(TemplateWriter, CardTablesOfOneCardNeitherCopyNorHoldPlaceholders) {
    TWizardShopDataBase Shop;
    // The last 1 is the number of cards in a row. One card needs no copying across, so the
    // template is a single cell and a rule for one row.
    TKLReportInitData Data = WizardData({{rtCards, ddInside, u"customers", {u"name"}, {}, 1}});
    TCustomKalamos Kalamos(nullptr);
    CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Shop.Provider(), 600);
    EXPECT_EQ(WizardDump(Kalamos),
              "table 1x1 heads=0 width=-100 widths=600\n"
              " 0,0: name: {name}\n"
              " rule customers rows 0+1 query customers\n");
}

// A report table of Rows x Cols for Data, cells empty.
TKLReportTableItemInfo& AddTable(TCustomKLData& Data, int Rows, int Cols) {
    auto Table = std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Data);
    // Taken before the move, which leaves Table empty.
    auto* Raw = Table.get();
    Data.AddItem(u"", std::move(Table));
    return *Raw;
}

TEST(TemplateWriter, ColumnWidthsFollowHowManyNestedColumnsACellHolds) {
    TCustomKalamos Kalamos(nullptr);
    TKLReportTableItemInfo& Outer = AddTable(Kalamos.GetKLData(), 1, 3);
    TKLReportTableItemInfo& Inner = AddTable(*Outer.GetCells(0, 1), 1, 3);
    SetColumnWidths(Kalamos.GetKLData(), 600);
    // The middle cell holds three nested columns and the others count as one each: 1 + 3 + 1 = 5
    // parts of 120, so the middle gets 360. The inner table then shares out those 360 as 3 x 120.
    EXPECT_EQ(Outer.ColWidths, (std::vector<int>{120, 360, 120}));
    EXPECT_EQ(Inner.ColWidths, (std::vector<int>{120, 120, 120}));
    EXPECT_EQ(Inner.GetCells(0, 2)->GetBestWidth(), 120);

    // In a card table every column weighs what the first column's cards hold.
    TCustomKalamos Cards(nullptr);
    TKLReportTableItemInfo& CardTable = AddTable(Cards.GetKLData(), 1, 2);
    // A column copy count above zero is what makes this a card table. The three nested columns in
    // its second cell then carry no extra weight, so 600 is halved instead of being split 150 to
    // 450.
    CardTable.RowGenerationRules().Add()->CopyColCount = 1;
    AddTable(*CardTable.GetCells(0, 1), 1, 3);
    SetColumnWidths(Cards.GetKLData(), 600);
    EXPECT_EQ(CardTable.ColWidths, (std::vector<int>{300, 300}));
}

TEST(TemplateWriter, RefusesChainsItCannotBuild) {
    TWizardShopDataBase Shop;
    const struct {
        const char* Name;
        std::vector<TWizardLevel> Levels;
        std::string Message;
    } Cases[] = {
        {"columns at the root",
         {{rtNewCols, ddInside, u"customers", {u"name"}, {}}},
         "Unexpected root level report type"},
        {"table without fields",
         {{rtTable, ddInside, u"customers", {}, {}}},
         "No field is ticked at level 0"},
        {"detail inside a table",
         {{rtTable, ddInside, u"customers", {u"name"}, {}}, {rtText, ddInside, u"orders", {u"id"}, {}}},
         "Unexpected detail direction in table"},
        {"detail under a Query paragraph",
         {{rtQuery, ddInside, u"customers", {u"name"}, {}}, {rtTable, ddInside, u"orders", {u"id"}, {}}},
         "Unexpected parent report type at level 1"},
        {"text in the root document",
         {{rtText, ddInside, u"customers", {u"name"}, {}}, {rtText, ddInside, u"orders", {u"id"}, {}}},
         "Unexpected report type"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case gets its own settings and document, so nothing from a refused chain reaches
        // the next one.
        TKLReportInitData Data = WizardData(C.Levels);
        TCustomKalamos Kalamos(nullptr);
        try {
            CreateReportTemplate(Kalamos, Data, TKLReportTemplateOptions(), Shop.Provider(), 600);
            // Reached only when the writer accepted the chain, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EKalamosError& E) {
            // The whole message is compared, so a chain refused for a different reason fails too.
            // Levels in the messages count from 0.
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
}

}  // namespace
