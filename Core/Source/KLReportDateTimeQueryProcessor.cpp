// KLReportDateTimeQueryProcessor.cpp — the calendar phrase, its records and its registration.
#include "KLReportDateTimeQueryProcessor.h"

#include <array>

#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"
#include "KLReportPlugins.h"

const char16_t* const KLRS_CalendarPrefix = u"calendar";

namespace {
// Positions matter in these three tables: a field handle is its position here plus one, and the
// value readers test for 0 and 1. Reordering the names would attach them to other values.
const std::array<const char16_t*, 3> DayFieldNames{u"day", u"day_of_week", u"week"};
const std::array<const char16_t*, 3> MonthFieldNames{u"month", u"name", u"short_name"};
const std::array<const char16_t*, 3> WeekFieldNames{u"day_of_week", u"name", u"short_name"};

const std::array<const char16_t*, 3>& FieldNames(TKLReportCalendarQueryType Type) {
    switch (Type) {
        case klrcqtDaysInMonth:
            return DayFieldNames;
        case klrcqtMonths:
            return MonthFieldNames;
        default:
            return WeekFieldNames;
    }
}

// The next token of Text from Pos, skipping spaces; klctUnknown at the end of the text too.
TKLCalendarToken NextToken(const UnicodeString& Text, size_t& Pos, int64_t& Number) {
    while (Pos < Text.size() && Text[Pos] == u' ') ++Pos;
    size_t Start = Pos;
    while (Pos < Text.size() && Text[Pos] != u' ') ++Pos;
    UnicodeString Token = Text.substr(Start, Pos - Start);
    // Trailing spaces end up here: the skip loop reaches the end of the text and leaves an empty
    // token.
    if (Token.empty()) return klctUnknown;
    bool Digits = true;
    for (char16_t C : Token) {
        bool Digit = C >= u'0' && C <= u'9';
        // Capital letters fail this test, so the caller must pass lower-case text. A mixture such
        // as "2nd" passes it but is no number and matches no word below.
        if (!Digit && !(C >= u'a' && C <= u'z')) return klctUnknown;
        Digits = Digits && Digit;
    }
    if (Digits) {
        // A number beyond 64 bits is out of every range the phrase accepts.
        if (Token.size() > 18) Token = u"999999999999999999";
        // Eighteen digits always fit, since the largest signed 64-bit value has nineteen.
        Number = KLStrToInt64W(Token);
        return klctNumber;
    }
    if (Token == u"days") return klctDays;
    if (Token == u"month") return klctMonth;
    if (Token == u"months") return klctMonths;
    if (Token == u"week") return klctWeek;
    // The two words are interchangeable, so "days in month 2 of 2024" and "days of month 2 in
    // 2024" give the same records.
    if (Token == u"in" || Token == u"of") return klctIn;
    return klctUnknown;
}
}  // namespace

KL_IMPLEMENT_CLASS(TKLReportCalendarQueryProcessor, TKLReportStandardQueryProcessor) {}

