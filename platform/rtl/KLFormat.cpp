/*
 * Expands percent placeholders in a text from a list of variants. KLFormatW copies ordinary
 * characters and hands each possible placeholder to ParseSpec, which fills a TSpec; Render then
 * converts the chosen argument, and KLFormatW pads the result to the width. Failure travels as
 * false or an empty optional, and the placeholder then stays in the output. The only parsing state
 * carried from one placeholder to the next is the number of the next argument.
 */
#include "rtl/KLFormat.h"

#include <optional>

#include "rtl/KLStrings.h"
#include "rtl/NumberFormat.h"

namespace {
// Widths and precisions above this are not taken: a placeholder asking for more stays as it is.
constexpr int MaxWidth = 4096;

// A negative Width or Precision means "not given", which differs from zero: "%.0f" asks for no
// decimals, while "%f" gets two.
struct TSpec {
    std::optional<size_t> Index;
    bool LeftAlign = false;
    int Width = -1;
    int Precision = -1;
    char16_t Type = 0;
};

// Reads a run of digits; false when it is too large.
bool ReadNumber(const UnicodeString& F, size_t& I, int& Value) {
    Value = 0;
    while (I < F.size() && F[I] >= u'0' && F[I] <= u'9') {
        Value = Value * 10 + (F[I] - u'0');
        // Checking after each digit also rules out overflow: Value cannot pass 4096 * 10 + 9
        // before the run is refused.
        if (Value > MaxWidth) return false;
        ++I;
    }
    return true;
}

// Parses the placeholder starting after "%" at I; on success I is past its type letter.
bool ParseSpec(const UnicodeString& F, size_t& I, TSpec& Spec) {
    // An index is digits followed by ":"; otherwise the digits are the width.
    size_t J = I;
    int Number = 0;
    if (!ReadNumber(F, J, Number)) return false;
    if (J > I && J < F.size() && F[J] == u':') {
        Spec.Index = static_cast<size_t>(Number);
        I = J + 1;
    }
    if (I < F.size() && F[I] == u'-') {
        Spec.LeftAlign = true;
        ++I;
    }
    J = I;
    if (!ReadNumber(F, I, Number)) return false;
    if (I > J) Spec.Width = Number;
    if (I < F.size() && F[I] == u'.') {
        ++I;
        J = I;
        if (!ReadNumber(F, I, Number)) return false;
        // A bare point counts as precision 0, so "%.s" gives an empty text.
        Spec.Precision = I > J ? Number : 0;
    }
    if (I >= F.size()) return false;
    const char16_t T = F[I] | 0x20;  // letters in either case
    if (T != u's' && T != u'd' && T != u'u' && T != u'x' && T != u'f' && T != u'e' && T != u'g' && T != u'n')
        return false;
    Spec.Type = T;
    ++I;
    return true;
}

// Accepts ordinals, and strings that hold an integer once trimmed; anything else gives no value,
// so the placeholder stays.
std::optional<int64_t> IntegerOf(const Variant& V) {
    if (VarIsOrdinal(V)) return V.ToInt64();
    if (VarIsStr(V)) {
        int64_t Value = 0;
        if (KLTryStrToInt64W(Trim(V.AsStringRaw()), Value)) return Value;
    }
    return std::nullopt;
}

std::optional<double> FloatOf(const Variant& V) {
    if (VarIsNumeric(V) || V.VarType() == varDate) return V.ToDouble();
    if (VarIsStr(V)) {
        double Value = 0;
        if (TryStrToFloat(V.AsStringRaw(), Value)) return Value;
    }
    return std::nullopt;
}

// Zeros go in after a minus sign, which does not count as a digit: "-5" with Minimum 3 becomes
// "-005".
UnicodeString PadDigits(UnicodeString Digits, int Minimum) {
    const bool Negative = !Digits.empty() && Digits[0] == u'-';
    const size_t Len = Digits.size() - (Negative ? 1 : 0);
    if (Minimum > 0 && Len < static_cast<size_t>(Minimum))
        Digits.insert(Negative ? 1 : 0, static_cast<size_t>(Minimum) - Len, u'0');
    return Digits;
}

std::optional<UnicodeString> Render(const TSpec& Spec, const Variant& V) {
    switch (Spec.Type) {
        case u's': {
            if (V.VarType() == varUnknown) return std::nullopt;
            UnicodeString S = VarToUStr(V);
            if (Spec.Precision >= 0 && S.size() > static_cast<size_t>(Spec.Precision)) {
                size_t Keep = static_cast<size_t>(Spec.Precision);
                if (Keep > 0 && S[Keep - 1] >= 0xD800 && S[Keep - 1] <= 0xDBFF) --Keep;  // keep pairs whole
                S.resize(Keep);
            }
            return S;
        }
        case u'd': {
            const auto I = IntegerOf(V);
            if (!I) return std::nullopt;
            return PadDigits(IntToStr(*I), Spec.Precision);
        }
        case u'u':
        case u'x': {
            const auto I = IntegerOf(V);
            if (!I) return std::nullopt;
            // A 32-bit value shows its 32-bit pattern, a wider one its 64-bit pattern.
            const bool Narrow = V.VarType() != varInt64 && *I >= INT32_MIN && *I <= INT32_MAX;
            // A 32-bit -1 gives 4294967295 for "u" and FFFFFFFF for "x"; an Int64 -1 keeps all 64
            // bits set. The casts through 32 bits drop the sign extension.
            const uint64_t Bits =
                Narrow ? static_cast<uint32_t>(static_cast<int32_t>(*I)) : static_cast<uint64_t>(*I);
            if (Spec.Type == u'x') return IntToHexU(Bits, Spec.Precision);
            UnicodeString S;
            for (char C : std::to_string(Bits)) S.push_back(static_cast<char16_t>(C));
            return PadDigits(S, Spec.Precision);
        }
        default: {
            const auto F = FloatOf(V);
            if (!F) return std::nullopt;
            switch (Spec.Type) {
                case u'f':
                    return FloatToStrF(*F, ffFixed, 17, Spec.Precision < 0 ? 2 : Spec.Precision);
                case u'n':
                    return FloatToStrF(*F, ffNumber, 17, Spec.Precision < 0 ? 2 : Spec.Precision);
                case u'e':
                    // For "e" and "g" the precision takes the place of the 17 above, so it sets
                    // significant digits rather than decimals.
                    return FloatToStrF(*F, ffExponent, Spec.Precision < 0 ? 15 : Spec.Precision, 3);
                default:
                    return FloatToStrF(*F, ffGeneral, Spec.Precision < 0 ? 15 : Spec.Precision, 3);
            }
        }
    }
}
}  // namespace

