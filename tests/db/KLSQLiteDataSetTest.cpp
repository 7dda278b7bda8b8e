/*
 * Checks a dataset that reads the result of one SQLite query or table. A test gives it a
 * connection, then a text or a table name, then optional parameters, conditions, field types and
 * details. Open runs the query, copies the rows into the dataset and settles the field types, and
 * later moves and reads work on those copied rows. Changed parameters and limits therefore show at
 * the next run. Tests that try to write compare the content of the file before and after.
 */
#include <gtest/gtest.h>

#include <thread>

#include "KLDbTestSupport.h"
#include "db/KLSQLiteDataSet.h"
#include "rtl/DateUtils.h"
#include "rtl/KLExceptions.h"

namespace {

// Customers 1, 2 and 3 have 2, 1 and 0 orders and, through them, 3, 1 and 0 lines. The nested and
// the linked detail tests walk exactly these counts, so a new row here changes their expectations.
const char* const Shop =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT, city TEXT);"
    "CREATE TABLE \"order\"(no INTEGER PRIMARY KEY, cust INTEGER REFERENCES customer(id), total REAL);"
    "CREATE TABLE line(ord INTEGER REFERENCES \"order\"(no), item TEXT, qty INT);"
    "CREATE VIEW big_order AS SELECT * FROM \"order\" WHERE total > 10;"
    "INSERT INTO customer VALUES(1, 'Ann', 'Oslo'), (2, 'O''Brien', 'Cork'), (3, 'Cy', NULL);"
    "INSERT INTO \"order\" VALUES(10, 1, 5.5), (11, 1, 20), (12, 2, 12.25);"
    "INSERT INTO line VALUES(10, 'pen', 2), (10, 'ink', 1), (11, 'pad', 4), (12, 'cap', 1);";

// The first row suits the declared types. The second holds other kinds of values in the same
// columns, such as a text in an integer column and numbers in date columns. The third is null in
// each column but id.
const char* const Kinds =
    "CREATE TABLE kinds(id INTEGER, qty SMALLINT, flag BOOLEAN, made DATETIME, stamp TIMESTAMP, day DATE,"
    " at TIME, name VARCHAR(20), note TEXT, memo CLOB, data BLOB, raw, price REAL, rate DOUBLE PRECISION,"
    " amount NUMERIC(10,2), picture BLOB);"
    "INSERT INTO kinds VALUES(1, 3, 1, '2024-03-05T13:30:15.250', '2024-03-05 01:02:03', '2024-03-05', "
    "'13:30',"
    " 'pen', 'blue', 'long \xE2\x82\xAC', x'0102', 5, 2.5, 0.25, 10.5, x'89504E47');"
    "INSERT INTO kinds VALUES(2, 'many', 'true', 2460374.5, 1709596800, 2460374.5, '07:05:09', 42, 7, NULL,"
    " 'text', NULL, '1.5', 3, 'n/a', NULL);"
    "INSERT INTO kinds(id) VALUES(3);";

// Returns the dataset closed, so a test can still add parameters, limits or field types before it
// calls Open. The connection is passed by address and stays the property of the caller.
std::unique_ptr<TKLSQLiteDataSet> Query(TKLSQLiteConnection& Db, const UnicodeString& SQL) {
    auto Data = std::make_unique<TKLSQLiteDataSet>();
    Data->SetConnection(&Db);
    Data->SetSQL(SQL);
    return Data;
}

}  // namespace

TEST(KLSQLiteDataSet, FieldTypesFollowDeclaredTypes) {
    auto Db = TKLSQLiteConnection::CreateFromScript(UTF8ToUnicode(Kinds));
    // The five expressions at the end have no declared type, so their field types have to come
    // from the values. The last one is null in each row and falls back to text.
    auto Data =
        Query(*Db, u"SELECT *, 1 + 1 AS two, 'x' AS t, 2.5 * 2 AS f, x'00' AS b, NULL AS n FROM kinds");
    // The type is set before Open and the name matches in any case. Without this the column would
    // be a plain blob field like data, which is also declared BLOB.
    Data->SetFieldType(u"PICTURE", ftGraphic);
    Data->Open();
    // The declared type wins over the stored value: raw has no declared type and becomes ftBlob
    // although its first value is the number 5. Lengths and precisions in brackets do not matter,
    // as VARCHAR(20) and NUMERIC(10,2) show.
    struct Case {
        const char16_t* Name;
        TFieldType Type;
    } Cases[] = {
        {u"id", ftLargeint},     {u"qty", ftLargeint},  {u"flag", ftBoolean}, {u"made", ftDateTime},
        {u"stamp", ftDateTime},  {u"day", ftDate},      {u"at", ftTime},      {u"name", ftWideString},
        {u"note", ftWideString}, {u"memo", ftWideMemo}, {u"data", ftBlob},    {u"raw", ftBlob},
        {u"price", ftFloat},     {u"rate", ftFloat},    {u"amount", ftFloat}, {u"picture", ftGraphic},
        {u"two", ftLargeint},    {u"t", ftWideString},  {u"f", ftFloat},      {u"b", ftBlob},
        {u"n", ftWideString},
    };
    // The lookups by name below would not notice a surplus column, so the number of fields is
    // checked first.
    ASSERT_EQ(Data->FieldCount(), static_cast<int>(std::size(Cases)));
    for (const Case& C : Cases) {
        TField* Field = Data->FindField(C.Name);
        ASSERT_TRUE(Field) << UnicodeToUTF8(C.Name);
        EXPECT_EQ(Field->DataType(), C.Type) << UnicodeToUTF8(C.Name);
    }
    EXPECT_TRUE(dynamic_cast<TMemoField*>(Data->FindField(u"memo")));
    EXPECT_TRUE(dynamic_cast<TGraphicField*>(Data->FindField(u"picture")));
}

