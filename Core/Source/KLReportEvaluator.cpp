/*
 * Evaluates expressions that arrive as item lists in postfix order, operands before their
 * operator. A prepared program turns the list into steps once, and the evaluator then walks the
 * steps over a value stack whose slots hold either a raw number or a boxed Variant. Arithmetic and
 * mathematical functions on raw numbers take a short path; everything else is boxed and sent
 * through the Calc functions by operand count, which must give the same results. Names go to the
 * callbacks of the owner. Faults travel as codes, and the first one ends the run with the index of
 * the item that caused it.
 */
#include "KLReportEvaluator.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLMath.h"
#include "rtl/KLStrings.h"
#include "KLReportDataProvider.h"
#include "KLReportTypes.h"

// ---- value stack --------------------------------------------------------------------------------

namespace {
// Slots the value stack starts with, and how many it gains each time it is extended.
constexpr int StackGrowth = 20;
}

// Copies a number out of the Variant into the raw form of the slot. Only 32-bit integers and
// doubles have a raw form, so a 64-bit integer, a Boolean or a date stays boxed and the caller has
// to deal with the false result.
bool TKLStackValue::TakeNumber(const Variant& V) {
    switch (V.VarType()) {
        case varInteger:
            SetInt(V.AsIntegerRaw());
            return true;
        case varDouble:
            SetDouble(V.AsDoubleRaw());
            return true;
        default:
            return false;
    }
}

// Brings a slot back to raw form after a calculator or callback has written to Value directly.
// Value itself is not emptied, so once Kind says Int or Double its content must not be read.
void TKLStackValue::Unbox() {
    if (!TakeNumber(Value)) Kind = Boxed;
}

// A number goes into the raw fields and leaves the old Variant of the slot where it is; Kind alone
// decides which part counts.
void TKLStackValue::Assign(Variant&& V) {
    if (TakeNumber(V)) return;
    Value = std::move(V);
    Kind = Boxed;
}

// Turns a raw number back into a Variant, so that the general calculators can work in the slot
// itself. The reference points into the stack's storage and should not be kept across a push,
// which may extend that storage.
Variant& TKLStackValue::Box() {
    if (Kind == Int)
        Value = IntValue;
    else if (Kind == Double)
        Value = DoubleValue;
    Kind = Boxed;
    return Value;
}

TKLValueStack::TKLValueStack() : FData(StackGrowth), FSize(StackGrowth) {}

// FSize repeats the size of FData and has to be renewed with every resize. The first extension
// goes from 20 slots to 40.
void TKLValueStack::Extend() {
    FData.resize(FData.size() + StackGrowth);
    FSize = static_cast<int>(FData.size());
}

// Slots are reused, so the Variant left by an earlier value is cleared first. The caller gets an
// empty boxed slot to write a result into and calls Unbox afterwards if the result may be a
// number.
TKLStackValue& TKLValueStack::PushSlot() {
    TKLStackValue& Slot = Grow();
    Slot.Kind = TKLStackValue::Boxed;
    Slot.Value = Variant();
    return Slot;
}

void TKLValueStack::Push(const Variant& Value) {
    Push(Variant(Value));
}

void TKLValueStack::Push(Variant&& Value) {
    Grow().Assign(std::move(Value));
}

// On an empty stack the result is unassigned and false comes back. A boxed value is moved out
// rather than copied, which leaves the freed slot without a meaningful value until the next push
// fills it.
bool TKLValueStack::Pop(Variant& Value) {
    if (FCount == 0) {
        Value = Unassigned();
        return false;
    }
    TKLStackValue& Slot = FData[--FCount];
    if (Slot.Kind == TKLStackValue::Int)
        Value = Slot.IntValue;
    else if (Slot.Kind == TKLStackValue::Double)
        Value = Slot.DoubleValue;
    else
        Value = std::move(Slot.Value);
    return true;
}