// Walks the phrase one token at a time, each state accepting a single kind of token or returning.
// "Days in month 2 of 2024" passes through all six states, sets FMonth to 2 and FYear to 2024, and
// yields 29 records.
void TKLReportCalendarQueryProcessor::ParseQuery(const UnicodeString& Query) {
    enum {
        stStart,
        stAfterDays,
        stAfterIn,
        stAfterMonth,
        stAfterMonthNumber,
        stAfterSecondIn
    } State = stStart;
    // Reset before anything is read, so that every early return below leaves an invalid query with
    // no records, even after an earlier successful parse.
    FValidQuery = false;
    FRecordCount = 0;
    UnicodeString Text = KLLowerCaseW(Query);
    size_t Pos = 0;
    int64_t Number = 0;
    bool Done = false;
    while (!Done && Pos < Text.size()) {
        TKLCalendarToken Token = NextToken(Text, Pos, Number);
        if (Token == klctUnknown) return;
        switch (State) {
            case stStart:
                if (Token == klctDays) {
                    FQueryType = klrcqtDaysInMonth;
                    State = stAfterDays;
                } else if (Token == klctMonths || Token == klctWeek) {
                    // These phrases are complete after one word, so they leave the loop without
                    // touching month or year.
                    FQueryType = Token == klctMonths ? klrcqtMonths : klrcqtWeek;
                    Done = true;
                } else {
                    return;
                }
                break;
            case stAfterDays:
                if (Token != klctIn) return;
                State = stAfterIn;
                break;
            case stAfterIn:
                if (Token != klctMonth) return;
                State = stAfterMonth;
                break;
            case stAfterMonth:
                if (Token != klctNumber || Number < 1 || Number > 12) return;
                FMonth = static_cast<int32_t>(Number);
                State = stAfterMonthNumber;
                break;
            case stAfterMonthNumber:
                if (Token != klctIn) return;
                State = stAfterSecondIn;
                break;
            case stAfterSecondIn:
                // Year 0 is no calendar date, so its days could not be read: only 1..9999 are years.
                if (Token != klctNumber || Number < 1 || Number > 9999) return;
                FYear = static_cast<int32_t>(Number);
                Done = true;
                break;
        }
    }
    // A days phrase must name its year.
    if (!Done) return;
    // Month and year have passed their range tests by now when the phrase is a days phrase.
    // February gives 29 for 2024 and 28 for 2023.
    FRecordCount = FQueryType == klrcqtDaysInMonth ? DaysInAMonth(FYear, FMonth)
                   : FQueryType == klrcqtMonths    ? 12
                                                   : 7;
    FValidQuery = true;
}

// A phrase that does not parse is answered with false, not an exception; the cursor and field
// methods raise KLRS_DataQueryInvalid afterwards.
bool TKLReportCalendarQueryProcessor::Execute() {
    ParseQuery(FDataQuery);
    return FValidQuery;
}

void TKLReportCalendarQueryProcessor::RaiseInvalidField() const {
    throw EKalamosError(KLRS_InvalidCalendarField);
}

void TKLReportCalendarQueryProcessor::CheckForInvalidQuery() const {
    if (!FValidQuery) throw EKalamosError(KLRS_DataQueryInvalid);
}

// Guards the value readers. The query is tested first, so an invalid phrase is reported as such
// and not as a bad index; a cursor moved past the end fails the second test.
void TKLReportCalendarQueryProcessor::CheckRecordIndex() const {
    CheckForInvalidQuery();
    if (FRecordIndex < 0 || FRecordIndex >= FRecordCount) throw EKalamosError(KLRS_InvalidRecordIndex);
}

bool TKLReportCalendarQueryProcessor::MoveToFirstRecord() {
    CheckForInvalidQuery();
    FRecordIndex = 0;
    // A valid query has at least seven records, so there is always a first one.
    return true;
}

bool TKLReportCalendarQueryProcessor::MoveToNextRecord() {
    return MoveBy(1);
}

// A move that overshoots leaves the cursor past the end, not on the last record: in a week at
// index 4, a distance of 3 gives 7 and false. From there further moves change nothing until
// MoveToFirstRecord.
bool TKLReportCalendarQueryProcessor::MoveBy(uint32_t Distance) {
    CheckForInvalidQuery();
    // 64-bit arithmetic: a large distance can never wrap round to a valid index.
    if (FRecordIndex < FRecordCount) FRecordIndex += Distance;
    return FRecordIndex < FRecordCount;
}

TKLFieldHandle TKLReportCalendarQueryProcessor::GetField(const UnicodeString& FieldName) {
    CheckForInvalidQuery();
    const auto& Names = FieldNames(FQueryType);
    for (int I = 0; I < 3; ++I)
        if (AnsiSameText(FieldName, Names[I])) return KLIndexToHandle(I);
    return nullptr;
}

TKLFieldHandle TKLReportCalendarQueryProcessor::GetField(int32_t Index) {
    CheckForInvalidQuery();
    return Index >= 0 && Index <= 2 ? KLIndexToHandle(Index) : nullptr;
}

int32_t TKLReportCalendarQueryProcessor::GetFieldCount() {
    CheckForInvalidQuery();
    return 3;
}

