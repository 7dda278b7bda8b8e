/*
 * Checks a read-only SQLite connection: which texts it prepares, how it reads the schema, how a
 * running query is stopped, and how long statements and read transactions last. Tests that need a
 * second writer open a TempDatabase file and change it through File, while the others build a
 * database with CreateFromScript. Refusals can come at two points, from PrepareQuery for the text
 * itself or from Step when the query runs, and the tests tell the two apart. The progress handler,
 * the kept statements and the depth of the read transaction are state of the connection, so the
 * order of calls within a test matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "KLDbTestSupport.h"
#include "rtl/KLStrings.h"
#include "db/KLSQLiteConnection.h"
#include "rtl/KLExceptions.h"

namespace {

// "order" is an SQL keyword, so the table can be named only in quotes. The expected counts below
// rest on two customers and three orders.
const char* const Schema =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE \"order\"(no INTEGER PRIMARY KEY, cust INTEGER REFERENCES customer(id), note TEXT);"
    "CREATE VIEW big AS SELECT * FROM \"order\" WHERE no > 1;"
    "INSERT INTO customer VALUES(1, 'Ann'), (2, 'Bob');"
    "INSERT INTO \"order\" VALUES(1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c');";

}  // namespace

TEST(KLSQLiteConnection, RefusesEverythingButOneReadOnlyQuery) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    const char16_t* Refused[] = {
        u"DELETE FROM customer",
        u"SELECT 1; DELETE FROM customer",
        u"SELECT 1; SELECT 2",
        u"SELECT 1; -- fine\n; garbage",
        u"INSERT INTO customer VALUES(3, 'x') RETURNING id",
        u"ATTACH '/tmp/other.db' AS other",
        u"BEGIN",
        u"PRAGMA query_only=0",
        u"VACUUM INTO '/tmp/copy.db'",
        u"",
        u"  -- nothing\n",
        u"SELECT \"nosuchcolumn\" FROM customer",
        u"SELECT load_extension('/tmp/x.so')",
        u"SELECT fts3_tokenizer('simple', x'0102030405060708')",
    };
    // Step is not called, so each of these texts has to fail while it is being prepared.
    for (const char16_t* SQL : Refused)
        EXPECT_THROW(Db->PrepareQuery(SQL), EDatabaseError) << UnicodeToUTF8(SQL);
    // Pragmas other than the catalogue's are refused when the query runs.
    EXPECT_THROW(Db->PrepareQuery(u"SELECT * FROM pragma_compile_options")->Step(), EDatabaseError);
    // Comments and lone semicolons after the query do not count as a second statement.
    EXPECT_NO_THROW(Db->PrepareQuery(u"SELECT * FROM customer; -- trailing comment\n /* and */ ;"));
    EXPECT_NO_THROW(
        Db->PrepareQuery(u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) "
                         u"SELECT * FROM n, pragma_table_info('customer')"));
    // The count is read through File and not through the connection. Dump ends each value with a
    // bar and each row with a line break.
    EXPECT_EQ(File.Dump("SELECT count(*) FROM customer"), "2|\n");
}

TEST(KLSQLiteConnection, QuotedIdentifiersAndBoundValuesStayInert) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    // A quote inside a name is doubled, so it can't end the identifier: a"b becomes "a""b".
    EXPECT_EQ(TKLSQLiteConnection::QuoteIdentifier(u"a\"b"), u"\"a\"\"b\"");
    const char16_t* HostileNames[] = {u"customer\"; DELETE FROM customer; --", u"x' OR '1'='1",
                                      u"/* c */ customer"};
    // Once quoted, each text is a single identifier from start to end. No table has such a name,
    // so preparing raises and nothing inside the text runs.
    for (const char16_t* Name : HostileNames)
        EXPECT_THROW(Db->PrepareQuery(u"SELECT * FROM " + TKLSQLiteConnection::QuoteIdentifier(Name)),
                     EDatabaseError);
    auto Stmt = Db->PrepareQuery(u"SELECT count(*) FROM customer WHERE name = :name");
    // The parameter is found without its colon and in any case. Its value is compared as a whole
    // and is not parsed as SQL.
    Stmt->BindText(Stmt->ParameterIndex(u"NAME"), u"Ann' OR '1'='1'; DROP TABLE customer; --");
    // An aggregate without grouping always gives one row, so Step succeeds and the number 0
    // carries the answer.
    ASSERT_TRUE(Stmt->Step());
    EXPECT_EQ(Stmt->ColumnInt64(0), 0);
    EXPECT_EQ(File.Dump("SELECT id, name FROM customer ORDER BY id"), "1|Ann|\n2|Bob|\n");
}

