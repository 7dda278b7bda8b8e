/*
 * Converts, calculates with and compares values whose type is known only at run time. The
 * conversions switch on the type tag that VarType derives from the stored alternative. Arithmetic
 * and mixed comparisons first reduce each operand to a TNumber, which is either an exact int64 or
 * a double, and text reaches that form through ToNumber. Results go back into the narrowest
 * fitting form, so integers stay integers until a double or a date takes part. Conversions that
 * make no sense raise EVariantTypeCastError, and values out of range raise EVariantOverflowError.
 */
#include "rtl/Variant.h"

#include <cmath>
#include <limits>

#include "rtl/DateFormat.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLMath.h"
#include "rtl/KLStrings.h"
#include "rtl/NumberFormat.h"

namespace {
// Being noreturn, this lets the value-returning switches below end in a raise with no dummy return
// after it.
[[noreturn]] void RaiseCast(const char16_t* From, const char16_t* To) {
    throw EVariantTypeCastError(UnicodeString(u"Could not convert variant of type (") + From +
                                u") into type (" + To + u")");
}

[[noreturn]] void RaiseOverflow() {
    throw EVariantOverflowError(u"Variant overflow");
}

const char16_t* TypeName(TVarType T) {
    switch (T) {
        case varEmpty:
            return u"Empty";
        case varNull:
            return u"Null";
        case varBoolean:
            return u"Boolean";
        case varInteger:
            return u"Integer";
        case varInt64:
            return u"Int64";
        case varDouble:
            return u"Double";
        case varDate:
            return u"Date";
        case varUString:
            return u"UnicodeString";
        case varUnknown:
            return u"Unknown";
        default:
            return u"Unknown";
    }
}

// Text to number as arithmetic reads it: the locale's decimal separator, and "." as well.
bool TryTextToDouble(const UnicodeString& Text, double& Value) {
    // With "," as the separator, "1,5" passes the first try, while "1.5" fails it and passes the
    // second. The locale goes first, so its reading wins if both would succeed. The settings are
    // copied because the shared ones must not change.
    const TFormatSettings& Settings = FormatSettings();
    if (TryStrToFloat(Text, Value, Settings)) return true;
    if (Settings.DecimalSeparator == u'.') return false;
    TFormatSettings Dot = Settings;
    Dot.DecimalSeparator = u'.';
    return TryStrToFloat(Text, Value, Dot);
}

// A numeric operand as arithmetic and comparison see it.
struct TNumber {
    enum { Int, Float } Kind;
    int64_t I = 0;
    double F = 0;
    bool Wide = false;  // an int64 operand (else int32 or Boolean)
    bool IsDate = false;

    double AsDouble() const { return Kind == Int ? static_cast<double>(I) : F; }
};

TNumber NumberOf(const Variant& V) {
    TNumber N{TNumber::Int};
    switch (V.VarType()) {
        case varBoolean:
            N.I = V.AsBooleanRaw() ? 1 : 0;
            return N;
        case varInteger:
            N.I = V.AsIntegerRaw();
            return N;
        case varInt64:
            N.I = V.AsInt64Raw();
            // Set by the stored type and not by the size of the value: an int64 holding 5 still
            // makes the result of an operation int64.
            N.Wide = true;
            return N;
        case varDouble:
            N.Kind = TNumber::Float;
            N.F = V.AsDoubleRaw();
            return N;
        case varDate:
            N.Kind = TNumber::Float;
            N.F = V.AsDateRaw();
            N.IsDate = true;
            return N;
        case varUString: {
            // ToNumber never returns text, so this recursion ends after one step. Text too large
            // for int32 comes back as int64 and so counts as Wide.
            const Variant Num = V.ToNumber();
            return NumberOf(Num);
        }
        default:
            RaiseCast(TypeName(V.VarType()), u"Double");
    }
}

// Narrows to int32 only when no operand was int64. For example 2147483647 + 1 on two int32 values
// gives the int64 2147483648 and not an overflow, while int64 1 + int32 1 stays int64.
Variant IntResult(int64_t R, bool Wide) {
    if (!Wide && R >= std::numeric_limits<int32_t>::min() && R <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(R));
    return Variant(R);
}

enum class TOp { Add, Sub, Mul };

Variant Arith(const Variant& A, const Variant& B, TOp Op) {
    // Only two texts are joined: "1" + "2" gives "12", but "1" + 2 gives 3, and "5" - "2" gives 3
    // because the other operators always read numbers.
    if (Op == TOp::Add && VarIsStr(A) && VarIsStr(B)) return Variant(A.AsStringRaw() + B.AsStringRaw());
    const TNumber X = NumberOf(A), Y = NumberOf(B);
    if (X.Kind == TNumber::Int && Y.Kind == TNumber::Int) {
        int64_t R = 0;
        // Signed overflow is undefined in C++, so the builtins detect it. A result beyond int64
        // raises and does not fall back to a double.
        const bool Overflow = Op == TOp::Add   ? __builtin_add_overflow(X.I, Y.I, &R)
                              : Op == TOp::Sub ? __builtin_sub_overflow(X.I, Y.I, &R)
                                               : __builtin_mul_overflow(X.I, Y.I, &R);
        if (Overflow) RaiseOverflow();
        return IntResult(R, X.Wide || Y.Wide);
    }
    const double L = X.AsDouble(), Rt = Y.AsDouble();
    const double R = Op == TOp::Add ? L + Rt : Op == TOp::Sub ? L - Rt : L * Rt;
    // A date moved by a number stays a date; the difference of two dates is a number of days.
    const bool DateResult = Op != TOp::Mul && (X.IsDate != Y.IsDate) && (X.IsDate || Op == TOp::Add);
    // A number minus a date, the sum of two dates and any product involving a date are plain
    // doubles.
    return DateResult ? Variant::FromDateTime(R) : Variant(R);
}

int Sign(double D) {
    return D < 0 ? -1 : (D > 0 ? 1 : 0);
}
}  // namespace

