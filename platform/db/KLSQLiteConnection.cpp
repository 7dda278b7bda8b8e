#include "db/KLSQLiteConnection.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"

namespace {

[[noreturn]] void RaiseDatabaseError(const std::string& Text) {
    throw EDatabaseError(UTF8ToUnicode(Text));
}

[[noreturn]] void RaiseSQLiteError(sqlite3* Db, const char* What) {
    std::string Text = What;
    if (Db) {
        Text += ": ";
        Text += sqlite3_errmsg(Db);
    }
    RaiseDatabaseError(Text);
}

// Pragmas that only describe the schema; they may be used as table-valued functions in queries.
bool IsCataloguePragma(const char* Name) {
    static const char* const Allowed[] = {"table_info", "table_xinfo", "foreign_key_list",
                                          "index_list", "index_info",  "index_xinfo"};
    if (!Name) return false;
    for (const char* A : Allowed)
        if (sqlite3_stricmp(Name, A) == 0) return true;
    return false;
}

// Functions that reach outside the database or into the process: never run, whatever the query.
bool IsDangerousFunction(const char* Name) {
    return Name &&
           (sqlite3_stricmp(Name, "load_extension") == 0 || sqlite3_stricmp(Name, "fts3_tokenizer") == 0);
}

// Whether every byte is below 0x80, eight at a time.
bool IsAscii(std::string_view Text) {
    constexpr uint64_t HighBits = 0x8080808080808080ull;
    size_t I = 0;
    for (; I + 8 <= Text.size(); I += 8) {
        uint64_t Word;
        std::memcpy(&Word, Text.data() + I, sizeof Word);
        if (Word & HighBits) return false;
    }
    for (; I < Text.size(); ++I)
        if (static_cast<unsigned char>(Text[I]) >= 0x80) return false;
    return true;
}

// A column's value as SQLite's UTF-16 text (converted by SQLite where it is stored otherwise).
std::u16string_view Utf16Column(sqlite3_stmt* Stmt, int Index) {
    const auto* Text = static_cast<const char16_t*>(sqlite3_column_text16(Stmt, Index));
    if (!Text) return std::u16string_view();
    return std::u16string_view(Text, static_cast<size_t>(sqlite3_column_bytes16(Stmt, Index)) / 2);
}

// The connection whose own fixed statements (transaction control) the current thread is running.
thread_local const TKLSQLiteConnection* TrustedCaller = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TKLSQLiteStatementCache

// The freed statements of one connection, by their text. Statements of any thread come back here, so
// every access holds the lock. Once the connection closes the cache, returned statements are finalized.
class TKLSQLiteStatementCache {
public:
    // An idle statement of exactly this text, rewound and without bound values; nullptr when none is kept.
    sqlite3_stmt* Take(const UnicodeString& SQL) {
        std::lock_guard<std::mutex> Guard(FLock);
        for (auto It = FIdle.rbegin(); It != FIdle.rend(); ++It)
            if (It->first == SQL) {
                sqlite3_stmt* Stmt = It->second;
                FIdle.erase(std::next(It).base());
                return Stmt;
            }
        return nullptr;
    }

    // Keeps a freed statement prepared from SQL; the oldest goes when the cache is full.
    void Return(sqlite3_stmt* Stmt, UnicodeString SQL) {
        sqlite3_reset(Stmt);
        sqlite3_clear_bindings(Stmt);
        std::lock_guard<std::mutex> Guard(FLock);
        if (FClosed) {
            sqlite3_finalize(Stmt);
            return;
        }
        if (FIdle.size() >= TKLSQLiteConnection::StatementCacheSize) {
            sqlite3_finalize(FIdle.front().second);
            FIdle.erase(FIdle.begin());
        }
        FIdle.emplace_back(std::move(SQL), Stmt);
    }

