// KLReportSQLiteDataProvider.cpp — SQLite datasets for data queries, and the schema for the designer.
#include "KLReportSQLiteDataProvider.h"

#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"

KL_IMPLEMENT_CLASS(TKLReportSQLiteQueryProcessorWithConditions, TKLReportDBQueryProcessorWithConditions) {}

// The list is moved into the base class first, so AConditions is null in the body and the
// conditions are read back through ConditionCount and Conditions. Adding them here works because
// the dataset is not open yet: DoCreateDataSet hands it over closed. A dataset of another class
// gets none.
TKLReportSQLiteQueryProcessorWithConditions::TKLReportSQLiteQueryProcessorWithConditions(
    TDataSet* ADataSet, bool ADestroyAfterUse, TKLReportRecordCountMode AUseRecordCount,
    std::unique_ptr<TKLList> AConditions)
    : TKLReportDBQueryProcessorWithConditions(ADataSet, ADestroyAfterUse, AUseRecordCount,
                                              std::move(AConditions)) {
    // Opening checks each name against the query's columns, and fails (Execute false) on an unknown one.
    if (auto* SQLite = dynamic_cast<TKLSQLiteDataSet*>(FDataSet))
        for (int I = 0; I < ConditionCount(); ++I)
            SQLite->AddCondition(Conditions(I).FieldName, Conditions(I).Value);
}

namespace {
// GetCondQueryProcessorClass returns the address of this function as its "class", so the signature
// has to match that function type.
std::unique_ptr<TKLReportDBQueryProcessorWithConditions> CreateSQLiteConditionProcessor(
    TDataSet* ADataSet, bool ADestroyAfterUse, TKLReportRecordCountMode AUseRecordCount,
    std::unique_ptr<TKLList> AConditions) {
    return std::make_unique<TKLReportSQLiteQueryProcessorWithConditions>(
        ADataSet, ADestroyAfterUse, AUseRecordCount, std::move(AConditions));
}

// Lookups ignore case: AddQuery treats "Orders" and "ORDERS" as one name, and a foreign key finds
// its master however the schema spelled it.
bool SameName(const UnicodeString& A, const UnicodeString& B) {
    return AnsiSameText(A, B);
}

// A name the condition grammar reads back as the same name.
bool IsConditionName(const UnicodeString& Name) {
    // An empty name fails too, as with a condition line that begins with "=".
    return !Name.empty() && Name.find_first_of(u" ,=") == UnicodeString::npos;
}

// The datasets the provider makes for data queries: only these belong to the processors that read them,
// so only these take conditions; the application's own datasets are never changed.
class TKLProviderSQLiteDataSet : public TKLSQLiteDataSet {};

// Dates and times count as text here because GetDataQueryForDetail writes their values between
// quotes, like strings and memos.
bool IsTextKind(TFieldType Type) {
    return IsStringFieldType(Type) || IsMemoFieldType(Type) || IsDateTimeFieldType(Type);
}
}  // namespace

KL_IMPLEMENT_CLASS(TKLReportSQLiteDataProvider, TKLReportDBMemDataProvider) {}

TKLReportSQLiteDataProvider::TKLReportSQLiteDataProvider(TComponent* AOwner)
    : TKLReportDBMemDataProvider(AOwner) {}

// Goes through SetConnection so that a connection held by the application, which may outlive the
// provider, no longer keeps a pointer to it. An owned connection is destroyed here as well, while
// the provider's members still exist.
TKLReportSQLiteDataProvider::~TKLReportSQLiteDataProvider() {
    SetConnection(nullptr);
}

void TKLReportSQLiteDataProvider::Open(const UnicodeString& FileName) {
    // If this throws, nothing has been changed yet and the previous connection stays in use.
    std::unique_ptr<TKLSQLiteConnection> Connection = TKLSQLiteConnection::Open(FileName);
    SetConnection(Connection.get());
    // Ownership is taken last because SetConnection ends by resetting FOwnedConnection: stored any
    // earlier, the new connection would be destroyed there while FConnection still pointed to it.
    FOwnedConnection = std::move(Connection);
}

