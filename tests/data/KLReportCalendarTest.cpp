// The calendar processor: phrases, records, field values, guards, and creation by prefix.
#include <gtest/gtest.h>

#include "KLReportDateTimeQueryProcessor.h"
#include "KLReportPlugins.h"
#include "rtl/FormatSettings.h"
#include "rtl/KLExceptions.h"

namespace {
using TCalendar = TKLReportCalendarQueryProcessor;

TEST(CalendarPhrases, ValidityAndRecordCount) {
    // Keywords ignore case, "in" and "of" are interchangeable, and words after a complete phrase
    // are ignored. Repeated spaces are accepted, but a tab or a comma attached to the number is
    // not. Years run from 1 to 9999, and numbers too long for an integer are rejected instead of
    // wrapping. February 1900 has 28 days because a century year is a leap year only when
    // divisible by 400.
    struct Case {
        const char16_t* Phrase;
        bool Valid;
        int Count;
    } Cases[] = {
        {u"DAYS OF MONTH 2 IN 2024", true, 29},
        {u"days in month 2 in 2023", true, 28},
        {u"days in month 2 in 1900", true, 28},
        {u"days in month 12 of 2024 trailing words", true, 31},
        {u"days  in   month 1 in 2024", true, 31},
        {u"days in month 4 of 1", true, 30},
        {u"days in month 12 in 9999", true, 31},
        {u"months", true, 12},
        {u"Months anything at all, here", true, 12},
        {u"week", true, 7},
        {u"week 1 2 3", true, 7},
        {u"days in month 13 in 2024", false, 0},
        {u"days in month 0 in 2024", false, 0},
        {u"days in month 2 in 10000", false, 0},
        {u"days in month 2 in 0", false, 0},  // no year 0 in the calendar
        {u"days in month 5", false, 0},       // the year must be named
        {u"days in month 5 in", false, 0},
        {u"days in month 5 in ", false, 0},
        {u"days in month 1, in 2024", false, 0},
        {u"days in month 1 in\t2024", false, 0},
        {u"days in month 99999999999999999999999 in 2024", false, 0},
        {u"days in month 1 in 99999999999999999999999", false, 0},
        {u"days", false, 0},
        {u"days in", false, 0},
        {u"days in month", false, 0},
        {u"", false, 0},
        {u"   ", false, 0},
        {u"weeks", false, 0},
        {u" week", true, 7},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Phrase));
        TCalendar P(C.Phrase);
        // Execute reports a bad phrase by returning false, and the count is then 0; neither call
        // throws.
        EXPECT_EQ(P.Execute(), C.Valid);
        EXPECT_EQ(P.IsValidQuery(), C.Valid);
        EXPECT_EQ(P.GetRecordCount(), C.Count);
    }
}

// Reads one field over all records. It rewinds first, so it can be called repeatedly on one
// processor, and leaves that processor on its last record. The body runs before the first move, so
// the query must be valid and have at least one record.
std::vector<int64_t> Column(TCalendar& P, const char16_t* Name) {
    std::vector<int64_t> R;
    // The handle belongs to the field, not to a record, so one lookup serves the whole walk.
    TKLFieldHandle F = P.GetField(Name);
    P.MoveToFirstRecord();
    do R.push_back(P.GetAsInteger(F));
    while (P.MoveToNextRecord());
    return R;
}

TEST(CalendarRecords, WeeksOfTheMonth) {
    TCalendar Feb(u"days in month 2 in 2024");  // starts on a Thursday
    ASSERT_TRUE(Feb.Execute());
    std::vector<int64_t> Week = Column(Feb, u"week"), DayOfWeek = Column(Feb, u"DAY_OF_WEEK");
    ASSERT_EQ(Week.size(), 29u);
    // Days are numbered from Monday as 1 to Sunday as 7, and a new week begins on each Monday.
    // Index 0 is the 1st, a Thursday (4); index 3 is Sunday the 4th, so the 5th opens week 2.
    // Likewise the 11th closes week 2, the 12th opens week 3, and the 29th falls in week 5.
    EXPECT_EQ(DayOfWeek[0], 4);
    EXPECT_EQ(DayOfWeek[3], 7);
    EXPECT_EQ(std::vector<int64_t>(Week.begin(), Week.begin() + 5), (std::vector<int64_t>{1, 1, 1, 1, 2}));
    EXPECT_EQ(Week[10], 2);
    EXPECT_EQ(Week[11], 3);
    EXPECT_EQ(Week[28], 5);
    EXPECT_EQ(Column(Feb, u"day").back(), 29);

    TCalendar Sep(u"days of month 9 of 2024");  // starts on a Sunday: a one-day first week
    ASSERT_TRUE(Sep.Execute());
    Week = Column(Sep, u"week");
    EXPECT_EQ(Week[0], 1);
    // Monday the 2nd already opens week 2, which lasts to the 8th at index 7.
    EXPECT_EQ(Week[1], 2);
    EXPECT_EQ(Week[7], 2);
    EXPECT_EQ(Week[8], 3);

    TCalendar Jan(u"days in month 1 in 2024");  // starts on a Monday: seven days in week 1
    ASSERT_TRUE(Jan.Execute());
    Week = Column(Jan, u"week");
    EXPECT_EQ(Week[6], 1);
    EXPECT_EQ(Week[7], 2);
}