    // Finalizes every kept statement; statements freed later are finalized at once.
    void Close() {
        std::lock_guard<std::mutex> Guard(FLock);
        FClosed = true;
        for (auto& Entry : FIdle) sqlite3_finalize(Entry.second);
        FIdle.clear();
    }

private:
    std::mutex FLock;
    bool FClosed = false;
    std::vector<std::pair<UnicodeString, sqlite3_stmt*>> FIdle;  // least recently freed first
};

// ---------------------------------------------------------------------------------------------------------
// TKLSQLiteStatement

TKLSQLiteStatement::TKLSQLiteStatement(sqlite3* Db, sqlite3_stmt* Stmt) : FDb(Db), FStmt(Stmt) {}

TKLSQLiteStatement::TKLSQLiteStatement(sqlite3* Db, sqlite3_stmt* Stmt,
                                       std::weak_ptr<TKLSQLiteStatementCache> Cache, UnicodeString SQL)
    : FDb(Db), FStmt(Stmt), FCache(std::move(Cache)), FCacheKey(std::move(SQL)) {}

TKLSQLiteStatement::~TKLSQLiteStatement() {
    if (std::shared_ptr<TKLSQLiteStatementCache> Cache = FCache.lock())
        Cache->Return(FStmt, std::move(FCacheKey));
    else
        sqlite3_finalize(FStmt);
}

void TKLSQLiteStatement::Check(int Code) const {
    if (Code != SQLITE_OK) RaiseSQLiteError(FDb, "Cannot bind a query parameter");
}

bool TKLSQLiteStatement::Step() {
    int Code = sqlite3_step(FStmt);
    if (Code == SQLITE_ROW) return true;
    if (Code == SQLITE_DONE) return false;
    sqlite3_reset(FStmt);
    if (Code == SQLITE_INTERRUPT) RaiseDatabaseError("The query was interrupted");
    RaiseSQLiteError(FDb, "The query failed");
}

void TKLSQLiteStatement::Reset() {
    sqlite3_reset(FStmt);
}
void TKLSQLiteStatement::ClearBindings() {
    sqlite3_clear_bindings(FStmt);
}

UnicodeString TKLSQLiteStatement::SQLText() const {
    const char* Text = sqlite3_sql(FStmt);
    return Text ? UTF8ToUnicode(Text) : UnicodeString();
}

int TKLSQLiteStatement::ColumnCount() const {
    return sqlite3_column_count(FStmt);
}

UnicodeString TKLSQLiteStatement::ColumnName(int Index) const {
    const void* Name = sqlite3_column_name16(FStmt, Index);
    return Name ? UnicodeString(static_cast<const char16_t*>(Name)) : UnicodeString();
}

UnicodeString TKLSQLiteStatement::ColumnDeclType(int Index) const {
    const void* Type = sqlite3_column_decltype16(FStmt, Index);
    return Type ? UnicodeString(static_cast<const char16_t*>(Type)) : UnicodeString();
}

bool TKLSQLiteStatement::ColumnFromTable(int Index) const {
    return sqlite3_column_table_name(FStmt, Index) != nullptr;
}

TKLSQLiteStorage TKLSQLiteStatement::ColumnStorage(int Index) const {
    switch (sqlite3_column_type(FStmt, Index)) {
        case SQLITE_INTEGER:
            return klssInteger;
        case SQLITE_FLOAT:
            return klssFloat;
        case SQLITE_TEXT:
            return klssText;
        case SQLITE_BLOB:
            return klssBlob;
        default:
            return klssNull;
    }
}

int64_t TKLSQLiteStatement::ColumnInt64(int Index) const {
    return sqlite3_column_int64(FStmt, Index);
}
double TKLSQLiteStatement::ColumnDouble(int Index) const {
    return sqlite3_column_double(FStmt, Index);
}

UnicodeString TKLSQLiteStatement::ColumnText(int Index) const {
    if (sqlite3_column_type(FStmt, Index) != SQLITE_TEXT) return UnicodeString(Utf16Column(FStmt, Index));
    return ColumnTextView(Index).ToString();
}

TKLSQLiteStatement::TTextView TKLSQLiteStatement::ColumnTextView(int Index) const {
    TTextView View;
    if (FUtf8Text) {
        // Stored UTF-8 text of ASCII only is its own code units, without SQLite's conversion to UTF-16.
        const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, Index));
        const std::string_view Bytes =
            Text ? std::string_view(Text, static_cast<size_t>(sqlite3_column_bytes(FStmt, Index)))
                 : std::string_view();
        if (Text && IsAscii(Bytes)) {
            View.Narrow = Bytes;
            View.IsNarrow = true;
            return View;
        }
    }
    View.Wide = Utf16Column(FStmt, Index);
    return View;
}