namespace {

using TCode = TKLReportEvaluatorErrorCode;

// ---- argument conversions -------------------------------------------------------------------------

bool IsNumberKind(const Variant& V) {
    // Booleans, dates and null are left out on purpose of the test: CompareOrder uses it to decide
    // whether a text on the other side is to be read as a number.
    const TVarType T = V.VarType();
    return T == varInteger || T == varInt64 || T == varDouble;
}

// A number: unassigned and null count as 0, Booleans as 1 and 0, numeric texts as numbers.
bool ToNumberArg(const Variant& V, Variant& Number) {
    // The conversion works in place on a copy, so the operand keeps its kind and text when the
    // caller still needs it or reports a fault.
    Number = V;
    return VarToNumber(Number, false);
}

// A whole number, as a 64-bit integer.
bool ToWholeArg(const Variant& V, int64_t& Whole) {
    Variant Number = V;
    if (!VarToNumber(Number, true)) return false;
    Whole = Number.ToInt64();  // a digit text gives a 32-bit integer
    return true;
}

double NumberToDouble(const Variant& Number) {
    return Number.ToDouble();
}

// A double result; an infinite or not-a-number result is a fault, reported as Fault.
TCode DoubleResult(double Result, TCode Fault, Variant& Res) {
    // Res is written only on success, so callers may pass one of their own arguments as Res.
    if (!std::isfinite(Result)) return Fault;
    Res = Result;
    return klreeOK;
}

// A whole double as the narrowest integer kind that holds it (32-bit first).
bool WholeDoubleToInteger(double D, Variant& Res) {
    // D must already be whole, since the casts would cut off a fraction. For example, 7.0 becomes
    // a 32-bit 7, while 3000000000.0 is past the 32-bit limit and becomes a 64-bit integer. The
    // ranges are tested before the casts because casting a double that does not fit is undefined.
    if (D >= std::numeric_limits<int32_t>::min() && D <= std::numeric_limits<int32_t>::max()) {
        Res = static_cast<int32_t>(D);
        return true;
    }
    if (!FitsInt64(D)) return false;
    Res = static_cast<int64_t>(D);
    return true;
}

// ---- comparison -----------------------------------------------------------------------------------

TCode TruthValue(const IKLReportTruthRule& Rule, const Variant& V, int& Truth) {
    // The truth becomes 1 or 0 so that CompareOrder can subtract two of them.
    bool Value = false;
    if (!Rule.EvaluateVariant(V, Value)) return klreeCompareMismatchedOperands;
    Truth = Value ? 1 : 0;
    return klreeOK;
}

// The order of A against B as expressions compare values.
TCode CompareOrder(const Variant& A, const Variant& B, const IKLReportTruthRule& Rule, int& Order) {
    // Null is settled before any conversion: two nulls are equal and a null sorts before every
    // other value. A null compared with 0 or with false is therefore less, not equal, although
    // arithmetic counts null as 0.
    const bool NullA = VarIsClearOrNull(A), NullB = VarIsClearOrNull(B);
    if (NullA || NullB) {
        Order = NullA ? (NullB ? 0 : -1) : 1;
        return klreeOK;
    }
    const bool BoolA = A.VarType() == varBoolean, BoolB = B.VarType() == varBoolean;
    if (BoolA || BoolB) {
        // Booleans compare by truth value; the other side goes through the truth rule.
        int Ta = 0, Tb = 0;
        if (TCode Code = TruthValue(Rule, A, Ta); Code != klreeOK) return Code;
        if (TCode Code = TruthValue(Rule, B, Tb); Code != klreeOK) return Code;
        // True against false gives 1 - 0 = 1, equal truths give 0, and false against true gives
        // -1.
        Order = Ta - Tb;
        return klreeOK;
    }
    // Works on copies, because minval and maxval return one of the operands unconverted. A text is
    // read as a number only when the other side is a number: "10" against 9 compares as 10 and 9
    // and gives greater. Two texts stay texts. A text that is no number fails here with the code
    // for a wrong argument, not the one for mismatched operands.
    Variant Left = A, Right = B;
    if (VarIsStr(A) && IsNumberKind(B)) {
        if (!VarToNumber(Left, false)) return klreeWrongArgumentType;
    } else if (VarIsStr(B) && IsNumberKind(A)) {
        if (!VarToNumber(Right, false)) return klreeWrongArgumentType;
    }
    int32_t Result = 0;
    if (!TKLReportQueryProcessor::CompareVariantsEx(Left, Right, Result, false))
        return klreeCompareMismatchedOperands;
    Order = Result;
    return klreeOK;
}

// Only the sign of Order counts, so the comparison may return any negative or positive value.
bool OrderMatches(TKLCompareOperation Op, int Order) {
    switch (Op) {
        case klcpEqual:
            return Order == 0;
        case klcpNotEqual:
            return Order != 0;
        case klcpLess:
            return Order < 0;
        case klcpLessOrEqual:
            return Order <= 0;
        case klcpGreater:
            return Order > 0;
        case klcpGreaterOrEqual:
            return Order >= 0;
    }
    return false;
}

// The strict forms map to the same operations as the plain ones. The default stands for both kinds
// of equality, so CalcBinary must pass nothing but comparison items; any other item would silently
// be treated as equality.
TKLCompareOperation CompareOperationOf(TKLParserItemType Item) {
    switch (Item) {
        case klpitNotEqual:
        case klpitNotEqualStrict:
            return klcpNotEqual;
        case klpitGreater:
            return klcpGreater;
        case klpitLess:
            return klcpLess;
        case klpitGreaterOrEqual:
            return klcpGreaterOrEqual;
        case klpitLessOrEqual:
            return klcpLessOrEqual;
        default:
            return klcpEqual;
    }
}

// ---- operators --------------------------------------------------------------------------------------

// +, - and * on two numbers, with the platform's integer promotion and overflow report.
TCode Arithmetic(TKLParserItemType Item, const Variant& A, const Variant& B, Variant& Res) {
    // The converted copies also allow Res to be the same object as B, which is how CalcBinary
    // calls this.
    Variant Na, Nb;
    if (!ToNumberArg(A, Na) || !ToNumberArg(B, Nb)) return klreeWrongOperandType;
    try {
        Variant R = Item == klpitAddition ? Na + Nb : Item == klpitSubtraction ? Na - Nb : Na * Nb;
        // An infinite result counts as overflow only when both operands were finite, as with 1e308
        // * 10. An operand that was already infinite passes its infinity on without a fault.
        if (R.VarType() == varDouble && !std::isfinite(R.AsDoubleRaw()) && std::isfinite(Na.ToDouble()) &&
            std::isfinite(Nb.ToDouble()))
            return klreeNumOverflow;
        Res = std::move(R);
    } catch (...) {
        // Integer overflow is thrown by the Variant operators; whatever is thrown here is reported
        // as overflow.
        return klreeNumOverflow;
    }
    return klreeOK;
}

TCode Addition(const Variant& A, const Variant& B, Variant& Res) {
    // One text operand is enough to make this a concatenation: "1" + 2 gives the text "12".
    // Subtraction and multiplication have no such rule and read the text as a number.
    if (VarIsStr(A) || VarIsStr(B)) {
        UnicodeString Left, Right;
        try {
            Left = VarToUStr(A);
            Right = VarToUStr(B);
        } catch (...) {
            return klreeWrongOperandType;
        }
        // The length is tested before the texts are joined, so a repeated doubling of a text ends
        // in a fault code instead of ever larger allocations.
        if (Left.size() + Right.size() > KLMaxExpressionTextLength) return klreeNumOverflow;
        Res = std::move(Left += Right);
        return klreeOK;
    }
    return Arithmetic(klpitAddition, A, B, Res);
}

TCode Division(const Variant& A, const Variant& B, Variant& Res) {
    Variant Na, Nb;
    if (!ToNumberArg(A, Na) || !ToNumberArg(B, Nb)) return klreeWrongOperandType;
    const double Divisor = NumberToDouble(Nb);
    // Divisors of 1e-8 or less in size count as zero, so 1 / 0.000000001 is a fault too. The test
    // is written as a negation so that a not-a-number divisor, for which every comparison is
    // false, is also refused. NumberArithmetic repeats this test and the two must stay the same.
    if (!(std::fabs(Divisor) > 1e-8)) return klreeDivisionByZero;
    const double Dividend = NumberToDouble(Na);
    const double Result = Dividend / Divisor;
    // A divisor that passed the test can still push the quotient out of range: 1e305 / 1e-5 is
    // infinite and is reported as division by zero, not as overflow.
    if (!std::isfinite(Result) && std::isfinite(Dividend)) return klreeDivisionByZero;
    Res = Result;
    return klreeOK;
}

TCode Logical(TKLParserItemType Item, const Variant& A, const Variant& B, const IKLReportTruthRule& Rule,
              Variant& Res) {
    bool Ta = false, Tb = false;
    // Both operands need a truth value, whatever the first one is. There is no short cut, so
    // "false and x" fails when x has no truth value.
    if (!Rule.EvaluateVariant(A, Ta) || !Rule.EvaluateVariant(B, Tb)) return klreeWrongOperandType;
    Res = Item == klpitAnd ? (Ta && Tb) : (Ta || Tb);
    return klreeOK;
}

// A and Res are the same object when called from CalcUnary, so each branch finishes reading A
// before it writes Res. Unary plus is not a no-op: it turns a numeric text into a number, and
// fails on other texts.
TCode UnaryOperator(TKLParserItemType Item, const Variant& A, const IKLReportTruthRule& Rule, Variant& Res) {
    if (Item == klpitNot) {
        bool Truth = false;
        if (!Rule.EvaluateVariant(A, Truth)) return klreeWrongOperandType;
        Res = !Truth;
        return klreeOK;
    }
    Variant N;
    if (!ToNumberArg(A, N)) return klreeWrongOperandType;
    if (Item == klpitPlus) {
        Res = std::move(N);
        return klreeOK;
    }
    try {
        Res = -N;
    } catch (...) {
        return klreeNumOverflow;
    }
    return klreeOK;
}

}  // namespace

// ---- built-in functions -------------------------------------------------------------------------------

