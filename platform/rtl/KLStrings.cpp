/*
 * Supplies the text functions of the runtime: case mapping, strict integer parsing, trimming,
 * comparison, numbering and replacement, on UTF-16 text. The Ansi comparisons go through Collate,
 * which uses an ICU collator cloned for the calling thread and falls back to comparing code units
 * when there is no collator. CompareStr and CompareText need no collation data and work unit by
 * unit. The integer parsers share one template that reports failure by its result, and the
 * KLStrToInt functions turn that failure into EConvertError.
 */
#include "rtl/KLStrings.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

#include "rtl/KLExceptions.h"
#include "rtl/NumberFormat.h"

namespace {
// Applies a per-code-point mapping, keeping surrogate pairs together.
template <typename TMap>
UnicodeString MapCodePoints(const UnicodeString& Text, TMap Map) {
    // One code point maps to one code point, so a letter cannot expand: KLUpperCaseW leaves "ß" as
    // it is, while AnsiUpperCase turns it into "SS".
    UnicodeString Result;
    Result.reserve(Text.size());
    const size_t N = Text.size();
    for (size_t I = 0; I < N; ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < N && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        } else if (C >= 0xD800 && C <= 0xDFFF) {
            Result.push_back(static_cast<char16_t>(C));  // an unpaired surrogate stays as it is
            continue;
        }
        AppendCodePoint(Result, static_cast<char32_t>(Map(static_cast<UChar32>(C))));
    }
    return Result;
}

// The collators: one prototype per strength, opened on first use, and one clone per thread
// (collators are not safe to share between threads).
std::unique_ptr<icu::Collator> OpenCollator(icu::Collator::ECollationStrength Strength) {
    // Returns null on failure, which callers answer with an ordinal comparison. The locale is
    // fixed to English, so the order does not depend on the user's settings.
    UErrorCode Status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> Result(icu::Collator::createInstance(icu::Locale("en"), Status));
    if (U_FAILURE(Status) || !Result) return nullptr;
    Result->setStrength(Strength);
    // Spaces and punctuation count like other characters, so "a-b" and "ab" are not equal.
    Result->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, Status);
    return U_FAILURE(Status) ? nullptr : std::move(Result);
}

// Secondary strength tells accents apart but not case; tertiary adds case. The static locals are
// initialised once, even when several threads arrive together.
const icu::Collator* Prototype(bool CaseSensitive) {
    static const std::unique_ptr<icu::Collator> Secondary = OpenCollator(icu::Collator::SECONDARY);
    static const std::unique_ptr<icu::Collator> Tertiary = OpenCollator(icu::Collator::TERTIARY);
    return CaseSensitive ? Tertiary.get() : Secondary.get();
}

// The clone belongs to the calling thread and is freed when that thread ends, so the pointer must
// not be kept or passed to another thread.
icu::Collator* ThreadCollator(bool CaseSensitive) {
    thread_local std::unique_ptr<icu::Collator> Clones[2];
    auto& Slot = Clones[CaseSensitive ? 1 : 0];
    if (!Slot) {
        const icu::Collator* Proto = Prototype(CaseSensitive);
        if (Proto) Slot.reset(Proto->clone());
    }
    return Slot.get();
}

// Zero means equal at the chosen strength, not identical: with CaseSensitive false, "Abc" and
// "ABC" give 0.
int Collate(const UnicodeString& A, const UnicodeString& B, bool CaseSensitive) {
    icu::Collator* Coll = ThreadCollator(CaseSensitive);
    if (!Coll) {
        // No collation data: fall back to an ordinal comparison of the (folded) texts.
        return CaseSensitive ? CompareStr(A, B) : CompareStr(KLLowerCaseW(A), KLLowerCaseW(B));
    }
    UErrorCode Status = U_ZERO_ERROR;
    const UCollationResult R = Coll->compare(A.data(), static_cast<int32_t>(A.size()), B.data(),
                                             static_cast<int32_t>(B.size()), Status);
    if (U_FAILURE(Status)) return CompareStr(A, B);
    return R == UCOL_LESS ? -1 : (R == UCOL_GREATER ? 1 : 0);
}

// Case folding per code unit, so that positions in the folded text match the original.
UnicodeString FoldUnits(const UnicodeString& Text) {
    UnicodeString Result(Text);
    for (auto& C : Result)
        if (C < 0xD800 || C > 0xDFFF) {
            // Surrogates are skipped and a folding that needs two units is dropped, so the length
            // stays the same. Letters beyond U+FFFF therefore match in their exact case alone.
            const UChar32 F = u_foldCase(C, U_FOLD_CASE_DEFAULT);
            if (F <= 0xFFFF) C = static_cast<char16_t>(F);
        }
    return Result;
}

