/*
 * Converts between UTF-8 and UTF-16 one code point at a time, without throwing on malformed text.
 * Both directions put U+FFFD where the input is invalid and carry on after it. AppendCodePoint is
 * the gate for decoded values: UTF8ToUnicode relies on its refusal to catch encoded surrogates and
 * values that are too large.
 */
#include "rtl/KLUnicode.h"

namespace {
constexpr char16_t ReplacementChar = 0xFFFD;

bool IsContinuation(unsigned char C) {
    return (C & 0xC0) == 0x80;
}
}  // namespace

bool AppendCodePoint(UnicodeString& Text, char32_t CodePoint) {
    if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) return false;
    if (CodePoint < 0x10000) {
        Text.push_back(static_cast<char16_t>(CodePoint));
    } else {
        CodePoint -= 0x10000;
        // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits, 0x3D, give D83D and the
        // lower ten, 0x200, give DE00.
        Text.push_back(static_cast<char16_t>(0xD800 + (CodePoint >> 10)));
        Text.push_back(static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF)));
    }
    return true;
}

UnicodeString UTF8ToUnicode(std::string_view Text) {
    UnicodeString Result;
    // An upper bound: no sequence yields more UTF-16 units than it has bytes.
    Result.reserve(Text.size());
    size_t I = 0;
    const size_t N = Text.size();
    while (I < N) {
        const unsigned char C = static_cast<unsigned char>(Text[I]);
        if (C < 0x80) {
            Result.push_back(C);
            ++I;
            continue;
        }
        int Extra;
        char32_t CodePoint;
        // The smallest value that needs this length; anything lower is an overlong form, such as
        // C0 80 for U+0000, and is rejected.
        char32_t Min;
        if ((C & 0xE0) == 0xC0) {
            Extra = 1, CodePoint = C & 0x1F, Min = 0x80;
        } else if ((C & 0xF0) == 0xE0) {
            Extra = 2, CodePoint = C & 0x0F, Min = 0x800;
        } else if ((C & 0xF8) == 0xF0) {
            Extra = 3, CodePoint = C & 0x07, Min = 0x10000;
        } else {
            Result.push_back(ReplacementChar);
            ++I;
            continue;
        }
        size_t J = I + 1;
        int Read = 0;
        // Stops at the first byte that does not continue the sequence, and that byte is decoded
        // afresh: E2 82 41 gives U+FFFD and then "A".
        while (Read < Extra && J < N && IsContinuation(static_cast<unsigned char>(Text[J]))) {
            CodePoint = (CodePoint << 6) | (static_cast<unsigned char>(Text[J]) & 0x3F);
            ++J, ++Read;
        }
        // AppendCodePoint comes last because it writes to Result; when it refuses, nothing was
        // added, so the whole sequence becomes one U+FFFD.
        if (Read < Extra || CodePoint < Min || !AppendCodePoint(Result, CodePoint))
            Result.push_back(ReplacementChar);
        I = J;
    }
    return Result;
}

std::string UnicodeToUTF8(std::u16string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    const size_t N = Text.size();
    for (size_t I = 0; I < N; ++I) {
        char32_t CodePoint = Text[I];
        if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && I + 1 < N && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF) {
            // Reverses the split in AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        } else if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) {
            CodePoint = ReplacementChar;
        }
        if (CodePoint < 0x80) {
            Result.push_back(static_cast<char>(CodePoint));
        } else if (CodePoint < 0x800) {
            Result.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
            Result.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
        } else if (CodePoint < 0x10000) {
            Result.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
            Result.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
        } else {
            Result.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
            Result.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
        }
    }
    return Result;
}
