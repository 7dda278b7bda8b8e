// KLReportDBDataProvider.h — query processors over datasets, and the dataset data providers.
//
// TKLReportDBQueryProcessor opens one TDataSet, decides how far its record count can be trusted, walks
// the records and reads values, blob streams and nested datasets. TKLReportCustomDBDataProvider obtains a
// dataset for a data query (from the application's OnCreateDataSet, or from a descendant), dresses the
// datasets it will free with the query events and wraps them in processors. TKLReportDBDataProvider
// serves a collection of named datasets: a data query is the name of an item.
//
// Dataset exceptions are absorbed where a caller can only ask "did it work" (opening, counting,
// positioning, looking fields up by name, blob streams, making datasets); moving to the next record and
// the typed readers let them pass, and a report run reports them.
#pragma once
#include <functional>
#include <memory>

#include "db/KLDataSet.h"
#include "rtl/KLPersistent.h"
#include "KLReportDataProvider.h"

enum TKLReportRecordCountMode { klrrcmDoNotUse, klrrcmUseIfAvailable, klrrcmUseAlways };

class TKLReportDBQueryProcessor : public TKLReportQueryProcessor {
    KL_DECLARE_CLASS(TKLReportDBQueryProcessor, TKLReportQueryProcessor)
public:
    // With ADestroyAfterUse the processor owns ADataSet (made with new, without an owner) and frees it.
    TKLReportDBQueryProcessor(TDataSet* ADataSet, bool ADestroyAfterUse,
                              TKLReportRecordCountMode AUseRecordCount);
    ~TKLReportDBQueryProcessor() override;
    TKLReportDBQueryProcessor(const TKLReportDBQueryProcessor&) = delete;
    TKLReportDBQueryProcessor& operator=(const TKLReportDBQueryProcessor&) = delete;

    bool Execute() override;
    int32_t GetRecordCount() override { return FRecordCount; }
    bool ForceRecordCount() override;
    bool MoveToFirstRecord() override;
    bool MoveToNextRecord() override;
    bool MoveBy(uint32_t Distance) override;
    TKLFieldHandle GetField(const UnicodeString& FieldName) override;
    TKLFieldHandle GetField(int32_t Index) override;
    TKLReportFieldType GetFieldType(TKLFieldHandle Field) override;
    UnicodeString GetFieldName(TKLFieldHandle Field) override;
    UnicodeString GetAsString(TKLFieldHandle Field) override;
    int64_t GetAsInteger(TKLFieldHandle Field) override;
    long double GetAsFloat(TKLFieldHandle Field) override;
    TDateTime GetAsDateTime(TKLFieldHandle Field) override;
    std::unique_ptr<TStream> GetAsStream(TKLFieldHandle Field) override;
    bool GetAsBoolean(TKLFieldHandle Field) override;
    bool IsFieldEmpty(TKLFieldHandle Field) override;
    int32_t GetFieldCount() override;
    std::unique_ptr<TKLReportQueryProcessor> GetAsQueryProcessor(TKLFieldHandle Field) override;

    TDataSet* DataSet() const { return FDataSet; }
    bool DestroyAfterUse() const { return FOwnedDataSet != nullptr; }
    TKLReportRecordCountMode UseRecordCount() const { return FUseRecordCount; }
    // Set by the provider: the dataset's own count is exact without fetching every record.
    void SetSupportsRecordCountByDefault(bool Value) { FSupportsRecordCountByDefault = Value; }

    // The report field type of a platform field type.
    static TKLReportFieldType FieldTypeOf(TFieldType DataType);

protected:
    TDataSet* FDataSet;                       // never changes; nil: no dataset
    std::unique_ptr<TDataSet> FOwnedDataSet;  // FDataSet when the processor owns it
    int32_t FRecordCount = 0;
    TKLReportRecordCountMode FUseRecordCount;
    bool FSupportsRecordCountByDefault = false;

private:
    // The field of a handle; a nil handle (no such field) raises EDatabaseError instead of being read.
    static TField* AsField(TKLFieldHandle Field);
};

class TKLReportCustomDBDataProvider;

// Supplies a dataset for a data query. DataSet is nullptr on entry. With DestroyAfterUse left true the
// dataset (made with new, without an owner) belongs to the processor and is freed with it.
// The handler must not run DataQuery as SQL: it is template text.
using TKLCreateDataSetEvent =
    std::function<void(TKLReportCustomDBDataProvider& Sender, const UnicodeString& DataQuery,
                       TDataSet*& DataSet, bool& DestroyAfterUse, TKLReportRecordCountMode& AUseRecordCount)>;
using TKLDataSetCreatedEvent = std::function<void(TKLReportCustomDBDataProvider& Sender, TDataSet& DataSet)>;

class TKLReportCustomDBDataProvider : public TKLReportDataProvider {
    KL_DECLARE_CLASS(TKLReportCustomDBDataProvider, TKLReportDataProvider)
public:
    explicit TKLReportCustomDBDataProvider(TComponent* AOwner);
    ~TKLReportCustomDBDataProvider() override;

    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override;
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override;
    UnicodeString GetDataQueryForDetail(const UnicodeString& TableName, TKLStringList& Conditions) override;