// Control characters count as blank, among them tab, CR, LF and U+0000; the no-break space U+00A0
// does not.
bool IsBlank(char16_t C) {
    return C <= u' ';
}

// Accepts one optional sign followed by ASCII digits and nothing else, not even blanks. An empty
// text or a lone sign fails, and Value is left untouched on failure.
template <typename T>
bool TryStrictInt(const UnicodeString& Text, T& Value) {
    size_t I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == u'+' || Text[I] == u'-')) Negative = Text[I++] == u'-';
    if (I == Text.size()) return false;
    using U = std::make_unsigned_t<T>;
    // The negative range reaches one further: for a 32-bit int the limit is 2147483648 after a
    // minus sign and 2147483647 otherwise.
    const U Limit = Negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1u
                             : static_cast<U>(std::numeric_limits<T>::max());
    U Magnitude = 0;
    for (; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C < u'0' || C > u'9') return false;
        const U Digit = static_cast<U>(C - u'0');
        // Tests before multiplying, so Magnitude cannot wrap. For "2147483648" as an int,
        // 214748364 is greater than (2147483647 - 8) / 10 = 214748363, and the text is refused.
        if (Magnitude > (Limit - Digit) / 10) return false;
        Magnitude = Magnitude * 10 + Digit;
    }
    // The negation is done unsigned, because the magnitude of the lowest value does not fit in T.
    Value = Negative ? static_cast<T>(U(0) - Magnitude) : static_cast<T>(Magnitude);
    return true;
}

[[noreturn]] void RaiseNotInteger(const UnicodeString& Text) {
    throw EConvertError(u"'" + Text + u"' is not a valid integer value");
}

// Bijective numbering over an alphabet: 1 is the first letter, Size + 1 two first letters.
UnicodeString BijectiveOver(int64_t Value, const char32_t* Alphabet, int Size) {
    if (Value < 1) return KLIntToStrW(Value);
    std::u32string Letters;
    uint64_t N = static_cast<uint64_t>(Value);
    while (N > 0) {
        // There is no zero digit, so one is taken off before each division. For 28 over 26
        // letters, 27 gives "b" and leaves 1, then 0 gives "a"; reversed, that is "ab".
        --N;
        Letters.push_back(Alphabet[N % static_cast<uint64_t>(Size)]);
        N /= static_cast<uint64_t>(Size);
    }
    UnicodeString Result;
    for (auto It = Letters.rbegin(); It != Letters.rend(); ++It) AppendCodePoint(Result, *It);
    return Result;
}
}  // namespace

UnicodeString KLLowerCaseW(const UnicodeString& Text) {
    return MapCodePoints(Text, u_tolower);
}

UnicodeString KLUpperCaseW(const UnicodeString& Text) {
    return MapCodePoints(Text, u_toupper);
}

// Title case differs from upper case for some letters: U+01C6 becomes U+01C5, not U+01C4. A
// leading surrogate pair is taken as one letter.
UnicodeString KLUpperFirstW(const UnicodeString& Text) {
    if (Text.empty()) return Text;
    const size_t FirstLen =
        (Text[0] >= 0xD800 && Text[0] <= 0xDBFF && Text.size() > 1 && Text[1] >= 0xDC00 && Text[1] <= 0xDFFF)
            ? 2
            : 1;
    return MapCodePoints(Text.substr(0, FirstLen), u_totitle) + Text.substr(FirstLen);
}

bool KLTryStrToIntW(const UnicodeString& Text, int& Value) {
    return TryStrictInt<int>(Text, Value);
}

int KLStrToIntW(const UnicodeString& Text) {
    int Value = 0;
    if (!KLTryStrToIntW(Text, Value)) RaiseNotInteger(Text);
    return Value;
}

bool KLTryStrToInt64W(const UnicodeString& Text, int64_t& Value) {
    return TryStrictInt<int64_t>(Text, Value);
}

int64_t KLStrToInt64W(const UnicodeString& Text) {
    int64_t Value = 0;
    if (!KLTryStrToInt64W(Text, Value)) RaiseNotInteger(Text);
    return Value;
}

double KLStrToFloatW(const UnicodeString& Text) {
    return StrToFloat(Text);
}

UnicodeString KLIntToStrW(int64_t Value) {
    return IntToStr(Value);
}

