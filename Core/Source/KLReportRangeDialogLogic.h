// KLReportRangeDialogLogic.h — the rules that the colour scale and diagram dialogs share: how a range
// end is offered in a type list and a whole-number box and read back, how the name follows the
// expression, when an expression counts as given, and where the scale's midpoint sits on its slider.
#pragma once
#include "rtl/Variant.h"

// The entries of a range end's type list: the end found from the data alone; a fixed value; a value
// the range starts from and widens beyond with the data ("not greater than" for the minimum, "at
// least" for the maximum).
enum TKLRangeEndType : int { klretAuto = 0, klretExact = 1, klretBounded = 2 };

// One end of a value range as a dialog edits it. Load takes the stored end; the dialog shows Type()
// and, when HasNumber(), Number() in its box, then tells what the box showed (Shown). Read gives the
// end for the type chosen and the box's number. The box shows whole numbers within limits, so that a
// stored fraction, a value beyond the limits or a text would be changed by merely opening the dialog:
// while the type and the box's number are as loaded, the stored value stands (a number as a float).
class TKLRangeEndEdit {
public:
    void Load(bool Auto, const Variant& Value);
    TKLRangeEndType Type() const { return FType; }
    // Whether the stored value is a number the box can show (Number() is 0 otherwise).
    bool HasNumber() const { return FHasNumber; }
    long double Number() const { return FNumber; }
    // The number the box showed once loaded (clamped or rounded by the box).
    void SetShown(long double Shown) { FShown = Shown; }
    // The end for Type and the box's Number: automatic with Null, fixed, or automatic from the value.
    void Read(TKLRangeEndType Type, long double Number, Variant& Value, bool& Auto) const;

private:
    TKLRangeEndType FType = klretAuto;
    Variant FValue = Null();
    bool FHasNumber = false;
    long double FNumber = 0;
    long double FShown = 0;
};

// Whether the box of an end is in use for that type (it is blank and disabled for klretAuto).
inline bool KLRangeEndHasValue(TKLRangeEndType Type) {
    return Type != klretAuto;
}

// The name after the expression changed from OldExpression to NewExpression: the new expression while
// the name is empty or still equals the old expression (the user never gave one of their own), else
// the name as it is.
UnicodeString KLNameFollowingExpression(const UnicodeString& Name, const UnicodeString& OldExpression,
                                        const UnicodeString& NewExpression);
// Whether an expression is given: it holds something besides blanks and control characters. The
// dialogs enable OK by it.
bool KLIsExpressionGiven(const UnicodeString& Expression);

// The slider position of a colour scale's midpoint: PercentMiddle rounded to the nearest whole number
// (halves to even) and kept within 0..100; 0 for a value that is not a number.
int KLMidpointPosition(float PercentMiddle);