TEST(KLSQLiteConnection, CatalogueComesFromTheSchema) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    auto Tables = Db->GetTables();
    ASSERT_EQ(Tables.size(), 3u);
    // The tables come sorted by name, big before customer and order, with views among them.
    EXPECT_EQ(Tables[0].Name, u"big");
    EXPECT_TRUE(Tables[0].IsView);
    TKLSQLiteTableInfo Info;
    // The lookup ignores case and hands back the name as the schema spells it.
    EXPECT_TRUE(Db->FindTable(u"ORDER", Info));
    EXPECT_EQ(Info.Name, u"order");
    // SQLite's own schema table is not offered as a table of the database.
    EXPECT_FALSE(Db->FindTable(u"sqlite_schema", Info));
    auto Columns = Db->GetColumns(u"order");
    ASSERT_EQ(Columns.size(), 3u);
    EXPECT_EQ(Columns[1].Name, u"cust");
    EXPECT_EQ(Columns[1].DeclType, u"INTEGER");
    auto Keys = Db->GetForeignKeys(u"order");
    ASSERT_EQ(Keys.size(), 1u);
    EXPECT_EQ(Keys[0].Table, u"customer");
    // From is the column of the table asked about, To the column of the table it refers to.
    EXPECT_EQ(Keys[0].From, u"cust");
    EXPECT_EQ(Keys[0].To, u"id");
    // A name that matches no table gives an empty list and no error.
    EXPECT_TRUE(Db->GetForeignKeys(u"x'); DROP TABLE customer; --").empty());
}

TEST(KLSQLiteConnection, KeptCatalogueFollowsASchemaChangedByAnotherWriter) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    TKLSQLiteTableInfo Info;
    // This miss comes before the other writer adds the table. If the connection kept it as a final
    // answer, the lookup of INVOICE below would fail.
    EXPECT_FALSE(Db->FindTable(u"invoice", Info));
    ASSERT_EQ(Db->GetTables().size(), 3u);
    File.Execute("CREATE TABLE invoice(id INTEGER PRIMARY KEY)");
    EXPECT_TRUE(Db->FindTable(u"INVOICE", Info));
    EXPECT_EQ(Info.Name, u"invoice");
    File.Execute("DROP VIEW big");
    auto Tables = Db->GetTables();
    // One table was added and one view dropped, so the number is 3 again. The name of the first
    // entry is what shows that the list was read anew.
    ASSERT_EQ(Tables.size(), 3u);
    EXPECT_EQ(Tables[0].Name, u"customer");
    EXPECT_FALSE(Db->FindTable(u"big", Info));
    // The connection's own pragma stays out of reach of queries.
    EXPECT_THROW(Db->PrepareQuery(u"SELECT * FROM pragma_schema_version")->Step(), EDatabaseError);
}

TEST(KLSQLiteConnection, ProgressHandlerInterruptsALongQuery) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a); INSERT INTO t VALUES(1);");
    int Calls = 0;
    // The handler is asked about every 100 steps of SQLite's virtual machine. It answers true four
    // times and false on the fifth call, which stops the query.
    Db->SetProgressHandler([&] { return ++Calls < 5; }, 100);
    auto Stmt = Db->PrepareQuery(
        u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n");
    // The recursion has no end and count(*) gives no row before its input ends, so Step can return
    // only through the interruption.
    EXPECT_THROW(Stmt->Step(), EDatabaseError);
    EXPECT_EQ(Calls, 5);
    // Passing null removes the handler. The query after it shows that an interruption leaves the
    // connection usable.
    Db->SetProgressHandler(nullptr);
    EXPECT_TRUE(Db->PrepareQuery(u"SELECT * FROM t")->Step());
}

