/*
 * Runs one read-only query or whole table on a TKLSQLiteConnection and copies its rows into the
 * dataset's records, so nothing is read from SQLite afterwards. Setters that change the
 * statement's text close the dataset and drop the prepared statement; PrepareStatement builds a
 * new one on demand, and InternalOpen binds it, steps through it and rewinds it. Each value goes
 * straight into the records when its storage class suits the field type, and otherwise through
 * ReadCell and ConvertCell. Details are extra dataset fields whose nested datasets are of this
 * same class, with parameters filled from the current master row.
 */
#include "db/KLSQLiteDataSet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/KLMath.h"
#include "rtl/NumberFormat.h"

namespace {

[[noreturn]] void RaiseDatabaseError(const UnicodeString& Text) {
    throw EDatabaseError(Text);
}

// Part must be given in upper case, as the declared type has already been upper-cased and the
// search itself is case-sensitive.
bool Contains(const UnicodeString& Upper, const char16_t* Part) {
    return Upper.find(Part) != UnicodeString::npos;
}

bool InDateRange(double Serial) {
    return std::isfinite(Serial) && Serial >= MinDateTime && Serial <= MaxDateTime;
}

// A date or time column's value from ISO-8601 text, a Julian day number or Unix seconds; false when the
// stored value is none of these.
bool ReadDateTime(const Variant& Stored, TFieldType Type, TDateTime& Result) {
    switch (Stored.VarType()) {
        case varUString: {
            const UnicodeString Text = Trim(Stored.AsStringRaw());
            // The fallback after this line serves ftTime only: "13:30" is placed on 1899-12-30,
            // day zero of the serial, and gives 0.5625. Text with a dash is refused there, so a
            // malformed date is not taken for a time.
            if (TryISO8601ToDate(Text, Result)) return true;
            // A time of day alone ("13:30", "13:30:15.250").
            return Type == ftTime && !Text.empty() && Text.find(u'-') == UnicodeString::npos &&
                   TryISO8601ToDate(u"1899-12-30T" + Text, Result);
        }
        case varDouble:
            // The constant is the Julian day of 1899-12-30 at midnight, where TDateTime starts:
            // 2451545.0, noon on 2000-01-01, becomes 36526.5.
            Result = Stored.AsDoubleRaw() - 2415018.5;
            return InDateRange(Result);
        case varInt64:
            // 25569 is the serial of 1970-01-01, so 86400 seconds give 25570.0, the next day. The
            // cast to double keeps the time of day, which an integer division would cut off.
            Result = static_cast<double>(Stored.AsInt64Raw()) / SecsPerDay + 25569.0;
            return InDateRange(Result);
        default:
            return false;
    }
}

UnicodeString BytesToText(const TBytes& Bytes) {
    return UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

// One value as SQLite gives it: a variant, or bytes (the variant then Unassigned). Kept between the
// cells of a read so that its buffers are reused.
struct TReadCell {
    // Null is a database null, while Unassigned says that the value is in Bytes. The two must not
    // be mixed up: ConvertCell and InternalOpen decide by VarIsClear which member to read.
    Variant Value = Null();
    TBytes Bytes;
};

// Turns a cell read in SQLite's storage class into the field's type. What does not convert stays as
// stored, so nothing is lost and the typed readers raise for it.
void ConvertCell(TReadCell& Cell, TFieldType Type) {
    // A null has no type to convert to, so it stays null for every field type.
    if (VarIsNull(Cell.Value)) return;
    const bool HasBytes = VarIsClear(Cell.Value);
    if (IsBlobFieldType(Type) && !IsMemoFieldType(Type)) {
        if (!HasBytes) {
            // A number or text in a binary field becomes the UTF-8 bytes of its text: the integer
            // 12 is kept as the two bytes of "12". Setting Unassigned then marks the cell as
            // holding bytes.
            const std::string Utf8 = UnicodeToUTF8(VarToUStr(Cell.Value));
            Cell.Bytes.assign(Utf8.begin(), Utf8.end());
            Cell.Value = Unassigned();
        }
        return;
    }
    if (HasBytes) {  // a blob in a column of another type: read as UTF-8 text
        Cell.Value = BytesToText(Cell.Bytes);
        Cell.Bytes.clear();
    }
    // V is a reference to Cell.Value and not a copy, so each branch must take what it needs from V
    // before it assigns the cell.
    const Variant& V = Cell.Value;
    try {
        if (IsStringFieldType(Type) || IsMemoFieldType(Type)) {
            if (!VarIsStr(V)) Cell.Value = VarToUStr(V);
        } else if (IsIntegerFieldType(Type)) {
            int64_t Whole = 0;
            // Only a double without a fraction becomes an integer: 3.0 turns into 3, while 3.5
            // stays a double. FitsInt64 has to come before the cast, because casting a double
            // outside the int64 range is undefined in C++.
            if (V.VarType() == varDouble && std::trunc(V.AsDoubleRaw()) == V.AsDoubleRaw() &&
                FitsInt64(V.AsDoubleRaw()))
                Cell.Value = static_cast<int64_t>(V.AsDoubleRaw());
            else if (VarIsStr(V) && TryStrToInt64(Trim(V.AsStringRaw()), Whole))
                Cell.Value = Whole;
        } else if (IsFloatFieldType(Type)) {
            double Number = 0;
            if (V.VarType() == varInt64)
                Cell.Value = static_cast<double>(V.AsInt64Raw());
            else if (VarIsStr(V) && TryStrToFloat(Trim(V.AsStringRaw()), Number, TFormatSettings()))
                Cell.Value = Number;
        } else if (Type == ftBoolean) {
            if (V.VarType() == varInt64)
                Cell.Value = V.AsInt64Raw() != 0;
            else if (V.VarType() == varDouble)
                Cell.Value = V.AsDoubleRaw() != 0;
            else if (VarIsStr(V))
                Cell.Value = V.ToBoolean();
        } else if (IsDateTimeFieldType(Type)) {
            TDateTime Serial = 0;
            // ReadDateTime may have written Serial even when it answers false, so the cell is
            // replaced only on true.
            if (ReadDateTime(V, Type, Serial)) Cell.Value = VarFromDateTime(Serial);
        }
    } catch (const Exception&) {
        // kept as stored
    }
}

// Cell.Bytes is filled for a blob only. For the other classes it may still hold bytes of an
// earlier cell, which do no harm because the variant is then not Unassigned.
void ReadCell(const TKLSQLiteStatement& Stmt, int Column, TKLSQLiteStorage Storage, TReadCell& Cell) {
    switch (Storage) {
        case klssInteger:
            Cell.Value = Stmt.ColumnInt64(Column);
            break;
        case klssFloat:
            Cell.Value = Stmt.ColumnDouble(Column);
            break;
        case klssText:
            Cell.Value = Stmt.ColumnTextView(Column).ToString();
            break;
        case klssBlob: {
            Cell.Value = Unassigned();
            const std::span<const uint8_t> Bytes = Stmt.ColumnBlobView(Column);
            Cell.Bytes.assign(Bytes.begin(), Bytes.end());
            break;
        }
        case klssNull:
            Cell.Value = Null();
            break;
    }
}

// How a column's values are read: the usual pairs of storage class and field type go straight into the
// records, every other value through ReadCell and ConvertCell.
enum TColumnRead { crGeneral, crText, crInteger, crFloat, crBytes };

// Memos are tested before the blob types because a memo holds text and must not be read as bytes.
// Booleans, dates and times end as crGeneral, since no storage class of SQLite matches them
// directly.
TColumnRead ColumnReadOf(TFieldType Type) {
    if (IsStringFieldType(Type) || IsMemoFieldType(Type)) return crText;
    if (IsBlobFieldType(Type)) return crBytes;  // the blob kinds that are not memos
    if (IsIntegerFieldType(Type)) return crInteger;
    if (IsFloatFieldType(Type)) return crFloat;
    return crGeneral;
}

// Stores the value of column Column in Records' cell (Record, Column) as ConvertCell would leave it,
// when the pair is one of the usual ones; false leaves the cell alone for the general way.
bool StoreDirect(const TKLSQLiteStatement& Stmt, int Column, TKLSQLiteStorage Storage, TColumnRead Read,
                 TKLDataRecords& Records, int Record) {
    // The storage class is checked for every value and not once per column, because SQLite lets
    // rows of one column differ: an integer column may hold 5 in one row and "n/a" in the next,
    // and the second is answered with false.
    switch (Read) {
        case crText:
            if (Storage != klssText) return false;
            if (const TKLSQLiteStatement::TTextView Text = Stmt.ColumnTextView(Column); Text.IsNarrow)
                Records.SetNarrowText(Record, Column, Text.Narrow);
            else
                Records.SetText(Record, Column, Text.Wide);
            return true;
        case crInteger:
            if (Storage != klssInteger) return false;
            Records.SetInt64(Record, Column, Stmt.ColumnInt64(Column));
            return true;
        case crFloat:
            // An integer is accepted as well, because widening it to double is just what
            // ConvertCell would do with it.
            if (Storage == klssFloat)
                Records.SetDouble(Record, Column, Stmt.ColumnDouble(Column));
            else if (Storage == klssInteger)
                Records.SetDouble(Record, Column, static_cast<double>(Stmt.ColumnInt64(Column)));
            else
                return false;
            return true;
        case crBytes:
            if (Storage != klssBlob) return false;
            Records.SetBytes(Record, Column, Stmt.ColumnBlobView(Column));
            return true;
        case crGeneral:
            break;
    }
    return false;
}

[[noreturn]] void RaiseOverBudget(size_t Budget) {
    // The shift gives whole megabytes rounded down, and the minimum of 1 keeps the message from
    // saying 0: a budget of 1,500,000 bytes is reported as 1 MB, and so is one of 500,000.
    const size_t MB = std::max<size_t>(1, Budget >> 20);
    RaiseDatabaseError(u"The rows of the query need more than " + KLIntToStrW(static_cast<int64_t>(MB)) +
                       u" MB of memory; narrow the query or raise the memory budget of its dataset");
}

// Pads with leading zeros and does not truncate: Pad(7, 2) gives "07", and Pad(123, 2) stays
// "123".
UnicodeString Pad(int Value, int Digits) {
    UnicodeString Text = KLIntToStrW(Value);
    while (static_cast<int>(Text.size()) < Digits) Text.insert(Text.begin(), u'0');
    return Text;
}

// The text SQLite's date functions read: "YYYY-MM-DD", with " HH:MM:SS[.SSS]" when there is a time.
UnicodeString DateTimeParamText(TDateTime Value) {
    int Y, M, D, H, N, S, MS;
    DecodeDateTime(Value, Y, M, D, H, N, S, MS);
    UnicodeString Text = Pad(Y, 4) + u"-" + Pad(M, 2) + u"-" + Pad(D, 2);
    // The milliseconds are part of this test so that the fraction added next has a time to follow:
    // a quarter of a second past midnight gives "00:00:00.250" after the date. Exact midnight
    // gives the date alone.
    if (H || N || S || MS) Text += u" " + Pad(H, 2) + u":" + Pad(N, 2) + u":" + Pad(S, 2);
    if (MS) Text += u"." + Pad(MS, 3);
    return Text;
}

// Unassigned and Null both bind as SQL NULL. SQLite has no boolean or date storage, so a boolean
// is bound as 1 or 0 and a date as the text of DateTimeParamText.
void BindVariant(TKLSQLiteStatement& Stmt, int Index, const Variant& Value) {
    switch (Value.VarType()) {
        case varEmpty:
        case varNull:
            Stmt.BindNull(Index);
            break;
        case varBoolean:
            Stmt.BindInt64(Index, Value.AsBooleanRaw() ? 1 : 0);
            break;
        case varInteger:
            Stmt.BindInt64(Index, Value.AsIntegerRaw());
            break;
        case varInt64:
            Stmt.BindInt64(Index, Value.AsInt64Raw());
            break;
        case varDouble:
            Stmt.BindDouble(Index, Value.AsDoubleRaw());
            break;
        case varDate:
            Stmt.BindText(Index, DateTimeParamText(Value.AsDateRaw()));
            break;
        case varUString:
            Stmt.BindText(Index, Value.AsStringRaw());
            break;
        default:
            RaiseDatabaseError(u"A query parameter cannot take a value of this kind");
    }
}

}  // namespace

// Maps a declared type by the words it contains, and the first match wins. FirstValue counts only
// for a column that has no declaration and is not from a table, that is, an expression; klssNull
// gives ftWideString there.
TFieldType KLSQLiteFieldType(const UnicodeString& DeclType, bool FromTable, TKLSQLiteStorage FirstValue) {
    const UnicodeString Upper = KLUpperCaseW(DeclType);
    if (Upper.empty()) {
        // A table column without a declared type may hold anything, so it becomes ftBlob, and
        // ConvertCell stores its numbers and text as UTF-8 bytes.
        if (FromTable) return ftBlob;
        switch (FirstValue) {
            case klssInteger:
                return ftLargeint;
            case klssFloat:
                return ftFloat;
            case klssBlob:
                return ftBlob;
            default:
                return ftWideString;
        }
    }
    // The order of the tests decides: "INT" comes first, so any declaration with these letters in
    // it is an integer, be it "BIGINT" or "POINT".
    if (Contains(Upper, u"INT")) return ftLargeint;
    if (Contains(Upper, u"BOOL")) return ftBoolean;
    // These must come before the tests for "DATE" and "TIME", because "DATETIME" contains both
    // words and "TIMESTAMP" contains the second.
    if (Contains(Upper, u"DATETIME") || Contains(Upper, u"TIMESTAMP")) return ftDateTime;
    if (Contains(Upper, u"DATE")) return ftDate;
    if (Contains(Upper, u"TIME")) return ftTime;
    if (Contains(Upper, u"CHAR") || Contains(Upper, u"TEXT")) return ftWideString;
    if (Contains(Upper, u"CLOB") || Contains(Upper, u"MEMO")) return ftWideMemo;
    if (Contains(Upper, u"BLOB")) return ftBlob;
    if (Contains(Upper, u"REAL") || Contains(Upper, u"FLOA") || Contains(Upper, u"DOUB") ||
        Contains(Upper, u"NUMERIC") || Contains(Upper, u"DECIMAL"))
        return ftFloat;
    // A declaration that matches none of the words is read as text.
    return ftWideString;
}

// ---------------------------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLSQLiteDataSet, TDataSet) {}

TKLSQLiteDataSet::TKLSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TKLSQLiteDataSet::~TKLSQLiteDataSet() {
    // The statement was prepared on the connection's handle, so it is given up before the dataset
    // lets go of the connection.
    FStatement.reset();
    if (FConnection) FConnection->RemoveUser(this);
}

// Called by the setters before they change anything the statement's text or the field list is
// built from, so that Close still meets the old settings and the next open prepares anew.
// Parameters and type overrides do not need it, as they are read at each open.
void TKLSQLiteDataSet::Reconfigure() {
    Close();
    FStatement.reset();
}

void TKLSQLiteDataSet::SetConnection(TKLSQLiteConnection* Value) {
    // Setting the same connection again is no change and leaves an open dataset open.
    if (Value == FConnection) return;
    Reconfigure();
    if (FConnection) FConnection->RemoveUser(this);
    FConnection = Value;
    if (FConnection) FConnection->AddUser(this);
}

void TKLSQLiteDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    // The connection is being freed: the rows are closed and the statement released while it still
    // exists, and only then is the pointer forgotten. RemoveUser is not called, since the
    // connection itself is going away.
    if (Operation == opRemove && AComponent == FConnection) {
        Close();
        FStatement.reset();
        FConnection = nullptr;
    }
}

