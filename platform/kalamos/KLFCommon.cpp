// KLFCommon.cpp — tokens, numbers and hex of the native document format.
#include "KLFCommon.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "rtl/KLExceptions.h"

// Converts between values and the text of the native format, where a space separates tokens and
// the first equals sign ends a property name. Encoders escape the bytes that would break this
// layout, and decoders undo it. An empty string is written as a lone "-", in tokens and hex alike,
// so that it still takes up a place on the line. Malformed input ends in an exception thrown by
// the shared error function, so parsers never hand back a partial value.
void KLFError(std::string_view What) {
    throw EKalamosError(u"Malformed native document: " + UTF8ToUnicode(What));
}

namespace {
const char* const HexDigits = "0123456789ABCDEF";

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}
}  // namespace

std::string KLFEncodeToken8(std::string_view Utf8) {
    if (Utf8.empty()) return "-";
    std::string Out;
    Out.reserve(Utf8.size());
    for (size_t i = 0; i < Utf8.size(); ++i) {
        unsigned char C = static_cast<unsigned char>(Utf8[i]);
        // Spaces and equals signs would be taken for separators, and a leading "-" could be read
        // as the empty string, so "-" becomes "%2D" and "a b" becomes "a%20b". Bytes from 0x80 up
        // pass unchanged, which keeps UTF-8 sequences whole.
        if (C <= 0x20 || C == 0x7F || C == '%' || C == '=' || (i == 0 && C == '-')) {
            Out += '%';
            Out += HexDigits[C >> 4];
            Out += HexDigits[C & 15];
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out;
}

std::string KLFEncodeToken(std::u16string_view Text) {
    return KLFEncodeToken8(UnicodeToUTF8(Text));
}

std::string KLFDecodeToken8(std::string_view Token) {
    if (Token == "-") return std::string();
    if (Token.empty()) KLFError("empty token");
    std::string Out;
    Out.reserve(Token.size());
    for (size_t i = 0; i < Token.size(); ++i) {
        char C = Token[i];
        if (C == '%') {
            // Both digits must lie inside the token: "%41" decodes to "A", "%4" is refused.
            if (i + 2 >= Token.size()) KLFError("truncated escape");
            int H = HexValue(Token[i + 1]), L = HexValue(Token[i + 2]);
            if (H < 0 || L < 0) KLFError("bad escape");
            Out += static_cast<char>(H * 16 + L);
            i += 2;
        } else if (static_cast<unsigned char>(C) <= 0x20) {
            KLFError("control character in token");
        } else {
            Out += C;
        }
    }
    return Out;
}

UnicodeString KLFDecodeToken(std::string_view Token) {
    return UTF8ToUnicode(KLFDecodeToken8(Token));
}

int64_t KLFParseInt64(std::string_view Text) {
    int64_t V = 0;
    if (Text.empty() || Text.size() > 21 || Text[0] == '+') KLFError("bad number");
    auto [P, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    // Parsing stops at the first character that is no digit, so the end is compared to refuse
    // input such as "12x"; a value beyond 64 bits is reported through Ec.
    if (Ec != std::errc() || P != Text.data() + Text.size()) KLFError("bad number");
    return V;
}

int KLFParseInt(std::string_view Text) {
    // Parsed in 64 bits first, so that a value too large for int is refused instead of wrapping.
    int64_t V = KLFParseInt64(Text);
    if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
        KLFError("number out of range");
    return static_cast<int>(V);
}

bool KLFParseBool(std::string_view Text) {
    if (Text == "0") return false;
    if (Text == "1") return true;
    KLFError("bad Boolean");
}

std::string KLFExtendedToStr(long double Value) {
    char Buf[64];
    // 21 significant digits are enough for an 80-bit extended value to be read back unchanged.
    std::snprintf(Buf, sizeof Buf, "%.21Lg", Value);
    return Buf;
}

long double KLFParseExtended(std::string_view Text) {
    if (Text.empty() || Text.size() > 60) KLFError("bad float");
    std::string S(Text);
    // strtold would also take leading blanks and hexadecimal floats; this filter refuses them,
    // while its letters let "inf" and "nan" through.
    for (char C : S)
        if (!((C >= '0' && C <= '9') || C == '-' || C == '+' || C == '.' || C == 'e' || C == 'E' ||
              C == 'i' || C == 'n' || C == 'f' || C == 'a'))
            KLFError("bad float");
    char* End = nullptr;
    errno = 0;
    long double V = std::strtold(S.c_str(), &End);
    if (End != S.c_str() + S.size()) KLFError("bad float");
    return V;
}

std::string KLFBinaryToHex(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() * 2 + 1);
    // The unsigned type keeps bytes from 0x80 up positive, so the shift yields an index from 0 to
    // 15.
    for (unsigned char C : Bytes) {
        Out += HexDigits[C >> 4];
        Out += HexDigits[C & 15];
    }
    return Out.empty() ? std::string("-") : Out;
}

std::string KLFHexToBinary(std::string_view Hex) {
    if (Hex == "-") return std::string();
    // The loop reads digits in pairs, and an even length is what keeps Hex[i + 1] in range.
    if (Hex.size() % 2 != 0) KLFError("odd hex length");
    std::string Out;
    Out.reserve(Hex.size() / 2);
    for (size_t i = 0; i < Hex.size(); i += 2) {
        int H = HexValue(Hex[i]), L = HexValue(Hex[i + 1]);
        if (H < 0 || L < 0) KLFError("bad hex digit");
        Out += static_cast<char>(H * 16 + L);
    }
    return Out;
}

std::vector<std::string_view> KLFSplitTokens(std::string_view Line) {
    std::vector<std::string_view> Tokens;
    size_t Start = 0;
    // The bound includes the end of the line, so an empty line gives one empty token and "a "
    // gives "a" and an empty one. The tokens are views into Line and must not outlive its text.
    while (Start <= Line.size()) {
        size_t Sp = Line.find(' ', Start);
        if (Sp == std::string_view::npos) Sp = Line.size();
        Tokens.push_back(Line.substr(Start, Sp - Start));
        Start = Sp + 1;
    }
    return Tokens;
}

void KLFSplitExtraLine(std::string_view Line, std::string& Name, std::string& Value) {
    // Only the first equals sign splits: "A=B=C" gives "A" and "B=C". The value is handed over
    // still encoded.
    size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos || Eq == 0) KLFError("property line without a name");
    Name.assign(Line.substr(0, Eq));
    Value.assign(Line.substr(Eq + 1));
}

std::string KLFExtraLine(std::string_view Name, int64_t Value) {
    return std::string(Name) + "=" + std::to_string(Value);
}

std::string KLFExtraLineStr(std::string_view Name, std::u16string_view Value) {
    // Only the value is escaped; the name is written as given, so it must hold no equals sign.
    return std::string(Name) + "=" + KLFEncodeToken(Value);
}
