// KLReportTypes.h — the small shared vocabulary of the report library: value arrays, shared
// enumerations and the helpers that fix how a value's absence is recognised, how a value becomes text
// and how it becomes a number. Every module uses them, so they behave the same everywhere.
#pragma once
#include <cstdint>
#include <vector>

#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

// A field handle of a query processor: only the processor that returned it understands it; nullptr
// means no field.
using TKLFieldHandle = void*;

using TKLReportStringArray = std::vector<UnicodeString>;
using TKLReportIntegerArray = std::vector<int32_t>;
using TKLReportVariantArray = std::vector<Variant>;

// Currency of number words; klcDefault names none (the amount is spelled without currency words).
enum TKLCurrency { klcDefault, klcUSD, klcEUR, klcRUB, klcBRL };
enum TKLGrammaticalGender { klggMale, klggFemale, klggNeuter };
// Gradient fill of shapes.
enum TKLGradientType { klgtNone, klgtVertical, klgtHorizontal };
// The comparison operators of expressions.
enum TKLCompareOperation {
    klcpEqual,
    klcpNotEqual,
    klcpLess,
    klcpLessOrEqual,
    klcpGreater,
    klcpGreaterOrEqual
};

// True when V holds no value: unassigned (or an object variant holding nothing) or null.
bool VarIsClearOrNull(const Variant& V);

// VarToUStr (a value as text with the current locale settings; null and unassigned give the empty
// text) is the platform's conversion of rtl/Variant.h.

// Converts V in place to a number and tells whether it was numeric. Unassigned and null become the
// integer 0, Booleans 1 or 0. With IntegerOnly, a number must be whole (within 1e-8) and becomes a
// 64-bit integer; NaN, infinities and values beyond the 64-bit range are not whole. A text of ASCII
// digits, with an optional leading "-", becomes an integer (32-bit when it fits, else 64-bit; beyond
// that a double, or false with IntegerOnly). Without IntegerOnly any other text is read as a float by
// the locale, "." being accepted as the decimal separator too. Dates and other kinds are not numbers.
// On false V is left unchanged. Never throws.
bool VarToNumber(Variant& V, bool IntegerOnly);

// Removes element Index, shifting the later ones down; an index at or past the end does nothing.
void DeleteItemFromArray(TKLReportStringArray& A, uint32_t Index);
void DeleteItemFromArray(TKLReportIntegerArray& A, uint32_t Index);
void DeleteItemFromArray(TKLReportVariantArray& A, uint32_t Index);
