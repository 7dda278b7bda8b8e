// DateUtils.h — date-time values: a double counting days since 1899-12-30, the fraction being the
// time of day.
//
// Negative serials (dates before 1899-12-30) keep the date in the whole part and the time in the
// absolute fraction: -1.25 is 1899-12-29 06:00. Valid dates run from 0001-01-01 to 9999-12-31.
#pragma once
#include <cstdint>

using TDateTime = double;

constexpr double MinDateTime = -693593.0;         // 0001-01-01
constexpr double MaxDateTime = 2958465.99999999;  // 9999-12-31 23:59:59.999
constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;

bool IsLeapYear(int Year);
// Days in the month, or 0 for a month outside 1..12.
int DaysInAMonth(int Year, int Month);
bool IsValidDate(int Year, int Month, int Day);
bool IsValidTime(int Hour, int Min, int Sec, int MSec);

// Builds a date; throws EConvertError for an invalid date (year 0 included).
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
// Builds a time of day (0 <= result < 1); throws EConvertError for out-of-range parts. Hour 24 is not
// accepted.
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Result);
// Joins a date (a whole serial) and a time of day (0 <= Time < 1), keeping the rule for negative serials.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);

// Splits a value into its parts, rounded to the millisecond. A value outside the valid range (or
// NaN) gives false and zeros.
bool TryDecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec,
                       int& MSec);
// As above, throwing EConvertError for a value outside the valid range.
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec,
                    int& MSec);
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
// The time part never fails: it is taken from the fraction alone.
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);

// The date part (a whole serial) and the time part (0 <= t < 1), by arithmetic, to the millisecond.
TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);
// ISO: 1 = Monday .. 7 = Sunday.
int DayOfTheWeek(TDateTime Value);

// Local time, to the millisecond.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Equal within one millisecond.
bool SameDateTime(TDateTime A, TDateTime B);
// -1, 0 or 1; values within one millisecond compare equal.
int CompareDateTime(TDateTime A, TDateTime B);