TVarType Variant::VarType() const noexcept {
    // The numbers are positions in FValue's list of alternatives, so reordering that list means
    // changing this switch too. Any index past 7 counts as an object.
    switch (FValue.index()) {
        case 0:
            return varEmpty;
        case 1:
            return varNull;
        case 2:
            return varBoolean;
        case 3:
            return varInteger;
        case 4:
            return varInt64;
        case 5:
            return varDouble;
        case 6:
            return varDate;
        case 7:
            return varUString;
        default:
            return varUnknown;
    }
}

// Empty and Null both become empty text, so the result cannot tell them apart. Only an object
// raises.
UnicodeString Variant::ToString() const {
    switch (VarType()) {
        case varEmpty:
        case varNull:
            return UnicodeString();
        case varBoolean:
            return AsBooleanRaw() ? u"True" : u"False";
        case varInteger:
            return IntToStr(AsIntegerRaw());
        case varInt64:
            return IntToStr(AsInt64Raw());
        case varDouble:
            return FloatToStr(AsDoubleRaw());
        case varDate:
            return DateTimeToStr(AsDateRaw());
        case varUString:
            return AsStringRaw();
        default:
            RaiseCast(TypeName(VarType()), u"UnicodeString");
    }
}

Variant Variant::ToNumber() const {
    switch (VarType()) {
        case varBoolean:
            return Variant(static_cast<int32_t>(AsBooleanRaw() ? 1 : 0));
        case varInteger:
        case varInt64:
        case varDouble:
            return *this;
        case varDate:
            return Variant(AsDateRaw());
        case varUString: {
            const UnicodeString T = Trim(AsStringRaw());
            int64_t I = 0;
            // The integer reading comes first so that long whole numbers keep all their digits,
            // which a double loses above 2^53. "42" becomes int32, "3000000000" int64 and "1.5" a
            // double.
            if (KLTryStrToInt64W(T, I)) return IntResult(I, false);
            double D = 0;
            if (TryTextToDouble(T, D)) return Variant(D);
            RaiseCast(u"UnicodeString", u"Double");
        }
        default:
            RaiseCast(TypeName(VarType()), u"Double");
    }
}

double Variant::ToDouble() const {
    // NumberOf would raise for Empty, so it is handled beforehand; Null still raises.
    if (VarType() == varEmpty) return 0.0;
    return NumberOf(*this).AsDouble();
}

int64_t Variant::ToInt64() const {
    switch (VarType()) {
        case varEmpty:
            return 0;
        case varBoolean:
            return AsBooleanRaw() ? 1 : 0;
        case varInteger:
            return AsIntegerRaw();
        case varInt64:
            return AsInt64Raw();
        default:
            break;
    }
    const TNumber N = NumberOf(*this);
    if (N.Kind == TNumber::Int) return N.I;
    // NaN has no integer value and is reported as a failed cast, before rounding and the range
    // check.
    if (std::isnan(N.F)) RaiseCast(TypeName(VarType()), u"Int64");
    const double R = RoundHalfEven(N.F);
    // The check must come before the cast, because converting a double outside the int64 range is
    // undefined behaviour.
    if (!FitsInt64(R)) RaiseOverflow();
    return static_cast<int64_t>(R);
}

