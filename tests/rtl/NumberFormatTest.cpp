/*
 * Covers the conversions between numbers and text: pattern formatting with sections and exponents,
 * the general and fixed forms, and the parsers for floats and integers. Calls without a settings
 * argument use the process-wide default, so the expected texts of the tables assume '.' and ','.
 * The last test replaces that default while another thread formats, and puts it back so that other
 * tests still find it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "rtl/KLExceptions.h"
#include "rtl/NumberFormat.h"

namespace {
struct TFloatCase {
    const char16_t* Format;
    double Value;
    const char16_t* Expected;
};

// Both separators are changed, because with the default ',' for thousands the two would be the
// same character.
TFormatSettings CommaDecimal() {
    TFormatSettings S;
    S.DecimalSeparator = u',';
    S.ThousandSeparator = u'.';
    return S;
}
}  // namespace

// Digits are laid out from the decimal point outwards, which is why literals between placeholders
// fall into place in "000-00-0000". Excess integer digits are kept, as ".00" with 12.5 shows,
// while excess decimals are rounded, and the carry may add a digit and a group: 999.5 becomes
// "1,000".
TEST(FormatFloat, PlaceholdersGroupingAndLiterals) {
    const TFloatCase Cases[] = {
        {u"0.00", 3.14159, u"3.14"},
        {u"0.00", 2.5, u"2.50"},
        {u"#.##", 0.5, u".5"},
        {u"0.##", 1.0, u"1"},
        {u"0.0#", 1.25, u"1.25"},
        {u"000", 7, u"007"},
        {u"#", 0, u""},
        {u"0", 0.5, u"1"},  // half away from zero
        {u"0", -0.5, u"-1"},
        {u"0", 1.5, u"2"},
        {u"0.00", 1.005, u"1.00"},  // the double is slightly below 1.005
        {u"0.000", 0.0005, u"0.001"},
        {u"#,##0.00", 1234567.891, u"1,234,567.89"},
        {u"#,##0", 999.5, u"1,000"},
        {u"#,##0", -1234, u"-1,234"},
        {u"0,000", 12, u"0,012"},
        {u"000-00-0000", 123456789, u"123-45-6789"},
        {u"0.00 'kg'", 2, u"2.00 kg"},
        {u"\"#\"0", 5, u"#5"},
        {u"0 %", 12, u"12 %"},  // a literal "%" does not scale
        {u".00", 12.5, u"12.50"},
        {u"'n/a'", 5, u"n/a"},
        {u"0.00", 1e20, u"100000000000000000000.00"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FormatFloat(C.Format, C.Value), C.Expected) << UnicodeToUTF8(C.Format);
}

// The value is rounded to the decimals of the pattern before its sign is looked at. With two
// decimals -0.001 becomes 0 and takes the zero section, while 0.005 becomes 0.01 and takes the
// positive one. Choosing by the raw value would print results such as "(0.00)".
TEST(FormatFloat, SectionIsChosenAfterRounding) {
    const TFloatCase Cases[] = {
        {u"0.00", -0.001, u"0.00"},  // rounds to zero: no sign
        {u"0.00;(0.00)", -12.345, u"(12.35)"},
        {u"0.00;(0.00)", -0.001, u"0.00"},
        {u"0.00;(0.00);'zero'", -0.001, u"zero"},
        {u"0.00;(0.00);'zero'", 0.004, u"zero"},
        {u"0.00;(0.00);'zero'", 0.005, u"0.01"},
        {u"0.00;;'zero'", -3, u"-3.00"},  // empty negative section: the first with a sign
        {u"0.00;(0.00);", 0, u"0.00"},    // empty zero section: the first
        {u"0;(0)", -0.4, u"0"},
        {u"0.0;0.0-", -2.25, u"2.3-"},
        {u"'a;b'0", 1, u"a;b1"},  // ";" inside quotes is no separator
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FormatFloat(C.Format, C.Value), C.Expected) << UnicodeToUTF8(C.Format) << " " << C.Value;
}

// The mantissa is rounded first and then normalized again: 9.999 becomes 10.00, which is written
// as 1.00E+01. "E+" shows the sign of every exponent, "E-" only that of negative ones, and the
// zeros after it give the least number of exponent digits.
TEST(FormatFloat, ExponentForms) {
    const TFloatCase Cases[] = {
        {u"0.00E+00", 12345, u"1.23E+04"},
        {u"0.00E+00", 0.00012345, u"1.23E-04"},
        {u"0.00E-00", 12345, u"1.23E04"},
        {u"0.00e-0", 0.00012345, u"1.23e-4"},
        {u"0.00E+00", 9.999, u"1.00E+01"},  // rounding carries into the exponent
        {u"0.###E+0", 1500, u"1.5E+3"},
        {u"0.00E+00", 0, u"0.00E+00"},
        {u"0.00E+000", -1.5e-100, u"-1.50E-100"},
        {u"0E", 5, u"5E"},  // "E" without a sign and digits is a literal
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FormatFloat(C.Format, C.Value), C.Expected) << UnicodeToUTF8(C.Format);
}

TEST(FormatFloat, SeparatorsComeFromTheSettings) {
    const TFormatSettings S = CommaDecimal();
    // The pattern itself is written with ',' and '.' whatever the settings are; only the output
    // changes.
    EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5, S), u"1.234,50");
    EXPECT_EQ(FloatToStr(2.5, S), u"2,5");
}

TEST(FormatFloat, SpecialValuesAndEmptyFormat) {
    // Values that are not finite bypass the pattern, so they get no decimals or padding.
    EXPECT_EQ(FormatFloat(u"0.00", std::nan("")), u"NAN");
    EXPECT_EQ(FormatFloat(u"0.00", INFINITY), u"INF");
    EXPECT_EQ(FormatFloat(u"0.00", -INFINITY), u"-INF");
    // An empty format means the general form, the same text as FloatToStr gives.
    EXPECT_EQ(FormatFloat(u"", 2.5), u"2.5");
    // Malformed patterns never fail: an unterminated quote runs to the end.
    EXPECT_EQ(FormatFloat(u"0 'abc", 1), u"1 abc");
    EXPECT_EQ(FormatFloat(u";;;", 1), u"");
}

TEST(FloatToStr, GeneralFormat) {
    const struct {
        double Value;
        const char16_t* Expected;
    } Cases[] = {
        {0, u"0"},
        {0.1, u"0.1"},
        {-2.5, u"-2.5"},
        {123.456, u"123.456"},
        {2.0 / 3, u"0.666666666666667"},
        {1e14, u"100000000000000"},
        {1e15, u"1E15"},
        {1e20, u"1E20"},
        {1.5e-7, u"1.5E-7"},
        {0.0001, u"0.0001"},
        {0.00001, u"1E-5"},
        {-1.25e-10, u"-1.25E-10"},
        {999999999999999.9, u"1E15"},
        {std::numeric_limits<double>::max(), u"1.79769313486232E308"},
    };
    // The general form keeps 15 significant digits and changes to an exponent from 1E15 upwards
    // and below 0.0001. The choice follows the rounding: 999999999999999.9 has 16 digits, rounds
    // up to 10^15 and is therefore written "1E15".
    for (const auto& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Expected) << C.Value;
}

TEST(FloatToStrF, FixedNumberAndExponent) {
    EXPECT_EQ(FloatToStrF(1234.567, ffFixed, 15, 2), u"1234.57");
    EXPECT_EQ(FloatToStrF(1234.567, ffNumber, 15, 2), u"1,234.57");
    EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), u"0.00");
    // In the exponent form the 4 counts all mantissa digits, giving 1.235, and the 2 is the least
    // number of exponent digits.
    EXPECT_EQ(FloatToStrF(1234.567, ffExponent, 4, 2), u"1.235E+03");
    EXPECT_EQ(FloatToStrF(12.5, ffGeneral, 2, 0), u"13");
}

TEST(StrToNumber, FloatParsing) {
    const struct {
        const char16_t* Text;
        bool Ok;
        double Value;
    } Cases[] = {
        {u"1.5", true, 1.5},
        {u"  -2.25 ", true, -2.25},
        {u"+3", true, 3},
        {u"1e3", true, 1000},
        {u"1.5E-2", true, 0.015},
        {u".5", true, 0.5},
        {u"5.", true, 5},
        {u"1e-400", true, 0},
        {u"", false, 0},
        {u"abc", false, 0},
        {u"1,5", false, 0},
        {u"1e", false, 0},
        {u"inf", false, 0},
        {u"nan", false, 0},
        {u"0x10", false, 0},
        {u"1e400", false, 0},
        {u"1 2", false, 0},
        {u"-", false, 0},
        {u"1.2.3", false, 0},
        // Exponents at and past the integer limits: the magnitude saturates instead of wrapping around.
        {u"2e9223372036854775807", false, 0},
        {u"2e99999999999999999999", false, 0},
        {u"-2e9223372036854775807", false, 0},
        {u"0.02e-9223372036854775808", true, 0},
        {u"2e-99999999999999999999", true, 0},
    };
    for (const auto& C : Cases) {
        double V = -99;
        // Underflow and overflow are treated differently: 1e-400 is accepted as 0, but 1e400 is
        // refused and does not become infinity.
        EXPECT_EQ(TryStrToFloat(C.Text, V), C.Ok) << UnicodeToUTF8(C.Text);
        if (C.Ok) {
            EXPECT_DOUBLE_EQ(V, C.Value) << UnicodeToUTF8(C.Text);
        }
    }
    double V = 0;
    EXPECT_TRUE(TryStrToFloat(u"1,5", V, CommaDecimal()));
    EXPECT_DOUBLE_EQ(V, 1.5);
    // A dot is refused once the settings name another decimal separator; there is no fallback at
    // this level.
    EXPECT_FALSE(TryStrToFloat(u"1.5", V, CommaDecimal()));
    EXPECT_THROW(StrToFloat(u"x"), EConvertError);
}

TEST(StrToNumber, IntegerParsing) {
    const struct {
        const char16_t* Text;
        bool Ok;
        int Value;
    } Cases[] = {
        {u"42", true, 42},
        {u" -17 ", true, -17},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, -2147483647 - 1},
        {u"2147483648", false, 0},
        {u"$FF", true, 255},
        {u"0x10", true, 16},
        {u"$FFFFFFFF", true, -1},
        {u"$100000000", false, 0},
        {u"", false, 0},
        {u"1.0", false, 0},
        {u"--1", false, 0},
        {u"12a", false, 0},
    };
    // Hexadecimal text gives the bits of the result, so $FFFFFFFF is -1, although the decimal
    // 2147483648 is already too large. A ninth digit as in $100000000 no longer fits 32 bits and
    // is refused.
    for (const auto& C : Cases) {
        int V = -99;
        EXPECT_EQ(TryStrToInt(C.Text, V), C.Ok) << UnicodeToUTF8(C.Text);
        if (C.Ok) {
            EXPECT_EQ(V, C.Value) << UnicodeToUTF8(C.Text);
        }
    }
    EXPECT_EQ(StrToInt64(u"-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(StrToInt64(u"9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt(u"x"), EConvertError);
    // The magnitude 2^63 does not fit in an int64_t, so this value cannot be negated first and
    // then printed.
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
}

TEST(FormatSettings, DefaultsAndReplacementWhileRead) {
    // The reference is read only before the default is replaced below.
    const TFormatSettings& D = FormatSettings();
    EXPECT_EQ(D.DecimalSeparator, u'.');
    EXPECT_EQ(D.ThousandSeparator, u',');
    EXPECT_EQ(D.ShortDateFormat, u"M/d/yyyy");
    EXPECT_EQ(D.LongTimeFormat, u"h:nn:ss AMPM");
    EXPECT_EQ(D.LongDayNames[0], u"Sunday");
    EXPECT_EQ(D.ShortMonthNames[11], u"Dec");

    // A reader on another thread sees either record whole while the default is replaced.
    std::thread Reader([] {
        for (int I = 0; I < 2000; ++I) {
            // The text is taken once and then compared twice. Formatting anew for each comparison
            // could straddle a replacement and match neither.
            const UnicodeString T = FloatToStr(2.5);
            // A failed ASSERT leaves only this lambda, so the main thread still runs on to the
            // join.
            ASSERT_TRUE(T == u"2.5" || T == u"2,5");
        }
    });
    for (int I = 0; I < 50; ++I) {
        SetFormatSettings(CommaDecimal());
        // Each pass ends with the defaults restored, which the final check relies on.
        ResetFormatSettings();
    }
    // Destroying a thread that has not been joined would end the process.
    Reader.join();
    EXPECT_EQ(FloatToStr(2.5), u"2.5");
}