TEST(CalendarRecords, NamesFollowTheLocale) {
    TCalendar Months(u"months");
    ASSERT_TRUE(Months.Execute());
    EXPECT_EQ(Months.GetAsString(Months.GetField(u"name")), u"January");
    EXPECT_TRUE(Months.MoveBy(11));
    EXPECT_EQ(Months.GetAsString(Months.GetField(u"short_name")), u"Dec");
    EXPECT_EQ(Months.GetAsInteger(Months.GetField(u"month")), 12);

    // A copy is changed and then installed, so every name not replaced here keeps its current
    // value.
    TFormatSettings Other = FormatSettings();
    Other.LongMonthNames[0] = u"Janvier";
    Other.LongDayNames[1] = u"Lundi";  // the day tables start at Sunday
    Other.ShortDayNames[0] = u"Dim";
    SetFormatSettings(Other);
    TCalendar Week(u"week");
    ASSERT_TRUE(Week.Execute());
    // The week's records start at Monday while the name tables start at Sunday, so record 0 reads
    // table entry 1 and record 6 wraps round to entry 0.
    EXPECT_EQ(Week.GetAsString(Week.GetField(u"name")), u"Lundi");
    EXPECT_EQ(Week.GetAsInteger(Week.GetField(u"day_of_week")), 1);
    Week.MoveBy(6);
    EXPECT_EQ(Week.GetAsString(Week.GetField(u"short_name")), u"Dim");
    EXPECT_EQ(Week.GetAsInteger(Week.GetField(u"day_of_week")), 7);
    // Months was executed before the settings changed, yet it returns the new name: names are
    // looked up when read, not stored by Execute.
    Months.MoveToFirstRecord();
    EXPECT_EQ(Months.GetAsString(Months.GetField(u"name")), u"Janvier");
    // The changed settings outlast the processors, so they are put back for tests that expect the
    // English names.
    ResetFormatSettings();
}

// Compares the message as well as the exception type, because the different guards all throw
// EKalamosError. A call that does not throw is recorded as a failure without ending the test.
void ExpectError(const std::function<void()>& Call, const char16_t* Text) {
    try {
        Call();
        ADD_FAILURE() << "no error";
    } catch (const EKalamosError& E) {
        EXPECT_EQ(E.Message(), Text);
    }
}

TEST(CalendarGuards, QueryRecordAndFieldErrors) {
    // Constructing with a bad phrase does not throw; the error comes when fields or records are
    // used.
    TCalendar Invalid(u"days in month 13 in 2024");
    ExpectError([&] { Invalid.GetFieldCount(); }, u"Data query is invalid");  // before Execute too
    EXPECT_FALSE(Invalid.Execute());
    ExpectError([&] { Invalid.MoveToFirstRecord(); }, u"Data query is invalid");

    TCalendar P(u"days in month 2 in 2024");
    ASSERT_TRUE(P.Execute());
    TKLFieldHandle Day = P.GetField(u"day");
    // A month's days have three fields, at indices 0 to 2. An unknown name and an index past the
    // end both give a null handle.
    EXPECT_EQ(P.GetField(u"year"), nullptr);
    EXPECT_EQ(P.GetField(3), nullptr);
    EXPECT_EQ(P.GetFieldType(Day), klrftInteger);
    EXPECT_EQ(VarType(P.GetAsVariant(Day, true)), varInt64);
    // Field getters do not convert: a number is refused as a string with a field error, whereas
    // GetAsFloat is refused for the class as a whole, with a different message.
    ExpectError([&] { P.GetAsString(Day); }, u"Invalid field for a calendar query processor");
    ExpectError([&] { P.GetFieldName(nullptr); }, u"Invalid field for a calendar query processor");
    ExpectError([&] { P.GetAsFloat(Day); },
                u"The method GetAsFloat is not supported in TKLReportCalendarQueryProcessor");
    EXPECT_FALSE(P.MoveBy(0xFFFFFFFFu));  // a huge distance never wraps round
    // After a failed move the processor stands past the last record, so reads throw until it is
    // moved back.
    ExpectError([&] { P.GetAsInteger(Day); }, u"Invalid record index");

    TCalendar Three(u"days in month 2 in 2024");
    ASSERT_TRUE(Three.Execute());
    // From record 0 this reaches index 26, the 27th. Two more moves reach the 29th, and the third
    // fails and leaves no current record.
    EXPECT_TRUE(Three.MoveBy(26));
    EXPECT_TRUE(Three.MoveToNextRecord());
    EXPECT_TRUE(Three.MoveToNextRecord());
    EXPECT_FALSE(Three.MoveToNextRecord());
    // Day was obtained from P, but it is accepted here as well: the error concerns the record, not
    // the field.
    ExpectError([&] { Three.IsFieldEmpty(Day); }, u"Invalid record index");
}

TEST(CalendarRegistration, CreatedByPrefixThroughTheRegistries) {
    // Creation takes two steps: the prefix gives a class name, and the class name with the
    // remaining query text gives the processor.
    UnicodeString ClassName = KLReportPluginManager()->GetQueryProcessorClassName(u"CALENDAR");
    EXPECT_EQ(ClassName, u"TKLReportCalendarQueryProcessor");
    auto P = KLCreateStandardQueryProcessor(ClassName, u"week");
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->DataQuery(), u"week");
    EXPECT_TRUE(P->Execute());
    EXPECT_EQ(P->GetRecordCount(), 7);
    // A class name that the factory cannot turn into a query processor gives null, not an
    // exception, so callers must check the result.
    EXPECT_EQ(KLCreateStandardQueryProcessor(u"TKLReportDBDataProvider", u"week"), nullptr);
    EXPECT_EQ(KLCreateStandardQueryProcessor(u"TNoSuchClass", u"week"), nullptr);
}
}  // namespace