// Turns a handle back into a position and refuses foreign ones. The nullptr that GetField returns
// for an unknown field becomes -1 and is refused too.
int TKLReportCalendarQueryProcessor::FieldPosition(TKLFieldHandle Field) const {
    intptr_t Index = KLHandleToIndex(Field);
    if (Index < 0 || Index > 2) RaiseInvalidField();
    return static_cast<int>(Index);
}

UnicodeString TKLReportCalendarQueryProcessor::GetFieldName(TKLFieldHandle Field) {
    CheckForInvalidQuery();
    return FieldNames(FQueryType)[FieldPosition(Field)];
}

// The readers below use the same IsTextField test, so GetAsVariant and IsEqual, which go by this
// type, reach the reader that accepts the field.
TKLReportFieldType TKLReportCalendarQueryProcessor::GetFieldType(TKLFieldHandle Field) {
    CheckForInvalidQuery();
    return IsTextField(FieldPosition(Field)) ? klrftText : klrftInteger;
}

int64_t TKLReportCalendarQueryProcessor::GetAsInteger(TKLFieldHandle Field) {
    CheckRecordIndex();
    int Position = FieldPosition(Field);
    if (IsTextField(Position)) RaiseInvalidField();
    int Index = static_cast<int>(FRecordIndex);
    // The first field is the record's number counted from 1 in all three queries; beyond this line
    // only days queries remain.
    if (FQueryType != klrcqtDaysInMonth || Position == 0) return Index + 1;
    int Day = Index + 1;
    // Monday is 1 and Sunday 7, the numbering the week calculation below depends on.
    if (Position == 1) return DayOfTheWeek(EncodeDate(FYear, FMonth, Day));
    // Week of the month: the first week runs up to and including the first Sunday.
    int W = 8 - DayOfTheWeek(EncodeDate(FYear, FMonth, 1));
    // May 2024 starts on a Wednesday, so W is 8 - 3 = 5: days 1 to 5 are week 1, days 6 to 12 give
    // 0 + 2 = 2, and day 13 gives 7 / 7 + 2 = 3.
    return Day <= W ? 1 : (Day - W - 1) / 7 + 2;
}

// Serves text fields only and does not convert numbers: asking for an integer field raises.
UnicodeString TKLReportCalendarQueryProcessor::GetAsString(TKLFieldHandle Field) {
    CheckRecordIndex();
    int Position = FieldPosition(Field);
    if (!IsTextField(Position)) RaiseInvalidField();
    int Index = static_cast<int>(FRecordIndex);
    // Only the month of the encoded date reaches the text; the year 2000 and day 1 just make it a
    // valid date.
    if (FQueryType == klrcqtMonths)
        return FormatDateTime(Position == 1 ? u"mmmm" : u"mmm", EncodeDate(2000, Index + 1, 1));
    // The day-name tables start at Sunday; the week starts at Monday.
    int DayName = (Index + 1) % 7;
    // Record 0, Monday, has given 1, and record 6, Sunday, has wrapped round to 0.
    const TFormatSettings& Settings = FormatSettings();
    return Position == 1 ? Settings.LongDayNames[DayName] : Settings.ShortDayNames[DayName];
}

// Calendar values are never missing, but the question still needs a current record and raises
// without one.
bool TKLReportCalendarQueryProcessor::IsFieldEmpty(TKLFieldHandle) {
    CheckRecordIndex();
    return false;
}

// The class is registered under its name before the prefix is tied to that name. Without a plugin
// manager only the class registration takes place.
void InitializeKLReportDateTimeQueryProcessor() {
    RegisterClass(TKLReportCalendarQueryProcessor::StaticClass());
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        Manager->RegisterQueryProcessor(KLRS_CalendarPrefix,
                                        TKLReportCalendarQueryProcessor::StaticClass()->Name);
}

// Undoes the registration in reverse order, so the prefix never points to a class name that is no
// longer registered.
void FinalizeKLReportDateTimeQueryProcessor() {
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        Manager->UnRegisterQueryProcessor(KLRS_CalendarPrefix,
                                          TKLReportCalendarQueryProcessor::StaticClass()->Name);
    UnRegisterClass(TKLReportCalendarQueryProcessor::StaticClass());
}