namespace {

// The clock is read at each call, so two uses of the current time in one expression can differ
// slightly.
TCode CalcNoArgFunction(TKLParserItemType Item, Variant& Res) {
    switch (Item) {
        case klpitPi:
            Res = std::numbers::pi;
            break;
        case klpitNow:
            Res = VarFromDateTime(Now());
            break;
        case klpitCurDate:
            Res = VarFromDateTime(Date());
            break;
        case klpitCurTime:
            Res = VarFromDateTime(Time());
            break;
        case klpitTrue:
            Res = true;
            break;
        case klpitFalse:
            Res = false;
            break;
        default:
            return klreeUnknownOperation;
    }
    return klreeOK;
}

// The unary functions of a number read as a double with a double result: true, with Code and R when
// Code is klreeOK, for those; false for any other item.
bool DoubleFunction(TKLParserItemType Item, double X, double& R, TCode& Code) {
    // The code to report if the result is not finite. Tangent and cotangent blame the argument
    // instead: the cotangent of 0 is 1 / 0 and gives an argument out of range, while an
    // exponential of 1000 is an overflow.
    TCode Fault = klreeNumOverflow;
    switch (Item) {
        case klpitSin:
            R = std::sin(X);
            break;
        case klpitCos:
            R = std::cos(X);
            break;
        case klpitTan:
            R = std::tan(X);
            Fault = klreeArgumentOutOfRange;
            break;
        case klpitCotan:
            R = 1.0 / std::tan(X);
            Fault = klreeArgumentOutOfRange;
            break;
        case klpitRadians:
            R = X * 0.017453292519943295;
            break;
        case klpitDegrees:
            R = X * 57.29577951308232;
            break;
        case klpitAbs:
            // The absolute value comes out as a double even for an integer, so -3 gives 3.0.
            R = std::fabs(X);
            break;
        case klpitExp:
            R = std::exp(X);
            break;
        case klpitLn:
        case klpitLog10:
            // Written as a negation so that not-a-number is refused along with zero and negative
            // values.
            if (!(X > 0)) {
                Code = klreeArgumentOutOfRange;
                return true;
            }
            R = Item == klpitLn ? std::log(X) : std::log10(X);
            break;
        case klpitSqrt:
            // The root of 0 is 0; only negative values are outside the domain.
            if (!(X >= 0)) {
                Code = klreeArgumentOutOfRange;
                return true;
            }
            R = std::sqrt(X);
            break;
        default:
            return false;
    }
    // An infinite or not-a-number result is a fault.
    Code = std::isfinite(R) ? klreeOK : Fault;
    return true;
}

// The functions with a double result are tried first; the switch below holds those whose result is
// an integer. A is argument and result in one and is replaced only on success.
TCode CalcUnaryMath(TKLParserItemType Item, Variant& A) {
    Variant N;
    if (!ToNumberArg(A, N)) return klreeWrongOperandType;
    const double X = NumberToDouble(N);
    double R = 0;
    if (TCode Code = klreeOK; DoubleFunction(Item, X, R, Code)) {
        if (Code == klreeOK) A = R;
        return Code;
    }
    switch (Item) {
        case klpitFloor:
        case klpitCeil: {
            // Integers return as they are, because a trip through a double would lose the low
            // digits of large 64-bit values.
            if (N.VarType() != varDouble) {
                A = std::move(N);  // already whole
                return klreeOK;
            }
            const double W = Item == klpitFloor ? std::floor(X) : std::ceil(X);
            return WholeDoubleToInteger(W, A) ? klreeOK : klreeNumOverflow;
        }
        // Unlike floor and ceil, which choose the narrowest integer kind, this gives a 64-bit
        // integer even for small values: 2.7 becomes a 64-bit 2, while its floor is a 32-bit 2.
        case klpitTrunc:
            if (N.VarType() != varDouble) {
                A = N.ToInt64();
                return klreeOK;
            }
            if (!FitsInt64(std::trunc(X))) return klreeNumOverflow;
            A = static_cast<int64_t>(std::trunc(X));
            return klreeOK;
        case klpitSign:
            // The two comparisons count as 1 or 0: for -3 this is 0 - 1 = -1, and for 0 it is 0 -
            // 0 = 0.
            A = static_cast<int32_t>((X > 0) - (X < 0));
            return klreeOK;
        default:
            return klreeUnknownOperation;
    }
}

TCode CalcUnaryText(TKLParserItemType Item, Variant& A) {
    // The text is taken out first, since each branch overwrites A. A value that cannot be read as
    // text throws, and ExecuteOperation turns that into a fault code.
    const UnicodeString S = VarToUStr(A);
    switch (Item) {
        case klpitUpper:
            A = KLUpperCaseW(S);
            break;
        case klpitLower:
            A = KLLowerCaseW(S);
            break;
        case klpitUpperFirst:
            A = KLUpperFirstW(S);
            break;
        case klpitTrim:
            A = Trim(S);
            break;
        case klpitLTrim:
            A = TrimLeft(S);
            break;
        case klpitRTrim:
            A = TrimRight(S);
            break;
        case klpitLen:
            // The result is a 32-bit integer, so a length beyond that range is cut to the largest
            // one instead of wrapping to a negative number.
            A = static_cast<int32_t>(std::min<size_t>(S.size(), std::numeric_limits<int32_t>::max()));
            break;
        case klpitToText:
            A = S;
            break;
        default:
            return klreeUnknownOperation;
    }
    return klreeOK;
}

// Reports a wrong argument where the operators report a wrong operand for the same failed
// conversion.
TCode ToNumber(Variant& A) {
    return VarToNumber(A, false) ? klreeOK : klreeWrongArgumentType;
}

// The date-time a value stands for; false when it has none or lies outside the calendar.
bool ToDecodedDateTime(const Variant& V, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec) {
    TDateTime D = 0;
    try {
        D = V.ToDateTime();
    } catch (const Exception&) {
        return false;
    }
    // Milliseconds are decoded because the call asks for them, and then dropped; the seconds are
    // not rounded up.
    int MSec = 0;
    return TryDecodeDateTime(D, Year, Month, Day, Hour, Min, Sec, MSec);
}

int WeekOfMonth(int Year, int Month, int Day) {
    // Weeks start on Monday, and week 1 may be short. If the month starts on a Wednesday, First is
    // 3 and week 1 holds days 1 to 8 - 3 = 5. Day 6 gives (6 + 3 - 9) / 7 + 2 = 2, and day 13
    // gives 7 / 7 + 2 = 3. Week 1 needs its own return, because the division rounds towards zero
    // and would give 2 for those days as well.
    const int First = DayOfTheWeek(EncodeDate(Year, Month, 1));  // 1 = Monday .. 7 = Sunday
    if (Day <= 8 - First) return 1;
    return (Day + First - 9) / 7 + 2;
}

TCode ExtractFromDateTime(TKLParserItemType Item, Variant& A) {
    // A missing date is no fault: the null or unassigned value is passed on as the result.
    if (VarIsClearOrNull(A)) return klreeOK;
    int Year, Month, Day, Hour, Min, Sec;
    if (!ToDecodedDateTime(A, Year, Month, Day, Hour, Min, Sec)) return klreeWrongArgumentType;
    int Result = 0;
    switch (Item) {
        case klpitGetDay:
            Result = Day;
            break;
        case klpitGetMonth:
            Result = Month;
            break;
        case klpitGetYear:
            Result = Year;
            break;
        case klpitGetHour:
            Result = Hour;
            break;
        case klpitGetMinute:
            Result = Min;
            break;
        case klpitGetSecond:
            Result = Sec;
            break;
        case klpitGetDayOfWeek:
            Result = DayOfTheWeek(EncodeDate(Year, Month, Day));
            break;
        case klpitGetWeekOfMonth:
            Result = WeekOfMonth(Year, Month, Day);
            break;
        default:
            return klreeUnknownOperation;
    }
    A = static_cast<int32_t>(Result);
    return klreeOK;
}

TCode GetCalendarNames(TKLParserItemType Item, Variant& A) {
    // Has to come before the conversion, which counts null as 0 and would make a missing value an
    // argument out of range.
    if (VarIsClearOrNull(A)) return klreeOK;
    int64_t N = 0;
    if (!ToWholeArg(A, N)) return klreeWrongArgumentType;
    const TFormatSettings& Settings = FormatSettings();
    const bool Months = Item == klpitMonthName || Item == klpitMonthShortName;
    // The range is checked before the lookups below, which use N as an index without a further
    // test.
    if (N < 1 || N > (Months ? 12 : 7)) return klreeArgumentOutOfRange;
    switch (Item) {
        case klpitMonthName:
            A = Settings.LongMonthNames[N - 1];
            break;
        case klpitMonthShortName:
            A = Settings.ShortMonthNames[N - 1];
            break;
        // 1 = Monday .. 7 = Sunday; the locale's tables start at Sunday.
        case klpitDayOfWeekName:
            // Monday is 1 % 7 = 1, the second entry, and Sunday is 7 % 7 = 0, the first.
            A = Settings.LongDayNames[N % 7];
            break;
        case klpitDayOfWeekShortName:
            A = Settings.ShortDayNames[N % 7];
            break;
        default:
            return klreeUnknownOperation;
    }
    return klreeOK;
}

// Routes an item to the group that calculates it. A new function needs its case both here and in
// the group's own switch; without either one it ends as an unknown operation.
TCode CalcUnaryFunction(TKLParserItemType Item, Variant& A) {
    switch (Item) {
        case klpitSin:
        case klpitCos:
        case klpitTan:
        case klpitCotan:
        case klpitRadians:
        case klpitDegrees:
        case klpitFloor:
        case klpitCeil:
        case klpitTrunc:
        case klpitAbs:
        case klpitSign:
        case klpitLog10:
        case klpitLn:
        case klpitExp:
        case klpitSqrt:
            return CalcUnaryMath(Item, A);
        case klpitUpper:
        case klpitLower:
        case klpitUpperFirst:
        case klpitToText:
        case klpitTrim:
        case klpitLTrim:
        case klpitRTrim:
        case klpitLen:
            return CalcUnaryText(Item, A);
        case klpitToNumber:
            return ToNumber(A);
        case klpitGetDay:
        case klpitGetMonth:
        case klpitGetYear:
        case klpitGetHour:
        case klpitGetMinute:
        case klpitGetSecond:
        case klpitGetDayOfWeek:
        case klpitGetWeekOfMonth:
            return ExtractFromDateTime(Item, A);
        case klpitMonthName:
        case klpitMonthShortName:
        case klpitDayOfWeekName:
        case klpitDayOfWeekShortName:
            return GetCalendarNames(Item, A);
        default:
            return klreeUnknownOperation;
    }
}

// "round": to an int64 with digits 0 (halves away from zero), else to a double.
TCode CalcRound(const Variant& X, const Variant& Digits, Variant& Res) {
    Variant N;
    int64_t D = 0;
    // Both arguments are read before Res is written, since the caller passes the digits and the
    // result as the same object.
    if (!ToNumberArg(X, N) || !ToWholeArg(Digits, D)) return klreeWrongOperandType;
    const double V = NumberToDouble(N);
    if (D == 0) {
        // An integer needs no rounding and skips the double, which could not hold every 64-bit
        // value exactly.
        if (N.VarType() != varDouble) {
            Res = N.ToInt64();
            return klreeOK;
        }
        const double R = RoundHalfAway(V);
        if (!FitsInt64(R)) return klreeNumOverflow;
        Res = static_cast<int64_t>(R);
        return klreeOK;
    }
    if (!std::isfinite(V)) return klreeNumOverflow;
    // Scale so that the kept digits are whole, drop the rest with a half added, scale back.
    const double Factor = std::pow(10.0, static_cast<double>(-std::clamp<int64_t>(D, -400, 400)));
    if (!std::isfinite(Factor)) {
        Res = 0.0;  // rounding to more places left of the point than a double has
        return klreeOK;
    }
    const double Scaled = V / Factor;
    // From 2^52 upwards a double has no fraction left, so adding a half could only do damage. A
    // factor that shrank to 0 also ends here, as the division by it is not finite.
    if (!std::isfinite(Scaled) || std::fabs(Scaled) >= 4503599627370496.0) {
        Res = V;  // every kept digit is already whole
        return klreeOK;
    }
    // Rounding 1.236 to 2 digits scales to 123.6, adds 0.5, cuts 124.1 to 124 and scales back to
    // 1.24. Negative values subtract the half, so halves move away from zero on both sides. With
    // -2 digits, 1250 becomes 12.5, then 13, then 1300.
    return DoubleResult(std::trunc(Scaled + (V < 0 ? -0.5 : 0.5)) * Factor, klreeNumOverflow, Res);
}

TCode CalcModDiv(TKLParserItemType Item, const Variant& A, const Variant& B, Variant& Res) {
    int64_t Ia = 0, Ib = 0;
    if (!ToWholeArg(A, Ia) || !ToWholeArg(B, Ib)) return klreeWrongOperandType;
    // Must precede the division below, since an integer division by zero is undefined and throws
    // no exception that could be caught.
    if (Ib == 0) return klreeDivisionByZero;
    if (Ib == -1) {
        // The one quotient that leaves the 64-bit range.
        if (Item == klpitMod)
            Res = int64_t(0);
        else if (Ia == std::numeric_limits<int64_t>::min())
            return klreeNumOverflow;
        else
            Res = -Ia;
        return klreeOK;
    }
    // Quotients are cut towards zero and the remainder takes the sign of the first operand: -7 and
    // 2 give -3 and -1.
    Res = Item == klpitMod ? Ia % Ib : Ia / Ib;
    return klreeOK;
}

TCode CalcLog(const Variant& X, const Variant& Base, Variant& Res) {
    int64_t Ix = 0, Ib = 0;
    if (!ToWholeArg(X, Ix) || !ToWholeArg(Base, Ib)) return klreeWrongOperandType;
    // The base must be at least 2, because the logarithm of 1 is 0 and would become the divisor.
    // With 8 and base 2 the quotient below is 3, as a double.
    if (Ib < 1 || Ib == 1 || Ix < 1) return klreeArgumentOutOfRange;
    return DoubleResult(std::log(static_cast<double>(Ix)) / std::log(static_cast<double>(Ib)),
                        klreeArgumentOutOfRange, Res);
}

TCode CalcPower(const Variant& Base, const Variant& Exponent, Variant& Res) {
    int64_t Ib = 0, Ie = 0;
    if (!ToWholeArg(Base, Ib) || !ToWholeArg(Exponent, Ie)) return klreeWrongOperandType;
    // The result is a double even for whole arguments. A power that is infinite, such as 0 to the
    // power of -1 or one too large for a double, is blamed on the argument.
    return DoubleResult(std::pow(static_cast<double>(Ib), static_cast<double>(Ie)), klreeArgumentOutOfRange,
                        Res);
}

// A count argument of the text functions: whole and not negative.
TCode CountArg(const Variant& V, TCode NotWhole, int64_t& Count) {
    // NotWhole is the caller's choice, because the functions differ in the code they report for a
    // count that is no whole number. A negative count is out of range for all of them.
    if (!ToWholeArg(V, Count)) return NotWhole;
    return Count < 0 ? klreeArgumentOutOfRange : klreeOK;
}

TCode CalcBinaryTextInt(TKLParserItemType Item, const Variant& S, const Variant& Count, Variant& Res) {
    int64_t N = 0;
    if (TCode Code = CountArg(Count, klreeWrongArgumentType, N); Code != klreeOK) return Code;
    const UnicodeString Text = VarToUStr(S);
    const size_t Len = Text.size();
    // N is not negative here, so the unsigned comparison is exact. A count past the end takes the
    // whole text: for "abcd", a count of 2 on the right starts at 4 - 2 = 2 and gives "cd", and a
    // count of 10 starts at 0.
    const size_t Take = static_cast<uint64_t>(N) < Len ? static_cast<size_t>(N) : Len;
    switch (Item) {
        case klpitLeft:
            Res = Text.substr(0, Take);
            break;
        case klpitRight:
            Res = Text.substr(Len - Take);
            break;
        case klpitRepeat: {
            // The limit is divided by the length because the product of length and count could
            // overflow before it was compared. Passing this test also bounds the reserve below.
            if (Len > 0 && static_cast<uint64_t>(N) > KLMaxExpressionTextLength / Len)
                return klreeArgumentOutOfRange;
            UnicodeString Result;
            Result.reserve(Len * static_cast<size_t>(N));
            // The test of Len stops the loop at once for an empty text, where N has not been
            // limited and could be huge.
            for (int64_t I = 0; I < N && Len > 0; ++I) Result += Text;
            Res = std::move(Result);
            break;
        }
        default:
            return klreeUnknownOperation;
    }
    return klreeOK;
}

TCode CalcSubstring(const Variant& S, const Variant& Start, const Variant& Count, Variant& Res) {
    int64_t First = 0, N = 0;
    if (!ToWholeArg(Start, First)) return klreeWrongOperandType;
    if (TCode Code = CountArg(Count, klreeWrongOperandType, N); Code != klreeOK) return Code;
    const UnicodeString Text = VarToUStr(S);
    const int64_t Len = static_cast<int64_t>(Text.size());
    // The characters First .. First + N - 1 that exist; a start below 1 shortens the count.
    const int64_t Last =
        (N > 0 && First > std::numeric_limits<int64_t>::max() - N) ? Len : std::min(Len, First + N - 1);
    // For "abcdef" with start -1 and count 4, Last is -1 + 4 - 1 = 2 and From is 1, so the result
    // is "ab". Start 3 with count 2 gives Last 4 and the text "cd". A start past the end makes
    // From larger than Last and gives an empty text, not a fault. The addition for Last is skipped
    // when it would pass the largest 64-bit integer.
    const int64_t From = std::max<int64_t>(First, 1);
    Res = From > Last ? UnicodeString() : Text.substr(From - 1, Last - From + 1);
    return klreeOK;
}

// Builds a date from a year and a day within that year, counting from 1. Day 366 is accepted for
// any year, so in a common year such as 2023 it falls on 1 January of the next one. The result is
// stored as the serial number in a double.
TCode MakeDate(const Variant& Year, const Variant& Day, Variant& Res) {
    int64_t Y = 0, D = 0;
    if (!ToWholeArg(Year, Y) || !ToWholeArg(Day, D)) return klreeWrongOperandType;
    if (Y < 1 || Y > 9999 || D < 1 || D > 366) return klreeArgumentOutOfRange;
    const double Serial = EncodeDate(static_cast<int>(Y), 1, 1) + static_cast<double>(D - 1);
    // Day 366 of 9999 would be past the last date of the calendar.
    if (Serial > std::floor(MaxDateTime)) return klreeArgumentOutOfRange;
    Res = Serial;
    return klreeOK;
}

TCode DateFromParts(const Variant& Year, const Variant& Month, const Variant& Day, Variant& Res) {
    int64_t Y = 0, M = 0, D = 0;
    if (!ToWholeArg(Year, Y) || !ToWholeArg(Month, M) || !ToWholeArg(Day, D)) return klreeWrongOperandType;
    // The order of the tests matters: DaysInAMonth is reached only with a year and month already
    // found to be in range. It also refuses 29 February outside leap years.
    if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > DaysInAMonth(int(Y), int(M)))
        return klreeArgumentOutOfRange;
    Res = VarFromDateTime(EncodeDate(int(Y), int(M), int(D)));
    return klreeOK;
}