TEST(KLSQLiteDataSet, ReadsEveryKindTypedWithNullsBlobsAndMemos) {
    auto Db = TKLSQLiteConnection::CreateFromScript(UTF8ToUnicode(Kinds));
    auto Data = std::make_unique<TKLSQLiteDataSet>();
    Data->SetConnection(Db.get());
    Data->SetTableName(u"kinds");
    Data->Open();
    // The field is looked up on each use, and its value comes from the record that is current at
    // that moment. The same names therefore serve all three records.
    auto F = [&](const char16_t* Name) -> TField& { return Data->FieldByName(Name); };
    const TDateTime Day = EncodeDate(2024, 3, 5);
    EXPECT_EQ(F(u"qty").AsLargeInt(), 3);
    EXPECT_TRUE(F(u"flag").AsBoolean());
    // Times are fractions of a day held in floating point, so they are compared with SameDateTime.
    // Whole days are exact and can use plain equality.
    EXPECT_TRUE(SameDateTime(F(u"made").AsDateTime(), Day + EncodeTime(13, 30, 15, 250)));
    EXPECT_TRUE(SameDateTime(F(u"stamp").AsDateTime(), Day + EncodeTime(1, 2, 3, 0)));
    EXPECT_EQ(F(u"day").AsDateTime(), Day);
    EXPECT_TRUE(SameDateTime(F(u"at").AsDateTime(), EncodeTime(13, 30, 0, 0)));
    EXPECT_EQ(F(u"memo").AsString(), u"long \u20AC");
    // The memo is stored as UTF-8 but streams as UTF-16 with the low byte first, the same form as
    // in the in-memory dataset.
    EXPECT_EQ(Data->CreateBlobStream(&F(u"memo"), bmRead)->ReadRest(),
              (TBytes{'l', 0, 'o', 0, 'n', 0, 'g', 0, ' ', 0, 0xAC, 0x20}));
    EXPECT_EQ(Data->CreateBlobStream(&F(u"data"), bmRead)->ReadRest(), (TBytes{1, 2}));
    // A number in a blob field streams as its text, so 5 gives the single byte of the digit.
    EXPECT_EQ(Data->CreateBlobStream(&F(u"raw"), bmRead)->ReadRest(), (TBytes{'5'}));
    EXPECT_EQ(F(u"price").AsFloat(), 2.5);
    // A plain text field offers no blob stream, although a memo, which also holds text, does.
    EXPECT_THROW(Data->CreateBlobStream(&F(u"name"), bmRead), EDatabaseError);

    Data->Next();  // Julian days and Unix seconds; values that do not fit stay as stored
    // The Julian day 2460374.5 and the Unix time 1709596800 both stand for midnight of 5 March
    // 2024. Julian days begin at noon, hence the half.
    EXPECT_EQ(F(u"made").AsDateTime(), Day);
    EXPECT_EQ(F(u"stamp").AsDateTime(), Day);
    EXPECT_EQ(F(u"day").AsDateTime(), Day);
    EXPECT_TRUE(SameDateTime(F(u"at").AsDateTime(), EncodeTime(7, 5, 9, 0)));
    // The text can't become an integer, so the field keeps it. Reading it as text works, and the
    // conversion raises only when a number is asked for.
    EXPECT_EQ(F(u"qty").AsString(), u"many");
    EXPECT_THROW(F(u"qty").AsInteger(), EConvertError);
    EXPECT_TRUE(F(u"flag").AsBoolean());
    // SQLite itself turned the number 42 into text when it was stored, because the column is
    // declared VARCHAR.
    EXPECT_EQ(F(u"name").AsString(), u"42");
    EXPECT_EQ(F(u"price").AsFloat(), 1.5);
    EXPECT_EQ(F(u"rate").AsFloat(), 3.0);
    EXPECT_EQ(F(u"amount").AsString(), u"n/a");
    EXPECT_THROW(F(u"amount").AsFloat(), EConvertError);
    // A text in a blob field streams as its bytes without being widened to UTF-16, unlike a memo.
    EXPECT_EQ(Data->CreateBlobStream(&F(u"data"), bmRead)->ReadRest(), (TBytes{'t', 'e', 'x', 't'}));

    Data->Next();  // all null
    // The loop starts at 1 because the id in column 0 is the one value this record has.
    for (int I = 1; I < Data->FieldCount(); ++I) {
        EXPECT_TRUE(Data->Fields()[I].IsNull()) << I;
        EXPECT_EQ(Data->Fields()[I].AsString(), u"");
    }
    EXPECT_EQ(Data->CreateBlobStream(&F(u"picture"), bmRead)->Size(), 0);
}