// A query text and a table name exclude each other, so each setter clears the other's value.
// Conditions, parameters and details stay, and are checked against the new query when it is
// prepared or opened.
void TKLSQLiteDataSet::SetSQL(const UnicodeString& Value) {
    Reconfigure();
    FSQL = Value;
    FTableName.clear();
}

void TKLSQLiteDataSet::SetTableName(const UnicodeString& Value) {
    Reconfigure();
    FTableName = Value;
    FSQL.clear();
}

// The value is used from the next open on; an open dataset keeps its rows. Names are compared
// without regard to case but with their prefix, so "id" and ":id" are two entries for one
// parameter, and BindParams lets the later entry win.
void TKLSQLiteDataSet::SetParam(const UnicodeString& Name, const Variant& Value) {
    for (auto& [Key, Stored] : FNamedParams)
        if (SameText(Key, Name)) {
            Stored = Value;
            return;
        }
    FNamedParams.emplace_back(Name, Value);
}

void TKLSQLiteDataSet::SetParam(int Index, const Variant& Value) {
    // Only the lower bound can be checked here; the upper one depends on the prepared query and is
    // checked in BindParams.
    if (Index < 1) RaiseDatabaseError(u"Query parameters are numbered from 1");
    FIndexedParams[Index] = Value;
}

