// The SQLite data provider end to end, on a small database file made here.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "KLReportSQLiteDataProvider.h"
#include "rtl/KLExceptions.h"

namespace {
const char* const Schema = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, country TEXT);
CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), total REAL,
                    placed DATE, note TEXT);
CREATE TABLE "odd ""table"", name"(x INTEGER);
CREATE TABLE secrets(v TEXT);
CREATE TABLE "a""b; DROP TABLE secrets; --"(x INTEGER);
CREATE VIEW big_orders AS SELECT id, total FROM orders WHERE total > 100;
INSERT INTO customers VALUES (1, 'Kari', 'NO'), (2, 'O''Brien', 'IE'), (3, 'Ola', 'NO');
INSERT INTO orders VALUES (10, 1, 50.5, '2024-02-01', 'first'), (11, 1, 150, '2024-02-03', 'x'' OR ''1''=''1'),
                          (12, 2, 20, '2024-03-01', NULL);
INSERT INTO "odd ""table"", name" VALUES (7);
INSERT INTO secrets VALUES ('hidden');
)sql";

class SQLiteProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char Name[] = "/tmp/kl_provider_test_XXXXXX";
        close(mkstemp(Name));
        FPath = Name;
        sqlite3* Db = nullptr;
        sqlite3_open(FPath.c_str(), &Db);
        char* Error = nullptr;
        if (sqlite3_exec(Db, Schema, nullptr, nullptr, &Error) != SQLITE_OK) ADD_FAILURE() << Error;
        sqlite3_free(Error);
        sqlite3_close(Db);
        Provider.Open(UTF8ToUnicode(FPath));
    }
    void TearDown() override { std::remove(FPath.c_str()); }

    // The rows of a data query, or -1 when it gives no processor or does not run.
    int Rows(const UnicodeString& Query) {
        auto P = Provider.CreateQueryProcessor(Query);
        if (!P || !P->Execute()) return -1;
        return P->GetRecordCount();
    }
    // A count taken with a connection of its own, to see that nothing changed.
    int CountWithOwnConnection(const char* Table) {
        sqlite3* Db = nullptr;
        sqlite3_open(FPath.c_str(), &Db);
        sqlite3_stmt* S = nullptr;
        int N = -1;
        if (sqlite3_prepare_v2(Db, (std::string("SELECT count(*) FROM ") + Table).c_str(), -1, &S, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(S) == SQLITE_ROW)
            N = sqlite3_column_int(S, 0);
        sqlite3_finalize(S);
        sqlite3_close(Db);
        return N;
    }

    std::string FPath;
    TKLReportSQLiteDataProvider Provider{nullptr};
};

TEST_F(SQLiteProviderTest, TablesAndViewsByName) {
    auto P = Provider.CreateQueryProcessor(u"ORDERS");
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->Execute());
    EXPECT_EQ(P->GetRecordCount(), 3);
    TKLFieldHandle Total = P->GetField(u"total"), Placed = P->GetField(u"placed"),
                   Note = P->GetField(u"note");
    EXPECT_EQ(P->GetFieldType(Total), klrftFloat);
    EXPECT_EQ(P->GetFieldType(Placed), klrftDate);
    EXPECT_EQ(P->GetFieldType(Note), klrftText);
    EXPECT_EQ(P->GetFieldType(P->GetField(u"id")), klrftInteger);
    EXPECT_DOUBLE_EQ(static_cast<double>(P->GetAsFloat(Total)), 50.5);
    EXPECT_EQ(P->GetAsDateTime(Placed), EncodeDate(2024, 2, 1));
    EXPECT_TRUE(P->MoveBy(2));
    EXPECT_TRUE(P->IsFieldEmpty(Note));
    EXPECT_EQ(Rows(u"big_orders"), 1);
    EXPECT_EQ(Rows(u"a\"b; drop table SECRETS; --"), 0);  // a table of that very name, read as such
    EXPECT_EQ(Rows(u"odd \"table\", name"), -1);          // the comma makes it a condition query
    EXPECT_EQ(Rows(u"nothing"), -1);
}

