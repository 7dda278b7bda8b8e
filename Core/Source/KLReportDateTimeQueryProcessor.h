// KLReportDateTimeQueryProcessor.h — the "calendar" query processor: records made from a short phrase.
//
// "days in month 2 of 2024" gives one record per day of February 2024 (fields day, day_of_week, week),
// "months" the twelve months (month, name, short_name) and "week" the seven days of a week from Monday
// (day_of_week, name, short_name). Words match in any letter case; "in" and "of" are interchangeable;
// the year runs from 1 to 9999.
#pragma once
#include "KLReportDataProvider.h"

enum TKLReportCalendarQueryType { klrcqtDaysInMonth, klrcqtMonths, klrcqtWeek };
enum TKLCalendarToken { klctUnknown, klctDays, klctMonth, klctMonths, klctWeek, klctIn, klctNumber };

class TKLReportCalendarQueryProcessor : public TKLReportStandardQueryProcessor {
    KL_DECLARE_CLASS(TKLReportCalendarQueryProcessor, TKLReportStandardQueryProcessor)
public:
    explicit TKLReportCalendarQueryProcessor(const UnicodeString& DataQuery)
        : TKLReportStandardQueryProcessor(DataQuery) {}

    bool Execute() override;
    bool IsValidQuery() override { return FValidQuery; }
    int32_t GetRecordCount() override { return FRecordCount; }
    bool MoveToFirstRecord() override;
    bool MoveToNextRecord() override;
    bool MoveBy(uint32_t Distance) override;
    TKLFieldHandle GetField(const UnicodeString& FieldName) override;
    TKLFieldHandle GetField(int32_t Index) override;
    int32_t GetFieldCount() override;
    UnicodeString GetFieldName(TKLFieldHandle Field) override;
    TKLReportFieldType GetFieldType(TKLFieldHandle Field) override;
    int64_t GetAsInteger(TKLFieldHandle Field) override;
    UnicodeString GetAsString(TKLFieldHandle Field) override;
    bool IsFieldEmpty(TKLFieldHandle Field) override;

    TKLReportCalendarQueryType QueryType() const { return FQueryType; }
    int32_t Month() const { return FMonth; }
    int32_t Year() const { return FYear; }

protected:
    void ParseQuery(const UnicodeString& Query);
    [[noreturn]] void RaiseInvalidField() const;
    void CheckForInvalidQuery() const;
    void CheckRecordIndex() const;

private:
    // The field's position 0..2, raising the invalid-field error for any other handle.
    int FieldPosition(TKLFieldHandle Field) const;
    bool IsTextField(int Position) const { return FQueryType != klrcqtDaysInMonth && Position > 0; }

    TKLReportCalendarQueryType FQueryType = klrcqtDaysInMonth;
    int64_t FRecordIndex = 0;
    int32_t FMonth = 0;
    int32_t FYear = 0;
    int32_t FRecordCount = 0;
    bool FValidQuery = false;
};

// Start-up: registers the class by name and under the prefix "calendar"; shut-down undoes both.
void InitializeKLReportDateTimeQueryProcessor();
void FinalizeKLReportDateTimeQueryProcessor();

// The query prefix of the calendar processor.
extern const char16_t* const KLRS_CalendarPrefix;