void TKLSQLiteDataSet::ClearParams() {
    FNamedParams.clear();
    FIndexedParams.clear();
}

// Takes effect at the next open, where an override goes before the declared type. A name of the
// form "Detail.Column" is handed on to a nested dataset by CreateNestedDataSet.
void TKLSQLiteDataSet::SetFieldType(const UnicodeString& ColumnName, TFieldType Type) {
    FTypeOverrides[ColumnName] = Type;
}

// The column name is checked only when the statement is prepared, so an unknown one raises at
// opening and not here.
void TKLSQLiteDataSet::AddCondition(const UnicodeString& ColumnName, const Variant& Value) {
    Reconfigure();
    FConditions.emplace_back(ColumnName, Value);
}

void TKLSQLiteDataSet::ClearConditions() {
    Reconfigure();
    FConditions.clear();
}

UnicodeString TKLSQLiteDataSet::BaseQueryText() const {
    if (!FTableName.empty()) return u"SELECT * FROM " + TKLSQLiteConnection::QuoteIdentifier(FTableName);
    return FSQL;
}

std::unique_ptr<TKLSQLiteStatement> TKLSQLiteDataSet::PrepareStatement() {
    if (!FConnection) RaiseDatabaseError(u"The dataset has no connection");
    if (FSQL.empty() && FTableName.empty()) RaiseDatabaseError(u"The dataset has no query");
    // The query is prepared by itself even when conditions follow, because its column names and
    // its number of parameters are needed to build the longer text.
    auto Base = FConnection->PrepareQuery(BaseQueryText());
    // BindParams relies on this count to tell the query's own parameters, 1 to FBaseParamCount,
    // from those of the conditions, which are numbered after them.
    FBaseParamCount = Base->ParameterCount();
    if (FConditions.empty()) return Base;

    // The query's own text, without a closing ";", inside a subquery; a last line comment stays on its line.
    UnicodeString Inner = TrimRight(Base->SQLText());
    if (!Inner.empty() && Inner.back() == u';') Inner.pop_back();
    UnicodeString Text =
        FTableName.empty() ? u"SELECT * FROM (\n" + Inner + u"\n) WHERE " : BaseQueryText() + u" WHERE ";
    for (size_t I = 0; I < FConditions.size(); ++I) {
        UnicodeString Column;
        // The name is taken as the query spells it, and of several columns with the same name the
        // first is used.
        for (int C = 0; C < Base->ColumnCount() && Column.empty(); ++C)
            if (AnsiSameText(Base->ColumnName(C), FConditions[I].first)) Column = Base->ColumnName(C);
        if (Column.empty()) RaiseDatabaseError(u"Field '" + FConditions[I].first + u"' not found");
        // With one parameter in the query and conditions on a and b, the text ends in "a" = ?2 AND
        // "b" = ?3. The explicit numbers keep the conditions clear of the query's own parameters.
        Text += (I ? u" AND " : u"") + TKLSQLiteConnection::QuoteIdentifier(Column) + u" = ?" +
                KLIntToStrW(FBaseParamCount + static_cast<int64_t>(I) + 1);
    }
    return FConnection->PrepareQuery(Text);
}

