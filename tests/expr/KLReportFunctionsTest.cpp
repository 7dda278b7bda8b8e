#include <gtest/gtest.h>

#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"
#include "ExprTestSupport.h"

namespace {

struct TFunctionCase {
    const char16_t* Text;
    const char* Result;
};

class BuiltInFunctionTest : public ::testing::TestWithParam<TFunctionCase> {};

TEST_P(BuiltInFunctionTest, Result) {
    TExprWorld World;
    World.Variables[u"n"] = Null();
    World.Variables[u"sunday"] = VarFromDateTime(EncodeDate(2024, 9, 1) + 0.75);
    EXPECT_EQ(Evaluate(GetParam().Text, World), GetParam().Result) << UnicodeToUTF8(GetParam().Text);
}

// Rounding: "round" halves away from zero (int64 with 0 digits, double otherwise), "floor"/"ceiling"
// go to the integer below/above, "trunc" cuts toward zero; result kinds are part of the contract.
INSTANTIATE_TEST_SUITE_P(
    Math, BuiltInFunctionTest,
    ::testing::Values(
        TFunctionCase{u"round(2.5, 0)", "i64:3"}, TFunctionCase{u"round(-2.5, 0)", "i64:-3"},
        TFunctionCase{u"round(-2.6, 0)", "i64:-3"}, TFunctionCase{u"round(2.4, 0)", "i64:2"},
        TFunctionCase{u"round(7, 0)", "i64:7"}, TFunctionCase{u"round(2.3456, 2)", "dbl:2.35"},
        TFunctionCase{u"round(1250, -2)", "dbl:1300"}, TFunctionCase{u"round(-1250, -2)", "dbl:-1300"},
        TFunctionCase{u"round(2.5, 1.5)", "WrongOperandType"},
        TFunctionCase{u"round(\"x\", 1)", "WrongOperandType"},
        TFunctionCase{u"round(1e300, 0)", "NumOverflow"}, TFunctionCase{u"round(2.5, 400)", "dbl:2.5"},
        TFunctionCase{u"round(2.5, -400)", "dbl:0"}, TFunctionCase{u"floor(-2.5)", "i32:-3"},
        TFunctionCase{u"ceiling(-2.5)", "i32:-2"}, TFunctionCase{u"floor(7)", "i32:7"},
        TFunctionCase{u"floor(1e10 + 0.5)", "i64:10000000000"},
        TFunctionCase{u"ceiling(1e300)", "NumOverflow"}, TFunctionCase{u"trunc(-2.5)", "i64:-2"},
        TFunctionCase{u"trunc(1e30)", "NumOverflow"}, TFunctionCase{u"abs(-3)", "dbl:3"},
        TFunctionCase{u"sign(-4)", "i32:-1"}, TFunctionCase{u"sign(0)", "i32:0"},
        TFunctionCase{u"mod(7, 3)", "i64:1"}, TFunctionCase{u"mod(-7, 3)", "i64:-1"},
        TFunctionCase{u"div(-7, 2)", "i64:-3"}, TFunctionCase{u"div(7, 2)", "i64:3"},
        TFunctionCase{u"mod(7, 0)", "DivisionByZero"}, TFunctionCase{u"div(7, 0)", "DivisionByZero"},
        TFunctionCase{u"mod(7.5, 2)", "WrongOperandType"}, TFunctionCase{u"mod(\"7\", \"2\")", "i64:1"},
        TFunctionCase{u"div(-9223372036854775807 - 1, -1)", "NumOverflow"},
        TFunctionCase{u"power(2, 10)", "dbl:1024"}, TFunctionCase{u"power(2, 0.5)", "WrongOperandType"},
        TFunctionCase{u"power(0, -1)", "ArgumentOutOfRange"},
        TFunctionCase{u"power(10, 400)", "ArgumentOutOfRange"}, TFunctionCase{u"log(8, 2)", "dbl:3"},
        TFunctionCase{u"log(8, 1)", "ArgumentOutOfRange"}, TFunctionCase{u"log(0, 10)", "ArgumentOutOfRange"},
        TFunctionCase{u"log(2.5, 10)", "WrongOperandType"}, TFunctionCase{u"sqrt(4)", "dbl:2"},
        TFunctionCase{u"sqrt(0)", "dbl:0"}, TFunctionCase{u"sqrt(-1)", "ArgumentOutOfRange"},
        TFunctionCase{u"ln(0)", "ArgumentOutOfRange"}, TFunctionCase{u"log10(1000)", "dbl:3"},
        TFunctionCase{u"exp(0)", "dbl:1"}, TFunctionCase{u"exp(1000)", "NumOverflow"},
        TFunctionCase{u"sin(0)", "dbl:0"}, TFunctionCase{u"cos(\"x\")", "WrongOperandType"},
        TFunctionCase{u"cotan(0)", "ArgumentOutOfRange"}, TFunctionCase{u"degrees(pi())", "dbl:180"},
        TFunctionCase{u"radians(180) = pi()", "bool:True"}, TFunctionCase{u"pi()", "dbl:3.14159265358979"},
        TFunctionCase{u"minval(n, 5)", "null"}, TFunctionCase{u"maxval(n, 5)", "i32:5"},
        TFunctionCase{u"minval(2, 2.0)", "i32:2"}, TFunctionCase{u"maxval(2, 2.0)", "dbl:2"},
        TFunctionCase{u"minval(\"b\", \"A\")", "str:A"},
        TFunctionCase{u"maxval(\"x\", 1)", "WrongArgumentType"}));

INSTANTIATE_TEST_SUITE_P(
    Text, BuiltInFunctionTest,
    ::testing::Values(
        TFunctionCase{u"upper(\"abc\")", "str:ABC"}, TFunctionCase{u"LOWER(\"ÀBC\")", "str:àbc"},
        TFunctionCase{u"upperfirst(\"abc\")", "str:Abc"}, TFunctionCase{u"trim(\"  a b  \")", "str:a b"},
        TFunctionCase{u"ltrim(\"  a \")", "str:a "}, TFunctionCase{u"rtrim(\"  a \")", "str:  a"},
        TFunctionCase{u"len(\"abc\")", "i32:3"}, TFunctionCase{u"len(n)", "i32:0"},
        TFunctionCase{u"left(\"abc\", 5)", "str:abc"}, TFunctionCase{u"left(\"abc\", 2)", "str:ab"},
        TFunctionCase{u"right(\"abc\", 2)", "str:bc"}, TFunctionCase{u"repeat(\"ab\", 3)", "str:ababab"},
        TFunctionCase{u"repeat(\"ab\", 0)", "str:"},
        TFunctionCase{u"left(\"abc\", -1)", "ArgumentOutOfRange"},
        TFunctionCase{u"right(\"abc\", 1.5)", "WrongArgumentType"},
        TFunctionCase{u"repeat(\"ab\", 100000000000)", "ArgumentOutOfRange"},
        TFunctionCase{u"repeat(\"\", 100000000000)", "str:"},
        TFunctionCase{u"substring(\"abcdef\", 3, 2)", "str:cd"},
        TFunctionCase{u"substring(\"abcdef\", 7, 2)", "str:"},
        TFunctionCase{u"substring(\"abcdef\", 0, 3)", "str:ab"},
        TFunctionCase{u"substring(\"abcdef\", 5, 9223372036854775807)", "str:ef"},
        TFunctionCase{u"substring(\"abc\", 1.5, 1)", "WrongOperandType"},
        TFunctionCase{u"substring(\"abc\", 1, -1)", "ArgumentOutOfRange"},
        TFunctionCase{u"totext(12)", "str:12"}, TFunctionCase{u"totext(n)", "str:"},
        TFunctionCase{u"tonumber(\"12.5\")", "dbl:12.5"}, TFunctionCase{u"tonumber(\"12\")", "i32:12"},
        TFunctionCase{u"tonumber(n)", "i32:0"}, TFunctionCase{u"tonumber(\"x\")", "WrongArgumentType"},
        TFunctionCase{u"true()", "bool:True"}, TFunctionCase{u"if(1 > 2, 1 / 0, 5)", "DivisionByZero"},
        TFunctionCase{u"if(1 > 2, 4, 5)", "i32:5"}, TFunctionCase{u"if(\"yes\", 4, 5)", "i32:4"},
        TFunctionCase{u"if(n, 4, 5)", "i32:5"}, TFunctionCase{u"if(\"maybe\", 4, 5)", "WrongArgumentType"}));

INSTANTIATE_TEST_SUITE_P(
    Dates, BuiltInFunctionTest,
    ::testing::Values(
        TFunctionCase{u"datefromparts(2023, 2, 29)", "ArgumentOutOfRange"},
        TFunctionCase{u"datefromparts(2024, 2, 29)", "date:2/29/2024"},
        TFunctionCase{u"datefromparts(0, 1, 1)", "ArgumentOutOfRange"},
        TFunctionCase{u"datefromparts(2024, 13, 1)", "ArgumentOutOfRange"},
        TFunctionCase{u"datefromparts(2024, 1.5, 1)", "WrongOperandType"},
        TFunctionCase{u"maketime(23, 59, 60)", "ArgumentOutOfRange"},
        TFunctionCase{u"maketime(24, 0, 0)", "ArgumentOutOfRange"},
        TFunctionCase{u"gethour(maketime(13, 5, 7)) * 10000 + getminutes(maketime(13, 5, 7)) * 100 + "
                      u"getseconds(maketime(13, 5, 7))",
                      "i32:130507"},
        // a serial, not a date: it does not compare with dates
        TFunctionCase{u"makedate(2024, 60) = datefromparts(2024, 2, 29)", "CompareMismatchedOperands"},
        TFunctionCase{u"makedate(2024, 60)", "dbl:45351"}, TFunctionCase{u"makedate(2023, 366)", "dbl:45292"},
        TFunctionCase{u"makedate(2023, 367)", "ArgumentOutOfRange"},
        TFunctionCase{u"makedate(9999, 366)", "ArgumentOutOfRange"},
        TFunctionCase{u"getday(sunday)", "i32:1"}, TFunctionCase{u"getmonth(sunday)", "i32:9"},
        TFunctionCase{u"getyear(sunday)", "i32:2024"}, TFunctionCase{u"gethour(sunday)", "i32:18"},
        TFunctionCase{u"getdayofweek(sunday)", "i32:7"},
        TFunctionCase{u"getdayofweek(datefromparts(2024, 9, 2))", "i32:1"},
        TFunctionCase{u"getyear(\"2024-03-05\")", "i32:2024"}, TFunctionCase{u"getday(n)", "null"},
        TFunctionCase{u"getday(\"x\")", "WrongArgumentType"},
        TFunctionCase{u"getday(1e300)", "WrongArgumentType"},
        // September 2024 begins on a Sunday, July 2024 on a Monday.
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 9, 1))", "i32:1"},
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 9, 2))", "i32:2"},
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 9, 8))", "i32:2"},
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 9, 9))", "i32:3"},
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 7, 7))", "i32:1"},
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 7, 8))", "i32:2"},
        TFunctionCase{u"getweekofmonth(datefromparts(2024, 7, 31))", "i32:5"},
        TFunctionCase{u"dayofweekname(1)", "str:Monday"}, TFunctionCase{u"dayofweekname(7)", "str:Sunday"},
        TFunctionCase{u"dayofweekshortname(2)", "str:Tue"},
        TFunctionCase{u"dayofweekname(8)", "ArgumentOutOfRange"},
        TFunctionCase{u"monthname(12)", "str:December"}, TFunctionCase{u"monthshortname(1)", "str:Jan"},
        TFunctionCase{u"monthname(0)", "ArgumentOutOfRange"},
        TFunctionCase{u"monthname(1.5)", "WrongArgumentType"}, TFunctionCase{u"monthname(n)", "null"}));

TEST(BuiltInFunctions, CalendarNamesComeFromTheLocale) {
    TFormatSettings Settings;
    Settings.LongDayNames[1] = u"Montag";
    Settings.ShortMonthNames[2] = u"Mär";
    SetFormatSettings(Settings);
    TExprWorld World;
    EXPECT_EQ(Evaluate(u"dayofweekname(1)", World), "str:Montag");
    EXPECT_EQ(Evaluate(u"monthshortname(3)", World), "str:Mär");
    ResetFormatSettings();
}

TEST(BuiltInFunctions, ClockFunctionsGiveDates) {
    TExprWorld World;
    EXPECT_EQ(Evaluate(u"getyear(now()) >= 2024", World), "bool:True");
    EXPECT_EQ(Evaluate(u"curdate() <= now()", World), "bool:True");
    EXPECT_EQ(Evaluate(u"gethour(curdate())", World), "i32:0");
    EXPECT_EQ(Evaluate(u"getyear(curtime())", World), "i32:1899");
}

}  // namespace
