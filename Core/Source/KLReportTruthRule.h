// KLReportTruthRule.h — the one rule that decides whether a value counts as true or false.
//
// Empty and null are false; integers and Booleans are true when not zero; floats when their magnitude
// is at least 1e-8 (NaN is true); texts by the fixed words "t", "y", "true", "yes", "on", "1" and
// "f", "n", "false", "no", "off", "0" in any case, then by the owner's true and false texts. Dates and
// other kinds have no truth value. The report generator owns the rule (its texts are customisable);
// the expression evaluator reaches it through IKLReportTruthRule, so that it also works without one.
#pragma once
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

class IKLReportTruthRule {
public:
    virtual ~IKLReportTruthRule() = default;
    // False when V has no truth value (Value is then undefined).
    virtual bool EvaluateVariant(const Variant& V, bool& Value) const = 0;
    // False when S is no truth word.
    virtual bool EvaluateString(const UnicodeString& S, bool& Value) const = 0;
};

// The rule with given true and false texts; the generator's implementation calls these with its own.
bool KLReportEvaluateVariant(const Variant& V, const UnicodeString& TrueText, const UnicodeString& FalseText,
                             bool& Value);
bool KLReportEvaluateString(const UnicodeString& S, const UnicodeString& TrueText,
                            const UnicodeString& FalseText, bool& Value);

// The rule with fixed texts, by default the generator's defaults "true" and "false".
class TKLReportDefaultTruthRule : public IKLReportTruthRule {
public:
    TKLReportDefaultTruthRule() = default;
    TKLReportDefaultTruthRule(UnicodeString ATrueText, UnicodeString AFalseText);

    UnicodeString TrueText = u"true";
    UnicodeString FalseText = u"false";

    bool EvaluateVariant(const Variant& V, bool& Value) const override;
    bool EvaluateString(const UnicodeString& S, bool& Value) const override;
};

// A shared rule with the default texts, for evaluators given none.
const IKLReportTruthRule& KLReportDefaultTruthRule();