TCode MakeTime(const Variant& Hour, const Variant& Minute, const Variant& Second, Variant& Res) {
    int64_t H = 0, M = 0, S = 0;
    if (!ToWholeArg(Hour, H) || !ToWholeArg(Minute, M) || !ToWholeArg(Second, S))
        return klreeWrongOperandType;
    // Hour 24 and second 60 are refused; the values are not carried over into the next unit.
    if (H < 0 || H > 23 || M < 0 || M > 59 || S < 0 || S > 59) return klreeArgumentOutOfRange;
    Res = VarFromDateTime(EncodeTime(int(H), int(M), int(S), 0));
    return klreeOK;
}

TCode CalcMinMax(TKLParserItemType Item, const Variant& A, Variant& B, const IKLReportTruthRule& Rule) {
    int Order = 0;
    if (TCode Code = CompareOrder(A, B, Rule, Order); Code != klreeOK) return Code;
    // minval keeps the first argument when they are equal, maxval the second; neither is converted.
    if ((Item == klpitMin) == (Order <= 0)) B = A;
    return klreeOK;
}

// B is the second argument and also receives the result, so each function called here must finish
// reading its arguments before it writes. The same holds for the last argument in
// CalcTernaryFunction.
TCode CalcBinaryFunction(TKLParserItemType Item, const Variant& A, Variant& B,
                         const IKLReportTruthRule& Rule) {
    switch (Item) {
        case klpitRound:
            return CalcRound(A, B, B);
        case klpitMod:
        case klpitDiv:
            return CalcModDiv(Item, A, B, B);
        case klpitLog:
            return CalcLog(A, B, B);
        case klpitPower:
            return CalcPower(A, B, B);
        case klpitMin:
        case klpitMax:
            return CalcMinMax(Item, A, B, Rule);
        case klpitLeft:
        case klpitRight:
        case klpitRepeat:
            return CalcBinaryTextInt(Item, A, B, B);
        case klpitMakeDate:
            return MakeDate(A, B, B);
        default:
            return klreeUnknownOperation;
    }
}

