/*
 * Recognises missing values, turns variants into numbers and deletes array elements by index. A
 * conversion first settles missing values, Booleans and dates, then sends numbers and texts to
 * separate helpers. These write to the variant only once they have succeeded, which is what leaves
 * it intact on failure.
 */
#include "KLReportTypes.h"

#include <cmath>
#include <limits>

#include "rtl/KLMath.h"
#include "rtl/NumberFormat.h"

bool VarIsClearOrNull(const Variant& V) {
    return VarIsClear(V) || VarIsNull(V);
}

namespace {

// Whole numbers within 1e-8 become 64-bit integers; integers never go through a double.
bool NumericToWhole(Variant& V) {
    switch (V.VarType()) {
        case varInteger:
            V = static_cast<int64_t>(V.AsIntegerRaw());
            return true;
        case varInt64:
            return true;
        default:
            break;
    }
    const double D = V.ToDouble();
    // The range check has to come before the cast, because casting a double that int64_t cannot
    // hold is undefined behaviour. It is repeated after rounding, on the value that is really
    // cast.
    if (!FitsInt64(D)) return false;  // NaN and infinities too
    const double Frac = D - std::trunc(D);
    if (std::fabs(Frac) >= 1e-8) return false;
    const double Rounded = RoundHalfEven(D);
    if (!FitsInt64(Rounded)) return false;
    V = static_cast<int64_t>(Rounded);
    return true;
}

// An optional "-" and then only ASCII digits (at least one).
bool IsDigitText(const UnicodeString& S) {
    size_t Start = (!S.empty() && S[0] == u'-') ? 1 : 0;
    if (Start >= S.size()) return false;
    for (size_t I = Start; I < S.size(); ++I)
        if (S[I] < u'0' || S[I] > u'9') return false;
    return true;
}

bool TextToNumber(Variant& V, bool IntegerOnly) {
    const UnicodeString S = VarToUStr(V);
    if (S.empty()) return false;
    if (IsDigitText(S)) {
        int64_t Value = 0;
        if (TryStrToInt64(S, Value)) {
            // The narrower type wins: 2147483647 becomes a 32-bit integer, 2147483648 a 64-bit
            // one.
            if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max())
                V = static_cast<int32_t>(Value);
            else
                V = Value;
            return true;
        }
        // Too long for 64 bits: only a float can hold it.
        if (IntegerOnly) return false;
    } else if (IntegerOnly) {
        return false;
    }
    const TFormatSettings& Settings = FormatSettings();
    UnicodeString Text = S;
    // Only the first "." is exchanged: with "," as the decimal separator, "1.5" is read as "1,5".
    if (Settings.DecimalSeparator != u'.') {
        const size_t Dot = Text.find(u'.');
        if (Dot != UnicodeString::npos) Text[Dot] = Settings.DecimalSeparator;
    }
    double Value = 0;
    if (!TryStrToFloat(Text, Value, Settings)) return false;
    V = Value;
    return true;
}

}  // namespace

// The integer type of the result depends on the input even with IntegerOnly: missing values,
// Booleans and short digit texts give 32-bit integers, numbers give 64-bit ones. Callers must
// check the type before a raw read.
bool VarToNumber(Variant& V, bool IntegerOnly) {
    if (VarIsClearOrNull(V)) {
        V = 0;
        return true;
    }
    switch (V.VarType()) {
        case varBoolean:
            V = V.AsBooleanRaw() ? 1 : 0;
            return true;
        case varDate:
            return false;
        default:
            break;
    }
    if (VarIsNumeric(V)) return IntegerOnly ? NumericToWhole(V) : true;
    if (VarIsStr(V)) return TextToNumber(V, IntegerOnly);
    return false;
}

namespace {
template <typename TArray>
void DeleteItem(TArray& A, uint32_t Index) {
    // Erasing at end() is undefined behaviour, so the test is needed for the empty array too.
    if (Index < A.size()) A.erase(A.begin() + Index);
}
}  // namespace

void DeleteItemFromArray(TKLReportStringArray& A, uint32_t Index) {
    DeleteItem(A, Index);
}
void DeleteItemFromArray(TKLReportIntegerArray& A, uint32_t Index) {
    DeleteItem(A, Index);
}
void DeleteItemFromArray(TKLReportVariantArray& A, uint32_t Index) {
    DeleteItem(A, Index);
}
