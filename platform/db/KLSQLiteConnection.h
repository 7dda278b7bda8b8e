// KLSQLiteConnection.h — a read-only, defensive SQLite connection, its prepared statements and its catalogue.
//
// Every statement that reaches SQLite through this connection is one read-only query: text from outside is
// never turned into SQL here, identifiers are quoted with doubled quotes, and values are bound as parameters.
// The connection is opened read-only with SQLite's defensive mode, untrusted schema, no double-quoted string
// literals and no extension loading; an authorizer admits reading and the catalogue pragmas only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/KLComponent.h"
#include "rtl/KLUnicode.h"

struct sqlite3;
struct sqlite3_stmt;

using TKLBytes = std::vector<uint8_t>;

// SQLite's storage classes of one value.
enum TKLSQLiteStorage { klssNull, klssInteger, klssFloat, klssText, klssBlob };

class TKLSQLiteStatementCache;

// A prepared statement; owned by whoever prepared it, and used from one thread at a time. A statement
// made by TKLSQLiteConnection::PrepareQuery goes back to its connection's cache when it is freed, rewound
// and without its bound values, so that the next query of the same text is not prepared again.
class TKLSQLiteStatement {
public:
    TKLSQLiteStatement(sqlite3* Db, sqlite3_stmt* Stmt);
    // A statement that goes back to Cache, under the text SQL it was prepared from, when it is freed.
    TKLSQLiteStatement(sqlite3* Db, sqlite3_stmt* Stmt, std::weak_ptr<TKLSQLiteStatementCache> Cache,
                       UnicodeString SQL);
    ~TKLSQLiteStatement();
    TKLSQLiteStatement(const TKLSQLiteStatement&) = delete;
    TKLSQLiteStatement& operator=(const TKLSQLiteStatement&) = delete;

    // Moves to the next row: true on a row, false at the end; an error or an interruption raises
    // EDatabaseError.
    bool Step();
    // Rewinds the statement; the bound values stay.
    void Reset();
    void ClearBindings();

    // The text of the statement as prepared (without what followed it).
    UnicodeString SQLText() const;

    int ColumnCount() const;
    UnicodeString ColumnName(int Index) const;
    // The declared type of a column that comes straight from a table or view column; empty otherwise.
    UnicodeString ColumnDeclType(int Index) const;
    // True when the column is a table column (as opposed to an expression).
    bool ColumnFromTable(int Index) const;

    TKLSQLiteStorage ColumnStorage(int Index) const;
    int64_t ColumnInt64(int Index) const;
    double ColumnDouble(int Index) const;
    UnicodeString ColumnText(int Index) const;
    // The value of a column whose storage is text, read where SQLite keeps it: ASCII text of a UTF-8
    // database as its bytes (Narrow, one byte a code unit, Wide empty), any other text as UTF-16 (Wide).
    // Valid until the statement steps or rewinds, or the column is read again.
    struct TTextView {
        std::string_view Narrow;
        std::u16string_view Wide;
        bool IsNarrow = false;
        UnicodeString ToString() const {
            return IsNarrow ? UnicodeString(Narrow.begin(), Narrow.end()) : UnicodeString(Wide);
        }
    };
    TTextView ColumnTextView(int Index) const;
    TKLBytes ColumnBlob(int Index) const;
    // A column's bytes where SQLite keeps them; valid as ColumnTextView's text is.
    std::span<const uint8_t> ColumnBlobView(int Index) const;

    int ParameterCount() const;
    // A parameter's name without its prefix (":", "@", "$", "?"); empty for a nameless "?".
    UnicodeString ParameterName(int Index) const;
    // The 1-based index of the named parameter (ignoring ASCII case; the prefix may be left out); 0 if none.
    int ParameterIndex(const UnicodeString& Name) const;

    void BindNull(int Index);
    void BindInt64(int Index, int64_t Value);
    void BindDouble(int Index, double Value);
    void BindText(int Index, const UnicodeString& Value);
    void BindBlob(int Index, const TKLBytes& Value);

private:
    void Check(int Code) const;

    sqlite3* FDb;
    sqlite3_stmt* FStmt;
    std::weak_ptr<TKLSQLiteStatementCache> FCache;  // where the statement goes when freed; none: finalized
    UnicodeString FCacheKey;                        // the text it is kept under
    bool FUtf8Text = false;                         // the database stores its text as UTF-8
    friend class TKLSQLiteConnection;
};

struct TKLSQLiteColumnInfo {
    UnicodeString Name;
    UnicodeString DeclType;  // empty when nothing is declared
    bool FromTable = false;  // a table or view column, not an expression
};

// One column pair of a foreign key: the table's column From refers to Table's column To.
struct TKLSQLiteForeignKey {
    int Id = 0;  // the key's number; columns of one composite key share it
    int Seq = 0;
    UnicodeString Table;
    UnicodeString From;
    UnicodeString To;  // empty when the key names the referred table's primary key implicitly
};

