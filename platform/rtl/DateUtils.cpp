/*
 * Converts between calendar dates with clock times and a serial number whose whole part counts
 * days from 1899-12-30 and whose fraction is the time of day. Before day 0 the fraction still runs
 * forward from midnight, so -1.25 is 06:00 on day -1. ComposeDateTime builds values by this rule
 * and SplitSerial takes them apart, so the two must agree. Encoders check their ranges first, and
 * decoders round to whole milliseconds before they derive any part.
 */
#include "rtl/DateUtils.h"

#include <cmath>
#include <ctime>

#include "rtl/KLExceptions.h"

namespace {
// Days between 1970-01-01 and 1899-12-30.
constexpr int64_t EpochOffset = 25569;
// These are the serials of 0001-01-01 and 9999-12-31, the same limits that IsValidDate sets.
constexpr int64_t MinSerialDay = -693593;
constexpr int64_t MaxSerialDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
    // Gives the day of the year from 1 March as 0. For 1 April the month term is (153 * 1 + 2) / 5
    // = 31, the length of March.
    const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

// Reverses DaysFromCivil, with the same 400-year eras of 146097 days and years that begin in
// March.
void CivilFromDays(int64_t Z, int& Year, int& Month, int& Day) {
    Z += 719468;
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
    // Removes the leap days before dividing by 365. The last term matters on the era's final day,
    // 146096, which would otherwise give year 400 in place of 399.
    const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const int64_t Y = static_cast<int64_t>(Yoe) + Era * 400;
    const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const unsigned Mp = (5 * Doy + 2) / 153;
    Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    Year = static_cast<int>(Y + (Month <= 2));
}

// Splits a serial into a day number and milliseconds into that day; false outside the valid range.
bool SplitSerial(TDateTime Value, int64_t& Day, int64_t& MSec) {
    // Refuses NaN and infinities and bounds the value before it is converted to an integer. The
    // limits are a day wide of the mark; the exact test is on the day number at the end.
    if (!std::isfinite(Value) || Value < MinDateTime - 1.0 || Value > MaxSerialDay + 1.0) return false;
    if (Value >= 0) {
        // Rounding the total, not the fraction alone, lets a time just short of midnight carry
        // into the next day: 1.9999999999 becomes day 2 at 00:00.
        const int64_t Total = std::llround(Value * static_cast<double>(MSecsPerDay));
        Day = Total / MSecsPerDay;
        MSec = Total % MSecsPerDay;
    } else {
        // Truncation towards zero yields the day, and the size of the fraction yields the time. A
        // value of -0.25 is therefore day 0 at 06:00, just like 0.25.
        const double Whole = std::trunc(Value);
        Day = static_cast<int64_t>(Whole);
        MSec = std::llround((Whole - Value) * static_cast<double>(MSecsPerDay));
        if (MSec >= MSecsPerDay) {
            // The fraction rounded up to a whole day: the value is the next day further from zero.
            MSec -= MSecsPerDay;
            Day -= 1;
        }
    }
    return Day >= MinSerialDay && Day <= MaxSerialDay;
}

void SplitMSec(int64_t MSec, int& Hour, int& Min, int& Sec, int& MilliSec) {
    MilliSec = static_cast<int>(MSec % 1000);
    MSec /= 1000;
    Sec = static_cast<int>(MSec % 60);
    MSec /= 60;
    Min = static_cast<int>(MSec % 60);
    Hour = static_cast<int>(MSec / 60);
}

// For a positive B the result lies between 0 and B - 1 even when A is negative, which DayOfWeek
// needs for days before serial 0.
int64_t FloorMod(int64_t A, int64_t B) {
    const int64_t R = A % B;
    return R < 0 ? R + B : R;
}

[[noreturn]] void RaiseInvalid(const char16_t* What) {
    throw EConvertError(UnicodeString(What));
}
}  // namespace

bool IsLeapYear(int Year) {
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int DaysInAMonth(int Year, int Month) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12) return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

bool IsValidDate(int Year, int Month, int Day) {
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 &&
           Day <= DaysInAMonth(Year, Month);
}