std::vector<TKLSQLiteColumnInfo> TKLSQLiteDataSet::DescribeColumns() {
    // The statement is prepared but not run, and it is kept, so that the next open can use it.
    if (!FStatement) FStatement = PrepareStatement();
    std::vector<TKLSQLiteColumnInfo> Result;
    for (int I = 0, N = FStatement->ColumnCount(); I < N; ++I)
        Result.push_back(
            {FStatement->ColumnName(I), FStatement->ColumnDeclType(I), FStatement->ColumnFromTable(I)});
    return Result;
}

void TKLSQLiteDataSet::BindParams(TKLSQLiteStatement& Stmt) const {
    // SQLite keeps bound values over a rewind. Without this, a parameter that is no longer set
    // would silently keep the value of the previous open instead of being NULL.
    Stmt.ClearBindings();
    for (const auto& [Name, Value] : FNamedParams) {
        const int Index = Stmt.ParameterIndex(Name);
        if (Index == 0) RaiseDatabaseError(u"The query has no parameter '" + Name + u"'");
        BindVariant(Stmt, Index, Value);
    }
    // Named parameters not set take the master's values.
    TDataSet* Master = MasterLink() ? MasterLink()->DataSet() : nullptr;
    // Without an active master that has a current row, the parameters left open stay NULL. The
    // same holds for a parameter whose name is no field of the master.
    if (Master && Master->Active() && Master->RecNo() > 0)
        for (int I = 1; I <= FBaseParamCount; ++I) {
            const UnicodeString Name = Stmt.ParameterName(I);
            // A parameter counts as set when it has a value by number or by name; a nameless one
            // cannot be matched to a master field, so it is passed over too.
            bool Set = Name.empty() || FIndexedParams.count(I) > 0;
            for (const auto& Param : FNamedParams) Set = Set || Stmt.ParameterIndex(Param.first) == I;
            if (TField* Field = Set ? nullptr : Master->FindField(Name))
                BindVariant(Stmt, I, Field->AsVariant());
        }
    // Bound after the named values, so a value given by number wins over one given by name for the
    // same parameter.
    for (const auto& [Index, Value] : FIndexedParams) {
        // The limit is the query's own count and not the statement's: with one parameter and one
        // condition, number 2 belongs to the condition and must not be overwritten from outside.
        if (Index > FBaseParamCount) RaiseDatabaseError(u"The query has no parameter " + KLIntToStrW(Index));
        BindVariant(Stmt, Index, Value);
    }
    for (size_t I = 0; I < FConditions.size(); ++I)
        BindVariant(Stmt, FBaseParamCount + static_cast<int>(I) + 1, FConditions[I].second);
}