TKLBytes TKLSQLiteStatement::ColumnBlob(int Index) const {
    const std::span<const uint8_t> Bytes = ColumnBlobView(Index);
    return TKLBytes(Bytes.begin(), Bytes.end());
}

std::span<const uint8_t> TKLSQLiteStatement::ColumnBlobView(int Index) const {
    const auto* Data = static_cast<const uint8_t*>(sqlite3_column_blob(FStmt, Index));
    if (!Data) return {};
    return {Data, static_cast<size_t>(sqlite3_column_bytes(FStmt, Index))};
}

int TKLSQLiteStatement::ParameterCount() const {
    return sqlite3_bind_parameter_count(FStmt);
}

UnicodeString TKLSQLiteStatement::ParameterName(int Index) const {
    const char* Name = sqlite3_bind_parameter_name(FStmt, Index);
    if (!Name || !*Name) return UnicodeString();
    return UTF8ToUnicode(Name + 1);
}

int TKLSQLiteStatement::ParameterIndex(const UnicodeString& Name) const {
    std::u16string_view Wanted = Name;
    if (!Wanted.empty() && (Wanted[0] == u':' || Wanted[0] == u'@' || Wanted[0] == u'$'))
        Wanted.remove_prefix(1);
    if (Wanted.empty()) return 0;
    for (int I = 1, N = ParameterCount(); I <= N; ++I)
        if (SameText(ParameterName(I), UnicodeString(Wanted))) return I;
    return 0;
}

void TKLSQLiteStatement::BindNull(int Index) {
    Check(sqlite3_bind_null(FStmt, Index));
}
void TKLSQLiteStatement::BindInt64(int Index, int64_t Value) {
    Check(sqlite3_bind_int64(FStmt, Index, Value));
}
void TKLSQLiteStatement::BindDouble(int Index, double Value) {
    Check(sqlite3_bind_double(FStmt, Index, Value));
}

void TKLSQLiteStatement::BindText(int Index, const UnicodeString& Value) {
    Check(sqlite3_bind_text16(FStmt, Index, Value.data(), static_cast<int>(Value.size() * 2),
                              SQLITE_TRANSIENT));
}

void TKLSQLiteStatement::BindBlob(int Index, const TKLBytes& Value) {
    static const uint8_t Empty = 0;
    Check(sqlite3_bind_blob(FStmt, Index, Value.empty() ? &Empty : Value.data(),
                            static_cast<int>(Value.size()), SQLITE_TRANSIENT));
}

// ---------------------------------------------------------------------------------------------------------
// TKLSQLiteConnection

KL_IMPLEMENT_CLASS(TKLSQLiteConnection, TComponent) {}

TKLSQLiteConnection::TKLSQLiteConnection(sqlite3* Db)
    : TComponent(nullptr), FDb(Db), FStatements(std::make_shared<TKLSQLiteStatementCache>()) {}

TKLSQLiteConnection::~TKLSQLiteConnection() {
    FStatements->Close();
    sqlite3_finalize(FSchemaVersionStmt);
    sqlite3_close_v2(FDb);
}

namespace {

// Refuses, before SQLite sees it, what cannot be a database: a name that is no regular file (a pipe
// would block, a device would be read for ever), an empty file (SQLite takes it as an empty database)
// and a file without SQLite's header. Links are followed.
void CheckDatabaseFile(const std::string& Path) {
    struct stat Info = {};
    if (stat(Path.c_str(), &Info) != 0)
        RaiseDatabaseError("Cannot open the database " + Path + ": " + std::strerror(errno));
    if (!S_ISREG(Info.st_mode))
        RaiseDatabaseError("Cannot open the database " + Path + ": not a regular file");
    if (Info.st_size == 0) RaiseDatabaseError("Cannot open the database " + Path + ": the file is empty");
    static const char Header[] = "SQLite format 3";  // with its closing zero: 16 bytes
    char Read[sizeof Header] = {};
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File) RaiseDatabaseError("Cannot open the database " + Path + ": " + std::strerror(errno));
    const size_t Got = std::fread(Read, 1, sizeof Read, File);
    std::fclose(File);
    if (Got != sizeof Read || std::memcmp(Read, Header, sizeof Header) != 0)
        RaiseDatabaseError("Cannot open the database " + Path + ": the file is not an SQLite database");
}

}  // namespace

