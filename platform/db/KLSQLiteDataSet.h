// KLSQLiteDataSet.h — a dataset over one read-only SQLite query.
//
// The dataset shows one SQL query written by the application, or a table or view named by TableName
// (quoted as an identifier, so any name stays a name). Values go to the query only as bound parameters.
// Opening runs the query and buffers every row (up to MaxRows and MaxBufferedBytes), so the record count
// is exact.
//
// Field types follow the declared column types:
//   INT -> ftLargeint; BOOL -> ftBoolean; DATETIME, TIMESTAMP -> ftDateTime; DATE -> ftDate;
//   TIME -> ftTime; CHAR, TEXT -> ftWideString; CLOB, MEMO -> ftWideMemo; BLOB, or nothing declared on a
//   table column -> ftBlob; REAL, FLOA, DOUB, NUMERIC, DECIMAL -> ftFloat; an expression column takes
//   the kind of its first non-null value. SetFieldType overrides a column (pictures, documents).
// Date and time columns read ISO-8601 text, Julian day numbers (REAL) and Unix seconds (INTEGER).
// A value that does not fit its column's type is kept as it is stored, and its typed readers raise.
//
// Detail queries appear as nested-dataset fields: for each record, the nested dataset runs the
// detail query with its parameters bound from the record's values.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "db/KLDataSet.h"
#include "db/KLSQLiteConnection.h"
#include "rtl/KLStrings.h"

// The field type of a column from its declared type; FromTable tells a table column from an expression,
// FirstValue is the storage class of the column's first non-null value.
TFieldType KLSQLiteFieldType(const UnicodeString& DeclType, bool FromTable, TKLSQLiteStorage FirstValue);

class TKLSQLiteDataSet : public TDataSet {
    KL_DECLARE_CLASS(TKLSQLiteDataSet, TDataSet)
public:
    explicit TKLSQLiteDataSet(TComponent* AOwner = nullptr);
    ~TKLSQLiteDataSet() override;

    // The connection read through; not owned. Changing it closes the dataset.
    TKLSQLiteConnection* Connection() const { return FConnection; }
    void SetConnection(TKLSQLiteConnection* Value);

    // What the dataset shows: the application's own query, or a table or view by name. Setting one
    // clears the other and closes the dataset.
    const UnicodeString& SQL() const { return FSQL; }
    void SetSQL(const UnicodeString& Value);
    const UnicodeString& TableName() const { return FTableName; }
    void SetTableName(const UnicodeString& Value);

    // Parameter values, bound when the dataset opens: by name (":name", "@name" or "$name" in the query,
    // the name given with or without its prefix) or by 1-based position. Empty and null bind NULL,
    // Booleans 1 or 0, dates ISO-8601 text. A parameter the query does not have raises when opening.
    void SetParam(const UnicodeString& Name, const Variant& Value);
    void SetParam(int Index, const Variant& Value);
    void ClearParams();

    // The field type of the column ColumnName (ignoring case), in place of the declared one; a column of a
    // nested dataset is named "Field.Column".
    void SetFieldType(const UnicodeString& ColumnName, TFieldType Type);

    // Restricts the rows to those whose column ColumnName equals Value (conditions are joined by AND).
    // The column must be one of the query's columns (ignoring case), which opening checks; the value is
    // bound, and a null value matches nothing.
    void AddCondition(const UnicodeString& ColumnName, const Variant& Value);
    void ClearConditions();

    // The columns the query gives, from the prepared statement, without running it.
    std::vector<TKLSQLiteColumnInfo> DescribeColumns();

    // Following a master: a named parameter that was not set takes the value of the master's field of the
    // same name in its current record, and the dataset runs again whenever the master moves.
    TDataSource* MasterSource() const { return MasterLink(); }
    void SetMasterSource(TDataSource* Value);
    TDataSource* GetMasterSourceProperty() const override { return MasterLink(); }

    // The most rows read when opening; 0 reads all.
    int MaxRows = 0;
    // The most memory, in bytes, the buffered rows of one opening may take (values and their keeping, as
    // an estimate); a query whose rows need more raises EDatabaseError instead of exhausting the process.
    // 0 sets no bound. Nested datasets take the budget of their master.
    size_t MaxBufferedBytes = size_t(1) << 30;

    // A nested-dataset field FieldName whose records are the rows of DetailTable whose DetailColumns
    // equal this record's MasterColumns (names separated by ";", paired in order).
    void AddDetailTable(const UnicodeString& FieldName, const UnicodeString& DetailTable,
                        const UnicodeString& DetailColumns, const UnicodeString& MasterColumns);
    // A nested-dataset field FieldName over the application's query DetailSQL, whose named parameters
    // are bound from this record's columns: ParamColumns pairs them as "param=column;..."; a parameter
    // not listed takes the column of its own name. The query is checked at once, so the connection must
    // be set; a query that is not one read-only query raises EDatabaseError.
    void AddDetailQuery(const UnicodeString& FieldName, const UnicodeString& DetailSQL,
                        const UnicodeString& ParamColumns = UnicodeString());
    // Nested-dataset fields for the tables whose foreign keys refer to this dataset's table, each named
    // as its table. Returns the number added.
    int AddDetailsFromForeignKeys();

protected:
    void InternalOpen() override;
    std::unique_ptr<TDataSet> CreateNestedDataSet(TDataSetField& Field) override;
    void BindNestedDataSet(TDataSetField& Field, TDataSet& Nested) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MasterChanged() override;

private:
    struct TDetail {
        UnicodeString FieldName;
        UnicodeString TableName;  // the table form, or
        UnicodeString SQL;        // the query form
        std::vector<std::pair<UnicodeString, UnicodeString>>
            Links;  // (detail column or parameter, master column)
    };

    UnicodeString BaseQueryText() const;
    std::unique_ptr<TKLSQLiteStatement> PrepareStatement();
    void BindParams(TKLSQLiteStatement& Stmt) const;
    const TDetail* FindDetail(const UnicodeString& FieldName) const;
    void Reconfigure();

    TKLSQLiteConnection* FConnection = nullptr;
    UnicodeString FSQL;
    UnicodeString FTableName;
    std::vector<std::pair<UnicodeString, Variant>> FNamedParams;
    std::map<int, Variant> FIndexedParams;
    std::vector<std::pair<UnicodeString, Variant>> FConditions;
    int FBaseParamCount = 0;  // the parameters of the query itself, before those of the conditions
    std::map<UnicodeString, TFieldType, TKLTextLess> FTypeOverrides;
    std::vector<TDetail> FDetails;
    std::unique_ptr<TKLSQLiteStatement> FStatement;  // kept between opens of the same query
};