// Both values have been calculated before this runs, so the condition cannot keep a fault in the
// unused one from ending the run. When the condition is false, B already holds the result.
TCode CalcIf(const Variant& Condition, const Variant& A, Variant& B, const IKLReportTruthRule& Rule) {
    bool Truth = false;
    if (!Rule.EvaluateVariant(Condition, Truth)) return klreeWrongArgumentType;
    if (Truth) B = A;
    return klreeOK;
}

TCode CalcTernaryFunction(TKLParserItemType Item, const Variant& A, const Variant& B, Variant& C,
                          const IKLReportTruthRule& Rule) {
    switch (Item) {
        case klpitSubstring:
            return CalcSubstring(A, B, C, C);
        case klpitMakeTime:
            return MakeTime(A, B, C, C);
        case klpitDateFromParts:
            return DateFromParts(A, B, C, C);
        case klpitIf:
            return CalcIf(A, B, C, Rule);
        default:
            return klreeUnknownOperation;
    }
}

// Handles the operators and leaves the named two-argument functions to CalcBinaryFunction. The
// result replaces B, and ExecuteOperation moves it down to the first operand's slot.
TCode CalcBinary(TKLParserItemType Item, const Variant& A, Variant& B, const IKLReportTruthRule& Rule) {
    switch (Item) {
        case klpitAddition:
            return Addition(A, B, B);
        case klpitSubtraction:
        case klpitMultiplication:
            return Arithmetic(Item, A, B, B);
        case klpitDivision:
            return Division(A, B, B);
        case klpitAnd:
        case klpitOr:
            return Logical(Item, A, B, Rule, B);
        case klpitEqual:
        case klpitEqualStrict:
        case klpitNotEqual:
        case klpitNotEqualStrict:
        case klpitGreater:
        case klpitLess:
        case klpitGreaterOrEqual:
        case klpitLessOrEqual: {
            int Order = 0;
            if (TCode Code = CompareOrder(A, B, Rule, Order); Code != klreeOK) return Code;
            B = OrderMatches(CompareOperationOf(Item), Order);
            return klreeOK;
        }
        default:
            return CalcBinaryFunction(Item, A, B, Rule);
    }
}