TEST_F(SQLiteProviderTest, HostileQueryNamesStayNames) {
    for (const char16_t* Query :
         {u"orders; DROP TABLE secrets", u"orders WHERE 1=1", u"orders--", u"\"orders\"",
          u"secrets UNION SELECT 1", u"sqlite_schema", u"main.orders", u"orders)"}) {
        EXPECT_EQ(Provider.CreateQueryProcessor(Query), nullptr) << UnicodeToUTF8(Query);
    }
    EXPECT_EQ(CountWithOwnConnection("secrets"), 1);
    EXPECT_EQ(CountWithOwnConnection("orders"), 3);
}

TEST_F(SQLiteProviderTest, ConditionQueriesBindTheirValues) {
    EXPECT_EQ(Rows(u"orders, customer_id=1"), 2);
    EXPECT_EQ(Rows(u"orders,CUSTOMER_ID=1, note='first'"), 1);
    EXPECT_EQ(Rows(u"customers, name='O''Brien'"), 1);
    EXPECT_EQ(Rows(u"customers, country='NO', id=3"), 1);
    EXPECT_EQ(Rows(u"orders, customer_id='1'"), 2);  // the column's affinity reads the text as a number
    // A value is only ever a value, whatever it holds.
    EXPECT_EQ(Rows(u"orders, note='x'' OR ''1''=''1'"), 1);  // the one row holding exactly that text
    EXPECT_EQ(Rows(u"orders, note=''' OR 1=1 --'"), 0);
    EXPECT_EQ(Rows(u"customers, name='; DROP TABLE secrets; --'"), 0);
    // Column names must be the query's columns.
    EXPECT_EQ(Rows(u"orders, \"id\"=10"), -1);
    EXPECT_EQ(Rows(u"orders, id>0--=1"), -1);
    EXPECT_EQ(Rows(u"orders, secrets.v=1"), -1);
    EXPECT_EQ(Rows(u"orders, nothing=1"), -1);
    // A malformed list gives no processor.
    EXPECT_EQ(Rows(u"orders, id=1 OR 1=1"), -1);
    EXPECT_EQ(Rows(u"orders, id=1,"), -1);
    EXPECT_EQ(CountWithOwnConnection("secrets"), 1);
}

TEST_F(SQLiteProviderTest, ApplicationQueries) {
    Provider.AddQuery(u"Norwegians", u"SELECT name, country FROM customers WHERE country = 'NO' ORDER BY id");
    EXPECT_EQ(Rows(u"norwegians"), 2);
    EXPECT_EQ(Rows(u"Norwegians, name='Ola'"), 1);
    EXPECT_EQ(Rows(u"Norwegians, id=1"), -1);  // not a column of the query
    EXPECT_THROW(Provider.AddQuery(u"NORWEGIANS", u"SELECT 1"), EKalamosError);
    EXPECT_THROW(Provider.AddQuery(u"Wipe", u"DELETE FROM secrets"), EDatabaseError);
    EXPECT_THROW(Provider.AddQuery(u"Two", u"SELECT 1; DELETE FROM secrets"), EDatabaseError);
    EXPECT_THROW(Provider.AddQuery(u"Broken", u"SELEC nonsense"), EDatabaseError);
    EXPECT_EQ(Rows(u"Wipe"), -1);
    EXPECT_EQ(CountWithOwnConnection("secrets"), 1);

    // A dataset of the application's, named by an item, is read as it is and never given conditions.
    TKLSQLiteDataSet Own;
    Own.SetConnection(Provider.Connection());
    Own.SetTableName(u"orders");
    TKLDataSetItem* Item = Provider.DataSets().Add();
    Item->SetName(u"AppOrders");
    Item->SetDataSet(&Own);
    EXPECT_EQ(Rows(u"apporders"), 3);
    EXPECT_EQ(Rows(u"AppOrders, id=10"), -1);
    EXPECT_EQ(Rows(u"AppOrders"), 3);
    EXPECT_THROW(Provider.AddQuery(u"apporders", u"SELECT 1"), EKalamosError);
}

