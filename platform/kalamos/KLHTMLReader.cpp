// KLHTMLReader.cpp — a tolerant tokenizer with an element stack; character formatting is saved with
// each open element and restored when it closes.
#include "KLHTMLReader.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "KLDocumentBuilder.h"
#include "KLExportLayout.h"
#include "KLTextReader.h"
#include "rtl/KLExceptions.h"

namespace {
using View = std::u16string_view;
// Reads an HTML text in a single pass and drives a document builder with what it finds. Run hands
// each stretch to Text or to Markup, which parses a tag and calls Open or Close. Cur holds the
// format in force: Open pushes a copy on the stack before changing it and CloseElement puts it
// back, so formats nest as elements do. Style rules are gathered as style elements are met and
// apply only to elements opened later. Tables keep a stack of their own, which tracks the columns
// that rowspans cover. A tag or comment cut off by the end of the text raises EKalamosError.
constexpr size_t MaxElementDepth = 512;

// A character outside ASCII becomes '?', which no known name holds. Each character gives exactly
// one byte, so lengths stay equal; RawText relies on that when it compares a piece as long as the
// name.
std::string Lower(View V) {
    std::string S;
    for (char16_t C : V) S += C < 128 ? char(std::tolower(int(C))) : '?';
    return S;
}

std::string Trim(std::string S) {
    size_t A = S.find_first_not_of(" \t\r\n"), B = S.find_last_not_of(" \t\r\n");
    return A == std::string::npos ? std::string() : S.substr(A, B - A + 1);
}

// The no-break space is not among these, so it takes no part in collapsing.
bool IsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f';
}

// Expects lower-case text, as names are looked up as they stand; the callers lower the value
// first. What it cannot read gives clNone, which means no colour.
TColor ParseColor(std::string V) {
    V = Trim(V);
    static const std::map<std::string, TColor> Names = {
        {"black", RGBToColor(0, 0, 0)},        {"white", RGBToColor(255, 255, 255)},
        {"red", RGBToColor(255, 0, 0)},        {"green", RGBToColor(0, 128, 0)},
        {"lime", RGBToColor(0, 255, 0)},       {"blue", RGBToColor(0, 0, 255)},
        {"yellow", RGBToColor(255, 255, 0)},   {"navy", RGBToColor(0, 0, 128)},
        {"gray", RGBToColor(128, 128, 128)},   {"grey", RGBToColor(128, 128, 128)},
        {"silver", RGBToColor(192, 192, 192)}, {"maroon", RGBToColor(128, 0, 0)},
        {"purple", RGBToColor(128, 0, 128)},   {"fuchsia", RGBToColor(255, 0, 255)},
        {"olive", RGBToColor(128, 128, 0)},    {"teal", RGBToColor(0, 128, 128)},
        {"aqua", RGBToColor(0, 255, 255)},     {"orange", RGBToColor(255, 165, 0)}};
    if (V.size() == 7 && V[0] == '#') {
        unsigned R, G, B;
        if (std::sscanf(V.c_str() + 1, "%2x%2x%2x", &R, &G, &B) == 3)
            return RGBToColor(uint8_t(R), uint8_t(G), uint8_t(B));
    } else if (V.size() == 4 && V[0] == '#') {
        // In the short form each hex digit stands for itself doubled, and times 17 does just that:
        // f gives 15 * 17 = 255, 8 gives 136, which is 0x88.
        unsigned R, G, B;
        if (std::sscanf(V.c_str() + 1, "%1x%1x%1x", &R, &G, &B) == 3)
            return RGBToColor(uint8_t(R * 17), uint8_t(G * 17), uint8_t(B * 17));
    } else if (V.rfind("rgb(", 0) == 0) {
        int R, G, B;
        // A space in the pattern matches any white space or none, so blanks round the commas do no
        // harm. Parts outside 0..255 are moved to the nearer end.
        if (std::sscanf(V.c_str() + 4, "%d ,%d ,%d", &R, &G, &B) == 3)
            return RGBToColor(uint8_t(std::clamp(R, 0, 255)), uint8_t(std::clamp(G, 0, 255)),
                              uint8_t(std::clamp(B, 0, 255)));
    } else {
        auto It = Names.find(V);
        if (It != Names.end()) return It->second;
    }
    return clNone;
}

// A CSS length as points (font sizes) or pixels.
double CssNumber(const std::string& V, const char* Unit) {
    char* End = nullptr;
    double X = std::strtod(V.c_str(), &End);
    // Everything after the number is taken as the unit. In "1px solid black" that matches none of
    // the units below, and the 1 passes through as pixels.
    std::string U = Trim(End ? std::string(End) : std::string());
    // 96 pixels and 72 points both make an inch, so 16px becomes 12 points. An em counts as 10
    // points, whatever size surrounds it.
    if (std::string(Unit) == "pt") return U == "px" ? X * 0.75 : U == "em" ? X * 10 : X;
    return U == "pt" ? X / 0.75 : X;  // pixels
}

// The formatting in force at one point of the text, copied whole when an element opens and put
// back when it closes. Most of it passes on to inner elements; the page break, border and padding
// concern one element only, and Open resets them.
struct TFormat {
    TFontInfo Font;
    TKLAlignment Align = klaLeft;
    bool AlignSet = false;
    TColor Back = clNone;     // cells
    bool PageBreak = false;   // the block starts a new page
    int BorderPx = -1;        // border width of a table or cell, -1: not given
    int PaddingPx = -1;       // padding of a cell, -1: not given
    UnicodeString ParaStyle;  // the style name of paragraphs in the element (headings)
    UnicodeString Link;       // the target of the link the element is in
};

