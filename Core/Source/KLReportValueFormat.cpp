/*
 * Reads the small format languages of a report and writes integers in a chosen style. Value
 * formats are cut at semicolons into sections that may open with a colour in brackets; what is
 * left is a float pattern, an integer style with a width, or a pair of Boolean texts. Font and
 * rectangle settings are lists parted by spaces and looked up in word tables, whose order must
 * match the enumerations used with them. The parsers return false for bad input but still fill
 * their outputs with what was understood.
 */
#include "KLReportValueFormat.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "rtl/KLStrings.h"

namespace {

struct TKLNamedColor {
    std::u16string_view Name;
    uint32_t RGB;  // 0xRRGGBB as written in style sheets
};

// The CSS colour keywords, with only "lightgrey" of the spellings with "grey".
constexpr TKLNamedColor ColorNames[] = {
    {u"aliceblue", 0xF0F8FF},
    {u"antiquewhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},
    {u"cadetblue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},
    {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},
    {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},
    {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},
    {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},
    {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},
    {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},
    {u"dimgray", 0x696969},
    {u"dodgerblue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},
    {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},
    {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},
    {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgreen", 0x90EE90},
    {u"lightgrey", 0xD3D3D3},
    {u"lightpink", 0xFFB6C1},
    {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},
    {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},
    {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},
    {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},
    {u"mediumpurple", 0x9370DB},
    {u"mediumseagreen", 0x3CB371},
    {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},
    {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},
    {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},
    {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xDB7093},
    {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},
    {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460},
    {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},
    {u"slategray", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowgreen", 0x9ACD32},
};
static_assert(std::size(ColorNames) == 140);

// Case carries meaning here: "roman" and "ROMAN" are different styles, so the word must not be
// lowered before the lookup. The position found is cast straight to TKLReportIntValueFormat.
constexpr std::u16string_view IntFormatWords[] = {u"decimal", u"roman", u"ROMAN", u"alpha",
                                                  u"ALPHA",   u"hex",   u"HEX",   u"greek"};
constexpr std::u16string_view FontPropertyWords[] = {u"fontname", u"fontsize", u"color", u"backcolor"};
// The position of a word is also the index into IntFields in ProcessRectItemString, so both lists
// must be changed together.
constexpr std::u16string_view RectPropertyWords[] = {
    u"padding", u"borderwidth", u"vspace",   u"hspace",    u"bordercolor", u"align",
    u"width",   u"height",      u"minwidth", u"minheight", u"maxwidth",    u"maxheight"};
// The position is what Props.VAlign receives: "baseline" gives 0, "right" gives 6.
constexpr std::u16string_view AlignmentWords[] = {u"baseline",  u"middle", u"abstop", u"absbottom",
                                                  u"absmiddle", u"left",   u"right"};

// Digits of a minimum-width request beyond this are not honoured: no format may make a huge text.
constexpr int MaxIntDigits = 255;

// Index of Word in a word table, compared exactly; -1 when absent.
template <size_t N>
int IndexOfWord(const std::u16string_view (&Words)[N], std::u16string_view Word) {
    for (size_t I = 0; I < N; ++I)
        if (Words[I] == Word) return int(I);
    return -1;
}

// Swaps red and blue, since TColor keeps red in its lowest byte while style sheets write it first:
// 0xFF8C00 becomes 0x008CFF.
TColor RGBToColor(uint32_t RGB) {
    return TColor(((RGB >> 16) & 0xFF) | (RGB & 0xFF00) | ((RGB & 0xFF) << 16));
}

int HexDigit(char16_t C) {
    if (C >= u'0' && C <= u'9') return C - u'0';
    if (C >= u'a' && C <= u'f') return C - u'a' + 10;
    if (C >= u'A' && C <= u'F') return C - u'A' + 10;
    return -1;
}

// Takes the text before the first ";" off S; with HonourQuotes a ";" between a pair of double or
// single quotes does not count.
void ExtractFormatSection(UnicodeString& S, UnicodeString& Section, bool HonourQuotes) {
    // Holds the mark that opened the current quoted part; only the same mark closes it, so an
    // apostrophe inside double quotes changes nothing. The marks stay in the section, and a quote
    // left open takes in every later ";".
    char16_t Quote = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        char16_t C = S[I];
        if (Quote) {
            if (C == Quote) Quote = 0;
        } else if (HonourQuotes && (C == u'"' || C == u'\'')) {
            Quote = C;
        } else if (C == u';') {
            Section = S.substr(0, I);
            S.erase(0, I + 1);
            return;
        }
    }
    // Without a separator the whole rest is the section and S ends empty, so further calls give
    // empty sections. That lets callers ask for three sections whatever the text holds.
    Section = S;
    S.clear();
}

// A leading "[colour]" of S: taken off, with its colour in Color. False for an unknown colour or
// a "[" without "]". Without a leading "[" nothing is taken and Color is clNone.
bool ExtractColorPrefix(UnicodeString& S, TColor& Color) {
    Color = clNone;
    if (S.empty() || S[0] != u'[') return true;
    size_t Close = S.find(u']');
    if (Close == UnicodeString::npos) return false;
    UnicodeString Name = S.substr(1, Close - 1);
    // The brackets go even when the name turns out to be unknown, so the pattern behind them stays
    // usable. For "[red]0.00" Close is 4, Name is "red" and "0.00" remains.
    S.erase(0, Close + 1);
    return StringToColor(Name, Color);
}

// A leading "[fmt" + decimal separator + thousand separator + "]" of S, in any case: taken off, and
// the separators given are set.
bool ExtractFmtSeparators(UnicodeString& S, char16_t& ThousandSeparator, char16_t& DecimalSeparator) {
    if (KLLowerCaseW(S.substr(0, 4)) != u"[fmt") return true;
    size_t Close = S.find(u']');
    if (Close == UnicodeString::npos) return false;
    UnicodeString Chars = S.substr(4, Close - 4);
    // The decimal separator comes first: "[fmt,.]0.00" sets it to "," and the thousand separator
    // to ".", leaving "0.00". A separator not given keeps the caller's value.
    if (Chars.size() >= 1) DecimalSeparator = Chars[0];
    if (Chars.size() >= 2) ThousandSeparator = Chars[1];
    S.erase(0, Close + 1);
    return true;
}

UnicodeString PadLeft(UnicodeString Text, int Digits) {
    if (int(Text.size()) < Digits) Text.insert(0, Digits - Text.size(), u'0');
    return Text;
}

}  // namespace

bool StringToColor(const UnicodeString& S, TColor& Color) {
    Color = clNone;
    if (S.size() < 3) return false;
    if (S[0] == u'#') {
        // Six digits are required, so the short style-sheet form "#fff" is refused.
        if (S.size() != 7) return false;
        uint32_t RGB = 0;
        for (size_t I = 1; I < 7; ++I) {
            int D = HexDigit(S[I]);
            if (D < 0) return false;
            RGB = RGB * 16 + uint32_t(D);
        }
        Color = RGBToColor(RGB);
        return true;
    }
    UnicodeString Name = KLLowerCaseW(S);
    for (const TKLNamedColor& Entry : ColorNames)
        if (Entry.Name == Name) {
            Color = RGBToColor(Entry.RGB);
            return true;
        }
    return false;
}

bool ProcessFloatFormatString(UnicodeString& Fmt, TColor& PositiveColor, TColor& NegativeColor,
                              TColor& ZeroColor, char16_t& ThousandSeparator, char16_t& DecimalSeparator) {
    if (Fmt.empty()) {  // the usual case: no sections to read, and nothing to change
        PositiveColor = NegativeColor = ZeroColor = clNone;
        return true;
    }
    std::array<UnicodeString, 3> Sections;
    std::array<TColor, 3> Colors;
    UnicodeString Rest = Fmt;
    for (UnicodeString& Section : Sections) ExtractFormatSection(Rest, Section, true);
    // The separators have to be taken first, since ExtractColorPrefix would read "[fmt" as an
    // unknown colour. They must therefore stand before the colour, as in "[fmt,.][red]0.00".
    bool Valid = ExtractFmtSeparators(Sections[0], ThousandSeparator, DecimalSeparator);
    // The call stands left of && so that it runs even when Valid is already false; skipped, it
    // would leave its Colors entry unset and the prefix in the section.
    for (size_t I = 0; I < 3; ++I) Valid = ExtractColorPrefix(Sections[I], Colors[I]) && Valid;
    PositiveColor = Colors[0];
    // A section without a colour of its own takes the positive one, so "[red]0" gives red for all
    // three.
    NegativeColor = Colors[1] == clNone ? PositiveColor : Colors[1];
    ZeroColor = Colors[2] == clNone ? PositiveColor : Colors[2];
    Fmt = Sections[0];
    // Rejoins the patterns without their prefixes. An empty second section still gets its ";" when
    // a third follows, so in "0.00;;none" the zero pattern does not slip into the negative place.
    if (!Sections[1].empty() || !Sections[2].empty()) Fmt += u";" + Sections[1];
    if (!Sections[2].empty()) Fmt += u";" + Sections[2];
    return Valid;
}

bool ProcessIntFormatString(const UnicodeString& Fmt, TColor& PositiveColor, TColor& NegativeColor,
                            TColor& ZeroColor, TKLReportIntValueFormat& IntFormat, int& Digits) {
    PositiveColor = NegativeColor = ZeroColor = clNone;
    IntFormat = klrivfDecimal;
    Digits = 1;
    if (Fmt.empty()) return true;
    std::array<UnicodeString, 3> Sections;
    std::array<TColor, 3> Colors;
    UnicodeString Rest = Fmt;
    for (UnicodeString& Section : Sections) ExtractFormatSection(Rest, Section, false);
    bool Valid = true;
    for (size_t I = 0; I < 3; ++I) Valid = ExtractColorPrefix(Sections[I], Colors[I]) && Valid;
    // The later sections may hold only a colour: in "hex4;[blue]" the second is empty once its
    // prefix is gone, so the format is valid.
    if (!Sections[1].empty() || !Sections[2].empty()) Valid = false;
    PositiveColor = Colors[0];
    NegativeColor = Colors[1] == clNone ? PositiveColor : Colors[1];
    ZeroColor = Colors[2] == clNone ? PositiveColor : Colors[2];

    UnicodeString Kind = Trim(Sections[0]);
    if (Kind.empty()) return Valid;
    // Walks back over the trailing digits to part style and width: "hex4" gives DigitsStart 3, the
    // word "hex" and a Count of 4. A bare "4" leaves an empty word and is refused.
    size_t DigitsStart = Kind.size();
    while (DigitsStart > 0 && Kind[DigitsStart - 1] >= u'0' && Kind[DigitsStart - 1] <= u'9') --DigitsStart;
    int Word = IndexOfWord(IntFormatWords, std::u16string_view(Kind).substr(0, DigitsStart));
    if (Word < 0) return false;
    int Count = 1;
    if (DigitsStart < Kind.size() && !KLTryStrToIntW(Kind.substr(DigitsStart), Count)) return false;
    IntFormat = TKLReportIntValueFormat(Word);
    Digits = Count;
    return Valid;
}

bool ProcessBooleanFormatString(const UnicodeString& Fmt, const UnicodeString& DefaultTrueText,
                                const UnicodeString& DefaultFalseText, TColor& TrueColor, TColor& FalseColor,
                                UnicodeString& TrueText, UnicodeString& FalseText) {
    // False starts with the whole format, and True receives what is cut off its front: "Yes;No"
    // leaves "No" in False. Without a ";" False ends empty and takes the default text.
    UnicodeString False = Fmt, True;
    ExtractFormatSection(False, True, false);
    bool Valid = ExtractColorPrefix(True, TrueColor);
    Valid = ExtractColorPrefix(False, FalseColor) && Valid;
    if (FalseColor == clNone) FalseColor = TrueColor;
    // Trim serves only the test for blankness; a text that holds something keeps its spaces.
    TrueText = Trim(True).empty() ? DefaultTrueText : True;
    FalseText = Trim(False).empty() ? DefaultFalseText : False;
    return Valid;
}

UnicodeString GetIntString(TKLReportIntValueFormat IntFormat, int Digits, int64_t Value) {
    Digits = std::clamp(Digits, 1, MaxIntDigits);
    // Negating in unsigned arithmetic keeps the lowest int64_t right: its magnitude, 2^63, does
    // not fit in int64_t, and a signed negation would overflow.
    uint64_t Magnitude = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
    UnicodeString Sign = Value < 0 ? u"-" : u"";
    switch (IntFormat) {
        case klrivfLowerRoman:
        case klrivfUpperRoman:
            // Zero and negative numbers get no Roman, letter or Greek form; they break out of the
            // switch to the plain decimal at the end, where Digits has no effect.
            if (Value > 0) return IntToRoman(Value, IntFormat == klrivfUpperRoman);
            break;
        case klrivfLowerAlpha:
        case klrivfUpperAlpha:
            if (Value > 0) return IntToAlpha(Value, IntFormat == klrivfUpperAlpha);
            break;
        case klrivfLowerGreek:
            if (Value > 0) return IntToLowerGreek(Value);
            break;
        case klrivfLowerHex:
            return Sign + KLLowerCaseW(IntToHexU(Magnitude, Digits));
        case klrivfUpperHex:
            return Sign + IntToHexU(Magnitude, Digits);
        case klrivfDecimal: {
            UnicodeString Digits10 = KLIntToStrW(Value);
            // The minus is taken off before padding and put back after it, so -7 with three digits
            // becomes "-007" and not "0-7".
            if (Value < 0) Digits10.erase(0, 1);
            return Sign + PadLeft(Digits10, Digits);
        }
    }
    return KLIntToStrW(Value);
}

// An unknown word makes the result false, but the words after it are still read. The loop ends on
// an empty Item, which ExtractNextItem gives only when nothing but blanks is left.
bool ProcessDocFormatString(const UnicodeString& Fmt, TKLReportFontProperties& Props) {
    Props.clear();
    bool Valid = true;
    UnicodeString Rest = Fmt, Item;
    for (ExtractNextItem(Rest, Item); !Item.empty(); ExtractNextItem(Rest, Item)) {
        int Word = IndexOfWord(FontPropertyWords, KLLowerCaseW(Item));
        if (Word < 0)
            Valid = false;
        else
            Props.insert(TKLReportFontProperty(Word));
    }
    return Valid;
}

void ResetRectItemProps(TKLReportRectItemProperties& Props) {
    Props = TKLReportRectItemProperties();
}

bool ProcessRectItemString(const UnicodeString& S, TKLReportRectItemProperties& Props) {
    ResetRectItemProps(Props);
    // Slots 4 and 5 are null because colour and alignment are not plain numbers. They must stay at
    // the values of klrripBorderColor and klrripVAlign, whose branches below keep the null
    // pointers from being written through.
    int32_t* const IntFields[] = {
        &Props.Padding,  &Props.BorderWidth, &Props.VSpacing, &Props.HSpacing, nullptr,
        nullptr,         &Props.Width,       &Props.Height,   &Props.MinWidth, &Props.MinHeight,
        &Props.MaxWidth, &Props.MaxHeight};
    bool Valid = true;
    UnicodeString Rest = KLLowerCaseW(S), Item;
    for (ExtractNextItem(Rest, Item); !Item.empty(); ExtractNextItem(Rest, Item)) {
        size_t Eq = Item.find(u'=');
        int Id = Eq == UnicodeString::npos ? -1 : IndexOfWord(RectPropertyWords, Item.substr(0, Eq));
        if (Id < 0) {
            Valid = false;
            continue;
        }
        UnicodeString Value = Item.substr(Eq + 1);
        bool Ok;
        if (Id == klrripBorderColor) {
            TColor Color;
            Ok = StringToColor(Value, Color);
            if (Ok) Props.BorderColor = Color;
        } else if (Id == klrripVAlign) {
            int Align = IndexOfWord(AlignmentWords, Value);
            Ok = Align >= 0;
            if (Ok) Props.VAlign = Align;
        } else {
            int Number;
            Ok = KLTryStrToIntW(Value, Number);
            // A value that fails to parse leaves the field at its default or at what an earlier
            // item set; of two good ones the later wins.
            if (Ok) *IntFields[Id] = Number;
        }
        Valid = Ok && Valid;
    }
    return Valid;
}

// Leading blanks and control characters are skipped, but only a space outside single quotes ends
// an item, and the quotes stay in it. From "a='x y' b" it takes "a='x y'" and leaves "b".
void ExtractNextItem(UnicodeString& S, UnicodeString& Item) {
    size_t Start = 0;
    while (Start < S.size() && S[Start] <= u' ') ++Start;
    bool Quoted = false;
    for (size_t I = Start; I < S.size(); ++I) {
        if (S[I] == u'\'')
            Quoted = !Quoted;
        else if (S[I] == u' ' && !Quoted) {
            Item = S.substr(Start, I - Start);
            S.erase(0, I + 1);
            return;
        }
    }
    Item = S.substr(Start);
    S.clear();
}
