// KLReportBindSourceDataProvider.h — reports over bind-source adapters.
//
// TKLReportBindSourceAdapterQueryProcessor reads the items of one adapter as records, from the first
// item, at most MaxRecordCount of them. TKLReportBindSourceDataProvider serves a collection of named bind
// sources: a data query is the name of an item, whose adapter (or its bind source's internal adapter)
// supplies the records.
#pragma once
#include <memory>

#include "bind/KLBindSource.h"
#include "rtl/KLPersistent.h"
#include "KLReportTValue.h"

class TKLReportBindSourceAdapterQueryProcessor : public TKLReportTValueQueryProcessor {
    KL_DECLARE_CLASS(TKLReportBindSourceAdapterQueryProcessor, TKLReportTValueQueryProcessor)
public:
    // The adapter is not owned. A negative AMaxRecordCount means no cap.
    TKLReportBindSourceAdapterQueryProcessor(TBindSourceAdapter* ABindSourceAdapter, int32_t AMaxRecordCount);

    // Lists the adapter's members as fields and goes to its first item; true when there is a field.
    bool Execute() override;
    int32_t GetFieldCount() override { return FFieldNames->Count(); }
    int32_t GetRecordCount() override;
    bool MoveToFirstRecord() override;
    bool MoveToNextRecord() override { return MoveBy(1); }
    // Stops at the last record; true only when the whole distance was moved.
    bool MoveBy(uint32_t Distance) override;

protected:
    TValue GetTValue(int Index) override;

private:
    int32_t FMaxRecordCount;
    TBindSourceAdapter* FBindSourceAdapter;
};

class TKLReportBindSourceDataProvider;

class TKLBindSourceItem : public TKLReportProviderItem {
    KL_DECLARE_CLASS(TKLBindSourceItem, TKLReportProviderItem)
public:
    explicit TKLBindSourceItem(TCollection* Collection);
    ~TKLBindSourceItem() override;

    TBindSourceAdapter* BindSourceAdapter() const { return FBindSourceAdapter; }
    void SetBindSourceAdapter(TBindSourceAdapter* Value);
    TBaseObjectBindSource* BindSource() const { return FBindSource; }
    void SetBindSource(TBaseObjectBindSource* Value);
    // Cap on the number of records; negative: no cap; 0: no records.
    int32_t MaxRecordCount = 1000;

    // The adapter to read: the item's own, else its bind source's internal adapter; nullptr when none.
    TBindSourceAdapter* EffectiveAdapter() const;
    TKLReportBindSourceDataProvider* GetDataProvider() const;
    void Assign(const TPersistent& Source) override;
    UnicodeString GetDisplayName() const override;

protected:
    const char16_t* DuplicateNameText() const override { return KLRS_DuplicateBindSourceName; }

private:
    friend class TKLBindSourceCollection;
    void SetWatched(TComponent*& Field, TComponent* Value);
    TComponent* FAdapterRef = nullptr;  // the same objects as below, as components
    TComponent* FBindSourceRef = nullptr;
    TBindSourceAdapter* FBindSourceAdapter = nullptr;
    TBaseObjectBindSource* FBindSource = nullptr;
};

using TKLBindSourceItemClass = TClass;

class TKLBindSourceCollection : public TOwnedCollection {
    KL_DECLARE_CLASS(TKLBindSourceCollection, TOwnedCollection)
public:
    explicit TKLBindSourceCollection(TKLReportBindSourceDataProvider* AOwner);
    TKLBindSourceItem* Items(int Index) const { return ItemAs<TKLBindSourceItem>(Index); }
    TKLBindSourceItem* Add() { return static_cast<TKLBindSourceItem*>(TCollection::Add()); }
    int IndexOfName(const UnicodeString& Name) const;
    void ClearBindSource(const TComponent* BindSource);
    void ClearBindSourceAdapter(const TComponent* Adapter);
    // The first item whose adapter or bind source is Component; -1 if none.
    int IndexOfComponent(const TComponent* Component) const;
    TKLReportBindSourceDataProvider* Provider() const { return FProvider; }

private:
    TKLReportBindSourceDataProvider* FProvider;
};

class TKLReportBindSourceDataProvider : public TKLReportDataProvider {
    KL_DECLARE_CLASS(TKLReportBindSourceDataProvider, TKLReportDataProvider)
public:
    explicit TKLReportBindSourceDataProvider(TComponent* AOwner);
    ~TKLReportBindSourceDataProvider() override;

    TKLBindSourceCollection& BindSources() { return *FBindSources; }
    void SetBindSources(const TKLBindSourceCollection& Value) { FBindSources->Assign(Value); }

    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override;
    void GetTableList(TStrings& List) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TKLBindSourceCollection> FBindSources;
};