// Calls Each(name, value, lower-case value) for the declarations "name:value;..." (names in lower case).
template <class F>
void ForEachDeclaration(const std::string& Decls, F&& Each) {
    size_t Pos = 0;
    while (Pos < Decls.size()) {
        // The last declaration may lack its semicolon and then runs to the end. Pieces without a
        // colon are skipped below, among them the empty ones that StyleSheet leaves when it joins
        // rules with semicolons.
        size_t Semi = Decls.find(';', Pos);
        std::string D = Decls.substr(Pos, Semi == std::string::npos ? std::string::npos : Semi - Pos);
        Pos = Semi == std::string::npos ? Decls.size() : Semi + 1;
        size_t Colon = D.find(':');
        if (Colon == std::string::npos) continue;
        std::string Name = Trim(D.substr(0, Colon)), Value = Trim(D.substr(Colon + 1));
        for (char& C : Name) C = char(std::tolower(uint8_t(C)));
        std::string LowValue = Value;
        for (char& C : LowValue) C = char(std::tolower(uint8_t(C)));
        Each(Name, Value, LowValue);
    }
}

// Declarations "name:value;..." applied to a format.
// Backgrounds of blocks and cells are not text backgrounds: they go to Back only.
void ApplyCss(const std::string& Decls, TFormat& F, bool Inline = true) {
    ForEachDeclaration(
        Decls, [&](const std::string& Name, const std::string& Value, const std::string& LowValue) {
            if (Name == "font-family") {
                // Of a list of families the first one counts, without its quotes: 'Arial',
                // sans-serif gives Arial.
                std::string First = Trim(Value.substr(0, Value.find(',')));
                First.erase(std::remove(First.begin(), First.end(), '\''), First.end());
                First.erase(std::remove(First.begin(), First.end(), '"'), First.end());
                if (!First.empty() && First.size() < 128) F.Font.FontName = UTF8ToUnicode(First);
            } else if (Name == "font-size") {
                double Pt = CssNumber(LowValue, "pt");
                // A size outside this range is ignored and the surrounding one stays. Fractions
                // are rounded: 10.5 gives 11.
                if (Pt >= 1 && Pt <= 1638) F.Font.Size = int(Pt + 0.5);
            } else if (Name == "font-weight") {
                // For a word such as normal atoi gives 0, so besides the two bold words only
                // numbers from 600 up count as bold.
                bool Bold = LowValue == "bold" || LowValue == "bolder" || std::atoi(LowValue.c_str()) >= 600;
                F.Font.Style = Bold ? F.Font.Style | fsBold : F.Font.Style & ~fsBold;
            } else if (Name == "font-style") {
                F.Font.Style = LowValue == "italic" || LowValue == "oblique" ? F.Font.Style | fsItalic
                                                                             : F.Font.Style & ~fsItalic;
            } else if (Name == "text-decoration" || Name == "text-decoration-line") {
                // "none" is handled first: it clears what was inherited before the other words add
                // to it. An underline alone leaves an inherited strike-out standing.
                if (LowValue.find("none") != std::string::npos) F.Font.Style &= ~(fsUnderline | fsStrikeOut);
                if (LowValue.find("underline") != std::string::npos) F.Font.Style |= fsUnderline;
                if (LowValue.find("line-through") != std::string::npos) F.Font.Style |= fsStrikeOut;
            } else if (Name == "color") {
                TColor C = ParseColor(LowValue);
                if (C != clNone) F.Font.Color = C;
            } else if (Name == "background-color" || Name == "background") {
                // Only the part before the first space is looked at, so a colour followed by more
                // words is still found. A value that is not a known colour gives clNone and so
                // takes an inherited background away.
                F.Back = ParseColor(LowValue.substr(0, LowValue.find(' ')));
                if (Inline) F.Font.BackColor = F.Back;
            } else if (Name == "page-break-before" || Name == "break-before") {
                F.PageBreak = LowValue == "always" || LowValue == "page";
            } else if (Name == "border" || Name == "border-width") {
                F.BorderPx =
                    LowValue.find("none") != std::string::npos || LowValue.find("hidden") != std::string::npos
                        ? 0
                        : std::clamp(int(CssNumber(LowValue, "px") + 0.5), 0, 100);
                if (F.BorderPx == 0 && LowValue.find_first_of("123456789") != std::string::npos)
                    F.BorderPx = 1;
            } else if (Name == "padding") {
                F.PaddingPx = std::clamp(int(CssNumber(LowValue, "px") + 0.5), 0, 1000);
            } else if (Name == "text-align") {
                F.AlignSet = true;
                F.Align = LowValue == "center"    ? klaCenter
                          : LowValue == "right"   ? klaRight
                          : LowValue == "justify" ? klaJustify
                                                  : klaLeft;
            }
        });
}

std::string Base64Decode(View S) {
    auto Val = [](char16_t C) -> int {
        if (C >= u'A' && C <= u'Z') return C - u'A';
        if (C >= u'a' && C <= u'z') return C - u'a' + 26;
        if (C >= u'0' && C <= u'9') return C - u'0' + 52;
        // Both alphabets are taken: the usual one with + and /, and the one for URLs with - and _.
        if (C == u'+' || C == u'-') return 62;
        if (C == u'/' || C == u'_') return 63;
        return -1;
    };
    std::string Out;
    Out.reserve(S.size() * 3 / 4);
    unsigned Acc = 0;
    int Bits = 0;
    for (char16_t C : S) {
        int V = Val(C);
        // Anything outside the alphabet is passed over, such as line breaks inside the data and
        // the = signs at its end.
        if (V < 0) continue;
        Acc = (Acc << 6) | unsigned(V);
        Bits += 6;
        // Six bits come in per character and eight go out as soon as they are there: TWFu gives
        // 77, 97 and 110, that is "Man". Acc is never cleared; used bits move out at its top, and
        // the mask picks the byte wanted. Fewer than eight bits left at the end are dropped.
        if (Bits >= 8) {
            Bits -= 8;
            Out += char((Acc >> Bits) & 0xFF);
        }
    }
    return Out;
}

struct TElement {
    std::string Name;
    TFormat Saved;
};

// One entry for each open table, the innermost last in Tables. HTML leaves out the cells that a
// rowspan covers while the builder gets a cell for each, so the reader has to know the column it
// is at and what reaches down from above.
struct TTableState {
    std::vector<int> Remaining, Span;  // rows still covered by a rowspan starting at each column
    int Col = 0;
    TKLCellAttrs Cell;  // of the cell open
    // -1 means that no cell or attribute has given a value; CloseTable then derives the cell
    // border from the table's border and leaves the padding alone.
    int Border = 0, CellBorder = -1, PaddingPx = -1;
    TColor BorderColor = clBlack;
    bool InHead = false;  // in the thead element
    int Rows = 0, HeadRows = 0;
};

