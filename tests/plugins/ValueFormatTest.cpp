// The format languages of field codes: colours, numbers, integers, Booleans, documents, rectangles.
#include <gtest/gtest.h>

#include <climits>

#include "KLReportValueFormat.h"

namespace {

// Turns 16-bit texts into UTF-8, which gtest prints as readable characters. The tests use it for
// failure messages and also to compare texts.
std::string U8(const UnicodeString& S) {
    return UnicodeToUTF8(S);
}

// The colours of the positive, negative and zero sections.
void ExpectColors(const TColor (&Got)[3], TColor Positive, TColor Negative, TColor Zero,
                  const UnicodeString& Fmt) {
    // The array order is the order in which the callers pass Colors[0], [1] and [2] to the
    // function under test. The failure is reported at this helper, so the format text is what
    // tells which table row went wrong.
    EXPECT_EQ(Got[0], Positive) << U8(Fmt);
    EXPECT_EQ(Got[1], Negative) << U8(Fmt);
    EXPECT_EQ(Got[2], Zero) << U8(Fmt);
}

// A hex text is red, green, blue, so its bytes swap ends in the value: #A0B0C0 becomes 0xC0B0A0.
// Names match in either case but are not trimmed, so " red" is unknown, and the grey spellings are
// not interchangeable: lightgrey is a name, lightgray is not. A hex text needs exactly six digits.
TEST(ValueFormat, StringToColor) {
    const struct {
        const char16_t* Text;
        bool Valid;
        TColor Color;  // blue in the high byte
    } Cases[] = {
        {u"#00FF00", true, 0x00FF00},     {u"#FF0000", true, clRed},     {u"#0000ff", true, clBlue},
        {u"#A0B0C0", true, 0xC0B0A0},     {u"Red", true, clRed},         {u"RED", true, clRed},
        {u"ivory", true, 0xF0FFFF},       {u"navy", true, clNavy},       {u"lightgrey", true, 0xD3D3D3},
        {u"yellowgreen", true, 0x32CD9A}, {u"lightgray", false, clNone}, {u"grey", false, clNone},
        {u"#0F0", false, clNone},         {u"#1234567", false, clNone},  {u"#12345G", false, clNone},
        {u"ab", false, clNone},           {u"", false, clNone},          {u" red", false, clNone},
    };
    for (const auto& C : Cases) {
        // 12345 is in no row, so the refused texts prove that a failure writes clNone instead of
        // leaving the caller's colour alone.
        TColor Color = 12345;
        EXPECT_EQ(StringToColor(C.Text, Color), C.Valid) << U8(C.Text);
        EXPECT_EQ(Color, C.Color) << U8(C.Text);
    }
}

// The call takes the separators and section colours out of the format and hands back the rest. In
// [fmt,.] the first character is the decimal separator and the second the thousand separator; one
// that is not given keeps its incoming value, and further characters are ignored. A section
// without a colour takes the positive one, so [red]0;[blue] gives red for zero. Empty sections at
// the end are dropped, but one in the middle stays as ;; to keep the zero section third.
TEST(ValueFormat, FloatFormats) {
    const struct {
        const char16_t* Fmt;
        bool Valid;
        // An unknown colour is still cut out although the result is false, while a bracket that is
        // not closed leaves the whole format as it was. A semicolon inside quotes does not start a
        // section.
        const char16_t* Rebuilt;
        TColor Positive, Negative, Zero;
        char16_t Thousand, Decimal;  // coming in as ' ' and ','
    } Cases[] = {
        {u"[fmt,.][red]#,##0.00;[blue];[gray]0", true, u"#,##0.00;;0", clRed, clBlue, clGray, u'.', u','},
        {u"0.00;(0.00)", true, u"0.00;(0.00)", clNone, clNone, clNone, u' ', u','},
        {u"[purple]0.0", true, u"0.0", clPurple, clPurple, clPurple, u' ', u','},
        {u"[FMT.]0.0", true, u"0.0", clNone, clNone, clNone, u' ', u'.'},
        {u"[fmt]0", true, u"0", clNone, clNone, clNone, u' ', u','},
        {u"[fmt'x#]0", true, u"0", clNone, clNone, clNone, u'x', u'\''},
        {u"0;;[red]0", true, u"0;;0", clNone, clNone, clRed, u' ', u','},
        {u"[red]0;[blue]", true, u"0", clRed, clBlue, clRed, u' ', u','},
        {u"\"a;b\"0;[lime]-0", true, u"\"a;b\"0;-0", clNone, clLime, clNone, u' ', u','},
        {u"[nocolour]0.0", false, u"0.0", clNone, clNone, clNone, u' ', u','},
        {u"0;[blue;0", false, u"0;[blue;0", clNone, clNone, clNone, u' ', u','},
        {u"[fmt,0", false, u"[fmt,0", clNone, clNone, clNone, u' ', u','},
        {u"[red][fmt,.]0", true, u"[fmt,.]0", clRed, clRed, clRed, u' ', u','},  // separators come first
        {u"", true, u"", clNone, clNone, clNone, u' ', u','},
    };
    for (const auto& C : Cases) {
        // The format is input and output at once, so each row works on its own copy and C.Fmt
        // stays intact for the messages.
        UnicodeString Fmt = C.Fmt;
        TColor Colors[3] = {1, 1, 1};
        char16_t Thousand = u' ', Decimal = u',';
        EXPECT_EQ(ProcessFloatFormatString(Fmt, Colors[0], Colors[1], Colors[2], Thousand, Decimal), C.Valid)
            << U8(C.Fmt);
        EXPECT_EQ(U8(Fmt), U8(C.Rebuilt)) << U8(C.Fmt);
        ExpectColors(Colors, C.Positive, C.Negative, C.Zero, C.Fmt);
        EXPECT_EQ(Thousand, C.Thousand) << U8(C.Fmt);
        EXPECT_EQ(Decimal, C.Decimal) << U8(C.Fmt);
    }
}

// The case of the word picks the case of the output, so ROMAN and roman are valid and the mixed
// Roman is not. Digits after the word set the minimum width, as in HEX8. The word belongs in the
// first section; the other two may hold just a colour. Text after it, as in hex;[blue]x, makes the
// result false, yet the kind and the colours already read are kept.
TEST(ValueFormat, IntegerFormats) {
    const struct {
        const char16_t* Fmt;
        bool Valid;
        TKLReportIntValueFormat Kind;
        int Digits;
        TColor Positive, Negative, Zero;
    } Cases[] = {
        {u"", true, klrivfDecimal, 1, clNone, clNone, clNone},
        {u"ROMAN", true, klrivfUpperRoman, 1, clNone, clNone, clNone},
        {u"roman", true, klrivfLowerRoman, 1, clNone, clNone, clNone},
        {u"decimal4", true, klrivfDecimal, 4, clNone, clNone, clNone},
        {u" HEX8 ", true, klrivfUpperHex, 8, clNone, clNone, clNone},
        {u"alpha", true, klrivfLowerAlpha, 1, clNone, clNone, clNone},
        {u"greek", true, klrivfLowerGreek, 1, clNone, clNone, clNone},
        {u"[red]decimal;[blue]", true, klrivfDecimal, 1, clRed, clBlue, clRed},
        {u"[red];;[teal]", true, klrivfDecimal, 1, clRed, clRed, clTeal},
        {u"Roman", false, klrivfDecimal, 1, clNone, clNone, clNone},
        {u"5", false, klrivfDecimal, 1, clNone, clNone, clNone},
        {u"decimal;abc", false, klrivfDecimal, 1, clNone, clNone, clNone},
        {u"hex;[blue]x", false, klrivfLowerHex, 1, clNone, clBlue, clNone},
        {u"\"hex\"", false, klrivfDecimal, 1, clNone, clNone, clNone},
        {u"[nocolour]hex", false, klrivfLowerHex, 1, clNone, clNone, clNone},
        {u"decimal99999999999", false, klrivfDecimal, 1, clNone, clNone, clNone},
    };
    for (const auto& C : Cases) {
        TColor Colors[3] = {1, 1, 1};
        TKLReportIntValueFormat Kind = klrivfUpperHex;
        // No row expects 77, so each row proves that the digits are written, also on failure: a
        // number too large for an int, as in decimal99999999999, gives 1.
        int Digits = 77;
        EXPECT_EQ(ProcessIntFormatString(C.Fmt, Colors[0], Colors[1], Colors[2], Kind, Digits), C.Valid)
            << U8(C.Fmt);
        EXPECT_EQ(Kind, C.Kind) << U8(C.Fmt);
        EXPECT_EQ(Digits, C.Digits) << U8(C.Fmt);
        ExpectColors(Colors, C.Positive, C.Negative, C.Zero, C.Fmt);
    }
}

// Digits pad decimal and hex with zeros, and the sign stands outside the padding: -255 with 3
// digits is "-0ff". Roman numerals and letters ignore the width, and values they cannot express,
// such as 0 or -3, come out as plain decimals without padding. Letters count on after z: 28 is 26
// + 2, hence AB. INT64_MIN is tested because its magnitude does not fit in int64_t, so simply
// negating it would overflow.
TEST(ValueFormat, IntegerTexts) {
    const struct {
        TKLReportIntValueFormat Kind;
        int Digits;
        int64_t Value;
        // UTF-8, to match what U8 returns; the Greek letter takes two bytes here.
        const char* Expected;
    } Cases[] = {
        {klrivfUpperRoman, 1, 14, "XIV"},
        {klrivfLowerRoman, 1, 14, "xiv"},
        {klrivfLowerRoman, 5, 0, "0"},
        {klrivfLowerRoman, 1, -3, "-3"},
        {klrivfUpperAlpha, 1, 28, "AB"},
        {klrivfLowerAlpha, 3, 1, "a"},
        {klrivfLowerAlpha, 1, -1, "-1"},
        {klrivfLowerGreek, 1, 2, "β"},
        {klrivfDecimal, 4, 42, "0042"},
        {klrivfDecimal, 3, -7, "-007"},
        {klrivfDecimal, 1, -7, "-7"},
        {klrivfDecimal, 0, 5, "5"},
        {klrivfDecimal, 2, 12345, "12345"},
        {klrivfUpperHex, 4, 255, "00FF"},
        {klrivfLowerHex, 1, 255, "ff"},
        {klrivfLowerHex, 3, -255, "-0ff"},
        {klrivfDecimal, 1, INT64_MIN, "-9223372036854775808"},
        {klrivfUpperHex, 1, INT64_MIN, "-8000000000000000"},
        {klrivfUpperHex, 1, INT64_MAX, "7FFFFFFFFFFFFFFF"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(U8(GetIntString(C.Kind, C.Digits, C.Value)), C.Expected) << C.Kind << " " << C.Value;
    // A template cannot ask for an unbounded text.
    EXPECT_LE(GetIntString(klrivfDecimal, INT_MAX, 1).size(), 255u);
}

// The split is at the first semicolon, so A;B;C gives A and B;C. Texts keep their blanks and
// quotes, but a section that is empty or blank after its colour falls back to the default text. A
// false section without a colour takes the colour of the true one.
TEST(ValueFormat, BooleanFormats) {
    const struct {
        const char16_t* Fmt;
        bool Valid;
        const char16_t *TrueText, *FalseText;
        TColor TrueColor, FalseColor;
    } Cases[] = {
        {u"", true, u"True", u"False", clNone, clNone},
        {u";No", true, u"True", u"No", clNone, clNone},
        {u"Yes", true, u"Yes", u"False", clNone, clNone},
        {u"[green]Yes;[red]No", true, u"Yes", u"No", clGreen, clRed},
        {u"[green]Yes;No", true, u"Yes", u"No", clGreen, clGreen},
        {u"Yes;[red] ", true, u"Yes", u"False", clNone, clRed},
        {u" Yes ;\"No\"", true, u" Yes ", u"\"No\"", clNone, clNone},
        {u"A;B;C", true, u"A", u"B;C", clNone, clNone},
        {u"[nocolour]Yes;No", false, u"Yes", u"No", clNone, clNone},
    };
    for (const auto& C : Cases) {
        TColor TC = 1, FC = 1;
        UnicodeString T, F;
        EXPECT_EQ(ProcessBooleanFormatString(C.Fmt, u"True", u"False", TC, FC, T, F), C.Valid) << U8(C.Fmt);
        EXPECT_EQ(U8(T), U8(C.TrueText)) << U8(C.Fmt);
        EXPECT_EQ(U8(F), U8(C.FalseText)) << U8(C.Fmt);
        EXPECT_EQ(TC, C.TrueColor) << U8(C.Fmt);
        EXPECT_EQ(FC, C.FalseColor) << U8(C.Fmt);
    }
}

TEST(ValueFormat, DocumentFormats) {
    // Starts with a property that the first format does not name, to show that the call replaces
    // the set rather than adding to it.
    TKLReportFontProperties Props{klrfpBackColor};
    EXPECT_TRUE(ProcessDocFormatString(u"  fontname COLOR ", Props));
    EXPECT_EQ(Props, (TKLReportFontProperties{klrfpFontName, klrfpTextColor}));
    EXPECT_TRUE(ProcessDocFormatString(u"backcolor FontSize", Props));
    EXPECT_EQ(Props, (TKLReportFontProperties{klrfpFontSize, klrfpBackColor}));
    // The unknown word makes the result false, but the known one after it is still taken.
    EXPECT_FALSE(ProcessDocFormatString(u"bold color", Props));
    EXPECT_EQ(Props, (TKLReportFontProperties{klrfpTextColor}));
    EXPECT_TRUE(ProcessDocFormatString(u"", Props));
    EXPECT_TRUE(Props.empty());
}

TEST(ValueFormat, RectangleFormats) {
    TKLReportRectItemProperties P;
    EXPECT_TRUE(ProcessRectItemString(u"WIDTH=10 Height=20", P));
    EXPECT_EQ(P.Width, 10);
    EXPECT_EQ(P.Height, 20);
    // The default when the text names no border colour.
    EXPECT_EQ(P.BorderColor, clWindowText);

    EXPECT_TRUE(ProcessRectItemString(u"padding=4 bordercolor=#A0B0C0 align=absmiddle width=100", P));
    EXPECT_EQ(P.Padding, 4);
    EXPECT_EQ(P.BorderColor, TColor(0xC0B0A0));
    // Alignments are stored as numbers: absmiddle is 4 and, further down, right is 6.
    EXPECT_EQ(P.VAlign, 4);
    EXPECT_EQ(P.Width, 100);
    EXPECT_EQ(P.Height, 0);  // reset before reading

    EXPECT_TRUE(ProcessRectItemString(
        u"borderwidth=1 vspace=2 hspace=3 minwidth=4 minheight=5 maxwidth=6 maxheight=-7 align=right", P));
    EXPECT_EQ(P.BorderWidth, 1);
    EXPECT_EQ(P.VSpacing, 2);
    EXPECT_EQ(P.HSpacing, 3);
    EXPECT_EQ(P.MinWidth, 4);
    EXPECT_EQ(P.MinHeight, 5);
    EXPECT_EQ(P.MaxWidth, 6);
    EXPECT_EQ(P.MaxHeight, -7);
    EXPECT_EQ(P.VAlign, 6);

    // A bad word makes the result false; the other words still count.
    for (const char16_t* Bad :
         {u"foo=1 width=5", u"width width=5", u"width=abc width=5", u"align=top width=5",
          u"bordercolor=nocolour width=5", u"width=5 height=99999999999"}) {
        // In "width width=5" the first word fails for want of a value and the second still sets 5.
        // The last text fails because its height does not fit an int.
        EXPECT_FALSE(ProcessRectItemString(Bad, P)) << U8(Bad);
        EXPECT_EQ(P.Width, 5) << U8(Bad);
    }
}

// Each call cuts the first item off S and returns it in Item. Characters up to the blank separate
// items, control characters such as \x01 included, but blanks between quotes do not. At the end of
// the text the item is empty, which is how a caller's loop knows to stop.
TEST(ValueFormat, ExtractNextItemKeepsQuotedBlanks) {
    UnicodeString S = u" \t\x01size=3 name='a b' 'x' ", Item;
    const char16_t* Expected[] = {u"size=3", u"name='a b'", u"'x'", u""};
    for (const char16_t* E : Expected) {
        ExtractNextItem(S, Item);
        EXPECT_EQ(U8(Item), U8(E));
    }
    // Without a closing quote the item runs to the end of the text, so S still becomes empty and a
    // loop over the items ends.
    S = u"'unterminated item";
    ExtractNextItem(S, Item);
    EXPECT_EQ(U8(Item), "'unterminated item");
    EXPECT_TRUE(S.empty());
}

}  // namespace
