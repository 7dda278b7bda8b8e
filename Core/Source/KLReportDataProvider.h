// KLReportDataProvider.h — the contract through which reports read data, and the value comparison
// rules of the whole library.
//
// A query processor is a record cursor over the result of one data query: it runs the query, walks the
// records, hands out opaque field handles and reads the current record's values as typed values,
// streams or nested processors. A data provider is the component that turns a data-query text into a
// processor and answers the designer's questions on tables, fields and master-detail links.
#pragma once
#include <cstdint>
#include <memory>

#include "rtl/KLComponent.h"
#include "rtl/KLPersistent.h"
#include "rtl/KLStreams.h"
#include "rtl/KLStringList.h"
#include "rtl/Variant.h"
#include "KLReportPlugins.h"  // TKLReportFieldType
#include "KLReportTypes.h"    // TKLFieldHandle

// The record count that means "not available".
constexpr int32_t KLReportRecordCountNotAvailable = 2147483647;

// Texts of the data units' errors (raised as EKalamosError).
extern const char16_t* const KLRS_MethodNotSupported;       // "The method %s is not supported in %s"
extern const char16_t* const KLRS_InvalidFieldIndex;        // "Invalid field index: %d"
extern const char16_t* const KLRS_InvalidCalendarField;     // "Invalid field for a calendar query processor"
extern const char16_t* const KLRS_DataQueryInvalid;         // "Data query is invalid"
extern const char16_t* const KLRS_InvalidRecordIndex;       // "Invalid record index"
extern const char16_t* const KLRS_DuplicateDataSetName;     // "Duplicate dataset name %s"
extern const char16_t* const KLRS_DuplicateBindSourceName;  // "Duplicate bind source name %s"

class TKLReportQueryProcessor : public TPersistent {
    KL_DECLARE_CLASS(TKLReportQueryProcessor, TPersistent)
public:
    // Runs the query; afterwards the cursor stands on the first record when there is one.
    virtual bool Execute() = 0;
    // The number of records; KLReportRecordCountNotAvailable when unknown; 0 when empty.
    virtual int32_t GetRecordCount() = 0;
    // Makes the count exact and leaves the cursor on the first record; false when it cannot.
    virtual bool ForceRecordCount() { return true; }
    virtual bool MoveToFirstRecord() = 0;
    // False when there is no next record.
    virtual bool MoveToNextRecord() = 0;
    // True only when the whole distance was moved.
    virtual bool MoveBy(uint32_t Distance) = 0;
    virtual TKLFieldHandle GetField(const UnicodeString& FieldName) = 0;
    virtual TKLFieldHandle GetField(int32_t Index) = 0;
    virtual TKLReportFieldType GetFieldType(TKLFieldHandle Field) = 0;
    virtual UnicodeString GetFieldName(TKLFieldHandle Field) = 0;
    virtual UnicodeString GetAsString(TKLFieldHandle Field) = 0;
    // The typed readers below raise the not-supported error unless a descendant supplies them.
    virtual int64_t GetAsInteger(TKLFieldHandle Field);
    virtual long double GetAsFloat(TKLFieldHandle Field);
    virtual TDateTime GetAsDateTime(TKLFieldHandle Field);
    // A new stream at position 0, owned by the caller; nullptr when the field has no stream value.
    virtual std::unique_ptr<TStream> GetAsStream(TKLFieldHandle Field);
    virtual bool GetAsBoolean(TKLFieldHandle Field);
    virtual bool IsFieldEmpty(TKLFieldHandle Field) = 0;
    virtual int32_t GetFieldCount() = 0;
    // A new processor over a nested result held in the field, owned by the caller; nullptr when none.
    virtual std::unique_ptr<TKLReportQueryProcessor> GetAsQueryProcessor(TKLFieldHandle Field);

    // The current value chosen by the field's type; null for empty fields when AllowNull, and for the
    // unknown and stream kinds.
    Variant GetAsVariant(TKLFieldHandle Field, bool AllowNull);
    // Whether the current value equals Val (null: whether the field is empty).
    bool IsEqual(TKLFieldHandle Field, const Variant& Val, bool CaseSensitive);

    // The comparison rules. AreEqualVariants and CompareVariants let conversion errors pass;
    // CompareVariantsEx answers false for values it cannot compare and never raises.
    static bool AreEqualVariants(TKLReportFieldType FieldType, const Variant& Val1, const Variant& Val2,
                                 bool CaseSensitive);
    static int32_t CompareVariants(TKLReportFieldType FieldType, const Variant& Val1, const Variant& Val2,
                                   bool CaseSensitive);
    static bool CompareVariantsEx(const Variant& Val1, const Variant& Val2, int32_t& Res, bool CaseSensitive);
    // The kind of a value; never klrftDate, never raises.
    static TKLReportFieldType GetVariantType(const Variant& V);

protected:
    [[noreturn]] void RaiseMethodError(const UnicodeString& MethodName) const;
};