// Texts of every width, bytes and numbers share one record's storage; each reads back whole, whichever
// record was read before it.
TEST(KLSQLiteDataSet, TextsOfEveryWidthAndBlobsKeepTheirContent) {
    // The first text fits into Latin-1, the one in column c needs wider units and a surrogate
    // pair, and the blob contains a zero byte. Storage that assumed one width, or stopped at a
    // zero, would lose part of them.
    auto Db = TKLSQLiteConnection::CreateFromScript(UTF8ToUnicode(
        "CREATE TABLE t(id INTEGER, a TEXT, b BLOB, c TEXT, d TEXT);"
        "INSERT INTO t VALUES(1, 'caf\xC3\xA9', x'00FF10', '\xCE\xA9\xE2\x82\xAC\xF0\x9F\x98\x80', '');"
        "INSERT INTO t VALUES(2, NULL, x'', 'plain text longer than a short buffer', 'x');"
        "INSERT INTO t VALUES(3, 'z', NULL, NULL, NULL);"));
    // v is an expression column null at first: its kind comes from the first value that is not null.
    auto Data = Query(*Db, u"SELECT *, CASE WHEN id > 1 THEN id * 10 END AS v FROM t ORDER BY id");
    Data->Open();
    ASSERT_EQ(Data->RecordCount(), 3);
    EXPECT_EQ(Data->FieldByName(u"v").DataType(), ftLargeint);
    // The stream is created anew on each call and so belongs to the record that is current then.
    auto Blob = [&] { return Data->CreateBlobStream(&Data->FieldByName(u"b"), bmRead)->ReadRest(); };
    for (int Pass = 0; Pass < 2; ++Pass) {  // forwards, then backwards from the last record
        Data->SetRecNo(1);
        EXPECT_EQ(Data->FieldByName(u"a").AsString(), u"caf\u00E9");
        EXPECT_EQ(Blob(), (TBytes{0x00, 0xFF, 0x10}));
        EXPECT_EQ(Data->FieldByName(u"c").AsString(), u"\u03A9\u20AC\U0001F600");
        // An empty text is a value and not null, although both read as an empty string.
        EXPECT_FALSE(Data->FieldByName(u"d").IsNull());
        EXPECT_EQ(Data->FieldByName(u"d").AsString(), u"");
        EXPECT_TRUE(Data->FieldByName(u"v").IsNull());
        // The first pass goes on to record 3 and then 2, the second to 2 and then 3. Record 1 is
        // thus read once at the start and once more after other records have been current.
        Data->SetRecNo(Pass ? 2 : 3);
        Data->SetRecNo(Pass ? 3 : 2);
    }
    Data->SetRecNo(2);
    EXPECT_TRUE(Data->FieldByName(u"a").IsNull());
    // The blob x'' follows the same rule as the empty text: it has no bytes, but it is not null.
    EXPECT_FALSE(Data->FieldByName(u"b").IsNull());
    EXPECT_TRUE(Blob().empty());
    EXPECT_EQ(Data->FieldByName(u"c").AsVariant(), Variant(u"plain text longer than a short buffer"));
    // The column is null for id 1 and gives id times ten afterwards, so record 2 reads as 20.
    EXPECT_EQ(Data->FieldByName(u"v").AsLargeInt(), 20);
    Data->Next();
    EXPECT_EQ(Data->FieldByName(u"id").AsInteger(), 3);
    EXPECT_EQ(Data->FieldByName(u"a").AsString(), u"z");
    EXPECT_TRUE(Data->FieldByName(u"b").IsNull());
    EXPECT_EQ(Data->FieldByName(u"v").AsLargeInt(), 30);
}