TEST(KLSQLiteConnection, InterruptStopsARunningQuery) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a);");
    // The interruption comes while the endless query runs, as it would from another thread.
    Db->SetProgressHandler(
        [&] {
            // The handler itself lets the query go on by returning true, so the stop can be due to
            // Interrupt alone.
            Db->Interrupt();
            return true;
        },
        100);
    auto Stmt = Db->PrepareQuery(
        u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n");
    EXPECT_THROW(Stmt->Step(), EDatabaseError);
}

TEST(KLSQLiteConnection, OnlyRegularSQLiteFilesOpen) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char Dir[] = "/tmp/kl_db_files_XXXXXX";
    ASSERT_NE(mkdtemp(Dir), nullptr);
    const std::string Base = Dir;
    const std::string Fifo = Base + "/fifo", Empty = Base + "/empty", Text = Base + "/text",
                      Link = Base + "/link";
    // Opening a FIFO for reading normally waits for a writer. The kind of the path must be found
    // out beforehand, or the test would hang here.
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    std::fclose(std::fopen(Empty.c_str(), "wb"));
    std::FILE* F = std::fopen(Text.c_str(), "wb");
    // The text starts much like the header of a database, which reads "SQLite format 3", but
    // differs in the number. Comparing only the first word would let it pass.
    std::fputs("SQLite format 2 and then some more text", F);
    std::fclose(F);
    // A link is judged by what it points to, here a device without an end.
    ASSERT_EQ(symlink("/dev/zero", Link.c_str()), 0);
    const struct {
        std::string Path;
        const char* Reason;
    } Cases[] = {
        {Fifo, "not a regular file"},        {"/dev/zero", "not a regular file"},
        {Link, "not a regular file"},        {Base, "not a regular file"},
        {Empty, "the file is empty"},        {Text, "not an SQLite database"},
        {Base + "/missing", "No such file"},
    };
    for (const auto& C : Cases) {
        // EXPECT_THROW would not give access to the message, and the message has to name the right
        // reason for each path.
        try {
            TKLSQLiteConnection::Open(UTF8ToUnicode(C.Path));
            ADD_FAILURE() << C.Path << " was opened";
        } catch (const EDatabaseError& E) {
            EXPECT_NE(UnicodeToUTF8(E.Message()).find(C.Reason), std::string::npos)
                << UnicodeToUTF8(E.Message());
        }
    }
    // rmdir removes only an empty directory, so the entries have to go first.
    for (const std::string& P : {Fifo, Empty, Text, Link}) std::remove(P.c_str());
    rmdir(Dir);
}

TEST(KLSQLiteConnection, OpeningFailuresRaise) {
    EXPECT_THROW(TKLSQLiteConnection::Open(u"/nonexistent/dir/x.db"), EDatabaseError);
    EXPECT_THROW(TKLSQLiteConnection::Open(u""), EDatabaseError);
    char Name[] = "/tmp/kl_db_garbage_XXXXXX";
    const int Fd = mkstemp(Name);
    ASSERT_EQ(write(Fd, "not a database, just some bytes of text............", 52), 52);
    close(Fd);
    EXPECT_THROW(TKLSQLiteConnection::Open(UTF8ToUnicode(Name)), EDatabaseError);
    std::remove(Name);
    EXPECT_THROW(TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE"), EDatabaseError);
    // The script may create and fill tables, yet queries on the resulting connection can still
    // only read.
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a);");
    EXPECT_THROW(Db->PrepareQuery(u"INSERT INTO t VALUES(1)"), EDatabaseError);
}

TEST(KLSQLiteConnection, ReadTransactionKeepsOneSnapshot) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    // Each call takes a statement and gives it back on return, so no half-read result keeps a lock
    // beyond the read transaction.
    auto Count = [&] {
        auto Stmt = Db->PrepareQuery(u"SELECT count(*) FROM customer");
        Stmt->Step();
        return Stmt->ColumnInt64(0);
    };
    Db->BeginRead();
    // Read transactions nest by counting. The first EndRead below only lowers the depth, and the
    // second ends the transaction and lets the writer in.
    Db->BeginRead();
    EXPECT_EQ(Count(), 2);
    EXPECT_FALSE(File.TryExecute("INSERT INTO customer VALUES(3, 'Cy')"));  // the writer waits its turn
    Db->EndRead();
    EXPECT_EQ(Count(), 2);
    Db->EndRead();
    EXPECT_TRUE(File.TryExecute("INSERT INTO customer VALUES(3, 'Cy')"));
    EXPECT_EQ(Count(), 3);
    Db->EndRead();  // unmatched: nothing happens
    // A query can't end the transaction behind the counter's back, because transaction statements
    // are refused as queries.
    EXPECT_THROW(Db->PrepareQuery(u"COMMIT"), EDatabaseError);
}

