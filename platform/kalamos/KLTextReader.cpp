// KLTextReader.cpp — plain text, encodings and format detection.
#include "KLTextReader.h"

namespace {
// Windows-1252 at 0x80..0x9F; the other bytes are Latin-1. Undefined bytes keep their value.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

UnicodeString FromCp1252(std::string_view B) {
    UnicodeString S;
    S.reserve(B.size());
    for (unsigned char C : B) S += (C >= 0x80 && C < 0xA0) ? Cp1252High[C - 0x80] : char16_t(C);
    return S;
}

UnicodeString FromUTF16(std::string_view B, bool BigEndian) {
    UnicodeString S;
    S.reserve(B.size() / 2);
    for (size_t i = 0; i + 1 < B.size(); i += 2) {
        unsigned char A = B[i], Z = B[i + 1];
        S += BigEndian ? char16_t(A << 8 | Z) : char16_t(Z << 8 | A);
    }
    return S;
}

bool IsValidUTF8(std::string_view B) {
    size_t i = 0, n = B.size();
    while (i < n) {
        unsigned char C = B[i];
        size_t N;
        if (C < 0x80)
            N = 0;
        else if (C >= 0xC2 && C <= 0xDF)
            N = 1;
        else if ((C & 0xF0) == 0xE0)
            N = 2;
        else if (C >= 0xF0 && C <= 0xF4)
            N = 3;
        else
            return false;
        if (N > n - i - 1) return false;
        for (size_t k = 1; k <= N; ++k)
            if ((static_cast<unsigned char>(B[i + k]) & 0xC0) != 0x80) return false;
        i += N + 1;
    }
    return true;
}

bool StartsWith(std::string_view B, std::string_view P) {
    return B.substr(0, P.size()) == P;
}

std::string_view SkipBlanksAndBOM(std::string_view B) {
    if (StartsWith(B, "\xEF\xBB\xBF")) B.remove_prefix(3);
    while (!B.empty() && (B[0] == ' ' || B[0] == '\t' || B[0] == '\r' || B[0] == '\n')) B.remove_prefix(1);
    return B;
}

bool LooksLikeHTML(std::string_view B) {
    B = SkipBlanksAndBOM(B);
    std::string Head;
    for (size_t i = 0; i < B.size() && i < 15; ++i)
        Head += char(std::tolower(static_cast<unsigned char>(B[i])));
    return StartsWith(Head, "<!doctype html") || StartsWith(Head, "<html");
}
}  // namespace

UnicodeString KLDecodeText(std::string_view Bytes, TKLYesNoAuto Encoding) {
    switch (Encoding) {
        case klynaNo:
            return FromCp1252(Bytes);
        case klynaYes:
            if (StartsWith(Bytes, "\xFF\xFE")) Bytes.remove_prefix(2);
            return FromUTF16(Bytes, false);
        default:
            if (StartsWith(Bytes, "\xEF\xBB\xBF")) return UTF8ToUnicode(Bytes.substr(3));
            if (StartsWith(Bytes, "\xFF\xFE")) return FromUTF16(Bytes.substr(2), false);
            if (StartsWith(Bytes, "\xFE\xFF")) return FromUTF16(Bytes.substr(2), true);
            if (IsValidUTF8(Bytes)) return UTF8ToUnicode(Bytes);
            return FromCp1252(Bytes);
    }
}

TKLLoadFormat KLDetectLoadFormat(std::string_view Bytes, TKLLoadFormats Allowed) {
    auto Has = [&](TKLLoadFormat F) { return (Allowed & KLLoadFormat(F)) != 0; };
    std::string_view Lead = SkipBlanksAndBOM(Bytes);
    TKLLoadFormat Seen = kllfNone;
    if (StartsWith(Lead, "KLF 1\n") || StartsWith(Lead, "KLF 1\r\n"))
        Seen = kllfKLF;
    else if (StartsWith(Lead, "{\\rtf"))
        Seen = kllfRTF;
    else if (StartsWith(Bytes, "PK\x03\x04"))
        Seen = kllfDocX;
    else if (LooksLikeHTML(Bytes))
        Seen = kllfHTML;
    if (Seen != kllfNone) return Has(Seen) ? Seen : (Has(kllfText) && Seen == kllfHTML ? kllfText : kllfNone);
    if (Has(kllfMarkdown)) return kllfMarkdown;
    if (Has(kllfText)) return kllfText;
    if (Has(kllfHTML)) return kllfHTML;
    return kllfNone;
}

void KLAddTextLine(TCustomKLData& Data, std::u16string_view Line, int StyleNo, int ParaNo) {
    bool First = true;
    auto Add = [&](TKLItemPtr Item) {
        Item->ParaNo = ParaNo;
        Item->SameAsPrev = !First;
        First = false;
        Data.InsertItemAt(Data.ItemCount(), std::move(Item));
    };
    size_t Start = 0;
    while (true) {
        size_t Tab = Line.find(u'\t', Start);
        std::u16string_view Piece =
            Line.substr(Start, Tab == std::u16string_view::npos ? Line.npos : Tab - Start);
        if (!Piece.empty() || (Tab == std::u16string_view::npos && First))
            Add(std::make_unique<TKLTextItemInfo>(StyleNo, UnicodeString(Piece)));
        if (Tab == std::u16string_view::npos) break;
        Add(std::make_unique<TKLTabItemInfo>(StyleNo));
        Start = Tab + 1;
    }
}

void KLLoadPlainText(TCustomKLData& Data, const UnicodeString& Text) {
    Data.Clear();
    size_t Start = 0;
    while (true) {
        size_t Br = Text.find_first_of(u"\r\n", Start);
        KLAddTextLine(Data, std::u16string_view(Text).substr(Start, Br == Text.npos ? Text.npos : Br - Start),
                      0, 0);
        if (Br == Text.npos) break;
        Start = Br + 1;
        if (Text[Br] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
    }
}