TEST(KLSQLiteDataSet, CountsAreExactAndReopeningRereads) {
    TempDatabase File(Shop);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    // Sorting by quantity puts pad, with 4, in the last place, so the check after Last does not
    // depend on how the two rows with quantity 1 are ordered.
    auto Data = Query(*Db, u"SELECT * FROM line ORDER BY qty");
    Data->Open();
    EXPECT_EQ(Data->RecordCount(), 4);
    Data->Last();
    EXPECT_EQ(Data->FieldByName(u"item").AsString(), u"pad");
    File.Execute(
        "INSERT INTO line VALUES(12, 'hat', 9)");  // the open dataset keeps its rows; no lock is held
    EXPECT_EQ(Data->RecordCount(), 4);
    Data->Close();
    Data->Open();
    EXPECT_EQ(Data->RecordCount(), 5);
    Data->Close();
    // The limit is set while the dataset is closed and cuts the next run from five rows to two.
    Data->MaxRows = 2;
    Data->Open();
    EXPECT_EQ(Data->RecordCount(), 2);

    auto Empty = Query(*Db, u"SELECT * FROM line WHERE qty > 100");
    Empty->Open();
    EXPECT_EQ(Empty->RecordCount(), 0);
    EXPECT_TRUE(Empty->Eof());
    // The columns come from the statement, so an empty result still has its three fields.
    EXPECT_EQ(Empty->FieldCount(), 3);
}

TEST(KLSQLiteDataSet, ParametersAreBoundNeverPasted) {
    TempDatabase File(Shop);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    // SQLite gives :name the number 1 because it comes first, so ?2 is the second parameter. One
    // can be set by name and the other by position.
    auto Data = Query(*Db, u"SELECT * FROM customer WHERE name = :name OR id = ?2");
    const char16_t* Hostile[] = {u"x' OR '1'='1", u"x'; DELETE FROM customer; --", u"/* */ 1 OR 1",
                                 u"\"id\""};
    for (const char16_t* Value : Hostile) {
        // In the first round the dataset is not open yet, so Close has to accept a closed dataset.
        Data->Close();
        Data->SetParam(u":NAME", Variant(Value));
        // Comparing id with null is never true in SQL. A row could then come only from the name,
        // and none is called like these values.
        Data->SetParam(2, Null());
        Data->Open();
        EXPECT_EQ(Data->RecordCount(), 0) << UnicodeToUTF8(Value);
    }
    Data->Close();
    Data->SetParam(u"name", Variant(u"O'Brien"));
    // The name finds customer 2 and the bound 1 finds customer 1, so two records come back.
    Data->SetParam(2, Variant(true));  // a Boolean binds as 1
    Data->Open();
    EXPECT_EQ(Data->RecordCount(), 2);

    Data->Close();
    // SetParam accepts a name the query does not have. The mistake is reported by Open, which
    // leaves the dataset closed.
    Data->SetParam(u"nosuch", Variant(1));
    EXPECT_THROW(Data->Open(), EDatabaseError);
    EXPECT_FALSE(Data->Active());
    EXPECT_EQ(File.Dump("SELECT count(*) FROM customer"), "3|\n");
}

TEST(KLSQLiteDataSet, WritingSecondAndHostileStatementsAreRefused) {
    TempDatabase File(Shop);
    // Both tables are dumped before any attempt, so the comparison at the end would show changed
    // rows as well as missing ones.
    const std::string Before = File.Dump("SELECT * FROM customer; SELECT * FROM line");
    auto Db = TKLSQLiteConnection::Open(File.Path());
    const char16_t* Refused[] = {
        u"DELETE FROM customer",
        u"SELECT * FROM customer; DELETE FROM customer",
        u"SELECT 1; SELECT 2",
        u"UPDATE customer SET name = 'x' RETURNING *",
        u"DROP TABLE line",
        u"CREATE TEMP TABLE t AS SELECT 1",
        u"PRAGMA writable_schema = 1",
    };
    // A new dataset is used for each text, so a refusal can't be left over from the one before.
    for (const char16_t* SQL : Refused) {
        auto Data = Query(*Db, SQL);
        EXPECT_THROW(Data->Open(), EDatabaseError) << UnicodeToUTF8(SQL);
        EXPECT_FALSE(Data->Active());
    }
    const char16_t* HostileNames[] = {u"customer\"; DELETE FROM customer; --", u"customer' --",
                                      u"customer /*", u"x\" UNION SELECT * FROM line --"};
    // The table name is quoted as a whole. Each of these texts is then one identifier that no
    // table bears, and Open fails because the table is not found.
    for (const char16_t* Name : HostileNames) {
        TKLSQLiteDataSet Data;
        Data.SetConnection(Db.get());
        Data.SetTableName(Name);
        EXPECT_THROW(Data.Open(), EDatabaseError) << UnicodeToUTF8(Name);
    }
    TKLSQLiteDataSet Odd;  // an odd but real name is read as that name
    Odd.SetConnection(Db.get());
    // The name is given bare although it is an SQL keyword. The dataset adds the quotes, so
    // callers must not quote it themselves.
    Odd.SetTableName(u"order");
    Odd.Open();
    EXPECT_EQ(Odd.RecordCount(), 3);
    EXPECT_EQ(File.Dump("SELECT * FROM customer; SELECT * FROM line"), Before);
}