// Goes through int64 so that rounding and text parsing are shared, then rejects what does not fit:
// 3000000000 raises and is not cut down.
int32_t Variant::ToInt32() const {
    const int64_t V = ToInt64();
    if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max()) RaiseOverflow();
    return static_cast<int32_t>(V);
}

bool Variant::ToBoolean() const {
    switch (VarType()) {
        case varEmpty:
            return false;
        case varBoolean:
            return AsBooleanRaw();
        case varInteger:
            return AsIntegerRaw() != 0;
        case varInt64:
            return AsInt64Raw() != 0;
        case varDouble:
            return AsDoubleRaw() != 0;
        case varDate:
            return AsDateRaw() != 0;
        case varUString: {
            const UnicodeString T = Trim(AsStringRaw());
            // The words are tried before numbers, and other text must parse as a number: "0.0" is
            // false and "2" is true. Text that is neither raises.
            if (SameText(T, u"true")) return true;
            if (SameText(T, u"false")) return false;
            double D = 0;
            if (TryTextToDouble(T, D)) return D != 0;
            RaiseCast(u"UnicodeString", u"Boolean");
        }
        default:
            RaiseCast(TypeName(VarType()), u"Boolean");
    }
}

// Numbers are taken directly as date values. Unlike in the numeric conversions, Empty raises here,
// and so does Boolean.
TDateTime Variant::ToDateTime() const {
    switch (VarType()) {
        case varDate:
            return AsDateRaw();
        case varInteger:
            return AsIntegerRaw();
        case varInt64:
            return static_cast<double>(AsInt64Raw());
        case varDouble:
            return AsDoubleRaw();
        case varUString: {
            const UnicodeString T = Trim(AsStringRaw());
            TDateTime D = 0;
            // The ISO form is tried before the locale's, so text that both could read gets its ISO
            // meaning.
            if (TryISO8601ToDate(T, D) || TryStrToDateTime(T, D)) return D;
            RaiseCast(u"UnicodeString", u"Date");
        }
        default:
            RaiseCast(TypeName(VarType()), u"Date");
    }
}

// The compound operators build the whole result before assigning, so the target keeps its old
// value if the operation raises. The target's type may change: an int32 can become int64, and /=
// leaves a double.
Variant& Variant::operator+=(const Variant& Other) {
    return *this = *this + Other;
}
Variant& Variant::operator-=(const Variant& Other) {
    return *this = *this - Other;
}
Variant& Variant::operator*=(const Variant& Other) {
    return *this = *this * Other;
}
Variant& Variant::operator/=(const Variant& Other) {
    return *this = *this / Other;
}

bool VarIsClear(const Variant& V) noexcept {
    // An object variant holding a null reference counts as clear, but Null does not.
    return V.VarType() == varEmpty || (V.VarType() == varUnknown && !V.AsObjectRaw());
}
bool VarIsEmpty(const Variant& V) noexcept {
    return V.VarType() == varEmpty;
}
bool VarIsNull(const Variant& V) noexcept {
    return V.VarType() == varNull;
}
bool VarIsOrdinal(const Variant& V) noexcept {
    const TVarType T = V.VarType();
    // Boolean counts as ordinal, and therefore as numeric in VarIsNumeric. Dates and text holding
    // digits do not.
    return T == varBoolean || T == varInteger || T == varInt64;
}
bool VarIsFloat(const Variant& V) noexcept {
    return V.VarType() == varDouble;
}
bool VarIsNumeric(const Variant& V) noexcept {
    return VarIsOrdinal(V) || VarIsFloat(V);
}
bool VarIsStr(const Variant& V) noexcept {
    return V.VarType() == varUString;
}
// Compares exact tags with no conversion, so an empty list gives false.
bool VarIsType(const Variant& V, std::initializer_list<TVarType> Types) noexcept {
    for (TVarType T : Types)
        if (V.VarType() == T) return true;
    return false;
}

UnicodeString VarToUStr(const Variant& V) {
    return V.ToString();
}