// The three sign and negation operators are picked out here because CalcUnaryFunction does not
// know them.
TCode CalcUnary(TKLParserItemType Item, Variant& A, const IKLReportTruthRule& Rule) {
    if (Item == klpitMinus || Item == klpitPlus || Item == klpitNot) return UnaryOperator(Item, A, Rule, A);
    return CalcUnaryFunction(Item, A);
}

// An integer result beyond 32 bits, kept as the Variant (rare, so kept out of the arithmetic below).
void SetWideInteger(TKLStackValue& A, int64_t R) {
    A.Value = R;
    A.Kind = TKLStackValue::Boxed;
}

// The four arithmetic operators on raw numbers, with the results Arithmetic and Division give for
// 32-bit integers and doubles, computed straight into A. False, with nothing changed, for other
// operators or values.
inline bool NumberArithmetic(TKLParserItemType Item, TKLStackValue& A, const TKLStackValue& B, TCode& Code) {
    // Relies on the four operators standing at the start of the operator range in the enumeration.
    // Callers pass only these four: an item below them would get through this test and be handled
    // as a division.
    if (Item > klpitDivision || !A.IsNumber() || !B.IsNumber()) return false;
    Code = klreeOK;
    if (A.Kind == TKLStackValue::Int && B.Kind == TKLStackValue::Int && Item != klpitDivision) {
        // Two 32-bit operands cannot overflow a 64-bit result; the largest product is 2^62. So
        // 2147483647 + 1 is calculated exactly, and only then is the result found too wide for the
        // raw form. Division is excluded because its result is a double even for integers.
        const int64_t X = A.IntValue, Y = B.IntValue;
        const int64_t R = Item == klpitAddition ? X + Y : Item == klpitSubtraction ? X - Y : X * Y;
        if (R >= std::numeric_limits<int32_t>::min() && R <= std::numeric_limits<int32_t>::max())
            A.SetInt(static_cast<int32_t>(R));
        else
            SetWideInteger(A, R);
        return true;
    }
    const double X = A.AsDouble(), Y = B.AsDouble();
    double R = 0;
    switch (Item) {
        case klpitAddition:
            R = X + Y;
            break;
        case klpitSubtraction:
            R = X - Y;
            break;
        case klpitMultiplication:
            R = X * Y;
            break;
        default:
            // The same limit and the same codes as in Division, so that a raw number and a numeric
            // text give the same outcome.
            if (!(std::fabs(Y) > 1e-8)) {
                Code = klreeDivisionByZero;
                return true;
            }
            R = X / Y;
            if (!std::isfinite(R) && std::isfinite(X)) Code = klreeDivisionByZero;
            A.SetDouble(R);
            return true;
    }
    // As in Arithmetic, an infinity counts as overflow only if it arose here. A is overwritten
    // even then, which does no harm, because the run stops on the code and the next run clears the
    // stack.
    if (!std::isfinite(R) && std::isfinite(X) && std::isfinite(Y)) Code = klreeNumOverflow;
    A.SetDouble(R);
    return true;
}

// + - * / of the top two values when both are raw numbers: true, with the result in their place or
// the failure in Code; false, with nothing changed, otherwise.
inline bool StackArithmetic(TKLValueStack& Stack, TKLParserItemType Item, TCode& Code) {
    // The left operand lies one below the top and receives the result; dropping the top value then
    // leaves the result as the new top.
    if (Stack.Count() < 2 || !NumberArithmetic(Item, Stack.Peek(1), Stack.Peek(0), Code)) return false;
    if (Code == klreeOK) Stack.Drop(1);
    return true;
}

}  // namespace

// ---- the evaluator ------------------------------------------------------------------------------------

TKLExpressionEvaluator::TKLExpressionEvaluator(TObject* AReportSession,
                                               const IKLReportTruthRule* AReportGenerator)
    : FReportGenerator(AReportGenerator ? AReportGenerator : &KLReportDefaultTruthRule()),
      FReportSession(AReportSession) {}

// A missing callback and one that does not know the name end the same way. The name is kept in
// FLastIdentifier for the caller to report.
TKLReportEvaluatorErrorCode TKLExpressionEvaluator::ExecuteVariable(const UnicodeString& Name) {
    Variant V;
    if (OnGetIdentifierValue && OnGetIdentifierValue(Name, FReportSession, V, FIdentifierErrorCode)) {
        FStack.Push(std::move(V));
        return klreeOK;
    }
    FLastIdentifier = Name;
    return klreeUnknownVariableOrFunctionError;
}