bool IsValidTime(int Hour, int Min, int Sec, int MSec) {
    return Hour >= 0 && Hour < 24 && Min >= 0 && Min < 60 && Sec >= 0 && Sec < 60 && MSec >= 0 && MSec < 1000;
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
    if (!IsValidDate(Year, Month, Day)) return false;
    Result = static_cast<double>(
        DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) + EpochOffset);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime Result;
    if (!TryEncodeDate(Year, Month, Day, Result)) RaiseInvalid(u"Invalid argument to date encode");
    return Result;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result) {
    if (!IsValidTime(Hour, Min, Sec, MSec)) return false;
    const int64_t Total = ((static_cast<int64_t>(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec;
    Result = static_cast<double>(Total) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime Result;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, Result)) RaiseInvalid(u"Invalid argument to time encode");
    return Result;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
    // The time is taken away before day 0, so day -1 at 06:00 is -1 - 0.25 = -1.25.
    return Date < 0 ? Date - Time : Date + Time;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec,
                       TDateTime& Result) {
    // Both halves go into locals, so Result stays unchanged when either is invalid.
    TDateTime D, T;
    if (!TryEncodeDate(Year, Month, Day, D) || !TryEncodeTime(Hour, Min, Sec, MSec, T)) return false;
    Result = ComposeDateTime(D, T);
    return true;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
    TDateTime Result;
    if (!TryEncodeDateTime(Year, Month, Day, Hour, Min, Sec, MSec, Result))
        RaiseInvalid(u"Invalid argument to date encode");
    return Result;
}

bool TryDecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec,
                       int& MSec) {
    int64_t SerialDay, DayMSec;
    if (!SplitSerial(Value, SerialDay, DayMSec)) {
        Year = Month = Day = Hour = Min = Sec = MSec = 0;
        return false;
    }
    CivilFromDays(SerialDay - EpochOffset, Year, Month, Day);
    SplitMSec(DayMSec, Hour, Min, Sec, MSec);
    return true;
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec,
                    int& MSec) {
    if (!TryDecodeDateTime(Value, Year, Month, Day, Hour, Min, Sec, MSec))
        RaiseInvalid(u"Invalid date-time value");
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    int H, N, S, Z;
    DecodeDateTime(Value, Year, Month, Day, H, N, S, Z);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    if (!std::isfinite(Value)) {
        Hour = Min = Sec = MSec = 0;
        return;
    }
    // Works for any finite value, even one outside the valid date range, as the day number is not
    // needed.
    const double Frac = std::fabs(Value - std::trunc(Value));
    int64_t Total = std::llround(Frac * static_cast<double>(MSecsPerDay));
    // A fraction that rounds up to a full day wraps to 00:00; DateOf makes the matching carry into
    // the day.
    if (Total >= MSecsPerDay) Total -= MSecsPerDay;
    SplitMSec(Total, Hour, Min, Sec, MSec);
}

TDateTime DateOf(TDateTime Value) {
    int64_t Day, MSec;
    if (!SplitSerial(Value, Day, MSec)) return std::trunc(Value);
    return static_cast<double>(Day);
}

TDateTime TimeOf(TDateTime Value) {
    int H, N, S, Z;
    // Rebuilding the time from its parts gives a non-negative fraction rounded to milliseconds,
    // also for serials below 0.
    DecodeTime(Value, H, N, S, Z);
    return static_cast<double>(((static_cast<int64_t>(H) * 60 + N) * 60 + S) * 1000 + Z) /
           static_cast<double>(MSecsPerDay);
}

// Sunday is 1 and Saturday is 7: serial 0 gives 6 + 1 = 7, and serial 1 gives 0 + 1 = 1.
int DayOfWeek(TDateTime Value) {
    // 1899-12-30, serial 0, was a Saturday.
    return static_cast<int>(FloorMod(static_cast<int64_t>(DateOf(Value)) + 6, 7)) + 1;
}

int DayOfTheWeek(TDateTime Value) {
    const int D = DayOfWeek(Value);
    return D == 1 ? 7 : D - 1;
}

TDateTime Now() {
    timespec Ts{};
    clock_gettime(CLOCK_REALTIME, &Ts);
    tm Local{};
    localtime_r(&Ts.tv_sec, &Local);
    TDateTime Result = 0;
    // A leap second may be reported as 60, which IsValidTime refuses, so it is held at 59.
    TryEncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min,
                      Local.tm_sec > 59 ? 59 : Local.tm_sec, static_cast<int>(Ts.tv_nsec / 1000000), Result);
    return Result;
}

// Date and Time each read the clock, so a matching pair should come from a single Now value; two
// calls may fall on either side of midnight.
TDateTime Date() {
    return DateOf(Now());
}

TDateTime Time() {
    return TimeOf(Now());
}

bool SameDateTime(TDateTime A, TDateTime B) {
    return std::fabs(A - B) < 1.0 / static_cast<double>(MSecsPerDay);
}

int CompareDateTime(TDateTime A, TDateTime B) {
    // Values less than a millisecond apart count as equal, which absorbs rounding in the
    // fractions.
    if (SameDateTime(A, B)) return 0;
    return A < B ? -1 : 1;
}