std::unique_ptr<TKLSQLiteConnection> TKLSQLiteConnection::Open(const UnicodeString& FileName) {
    std::string Path = UnicodeToUTF8(FileName);
    if (Path.empty()) RaiseDatabaseError("No database file name was given");
    CheckDatabaseFile(Path);
    // SQLite reads a name starting with "file:" as a URI with options; a plain file name stays a file name.
    if (Path.rfind("file:", 0) == 0) Path = "./" + Path;
    sqlite3* Db = nullptr;
    int Code = sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    std::unique_ptr<TKLSQLiteConnection> Result(new TKLSQLiteConnection(Db));
    if (Code != SQLITE_OK) RaiseSQLiteError(Db, "Cannot open the database");
    Result->Configure();
    // Reading the schema now reports a file that is not a database at once, not at the first query.
    int Tables = sqlite3_exec(Db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (Tables != SQLITE_OK) RaiseSQLiteError(Db, "Cannot open the database");
    return Result;
}

std::unique_ptr<TKLSQLiteConnection> TKLSQLiteConnection::CreateFromScript(const UnicodeString& Script) {
    sqlite3* Work = nullptr;
    int Code = sqlite3_open_v2(":memory:", &Work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> WorkOwner(Work, sqlite3_close_v2);
    if (Code != SQLITE_OK) RaiseSQLiteError(Work, "Cannot create the database");
    sqlite3_db_config(Work, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(Work, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (sqlite3_exec(Work, UnicodeToUTF8(Script).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseSQLiteError(Work, "The database script failed");

    sqlite3_int64 Size = 0;
    unsigned char* Image = sqlite3_serialize(Work, "main", &Size, 0);
    sqlite3* Db = nullptr;
    Code = sqlite3_open_v2(":memory:", &Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    std::unique_ptr<TKLSQLiteConnection> Result(new TKLSQLiteConnection(Db));
    if (Code != SQLITE_OK) {
        sqlite3_free(Image);
        RaiseSQLiteError(Db, "Cannot create the database");
    }
    if (Image &&
        sqlite3_deserialize(Db, "main", Image, Size, Size,
                            SQLITE_DESERIALIZE_READONLY | SQLITE_DESERIALIZE_FREEONCLOSE) != SQLITE_OK)
        RaiseSQLiteError(Db, "Cannot create the database");
    Result->Configure();
    return Result;
}

void TKLSQLiteConnection::Configure() {
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // A double-quoted name is always an identifier: a misspelt column never turns into a string.
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_set_authorizer(FDb, &TKLSQLiteConnection::AuthorizerCallback, this);
    FUtf8Text = StoresUtf8Text();
}

std::unique_ptr<TKLSQLiteStatement> TKLSQLiteConnection::MarkText(
    std::unique_ptr<TKLSQLiteStatement> Stmt) const {
    Stmt->FUtf8Text = FUtf8Text;
    return Stmt;
}

bool TKLSQLiteConnection::StoresUtf8Text() {
    TrustedCaller = this;
    sqlite3_stmt* Stmt = nullptr;
    bool Utf8 = false;
    if (sqlite3_prepare_v2(FDb, "PRAGMA encoding", -1, &Stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(Stmt) == SQLITE_ROW) {
        const auto* Name = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 0));
        Utf8 = Name && std::strcmp(Name, "UTF-8") == 0;
    }
    sqlite3_finalize(Stmt);
    TrustedCaller = nullptr;
    return Utf8;
}

int TKLSQLiteConnection::AuthorizerCallback(void* Self, int Action, const char* A1, const char* A2,
                                            const char*, const char*) {
    if (TrustedCaller == Self) return SQLITE_OK;
    switch (Action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return IsDangerousFunction(A2) ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_PRAGMA:
            return IsCataloguePragma(A1) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_UPDATE:
            // SQLite reports loading its own schema as an update of the schema table.
            return A1 && (std::strcmp(A1, "sqlite_master") == 0 || std::strcmp(A1, "sqlite_temp_master") == 0)
                       ? SQLITE_OK
                       : SQLITE_DENY;
        default:
            return SQLITE_DENY;
    }
}

std::unique_ptr<TKLSQLiteStatement> TKLSQLiteConnection::PrepareQuery(const UnicodeString& SQL) {
    // A kept statement of this very text passed the checks below when it was first prepared.
    if (sqlite3_stmt* Kept = FStatements->Take(SQL))
        return MarkText(std::make_unique<TKLSQLiteStatement>(FDb, Kept, FStatements, SQL));
    const char16_t* Begin = SQL.c_str();
    const int Bytes = static_cast<int>(SQL.size() * 2);
    sqlite3_stmt* Stmt = nullptr;
    const void* Tail = nullptr;
    int Code = sqlite3_prepare16_v3(FDb, Begin, Bytes, SQLITE_PREPARE_PERSISTENT, &Stmt, &Tail);
    if (Code != SQLITE_OK) RaiseSQLiteError(FDb, "The query cannot be prepared");
    if (!Stmt) RaiseDatabaseError("The query holds no SQL statement");
    // Until it passes the checks the statement is finalized when it goes, not kept.
    auto Result = MarkText(std::make_unique<TKLSQLiteStatement>(FDb, Stmt));

    // Only blanks, comments and empty statements may follow the query.
    const char16_t* End = Begin + SQL.size();
    auto* Rest = static_cast<const char16_t*>(Tail);
    while (Rest && Rest < End) {
        sqlite3_stmt* Next = nullptr;
        const void* NextTail = nullptr;
        Code = sqlite3_prepare16_v3(FDb, Rest, static_cast<int>((End - Rest) * 2), 0, &Next, &NextTail);
        sqlite3_finalize(Next);
        if (Code != SQLITE_OK || Next) RaiseDatabaseError("Only one SQL statement is allowed in a query");
        auto* NextRest = static_cast<const char16_t*>(NextTail);
        if (!NextRest || NextRest <= Rest) break;
        Rest = NextRest;
    }
    if (!sqlite3_stmt_readonly(Stmt) || sqlite3_column_count(Stmt) == 0)
        RaiseDatabaseError("Only a read-only query that returns rows is allowed");
    Result->FCache = FStatements;
    Result->FCacheKey = SQL;
    return Result;
}

void TKLSQLiteConnection::AddUser(TComponent* User) {
    std::lock_guard<std::mutex> Guard(FUsersLock);
    FreeNotification(User);
}

void TKLSQLiteConnection::RemoveUser(TComponent* User) {
    std::lock_guard<std::mutex> Guard(FUsersLock);
    RemoveFreeNotification(User);
}

void TKLSQLiteConnection::RunTrusted(const char* SQL) {
    TrustedCaller = this;
    const int Code = sqlite3_exec(FDb, SQL, nullptr, nullptr, nullptr);
    TrustedCaller = nullptr;
    if (Code != SQLITE_OK) RaiseSQLiteError(FDb, "The read transaction failed");
}

void TKLSQLiteConnection::RollbackTrusted() noexcept {
    TrustedCaller = this;
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    TrustedCaller = nullptr;
}

void TKLSQLiteConnection::BeginRead() {
    std::lock_guard<std::mutex> Guard(FReadLock);
    if (FReadDepth > 0) {
        ++FReadDepth;
        return;
    }
    RunTrusted("BEGIN");
    try {
        RunTrusted("SELECT count(*) FROM sqlite_schema");  // takes the snapshot now
    } catch (...) {
        RollbackTrusted();
        throw;
    }
    FReadDepth = 1;
}

void TKLSQLiteConnection::EndRead() noexcept {
    std::lock_guard<std::mutex> Guard(FReadLock);
    if (FReadDepth == 0 || --FReadDepth > 0) return;
    // An interrupted or failed query may have ended the transaction already; a read has nothing to keep.
    if (sqlite3_get_autocommit(FDb)) return;
    try {
        RunTrusted("COMMIT");
    } catch (const Exception&) {
        RollbackTrusted();
    }
}

UnicodeString TKLSQLiteConnection::QuoteIdentifier(const UnicodeString& Name) {
    UnicodeString Result = u"\"";
    for (char16_t C : Name) {
        if (C == u'"') Result += u'"';
        Result += C;
    }
    Result += u'"';
    return Result;
}

int TKLSQLiteConnection::ProgressCallback(void* Self) {
    auto* Connection = static_cast<TKLSQLiteConnection*>(Self);
    // The connection's own short statements (starting and ending a read) are not the caller's queries:
    // a stop must not leave a transaction half begun or unended.
    if (TrustedCaller == Connection) return 0;
    try {
        return Connection->FProgress && !Connection->FProgress() ? 1 : 0;
    } catch (...) {
        return 1;  // a failing handler stops the query rather than escaping through SQLite
    }
}

void TKLSQLiteConnection::Interrupt() {
    sqlite3_interrupt(FDb);
}

void TKLSQLiteConnection::SetProgressHandler(std::function<bool()> Handler, int Steps) {
    FProgress = std::move(Handler);
    if (FProgress)
        sqlite3_progress_handler(FDb, Steps > 0 ? Steps : 1000, &TKLSQLiteConnection::ProgressCallback, this);
    else
        sqlite3_progress_handler(FDb, 0, nullptr, nullptr);
}

// The schema's version number, from a statement prepared once. It is the connection's own pragma, not the
// caller's, so it runs as a trusted call (a re-prepare after a schema change asks the authorizer again).
int64_t TKLSQLiteConnection::SchemaVersion() {
    struct TrustScope {
        explicit TrustScope(const TKLSQLiteConnection* C) { TrustedCaller = C; }
        ~TrustScope() { TrustedCaller = nullptr; }
    } Trust(this);
    if (!FSchemaVersionStmt && sqlite3_prepare_v3(FDb, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT,
                                                  &FSchemaVersionStmt, nullptr) != SQLITE_OK)
        RaiseSQLiteError(FDb, "The schema cannot be read");
    const int Code = sqlite3_step(FSchemaVersionStmt);
    const int64_t Version = Code == SQLITE_ROW ? sqlite3_column_int64(FSchemaVersionStmt, 0) : -1;
    sqlite3_reset(FSchemaVersionStmt);
    if (Code != SQLITE_ROW) RaiseSQLiteError(FDb, "The schema cannot be read");
    return Version;
}

// The kept catalogue, read again when the schema has changed; FTablesLock is held by the caller.
const std::vector<TKLSQLiteTableInfo>& TKLSQLiteConnection::KeptTables() {
    const int64_t Version = SchemaVersion();
    if (Version == FTablesVersion) return FTables;
    auto Stmt = PrepareQuery(
        u"SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') "
        u"AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    std::vector<TKLSQLiteTableInfo> Result;
    while (Stmt->Step()) Result.push_back({Stmt->ColumnText(0), Stmt->ColumnText(1) == u"view"});
    FTables = std::move(Result);
    FTablesVersion = Version;
    return FTables;
}

std::vector<TKLSQLiteTableInfo> TKLSQLiteConnection::GetTables() {
    std::lock_guard<std::mutex> Guard(FTablesLock);
    return KeptTables();
}

bool TKLSQLiteConnection::FindTable(const UnicodeString& Name, TKLSQLiteTableInfo& Info) {
    std::lock_guard<std::mutex> Guard(FTablesLock);
    for (const auto& Table : KeptTables())
        if (SameText(Table.Name, Name)) {
            Info = Table;
            return true;
        }
    return false;
}

std::vector<TKLSQLiteColumnInfo> TKLSQLiteConnection::GetColumns(const UnicodeString& TableName) {
    auto Stmt = PrepareQuery(u"SELECT * FROM " + QuoteIdentifier(TableName));
    std::vector<TKLSQLiteColumnInfo> Result;
    for (int I = 0, N = Stmt->ColumnCount(); I < N; ++I)
        Result.push_back({Stmt->ColumnName(I), Stmt->ColumnDeclType(I), Stmt->ColumnFromTable(I)});
    return Result;
}

std::vector<TKLSQLiteForeignKey> TKLSQLiteConnection::GetForeignKeys(const UnicodeString& TableName) {
    auto Stmt = PrepareQuery(
        u"SELECT \"id\", \"seq\", \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?1) "
        u"ORDER BY \"id\", \"seq\"");
    Stmt->BindText(1, TableName);
    std::vector<TKLSQLiteForeignKey> Result;
    while (Stmt->Step())
        Result.push_back({static_cast<int>(Stmt->ColumnInt64(0)), static_cast<int>(Stmt->ColumnInt64(1)),
                          Stmt->ColumnText(2), Stmt->ColumnText(3),
                          Stmt->ColumnStorage(4) == klssNull ? UnicodeString() : Stmt->ColumnText(4)});
    return Result;
}
