/*
 * Reads a value as true or false. The variant reader settles missing values, Booleans and numbers
 * by itself and hands texts to the string reader, which tries the fixed words and then the
 * caller's two texts. The rule class passes its own two texts to these functions and holds no
 * other state.
 */
#include "KLReportTruthRule.h"

#include <array>
#include <cmath>
#include <string_view>

#include "rtl/KLStrings.h"
#include "KLReportTypes.h"

namespace {
// Entries must be in lower case, since the input is lowered before the comparison. One index walks
// both tables, so they must keep the same length.
constexpr std::array<std::u16string_view, 6> TrueWords{u"t", u"y", u"true", u"yes", u"on", u"1"};
constexpr std::array<std::u16string_view, 6> FalseWords{u"f", u"n", u"false", u"no", u"off", u"0"};
}  // namespace

bool KLReportEvaluateString(const UnicodeString& S, const UnicodeString& TrueText,
                            const UnicodeString& FalseText, bool& Value) {
    const UnicodeString Lower = KLLowerCaseW(S);
    // The fixed words come first, so that a custom text can never turn them round.
    for (size_t I = 0; I < TrueWords.size(); ++I) {
        if (Lower == TrueWords[I]) {
            Value = true;
            return true;
        }
        if (Lower == FalseWords[I]) {
            Value = false;
            return true;
        }
    }
    // The true text is tried first, so when both custom texts are the same a match counts as true.
    if (Lower == KLLowerCaseW(TrueText)) {
        Value = true;
        return true;
    }
    if (Lower == KLLowerCaseW(FalseText)) {
        Value = false;
        return true;
    }
    return false;
}

bool KLReportEvaluateVariant(const Variant& V, const UnicodeString& TrueText, const UnicodeString& FalseText,
                             bool& Value) {
    if (VarIsClearOrNull(V)) {
        Value = false;
        return true;
    }
    switch (V.VarType()) {
        case varBoolean:
            Value = V.AsBooleanRaw();
            return true;
        case varInteger:
            Value = V.AsIntegerRaw() != 0;
            return true;
        case varInt64:
            // The whole 64-bit value counts: 2^32 is not zero.
            Value = V.AsInt64Raw() != 0;
            return true;
        case varDouble:
            // A rounding residue such as 1e-9 counts as false, while -0.5 is true by its
            // magnitude.
            Value = !(std::fabs(V.AsDoubleRaw()) < 1e-8);  // NaN is true
            return true;
        default:
            break;
    }
    if (VarIsStr(V)) return KLReportEvaluateString(VarToUStr(V), TrueText, FalseText, Value);
    return false;
}

TKLReportDefaultTruthRule::TKLReportDefaultTruthRule(UnicodeString ATrueText, UnicodeString AFalseText)
    : TrueText(std::move(ATrueText)), FalseText(std::move(AFalseText)) {}

bool TKLReportDefaultTruthRule::EvaluateVariant(const Variant& V, bool& Value) const {
    return KLReportEvaluateVariant(V, TrueText, FalseText, Value);
}

bool TKLReportDefaultTruthRule::EvaluateString(const UnicodeString& S, bool& Value) const {
    return KLReportEvaluateString(S, TrueText, FalseText, Value);
}

// The object is built on the first call and shared by all callers, who get it read-only and must
// not delete it.
const IKLReportTruthRule& KLReportDefaultTruthRule() {
    static const TKLReportDefaultTruthRule Rule;
    return Rule;
}