UnicodeString KLFormatW(const UnicodeString& Format, std::span<const Variant> Args) {
    UnicodeString Out;
    Out.reserve(Format.size());
    size_t Next = 0;
    for (size_t I = 0; I < Format.size();) {
        if (Format[I] != u'%') {
            Out.push_back(Format[I++]);
            continue;
        }
        if (I + 1 < Format.size() && Format[I + 1] == u'%') {
            Out.push_back(u'%');
            I += 2;
            continue;
        }
        const size_t Start = I;
        size_t J = I + 1;
        TSpec Spec;
        if (!ParseSpec(Format, J, Spec)) {
            // Not a placeholder: the "%" stays, and the text after it is copied as usual.
            Out.push_back(u'%');
            I = Start + 1;
            continue;
        }
        I = J;
        // An explicit index also moves the sequence: after "%0:s" a plain "%s" takes argument 1.
        // Next advances even when the argument is missing or cannot be shown, so later
        // placeholders keep their own arguments.
        const size_t Index = Spec.Index ? *Spec.Index : Next;
        Next = Index + 1;
        std::optional<UnicodeString> Text;
        if (Index < Args.size()) {
            try {
                Text = Render(Spec, Args[Index]);
            } catch (...) {
                Text.reset();  // an argument that cannot be shown leaves the placeholder
            }
        }
        if (!Text) {
            Out.append(Format, Start, J - Start);
            continue;
        }
        // The width only pads and never cuts; it counts UTF-16 units, so a surrogate pair takes
        // two.
        if (Spec.Width > 0 && Text->size() < static_cast<size_t>(Spec.Width)) {
            const size_t Pad = static_cast<size_t>(Spec.Width) - Text->size();
            if (Spec.LeftAlign)
                Text->append(Pad, u' ');
            else
                Text->insert(0, Pad, u' ');
        }
        Out += *Text;
    }
    return Out;
}

UnicodeString KLFormatW(const UnicodeString& Format, std::initializer_list<Variant> Args) {
    return KLFormatW(Format, std::span<const Variant>(Args.begin(), Args.size()));
}