void TKLSQLiteDataSet::SetMasterSource(TDataSource* Value) {
    SetMasterLink(Value);
    if (Active()) MasterChanged();
}

void TKLSQLiteDataSet::MasterChanged() {
    if (!Active()) return;
    // The new master values reach the query only through BindParams, which runs as part of
    // opening.
    Close();
    Open();
}

void TKLSQLiteDataSet::InternalOpen() {
    if (!FConnection) RaiseDatabaseError(u"The dataset has no connection");
    if (!FStatement) FStatement = PrepareStatement();
    TKLSQLiteStatement& Stmt = *FStatement;
    // SQLite refuses to bind values to a statement that has been stepped and not rewound, so the
    // rewind must come before BindParams.
    Stmt.Reset();
    BindParams(Stmt);

    // A column's type is known before reading, from its declaration or an override, except for an
    // expression column without one, which takes the kind of its first non-null value; the values before
    // it are null, so every value is converted as it is read.
    const int Columns = Stmt.ColumnCount();
    TFieldDefs& Defs = FieldDefsForUpdate();
    std::vector<bool> Typed(Columns);
    std::vector<TColumnRead> Reads(Columns, crGeneral);
    for (int C = 0; C < Columns; ++C) {
        TFieldDef Def{Stmt.ColumnName(C), ftUnknown, 0, {}};
        if (auto Override = FTypeOverrides.find(Def.Name); Override != FTypeOverrides.end())
            Def.DataType = Override->second;
        else if (!Stmt.ColumnDeclType(C).empty() || Stmt.ColumnFromTable(C))
            Def.DataType = KLSQLiteFieldType(Stmt.ColumnDeclType(C), Stmt.ColumnFromTable(C), klssNull);
        Typed[C] = Def.DataType != ftUnknown;
        Reads[C] = ColumnReadOf(Def.DataType);
        Defs.push_back(std::move(Def));
    }

    // Every detail gets one more cell after the columns of the query, in the order of FDetails,
    // matching the field definitions added at the end.
    const int Cells = Columns + static_cast<int>(FDetails.size());
    TKLDataRecords Read(Cells);
    TReadCell Cell;
    try {
        // The count is tested before the step, so no row beyond the limit is fetched. A MaxRows of
        // zero or less means no limit.
        while ((MaxRows <= 0 || Read.Count() < MaxRows) && Stmt.Step()) {
            const int Record = Read.AddRecord();
            for (int C = 0; C < Columns; ++C) {
                const TKLSQLiteStorage Storage = Stmt.ColumnStorage(C);
                if (Storage == klssNull) continue;  // a new record's cells are null
                if (!Typed[C]) {
                    // For an expression giving NULL, NULL and 7, the third row makes the column
                    // ftLargeint. The type is then fixed: a later "abc" does not convert and is
                    // stored as text.
                    Defs[C].DataType = KLSQLiteFieldType(UnicodeString(), false, Storage);
                    Typed[C] = true;
                    Reads[C] = ColumnReadOf(Defs[C].DataType);
                }
                if (StoreDirect(Stmt, C, Storage, Reads[C], Read, Record)) continue;
                ReadCell(Stmt, C, Storage, Cell);
                ConvertCell(Cell, Defs[C].DataType);
                if (VarIsClear(Cell.Value))
                    Read.SetBytes(Record, C, Cell.Bytes);
                else
                    Read.Set(Record, C, Cell.Value);
            }
            for (int C = Columns; C < Cells; ++C) Read.SetEmpty(Record, C);
            // The budget is tested after each complete record, so it can be exceeded by the last
            // one read. A budget of zero switches the test off.
            if (MaxBufferedBytes > 0 && Read.MemoryBytes() > MaxBufferedBytes)
                RaiseOverBudget(MaxBufferedBytes);
        }
    } catch (...) {
        // A failed read must not leave the statement in the middle of its rows, which would hold
        // the database's read lock, nor field definitions without records.
        Stmt.Reset();
        Defs.clear();
        throw;
    }
    Stmt.Reset();  // ends the read at once: nothing stays locked while the dataset is open
    for (int C = 0; C < Columns; ++C)
        if (!Typed[C]) Defs[C].DataType = KLSQLiteFieldType(UnicodeString(), false, klssNull);

    for (const TDetail& Detail : FDetails) {
        // Defs already holds the detail fields added in earlier rounds, so two details with the
        // same name are refused here as well.
        for (const TFieldDef& Def : Defs)
            if (SameFieldName(Def.Name, Detail.FieldName))
                RaiseDatabaseError(u"The detail field '" + Detail.FieldName + u"' has the name of a column");
        for (const auto& Link : Detail.Links) {
            bool Found = false;
            // Only the query's columns are searched, as a detail field has no value that could be
            // bound as a link.
            for (int C = 0; C < Columns && !Found; ++C) Found = SameFieldName(Defs[C].Name, Link.second);
            if (!Found) RaiseDatabaseError(u"Field '" + Link.second + u"' not found");
        }
        Defs.push_back(TFieldDef{Detail.FieldName, ftDataSet, 0, {}});
    }
    // The records are handed over last, when the reading and the checks of the details have
    // succeeded.
    Records() = std::move(Read);
}

