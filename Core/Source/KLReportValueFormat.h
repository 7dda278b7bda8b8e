// KLReportValueFormat.h — the small format languages of field codes.
//
// A field code may end with a format string; what it means depends on the kind of value inserted:
// numbers ("[fmt,.][red]#,##0.00;[blue];[gray]0"), integers ("HEX8", "[red]roman;[blue]"), Booleans
// ("[green]Yes;[red]No"), inserted documents ("fontname color") and pictures or objects
// ("padding=4 bordercolor=#A0A0A0 align=absmiddle"). The readers never raise: each parses as much as
// it can and answers false when any part was invalid. The module keeps no state.
#pragma once
#include <cstdint>
#include <set>

#include "rtl/KLUnicode.h"
#include "graphics/KLColors.h"

// Kinds of integer text, with their words (matched with regard to case): "decimal", "roman", "ROMAN",
// "alpha", "ALPHA", "hex", "HEX", "greek".
enum TKLReportIntValueFormat {
    klrivfDecimal,
    klrivfLowerRoman,
    klrivfUpperRoman,
    klrivfLowerAlpha,
    klrivfUpperAlpha,
    klrivfLowerHex,
    klrivfUpperHex,
    klrivfLowerGreek
};

// Font properties of an inserted document to keep: "fontname", "fontsize", "color", "backcolor".
enum TKLReportFontProperty { klrfpFontName, klrfpFontSize, klrfpTextColor, klrfpBackColor };
using TKLReportFontProperties = std::set<TKLReportFontProperty>;

// Layout properties of pictures and objects, with their words: "padding", "borderwidth", "vspace",
// "hspace", "bordercolor", "align", "width", "height", "minwidth", "minheight", "maxwidth", "maxheight".
enum TKLReportRectItemPropertyId {
    klrripPadding,
    klrripBorderWidth,
    klrripVSpacing,
    klrripHSpacing,
    klrripBorderColor,
    klrripVAlign,
    klrripWidth,
    klrripHeight,
    klrripMinWidth,
    klrripMinHeight,
    klrripMaxWidth,
    klrripMaxHeight
};

// Lengths are plain integers; the inserting code decides their unit. VAlign is the document's
// vertical alignment of items, by the ordinal of the words "baseline", "middle", "abstop",
// "absbottom", "absmiddle", "left", "right".
struct TKLReportRectItemProperties {
    int32_t Padding = 0;
    int32_t BorderWidth = 0;
    int32_t VSpacing = 0;
    int32_t HSpacing = 0;
    TColor BorderColor = clWindowText;
    int32_t VAlign = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t MinWidth = 0;
    int32_t MinHeight = 0;
    int32_t MaxWidth = 0;
    int32_t MaxHeight = 0;
};

// "#RRGGBB" (exactly seven characters) or one of the 140 CSS colour names ("lightgrey", but none of
// the other spellings with "grey"), in any case. Color is clNone when the text is no colour.
bool StringToColor(const UnicodeString& S, TColor& Color);

// Number formats: up to three sections (positive; negative; zero), quotes honoured. The first
// section may begin with "[fmt" + decimal separator + thousand separator + "]", then each section
// with "[colour]". Fmt comes back rebuilt without the prefixes, for FormatFloat; a negative or zero
// colour not given takes the positive one. The separators come in as the locale's and are changed
// when the format says so.
bool ProcessFloatFormatString(UnicodeString& Fmt, TColor& PositiveColor, TColor& NegativeColor,
                              TColor& ZeroColor, char16_t& ThousandSeparator, char16_t& DecimalSeparator);
// Integer formats: "[colour]kind[digits];[colour];[colour]", quotes not honoured. The second and third
// sections may only give colours. The kind defaults to decimal and Digits (the minimum number of
// digits) to 1.
bool ProcessIntFormatString(const UnicodeString& Fmt, TColor& PositiveColor, TColor& NegativeColor,
                            TColor& ZeroColor, TKLReportIntValueFormat& IntFormat, int& Digits);
// Boolean formats: "[colour]true text;[colour]false text"; an empty or blank text takes the default.
bool ProcessBooleanFormatString(const UnicodeString& Fmt, const UnicodeString& DefaultTrueText,
                                const UnicodeString& DefaultFalseText, TColor& TrueColor, TColor& FalseColor,
                                UnicodeString& TrueText, UnicodeString& FalseText);
// An integer in a numbering kind with at least Digits digits (below 1 counts as 1). Roman, alphabetic
// and Greek texts are given for values above 0 only; others in decimal.
UnicodeString GetIntString(TKLReportIntValueFormat IntFormat, int Digits, int64_t Value);
// Document formats: blank-separated font-property words in any case.
bool ProcessDocFormatString(const UnicodeString& Fmt, TKLReportFontProperties& Props);
// Picture and object formats: blank-separated name=value words in any case; Props is reset first.
bool ProcessRectItemString(const UnicodeString& S, TKLReportRectItemProperties& Props);
// Every field 0, the border colour the window-text colour.
void ResetRectItemProps(TKLReportRectItemProperties& Props);
// Takes the next blank-separated item off S, after leading blanks and control characters. A blank
// between single quotes does not end the item; the quotes stay in it.
void ExtractNextItem(UnicodeString& S, UnicodeString& Item);
