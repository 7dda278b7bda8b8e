/*
 * Reads an edit mask character by character and lays a text out in it. CharType classifies each
 * position from its neighbours and its distance from the end, and every other function builds on
 * that, so no parsed form of the mask is kept. MaskLength cuts off the trailing fields before any
 * layout. FormatMaskText then picks the layout by the save flag: PadInputLiterals for texts that
 * hold their literals, MaskDoFormatText for those that do not.
 */
#include "rtl/MaskUtils.h"

namespace {
enum TMaskCharType {
    mcNone,
    mcLiteral,
    mcIntlLiteral,
    mcDirective,
    mcMask,
    mcMaskOpt,
    mcFieldSeparator,
    mcField
};

constexpr WideChar MaskFieldSeparator = u';';
// The same character is a required digit inside the mask; only its place after a separator makes
// it the save flag.
constexpr WideChar MaskNoSave = u'0';
constexpr WideChar DirLiteral = u'\\';
constexpr WideChar DirReverse = u'!';

bool IsEscaped(const UnicodeString& M, size_t I) {
    // Escaped by a backslash that is not itself escaped.
    return I >= 1 && M[I - 1] == DirLiteral && !(I >= 2 && M[I - 2] == DirLiteral);
}

// The fields are recognised only in the last four characters, so that a ";" inside the mask
// proper is a literal.
bool InFieldZone(const UnicodeString& M, size_t I) {
    // In "!(999)000-0000;0;_", 18 characters long, the zone starts at index 14, the first ";". A
    // mask of fewer than four characters has no fields.
    return M.size() >= 4 && I + 4 >= M.size();
}

// The order of the tests matters: an escaped character is a literal whatever it is, a separator is
// recognised before a field so that ";;" encloses an empty one, and a field comes before the mask
// characters so that the "0" of ";0" is not a digit position.
TMaskCharType CharType(const UnicodeString& M, size_t I) {
    if (I >= M.size()) return mcNone;
    if (IsEscaped(M, I)) return mcLiteral;
    const WideChar C = M[I];
    if (C == MaskFieldSeparator && InFieldZone(M, I)) return mcFieldSeparator;
    if (InFieldZone(M, I) && I >= 1 && M[I - 1] == MaskFieldSeparator && !IsEscaped(M, I - 1)) return mcField;
    switch (C) {
        case u':':
        case u'/':
            return mcIntlLiteral;
        case u'!':
        case u'>':
        case u'<':
        case u'\\':
            return mcDirective;
        case u'l':
        case u'a':
        case u'c':
        case u'#':
        case u'9':
            return mcMaskOpt;
        case u'L':
        case u'A':
        case u'C':
        case u'0':
            return mcMask;
        default:
            return mcLiteral;
    }
}

// The mask proper: everything before the first field separator.
size_t MaskLength(const UnicodeString& M) {
    for (size_t I = 0; I < M.size(); ++I)
        if (CharType(M, I) == mcFieldSeparator) return I;
    return M.size();
}

WideChar LiteralChar(const UnicodeString& M, size_t I, TMaskCharType T, const TFormatSettings& S) {
    // An escaped ":" or "/" has type mcLiteral and so keeps its own character instead of the
    // locale's separator.
    if (T == mcIntlLiteral) return M[I] == u':' ? S.TimeSeparator : S.DateSeparator;
    return M[I];
}

bool IsReversed(const UnicodeString& M, size_t Length) {
    for (size_t I = 0; I < Length; ++I)
        if (M[I] == DirReverse && CharType(M, I) == mcDirective) return true;
    return false;
}
}  // namespace

bool MaskGetMaskSave(const UnicodeString& EditMask) {
    const size_t First = MaskLength(EditMask);
    // Also covers a mask without a separator, where First equals the size, and one that ends right
    // after it.
    if (First + 1 >= EditMask.size()) return true;
    return !(EditMask[First + 1] == MaskNoSave && CharType(EditMask, First + 1) == mcField);
}