class THTMLReader {
public:
    THTMLReader(const UnicodeString& Text, TKLDocumentBuilder& B, const TKLDocumentFileReader& Files)
        : S(Text), B(B), Files(Files) {}

    void Run() {
        // Text and Markup each move P on by at least one character or raise, so this loop ends.
        while (P < S.size()) {
            if (S[P] == u'<')
                Markup();
            else
                Text();
        }
        // Elements the text left open are closed from the innermost outwards, so that open cells,
        // rows and tables are finished in the builder too.
        while (!Stack.empty()) {
            TElement E = std::move(Stack.back());
            Stack.pop_back();
            CloseElement(E);
        }
        B.EndParagraph(Cur.Font, false);
        // Comes last because a style element with an @page rule may stand anywhere in the text.
        if (auto Page = Rules.find("@page"); Page != Rules.end()) PageRule(Page->second);
    }

private:
    // A view of the caller's decoded text, which must outlive the reader, as must B and Files,
    // which are held by reference.
    View S;
    size_t P = 0;
    TKLDocumentBuilder& B;
    const TKLDocumentFileReader& Files;
    TFormat Cur;
    std::vector<TElement> Stack;
    std::map<std::string, std::string> Rules;  // selector -> declarations
    std::vector<std::pair<bool, int>> Lists;   // ordered, list style
    std::vector<TTableState> Tables;
    // LastWasSpace lives on from one call of Text to the next, so white space on both sides of a
    // tag still makes one space. It starts as true so that the document does not begin with a
    // space.
    bool Pre = false, LastWasSpace = true;

    // --- text
    void Text() {
        size_t End = S.find(u'<', P);
        if (End == View::npos) End = S.size();
        UnicodeString Raw = Decode(S.substr(P, End - P));
        P = End;
        // P has already moved past the text here; leaving before that would keep Run at the same
        // place for ever.
        if (Skipping()) return;
        UnicodeString Out;
        for (char16_t C : Raw) {
            if (!Pre && IsSpace(C)) {
                // Runs of white space are one space, none at the start of a line.
                if (!LastWasSpace && (B.ParagraphOpen() || !Out.empty())) Out += u' ';
                LastWasSpace = true;
                continue;
            }
            // In preformatted text each line feed is a line break and carriage returns are
            // dropped, so CR LF gives one break and not two.
            if (Pre && (C == u'\n' || C == u'\r')) {
                Flush(Out);
                if (C == u'\n') B.AddLineBreak();
                continue;
            }
            LastWasSpace = false;
            // Having escaped the collapsing above, a no-break space becomes an ordinary one here,
            // so two of them in a row stay two spaces.
            Out += C == u'\u00A0' ? u' ' : C;
        }
        Flush(Out);
    }

    // The paragraph settings have to be in place before the text goes in, hence PrepareContent
    // first. Empty text returns before that, so it disturbs nothing in the builder.
    void Flush(UnicodeString& Out) {
        if (Out.empty()) return;
        PrepareContent();
        B.AddText(Out, Cur.Font);
        Out.clear();
    }

    // Looks through the whole stack, so text in elements nested inside one of these is dropped as
    // well. Only text is skipped: tags are still parsed, which is how a style element in the head
    // gets read.
    bool Skipping() const {
        for (const TElement& E : Stack)
            if (E.Name == "head" || E.Name == "title" || E.Name == "select" || E.Name == "option")
                return true;
        return false;
    }

