/*
 * Describes how a Variant behaves for each kind of value it can hold: its type tag, its text, its
 * conversions, arithmetic and ordering. The tag steers everything else, so the tests check it
 * along with the value wherever the result type is part of the contract. Failures are split into
 * cast errors, for values with no meaning in the target type, and overflow errors, for numbers
 * that are too large. Conversions that involve text also depend on the process-wide format
 * settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/KLExceptions.h"
#include "rtl/FormatSettings.h"
#include "rtl/Variant.h"

namespace {
// The least that can be stored as an object; it has no text, number or order, so converting or
// comparing it must throw.
struct TObject : IVariantObject {};
}  // namespace

TEST(Variant, KindsAndPredicates) {
    const Variant Obj(std::make_shared<TObject>());
    // A null pointer keeps the tag varUnknown but counts as clear, so the tag alone does not tell
    // whether there is an object.
    const Variant EmptyObj(std::shared_ptr<IVariantObject>{});
    const struct {
        Variant V;
        TVarType Type;
        bool Clear, Null, Ordinal, Float, Numeric, Str;
    } Cases[] = {
        {Variant(), varEmpty, true, false, false, false, false, false},
        {Null(), varNull, false, true, false, false, false, false},
        {Variant(true), varBoolean, false, false, true, false, true, false},
        {Variant(5), varInteger, false, false, true, false, true, false},
        {Variant(int64_t{5}), varInt64, false, false, true, false, true, false},
        {Variant(uint16_t{5}), varInteger, false, false, true, false, true, false},
        {Variant(uint32_t{5}), varInt64, false, false, true, false, true, false},
        {Variant(2.5), varDouble, false, false, false, true, true, false},
        {VarFromDateTime(1.5), varDate, false, false, false, false, false, false},
        {Variant(u"x"), varUString, false, false, false, false, false, true},
        {Obj, varUnknown, false, false, false, false, false, false},
        {EmptyObj, varUnknown, true, false, false, false, false, false},
    };
    // Unsigned values take the smallest signed type that holds their whole range: uint16_t fits
    // varInteger, uint32_t needs varInt64. A date is neither float nor numeric, although it is
    // built from a double.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Type);
        EXPECT_EQ(VarType(C.V), C.Type);
        EXPECT_EQ(VarIsClear(C.V), C.Clear);
        EXPECT_EQ(VarIsNull(C.V), C.Null);
        EXPECT_EQ(VarIsOrdinal(C.V), C.Ordinal);
        EXPECT_EQ(VarIsFloat(C.V), C.Float);
        EXPECT_EQ(VarIsNumeric(C.V), C.Numeric);
        EXPECT_EQ(VarIsStr(C.V), C.Str);
    }
    // The tag must be in the list exactly; an integer does not pass as varInt64.
    EXPECT_TRUE(VarIsType(Variant(1), {varDouble, varInteger}));
    EXPECT_FALSE(VarIsType(Variant(1), {varDouble, varInt64}));
}

TEST(Variant, ToText) {
    const struct {
        Variant V;
        const char16_t* Text;
    } Cases[] = {
        {Variant(), u""},
        {Null(), u""},
        {Variant(true), u"True"},
        {Variant(false), u"False"},
        {Variant(-42), u"-42"},
        {Variant(int64_t{5000000000}), u"5000000000"},
        {Variant(0.1), u"0.1"},
        {Variant(1e20), u"1E20"},
        {VarFromDateTime(46383.0), u"12/27/2026"},
        {VarFromDateTime(46383.5), u"12/27/2026 12:00:00 PM"},
        {Variant(u"text"), u"text"},
    };
    // The whole part of a date counts days and the fraction is the time of day: 46383.5 is noon.
    // With a fraction of zero the time is left out of the text.
    for (const auto& C : Cases) EXPECT_EQ(VarToUStr(C.V), C.Text);
    EXPECT_THROW(VarToUStr(Variant(std::make_shared<TObject>())), EVariantTypeCastError);
}

TEST(Variant, Conversions) {
    EXPECT_EQ(Variant(true).ToInt32(), 1);  // true is 1, never -1
    EXPECT_EQ(Variant(true).ToDouble(), 1.0);
    EXPECT_EQ(Variant(2.5).ToInt64(), 2);  // half to even
    EXPECT_EQ(Variant(3.5).ToInt64(), 4);
    EXPECT_EQ(Variant(u" 12 ").ToInt32(), 12);
    EXPECT_EQ(Variant(u"1.5").ToDouble(), 1.5);
    EXPECT_EQ(Variant(u"9223372036854775807").ToInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(Variant(u"TRUE").ToBoolean());
    EXPECT_FALSE(Variant(u"0").ToBoolean());
    EXPECT_TRUE(Variant(0.5).ToBoolean());
    // Text in the ISO order is read as well as text in the short date format of the settings.
    EXPECT_EQ(Variant(u"2026-12-27").ToDateTime(), 46383.0);
    EXPECT_EQ(Variant(u"12/27/2026").ToDateTime(), 46383.0);
    EXPECT_EQ(Variant(7).ToDateTime(), 7.0);
    EXPECT_EQ(VarType(VarAsType(Variant(u"7"), varInt64)), varInt64);
    EXPECT_EQ(VarType(VarAsType(Variant(7), varDate)), varDate);

    EXPECT_THROW(Variant(u"abc").ToDouble(), EVariantTypeCastError);
    EXPECT_THROW(Variant(u"maybe").ToBoolean(), EVariantTypeCastError);
    EXPECT_THROW(Null().ToInt32(), EVariantTypeCastError);
    // An integer is accepted as a day count, but a boolean is not, even though it converts to a
    // number.
    EXPECT_THROW(Variant(true).ToDateTime(), EVariantTypeCastError);
    EXPECT_THROW(Variant(u"no date").ToDateTime(), EVariantTypeCastError);
    // A number outside the target range is an overflow, whereas NaN below is a cast error, since
    // it has no integer value at all.
    EXPECT_THROW(Variant(3e9).ToInt32(), EVariantOverflowError);
    EXPECT_THROW(Variant(1e300).ToInt64(), EVariantOverflowError);
    EXPECT_THROW(Variant(std::nan("")).ToInt64(), EVariantTypeCastError);
    EXPECT_THROW(VarAsType(Variant(1), varDispatch), EVariantTypeCastError);
}

TEST(Variant, TextToNumberAcceptsDotWithOtherLocales) {
    TFormatSettings Comma;
    Comma.DecimalSeparator = u',';
    SetFormatSettings(Comma);
    EXPECT_EQ(Variant(u"1,5").ToDouble(), 1.5);
    EXPECT_EQ(Variant(u"1.5").ToDouble(), 1.5);
    ResetFormatSettings();
}

TEST(Variant, Arithmetic) {
    const int32_t IMax = std::numeric_limits<int32_t>::max();
    const int64_t LMax = std::numeric_limits<int64_t>::max();
    const struct {
        Variant R;
        TVarType Type;
        double Value;
    } Cases[] = {
        {Variant(2) + Variant(3), varInteger, 5},
        {Variant(IMax) + Variant(1), varInt64, 2147483648.0},  // int32 overflow promotes
        {Variant(IMax) * Variant(IMax), varInt64, 4611686014132420609.0},
        {Variant(int64_t{2}) + Variant(3), varInt64, 5},
        {Variant(2) + Variant(0.5), varDouble, 2.5},
        {Variant(true) + Variant(1), varInteger, 2},
        {Variant(u"4") * Variant(2), varInteger, 8},
        {Variant(7) / Variant(2), varDouble, 3.5},
        {VarFromDateTime(10) + Variant(1), varDate, 11},
        {VarFromDateTime(10) - Variant(0.5), varDate, 9.5},
        {VarFromDateTime(10) - VarFromDateTime(4), varDouble, 6},
        {-Variant(std::numeric_limits<int32_t>::min()), varInt64, 2147483648.0},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(VarType(C.R), C.Type) << C.Value;
        EXPECT_EQ(C.R.ToDouble(), C.Value);
    }
    // Two texts are joined, while a text with a number is calculated as a number, as "4" * 2 in
    // the table.
    EXPECT_EQ(VarToUStr(Variant(u"ab") + Variant(u"cd")), u"abcd");
    // An int32 overflow moves up to int64, but there is no wider integer after that, so the
    // operation throws instead of wrapping or losing digits in a double. Likewise 2^62 * 4 is
    // 2^64, and negating -2^63 gives 2^63, one past the maximum.
    EXPECT_THROW(Variant(LMax) + Variant(1), EVariantOverflowError);
    EXPECT_THROW(Variant(int64_t{1} << 62) * Variant(4), EVariantOverflowError);
    EXPECT_THROW(-Variant(std::numeric_limits<int64_t>::min()), EVariantOverflowError);
    // Division gives a double even for two integers, yet a zero divisor throws and does not yield
    // infinity.
    EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
    EXPECT_THROW(Variant() + Variant(1), EVariantTypeCastError);
    EXPECT_THROW(Null() + Variant(1), EVariantTypeCastError);
    EXPECT_THROW(Variant(u"x") + Variant(1), EVariantTypeCastError);
}

TEST(Variant, Comparison) {
    const struct {
        Variant A, B;
        int Order;
    } Cases[] = {
        {Variant(1), Variant(int64_t{1}), 0},
        {Variant(true), Variant(1), 0},
        {Variant(10), Variant(2.5), 1},
        {Variant(u"12"), Variant(5), 1},  // text against a number compares as numbers
        {Variant(u"ab"), Variant(u"abc"), -1},
        {Variant(u"Abc"), Variant(u"abc"), -1},  // texts: case-sensitive by code unit
        {VarFromDateTime(2), VarFromDateTime(1), 1},
        {Variant(u"2026-12-27"), VarFromDateTime(46383), 0},
        {Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740992}), 1},  // int64 exact
        {Variant(), Variant(), 0},
        {Null(), Null(), 0},
    };
    // Two int64 values must be compared as integers: 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so after a conversion both sides would be equal. "Abc" comes before "abc"
    // because 'A' has the lower code.
    for (const auto& C : Cases)
        EXPECT_EQ(VarCompareValue(C.A, C.B), C.Order)
            << UnicodeToUTF8(VarToUStr(C.A)) << " " << UnicodeToUTF8(VarToUStr(C.B));
    EXPECT_TRUE(Variant(1) < Variant(2));
    EXPECT_TRUE(Variant(2.0) == Variant(2));
    EXPECT_THROW((void)(Variant(u"abc") == Variant(5)), EVariantTypeCastError);
    // Null equals Null in the table above, but against a number it has no order and throws, so
    // callers must test VarIsNull first.
    EXPECT_THROW((void)(Null() == Variant(5)), EVariantTypeCastError);
    EXPECT_THROW((void)(Variant(std::make_shared<TObject>()) < Variant(1)), EVariantTypeCastError);
}
