// KLReportSQLiteDataProvider.h — reports over a SQLite database file.
//
// A data query is one of:
//   - the name of an item: a dataset of the DataSets collection, or a query the application configured
//     with its own SQL (AddQuery);
//   - the name of a table or view of the database;
//   - either of these followed by a comma and field=value conditions ("Orders, CustNo=1005"): the field
//     names must be columns of the query, and the values are bound as parameters.
// Nothing of a data query ever becomes SQL text: names are looked up in known lists, columns are checked
// against the query and quoted as identifiers, values are bound. The database is opened read-only, and
// the application's own SQL must be one read-only query.
//
// The designer's questions are answered from the schema: tables and views, their columns, and the
// master-detail links of the foreign keys. Detail queries are written in the condition form.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "db/KLSQLiteConnection.h"
#include "db/KLSQLiteDataSet.h"
#include "KLReportMemDataProvider.h"

// Restricts its SQLite dataset by the query's conditions, as bound values, before it opens.
class TKLReportSQLiteQueryProcessorWithConditions : public TKLReportDBQueryProcessorWithConditions {
    KL_DECLARE_CLASS(TKLReportSQLiteQueryProcessorWithConditions, TKLReportDBQueryProcessorWithConditions)
public:
    TKLReportSQLiteQueryProcessorWithConditions(TDataSet* ADataSet, bool ADestroyAfterUse,
                                                TKLReportRecordCountMode AUseRecordCount,
                                                std::unique_ptr<TKLList> AConditions);
};

class TKLReportSQLiteDataProvider : public TKLReportDBMemDataProvider {
    KL_DECLARE_CLASS(TKLReportSQLiteDataProvider, TKLReportDBMemDataProvider)
public:
    explicit TKLReportSQLiteDataProvider(TComponent* AOwner);
    ~TKLReportSQLiteDataProvider() override;

    // Opens a database file read-only, owned by the provider; a missing or unreadable file raises
    // EDatabaseError and leaves the provider as it was.
    void Open(const UnicodeString& FileName);
    // Uses a connection the application holds (not owned; forgotten when it is freed).
    void SetConnection(TKLSQLiteConnection* Value);
    TKLSQLiteConnection* Connection() const { return FConnection; }

    // Names the application's own SQL as an item. The SQL must be one read-only query (EDatabaseError
    // otherwise); a name another item holds raises EKalamosError. A connection must be set.
    void AddQuery(const UnicodeString& Name, const UnicodeString& SQL);
    void ClearQueries() { FQueries.clear(); }

    // Whether GetTableList lists the database's tables and views after the items.
    bool ListTables = true;
    // The most rows a query reads; 0 reads all.
    int MaxRows = 0;

    // The run reads the database as one snapshot, in one read transaction that ends with the run (writers
    // of the file wait meanwhile); without it each query would start a transaction of its own.
    std::unique_ptr<TKLReportProviderRunScope> BeginRun() noexcept override;
    bool SupportsRecordCountByDefault() override { return true; }
    void GetTableList(TStrings& List) override;
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override;
    // The condition form: "Table, Column={MasterField}, ..." with text columns in single quotes. Empty
    // when a name cannot be written in that form (a table name with a comma, a column name with a blank,
    // a comma or "=").
    UnicodeString GetDataQueryForDetail(const UnicodeString& TableName, TKLStringList& Conditions) override;
    bool IsDetailTableName(const UnicodeString& TableName) override;
    bool IsMasterTableName(const UnicodeString& TableName) override;
    void GetDetailTableList(const UnicodeString& TableName, TKLStringList& List) override;

protected:
    TDataSet* DoCreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                              TKLReportRecordCountMode& AUseRecordCount) override;
    // Only the datasets the provider makes itself take conditions; the application's (items, or datasets
    // given by OnCreateDataSet) stay as they are.
    bool DoesDataSetSupportConditions(TDataSet& DataSet) override;
    TKLReportCondDBQueryProcessorClass GetCondQueryProcessorClass() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    const UnicodeString* FindQuery(const UnicodeString& Name) const;
    std::unique_ptr<TKLSQLiteDataSet> NewDataSet() const;
    // The tables whose foreign keys refer to TableName (ignoring case), in catalogue order.
    std::vector<UnicodeString> ReferringTables(const UnicodeString& TableName);

    std::unique_ptr<TKLSQLiteConnection> FOwnedConnection;
    TKLSQLiteConnection* FConnection = nullptr;
    std::vector<std::pair<UnicodeString, UnicodeString>> FQueries;  // item name, SQL
};
