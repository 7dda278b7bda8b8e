// KLReportTValue.h — the query processor whose current record is an array of typed values (TValue).
//
// A descendant fetches the value of a field for the current record through GetTValue and supplies
// navigation and the field names; this class types each value and reads it as text, numbers, dates,
// Booleans and streams. Every read fetches the value afresh, so it always belongs to the current record.
#pragma once
#include <memory>
#include <vector>

#include "bind/KLValue.h"
#include "rtl/KLStringList.h"
#include "KLReportDataProvider.h"

class TKLReportTValueQueryProcessor : public TKLReportQueryProcessor {
    KL_DECLARE_CLASS(TKLReportTValueQueryProcessor, TKLReportQueryProcessor)
public:
    TKLReportTValueQueryProcessor();
    ~TKLReportTValueQueryProcessor() override;

    // Field handles are positions + 1. GetField by index does not test the range.
    TKLFieldHandle GetField(const UnicodeString& FieldName) override;
    TKLFieldHandle GetField(int32_t Index) override { return KLIndexToHandle(Index); }
    UnicodeString GetFieldName(TKLFieldHandle Field) override;
    // The kind of the field's current value; klrftUnknown for a bad handle or when no value can be read.
    TKLReportFieldType GetFieldType(TKLFieldHandle Field) override;
    UnicodeString GetAsString(TKLFieldHandle Field) override;
    int64_t GetAsInteger(TKLFieldHandle Field) override;
    long double GetAsFloat(TKLFieldHandle Field) override;
    TDateTime GetAsDateTime(TKLFieldHandle Field) override;
    bool GetAsBoolean(TKLFieldHandle Field) override;
    // A string list as UTF-16LE text with its byte-order mark, a picture in its own format; else nullptr.
    std::unique_ptr<TStream> GetAsStream(TKLFieldHandle Field) override;
    bool IsFieldEmpty(TKLFieldHandle Field) override;

protected:
    // The value of the field at position Index for the current record.
    virtual TValue GetTValue(int Index) = 0;
    // Fetches the value at Index into FValues; false when Index is not a field position.
    bool UpdateValues(int Index);
    static int GetValueIndex(TKLFieldHandle Field) { return static_cast<int>(KLHandleToIndex(Field)); }
    [[noreturn]] void RaiseInvalidFieldIndex(int Index) const;

    std::vector<TValue> FValues;
    std::unique_ptr<TStringList> FFieldNames;

private:
    // The fresh value of Field, raising the invalid-field-index error for a bad handle.
    const TValue& ValueOf(TKLFieldHandle Field);
};