void TKLExpressionEvaluator::Bind(TKLPreparedProgram::TStep& Step) {
    // Set even if no binding comes back, so that a name without a binding can be told from one
    // that has not been asked for. Bind must only be reached when OnBindIdentifier is assigned;
    // Execute sees to that.
    Step.BindTried = true;
    Step.Binding = OnBindIdentifier(Step.Name, FReportSession);
}

TKLReportEvaluatorErrorCode TKLExpressionEvaluator::BoundVariableFailed(
    const TKLPreparedProgram::TStep& Step) {
    // Removes the slot that was pushed to receive the value of the variable.
    FStack.Drop(1);
    FLastIdentifier = Step.Name;
    return klreeUnknownVariableOrFunctionError;
}

TKLReportEvaluatorErrorCode TKLExpressionEvaluator::ExecuteFunction(const UnicodeString& Name, int Count) {
    if (FStack.Count() < Count) {
        FLastIdentifier = Name;
        return klreeOperandNeeded;
    }
    FArgs.resize(Count);
    // The deepest value is the first argument: with three arguments, I = 0 reads Peek(2) and I = 2
    // reads the top. The values are moved out, so the slots are dropped straight afterwards.
    for (int I = 0; I < Count; ++I) FArgs[I] = std::move(FStack.Peek(Count - 1 - I).Box());
    FStack.Drop(Count);
    // The callback writes straight into this slot and reads its arguments from FArgs. It must
    // therefore not run this same evaluator again, since a run clears the stack and reuses both.
    TKLStackValue& Res = FStack.PushSlot();
    if (OnCalculateFunction &&
        OnCalculateFunction(Name, FArgs, Res.Value, FReportSession, FIdentifierErrorCode)) {
        Res.Unbox();
        return klreeOK;
    }
    FLastIdentifier = Name;
    return klreeUnknownVariableOrFunctionError;
}

TKLReportEvaluatorErrorCode TKLExpressionEvaluator::ExecuteOperation(TKLParserItemType Item) {
    const IKLReportTruthRule& Rule = *FReportGenerator;
    const int Operands = OpInfo[Item].Operands;
    // An operand count outside 0 to 3 has no calculator below. The depth check that follows is
    // what allows Peek to be used without further tests.
    if (Operands < 0 || Operands > 3) return klreeUnknownOperation;
    if (FStack.Count() < Operands) return klreeOperandNeeded;
    // The operands are worked on in their slots; the result ends in the lowest one.
    TKLStackValue& Result = Operands == 0 ? FStack.PushSlot() : FStack.Peek(Operands - 1);
    TCode Code = klreeOK;
    try {
        switch (Operands) {
            case 0:
                Code = CalcNoArgFunction(Item, Result.Value);
                break;
            case 1:
                Code = CalcUnary(Item, Result.Box(), Rule);
                break;
            case 2: {
                Variant& B = FStack.Peek(0).Box();
                Code = CalcBinary(Item, Result.Box(), B, Rule);
                // The calculators leave their result in the last operand, on top of the stack, and
                // it is moved down to the first operand's slot. Box has already marked that slot
                // as boxed, so writing Value is enough.
                if (Code == klreeOK) Result.Value = std::move(B);
                break;
            }
            default: {
                Variant& C = FStack.Peek(0).Box();
                Code = CalcTernaryFunction(Item, Result.Box(), FStack.Peek(1).Box(), C, Rule);
                if (Code == klreeOK) Result.Value = std::move(C);
                break;
            }
        }
    } catch (const EVariantTypeCastError&) {
        return klreeWrongArgumentType;  // a value of a kind the operation cannot read (an object)
    } catch (const EConvertError&) {
        return klreeWrongArgumentType;
    } catch (const std::bad_alloc&) {
        // Running out of memory has to be caught before std::exception, its base class, or it
        // would be reported as an overflow.
        return klreeArgumentOutOfRange;
    } catch (const std::exception&) {
        return klreeNumOverflow;  // any other fault inside a computation
    }
    if (Code != klreeOK) return Code;
    // Numbers return to raw form, so that the next arithmetic step can take the short path again.
    Result.Unbox();
    // The result replaces the first operand, so three operands leave two slots to drop, and none
    // or one operand leaves nothing to drop.
    FStack.Drop(Operands > 1 ? Operands - 1 : 0);
    return klreeOK;
}

// Translates the items into steps, keeping their order. A faulty item raises nothing here: it
// becomes a skFail step, and the fault is reported with its position when a run gets that far,
// after any fault of an earlier step.
TKLPreparedProgram::TKLPreparedProgram(const TKLExpressionItemList& Items) {
    FSteps.reserve(Items.Count());
    for (int I = 0; I < Items.Count(); ++I) {
        const TKLParserItemType Type = Items.GetItemTypes(I);
        const Variant& Value = Items.GetItemValues(I);
        const UnicodeString Text = VarIsStr(Value) ? Value.AsStringRaw() : UnicodeString();
        TStep Step{skOperation, Type,          0, I, klreeOK, TKLStackValue(), UnicodeString(), nullptr,
                   false,       klpitAddition, -1};
        switch (Type) {
            case klpitArgSep:
                // Separators make no step. ItemIndex still counts them, so error positions refer
                // to the original list and not to the steps.
                continue;
            case klpitValue:
                Step.Kind = skValue;
                Step.Value.Value = Value;
                Step.Value.Unbox();
                // The raw number is all that counts from here on, so the Variant it came from is
                // emptied.
                if (Step.Value.IsNumber()) Step.Value.Value = Variant();
                break;
            case klpitVariable:
                // Quoted and bracketed names reach the callback without their quotes.
                Step.Kind = skVariable;
                // The first and last characters are cut off: a quoted name of 5 characters gives
                // the 3 from index 1. A lone quote gives an empty name; without the size test, the
                // unsigned subtraction would wrap to a huge count.
                if (!Text.empty() && Text[0] == u'\'')
                    Step.Name.assign(Text, 1, Text.size() >= 2 ? Text.size() - 2 : 0);
                else
                    Step.Name = Text;
                break;
            case klpitFunction:
                // The value is the argument count as one digit, then the name as written.
                if (Text.size() < 2 || Text[0] < u'0' || Text[0] > u'9') {
                    Step.Kind = skFail;
                    Step.Fault = klreeUnknownFunction;
                    Step.Name = Text;
                } else {
                    Step.Kind = skFunction;
                    // The text "2Total" gives two operands and the name "Total". As the count is a
                    // single digit, a function takes at most nine arguments.
                    Step.Operands = Text[0] - u'0';
                    Step.Name = Text.substr(1);
                }
                break;
            default:
                // Operators and built-in functions lie between these two enumeration values. The
                // check also keeps OpInfo from being read for an item outside that range.
                if (!(Type >= klpitAddition && Type < klpitFunction)) {
                    Step.Kind = skFail;
                    Step.Fault = klreeUnknownOperation;
                } else {
                    Step.Operands = OpInfo[Type].Operands;
                    // DoubleFunction is called with 1 merely to learn whether it handles the item;
                    // the number it returns is thrown away. Items it knows become skMath steps,
                    // and RunSteps relies on that when it ignores the return value.
                    if (Type <= klpitDivision)
                        Step.Kind = skArithmetic;
                    else if (double R = 0; Step.Operands == 1 && DoubleFunction(Type, 1, R, Step.Fault))
                        Step.Kind = skMath;
                    // The trial call may have written a code here, and a step that can run must
                    // not carry one.
                    Step.Fault = klreeOK;
                }
                break;
        }
        // An operator right after the operand it takes is done by the operand's step.
        if (Step.Kind == skArithmetic && !FSteps.empty() && FSteps.back().ThenIndex < 0 &&
            (FSteps.back().Kind == skValue || FSteps.back().Kind == skVariable)) {
            // The step takes over one operator at most, which saves a dispatch in the run. For the
            // items 2 3 4 * + the value 4 takes the multiplication, and the addition finds that
            // place taken and gets a step of its own. ThenIndex keeps the operator's position, so
            // that its faults are not blamed on the operand.
            FSteps.back().Then = Type;
            FSteps.back().ThenIndex = I;
            continue;
        }
        FSteps.push_back(std::move(Step));
    }
}

