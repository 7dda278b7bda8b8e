// KLStrings.h — string helpers on UTF-16 text: case, comparison, conversion, search, numbering.
//
// Positions are 1-based where the helper mirrors a platform search (Pos), as the callers count.
#pragma once
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "rtl/KLUnicode.h"

// Simple per-code-point case mapping: the length never changes ("ß" stays "ß").
UnicodeString KLLowerCaseW(const UnicodeString& Text);
UnicodeString KLUpperCaseW(const UnicodeString& Text);
// The first code point in title case, the rest unchanged.
UnicodeString KLUpperFirstW(const UnicodeString& Text);

// Strict 32-bit decimal integer: an optional sign and decimal digits, nothing else (no blanks).
// Throws EConvertError on anything else or on overflow.
int KLStrToIntW(const UnicodeString& Text);
bool KLTryStrToIntW(const UnicodeString& Text, int& Value);
// The same in 64 bits.
int64_t KLStrToInt64W(const UnicodeString& Text);
bool KLTryStrToInt64W(const UnicodeString& Text, int64_t& Value);
// Floating-point text with the default settings' decimal separator (see StrToFloat); throws
// EConvertError.
double KLStrToFloatW(const UnicodeString& Text);
UnicodeString KLIntToStrW(int64_t Value);
// 1-based position of Sub in Text at or after Offset; 0 when not found (or Sub is empty).
int KLPosW(const UnicodeString& Sub, const UnicodeString& Text, int Offset = 1);
inline int Pos(const UnicodeString& Sub, const UnicodeString& Text, int Offset = 1) {
    return KLPosW(Sub, Text, Offset);
}
// Whether Text ends with Tail, case counting (every text ends with the empty one).
inline bool KLEndsWithW(const UnicodeString& Text, const UnicodeString& Tail) {
    return Text.ends_with(Tail);
}

// Removes characters up to U+0020 (blanks and control characters).
UnicodeString Trim(const UnicodeString& Text);
UnicodeString TrimLeft(const UnicodeString& Text);
UnicodeString TrimRight(const UnicodeString& Text);

// Locale comparison ignoring case (a collator at secondary strength: accents count, case does not).
// Negative, 0 or positive. Safe to call from any thread.
int AnsiCompareText(const UnicodeString& A, const UnicodeString& B);
bool AnsiSameText(const UnicodeString& A, const UnicodeString& B);
// A key of the text that is equal for two texts exactly when AnsiCompareText finds them equal (for
// hashing texts that compare so).
std::string AnsiTextKey(const UnicodeString& Text);
// Locale comparison that counts case (tertiary strength).
int AnsiCompareStr(const UnicodeString& A, const UnicodeString& B);
bool AnsiSameStr(const UnicodeString& A, const UnicodeString& B);
// Full locale-independent case mapping (the length may change: "ß" becomes "SS").
UnicodeString AnsiUpperCase(const UnicodeString& Text);
UnicodeString AnsiLowerCase(const UnicodeString& Text);

// Ordinal comparison by UTF-16 code unit: the difference of the first differing units, or of the
// lengths when one text starts the other.
int CompareStr(const UnicodeString& A, const UnicodeString& B);
inline bool SameStr(const UnicodeString& A, const UnicodeString& B) {
    return A == B;
}
// Ordinal comparison ignoring ASCII letter case only (identifiers, class names).
int CompareText(const UnicodeString& A, const UnicodeString& B);
inline bool SameText(const UnicodeString& A, const UnicodeString& B) {
    return CompareText(A, B) == 0;
}

// A less-than for ordered containers that agrees with AnsiCompareText.
struct TKLTextLess {
    bool operator()(const UnicodeString& A, const UnicodeString& B) const {
        return AnsiCompareText(A, B) < 0;
    }
};

// Upper-case hexadecimal of the value's unsigned bit pattern (-1 as int is "FFFFFFFF"), padded
// with zeros to at least Digits.
UnicodeString IntToHexU(uint64_t Value, int Digits);
template <std::integral T>
UnicodeString IntToHex(T Value, int Digits = 0) {
    return IntToHexU(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(Value)), Digits);
}

// One code point as UTF-16 (a surrogate pair above U+FFFF); empty for surrogates and values
// above U+10FFFF.
UnicodeString CodePointToUTF16(char32_t CodePoint);

// Numbering. Values below 1 are given in decimal.
// Roman: I V X L C D M with subtractive pairs; thousands beyond 3999 repeat M.
UnicodeString IntToRoman(int64_t Value, bool UpperCase = true);
// Alphabetic, bijective base 26 as spreadsheets count: a..z, aa, ab, ..., zz, aaa.
UnicodeString IntToAlpha(int64_t Value, bool UpperCase = false);
// Lower-case Greek, the 24 letters without final sigma, by the same scheme: α..ω, αα, αβ, ...
UnicodeString IntToLowerGreek(int64_t Value);

// Doubles every "%", so that a text can be passed where a format is expected.
UnicodeString DoublePercentSigns(const UnicodeString& Text);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags A, TReplaceFlags B) {
    return static_cast<TReplaceFlags>(static_cast<unsigned>(A) | static_cast<unsigned>(B));
}
// Replaces the first (or every) occurrence of OldPattern; rfIgnoreCase matches with simple case
// folding. An empty pattern changes nothing.
UnicodeString StringReplace(const UnicodeString& Text, const UnicodeString& OldPattern,
                            const UnicodeString& NewPattern, TReplaceFlags Flags = rfNone);