// ---------------------------------------------------------------------------------------------------------
// Details

void TKLSQLiteDataSet::AddDetailTable(const UnicodeString& FieldName, const UnicodeString& DetailTable,
                                      const UnicodeString& DetailColumns,
                                      const UnicodeString& MasterColumns) {
    // Columns are paired by position: "OrderId;Line" with "Id;No" links OrderId to Id and Line to
    // No. Unequal counts are refused before Reconfigure, so a wrong call leaves the dataset as it
    // was.
    const std::vector<UnicodeString> Detail = SplitFieldNames(DetailColumns),
                                     Master = SplitFieldNames(MasterColumns);
    if (FieldName.empty() || DetailTable.empty() || Detail.empty() || Detail.size() != Master.size())
        throw EArgumentException(u"A detail table needs a field name and pairs of detail and master columns");
    Reconfigure();
    TDetail Item{FieldName, DetailTable, UnicodeString(), {}};
    for (size_t I = 0; I < Detail.size(); ++I) Item.Links.emplace_back(Detail[I], Master[I]);
    FDetails.push_back(std::move(Item));
}

void TKLSQLiteDataSet::AddDetailQuery(const UnicodeString& FieldName, const UnicodeString& DetailSQL,
                                      const UnicodeString& ParamColumns) {
    if (FieldName.empty() || DetailSQL.empty())
        throw EArgumentException(u"A detail query needs a field name and a query");
    if (!FConnection) RaiseDatabaseError(u"The dataset has no connection");
    // The query is checked, and its parameters listed, now.
    auto Stmt = FConnection->PrepareQuery(DetailSQL);
    std::vector<std::pair<UnicodeString, UnicodeString>> Pairs;
    for (const UnicodeString& Pair : SplitFieldNames(ParamColumns)) {
        const size_t Eq = Pair.find(u'=');
        if (Eq == UnicodeString::npos) throw EArgumentException(u"Expected param=column in '" + Pair + u"'");
        Pairs.emplace_back(Trim(Pair.substr(0, Eq)), Trim(Pair.substr(Eq + 1)));
    }
    TDetail Item{FieldName, UnicodeString(), DetailSQL, {}};
    for (int I = 1; I <= Stmt->ParameterCount(); ++I) {
        const UnicodeString Param = Stmt->ParameterName(I);
        if (Param.empty()) throw EArgumentException(u"The parameters of a detail query must be named");
        // A parameter takes the master column of its own name unless ParamColumns maps it: with
        // "cust=CustomerId", :cust reads CustomerId, while an unmapped :Region reads Region.
        // Comparing the index as well lets the pair name the parameter with its prefix.
        UnicodeString Column = Param;
        for (const auto& [Name, Mapped] : Pairs)
            if (SameText(Name, Param) || Stmt->ParameterIndex(Name) == I) Column = Mapped;
        Item.Links.emplace_back(Param, Column);
    }
    Reconfigure();
    FDetails.push_back(std::move(Item));
}