// Clears BindTried as well, so that names without a binding are asked for again, and marks that no
// key is in force.
void TKLPreparedProgram::ForgetBindings() {
    for (TStep& Step : FSteps) {
        Step.Binding.reset();
        Step.BindTried = false;
    }
    FBindingKeySet = false;
}

void TKLPreparedProgram::ChangeBindingKey(uint64_t Key) {
    // Must come first, because it resets the key flag that is set below.
    ForgetBindings();
    FBindingKey = Key;
    FBindingKeySet = true;
}

// Prepares the list, runs it and throws the steps away. Callers that evaluate the same expression
// repeatedly should keep a TKLPreparedProgram and use the other overload.
TKLReportEvaluatorErrorCode TKLExpressionEvaluator::Execute(const TKLExpressionItemList& Expression,
                                                            Variant& Value, int& ErrorIndex) {
    // A program run once gains nothing from bindings.
    TKLPreparedProgram Program(Expression);
    return Run(Program, false, Value, ErrorIndex);
}

TKLReportEvaluatorErrorCode TKLExpressionEvaluator::Execute(TKLPreparedProgram& Program, Variant& Value,
                                                            int& ErrorIndex) {
    // Without a bind callback, each variable is asked for by name in every run. The bindings are
    // stored in the steps, which is why Program is not const and should not be run by two threads
    // at once.
    return Run(Program, static_cast<bool>(OnBindIdentifier), Value, ErrorIndex);
}

TKLReportEvaluatorErrorCode TKLExpressionEvaluator::Run(TKLPreparedProgram& Program, bool Bind,
                                                        Variant& Value, int& ErrorIndex) {
    // Value keeps what it holds until the result replaces it (a number then takes its place without
    // changing its kind); any failure leaves it unassigned.
    try {
        const TCode Code = RunSteps(Program, Bind, ErrorIndex);
        if (Code == klreeOK) {
            // RunSteps succeeds only with exactly one value on the stack, so the result of Pop
            // needs no check.
            FStack.Pop(Value);
            return klreeOK;
        }
        Value = Unassigned();
        return Code;
    } catch (...) {
        Value = Unassigned();
        // Faults inside built-in operations have already become codes, so what arrives here comes
        // mostly from the callbacks. It is passed on once Value is cleared, and ErrorIndex is not
        // set in that case.
        throw;
    }
}

TKLReportEvaluatorErrorCode TKLExpressionEvaluator::RunSteps(TKLPreparedProgram& Program, bool Bind,
                                                             int& ErrorIndex) {
    using TStep = TKLPreparedProgram::TStep;
    // A run that failed leaves its operands behind, and they would be counted in the check at the
    // end.
    FStack.Clear();
    // Comes before the first step, so that bindings made under another key are not used in this
    // run. Without a key callback the key is 0 in every run.
    if (Bind) Program.UseBindingKey(OnGetBindingKey ? OnGetBindingKey(FReportSession) : 0);
    for (TStep& Step : Program.FSteps) {
        TCode Code = klreeOK;
        switch (Step.Kind) {
            case TKLPreparedProgram::skValue:
                FStack.Push(Step.Value);
                break;
            case TKLPreparedProgram::skVariable:
                Code = Bind ? ExecuteBoundVariable(Step) : ExecuteVariable(Step.Name);
                break;
            case TKLPreparedProgram::skFunction:
                Code = ExecuteFunction(Step.Name, Step.Operands);
                break;
            // Arithmetic and the mathematical functions of raw numbers are done here, without the
            // general dispatch.
            case TKLPreparedProgram::skArithmetic:
                // The short path declines when fewer than two values are there or one is not a raw
                // number. ExecuteOperation then either converts the values or reports the missing
                // operand.
                if (!StackArithmetic(FStack, Step.Type, Code)) Code = ExecuteOperation(Step.Type);
                break;
            case TKLPreparedProgram::skMath:
                if (FStack.Count() >= 1 && FStack.Peek(0).IsNumber()) {
                    TKLStackValue& A = FStack.Peek(0);
                    double R = 0;
                    DoubleFunction(Step.Type, A.AsDouble(), R, Code);
                    // On a fault the operand stays as it was and the code ends the run below.
                    if (Code == klreeOK) A.SetDouble(R);
                    break;
                }
                // Reached with a boxed operand, such as a numeric text, and with an empty stack,
                // which is reported there as a missing operand.
                Code = ExecuteOperation(Step.Type);
                break;
            case TKLPreparedProgram::skOperation:
                Code = ExecuteOperation(Step.Type);
                break;
            case TKLPreparedProgram::skFail:
                // Only an unknown function has a name worth reporting; an unknown operation is
                // identified by its position alone.
                if (Step.Fault == klreeUnknownFunction) FLastIdentifier = Step.Name;
                Code = Step.Fault;
                break;
        }
        if (Code != klreeOK) {
            ErrorIndex = Step.ItemIndex;
            return Code;
        }
        if (Step.ThenIndex >= 0) {
            // The operator joined to this step works on the value just pushed and the one below
            // it, exactly as a step of its own would.
            if (!StackArithmetic(FStack, Step.Then, Code)) Code = ExecuteOperation(Step.Then);
            if (Code != klreeOK) {
                ErrorIndex = Step.ThenIndex;
                return Code;
            }
        }
    }
    // A complete expression leaves one value. Two values without an operator fail here, and so
    // does an empty expression, which gets the same code. No single item is to blame, so the index
    // is 0.
    if (FStack.Count() != 1) {
        ErrorIndex = 0;
        return klreeTooManyOperands;
    }
    return klreeOK;
}