TEST(KLSQLiteDataSet, NestedDetailsAreReboundPerMasterRecord) {
    TempDatabase File(Shop);
    auto Db = TKLSQLiteConnection::Open(File.Path());
    TKLSQLiteDataSet Customers;
    Customers.SetConnection(Db.get());
    Customers.SetTableName(u"customer");
    // The arguments are the name of the new field, the detail table, its key column and the
    // matching column of the master.
    Customers.AddDetailTable(u"Orders", u"order", u"cust", u"id");
    // The last argument ties the parameter :who to the master's field id. A join can be followed
    // this way although line has no customer column.
    Customers.AddDetailQuery(
        u"Lines", u"SELECT l.* FROM line l JOIN \"order\" o ON o.no = l.ord WHERE o.cust = :who", u"who=id");
    Customers.Open();
    auto* Orders = dynamic_cast<TDataSetField*>(Customers.FindField(u"Orders"));
    auto* Lines = dynamic_cast<TDataSetField*>(Customers.FindField(u"Lines"));
    ASSERT_TRUE(Orders && Lines);
    // For customer 1, orders 10 and 11 have two lines and one line, which makes 3. Customer 3 has
    // neither orders nor lines, and the details must then be empty.
    const int OrderCounts[] = {2, 1, 0}, LineCounts[] = {3, 1, 0};
    int Record = 0;
    for (Customers.First(); !Customers.Eof(); Customers.Next(), ++Record) {
        // The nested dataset is asked for again on each master record, because the call binds it
        // to the record that is current.
        TDataSet* Detail = Orders->NestedDataSet();
        ASSERT_TRUE(Detail);
        EXPECT_EQ(Detail->RecordCount(), OrderCounts[Record]) << Record;
        EXPECT_EQ(Lines->NestedDataSet()->RecordCount(), LineCounts[Record]) << Record;
    }
    // Going back to the first customer must bring back its orders and not the empty detail of the
    // last one.
    Customers.First();
    EXPECT_EQ(Orders->NestedDataSet()->FieldByName(u"no").AsInteger(), 10);

    // Relations read from the foreign keys; a value with a quote is bound like any other.
    TKLSQLiteDataSet FromKeys;
    FromKeys.SetConnection(Db.get());
    FromKeys.SetTableName(u"order");
    // The only foreign key that points to order is the one in line, so one detail is added. Its
    // field is named after the detail table.
    EXPECT_EQ(FromKeys.AddDetailsFromForeignKeys(), 1);
    FromKeys.Open();
    // The last order is number 12, whose single line is the cap.
    FromKeys.Last();
    auto* LineField = dynamic_cast<TDataSetField*>(FromKeys.FindField(u"line"));
    ASSERT_TRUE(LineField);
    EXPECT_EQ(LineField->NestedDataSet()->FieldByName(u"item").AsString(), u"cap");

    // The text of a detail query is checked when it is added. A wrong master column, as in the
    // case below, comes to light only when the dataset opens.
    EXPECT_THROW(Customers.AddDetailQuery(u"Bad", u"DELETE FROM line"), EDatabaseError);
    TKLSQLiteDataSet Broken;
    Broken.SetConnection(Db.get());
    Broken.SetTableName(u"customer");
    Broken.AddDetailTable(u"Orders", u"order", u"cust", u"nosuch");
    EXPECT_THROW(Broken.Open(), EDatabaseError);
}

TEST(KLSQLiteDataSet, LongQueryIsInterruptedAndDatasetStaysClosed) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a INT); INSERT INTO t VALUES(1);");
    // The handler reads this flag by reference, so the test can switch the stop on and off without
    // replacing the handler.
    bool Stop = false;
    Db->SetProgressHandler([&] { return !Stop; }, 100);
    // Unlike an endless count, this query hands out rows all the time, so Open would go on
    // collecting them if nothing stopped it.
    auto Data =
        Query(*Db, u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n");
    Stop = true;
    EXPECT_THROW(Data->Open(), EDatabaseError);
    EXPECT_FALSE(Data->Active());
    Stop = false;
    // With a limit of ten rows the same endless query finishes by itself. The dataset that failed
    // is used again and must have kept nothing of the broken run.
    Data->MaxRows = 10;
    Data->Open();
    EXPECT_EQ(Data->RecordCount(), 10);
}