// Positions count from 1, and 0 means not found: looking for "b" in "abcb" from Offset 3 gives 4.
// An empty Sub is not found, nor is anything from an Offset outside the text.
int KLPosW(const UnicodeString& Sub, const UnicodeString& Text, int Offset) {
    if (Sub.empty() || Offset < 1 || static_cast<size_t>(Offset) > Text.size()) return 0;
    const size_t Found = Text.find(Sub, static_cast<size_t>(Offset - 1));
    return Found == UnicodeString::npos ? 0 : static_cast<int>(Found) + 1;
}

UnicodeString TrimLeft(const UnicodeString& Text) {
    size_t I = 0;
    while (I < Text.size() && IsBlank(Text[I])) ++I;
    return Text.substr(I);
}

UnicodeString TrimRight(const UnicodeString& Text) {
    size_t N = Text.size();
    while (N > 0 && IsBlank(Text[N - 1])) --N;
    return Text.substr(0, N);
}

UnicodeString Trim(const UnicodeString& Text) {
    return TrimLeft(TrimRight(Text));
}

int AnsiCompareText(const UnicodeString& A, const UnicodeString& B) {
    return Collate(A, B, false);
}
bool AnsiSameText(const UnicodeString& A, const UnicodeString& B) {
    return Collate(A, B, false) == 0;
}
// Texts that AnsiSameText finds equal get the same key, so the key can serve in a map or set
// instead of repeated collation.
std::string AnsiTextKey(const UnicodeString& Text) {
    icu::Collator* Coll = ThreadCollator(false);
    if (!Coll) return UnicodeToUTF8(KLLowerCaseW(Text));  // as Collate's fallback compares
    const int32_t Length = static_cast<int32_t>(Text.size());
    std::string Key(size_t(Length) * 4 + 16, '\0');
    for (;;) {
        const int32_t Need = Coll->getSortKey(Text.data(), Length, reinterpret_cast<uint8_t*>(Key.data()),
                                              static_cast<int32_t>(Key.size()));
        if (Need <= 0) return UnicodeToUTF8(KLLowerCaseW(Text));
        // Need is the full length even when the buffer was too small, so the next pass has enough
        // room. The kept length includes the zero byte with which ICU ends a sort key.
        if (size_t(Need) <= Key.size()) {
            Key.resize(size_t(Need));
            return Key;
        }
        Key.resize(size_t(Need));
    }
}
int AnsiCompareStr(const UnicodeString& A, const UnicodeString& B) {
    return Collate(A, B, true);
}
bool AnsiSameStr(const UnicodeString& A, const UnicodeString& B) {
    return Collate(A, B, true) == 0;
}

// Maps the text as a whole, so its length may change. The root locale keeps language rules out,
// such as the Turkish dotted capital I.
UnicodeString AnsiUpperCase(const UnicodeString& Text) {
    icu::UnicodeString U(Text.data(), static_cast<int32_t>(Text.size()));
    U.toUpper(icu::Locale::getRoot());
    return UnicodeString(U.getBuffer(), static_cast<size_t>(U.length()));
}

// Context counts here: a capital sigma at the end of a word becomes "ς", which KLLowerCaseW, going
// letter by letter, does not do.
UnicodeString AnsiLowerCase(const UnicodeString& Text) {
    icu::UnicodeString U(Text.data(), static_cast<int32_t>(Text.size()));
    U.toLower(icu::Locale::getRoot());
    return UnicodeString(U.getBuffer(), static_cast<size_t>(U.length()));
}

// The result is the difference of the first unequal units, or else of the lengths: "ab" against
// "abcd" gives -2. Callers should rely on its sign. A length difference too large for an int is
// clamped.
int CompareStr(const UnicodeString& A, const UnicodeString& B) {
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I)
        if (A[I] != B[I]) return static_cast<int>(A[I]) - static_cast<int>(B[I]);
    const int64_t Diff = static_cast<int64_t>(A.size()) - static_cast<int64_t>(B.size());
    return Diff < 0 ? (Diff < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int>(Diff))
                    : (Diff > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(Diff));
}