// Adds a detail for each table with a foreign key to this dataset's table, named after that table,
// and answers how many were added. It needs a table name: a dataset with a query text gets 0.
int TKLSQLiteDataSet::AddDetailsFromForeignKeys() {
    if (!FConnection) RaiseDatabaseError(u"The dataset has no connection");
    if (FTableName.empty()) return 0;
    TKLSQLiteTableInfo Master;
    if (!FConnection->FindTable(FTableName, Master)) return 0;
    int Added = 0;
    for (const TKLSQLiteTableInfo& Table : FConnection->GetTables()) {
        if (Table.IsView) continue;
        std::vector<TKLSQLiteForeignKey> Keys = FConnection->GetForeignKeys(Table.Name);
        for (size_t I = 0; I < Keys.size();) {
            const int Id = Keys[I].Id;
            UnicodeString DetailColumns, MasterColumns;
            bool Refers = AnsiSameText(Keys[I].Table, Master.Name), Complete = true;
            for (; I < Keys.size() && Keys[I].Id == Id; ++I) {
                if (Keys[I].To.empty()) Complete = false;  // an implicit primary key is not paired by name
                DetailColumns += (DetailColumns.empty() ? u"" : u";") + Keys[I].From;
                MasterColumns += (MasterColumns.empty() ? u"" : u";") + Keys[I].To;
            }
            // A table gets one detail only, so a second key of it to the same master is passed
            // over, and calling the method again adds nothing.
            if (Refers && Complete && !FindDetail(Table.Name)) {
                AddDetailTable(Table.Name, Table.Name, DetailColumns, MasterColumns);
                ++Added;
            }
        }
    }
    return Added;
}