TEST(KLSQLiteDataSet, EndlessQueryStopsAtItsMemoryBudget) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a INT);");
    // Each row carries a text of 100 characters, so the memory grows quickly and the budget is
    // reached after a limited number of rows.
    auto Data = Query(*Db,
                      u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                      u"SELECT x, printf('%.100c', 'y') AS pad FROM n");
    // The budget is 1048576 bytes, which the message below gives as 1 MB.
    Data->MaxBufferedBytes = 1 << 20;
    try {
        Data->Open();
        // ADD_FAILURE records the failure without throwing, so the checks after the block still
        // run.
        ADD_FAILURE() << "an endless query was read to its end";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(UnicodeToUTF8(E.Message()).find("need more than 1 MB of memory"), std::string::npos)
            << UnicodeToUTF8(E.Message());
    }
    EXPECT_FALSE(Data->Active());
    // Within the budget the same dataset reads, and its nested datasets would take the same budget.
    Data->MaxRows = 100;
    // A hundred rows hold about ten thousand characters of padding, far below the budget, so the
    // row limit ends the query first.
    Data->Open();
    EXPECT_EQ(Data->RecordCount(), 100);
}

TEST(KLSQLiteDataSet, ForgetsAFreedConnection) {
    auto Db = TKLSQLiteConnection::CreateFromScript(u"CREATE TABLE t(a INT); INSERT INTO t VALUES(1);");
    auto Data = Query(*Db, u"SELECT * FROM t");
    Data->Open();
    // Freeing the connection closes the dataset that is open on it and clears its pointer. A later
    // Open then raises because there is no connection.
    Db.reset();
    EXPECT_FALSE(Data->Active());
    EXPECT_EQ(Data->Connection(), nullptr);
    EXPECT_THROW(Data->Open(), EDatabaseError);
}

TEST(KLSQLiteDataSet, ConditionsCheckColumnsAndBindValues) {
    TempDatabase File(Shop);
    // The table is really named we"ird and its first column a"b. In SQL the quotes inside are
    // doubled, and the C++ literal escapes them once more.
    File.Execute(
        "CREATE TABLE \"we\"\"ird\"(\"a\"\"b\" TEXT, \"c d\" INT); INSERT INTO \"we\"\"ird\" VALUES('x', 1), "
        "('y', 2);");
    const std::string Before = File.Dump("SELECT * FROM customer");
    auto Db = TKLSQLiteConnection::Open(File.Path());

    // The text already has a WHERE and an ORDER BY and ends with a semicolon and a comment, so a
    // condition can't be added by writing more text after it.
    auto Orders = Query(*Db, u"SELECT * FROM \"order\" WHERE total > ?1 ORDER BY no; -- trailing\n");
    // The parameter of the query and the value of the condition are both bound and must not take
    // each other's place.
    Orders->SetParam(1, Variant(1.0));
    Orders->AddCondition(u"CUST", Variant(u"1"));  // text matches the integer column by its affinity
    Orders->Open();
    // Orders 10 and 11 belong to customer 1 and both have a total above 1.
    EXPECT_EQ(Orders->RecordCount(), 2);
    ASSERT_EQ(Orders->DescribeColumns().size(), 3u);

    TKLSQLiteDataSet Weird;
    Weird.SetConnection(Db.get());
    Weird.SetTableName(u"we\"ird");
    Weird.AddCondition(u"a\"b", Variant(u"y"));
    // Conditions add up: each one has to hold, and only the row with y and 2 meets both. The
    // column name matches in any case.
    Weird.AddCondition(u"C D", Variant(2));
    Weird.Open();
    EXPECT_EQ(Weird.RecordCount(), 1);

    struct Case {
        const char16_t* Column;
        Variant Value;
    } Hostile[] = {
        {u"name", Variant(u"Ann' OR '1'='1")},
        {u"name", Variant(u"x'); DELETE FROM customer; --")},
        {u"name", Null()},
    };
    // No customer bears one of these texts as a name and none has a null name, so each condition
    // opens an empty dataset without an error.
    for (const Case& C : Hostile) {
        TKLSQLiteDataSet Data;
        Data.SetConnection(Db.get());
        Data.SetTableName(u"customer");
        Data.AddCondition(C.Column, C.Value);
        Data.Open();
        EXPECT_EQ(Data.RecordCount(), 0);
    }
    const char16_t* HostileColumns[] = {u"name\" OR 1=1 --", u"1=1 OR name", u"nosuch"};
    // A value is bound, but a column name has to be part of the query. It must therefore be a
    // known column, and Open raises for any other text.
    for (const char16_t* Column : HostileColumns) {
        TKLSQLiteDataSet Data;
        Data.SetConnection(Db.get());
        Data.SetTableName(u"customer");
        Data.AddCondition(Column, Variant(1));
        EXPECT_THROW(Data.Open(), EDatabaseError) << UnicodeToUTF8(Column);
    }
    EXPECT_EQ(File.Dump("SELECT * FROM customer"), Before);
}

