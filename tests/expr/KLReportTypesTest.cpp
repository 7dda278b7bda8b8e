/*
 * Checks the helpers that convert variants to numbers, recognise missing values and delete array
 * items. The case table runs VarToNumber on a copy of its input and looks at the return value, the
 * resulting kind and the number, or at the input being left alone after a failure. The locale test
 * changes the shared format settings and restores them at its end, since other tests in the same
 * program read numbers under the default ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/FormatSettings.h"
#include "KLReportTypes.h"

namespace {

struct TNumberCase {
    const char* Name;
    Variant Input;
    bool IntegerOnly;
    bool Result;
    TVarType Kind;  // of V afterwards
    // Rows that expect failure mostly hold 0 here, which is not compared.
    double Value;   // of V afterwards, when converted
};

class VarToNumberTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(VarToNumberTest, ConvertsOrLeavesUnchanged) {
    const TNumberCase& Case = GetParam();
    // Works on a copy, since VarToNumber changes its argument in place and the original is needed
    // for the comparison after a failure.
    Variant V = Case.Input;
    EXPECT_EQ(VarToNumber(V, Case.IntegerOnly), Case.Result);
    EXPECT_EQ(V.VarType(), Case.Kind);
    if (Case.Result) {
        // This comparison allows only a few units in the last place, so 3 + 1e-10 passes as 3 only
        // if it was really rounded.
        EXPECT_DOUBLE_EQ(V.ToDouble(), Case.Value);
    } else {
        // Unchanged: same kind, same text.
        EXPECT_EQ(V.VarType(), Case.Input.VarType());
        // AsStringRaw is used for texts only. For other kinds the check ends with the kind, and a
        // NaN would not even equal itself.
        if (VarIsStr(V)) {
            EXPECT_EQ(V.AsStringRaw(), Case.Input.AsStringRaw());
        }
    }
}

// The resulting kind depends on the source: the integer 12 becomes varInt64, but the text "12"
// becomes varInteger, and "12345678901" needs varInt64 because it exceeds 2147483647. A leading
// plus sends "+5" down the floating-point path. With IntegerOnly, 1e19 fails because the 64-bit
// maximum is about 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    Cases, VarToNumberTest,
    ::testing::Values(TNumberCase{"NullInt", Null(), true, true, varInteger, 0},
                      TNumberCase{"EmptyFloat", Unassigned(), false, true, varInteger, 0},
                      TNumberCase{"TrueIsOne", Variant(true), false, true, varInteger, 1},
                      TNumberCase{"AlmostWhole", Variant(3 + 1e-10), true, true, varInt64, 3},
                      TNumberCase{"HalfNotWhole", Variant(2.5), true, false, varDouble, 2.5},
                      TNumberCase{"NegHalfNotWhole", Variant(-2.5), true, false, varDouble, -2.5},
                      TNumberCase{"HalfAsFloat", Variant(2.5), false, true, varDouble, 2.5},
                      TNumberCase{"Int32BecomesInt64", Variant(12), true, true, varInt64, 12},
                      TNumberCase{"DigitText", Variant(u"-17"), true, true, varInteger, -17},
                      TNumberCase{"DigitTextFloatFlag", Variant(u"12"), false, true, varInteger, 12},
                      TNumberCase{"LongDigitText", Variant(u"12345678901"), true, true, varInt64,
                                  12345678901.0},
                      TNumberCase{"FractionTextIntegerOnly", Variant(u"12.5"), true, false, varUString, 0},
                      TNumberCase{"FractionText", Variant(u"12.5"), false, true, varDouble, 12.5},
                      TNumberCase{"PlusText", Variant(u"+5"), false, true, varDouble, 5},
                      TNumberCase{"LoneMinus", Variant(u"-"), false, false, varUString, 0},
                      TNumberCase{"EmptyText", Variant(u""), false, false, varUString, 0},
                      TNumberCase{"Garbage", Variant(u"1e3x"), false, false, varUString, 0},
                      TNumberCase{"BlankDigitsIntegerOnly", Variant(u" 12"), true, false, varUString, 0},
                      TNumberCase{"DateIsNoNumber", VarFromDateTime(45000.5), false, false, varDate, 0},
                      TNumberCase{"NaNIsNotWhole", Variant(std::numeric_limits<double>::quiet_NaN()), true,
                                  false, varDouble, 0},
                      TNumberCase{"InfinityIsNotWhole", Variant(std::numeric_limits<double>::infinity()),
                                  true, false, varDouble, 0},
                      TNumberCase{"BeyondInt64IsNotWhole", Variant(1e19), true, false, varDouble, 1e19}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(VarToNumberLocale, CommaSeparatorAcceptsBothSeparators) {
    TFormatSettings Settings;
    Settings.DecimalSeparator = u',';
    SetFormatSettings(Settings);
    // The period must keep working when the comma is the configured separator, so both texts have
    // to give 3.5.
    for (const char16_t* Text : {u"3.5", u"3,5"}) {
        Variant V = Text;
        EXPECT_TRUE(VarToNumber(V, false)) << UnicodeToUTF8(Text);
        EXPECT_EQ(V.VarType(), varDouble);
        EXPECT_DOUBLE_EQ(V.ToDouble(), 3.5);
    }
    // The checks in the loop are EXPECT and not ASSERT, so a failed one does not leave the test
    // before this reset.
    ResetFormatSettings();
}

// Zero and the empty text are real values and must not be taken for missing ones.
TEST(VarIsClearOrNull, OnlyUnassignedAndNull) {
    EXPECT_TRUE(VarIsClearOrNull(Unassigned()));
    EXPECT_TRUE(VarIsClearOrNull(Null()));
    EXPECT_FALSE(VarIsClearOrNull(Variant(0)));
    EXPECT_FALSE(VarIsClearOrNull(Variant(u"")));
}

TEST(DeleteItemFromArray, RemovesInsideAndIgnoresPastTheEnd) {
    TKLReportIntegerArray Ints{10, 20, 30};
    DeleteItemFromArray(Ints, 1);
    EXPECT_EQ(Ints, (TKLReportIntegerArray{10, 30}));
    // Two items are left, so index 2 equals the size and nothing may be removed.
    DeleteItemFromArray(Ints, 2);
    EXPECT_EQ(Ints.size(), 2u);
    TKLReportStringArray Strings{u"a", u"b", u"c"};
    // Index 3 is past the end for three strings; the next call then removes the first one, which
    // leaves "b" and "c".
    DeleteItemFromArray(Strings, 3);
    DeleteItemFromArray(Strings, 0);
    EXPECT_EQ(Strings, (TKLReportStringArray{u"b", u"c"}));
}

}  // namespace