TEST_F(SQLiteProviderTest, DesignQuestionsFromTheSchema) {
    Provider.AddQuery(u"Norwegians", u"SELECT name FROM customers WHERE country = 'NO'");
    TKLStringList List;
    Provider.GetTableList(List);
    EXPECT_EQ(List.Strings(0), u"Norwegians");
    EXPECT_GE(List.IndexOf(u"customers"), 1);
    EXPECT_GE(List.IndexOf(u"big_orders"), 1);
    EXPECT_EQ(List.IndexOf(u"sqlite_schema"), -1);
    Provider.GetFieldList(u"orders", List);
    EXPECT_EQ(List.Text(), u"id\r\ncustomer_id\r\ntotal\r\nplaced\r\nnote\r\n");
    Provider.GetFieldList(u"norwegians", List);
    EXPECT_EQ(List.Text(), u"name\r\n");
    Provider.GetFieldList(u"nothing", List);
    EXPECT_EQ(List.Count(), 0);

    EXPECT_TRUE(Provider.IsMasterDetailPredefined());
    EXPECT_TRUE(Provider.IsMasterTableName(u"Customers"));
    EXPECT_FALSE(Provider.IsMasterTableName(u"orders"));
    EXPECT_TRUE(Provider.IsDetailTableName(u"orders"));
    EXPECT_FALSE(Provider.IsDetailTableName(u"customers"));
    EXPECT_FALSE(Provider.IsDetailTableName(u"nothing"));
    Provider.GetDetailTableList(u"customers", List);
    EXPECT_EQ(List.Text(), u"orders\r\n");
}

TEST_F(SQLiteProviderTest, MasterDetailThroughTheConditionForm) {
    TKLStringList Conditions;
    Conditions.Add(u"customer_id={id}");
    EXPECT_EQ(Provider.GetDataQueryForDetail(u"orders", Conditions), u"orders, customer_id={id}");
    Conditions.Add(u"note={Customer Note}");
    EXPECT_EQ(Provider.GetDataQueryForDetail(u"orders", Conditions),
              u"orders, customer_id={id}, note='{'Customer Note'}'");
    TKLStringList Odd;
    Odd.Add(u"bad name={x}");
    EXPECT_EQ(Provider.GetDataQueryForDetail(u"orders", Odd), u"");

    // Walk the masters and read each one's details, as a report does once the master's value is put in.
    auto Masters = Provider.CreateQueryProcessor(u"customers");
    ASSERT_TRUE(Masters->Execute());
    TKLFieldHandle Id = Masters->GetField(u"id");
    std::vector<int> Details;
    do {
        UnicodeString Query = u"orders, customer_id=" + Masters->GetAsString(Id);
        Details.push_back(Rows(Query));
    } while (Masters->MoveToNextRecord());
    EXPECT_EQ(Details, (std::vector<int>{2, 1, 0}));

    // A master value that tries to close the quotes only breaks its own condition list.
    EXPECT_EQ(Rows(u"orders, note='" + UnicodeString(u"x', customer_id='2") + u"'"), 0);
    EXPECT_EQ(Rows(u"orders, note='" + UnicodeString(u"a' OR '1'='1") + u"'"), -1);
}