// The base of processors that the generator creates by class name for a query prefix, with the rest of
// the query. A concrete class has a constructor taking the text and registers itself with the class
// registry.
class TKLReportStandardQueryProcessor : public TKLReportQueryProcessor {
    KL_DECLARE_CLASS(TKLReportStandardQueryProcessor, TKLReportQueryProcessor)
public:
    explicit TKLReportStandardQueryProcessor(const UnicodeString& DataQuery) : FDataQuery(DataQuery) {}
    virtual bool IsValidQuery() = 0;
    const UnicodeString& DataQuery() const { return FDataQuery; }

protected:
    UnicodeString FDataQuery;
};

// A class reference of a standard processor is its registered class.
using TKLReportStandardQueryProcessorClass = TClass;

// Creates the registered class ClassName with DataQuery; nullptr when no such class is registered or it
// is no standard query processor.
std::unique_ptr<TKLReportStandardQueryProcessor> KLCreateStandardQueryProcessor(
    const UnicodeString& ClassName, const UnicodeString& DataQuery);

// What a provider holds for the length of one report run (a database snapshot, say); freeing it ends that.
class TKLReportProviderRunScope {
public:
    virtual ~TKLReportProviderRunScope() = default;
};

class TKLReportDataProvider : public TComponent {
    KL_DECLARE_CLASS(TKLReportDataProvider, TComponent)
public:
    explicit TKLReportDataProvider(TComponent* AOwner) : TComponent(AOwner) {}

    // Called as a report run starts; the run frees the scope when it ends, however it ends. Does not
    // raise: a provider that cannot hold anything for the run serves it query by query (nullptr).
    virtual std::unique_ptr<TKLReportProviderRunScope> BeginRun() noexcept { return nullptr; }

    // A new processor for a whole data-query text, owned by the caller; nullptr when not served.
    virtual std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) = 0;
    // The design-time questions (tables, fields, master-detail links).
    virtual void GetTableList(TStrings& List) { List.Clear(); }
    virtual void GetFieldList(const UnicodeString& TableName, TStrings& List);
    virtual UnicodeString GetDataQueryForTableName(const UnicodeString& TableName) { return TableName; }
    virtual bool IsMasterDetailPredefined() { return false; }
    // Each line of Conditions is detail-field=value-text.
    virtual UnicodeString GetDataQueryForDetail(const UnicodeString& TableName, TKLStringList& Conditions);
    virtual bool IsDetailTableName(const UnicodeString& TableName);
    virtual bool IsMasterTableName(const UnicodeString& TableName);
    virtual void GetDetailTableList(const UnicodeString& TableName, TKLStringList& List);
};

// An item of a provider's collection (a named dataset, a named bind source): its name is what data
// queries use, unique in the collection ignoring case.
class TKLReportProviderItem : public TCollectionItem {
    KL_DECLARE_CLASS(TKLReportProviderItem, TCollectionItem)
public:
    explicit TKLReportProviderItem(TCollection* Collection) : TCollectionItem(Collection) {}

    const UnicodeString& Name() const { return FName; }
    // A non-empty name that another item holds raises EKalamosError with DuplicateNameText; the name
    // is then unchanged.
    void SetName(const UnicodeString& Value);

    // The first item of Collection whose name equals Name ignoring case by the locale; -1 if none.
    static int IndexOfName(const TCollection& Collection, const UnicodeString& Name);

protected:
    // "Duplicate ... name %s".
    virtual const char16_t* DuplicateNameText() const = 0;
    // Takes the name of the component the item refers to while the item has none, unless another
    // item holds that name (so every item stays reachable by a data query).
    void AdoptName(const UnicodeString& ComponentName);
    // Stores a name without the duplicate test (copies of a whole collection).
    void StoreName(const UnicodeString& Value) { FName = Value; }

private:
    UnicodeString FName;
};

// Field handles that are a position + 1.
inline TKLFieldHandle KLIndexToHandle(int32_t Index) {
    return reinterpret_cast<TKLFieldHandle>(static_cast<intptr_t>(Index) + 1);
}
inline intptr_t KLHandleToIndex(TKLFieldHandle Field) {
    return reinterpret_cast<intptr_t>(Field) - 1;
}