    // Whether the datasets' own counts are exact without fetching (false here).
    virtual bool SupportsRecordCountByDefault() { return false; }

    TKLCreateDataSetEvent OnCreateDataSet;
    char16_t SQLIdentifierOpenQuote = u'"';
    char16_t SQLIdentifierCloseQuote = u'"';
    char16_t SQLStringQuote = u'\'';

    // Backslash escaping of SQL texts, and the quoting of a field code naming a field with blanks.
    UnicodeString GetSQLIdentifier(const UnicodeString& Name) const;
    UnicodeString GetSQLString(const UnicodeString& S) const;
    static UnicodeString QuoteQNDataField(const UnicodeString& S);

    TKLReportRecordCountMode UseRecordCount = klrrcmUseIfAvailable;

protected:
    // The dataset for DataQuery, or nullptr; DestroyAfterUse tells whether the caller owns it.
    virtual TDataSet* DoCreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                                      TKLReportRecordCountMode& AUseRecordCount) = 0;
    // OnCreateDataSet first, then DoCreateDataSet; absorbs every exception (nullptr).
    TDataSet* CreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                            TKLReportRecordCountMode& AUseRecordCount);
    void AssignQueryEvents(TDataSet& DataSet) const;

    TFieldOptions& FieldOptions() { return *FFieldOptions; }
    void SetFieldOptions(const TFieldOptions& Value) { FFieldOptions->Assign(Value); }
    bool ObjectView = false;

    TKLDataSetCreatedEvent OnDataSetCreated;
    TDataSetNotifyEvent BeforeQueryOpen, AfterQueryOpen, BeforeQueryClose, AfterQueryClose, BeforeQueryScroll,
        AfterQueryScroll;

private:
    UnicodeString BuildDetailQuery(const UnicodeString& TableName, TKLStringList& Conditions,
                                   TKLReportQueryProcessor* Typed) const;
    std::unique_ptr<TFieldOptions> FFieldOptions;
};

class TKLReportDBDataProvider;

// A named dataset of a TKLReportDBDataProvider.
class TKLDataSetItem : public TKLReportProviderItem {
    KL_DECLARE_CLASS(TKLDataSetItem, TKLReportProviderItem)
public:
    explicit TKLDataSetItem(TCollection* Collection);
    ~TKLDataSetItem() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    TKLReportRecordCountMode UseRecordCount = klrrcmUseIfAvailable;

    // The dataset's master source, or nullptr.
    virtual TDataSource* GetMasterSource() const;
    TKLReportCustomDBDataProvider* GetDataProvider() const;
    void Assign(const TPersistent& Source) override;
    UnicodeString GetDisplayName() const override;

protected:
    const char16_t* DuplicateNameText() const override { return KLRS_DuplicateDataSetName; }
    virtual void BeforeChangeDataSet() {}
    virtual void AfterChangeDataSet() {}

private:
    friend class TKLReportDBDataProvider;
    void ForgetDataSet() { FDataSet = nullptr; }  // the dataset is being freed
    TDataSet* FDataSet = nullptr;
};

using TKLDataSetItemClass = TClass;

class TKLDataSetCollection : public TOwnedCollection {
    KL_DECLARE_CLASS(TKLDataSetCollection, TOwnedCollection)
public:
    explicit TKLDataSetCollection(TKLReportDBDataProvider* AOwner);
    TKLDataSetItem* Items(int Index) const { return ItemAs<TKLDataSetItem>(Index); }
    TKLDataSetItem* Add() { return static_cast<TKLDataSetItem*>(TCollection::Add()); }
    int IndexOfName(const UnicodeString& Name) const;
    int IndexOfDataSet(const TDataSet* DataSet) const;
    void ClearDataSet(const TDataSet* DataSet);
    TKLReportDBDataProvider* Provider() const { return FProvider; }

private:
    TKLReportDBDataProvider* FProvider;
};

class TKLReportDBDataProvider : public TKLReportCustomDBDataProvider {
    KL_DECLARE_CLASS(TKLReportDBDataProvider, TKLReportCustomDBDataProvider)
public:
    explicit TKLReportDBDataProvider(TComponent* AOwner);
    ~TKLReportDBDataProvider() override;

    // Made on first use, once the provider is fully built, so that a descendant's GetDataSetItemClass
    // decides the item class.
    TKLDataSetCollection& DataSets();
    void SetDataSets(const TKLDataSetCollection& Value) { DataSets().Assign(Value); }

    void GetTableList(TStrings& List) override;
    bool IsMasterDetailPredefined() override { return true; }
    bool IsDetailTableName(const UnicodeString& TableName) override;
    bool IsMasterTableName(const UnicodeString& TableName) override;
    void GetDetailTableList(const UnicodeString& TableName, TKLStringList& List) override;

    // The collection's item class.
    virtual TKLDataSetItemClass GetDataSetItemClass() const { return TKLDataSetItem::StaticClass(); }

protected:
    TDataSet* DoCreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                              TKLReportRecordCountMode& AUseRecordCount) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TKLDataSetItem;
    TKLDataSetItem* FindItem(const UnicodeString& Name);
    std::unique_ptr<TKLDataSetCollection> FDataSets;
};