namespace {
// The statements a connection holds now, kept ones included.
int OpenStatements(const TKLSQLiteConnection& Db) {
    int Count = 0;
    // SQLite gives the first statement of a connection for a null argument, then the one after S,
    // and null at the end.
    for (sqlite3_stmt* S = sqlite3_next_stmt(Db.Handle(), nullptr); S; S = sqlite3_next_stmt(Db.Handle(), S))
        ++Count;
    return Count;
}
}  // namespace

TEST(KLSQLiteConnection, FreedStatementsAreReusedRewoundAndUnbound) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a); INSERT INTO t VALUES(1), (2), (3);");
    // Column 1 shows the bound value itself. With nothing bound, coalesce turns the null into 0
    // and the rows start at 1. With 2 bound they start at 2.
    const UnicodeString Query = u"SELECT a, ?1 FROM t WHERE a >= coalesce(?1, 0) ORDER BY a";
    // The baseline is taken here because the connection may already hold statements of its own.
    const int Before = OpenStatements(*Db);
    for (int Round = 0; Round < 50; ++Round) {
        auto Stmt = Db->PrepareQuery(Query);
        // What the last user left (a bound value, a half-read result) never reaches the next one.
        EXPECT_TRUE(Stmt->Step());
        EXPECT_EQ(Stmt->ColumnInt64(0), 1);
        EXPECT_EQ(Stmt->ColumnStorage(1), klssNull);
        // SQLite refuses to bind values to a statement that has been stepped and not yet reset.
        // Each round then ends with 2 bound and one row read, which the next round must not see.
        Stmt->Reset();
        Stmt->BindInt64(1, 2);
        EXPECT_TRUE(Stmt->Step());
    }
    // Fifty rounds have added a single statement, so it was reused and not prepared anew.
    EXPECT_EQ(OpenStatements(*Db), Before + 1);
    // Two users of one text at a time get two statements; both are kept afterwards.
    {
        // The kept statement can serve only one of the two, so the other one is prepared. A and B
        // then hold separate bindings and positions, which gives 3 and 1.
        auto A = Db->PrepareQuery(Query), B = Db->PrepareQuery(Query);
        A->BindInt64(1, 3);
        ASSERT_TRUE(A->Step() && B->Step());
        EXPECT_EQ(A->ColumnInt64(0), 3);
        EXPECT_EQ(B->ColumnInt64(0), 1);
    }
    EXPECT_EQ(OpenStatements(*Db), Before + 2);
    // The cache keeps a bounded number of texts.
    for (int I = 0; I < 100; ++I) Db->PrepareQuery(u"SELECT " + KLIntToStrW(I));
    // A hundred different texts were prepared above, more than may be kept, so older statements
    // must have been finalized.
    EXPECT_LE(OpenStatements(*Db), Before + static_cast<int>(TKLSQLiteConnection::StatementCacheSize));
    // A refused text is never kept, so it is refused again.
    EXPECT_THROW(Db->PrepareQuery(u"SELECT 1; SELECT 2"), EDatabaseError);
    EXPECT_THROW(Db->PrepareQuery(u"SELECT 1; SELECT 2"), EDatabaseError);
}

TEST(KLSQLiteConnection, StatementsMayOutliveTheirConnection) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a); INSERT INTO t VALUES(1);");
    auto Kept = Db->PrepareQuery(u"SELECT a FROM t");
    Db->PrepareQuery(u"SELECT a FROM t");  // one more in the cache
    // The connection goes while Kept is still held and another statement lies in the cache. The
    // order of the two resets is the point of this test, which passes by not crashing.
    Db.reset();
    Kept.reset();  // finalized, not handed to the freed connection
}