    UnicodeString Decode(View T) {
        UnicodeString Out;
        for (size_t i = 0; i < T.size(); ++i) {
            if (T[i] != u'&') {
                Out += T[i];
                continue;
            }
            size_t Semi = T.find(u';', i);
            // Without a semicolon within ten characters the ampersand is plain text, as in "R&D
            // department;". The limit also leaves room for at most 7 hex or 8 decimal digits, so a
            // number below cannot overflow 32 bits.
            if (Semi == View::npos || Semi - i > 10) {
                Out += T[i];
                continue;
            }
            std::string Name = Lower(T.substr(i + 1, Semi - i - 1));
            char32_t Cp = 0;
            if (!Name.empty() && Name[0] == '#') {
                Cp = Name.size() > 1 && Name[1] == 'x'
                         ? char32_t(std::strtoul(Name.c_str() + 2, nullptr, 16))
                         : char32_t(std::strtoul(Name.c_str() + 1, nullptr, 10));
                // Zero, numbers past the end of Unicode and halves of surrogate pairs are no
                // characters; they become U+FFFD, the replacement character.
                if (Cp == 0 || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) Cp = 0xFFFD;
            } else {
                static const std::map<std::string, char32_t> Named = {
                    {"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},       {"quot", u'"'},
                    {"apos", u'\''},   {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},
                    {"euro", 0x20AC},  {"mdash", 0x2014}, {"ndash", 0x2013},  {"hellip", 0x2026},
                    {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},   {"middot", 0xB7},
                    {"emsp", 0x2003},  {"ensp", 0x2002},  {"thinsp", 0x2009}, {"lsquo", 0x2018},
                    {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},  {"deg", 0xB0},
                    {"times", 0xD7},   {"trade", 0x2122}, {"sect", 0xA7},     {"para", 0xB6},
                    {"pound", 0xA3},   {"yen", 0xA5}};
                auto It = Named.find(Name);
                // For an unknown name only the ampersand is written here, and the loop then copies
                // the name and its semicolon like other text.
                if (It == Named.end()) {
                    Out += T[i];
                    continue;
                }
                Cp = It->second;
            }
            if (Cp >= 0x10000) {
                // Characters past the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600
                // after the subtraction, which gives D83D and DE00.
                Out += char16_t(0xD800 + ((Cp - 0x10000) >> 10));
                Out += char16_t(0xDC00 + ((Cp - 0x10000) & 0x3FF));
            } else {
                Out += char16_t(Cp);
            }
            // Goes on after the semicolon. The decoded character is not looked at again, so an
            // escaped ampersand followed by "lt;" stays those characters and does not turn into a
            // '<'.
            i = Semi;
        }
        return Out;
    }

    // --- markup
    [[noreturn]] void CutShort(const char16_t* What) {
        throw EKalamosError(UnicodeString(u"HTML document is cut short: ") + What);
    }

    void Markup() {
        // Tested before other declarations, since both begin with the same two characters: a
        // comment may hold a '>' and ends only at its own mark.
        if (S.substr(P, 4) == u"<!--") {
            size_t E = S.find(u"-->", P + 4);
            if (E == View::npos) CutShort(u"unterminated comment");
            P = E + 3;
            return;
        }
        if (S.substr(P, 2) == u"<!" || S.substr(P, 2) == u"<?") {
            size_t E = S.find(u'>', P);
            if (E == View::npos) CutShort(u"unterminated declaration");
            P = E + 1;
            return;
        }
        bool Closing = S.substr(P, 2) == u"</";
        size_t NameStart = P + (Closing ? 2 : 1);
        size_t N = NameStart;
        // isalnum takes only values of an unsigned char, so a character outside ASCII is passed as
        // 0, which ends the name.
        while (N < S.size() && (std::isalnum(S[N] < 128 ? int(S[N]) : 0) || S[N] == u'-' || S[N] == u':'))
            ++N;
        if (N == NameStart) {  // a lone '<' is text
            PrepareContent();
            B.AddText(u"<", Cur.Font);
            ++P;
            return;
        }
        std::string Name = Lower(S.substr(NameStart, N - NameStart));
        std::map<std::string, UnicodeString> Attrs;
        P = N;
        bool SelfClosing = false;
        while (true) {
            while (P < S.size() && IsSpace(S[P])) ++P;
            if (P >= S.size()) CutShort(u"unterminated tag");
            if (S[P] == u'>') {
                ++P;
                break;
            }
            if (S[P] == u'/') {
                SelfClosing = true;
                ++P;
                continue;
            }
            // The attribute name can be empty only when an = stands here, and that is consumed
            // below, so every round of the loop moves P on.
            size_t A = P;
            while (P < S.size() && !IsSpace(S[P]) && S[P] != u'=' && S[P] != u'>' && S[P] != u'/') ++P;
            std::string AName = Lower(S.substr(A, P - A));
            while (P < S.size() && IsSpace(S[P])) ++P;
            UnicodeString Value;
            if (P < S.size() && S[P] == u'=') {
                ++P;
                while (P < S.size() && IsSpace(S[P])) ++P;
                if (P >= S.size()) CutShort(u"unterminated tag");
                if (S[P] == u'"' || S[P] == u'\'') {
                    char16_t Q = S[P++];
                    size_t E = S.find(Q, P);
                    if (E == View::npos) CutShort(u"unterminated attribute value");
                    Value = Decode(S.substr(P, E - P));
                    P = E + 1;
                } else {
                    // An unquoted value runs up to white space or '>', so the slashes of a path
                    // belong to it.
                    size_t E = P;
                    while (E < S.size() && !IsSpace(S[E]) && S[E] != u'>') ++E;
                    Value = Decode(S.substr(P, E - P));
                    P = E;
                }
            }
            // Of two attributes with the same name the first counts, as emplace leaves an existing
            // entry alone. Past 64 attributes the rest are parsed but dropped.
            if (!AName.empty() && Attrs.size() < 64) Attrs.emplace(AName, Value);
        }
        if (Closing)
            Close(Name);
        else
            Open(Name, Attrs, SelfClosing);
    }

    // Raw text up to the closing tag of Name (script and style).
    UnicodeString RawText(const std::string& Name) {
        size_t Start = P;
        while (true) {
            size_t E = S.find(u"</", P);
            if (E == View::npos) CutShort(u"unterminated script or style");
            // Compares as many characters as the name has, whatever their case. Any other closing
            // mark is part of the raw text, and the search goes on behind it.
            if (Lower(S.substr(E + 2, Name.size())) == Name) {
                UnicodeString T(S.substr(Start, E - Start));
                size_t Gt = S.find(u'>', E);
                if (Gt == View::npos) CutShort(u"unterminated tag");
                // The closing tag is consumed here as well, so these elements never get onto the
                // stack and Close is not called for them.
                P = Gt + 1;
                return T;
            }
            P = E + 2;
        }
    }

    void StyleSheet(const std::string& Css) {
        size_t Pos = 0;
        while (Pos < Css.size() && Rules.size() < 10000) {
            size_t Open = Css.find('{', Pos);
            if (Open == std::string::npos) break;
            size_t Close = Css.find('}', Open);
            // A rule without its closing brace ends the reading quietly; the rules before it stay.
            if (Close == std::string::npos) break;
            std::string Selectors = Css.substr(Pos, Open - Pos),
                        Decls = Css.substr(Open + 1, Close - Open - 1);
            size_t S0 = 0;
            while (S0 <= Selectors.size()) {
                size_t Comma = Selectors.find(',', S0);
                std::string Sel =
                    Trim(Selectors.substr(S0, Comma == std::string::npos ? std::string::npos : Comma - S0));
                for (char& C : Sel) C = char(std::tolower(uint8_t(C)));
                // A rule is applied to every element it matches: its size is capped, so a style sheet
                // cannot make reading quadratic.
                if (!Sel.empty() && Rules[Sel].size() + Decls.size() < 4096) Rules[Sel] += ";" + Decls;
                if (Comma == std::string::npos) break;
                S0 = Comma + 1;
            }
            Pos = Close + 1;
        }
    }

    void ApplyRules(const std::string& Tag, const std::map<std::string, UnicodeString>& Attrs) {
        // For an element outside this list, such as span, a background colours the text itself.
        // For those listed it stays in Back; otherwise a coloured row would also mark each piece
        // of text in it.
        bool Inline = !IsBlock(Tag) && Tag != "td" && Tag != "th" && Tag != "tr" && Tag != "table" &&
                      Tag != "body" && Tag != "html" && Tag != "ul" && Tag != "ol";
        ApplyRules(Tag, Attrs, Cur, Inline);
    }

    // The style sheet's rules for the element, then its own style attribute, applied to F.
    void ApplyRules(const std::string& Tag, const std::map<std::string, UnicodeString>& Attrs, TFormat& F,
                    bool Inline) {
        auto Rule = [&](const std::string& Sel) {
            auto It = Rules.find(Sel);
            if (It != Rules.end()) ApplyCss(It->second, F, Inline);
        };
        // The order decides who wins, as each step overwrites the one before: the tag, then for
        // each class its own rule and the one for tag and class, then the style attribute. Other
        // selectors are stored but never looked up here.
        Rule(Tag);
        if (auto C = Attrs.find("class"); C != Attrs.end()) {
            // The added space ends the last class, so the search below always finds one and Sp -
            // Pos is a valid length.
            std::string Classes = Lower(C->second) + " ";
            size_t Pos = 0;
            while (Pos < Classes.size()) {
                size_t Sp = Classes.find(' ', Pos);
                std::string Cls = Classes.substr(Pos, Sp - Pos);
                if (!Cls.empty()) {
                    Rule("." + Cls);
                    Rule(Tag + "." + Cls);
                }
                Pos = Sp + 1;
            }
        }
        if (auto St = Attrs.find("style"); St != Attrs.end()) ApplyCss(UnicodeToUTF8(St->second), F, Inline);
    }

    // Elements that end the paragraph both when they open and when they close. Tables, rows, cells
    // and lists are missing because Open and CloseElement handle them by name.
    static bool IsBlock(const std::string& N) {
        static const char* Blocks[] = {"p",       "div",        "h1",     "h2",      "h3",     "h4",   "h5",
                                       "h6",      "blockquote", "pre",    "address", "center", "dt",   "dd",
                                       "section", "article",    "header", "footer",  "li",     "form", "main",
                                       "nav",     "aside",      "figure", "caption"};
        return std::find(std::begin(Blocks), std::end(Blocks), N) != std::end(Blocks);
    }
    // These have no closing tag, so they must not be pushed: nothing would take them off the stack
    // until an outer element closes, and their format would last until then.
    static bool IsVoid(const std::string& N) {
        static const char* Voids[] = {"br",   "hr",   "img", "meta",   "link",  "input", "col",
                                      "area", "base", "wbr", "source", "param", "embed"};
        return std::find(std::begin(Voids), std::end(Voids), N) != std::end(Voids);
    }

    // LastWasSpace is set so that white space at the start of the next block is dropped.
    void EndBlock() {
        B.EndParagraph(Cur.Font, false);
        LastWasSpace = true;
    }

    // Before content: the paragraph settings of the blocks open.
    void PrepareContent() {
        // Alignment and style hold for a whole paragraph, so once one is open, a change in Cur has
        // to wait for the next.
        if (B.ParagraphOpen()) return;
        TParaInfo Para;
        Para.Alignment = Cur.Align;
        Para.StyleName = Cur.ParaStyle;
        B.Para = Para;
    }

    // "@page {size: W H; margin: T R B L}" in mm, cm, in or pt.
    void PageRule(const std::string& Decls) {
        auto Lengths = [](const std::string& V) {
            std::vector<int> L;
            size_t Pos = 0;
            while (Pos < V.size() && L.size() < 4) {
                char* End = nullptr;
                double X = std::strtod(V.c_str() + Pos, &End);
                // strtod leaves End at the start when it reads no number, so a word such as auto
                // ends the list here.
                if (End == V.c_str() + Pos) break;
                std::string Unit(End, std::min<size_t>(2, V.size() - size_t(End - V.c_str())));
                // Results are in hundredths of a millimetre: 21cm gives 21 * 1000 = 21000 and
                // 8.5in gives 8.5 * 2540 = 21590. mm takes the 100 at the end.
                double PerUnit = Unit == "cm" ? 1000 : Unit == "in" ? 2540 : Unit == "pt" ? 2540.0 / 72 : 100;
                L.push_back(int(std::clamp(X * PerUnit, 0.0, 1e6) + 0.5));
                Pos = size_t(End - V.c_str()) + Unit.size();
                while (Pos < V.size() && V[Pos] == ' ') ++Pos;
            }
            return L;
        };
        TKLPageSetup Page;
        bool Given = false;
        ForEachDeclaration(Decls, [&](const std::string& Name, const std::string&, const std::string& Value) {
            std::vector<int> L = Lengths(Value);
            if (Name == "size" && L.size() == 2) {
                // The paper is stored upright, the shorter side as its width, and the orientation
                // says how it lies: 297mm 210mm gives 21000 by 29700, landscape. A square page
                // counts as portrait.
                Page.PaperWidth = std::min(L[0], L[1]);
                Page.PaperHeight = std::max(L[0], L[1]);
                Page.Orientation = L[0] > L[1] ? klpoLandscape : klpoPortrait;
                Given = true;
            } else if (Name == "margin" && !L.empty()) {
                // one to four sides, as CSS gives them
                Page.TopMargin = L[0];
                Page.RightMargin = L.size() > 1 ? L[1] : L[0];
                Page.BottomMargin = L.size() > 2 ? L[2] : L[0];
                // Falls back to the right margin, which therefore has to be set first: 10mm 20mm
                // gives 10 at the top and bottom and 20 on both sides.
                Page.LeftMargin = L.size() > 3 ? L[3] : Page.RightMargin;
                Given = true;
            }
        });
        // Without a usable size or margin the builder's page setup stays as it is. If only one of
        // them was given, the other keeps the defaults of TKLPageSetup.
        if (Given) B.PageSetup = Page;
    }

    void Open(const std::string& Name, const std::map<std::string, UnicodeString>& Attrs, bool SelfClosing) {
        // Inside these elements a '<' does not start a tag, so their content is taken in one piece
        // before Markup could see it. Only that of style is used.
        if (Name == "script" || Name == "style" || Name == "textarea") {
            if (SelfClosing) return;
            UnicodeString Raw = RawText(Name);
            if (Name == "style") StyleSheet(UnicodeToUTF8(Raw));
            return;
        }
        if (Name == "br") {
            PrepareContent();
            B.AddLineBreak();
            LastWasSpace = true;
            return;
        }
        if (Name == "hr") {
            EndBlock();
            B.AddBreak(1, clNone);
            return;
        }
        if (Name == "img") {
            Image(Attrs);
            return;
        }
        if (IsVoid(Name)) return;
        // Has to run before the new element is pushed, while the stack shows only what was open
        // before it.
        ImplicitClose(Name);
        if (Name == "table") {
            EndBlock();
            B.BeginTable();
            Tables.emplace_back();
            // Without a border attribute or style, an HTML table has no borders.
            if (auto Bd = Attrs.find("border"); Bd != Attrs.end())
                Tables.back().Border =
                    Bd->second.empty() ? 1 : std::clamp(std::atoi(UnicodeToUTF8(Bd->second).c_str()), 0, 100);
            if (auto Pad = Attrs.find("cellpadding"); Pad != Attrs.end())
                Tables.back().PaddingPx = std::clamp(std::atoi(UnicodeToUTF8(Pad->second).c_str()), 0, 1000);
        } else if (Name == "thead" && !Tables.empty()) {
            Tables.back().InHead = true;
        } else if (Name == "tr" && !Tables.empty()) {
            EndBlock();
            B.BeginRow();
            Tables.back().Col = 0;
            TTableState& T = Tables.back();
            // Heading rows count only while they lead the table, that is as long as HeadRows
            // equals the rows so far. Two rows in thead give 2; a thead after one body row finds 0
            // against 1 and adds nothing.
            if (T.InHead && T.HeadRows == T.Rows) ++T.HeadRows;
            ++T.Rows;
        } else if ((Name == "td" || Name == "th") && !Tables.empty()) {
            Cell(Attrs, Name == "th");
            // the cell's own format is the element's
        } else if (Name == "ul" || Name == "ol") {
            EndBlock();
        } else if (Name == "li") {
            EndBlock();
            ListItem();
        } else if (IsBlock(Name)) {
            EndBlock();
        }
        // Bounds the work per tag and per piece of text too, since Skipping, Close and
        // ImplicitClose walk through the stack.
        if (Stack.size() >= MaxElementDepth) throw EKalamosError(u"HTML elements nested too deeply");
        // The copy is taken before the element's own formatting below, so closing the element
        // brings back the format outside it.
        Stack.push_back({Name, Cur});
        if (Name == "ul" || Name == "ol") Lists.push_back({Name == "ol", ListStyle(Name == "ol", Attrs)});
        if (Name == "b" || Name == "strong" || Name == "th")
            Cur.Font.Style |= fsBold;
        else if (Name == "i" || Name == "em" || Name == "cite" || Name == "var")
            Cur.Font.Style |= fsItalic;
        else if (Name == "u" || Name == "ins")
            Cur.Font.Style |= fsUnderline;
        else if (Name == "s" || Name == "strike" || Name == "del")
            Cur.Font.Style |= fsStrikeOut;
        else if (Name == "code" || Name == "tt" || Name == "kbd" || Name == "pre" || Name == "samp")
            Cur.Font.FontName = u"Courier New";
        else if (Name.size() == 2 && Name[0] == 'h' && Name[1] >= '1' && Name[1] <= '6') {
            static const int Sizes[] = {24, 18, 14, 12, 10, 8};
            Cur.Font.Size = Sizes[Name[1] - '1'];
            Cur.Font.Style |= fsBold;
            Cur.ParaStyle = KLHeadingStyleName(Name[1] - '0');
        } else if (Name == "a") {
            // A target that IsSafeLink turns down makes no link, and the text is read on under
            // whatever link was in force. The target goes into Cur as well as the builder, so that
            // closing an inner element sets the right one again.
            if (auto H = Attrs.find("href"); H != Attrs.end() && TKLDocumentBuilder::IsSafeLink(H->second))
                B.Link = Cur.Link = H->second;
        } else if (Name == "center") {
            Cur.Align = klaCenter;
        } else if (Name == "font") {
            if (auto F = Attrs.find("face"); F != Attrs.end() && !F->second.empty())
                Cur.Font.FontName = F->second.substr(0, F->second.find(u','));
            if (auto C = Attrs.find("color"); C != Attrs.end()) {
                TColor Col = ParseColor(Lower(C->second));
                if (Col != clNone) Cur.Font.Color = Col;
            }
            if (auto Sz = Attrs.find("size"); Sz != Attrs.end()) {
                static const int Sizes[] = {8, 10, 12, 14, 18, 24, 36};
                int N = std::atoi(UnicodeToUTF8(Sz->second).c_str());
                Cur.Font.Size = Sizes[std::clamp(N, 1, 7) - 1];
            }
        }
        if (auto A = Attrs.find("align"); A != Attrs.end() && Name != "img" && Name != "table") {
            std::string V = Lower(A->second);
            Cur.Align = V == "center"    ? klaCenter
                        : V == "right"   ? klaRight
                        : V == "justify" ? klaJustify
                                         : klaLeft;
        }
        // Border and padding are not inherited in CSS; without this reset a cell would take over
        // those of its table.
        Cur.BorderPx = Cur.PaddingPx = -1;
        // Runs after the element's built-in look and its attributes, so style sheet and style
        // attribute override both: a rule for h1 can change the 24 points set above.
        ApplyRules(Name, Attrs);
        // The break is passed on once and then cleared. Inner elements start from a copy of Cur
        // and would otherwise each ask for another new page.
        if (Cur.PageBreak) B.SetPageBreak();
        Cur.PageBreak = false;
        // A border from a style replaces the one that the border attribute gave above.
        if (!Tables.empty() && Name == "table" && Cur.BorderPx >= 0) Tables.back().Border = Cur.BorderPx;
        if (!Tables.empty() && (Name == "td" || Name == "th")) {
            TTableState& T = Tables.back();
            // The builder takes one border width and one padding for all cells of a table: the
            // widest border and the last padding found stand for all of them.
            if (Cur.BorderPx >= 0) T.CellBorder = std::max(T.CellBorder, Cur.BorderPx);
            if (Cur.PaddingPx >= 0) T.PaddingPx = Cur.PaddingPx;
        }
        if (Name == "pre") Pre = true;
        if (SelfClosing) Close(Name);
    }

    // An element that cannot hold another of its kind ends the open one (a new row ends the row).
    void ImplicitClose(const std::string& Name) {
        // Searches from the innermost element outwards and gives up at a bound. So a row in a
        // table that sits inside a cell does not end the outer table's row, nor does an item of an
        // inner list end the outer item.
        auto Ends = [&](const std::string& Open, std::initializer_list<const char*> Bounds) {
            for (auto It = Stack.rbegin(); It != Stack.rend(); ++It) {
                if (It->Name == Open) return true;
                for (const char* Bd : Bounds)
                    if (It->Name == Bd) return false;
            }
            return false;
        };
        // The row goes first: closing it also closes the cell inside, and the two cell checks then
        // find nothing more to end.
        if (Name == "tr" && Ends("tr", {"table"})) Close("tr");
        if ((Name == "td" || Name == "th" || Name == "tr") && Ends("td", {"tr", "table"})) Close("td");
        if ((Name == "td" || Name == "th" || Name == "tr") && Ends("th", {"tr", "table"})) Close("th");
        if (Name == "li" && Ends("li", {"ul", "ol"})) Close("li");
        if ((Name == "p" || IsBlock(Name) || Name == "table" || Name == "ul" || Name == "ol") &&
            Ends("p", {"table", "td", "th", "li", "div", "blockquote"}))
            Close("p");
    }

    void Close(const std::string& Name) {
        auto It =
            std::find_if(Stack.rbegin(), Stack.rend(), [&](const TElement& E) { return E.Name == Name; });
        // Has to be checked first: for a closing tag without an open element, the loop below would
        // empty the whole stack.
        if (It == Stack.rend()) {
            if (Name == "p") EndBlock();  // a stray </p> still ends the paragraph
            return;
        }
        // Elements left open inside are closed with it.
        while (!Stack.empty()) {
            TElement E = std::move(Stack.back());
            Stack.pop_back();
            CloseElement(E);
            if (E.Name == Name) break;
        }
    }

    void CloseElement(const TElement& E) {
        const std::string& Name = E.Name;
        if ((Name == "td" || Name == "th") && !Tables.empty()) {
            EndBlock();
            B.EndCell(Tables.back().Cell);
        } else if (Name == "tr" && !Tables.empty()) {
            EndBlock();
            // Must come before EndRow, as the covered cells it adds still belong to this row.
            FinishRow();
            B.EndRow();
        } else if (Name == "table" && !Tables.empty()) {
            CloseTable();
        } else if (Name == "ul" || Name == "ol") {
            if (!Lists.empty()) Lists.pop_back();
            EndBlock();
        } else if (IsBlock(Name)) {
            EndBlock();
        }
        if (Name == "thead" && !Tables.empty()) Tables.back().InHead = false;
        if (Name == "pre") Pre = false;
        // Restored last, because the EndBlock calls above end the paragraph in the font of the
        // element that closes.
        Cur = E.Saved;
        // The builder holds the link apart from the format, so it has to be set back together with
        // Cur, or the text after a link would stay linked.
        B.Link = Cur.Link;
    }

    // --- lists
    int ListStyle(bool Ordered, const std::map<std::string, UnicodeString>& Attrs) {
        TKLListInfo L;
        TKLListLevel Lv;
        if (Ordered) {
            std::u16string Type = Attrs.count("type") ? Attrs.at("type") : u"1";
            Lv.ListType = Type == u"a"   ? kllLowerAlpha
                          : Type == u"A" ? kllUpperAlpha
                          : Type == u"i" ? kllLowerRoman
                          : Type == u"I" ? kllUpperRoman
                                         : kllDecimal;
            Lv.FormatString = u"%0:s.";
            Lv.UsesFont = false;
        }
        for (int k = 0; k < 9; ++k) {
            // Each level shows its own number: level 0 gets "%0:s." and level 1 "%1:s.". All nine
            // levels share the type, as one list style serves the items wherever the list is
            // nested.
            if (Ordered) Lv.FormatString = u"%" + UnicodeString(1, char16_t(u'0' + k)) + u":s.";
            L.Levels.push_back(Lv);
        }
        return B.ListStyle(L);
    }

    void ListItem() {
        if (Lists.empty()) {
            Lists.push_back({false, ListStyle(false, {})});  // an <li> outside a list: a bulleted list
        }
        // The level is the number of open lists less one, so an item in a list within a list gets
        // level 1.
        B.SetListMarker(Lists.back().second, int(Lists.size()) - 1);
        PrepareContent();
    }

    // --- tables
    void Placeholder(TTableState& T) {
        // Uses up one of the rows the span still has to cover. With a rowspan of 3 and a colspan
        // of 2 at column 0, each of the next two rows gets one such cell, two columns wide. VMerge
        // 2 marks it as covered, where Cell gives 1 to the cell that starts the span.
        --T.Remaining[T.Col];
        TKLCellAttrs A;
        A.ColSpan = T.Span[T.Col];
        A.VMerge = 2;
        B.BeginCell();
        B.EndCell(A);
        // The step of at least one column guarantees that the loops calling this come to an end.
        T.Col += std::max(1, T.Span[T.Col]);
    }

    // The cells covered from above at the current column, before the row's next cell.
    void Placeholders(TTableState& T) {
        while (T.Col < int(T.Remaining.size()) && T.Remaining[T.Col] > 0) Placeholder(T);
    }

    // The rest of the row: covered cells, with empty cells in the gaps before them.
    void FinishRow() {
        if (Tables.empty()) return;
        TTableState& T = Tables.back();
        int Last = -1;
        for (int c = 0; c < int(T.Remaining.size()); ++c)
            if (T.Remaining[c] > 0) Last = c;
        // With Col at 1 and only column 3 still covered, columns 1 and 2 get empty cells and
        // column 3 the covered one. With nothing covered Last is -1, and a short row is left
        // short.
        while (T.Col <= Last) {
            if (T.Remaining[T.Col] > 0) {
                Placeholder(T);
            } else {
                B.BeginCell();
                B.EndCell();
                ++T.Col;
            }
        }
    }

    void Cell(const std::map<std::string, UnicodeString>& Attrs, bool Head) {
        EndBlock();
        TTableState& T = Tables.back();
        // Cells reaching down from above take their columns first and so push the new cell to the
        // right; T.Col is its real column only after this.
        Placeholders(T);
        auto Int = [&](const char* Name) {
            auto It = Attrs.find(Name);
            // A missing attribute counts as 1, and so does zero or a value that is not a number,
            // by way of the clamp.
            return It == Attrs.end()
                       ? 1
                       : std::clamp(std::atoi(UnicodeToUTF8(It->second).c_str()), 1, KLReaderMaxColumns);
        };
        TKLCellAttrs A;
        A.ColSpan = Int("colspan");
        int RowSpan = std::min(Int("rowspan"), 65535);
        A.VMerge = RowSpan > 1 ? 1 : 0;
        if (auto It = Attrs.find("bgcolor"); It != Attrs.end()) A.Color = ParseColor(Lower(It->second));
        // The cell's own background: its class's or its style attribute's, not one it inherits.
        TFormat F;
        // Starts from an empty format, so Back is set only by rules for this very cell. Open
        // applies the same rules to Cur afterwards, for the text inside.
        ApplyRules(Head ? "th" : "td", Attrs, F, true);
        if (F.Back != clNone) A.Color = F.Back;
        if (auto It = Attrs.find("valign"); It != Attrs.end()) {
            std::string V = Lower(It->second);
            A.VAlign = V == "middle" || V == "center" ? 1 : V == "bottom" ? 2 : 0;
        }
        // Checked before the vectors grow, so no colspan can make them longer than the limit.
        if (T.Col + A.ColSpan > KLReaderMaxColumns) throw EKalamosError(u"HTML table has too many columns");
        // Both vectors grow together. New columns have nothing left to cover and a span of 1.
        if (int(T.Remaining.size()) < T.Col + A.ColSpan) {
            T.Remaining.resize(T.Col + A.ColSpan, 0);
            T.Span.resize(T.Col + A.ColSpan, 1);
        }
        // The cell's own row counts as one, so a rowspan of 3 leaves 2 rows to cover. Only the
        // starting column is marked; Span holds the width.
        T.Remaining[T.Col] = RowSpan - 1;
        T.Span[T.Col] = A.ColSpan;
        T.Col += A.ColSpan;
        // Kept until the cell closes, because the builder is given the attributes in EndCell and
        // not in BeginCell.
        T.Cell = A;
        B.BeginCell();
    }

    void CloseTable() {
        EndBlock();
        if (B.CellOpen()) B.EndCell(Tables.back().Cell);
        FinishRow();
        B.EndRow();
        const TTableState& T = Tables.back();
        // A border on the table alone gives its cells 1 pixel: a border attribute of 3 makes 3 and
        // 1. A width set on the cells themselves overrides that, 0 included.
        B.SetTableBorders(T.Border, T.CellBorder >= 0 ? T.CellBorder : T.Border > 0 ? 1 : 0, T.BorderColor);
        // The builder takes 15 units to the pixel here, as it does for the picture sizes in Image:
        // 5 pixels give 75.
        if (T.PaddingPx >= 0) B.SetTablePadding(T.PaddingPx * 15);
        B.SetTableHeadingRows(T.HeadRows);
        // T refers to the entry removed here and must not be used after this line.
        Tables.pop_back();
        B.EndTable();
    }

    // --- pictures: data embedded in the document, or files beside it that Files may read
    void Image(const std::map<std::string, UnicodeString>& Attrs) {
        auto Src = Attrs.find("src");
        if (Src == Attrs.end()) return;
        View V = Src->second;
        size_t Comma = V.find(u',');
        std::string Data;
        if (V.substr(0, 5) == u"data:") {
            // Only base64 data is read; other data URLs leave no picture. The content type in
            // front of the comma is not looked at.
            if (Comma == View::npos || Lower(V.substr(0, Comma)).find(";base64") == std::string::npos) return;
            Data = Base64Decode(V.substr(Comma + 1));
        } else if (std::optional<std::string> File = Files ? Files(Src->second) : std::nullopt) {
            // Files is called only when it is set. If it answers nothing, the picture is left out,
            // just as without a reader.
            Data = std::move(*File);
        } else {
            return;  // outside pictures are never fetched
        }
        auto Px = [&](const char* Name) {
            auto It = Attrs.find(Name);
            return It == Attrs.end() ? 0
                                     : std::clamp(std::atoi(UnicodeToUTF8(It->second).c_str()), 0, 100000);
        };
        // Called only once there is a picture, so a skipped one leaves the builder untouched. A
        // size that is missing or not a number goes on as 0.
        PrepareContent();
        auto Alt = Attrs.find("alt");
        B.AddPicture(std::move(Data), Px("width") * 15, Px("height") * 15,
                     Alt == Attrs.end() ? UnicodeString() : Alt->second);
    }
};
}  // namespace

void KLLoadHTML(TCustomKLData& Data, std::string_view Bytes, TKLYesNoAuto Encoding,
                const TKLDocumentFileReader& Files) {
    // A zero byte marks binary data, except in UTF-16, where ordinary letters contain one. Such
    // text is recognised by the byte order mark at its start, FF FE or FE FF; without the mark it
    // is refused.
    if (Bytes.find('\0') != std::string_view::npos && Bytes.substr(0, 2) != "\xFF\xFE" &&
        Bytes.substr(0, 2) != "\xFE\xFF")
        throw EKalamosError(u"HTML document holds binary data");
    UnicodeString Text = KLDecodeText(Bytes, Encoding);
    // The reader only views Text, which therefore has to live until the builder's callback has
    // returned.
    KLBuildDocument(Data, [&](TKLDocumentBuilder& B) { THTMLReader(Text, B, Files).Run(); });
}
