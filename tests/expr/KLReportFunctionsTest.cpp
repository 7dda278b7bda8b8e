/*
 * Checks the built-in expression functions by evaluating one text per case and comparing the
 * string Evaluate returns, which names the kind and value of the result or the error. Three
 * tables, for math, text and dates, run through the same parameterized test and pin down limits,
 * null handling and result kinds. Two separate tests cover what a fixed table cannot: calendar
 * names taken from replaceable format settings, and functions that read the clock.
 */
#include <gtest/gtest.h>

#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"
#include "ExprTestSupport.h"

namespace {

class BuiltInFunctionTest : public ::testing::TestWithParam<TExprCase> {};

TEST_P(BuiltInFunctionTest, Result) {
    // Each case gets its own world holding just a null and a date with a time; the other inputs
    // are written into the expressions.
    TExprWorld World;
    World.Variables[u"n"] = Null();
    // The fraction is a part of a day: 0.75 * 24 is 18, hence gethour(sunday) gives 18 while the
    // day, month and year stay those of September 1, 2024.
    World.Variables[u"sunday"] = VarFromDateTime(EncodeDate(2024, 9, 1) + 0.75);
    EXPECT_EQ(Evaluate(GetParam().Text, World), GetParam().Result) << UnicodeToUTF8(GetParam().Text);
}

// Rounding: "round" halves away from zero (int64 with 0 digits, double otherwise), "floor"/"ceiling"
// go to the integer below/above, "trunc" cuts toward zero; result kinds are part of the contract.
INSTANTIATE_TEST_SUITE_P(
    Math, BuiltInFunctionTest,
    ::testing::Values(
        TExprCase{u"round(2.5, 0)", "i64:3"}, TExprCase{u"round(-2.5, 0)", "i64:-3"},
        TExprCase{u"round(-2.6, 0)", "i64:-3"}, TExprCase{u"round(2.4, 0)", "i64:2"},
        TExprCase{u"round(7, 0)", "i64:7"}, TExprCase{u"round(2.3456, 2)", "dbl:2.35"},
        TExprCase{u"round(1250, -2)", "dbl:1300"}, TExprCase{u"round(-1250, -2)", "dbl:-1300"},
        TExprCase{u"round(2.5, 1.5)", "WrongOperandType"}, TExprCase{u"round(\"x\", 1)", "WrongOperandType"},
        TExprCase{u"round(1e300, 0)", "NumOverflow"}, TExprCase{u"round(2.5, 400)", "dbl:2.5"},
        TExprCase{u"round(2.5, -400)", "dbl:0"}, TExprCase{u"floor(-2.5)", "i32:-3"},
        TExprCase{u"ceiling(-2.5)", "i32:-2"}, TExprCase{u"floor(7)", "i32:7"},
        TExprCase{u"floor(1e10 + 0.5)", "i64:10000000000"}, TExprCase{u"ceiling(1e300)", "NumOverflow"},
        TExprCase{u"trunc(-2.5)", "i64:-2"}, TExprCase{u"trunc(1e30)", "NumOverflow"},
        TExprCase{u"abs(-3)", "dbl:3"}, TExprCase{u"sign(-4)", "i32:-1"}, TExprCase{u"sign(0)", "i32:0"},
        TExprCase{u"mod(7, 3)", "i64:1"}, TExprCase{u"mod(-7, 3)", "i64:-1"},
        TExprCase{u"div(-7, 2)", "i64:-3"}, TExprCase{u"div(7, 2)", "i64:3"},
        TExprCase{u"mod(7, 0)", "DivisionByZero"}, TExprCase{u"div(7, 0)", "DivisionByZero"},
        TExprCase{u"mod(7.5, 2)", "WrongOperandType"}, TExprCase{u"mod(\"7\", \"2\")", "i64:1"},
        TExprCase{u"div(-9223372036854775807 - 1, -1)", "NumOverflow"},
        TExprCase{u"power(2, 10)", "dbl:1024"}, TExprCase{u"power(2, 0.5)", "WrongOperandType"},
        TExprCase{u"power(0, -1)", "ArgumentOutOfRange"}, TExprCase{u"power(10, 400)", "ArgumentOutOfRange"},
        TExprCase{u"log(8, 2)", "dbl:3"}, TExprCase{u"log(8, 1)", "ArgumentOutOfRange"},
        TExprCase{u"log(0, 10)", "ArgumentOutOfRange"}, TExprCase{u"log(2.5, 10)", "WrongOperandType"},
        TExprCase{u"sqrt(4)", "dbl:2"}, TExprCase{u"sqrt(0)", "dbl:0"},
        TExprCase{u"sqrt(-1)", "ArgumentOutOfRange"}, TExprCase{u"ln(0)", "ArgumentOutOfRange"},
        TExprCase{u"log10(1000)", "dbl:3"}, TExprCase{u"exp(0)", "dbl:1"},
        TExprCase{u"exp(1000)", "NumOverflow"}, TExprCase{u"sin(0)", "dbl:0"},
        TExprCase{u"cos(\"x\")", "WrongOperandType"}, TExprCase{u"cotan(0)", "ArgumentOutOfRange"},
        TExprCase{u"degrees(pi())", "dbl:180"}, TExprCase{u"radians(180) = pi()", "bool:True"},
        TExprCase{u"pi()", "dbl:3.14159265358979"}, TExprCase{u"minval(n, 5)", "null"},
        TExprCase{u"maxval(n, 5)", "i32:5"}, TExprCase{u"minval(2, 2.0)", "i32:2"},
        TExprCase{u"maxval(2, 2.0)", "dbl:2"}, TExprCase{u"minval(\"b\", \"A\")", "str:A"},
        TExprCase{u"maxval(\"x\", 1)", "WrongArgumentType"}));

// Null reads as empty text or 0 here: len(n) is 0 and totext(n) is empty. Text is limited to
// 16777216 characters; repeat("ab", 8388608) fills that exactly and adding "c" overflows, yet a
// huge count of an empty text is fine. Positions in substring start at 1, so start 0 with length 3
// covers 0, 1 and 2 and yields "ab". The largest int64 as length must not overflow when added to
// the start. All arguments of if are evaluated before it chooses, so 1 / 0 fails even in the
// branch not taken.
INSTANTIATE_TEST_SUITE_P(
    Text, BuiltInFunctionTest,
    ::testing::Values(TExprCase{u"upper(\"abc\")", "str:ABC"}, TExprCase{u"LOWER(\"ÀBC\")", "str:àbc"},
                      TExprCase{u"upperfirst(\"abc\")", "str:Abc"},
                      TExprCase{u"trim(\"  a b  \")", "str:a b"}, TExprCase{u"ltrim(\"  a \")", "str:a "},
                      TExprCase{u"rtrim(\"  a \")", "str:  a"}, TExprCase{u"len(\"abc\")", "i32:3"},
                      TExprCase{u"len(n)", "i32:0"}, TExprCase{u"left(\"abc\", 5)", "str:abc"},
                      TExprCase{u"left(\"abc\", 2)", "str:ab"}, TExprCase{u"right(\"abc\", 2)", "str:bc"},
                      TExprCase{u"repeat(\"ab\", 3)", "str:ababab"}, TExprCase{u"repeat(\"ab\", 0)", "str:"},
                      TExprCase{u"left(\"abc\", -1)", "ArgumentOutOfRange"},
                      TExprCase{u"right(\"abc\", 1.5)", "WrongArgumentType"},
                      TExprCase{u"repeat(\"ab\", 100000000000)", "ArgumentOutOfRange"},
                      TExprCase{u"repeat(\"\", 100000000000)", "str:"},
                      TExprCase{u"len(repeat(\"ab\", 8388608))", "i32:16777216"},
                      TExprCase{u"len(repeat(\"ab\", 8388608) + \"c\")", "NumOverflow"},
                      TExprCase{u"substring(\"abcdef\", 3, 2)", "str:cd"},
                      TExprCase{u"substring(\"abcdef\", 7, 2)", "str:"},
                      TExprCase{u"substring(\"abcdef\", 0, 3)", "str:ab"},
                      TExprCase{u"substring(\"abcdef\", 5, 9223372036854775807)", "str:ef"},
                      TExprCase{u"substring(\"abc\", 1.5, 1)", "WrongOperandType"},
                      TExprCase{u"substring(\"abc\", 1, -1)", "ArgumentOutOfRange"},
                      TExprCase{u"totext(12)", "str:12"}, TExprCase{u"totext(n)", "str:"},
                      TExprCase{u"tonumber(\"12.5\")", "dbl:12.5"}, TExprCase{u"tonumber(\"12\")", "i32:12"},
                      TExprCase{u"tonumber(n)", "i32:0"}, TExprCase{u"tonumber(\"x\")", "WrongArgumentType"},
                      TExprCase{u"true()", "bool:True"}, TExprCase{u"if(1 > 2, 1 / 0, 5)", "DivisionByZero"},
                      TExprCase{u"if(1 > 2, 4, 5)", "i32:5"}, TExprCase{u"if(\"yes\", 4, 5)", "i32:4"},
                      TExprCase{u"if(n, 4, 5)", "i32:5"},
                      TExprCase{u"if(\"maybe\", 4, 5)", "WrongArgumentType"}));

// Days of the week run from Monday as 1 to Sunday as 7, and weeks of the month change on Mondays:
// September 1, 2024 is a Sunday and forms week 1 alone, so the 2nd is in week 2 and the 9th in
// week 3. makedate takes a day of the year and returns a plain double: day 60 of 2024 is 31 + 29,
// February 29, serial 45351. Day 366 is accepted in a 365-day year and rolls into January 1 (45292
// for 2023), except where that would pass the year 9999. Null gives null for getday and monthname.
INSTANTIATE_TEST_SUITE_P(
    Dates, BuiltInFunctionTest,
    ::testing::Values(
        TExprCase{u"datefromparts(2023, 2, 29)", "ArgumentOutOfRange"},
        TExprCase{u"datefromparts(2024, 2, 29)", "date:2/29/2024"},
        TExprCase{u"datefromparts(0, 1, 1)", "ArgumentOutOfRange"},
        TExprCase{u"datefromparts(2024, 13, 1)", "ArgumentOutOfRange"},
        TExprCase{u"datefromparts(2024, 1.5, 1)", "WrongOperandType"},
        TExprCase{u"maketime(23, 59, 60)", "ArgumentOutOfRange"},
        TExprCase{u"maketime(24, 0, 0)", "ArgumentOutOfRange"},
        TExprCase{u"gethour(maketime(13, 5, 7)) * 10000 + getminutes(maketime(13, 5, 7)) * 100 + "
                  u"getseconds(maketime(13, 5, 7))",
                  "i32:130507"},
        // a serial, not a date: it does not compare with dates
        TExprCase{u"makedate(2024, 60) = datefromparts(2024, 2, 29)", "CompareMismatchedOperands"},
        TExprCase{u"makedate(2024, 60)", "dbl:45351"}, TExprCase{u"makedate(2023, 366)", "dbl:45292"},
        TExprCase{u"makedate(2023, 367)", "ArgumentOutOfRange"},
        TExprCase{u"makedate(9999, 366)", "ArgumentOutOfRange"}, TExprCase{u"getday(sunday)", "i32:1"},
        TExprCase{u"getmonth(sunday)", "i32:9"}, TExprCase{u"getyear(sunday)", "i32:2024"},
        TExprCase{u"gethour(sunday)", "i32:18"}, TExprCase{u"getdayofweek(sunday)", "i32:7"},
        TExprCase{u"getdayofweek(datefromparts(2024, 9, 2))", "i32:1"},
        TExprCase{u"getyear(\"2024-03-05\")", "i32:2024"}, TExprCase{u"getday(n)", "null"},
        TExprCase{u"getday(\"x\")", "WrongArgumentType"}, TExprCase{u"getday(1e300)", "WrongArgumentType"},
        // September 2024 begins on a Sunday, July 2024 on a Monday.
        TExprCase{u"getweekofmonth(datefromparts(2024, 9, 1))", "i32:1"},
        TExprCase{u"getweekofmonth(datefromparts(2024, 9, 2))", "i32:2"},
        TExprCase{u"getweekofmonth(datefromparts(2024, 9, 8))", "i32:2"},
        TExprCase{u"getweekofmonth(datefromparts(2024, 9, 9))", "i32:3"},
        TExprCase{u"getweekofmonth(datefromparts(2024, 7, 7))", "i32:1"},
        TExprCase{u"getweekofmonth(datefromparts(2024, 7, 8))", "i32:2"},
        TExprCase{u"getweekofmonth(datefromparts(2024, 7, 31))", "i32:5"},
        TExprCase{u"dayofweekname(1)", "str:Monday"}, TExprCase{u"dayofweekname(7)", "str:Sunday"},
        TExprCase{u"dayofweekshortname(2)", "str:Tue"}, TExprCase{u"dayofweekname(8)", "ArgumentOutOfRange"},
        TExprCase{u"monthname(12)", "str:December"}, TExprCase{u"monthshortname(1)", "str:Jan"},
        TExprCase{u"monthname(0)", "ArgumentOutOfRange"}, TExprCase{u"monthname(1.5)", "WrongArgumentType"},
        TExprCase{u"monthname(n)", "null"}));

// The name functions must look up the current format settings on each evaluation, not keep the
// English names used in the table above.
TEST(BuiltInFunctions, CalendarNamesComeFromTheLocale) {
    TFormatSettings Settings;
    // Day number 1, Monday, is read from index 1.
    Settings.LongDayNames[1] = u"Montag";
    // Months are shifted by one instead: monthshortname(3) reads index 2.
    Settings.ShortMonthNames[2] = u"Mär";
    // From here the changed names apply outside this test's own variables, so the reset at the end
    // has to follow.
    SetFormatSettings(Settings);
    TExprWorld World;
    EXPECT_EQ(Evaluate(u"dayofweekname(1)", World), "str:Montag");
    EXPECT_EQ(Evaluate(u"monthshortname(3)", World), "str:Mär");
    // Without this, later cases in the same process would get "Montag" where they expect "Monday".
    // The checks above use EXPECT, so a mismatch still reaches this line.
    ResetFormatSettings();
}

// The clock cannot be fixed here, so the checks use only properties that hold at whatever moment
// the test runs.
TEST(BuiltInFunctions, ClockFunctionsGiveDates) {
    TExprWorld World;
    EXPECT_EQ(Evaluate(u"getyear(now()) >= 2024", World), "bool:True");
    // The left side is evaluated first, so the comparison holds even if midnight passes between
    // the two calls.
    EXPECT_EQ(Evaluate(u"curdate() <= now()", World), "bool:True");
    // A date without a time is a whole number of days, so its hour is 0.
    EXPECT_EQ(Evaluate(u"gethour(curdate())", World), "i32:0");
    // A time alone is a fraction of day 0, and day 0 of this date format is December 30, 1899.
    EXPECT_EQ(Evaluate(u"getyear(curtime())", World), "i32:1899");
}

}  // namespace
