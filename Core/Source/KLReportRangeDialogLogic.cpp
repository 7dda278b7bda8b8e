/*
 * Keeps a stored range end intact until the user really changes it, and holds a few small display
 * rules. Load comes first, then SetShown when the box alters the number, then Read, which compares
 * its input with what those two left behind.
 */
#include "KLReportRangeDialogLogic.h"

#include <cmath>

#include "rtl/KLExceptions.h"

void TKLRangeEndEdit::Load(bool Auto, const Variant& Value) {
    FValue = Value;
    bool Blank = VarIsEmpty(Value) || VarIsNull(Value);
    // A fixed end stays klretExact even when its value is blank; its number is then 0.
    FType = !Auto ? klretExact : Blank ? klretAuto : klretBounded;
    FHasNumber = false;
    FNumber = 0;
    FShown = 0;
    if (Blank) return;
    try {
        double D = Value.ToDouble();
        if (std::isfinite(D)) {
            FNumber = D;
            FHasNumber = true;
        }
    } catch (const Exception&) {
        // not a number: the box keeps what it shows, the stored text stands until the user edits
    }
    FShown = FNumber;
}

void TKLRangeEndEdit::Read(TKLRangeEndType Type, long double Number, Variant& Value, bool& Auto) const {
    Auto = Type != klretExact;
    if (Type == klretAuto) {
        Value = Null();
        return;
    }
    // A stored 2.5 that the box showed as 3 comes back as 2.5 while the box still says 3.
    if (Type == FType && Number == FShown) {
        Value = FHasNumber ? Variant(static_cast<double>(FNumber)) : FValue;
        return;
    }
    Value = Variant(static_cast<double>(Number));
}

UnicodeString KLNameFollowingExpression(const UnicodeString& Name, const UnicodeString& OldExpression,
                                        const UnicodeString& NewExpression) {
    return Name.empty() || Name == OldExpression ? NewExpression : Name;
}

bool KLIsExpressionGiven(const UnicodeString& Expression) {
    for (char16_t C : Expression)
        if (C > u' ') return true;
    return false;
}

int KLMidpointPosition(float PercentMiddle) {
    // Plus infinity gives 100; NaN fails the comparison and gives 0, as minus infinity does.
    if (!std::isfinite(PercentMiddle)) return PercentMiddle > 0 ? 100 : 0;
    double R = std::nearbyint(static_cast<double>(PercentMiddle));  // the default mode: halves to even
    return R < 0 ? 0 : R > 100 ? 100 : static_cast<int>(R);
}