// Folds just A to Z, so "É" and "é" stay different; AnsiCompareText treats them as equal when its
// collator is available.
int CompareText(const UnicodeString& A, const UnicodeString& B) {
    auto Lower = [](char16_t C) { return (C >= u'A' && C <= u'Z') ? static_cast<char16_t>(C + 32) : C; };
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        const char16_t X = Lower(A[I]), Y = Lower(B[I]);
        if (X != Y) return static_cast<int>(X) - static_cast<int>(Y);
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

UnicodeString IntToHexU(uint64_t Value, int Digits) {
    static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
    UnicodeString Result;
    // The body runs at least once, so 0 gives "0". Digits is a minimum width, capped at 32: 255
    // with 4 gives "00FF", and a longer number is not cut.
    do {
        Result.insert(Result.begin(), HexDigits[Value & 0xF]);
        Value >>= 4;
    } while (Value != 0);
    if (Digits > 32) Digits = 32;
    if (static_cast<int>(Result.size()) < Digits)
        Result.insert(0, static_cast<size_t>(Digits) - Result.size(), u'0');
    return Result;
}

UnicodeString CodePointToUTF16(char32_t CodePoint) {
    UnicodeString Result;
    AppendCodePoint(Result, CodePoint);
    return Result;
}

UnicodeString IntToRoman(int64_t Value, bool UpperCase) {
    if (Value < 1) return KLIntToStrW(Value);
    static constexpr struct {
        int Amount;
        const char16_t* Upper;
        const char16_t* Lower;
    } Steps[] = {{1000, u"M", u"m"}, {900, u"CM", u"cm"}, {500, u"D", u"d"}, {400, u"CD", u"cd"},
                 {100, u"C", u"c"},  {90, u"XC", u"xc"},  {50, u"L", u"l"},  {40, u"XL", u"xl"},
                 {10, u"X", u"x"},   {9, u"IX", u"ix"},   {5, u"V", u"v"},   {4, u"IV", u"iv"},
                 {1, u"I", u"i"}};
    // Very large values would make huge texts; beyond this many thousands the decimal text is used.
    if (Value / 1000 > 100000) return KLIntToStrW(Value);
    UnicodeString Result;
    // The steps must stay in falling order, with the subtractive pairs among them: 1994 takes M,
    // CM, XC and IV, giving MCMXCIV.
    for (const auto& Step : Steps)
        while (Value >= Step.Amount) {
            Result += UpperCase ? Step.Upper : Step.Lower;
            Value -= Step.Amount;
        }
    return Result;
}

UnicodeString IntToAlpha(int64_t Value, bool UpperCase) {
    static constexpr char32_t Lower[] = U"abcdefghijklmnopqrstuvwxyz";
    static constexpr char32_t Upper[] = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The size 26 leaves out the literal's terminating zero. 26 gives "z", 27 "aa" and 703 "aaa".
    return BijectiveOver(Value, UpperCase ? Upper : Lower, 26);
}

// The alphabet has 24 letters, without the final sigma, so 25 gives "αα".
UnicodeString IntToLowerGreek(int64_t Value) {
    static constexpr char32_t Greek[] = U"αβγδεζηθικλμνξοπρστυφχψω";
    return BijectiveOver(Value, Greek, 24);
}

UnicodeString DoublePercentSigns(const UnicodeString& Text) {
    UnicodeString Result;
    Result.reserve(Text.size());
    for (char16_t C : Text) {
        Result.push_back(C);
        if (C == u'%') Result.push_back(u'%');
    }
    return Result;
}

UnicodeString StringReplace(const UnicodeString& Text, const UnicodeString& OldPattern,
                            const UnicodeString& NewPattern, TReplaceFlags Flags) {
    // An empty pattern would match without moving From forward, and replacing all would not end.
    if (OldPattern.empty()) return Text;
    const bool IgnoreCase = (Flags & rfIgnoreCase) != 0;
    const UnicodeString Haystack = IgnoreCase ? FoldUnits(Text) : UnicodeString();
    const UnicodeString Needle = IgnoreCase ? FoldUnits(OldPattern) : UnicodeString();
    const UnicodeString& Where = IgnoreCase ? Haystack : Text;
    const UnicodeString& What = IgnoreCase ? Needle : OldPattern;
    UnicodeString Result;
    size_t From = 0;
    while (true) {
        const size_t Found = Where.find(What, From);
        if (Found == UnicodeString::npos) break;
        // Matches are found in the folded text but copied by position from Text, so the parts
        // between them keep their case.
        Result.append(Text, From, Found - From);
        Result += NewPattern;
        // The search goes on after the match, so inserted text is not searched again and matches
        // do not overlap: replacing all "aa" in "aaa" with "b" gives "ba".
        From = Found + What.size();
        if ((Flags & rfReplaceAll) == 0) break;
    }
    Result.append(Text, From, UnicodeString::npos);
    return Result;
}