Variant VarAsType(const Variant& V, TVarType Type) {
    switch (Type) {
        case varEmpty:
            return Variant();
        case varNull:
            return Null();
        case varBoolean:
            return Variant(V.ToBoolean());
        // A variant reports no tag narrower than varInteger, so all these requests yield an int32
        // value; varSingle likewise yields a double.
        case varSmallint:
        case varShortInt:
        case varByte:
        case varWord:
        case varInteger:
            return Variant(V.ToInt32());
        case varInt64:
            return Variant(V.ToInt64());
        case varSingle:
        case varDouble:
            return Variant(V.ToDouble());
        case varDate:
            return Variant::FromDateTime(V.ToDateTime());
        case varString:
        case varOleStr:
        case varUString:
            return Variant(V.ToString());
        default:
            RaiseCast(TypeName(V.VarType()), TypeName(Type));
    }
}

Variant operator+(const Variant& A, const Variant& B) {
    return Arith(A, B, TOp::Add);
}
Variant operator-(const Variant& A, const Variant& B) {
    return Arith(A, B, TOp::Sub);
}
Variant operator*(const Variant& A, const Variant& B) {
    return Arith(A, B, TOp::Mul);
}

Variant operator/(const Variant& A, const Variant& B) {
    // Both operands are converted before the zero test, so an operand that is not a number raises
    // a cast error even when the divisor is 0. Division always works in doubles: 6 / 3 gives the
    // double 2.
    const double D = NumberOf(B).AsDouble();
    const double N = NumberOf(A).AsDouble();
    if (D == 0) throw EZeroDivide(u"Floating point division by zero");
    return Variant(N / D);
}

Variant operator-(const Variant& A) {
    const TNumber X = NumberOf(A);
    // A negated date becomes a plain double.
    if (X.Kind == TNumber::Float) return Variant(-X.F);
    // The lowest int64 has no positive counterpart, so it must be caught before negating. The
    // lowest int32 is fine: IntResult widens it to the int64 2147483648.
    if (X.I == std::numeric_limits<int64_t>::min()) RaiseOverflow();
    return IntResult(-X.I, X.Wide);
}

int VarCompareValue(const Variant& A, const Variant& B) {
    const TVarType TA = A.VarType(), TB = B.VarType();
    // Empty equals Empty and Null equals Null, but either one against anything else raises. The
    // comparison operators below all come here, so even == can throw.
    if ((TA == varEmpty || TA == varNull || TB == varEmpty || TB == varNull)) {
        if (TA == TB) return 0;
        RaiseCast(TypeName(TA), TypeName(TB));
    }
    if (TA == varUnknown || TB == varUnknown) RaiseCast(TypeName(TA), TypeName(TB));
    if (TA == varUString && TB == varUString) {
        // Two texts compare as text even when both hold digits: "10" sorts before "9", whereas
        // "10" against the number 9 is greater.
        const int C = CompareStr(A.AsStringRaw(), B.AsStringRaw());
        return C < 0 ? -1 : (C > 0 ? 1 : 0);
    }
    // A text against a date is read as a date; against anything else, as a number.
    if (TA == varUString && TB == varDate) return Sign(A.ToDateTime() - B.AsDateRaw());
    if (TB == varUString && TA == varDate) return Sign(A.AsDateRaw() - B.ToDateTime());
    const TNumber X = NumberOf(A), Y = NumberOf(B);
    // Integers are compared without going through double, so neighbouring values above 2^53 stay
    // distinct.
    if (X.Kind == TNumber::Int && Y.Kind == TNumber::Int) return X.I < Y.I ? -1 : (X.I > Y.I ? 1 : 0);
    const double L = X.AsDouble(), R = Y.AsDouble();
    if (std::isnan(L) || std::isnan(R)) {
        if (std::isnan(L) && std::isnan(R)) return 0;
        return std::isnan(L) ? -1 : 1;  // NaN sorts first, so that the order stays total
    }
    return L < R ? -1 : (L > R ? 1 : 0);
}

// All six operators rest on VarCompareValue and so agree with each other. As a result NaN equals
// NaN here, unlike with plain doubles.
bool operator==(const Variant& A, const Variant& B) {
    return VarCompareValue(A, B) == 0;
}
bool operator!=(const Variant& A, const Variant& B) {
    return VarCompareValue(A, B) != 0;
}
bool operator<(const Variant& A, const Variant& B) {
    return VarCompareValue(A, B) < 0;
}
bool operator<=(const Variant& A, const Variant& B) {
    return VarCompareValue(A, B) <= 0;
}
bool operator>(const Variant& A, const Variant& B) {
    return VarCompareValue(A, B) > 0;
}
bool operator>=(const Variant& A, const Variant& B) {
    return VarCompareValue(A, B) >= 0;
}