TEST(KLSQLiteDataSet, DatasetsOfTwoThreadsShareAConnection) {
    auto Db = TKLSQLiteConnection::CreateFromScript(UTF8ToUnicode(Shop));
    // Each thread builds its own dataset in each round and adds to its own total. The connection
    // is the one thing both use.
    auto Read = [&](int& Total) {
        for (int Round = 0; Round < 20; ++Round) {
            TKLSQLiteDataSet Lines;
            Lines.SetConnection(Db.get());
            Lines.SetTableName(u"line");
            // Order 10 has two lines, so twenty rounds add up to 40 in each thread.
            Lines.AddCondition(u"ord", Variant(10));
            Lines.Open();
            Total += Lines.RecordCount();
        }
    };
    int A = 0, B = 0;
    // A thread copies its arguments, so std::ref is needed for the totals to reach A and B.
    std::thread First(Read, std::ref(A)), Second(Read, std::ref(B));
    // Both threads have to end before the totals are read and before the connection they use goes
    // out of scope.
    First.join();
    Second.join();
    EXPECT_EQ(A, 40);
    EXPECT_EQ(B, 40);
}

TEST(KLSQLiteDataSet, DetailQueryFollowsItsMasterSource) {
    auto Db = TKLSQLiteConnection::CreateFromScript(UTF8ToUnicode(Shop));
    TKLSQLiteDataSet Customers;
    Customers.SetConnection(Db.get());
    Customers.SetTableName(u"customer");
    TDataSource Source;
    Source.SetDataSet(&Customers);
    // The parameter :id takes its value from the master's field of that name. The master has no
    // field called least, so that one is set by hand.
    auto Orders = Query(*Db, u"SELECT * FROM \"order\" WHERE cust = :id AND total > :least");
    Orders->SetParam(u"least", Variant(0));
    Orders->SetMasterSource(&Source);
    EXPECT_EQ(Orders->GetMasterSourceProperty(), &Source);
    Orders->Open();
    EXPECT_EQ(Orders->RecordCount(), 0);  // the master is closed: nothing to follow
    Customers.Open();
    const int Counts[] = {2, 1, 0};
    int Record = 0;
    // No call on Orders is made in the loop. Each move of the master runs the detail query again
    // with the new id.
    for (Customers.First(); !Customers.Eof(); Customers.Next())
        EXPECT_EQ(Orders->RecordCount(), Counts[Record++]);
    Customers.First();
    Orders->SetParam(u"least", Variant(10));  // an explicit value is kept; the change shows at the next run
    // One step away and one back make the query run again for customer 1. Of the totals 5.5 and 20
    // only the second is above 10, so one order is left.
    Customers.Next();
    Customers.Prior();
    EXPECT_EQ(Orders->RecordCount(), 1);
}

