/*
 * Checks date and time serials, where the whole part counts days from 1899-12-30 and the fraction
 * is the time of day, and their conversion to and from text. Encoding is first compared with fixed
 * serials; the later tests then use DT, built on the same encoding, for their inputs and expected
 * values. Tables of texts to read go through ExpectParses, which takes the parser as a callable,
 * so one loop serves dates, times and ISO 8601. Round trips at the end of the StrToDateTime test
 * tie formatting and reading together under the default settings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/KLExceptions.h"

namespace {
TDateTime DT(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Z = 0) {
    return EncodeDateTime(Y, M, D, H, N, S, Z);
}

// A text, whether it reads, and the value it reads as.
struct TParseCase {
    const char16_t* Text;
    bool Ok;
    // Not compared in rows that must fail; these hold 0.
    TDateTime Value;
};

// N comes from the array itself, and Parse may be any callable that takes a text and a TDateTime&
// and returns bool. Lambdas can therefore bind settings that the parser needs.
template <size_t N, typename TParse>
void ExpectParses(const TParseCase (&Cases)[N], TParse Parse) {
    for (const auto& C : Cases) {
        // Differs from the serial 0 that a midnight time reads as, so a parser that reports
        // success without writing is caught.
        TDateTime V = -1;
        EXPECT_EQ(Parse(C.Text, V), C.Ok) << UnicodeToUTF8(C.Text);
        if (C.Ok) {
            // 1e-9 of a day is about 0.09 milliseconds: wide enough for rounding, yet a result
            // wrong by one millisecond fails.
            EXPECT_NEAR(V, C.Value, 1e-9) << UnicodeToUTF8(C.Text);
        }
    }
}

// Settings whose two-digit years do not depend on today's date.
TFormatSettings FixedCentury() {
    TFormatSettings S;
    // With a window of 0 the table's 3/7/26 is read as 2026.
    S.TwoDigitYearCenturyWindow = 0;
    return S;
}
}  // namespace

TEST(DateUtils, SerialsOfKnownDates) {
    const struct {
        int Y, M, D;
        double Serial;
    } Cases[] = {{1899, 12, 30, 0},  {1900, 1, 1, 2},         {2000, 1, 1, 36526},  {1899, 12, 29, -1},
                 {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {2024, 2, 29, 45351}, {1600, 2, 29, -109512}};
    for (const auto& C : Cases) {
        // Exact comparison is fine here, as whole numbers of this size have an exact double.
        EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Serial);
        int Y, M, D;
        DecodeDate(C.Serial, Y, M, D);
        // Packs the date into one number, 20240229 for 2024-02-29, so that a single check covers
        // all three parts.
        EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D);
    }
}

// Years run from 1 to 9999, and 1900 has no February 29 because a century is a leap year just when
// 400 divides it. The Try form reports the failure, the plain form throws.
TEST(DateUtils, InvalidPartsAreRefused) {
    const int Bad[][3] = {{0, 1, 1},     {10000, 1, 1}, {2023, 2, 29}, {1900, 2, 29},
                          {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}};
    for (const auto& B : Bad) {
        TDateTime V;
        EXPECT_FALSE(TryEncodeDate(B[0], B[1], B[2], V));
        EXPECT_THROW(EncodeDate(B[0], B[1], B[2]), EConvertError);
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    int Y, M, D;
    // Past 2958465, the serial of 9999-12-31.
    EXPECT_THROW(DecodeDate(3e6, Y, M, D), EConvertError);
    // NaN compares false with both limits, so a check for "too small or too large" alone would let
    // it through.
    EXPECT_THROW(DecodeDate(std::nan(""), Y, M, D), EConvertError);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    // A month out of range gives 0 days and no exception.
    EXPECT_EQ(DaysInAMonth(2024, 13), 0);
}

TEST(DateUtils, TimeAndNegativeSerials) {
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Before 1899-12-30 the whole part is the date and the fraction, taken as positive, the time.
    EXPECT_DOUBLE_EQ(DT(1899, 12, 29, 6), -1.25);
    int Y, M, D, H, N, S, Z;
    DecodeDateTime(-1.25, Y, M, D, H, N, S, Z);
    EXPECT_EQ(Y * 10000 + M * 100 + D, 18991229);
    EXPECT_EQ(H, 6);
    DecodeTime(DT(2026, 12, 27, 23, 59, 59, 999), H, N, S, Z);
    EXPECT_EQ(H * 10000000 + N * 100000 + S * 1000 + Z, 235959999);
    // A fraction a hair below the next day rounds into it rather than to 24:00.
    DecodeDateTime(1.0 - 1e-12, Y, M, D, H, N, S, Z);
    EXPECT_EQ(D, 31);
    EXPECT_EQ(H, 0);
    EXPECT_EQ(DateOf(DT(2026, 12, 27, 18)), DT(2026, 12, 27));
    EXPECT_NEAR(TimeOf(DT(2026, 12, 27, 18)), 0.75, 1e-12);
    EXPECT_NEAR(TimeOf(-1.25), 0.25, 1e-12);
}

// The two functions number the week differently: DayOfWeek runs from Sunday as 1 to Saturday as 7,
// DayOfTheWeek from Monday as 1 to Sunday as 7.
TEST(DateUtils, WeekdaysAndComparison) {
    EXPECT_EQ(DayOfWeek(DT(2026, 12, 27)), 1);  // a Sunday
    EXPECT_EQ(DayOfTheWeek(DT(2026, 12, 27)), 7);
    EXPECT_EQ(DayOfWeek(0), 7);  // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfTheWeek(DT(2026, 12, 28)), 1);
    // A negative serial needs care, since % in C++ keeps the sign of the dividend. The day before
    // Saturday must be 6, Friday.
    EXPECT_EQ(DayOfWeek(-1), 6);
    // Moments less than a millisecond apart count as equal; half of one passes, two do not.
    EXPECT_TRUE(SameDateTime(1.0, 1.0 + 0.5 / MSecsPerDay));
    EXPECT_FALSE(SameDateTime(1.0, 1.0 + 2.0 / MSecsPerDay));
    EXPECT_EQ(CompareDateTime(1.0, 1.0 + 0.5 / MSecsPerDay), 0);
    EXPECT_EQ(CompareDateTime(1.0, 2.0), -1);
    EXPECT_EQ(CompareDateTime(2.0, 1.0), 1);
    // Date is read before Now, so the difference cannot turn negative if midnight falls between
    // the calls. It may then slightly exceed one day, which the upper bound allows for.
    const TDateTime Today = Date(), Moment = Now();
    EXPECT_EQ(Today, std::floor(Today));
    EXPECT_GE(Moment, Today);
    EXPECT_LT(Moment - Today, 1.0 + 1e-6);
}

TEST(FormatDateTime, Specifiers) {
    // Month, day, minute and second have one digit, so padded and plain specifiers differ, and
    // hour 14 tells the two clocks apart.
    const TDateTime V = DT(2026, 3, 7, 14, 5, 9, 42);
    const struct {
        // An am/pm marker switches the hour before it to twelve hours, so hh a/p gives 02 p. The
        // slash forms repeat the case in which they are written, while ampm takes the text from
        // the settings. An empty format acts like c.
        const char16_t* Format;
        const char16_t* Expected;
    } Cases[] = {
        {u"d dd ddd dddd", u"7 07 Sat Saturday"},
        {u"ddddd", u"3/7/2026"},
        {u"dddddd", u"Saturday, March 7, 2026"},
        {u"m mm mmm mmmm", u"3 03 Mar March"},
        {u"yy yyyy", u"26 2026"},
        {u"h:n:s", u"14:5:9"},
        {u"hh:nn:ss.zzz", u"14:05:09.042"},
        {u"hh:mm", u"14:05"},        // m after h is minutes
        {u"hh 'h' mm", u"14 h 05"},  // literals between do not matter
        {u"mm:ss", u"03:09"},        // without an hour before it, m is the month
        {u"h d m", u"14 7 3"},
        {u"h am/pm", u"2 pm"},
        {u"h AM/PM", u"2 PM"},
        {u"hh a/p", u"02 p"},
        {u"h Am/pM", u"2 pM"},
        {u"h ampm", u"2 PM"},
        {u"t", u"2:05 PM"},
        {u"tt", u"2:05:09 PM"},
        {u"c", u"3/7/2026 2:05:09 PM"},
        {u"yyyy/mm/dd", u"2026/03/07"},
        {u"'day' d \"of\" mmmm", u"day 7 of March"},
        {u"dd.mm.yyyy hh:nn", u"07.03.2026 14:05"},
        {u"q!", u"q!"},  // not a specifier: copied
        {u"", u"3/7/2026 2:05:09 PM"},
    };
    for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, V), C.Expected) << UnicodeToUTF8(C.Format);
}

TEST(FormatDateTime, ClockEdgesAndSettings) {
    // Hour 0 is shown as 12 on the twelve-hour clock.
    EXPECT_EQ(FormatDateTime(u"h:nn AM/PM", DT(2026, 1, 1, 0, 0)), u"12:00 AM");
    EXPECT_EQ(FormatDateTime(u"h:nn AM/PM", DT(2026, 1, 1, 12, 30)), u"12:30 PM");
    EXPECT_EQ(FormatDateTime(u"hh:nn", DT(2026, 1, 1, 0, 0)), u"00:00");
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", -693593), u"0001-01-01");
    EXPECT_THROW(FormatDateTime(u"yyyy", 1e7), EConvertError);
    TFormatSettings S;
    // The / in a format stands for this separator, so dd/mm/yyyy comes out with dots.
    S.DateSeparator = u'.';
    S.ShortDateFormat = u"dd/mm/yyyy";
    S.LongTimeFormat = u"hh:nn:ss";
    EXPECT_EQ(DateTimeToStr(DT(2026, 3, 7, 14, 5, 9), S), u"07.03.2026 14:05:09");
    EXPECT_EQ(DateTimeToStr(DT(2026, 3, 7), S), u"07.03.2026");  // no time at midnight
    // A settings format that refers to itself ends instead of recursing without bound.
    S.ShortDateFormat = u"ddddd";
    EXPECT_NO_THROW(DateToStr(1, S));
}

// The order of day and month comes from ShortDateFormat and is not guessed: 13/1/2026 fails rather
// than being read as January 13. A month name may stand before or after the day. Left-over parts
// make the text invalid.
TEST(StrToDate, ReadsTheShortDateOrder) {
    const TFormatSettings S = FixedCentury();
    const TParseCase Cases[] = {
        {u"3/7/2026", true, DT(2026, 3, 7)},
        {u" 12/31/1999 ", true, DT(1999, 12, 31)},
        {u"3-7-2026", true, DT(2026, 3, 7)},
        {u"3/7/26", true, DT(2026, 3, 7)},
        {u"Mar 7 2026", true, DT(2026, 3, 7)},
        {u"7 march 2026", true, DT(2026, 3, 7)},
        {u"2/30/2026", false, 0},
        {u"13/1/2026", false, 0},
        {u"3/7/2026/1", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"3/7/0000", false, 0},
        {u"Foo 7 2026", false, 0},
        {u"3/7/99999999999", false, 0},
    };
    ExpectParses(Cases, [&S](const UnicodeString& T, TDateTime& V) { return TryStrToDate(T, V, S); });
    TDateTime V;
    TFormatSettings German = S;
    // DateSeparator is still the default here, yet the dots are read.
    German.ShortDateFormat = u"dd.mm.yyyy";
    EXPECT_TRUE(TryStrToDate(u"07.03.2026", V, German));
    EXPECT_EQ(V, DT(2026, 3, 7));
    German.DateSeparator = u'|';
    EXPECT_TRUE(TryStrToDate(u"07|03|2026", V, German));
    EXPECT_EQ(V, DT(2026, 3, 7));
    EXPECT_THROW(StrToDate(u"x"), EConvertError);
}

TEST(StrToDate, TwoDigitYearsUseTheCenturyWindow) {
    int Y, M, D;
    DecodeDate(Date(), Y, M, D);
    TFormatSettings S;  // window of 50 years around now
    for (int Two : {0, 25, 49, 50, 51, 75, 99}) {
        TDateTime V;
        const UnicodeString Text = {
            u'1', u'/', u'1', u'/', char16_t(u'0' + Two / 10), char16_t(u'0' + Two % 10)};
        // Must stop here on failure, since V would be decoded next.
        ASSERT_TRUE(TryStrToDate(Text, V, S));
        int RY, RM, RD;
        DecodeDate(V, RY, RM, RD);
        EXPECT_EQ(RY % 100, Two);
        // The window spans 100 years, so just one year in it fits each pair of digits. In 2026 it
        // runs from 1976 to 2075: 75 becomes 2075 and 99 becomes 1999.
        EXPECT_GE(RY, Y - 50);
        EXPECT_LT(RY, Y + 50);
    }
}

// Digits after the point are a decimal fraction, so .5 is 500 milliseconds, and more than three
// are refused. With a marker the hour must be 1 to 12, which rules out 13:00 PM and 0:30 AM; 12 AM
// is hour 0.
TEST(StrToTime, TwentyFourHourAndAmPm) {
    const auto T = [](int H, int N, int S, int Z) { return EncodeTime(H, N, S, Z); };
    const TParseCase Cases[] = {
        {u"14:05", true, T(14, 5, 0, 0)},
        {u"14:05:09", true, T(14, 5, 9, 0)},
        {u"14:05:09.042", true, T(14, 5, 9, 42)},
        {u"2:05:09.5", true, T(2, 5, 9, 500)},
        {u"2:05 PM", true, T(14, 5, 0, 0)},
        {u"12:00 AM", true, T(0, 0, 0, 0)},
        {u"12:30 pm", true, T(12, 30, 0, 0)},
        {u"9 p", true, T(21, 0, 0, 0)},
        {u"0:00:00", true, T(0, 0, 0, 0)},
        {u"23:59:59", true, T(23, 59, 59, 0)},
        {u"24:00", false, 0},
        {u"13:00 PM", false, 0},
        {u"0:30 AM", false, 0},
        {u"12:60", false, 0},
        {u"12:", false, 0},
        {u"noon", false, 0},
        {u"", false, 0},
        {u"1:2:3.4567", false, 0},
    };
    ExpectParses(Cases, [](const UnicodeString& Text, TDateTime& V) { return TryStrToTime(Text, V); });
    EXPECT_THROW(StrToTime(u"x"), EConvertError);
}

TEST(StrToDateTime, DateWithTimeAndRoundTrips) {
    TDateTime V;
    EXPECT_TRUE(TryStrToDateTime(u"3/7/2026 2:05:09 PM", V));
    EXPECT_NEAR(V, DT(2026, 3, 7, 14, 5, 9), 1e-9);
    EXPECT_TRUE(TryStrToDateTime(u"Mar 7 2026 14:05", V));
    EXPECT_NEAR(V, DT(2026, 3, 7, 14, 5), 1e-9);
    // Without a date the day is 0, leaving just the fraction.
    EXPECT_TRUE(TryStrToDateTime(u"14:05", V));
    EXPECT_NEAR(V, EncodeTime(14, 5, 0, 0), 1e-12);
    EXPECT_FALSE(TryStrToDateTime(u"3/7/2026 soon", V));
    EXPECT_THROW(StrToDateTime(u"3/7/2026 25:00"), EConvertError);
    for (TDateTime D :
         {DT(2026, 3, 7, 14, 5, 9), DT(1899, 12, 29, 6), DT(1, 1, 1), DT(9999, 12, 31, 23, 59, 59)}) {
        // The values cover a negative serial and both ends of the range. Near the last day doubles
        // lie about 5e-10 apart, so 1e-9 leaves roughly two steps.
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(D)), D, 1e-9);
        EXPECT_EQ(StrToDate(DateToStr(D)), DateOf(D));
        EXPECT_NEAR(StrToTime(TimeToStr(D)), TimeOf(D), 1e-9);
    }
}

// Both the dashed and the compact form are read, with each part at full width, so 2026-3-7 fails.
// A zone suffix must be well formed but does not shift the time: 14:05:09.5+01:00 stays
// 14:05:09.5.
TEST(ISO8601, ParseAndFormat) {
    const TParseCase Cases[] = {
        {u"2026-03-07", true, DT(2026, 3, 7)},
        {u"20260307", true, DT(2026, 3, 7)},
        {u"2026-03-07T14:05", true, DT(2026, 3, 7, 14, 5)},
        {u"2026-03-07 14:05:09", true, DT(2026, 3, 7, 14, 5, 9)},
        {u"2026-03-07T14:05:09.042Z", true, DT(2026, 3, 7, 14, 5, 9, 42)},
        {u"2026-03-07T14:05:09.5+01:00", true, DT(2026, 3, 7, 14, 5, 9, 500)},
        {u"20260307T140509", true, DT(2026, 3, 7, 14, 5, 9)},
        {u"2026-02-30", false, 0},
        {u"2026-3-7", false, 0},
        {u"2026-03-07T", false, 0},
        {u"2026-03-07T25:00", false, 0},
        {u"2026-03-07x", false, 0},
        {u"0000-01-01", false, 0},
        {u"2026-03-07T14:05+99", false, 0},
    };
    ExpectParses(Cases, [](const UnicodeString& T, TDateTime& V) { return TryISO8601ToDate(T, V); });
    EXPECT_EQ(DateToISO8601(DT(2026, 3, 7, 14, 5, 9, 42)), u"2026-03-07T14:05:09.042");
    EXPECT_THROW(ISO8601ToDate(u"x"), EConvertError);
}
