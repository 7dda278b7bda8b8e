// KLMemDataSet.h — a dataset over records held in memory, and a scriptable stand-in for tests.
//
// TKLMemDataSet has typed fields (structured and nested-dataset fields included) and records added by
// the application. It can follow a master dataset: with MasterSource, MasterFields and DetailFields set,
// it shows only the records whose detail fields equal the master's current values.
//
// TKLScriptedDataSet is a memory dataset whose calls can be made to fail and whose record count can be
// set to any answer, -1 included, to reproduce datasets that fetch on demand or move forward only.
#pragma once
#include <array>
#include <concepts>
#include <initializer_list>
#include <optional>
#include <vector>

#include "db/KLDataSet.h"

// A value given for one field of a record: a plain value, bytes for a blob field, the parts of a
// structured field, or the records of a nested-dataset field.
class TKLMemValue {
public:
    TKLMemValue() : FValue(Null()) {}
    TKLMemValue(Variant Value) : FValue(std::move(Value)) {}
    template <class T>
    requires(std::constructible_from<Variant, T> && !std::same_as<std::decay_t<T>, Variant> &&
             !std::same_as<std::decay_t<T>, TKLMemValue>) TKLMemValue(T&& Value)
        : FValue(Variant(std::forward<T>(Value))) {}

    static TKLMemValue Bytes(TBytes Value);
    static TKLMemValue Parts(std::vector<TKLMemValue> Values);
    static TKLMemValue Records(std::vector<std::vector<TKLMemValue>> Records);

private:
    friend struct TKLMemValueAccess;
    enum TKind { mvValue, mvBytes, mvParts, mvRecords };
    TKind FKind = mvValue;
    Variant FValue;
    TBytes FBytes;
    std::vector<TKLMemValue> FParts;
    std::vector<std::vector<TKLMemValue>> FRecords;
};
using TKLMemRecord = std::vector<TKLMemValue>;

class TKLMemDataSet : public TDataSet {
    KL_DECLARE_CLASS(TKLMemDataSet, TDataSet)
public:
    explicit TKLMemDataSet(TComponent* AOwner = nullptr);
    ~TKLMemDataSet() override;

    // The structure; it can only change while the dataset is closed (EDatabaseError otherwise). A field
    // added after records is null in them.
    void AddFieldDef(const TFieldDef& Def);
    void AddFieldDef(const UnicodeString& Name, TFieldType Type, int Size = 0);
    const TFieldDefs& Structure() const { return FStructure; }

    // Adds a record, one value per field in order (missing values are null). Values are converted to
    // their field's type; a value that does not convert, or too many values, raises and adds nothing.
    // Added while open, the records show at once and the dataset returns to its first record.
    void AppendRecord(const TKLMemRecord& Values);
    void ClearRecords();
    int StoredRecordCount() const { return FData.Count(); }

    // Following a master. MasterFields are the master's field names and DetailFields this dataset's,
    // both separated by ";"; DetailFields left empty means the same names as MasterFields.
    TDataSource* MasterSource() const { return MasterLink(); }
    void SetMasterSource(TDataSource* Value);
    UnicodeString MasterFields;
    UnicodeString DetailFields;
    TDataSource* GetMasterSourceProperty() const override { return MasterLink(); }

protected:
    void InternalOpen() override;
    std::unique_ptr<TDataSet> CreateNestedDataSet(TDataSetField& Field) override;
    void BindNestedDataSet(TDataSetField& Field, TDataSet& Nested) override;
    void MasterChanged() override;

private:
    // Records already in the stored form, for a nested dataset.
    void SetStoredRecords(const TFieldDefs& Structure, TKLDataRecords Records);
    TKLDataRecords VisibleRecords() const;
    int TopLevelCell(const UnicodeString& Name) const;

    TFieldDefs FStructure;
    TKLDataRecords FData;
};

// The calls of a TKLScriptedDataSet that a script can make fail.
enum TKLDataSetCall {
    dscOpen,
    dscClose,
    dscFirst,
    dscLast,
    dscNext,
    dscPrior,
    dscMoveBy,
    dscRecordCount,
    dscFindField,
    dscCreateBlobStream
};

class TKLScriptedDataSet : public TKLMemDataSet {
    KL_DECLARE_CLASS(TKLScriptedDataSet, TKLMemDataSet)
public:
    explicit TKLScriptedDataSet(TComponent* AOwner = nullptr);

    // The call raises EDatabaseError from its (After + 1)-th use on, until the script is cleared.
    void RaiseOn(TKLDataSetCall Call, int After = 0);
    void ClearScript();
    // RecordCount answers Count (any value, -1 included) instead of the real count; nullopt restores it.
    void ReportRecordCount(std::optional<int> Count) { FReportedCount = Count; }
    // Like a dataset that fetches on demand: RecordCount answers -1 until Last has been called since the
    // dataset opened.
    void CountOnlyAfterLast(bool Value) { FCountOnlyAfterLast = Value; }
    // How often each call was made.
    int CallCount(TKLDataSetCall Call) const { return FCalls[Call]; }

    void SetActive(bool Value) override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    int MoveBy(int Distance) override;
    int RecordCount() const override;
    TField* FindField(const UnicodeString& FieldName) override;
    std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;

private:
    static constexpr int CallKinds = dscCreateBlobStream + 1;
    void Enter(TKLDataSetCall Call) const;

    mutable std::array<int, CallKinds> FCalls{};
    std::array<int, CallKinds> FRaiseAfter{};  // -1: never
    std::optional<int> FReportedCount;
    bool FCountOnlyAfterLast = false;
    bool FFetchedAll = false;
};