WideChar MaskGetMaskBlank(const UnicodeString& EditMask) {
    const size_t N = EditMask.size();
    // The blank field counts only after a save field: "...;x;B" or "...;;B".
    if (N < 4 || CharType(EditMask, N - 2) != mcFieldSeparator) return DefaultBlank;
    if (CharType(EditMask, N - 3) == mcFieldSeparator || CharType(EditMask, N - 4) == mcFieldSeparator)
        return EditMask[N - 1];
    return DefaultBlank;
}

bool MaskHasInputPositions(const UnicodeString& EditMask) {
    for (size_t I = 0, Length = MaskLength(EditMask); I < Length; ++I)
        if (const TMaskCharType T = CharType(EditMask, I); T == mcMask || T == mcMaskOpt) return true;
    return false;
}

UnicodeString MaskDoFormatText(const UnicodeString& EditMask, const UnicodeString& Value, WideChar Blank,
                               const TFormatSettings& Settings) {
    const size_t Length = MaskLength(EditMask);
    UnicodeString Result = Value;
    if (!IsReversed(EditMask, Length)) {
        // From the left: literals go in at their places, missing positions are blanks at the end.
        size_t Offset = 0;
        // Offset counts the positions laid out so far. With the mask "000-0000", "5551234" becomes
        // "555-1234" and "555" becomes "555-____" when Blank is "_"; characters beyond the last
        // position stay at the end.
        for (size_t I = 0; I < Length; ++I) {
            const TMaskCharType T = CharType(EditMask, I);
            if (T == mcLiteral || T == mcIntlLiteral) {
                Result.insert(std::min(Offset, Result.size()), 1, LiteralChar(EditMask, I, T, Settings));
                ++Offset;
            } else if (T == mcMask || T == mcMaskOpt) {
                if (Offset >= Result.size()) Result.push_back(Blank);
                ++Offset;
            }
        }
    } else {
        // From the right: missing positions are blanks at the beginning.
        size_t Remaining = Result.size();  // value characters not yet placed, counted from the left
        // With "!(999)000-0000;0;_" and "5551234", four digits are passed, "-" goes in at 3, three
        // more digits bring Remaining to 0, and the rest is put at the front: "(___)555-1234" when
        // Blank is "_". Surplus characters stay at the left.
        for (size_t K = Length; K-- > 0;) {
            const TMaskCharType T = CharType(EditMask, K);
            if (T == mcLiteral || T == mcIntlLiteral) {
                Result.insert(Remaining, 1, LiteralChar(EditMask, K, T, Settings));
            } else if (T == mcMask || T == mcMaskOpt) {
                if (Remaining == 0)
                    Result.insert(Result.begin(), Blank);
                else
                    --Remaining;
            }
        }
    }
    return Result;
}

// Walks mask and text together from the left, "!" or not, with J as the place in the result.
// Characters at input positions are kept without checking them against the mask.
UnicodeString PadInputLiterals(const UnicodeString& EditMask, const UnicodeString& Value, WideChar Blank,
                               const TFormatSettings& Settings) {
    const size_t Length = MaskLength(EditMask);
    UnicodeString Result = Value;
    size_t J = 0;
    for (size_t I = 0; I < Length; ++I) {
        const TMaskCharType T = CharType(EditMask, I);
        if (T == mcDirective) continue;
        if (T == mcLiteral || T == mcIntlLiteral) {
            const WideChar L = LiteralChar(EditMask, I, T, Settings);
            // A literal already in place is kept, so "555-12" in "000-0000" becomes "555-12" plus
            // two blanks, while "5551234" gains its "-" at 3. Each step leaves the result longer
            // than J, so the insertion point is never past the end.
            if (J >= Result.size() || Result[J] != L) Result.insert(J, 1, L);
        } else if (J >= Result.size()) {
            Result.push_back(Blank);  // a position the text does not reach
        }
        ++J;
    }
    return Result;
}

UnicodeString FormatMaskText(const UnicodeString& EditMask, const UnicodeString& Value,
                             const TFormatSettings& Settings) {
    // The mask's own blank character is not consulted: missing positions show as spaces even when
    // the mask names "_".
    if (MaskGetMaskSave(EditMask)) return PadInputLiterals(EditMask, Value, u' ', Settings);
    return MaskDoFormatText(EditMask, Value, u' ', Settings);
}
