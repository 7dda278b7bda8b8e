/*
 * Checks how the default truth rule reads a variant as true, as false or as neither. Judge folds
 * the rule's success flag and its result into one three-way value, which the case table compares
 * for the default texts. The last test gives the rule words of its own and shows that the fixed
 * words are tried before them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "rtl/DateUtils.h"
#include "KLReportTruthRule.h"

namespace {

enum TTruth { None, False, True };

struct TTruthCase {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters and
    // digits.
    const char* Name;
    Variant Value;
    TTruth Expected;
};

TTruth Judge(const IKLReportTruthRule& Rule, const Variant& V) {
    bool Value = false;
    // A false return means the rule has no opinion, so Value is not looked at.
    if (!Rule.EvaluateVariant(V, Value)) return None;
    return Value ? True : False;
}

class TruthRuleTest : public ::testing::TestWithParam<TTruthCase> {};

TEST_P(TruthRuleTest, DefaultTexts) {
    EXPECT_EQ(Judge(KLReportDefaultTruthRule(), GetParam().Value), GetParam().Expected);
}

// Numbers are true unless they are within a tolerance of zero: 0.00000001 is still true and a
// tenth of it is false. 4294967296 has 32 zero low bits, so cutting it to 32 bits would wrongly
// give false. Texts ignore case but are not trimmed, so " yes" is undecided.
INSTANTIATE_TEST_SUITE_P(
    Cases, TruthRuleTest,
    ::testing::Values(
        TTruthCase{"Null", Null(), False}, TTruthCase{"Empty", Unassigned(), False},
        TTruthCase{"Zero", Variant(0), False}, TTruthCase{"MinusThree", Variant(-3), True},
        TTruthCase{"BoolTrue", Variant(true), True}, TTruthCase{"BoolFalse", Variant(false), False},
        TTruthCase{"TwoToThe32", Variant(int64_t(4294967296LL)), True},
        TTruthCase{"FloatAtTolerance", Variant(0.00000001), True},
        TTruthCase{"FloatBelowTolerance", Variant(0.000000001), False},
        TTruthCase{"NaN", Variant(std::numeric_limits<double>::quiet_NaN()), True},
        TTruthCase{"Date", VarFromDateTime(45000.0), None}, TTruthCase{"T", Variant(u"T"), True},
        TTruthCase{"Yes", Variant(u"yEs"), True}, TTruthCase{"On", Variant(u"ON"), True},
        TTruthCase{"One", Variant(u"1"), True}, TTruthCase{"N", Variant(u"n"), False},
        TTruthCase{"Off", Variant(u"Off"), False}, TTruthCase{"FalseWord", Variant(u"FALSE"), False},
        TTruthCase{"ZeroText", Variant(u"0"), False}, TTruthCase{"Two", Variant(u"2"), None},
        TTruthCase{"EmptyText", Variant(u""), None}, TTruthCase{"LeadingBlank", Variant(u" yes"), None},
        TTruthCase{"Maybe", Variant(u"maybe"), None}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TruthRule, OwnTextsComeAfterTheFixedWords) {
    const TKLReportDefaultTruthRule Rule(u"ja", u"NEIN");
    EXPECT_EQ(Judge(Rule, Variant(u"JA")), True);
    EXPECT_EQ(Judge(Rule, Variant(u"nein")), False);
    EXPECT_EQ(Judge(Rule, Variant(u"true")), True);
    // The two words are swapped against their fixed meaning, and the fixed meaning wins: "no"
    // stays false though it was given as the true text.
    const TKLReportDefaultTruthRule Contrary(u"no", u"yes");
    EXPECT_EQ(Judge(Contrary, Variant(u"no")), False);
    EXPECT_EQ(Judge(Contrary, Variant(u"YES")), True);
}

}  // namespace