void TKLReportSQLiteDataProvider::SetConnection(TKLSQLiteConnection* Value) {
    // Setting the current connection again changes nothing, so an owned one stays owned.
    if (Value == FConnection) return;
    // An owned connection skips this step because the reset below destroys it anyway.
    if (FConnection && FConnection != FOwnedConnection.get()) FConnection->RemoveFreeNotification(this);
    // The new pointer is in place before the old owned connection is destroyed. A removal notice
    // sent by that destruction then no longer matches FConnection in Notification, so it cannot
    // clear the new value.
    FConnection = Value;
    if (Value) Value->FreeNotification(this);
    FOwnedConnection.reset();
}

void TKLReportSQLiteDataProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TKLReportDBMemDataProvider::Notification(AComponent, Operation);
    // A connection freed elsewhere leaves the provider without a database: lookups then find just
    // the items, and AddQuery raises until another connection is set.
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(FConnection)) FConnection = nullptr;
}

namespace {
// One read transaction of a connection, for the length of a run.
class TKLSQLiteRunScope : public TKLReportProviderRunScope {
public:
    explicit TKLSQLiteRunScope(TKLSQLiteConnection& Connection) : FConnection(Connection) {
        // If this throws, the object was never constructed and its destructor does not run, so
        // EndRead is called just for a read that did begin. The scope keeps a reference, so the
        // connection must outlive it.
        FConnection.BeginRead();
    }
    ~TKLSQLiteRunScope() override { FConnection.EndRead(); }

private:
    TKLSQLiteConnection& FConnection;
};
}  // namespace

std::unique_ptr<TKLReportProviderRunScope> TKLReportSQLiteDataProvider::BeginRun() noexcept {
    // Without a connection there is nothing to hold open, and the caller gets no scope.
    if (!FConnection) return nullptr;
    try {
        return std::make_unique<TKLSQLiteRunScope>(*FConnection);
    } catch (...) {
        return nullptr;  // the queries then run each in a transaction of their own
    }
}

// The checks come before the query is stored, so a refused name or SQL text leaves FQueries as it
// was. An empty name is reported with the same message as a duplicate.
void TKLReportSQLiteDataProvider::AddQuery(const UnicodeString& Name, const UnicodeString& SQL) {
    if (Name.empty()) throw EKalamosError(Format(KLRS_DuplicateDataSetName, {Variant(Name)}));
    if (FindQuery(Name) || DataSets().IndexOfName(Name) >= 0)
        throw EKalamosError(Format(KLRS_DuplicateDataSetName, {Variant(Name)}));
    if (!FConnection) throw EDatabaseError(u"The data provider has no database");
    FConnection->PrepareQuery(SQL);  // refuses anything but one read-only query
    FQueries.emplace_back(Name, SQL);
}

// The result points into FQueries, so it is good only until the next AddQuery or ClearQueries.
// Null means no such query.
const UnicodeString* TKLReportSQLiteDataProvider::FindQuery(const UnicodeString& Name) const {
    for (const auto& [QueryName, SQL] : FQueries)
        if (SameName(QueryName, Name)) return &SQL;
    return nullptr;
}

// The one place that makes TKLProviderSQLiteDataSet, the type DoesDataSetSupportConditions looks
// for; a dataset made any other way would be refused conditions.
std::unique_ptr<TKLSQLiteDataSet> TKLReportSQLiteDataProvider::NewDataSet() const {
    auto DataSet = std::make_unique<TKLProviderSQLiteDataSet>();
    DataSet->SetConnection(FConnection);
    DataSet->MaxRows = MaxRows;
    return DataSet;
}