TEST_F(SQLiteProviderTest, MasterDetailThroughNestedDataSetFields) {
    // The application's dataset offers each customer's orders as a nested dataset, bound per record.
    TKLSQLiteDataSet Customers;
    Customers.SetConnection(Provider.Connection());
    Customers.SetTableName(u"customers");
    ASSERT_EQ(Customers.AddDetailsFromForeignKeys(), 1);
    TKLDataSetItem* Item = Provider.DataSets().Add();
    Item->SetName(u"CustomersWithOrders");
    Item->SetDataSet(&Customers);
    auto Masters = Provider.CreateQueryProcessor(u"CustomersWithOrders");
    ASSERT_TRUE(Masters->Execute());
    TKLFieldHandle Orders = Masters->GetField(u"orders");
    ASSERT_NE(Orders, nullptr);
    EXPECT_EQ(Masters->GetAsQueryProcessor(Masters->GetField(u"name")), nullptr);
    std::vector<int> Details;
    do {
        auto Nested = Masters->GetAsQueryProcessor(Orders);
        ASSERT_NE(Nested, nullptr);
        ASSERT_TRUE(Nested->Execute());
        Details.push_back(Nested->GetRecordCount());
    } while (Masters->MoveToNextRecord());
    EXPECT_EQ(Details, (std::vector<int>{2, 1, 0}));
}

TEST(SQLiteProvider, WithoutDatabase) {
    TKLReportSQLiteDataProvider Provider(nullptr);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"orders"), nullptr);
    EXPECT_THROW(Provider.Open(u"/nonexistent/dir/file.db"), EDatabaseError);
    EXPECT_EQ(Provider.Connection(), nullptr);
    EXPECT_THROW(Provider.AddQuery(u"Q", u"SELECT 1"), EDatabaseError);
    TKLStringList List;
    Provider.GetTableList(List);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_FALSE(Provider.IsMasterTableName(u"orders"));
}

TEST(SQLiteProvider, ConnectionHeldByTheApplicationIsForgottenWhenFreed) {
    auto Connection =
        TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a INTEGER); INSERT INTO t VALUES (1);");
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.SetConnection(Connection.get());
    auto P = Provider.CreateQueryProcessor(u"t, a=1");
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->Execute());
    EXPECT_EQ(P->GetRecordCount(), 1);
    P.reset();
    Connection.reset();
    EXPECT_EQ(Provider.Connection(), nullptr);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"t"), nullptr);
}
}  // namespace

// A run reads one snapshot: the queries of the run, detail queries with bound conditions included, give
// what the database held when the run began, and a writer waits until the run's scope is freed.
TEST_F(SQLiteProviderTest, ARunReadsOneSnapshotAndLetsWritersInAtItsEnd) {
    auto TryInsert = [&] {
        sqlite3* Db = nullptr;
        sqlite3_open(FPath.c_str(), &Db);
        const bool Done = sqlite3_exec(Db, "INSERT INTO customers VALUES (4, 'Siv', 'NO')", nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
        sqlite3_close(Db);
        return Done;
    };
    {
        std::unique_ptr<TKLReportProviderRunScope> Run = Provider.BeginRun();
        ASSERT_NE(Run, nullptr);
        EXPECT_EQ(Rows(u"customers"), 3);
        EXPECT_FALSE(TryInsert());
        for (int Round = 0; Round < 3; ++Round) {
            EXPECT_EQ(Rows(u"customers, country='NO'"), 2);
            EXPECT_EQ(Rows(u"customers, country='IE'"), 1);
        }
        // The memory budget still stops a detail query inside the run, and the run goes on.
        auto P = Provider.CreateQueryProcessor(u"orders, customer_id=1");
        ASSERT_NE(P, nullptr);
        static_cast<TKLSQLiteDataSet*>(static_cast<TKLReportDBQueryProcessor*>(P.get())->DataSet())
            ->MaxBufferedBytes = 1;
        EXPECT_FALSE(P->Execute());
        EXPECT_EQ(Rows(u"orders, customer_id=1"), 2);
    }
    EXPECT_TRUE(TryInsert());
    EXPECT_EQ(Rows(u"customers, country='NO'"), 3);
    TKLReportSQLiteDataProvider Empty(nullptr);
    EXPECT_EQ(Empty.BeginRun(), nullptr);
}