// Each pair of stored value and field type reads as the typed conversion leaves it, in a database of
// every text encoding: texts narrow and wide (the first byte that is not ASCII at the start, inside and
// after the first eight), empty, with a NUL; numbers in text fields and texts in numeric fields;
// blobs; nulls.
TEST(KLSQLiteDataSet, EveryStoredKindReadsAsItsFieldType) {
    // The kind changes only when nothing is lost: in an integer field 7.0 becomes 7 and ' 12 '
    // becomes 12, while 7.5 stays a double and 'many' a text. A blob read as a variant gives one
    // character for each byte, so x'89504E47' reads as U+0089 followed by PNG.
    struct Case {
        const char16_t* Expr;
        TFieldType Type;
        TVarType VarType;
        UnicodeString Text;  // the value as VarToUStr gives it
    } Cases[] = {
        {u"'abc'", ftWideString, varUString, u"abc"},
        {u"''", ftWideString, varUString, u""},
        {u"char(97, 0, 98)", ftWideString, varUString, UnicodeString(u"a\0b", 3)},
        {u"'abcdefghijklmnop'", ftWideString, varUString, u"abcdefghijklmnop"},
        {u"char(233) || 'abcdefghij'", ftWideString, varUString, u"\u00E9abcdefghij"},
        {u"'abcdefg' || char(233)", ftWideString, varUString, u"abcdefg\u00E9"},
        {u"'abcdefghijklmno' || char(937)", ftWideString, varUString, u"abcdefghijklmno\u03A9"},
        {u"char(937, 8364, 128512)", ftWideString, varUString, u"\u03A9\u20AC\U0001F600"},
        {u"42", ftWideString, varUString, u"42"},
        {u"2.5", ftWideString, varUString, u"2.5"},
        {u"x'6869'", ftWideString, varUString, u"hi"},
        {u"NULL", ftWideString, varNull, u""},
        {u"'long ' || char(8364)", ftWideMemo, varUString, u"long \u20AC"},
        {u"12", ftWideMemo, varUString, u"12"},
        {u"7", ftLargeint, varInt64, u"7"},
        {u"-9223372036854775808", ftLargeint, varInt64, u"-9223372036854775808"},
        {u"7.0", ftLargeint, varInt64, u"7"},
        {u"7.5", ftLargeint, varDouble, u"7.5"},
        {u"' 12 '", ftLargeint, varInt64, u"12"},
        {u"'many'", ftLargeint, varUString, u"many"},
        {u"3", ftFloat, varDouble, u"3"},
        {u"2.5", ftFloat, varDouble, u"2.5"},
        {u"'1.5'", ftFloat, varDouble, u"1.5"},
        {u"'n/a'", ftFloat, varUString, u"n/a"},
        {u"NULL", ftFloat, varNull, u""},
        {u"x'0102'", ftBlob, varUString, u"\u0001\u0002"},
        {u"x''", ftBlob, varUString, u""},
        {u"x'89504E47'", ftGraphic, varUString, u"\u0089PNG"},
        {u"'hi'", ftBlob, varUString, u"hi"},
        {u"1", ftBoolean, varBoolean, VarToUStr(true)},
    };
    for (const char16_t* Encoding : {u"", u"PRAGMA encoding = 'UTF-16le';"}) {
        auto Db = TKLSQLiteConnection::CreateFromScript(UnicodeString(Encoding) + u"CREATE TABLE t(x);");
        for (const Case& C : Cases) {
            SCOPED_TRACE(UnicodeToUTF8(UnicodeString(Encoding) + u" " + C.Expr));
            auto Data = Query(*Db, u"SELECT " + UnicodeString(C.Expr) + u" AS v");
            // The type is forced by name before Open, so it does not depend on the kind of the
            // value, and one value can be tried under several field types.
            Data->SetFieldType(u"v", C.Type);
            Data->Open();
            const Variant Value = Data->FieldByName(u"v").AsVariant();
            // The text alone would not be enough, because the integer 7 and the double 7.0 can
            // look alike. The variant's type is compared as well.
            EXPECT_EQ(Value.VarType(), C.VarType);
            EXPECT_EQ(VarToUStr(Value), C.Text);
        }
    }
}

// An expression column takes the kind of its first value that is not null; later values of another
// storage class convert to it, or stay as they are stored when they cannot.
TEST(KLSQLiteDataSet, ColumnTypedByItsFirstValueConvertsTheRest) {
    auto Db = TKLSQLiteConnection::CreateFromScript(
        u"CREATE TABLE t(id INTEGER);"
        u"INSERT INTO t VALUES(1), (2), (3);");
    // Column a starts with a null and so takes its kind from 'abc', while b is an integer column
    // from its first value, 7. In b neither 'xyz' nor 2.5 is a whole number.
    auto Data = Query(*Db,
                      u"SELECT CASE id WHEN 1 THEN NULL WHEN 2 THEN 'abc' ELSE 5 END AS a,"
                      u" CASE id WHEN 1 THEN 7 WHEN 2 THEN 'xyz' ELSE 2.5 END AS b FROM t ORDER BY id");
    Data->Open();
    // The references are taken once before the loop and show the current record after each Next.
    TField& A = Data->FieldByName(u"a");
    TField& B = Data->FieldByName(u"b");
    EXPECT_EQ(A.DataType(), ftWideString);
    EXPECT_EQ(B.DataType(), ftLargeint);
    struct Row {
        // In the third row the number 5 has become a text in column a, while 2.5 keeps its own
        // type in column b, since an integer would lose the fraction.
        Variant A, B;
    } Expected[] = {{Null(), int64_t(7)}, {u"abc", u"xyz"}, {u"5", 2.5}};
    for (const Row& R : Expected) {
        EXPECT_EQ(A.AsVariant().VarType(), R.A.VarType()) << Data->RecNo();
        EXPECT_EQ(A.AsString(), VarToUStr(R.A)) << Data->RecNo();
        EXPECT_EQ(B.AsVariant().VarType(), R.B.VarType()) << Data->RecNo();
        EXPECT_EQ(B.AsString(), VarToUStr(R.B)) << Data->RecNo();
        Data->Next();
    }
}