// Names are resolved in a fixed order: what the base class finds, then the configured queries,
// then tables and views. A query therefore hides a table of the same name. Null means the name is
// unknown.
TDataSet* TKLReportSQLiteDataProvider::DoCreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                                                       TKLReportRecordCountMode& AUseRecordCount) {
    if (TDataSet* Item =
            TKLReportDBMemDataProvider::DoCreateDataSet(DataQuery, DestroyAfterUse, AUseRecordCount))
        return Item;
    if (!FConnection) return nullptr;
    std::unique_ptr<TKLSQLiteDataSet> DataSet;
    TKLSQLiteTableInfo Table;
    if (const UnicodeString* SQL = FindQuery(DataQuery)) {
        DataSet = NewDataSet();
        DataSet->SetSQL(*SQL);
    } else if (FConnection->FindTable(DataQuery, Table)) {
        DataSet = NewDataSet();
        // Takes the name as the catalogue reports it, not the text of the data query.
        DataSet->SetTableName(Table.Name);
    } else {
        return nullptr;
    }
    // The caller now owns the dataset and must free it; the flag is set just before release so
    // that the two agree.
    DestroyAfterUse = true;
    return DataSet.release();
}

bool TKLReportSQLiteDataProvider::DoesDataSetSupportConditions(TDataSet& DataSet) {
    return dynamic_cast<TKLProviderSQLiteDataSet*>(&DataSet) != nullptr;
}

TKLReportCondDBQueryProcessorClass TKLReportSQLiteDataProvider::GetCondQueryProcessorClass() {
    return &CreateSQLiteConditionProcessor;
}

void TKLReportSQLiteDataProvider::GetTableList(TStrings& List) {
    TKLReportDBMemDataProvider::GetTableList(List);
    List.BeginUpdate();
    // Queries are listed even when ListTables is off or there is no connection. A table sharing
    // its name with a query or a dataset is left out below, since DoCreateDataSet would answer
    // that name with the item.
    for (const auto& Query : FQueries) List.Add(Query.first);
    try {
        // A catalogue that cannot be read leaves the list with the items only.
        if (ListTables && FConnection)
            for (const TKLSQLiteTableInfo& Table : FConnection->GetTables())
                if (!FindQuery(Table.Name) && DataSets().IndexOfName(Table.Name) < 0) List.Add(Table.Name);
    } catch (const Exception&) {
    }
    List.EndUpdate();
}

void TKLReportSQLiteDataProvider::GetFieldList(const UnicodeString& TableName, TStrings& List) {
    bool DestroyAfterUse = true;
    TKLReportRecordCountMode Mode = UseRecordCount;
    TDataSet* DataSet = CreateDataSet(GetDataQueryForTableName(TableName), DestroyAfterUse, Mode);
    // Frees the dataset on every way out when it was made for this call; one that belongs to the
    // application is left alone.
    std::unique_ptr<TDataSet> Owned(DestroyAfterUse ? DataSet : nullptr);
    auto* SQLite = dynamic_cast<TKLSQLiteDataSet*>(DataSet);
    if (!SQLite) {
        // Released before the base class answers the question in its own way. A null dataset, from
        // an unknown name, takes this path too.
        Owned.reset();
        TKLReportDBMemDataProvider::GetFieldList(TableName, List);
        return;
    }
    // The columns come from the prepared query, which is not run.
    List.BeginUpdate();
    List.Clear();
    try {
        for (const TKLSQLiteColumnInfo& Column : SQLite->DescribeColumns()) List.Add(Column.Name);
    } catch (const Exception&) {
        // A failure partway would leave some of the names, so the list is emptied instead.
        List.Clear();
    }
    List.EndUpdate();
}