TEST(KLSQLiteConnection, AnInterruptedStatementIsReusableAndEndsNoTransaction) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    // The join with customer makes the endless query read the file, so it really takes part in the
    // read transaction.
    const UnicodeString Endless =
        u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n, customer";
    bool Stop = true;
    Db->SetProgressHandler([&] { return !Stop; }, 100);
    Db->BeginRead();
    // The interruption must end this statement alone. If it also ended the transaction, the write
    // attempted next would succeed.
    EXPECT_THROW(Db->PrepareQuery(Endless)->Step(), EDatabaseError);
    EXPECT_FALSE(File.TryExecute("INSERT INTO customer VALUES(3, 'Cy')"));  // still one snapshot
    // The handler still answers stop, so it has to go before the count is read.
    Db->SetProgressHandler(nullptr);
    auto Again = Db->PrepareQuery(u"SELECT count(*) FROM customer");
    ASSERT_TRUE(Again->Step());
    EXPECT_EQ(Again->ColumnInt64(0), 2);
    // A statement standing on a row keeps its read lock even after a commit. It is given back
    // before EndRead so that the writer can go ahead.
    Again.reset();
    Db->EndRead();
    EXPECT_TRUE(File.TryExecute("INSERT INTO customer VALUES(3, 'Cy')"));
    // An interrupt from elsewhere also stops a query taken from the cache.
    Db->SetProgressHandler(
        [&] {
            Db->Interrupt();
            return true;
        },
        100);
    EXPECT_THROW(Db->PrepareQuery(Endless)->Step(), EDatabaseError);
    // The same text is run a second time, so it can come from the cache, and the first
    // interruption must not change how it behaves.
    EXPECT_THROW(Db->PrepareQuery(Endless)->Step(), EDatabaseError);
}

// A stopping progress handler stops the queries, never the start or the end of a read transaction.
TEST(KLSQLiteConnection, AStopNeverLeavesAReadTransactionHalfDone) {
    TempDatabase File(Schema);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    // The handler always says stop and is asked after every step, the strictest setting for
    // BeginRead and EndRead to get through.
    Db->SetProgressHandler([] { return false; }, 1);
    Db->BeginRead();
    // SQLite reports autocommit as off while a transaction is open, so this looks at the real
    // state and not at the connection's own counter.
    EXPECT_FALSE(sqlite3_get_autocommit(Db->Handle()));
    EXPECT_THROW(Db->PrepareQuery(u"SELECT count(*) FROM customer")->Step(), EDatabaseError);
    Db->EndRead();
    EXPECT_TRUE(sqlite3_get_autocommit(Db->Handle()));
    EXPECT_TRUE(File.TryExecute("INSERT INTO customer VALUES(3, 'Cy')"));
}

// Text reads the same in a UTF-8 and a UTF-16 database: ASCII, other letters, an embedded NUL, a
// number read as text, an empty text and NULL.
TEST(KLSQLiteConnection, TextReadsAlikeInEveryEncoding) {
    // The column has no declared type, so 12.5 stays stored as a number and is turned into text
    // only when read.
    const UnicodeString Values =
        u"('Id'), ('Stra\u00DFe \u20AC \U0001F600'), (char(97, 0, 98)), (12.5), "
        u"(''), (NULL)";
    // The length of the third text is given because a literal with a NUL inside would otherwise
    // end there. The last two entries are equal, since NULL also reads as an empty text.
    const UnicodeString Expected[] = {
        u"Id", u"Stra\u00DFe \u20AC \U0001F600", UnicodeString(u"a\0b", 3), u"12.5", u"", u""};
    for (const char16_t* Encoding :
         {u"", u"PRAGMA encoding = 'UTF-16le';", u"PRAGMA encoding = 'UTF-16be';"}) {
        SCOPED_TRACE(UnicodeToUTF8(Encoding));
        auto Db = TKLSQLiteConnection::CreateFromScript(
            UnicodeString(Encoding) + u"CREATE TABLE t(v); INSERT INTO t VALUES" + Values + u";");
        // Ordering by rowid keeps the rows in the order of insertion, which is the order of
        // Expected.
        auto Stmt = Db->PrepareQuery(u"SELECT v FROM t ORDER BY rowid");
        for (const UnicodeString& Text : Expected) {
            ASSERT_TRUE(Stmt->Step());
            EXPECT_EQ(Stmt->ColumnText(0), Text);
        }
        EXPECT_FALSE(Stmt->Step());
    }
}