struct TKLSQLiteTableInfo {
    UnicodeString Name;
    bool IsView = false;
};

// A connection is a component without owner, held by the application (the factories give it in a
// unique_ptr); datasets that use it watch it with free notification and let go of it when it is freed.
class TKLSQLiteConnection : public TComponent {
    KL_DECLARE_CLASS(TKLSQLiteConnection, TComponent)
public:
    // Opens an existing database file read-only. A missing or unreadable file, a name that is no regular
    // file (a pipe, a device), an empty file or one that is not an SQLite database raises EDatabaseError.
    static std::unique_ptr<TKLSQLiteConnection> Open(const UnicodeString& FileName);
    // Builds a private in-memory database from the application's own SQL script (never from outside
    // text), then serves it read-only like a file.
    static std::unique_ptr<TKLSQLiteConnection> CreateFromScript(const UnicodeString& Script);
    ~TKLSQLiteConnection() override;

    // Prepares SQL (as UTF-16) as exactly one read-only query that returns rows. A second statement after
    // it, a statement that writes or changes the connection, or an SQL error raises EDatabaseError.
    // A statement of the same text that was freed earlier is taken from the cache instead of being
    // prepared again (SQLite prepares it anew itself should the schema change).
    std::unique_ptr<TKLSQLiteStatement> PrepareQuery(const UnicodeString& SQL);
    // The most freed statements the cache keeps; the least recently freed go first.
    static constexpr size_t StatementCacheSize = 16;

    // Name in double quotes, an embedded double quote doubled: always an identifier, whatever it holds.
    static UnicodeString QuoteIdentifier(const UnicodeString& Name);

    // Called about every Steps steps of SQLite's engine while a query runs; answering false interrupts
    // the query, which then raises EDatabaseError. An empty handler removes it.
    void SetProgressHandler(std::function<bool()> Handler, int Steps = 1000);
    // Interrupts the queries running now (they raise EDatabaseError); any thread may call it, also while
    // a query runs on another.
    void Interrupt();

    // A read transaction: between BeginRead and the matching EndRead every query sees the database as it
    // was at BeginRead, so re-opened datasets count and walk the same rows, and queries do not each start
    // a transaction of their own. Calls nest, also from several threads; the transaction ends with the
    // last EndRead. Writers of the file wait while it lasts. EndRead does not raise: a transaction that
    // SQLite has already ended (after an error) is simply gone.
    void BeginRead();
    void EndRead() noexcept;

    // The catalogue, read from SQLite's own schema. SQLite's internal tables are left out. The list is kept
    // and read again only when the schema's version number has changed.
    std::vector<TKLSQLiteTableInfo> GetTables();
    // The table or view whose name equals Name ignoring ASCII case; false when there is none.
    bool FindTable(const UnicodeString& Name, TKLSQLiteTableInfo& Info);
    // The columns of a table or view, from the prepared statement, without running it.
    std::vector<TKLSQLiteColumnInfo> GetColumns(const UnicodeString& TableName);
    std::vector<TKLSQLiteForeignKey> GetForeignKeys(const UnicodeString& TableName);

    sqlite3* Handle() const { return FDb; }

    // Links a component that uses the connection (a dataset) by free notification, so it is told when the
    // connection is freed. Datasets of several threads may link and unlink at the same time.
    void AddUser(TComponent* User);
    void RemoveUser(TComponent* User);

private:
    explicit TKLSQLiteConnection(sqlite3* Db);
    void Configure();
    // Whether the database stores its text as UTF-8 (read once, when the connection is configured).
    bool StoresUtf8Text();
    // Tells a statement of this connection how its text is stored.
    std::unique_ptr<TKLSQLiteStatement> MarkText(std::unique_ptr<TKLSQLiteStatement> Stmt) const;
    void RunTrusted(const char* SQL);
    void RollbackTrusted() noexcept;
    int64_t SchemaVersion();
    const std::vector<TKLSQLiteTableInfo>& KeptTables();
    static int ProgressCallback(void* Self);
    static int AuthorizerCallback(void* Self, int Action, const char* A1, const char* A2, const char* A3,
                                  const char* A4);

    sqlite3* FDb;
    std::function<bool()> FProgress;
    std::mutex FReadLock;
    int FReadDepth = 0;  // guarded by FReadLock
    std::shared_ptr<TKLSQLiteStatementCache> FStatements;
    bool FUtf8Text = false;  // StoresUtf8Text
    std::mutex FUsersLock;
    // The kept catalogue and the schema version it was read at (-1: not read yet).
    std::mutex FTablesLock;
    std::vector<TKLSQLiteTableInfo> FTables;
    int64_t FTablesVersion = -1;
    sqlite3_stmt* FSchemaVersionStmt = nullptr;
};