UnicodeString TKLReportSQLiteDataProvider::GetDataQueryForDetail(const UnicodeString& TableName,
                                                                 TKLStringList& Conditions) {
    if (Conditions.Count() == 0) return GetDataQueryForTableName(TableName);
    // The first comma ends the name in the condition form, so such a table cannot be written.
    if (TableName.find(u',') != UnicodeString::npos) return UnicodeString();
    std::vector<TKLSQLiteColumnInfo> Columns;
    bool DestroyAfterUse = true;
    TKLReportRecordCountMode Mode = UseRecordCount;
    TDataSet* DataSet = CreateDataSet(GetDataQueryForTableName(TableName), DestroyAfterUse, Mode);
    std::unique_ptr<TDataSet> Owned(DestroyAfterUse ? DataSet : nullptr);
    if (auto* SQLite = dynamic_cast<TKLSQLiteDataSet*>(DataSet)) {
        try {
            // If the columns cannot be read, Columns stays empty and every value below is quoted
            // as text.
            Columns = SQLite->DescribeColumns();
        } catch (const Exception&) {
        }
    }
    UnicodeString Result = GetDataQueryForTableName(TableName);
    for (int I = 0; I < Conditions.Count(); ++I) {
        UnicodeString Line = Conditions.Strings(I);
        size_t Eq = Line.find(u'=');
        UnicodeString Name = Line.substr(0, Eq);
        // A line without "=" is taken whole as the name, with an empty value.
        UnicodeString Value = Eq == UnicodeString::npos ? UnicodeString() : Line.substr(Eq + 1);
        if (!IsConditionName(Name)) return UnicodeString();
        // Text is the default, for columns that are not found. For Orders, a numeric CustNo with V
        // = {CustNo} gives "Orders, CustNo={CustNo}"; a text column gives "Orders,
        // CustNo='{CustNo}'". Plain text O'Neil in V becomes 'O''Neil'.
        bool Quoted = true;
        for (const TKLSQLiteColumnInfo& Column : Columns)
            if (SameName(Column.Name, Name))
                Quoted = IsTextKind(KLSQLiteFieldType(Column.DeclType, Column.FromTable, klssText));
        UnicodeString V = QuoteQNDataField(Value);
        if (Quoted) {
            // A field code stays whole between the quotes; other text has its quotes doubled.
            bool Code = V.size() >= 2 && V.front() == u'{' && V.back() == u'}';
            UnicodeString Inner;
            for (char16_t C : V) {
                Inner += C;
                if (!Code && C == u'\'') Inner += u'\'';
            }
            V = u"'" + Inner + u"'";
        }
        Result += u", " + Name + u"=" + V;
    }
    return Result;
}

std::vector<UnicodeString> TKLReportSQLiteDataProvider::ReferringTables(const UnicodeString& TableName) {
    std::vector<UnicodeString> Result;
    if (!FConnection) return Result;
    try {
        TKLSQLiteTableInfo Master;
        // Resolves the name to its catalogue entry first; an unknown table has no referrers.
        if (!FConnection->FindTable(TableName, Master)) return Result;
        for (const TKLSQLiteTableInfo& Table : FConnection->GetTables()) {
            if (Table.IsView) continue;
            for (const TKLSQLiteForeignKey& Key : FConnection->GetForeignKeys(Table.Name))
                if (SameName(Key.Table, Master.Name)) {
                    Result.push_back(Table.Name);
                    // One matching key is enough: a table with two keys to the same master is
                    // listed once. A table that refers to itself is listed too.
                    break;
                }
        }
    } catch (const Exception&) {
        // A partial list is dropped, so a schema that cannot be read looks like one without links.
        Result.clear();
    }
    return Result;
}

bool TKLReportSQLiteDataProvider::IsDetailTableName(const UnicodeString& TableName) {
    if (TKLReportDBMemDataProvider::IsDetailTableName(TableName)) return true;
    if (!FConnection) return false;
    try {
        TKLSQLiteTableInfo Table, Master;
        if (!FConnection->FindTable(TableName, Table) || Table.IsView) return false;
        // SQLite accepts a foreign key to a table that does not exist, so a key counts only when
        // its target is found.
        for (const TKLSQLiteForeignKey& Key : FConnection->GetForeignKeys(Table.Name))
            if (FConnection->FindTable(Key.Table, Master)) return true;
    } catch (const Exception&) {
    }
    return false;
}

bool TKLReportSQLiteDataProvider::IsMasterTableName(const UnicodeString& TableName) {
    return TKLReportDBMemDataProvider::IsMasterTableName(TableName) || !ReferringTables(TableName).empty();
}

// Links the base class knows come first; those from foreign keys are appended unless already
// listed.
void TKLReportSQLiteDataProvider::GetDetailTableList(const UnicodeString& TableName, TKLStringList& List) {
    TKLReportDBMemDataProvider::GetDetailTableList(TableName, List);
    for (const UnicodeString& Name : ReferringTables(TableName))
        if (List.IndexOf(Name) < 0) List.Add(Name);
}