// The pointer goes into FDetails and is valid only until a detail is added.
const TKLSQLiteDataSet::TDetail* TKLSQLiteDataSet::FindDetail(const UnicodeString& FieldName) const {
    for (const TDetail& Detail : FDetails)
        if (SameFieldName(Detail.FieldName, FieldName)) return &Detail;
    return nullptr;
}

std::unique_ptr<TDataSet> TKLSQLiteDataSet::CreateNestedDataSet(TDataSetField& Field) {
    const TDetail* Detail = FindDetail(Field.FieldName());
    // Only a detail field of this dataset itself is served; a field inside another field gets no
    // nested dataset.
    if (!Detail || Field.ParentField()) return nullptr;
    auto Nested = std::make_unique<TKLSQLiteDataSet>(nullptr);
    Nested->SetConnection(FConnection);
    // The limits are copied to the nested dataset and count for it separately, not for master and
    // details together.
    Nested->MaxRows = MaxRows;
    Nested->MaxBufferedBytes = MaxBufferedBytes;
    if (!Detail->TableName.empty()) {
        UnicodeString SQL =
            u"SELECT * FROM " + TKLSQLiteConnection::QuoteIdentifier(Detail->TableName) + u" WHERE ";
        // The parameters are numbered in the order of Links, and BindNestedDataSet sets them by
        // the same numbers, so both loops must keep that order.
        for (size_t I = 0; I < Detail->Links.size(); ++I)
            SQL += (I ? u" AND " : u"") + TKLSQLiteConnection::QuoteIdentifier(Detail->Links[I].first) +
                   u" = ?" + KLIntToStrW(static_cast<int64_t>(I) + 1);
        Nested->SetSQL(SQL);
    } else {
        Nested->SetSQL(Detail->SQL);
    }
    const UnicodeString Prefix = Field.FieldName() + u".";
    // For the detail field "Lines", an override for "Lines.Price" is passed on as "Price". The
    // size test leaves out a name that ends at the dot.
    for (const auto& [Column, Type] : FTypeOverrides)
        if (Column.size() > Prefix.size() && AnsiSameText(Column.substr(0, Prefix.size()), Prefix))
            Nested->SetFieldType(Column.substr(Prefix.size()), Type);
    return Nested;
}

void TKLSQLiteDataSet::BindNestedDataSet(TDataSetField& Field, TDataSet& Nested) {
    const TDetail* Detail = FindDetail(Field.FieldName());
    auto* Target = dynamic_cast<TKLSQLiteDataSet*>(&Nested);
    if (!Detail || !Target) return;
    for (size_t I = 0; I < Detail->Links.size(); ++I) {
        TField* Master = FindField(Detail->Links[I].second);
        // Without a current row the value is Null. The "=" comparison of a table detail is not
        // true for NULL in SQL, so such a detail is then empty.
        const Variant Value = Master && CurrentIndex() >= 0 ? Master->AsVariant() : Null();
        if (Detail->TableName.empty())
            Target->SetParam(Detail->Links[I].first, Value);
        else
            Target->SetParam(static_cast<int>(I) + 1, Value);
    }
}
