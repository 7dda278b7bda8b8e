// KLStyle.h — the style sheet of a Kalamos control: text styles, paragraph styles, list styles and
// the units of lengths. A control and all its sub-documents (table cells at any depth) share one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/KLColors.h"
#include "graphics/KLGraphicInterface.h"
#include "rtl/KLUnicode.h"

enum TKLStyleUnits { klstuPixels, klstuTwips, klstuEMU };
// The units in which lengths are shown to a person (pixels are 96-dpi pixels).
enum TKLUnits { klunInches, klunCm, klunMm, klunPicas, klunPixels, klunPoints };
// How many of Units make an inch (2.54 cm, 6 picas, 72 points, 96 pixels).
long double KLUnitsPerInch(TKLUnits Units);

// The resolutions of an output device next to those of the screen; a null pointer means the screen.
struct TKLScreenAndDevice {
    int ppixScreen = 96;
    int ppiyScreen = 96;
    int ppixDevice = 96;
    int ppiyDevice = 96;
};
using TKLStyleLength = int;  // a length in the style's units

// Units per 96-dpi pixel: 1440 twips and 914400 EMU make an inch.
constexpr int KLTwipsPerPixel = 15;
constexpr int KLEMUPerPixel = 9525;

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
constexpr int SYMBOL_CHARSET = 2;

// A text style.
struct TFontInfo {
    UnicodeString FontName = u"Arial";
    int Size = 10;  // points
    int Style = 0;  // TFontStyle bits
    TColor Color = clBlack;
    TColor BackColor = clNone;
    int CharSet = 1;
    bool IsHypertext = false;
    bool Standard = true;  // false: a copy made for inserted values, removed when unused
    int EmptyWidth = 0;    // non-zero: an empty item of this style counts as one character
    UnicodeString StyleName;
    bool operator==(const TFontInfo&) const = default;
    // Equal in everything except the two colours.
    bool SameButColors(const TFontInfo& Other) const;
};

enum TKLAlignment { klaLeft, klaRight, klaCenter, klaJustify };

struct TParaInfo {
    TKLAlignment Alignment = klaLeft;
    TKLStyleLength FirstIndent = 0, LeftIndent = 0, RightIndent = 0;
    TKLStyleLength SpaceBefore = 0, SpaceAfter = 0;
    int LineSpacing = 100;  // per cent
    bool Standard = true;
    UnicodeString StyleName;
    bool operator==(const TParaInfo&) const = default;
};

enum TKLListType { kllBullet, kllDecimal, kllLowerAlpha, kllUpperAlpha, kllLowerRoman, kllUpperRoman };

struct TKLListLevel {
    TKLListType ListType = kllBullet;
    UnicodeString FormatString = u"\u2022";  // "%0:s." style pattern or the bullet character
    bool UsesFont = true;
    TFontInfo Font;
    TKLStyleLength LeftIndent = 24;
    bool operator==(const TKLListLevel&) const = default;
};

struct TKLListInfo {
    std::vector<TKLListLevel> Levels;
    bool Standard = true;
    UnicodeString StyleName;
    bool operator==(const TKLListInfo&) const = default;
};

// The text styles, with a constant-time lookup of coloured copies.
class TFontInfos {
public:
    int Count() const { return int(FItems.size()); }
    const TFontInfo& operator[](int i) const { return FItems.at(i); }
    TFontInfo& operator[](int i) { return FItems.at(i); }
    // Appends a style (a copy of Base when given) and answers its index.
    int Add(const TFontInfo& Base = TFontInfo());
    // The index of a style equal to that of BaseStyleNo except for the two colours, or -1.
    int FindStyleWithColor(int BaseStyleNo, TColor Color, TColor BackColor) const;
    // Finds such a style or adds a non-standard copy of the base with the two colours.
    int FindOrAddStyleWithColor(int BaseStyleNo, TColor Color, TColor BackColor);
    void Clear();
    void Assign(const TFontInfos& Source) { *this = Source; }
    // Deletes the styles for which Remove[i] is true; answers the old-to-new index map (-1 removed).
    std::vector<int> DeleteStyles(const std::vector<bool>& Remove);
    // Call after changing a style in place through operator[], so that lookups see it.
    void Changed() { FIndexValid = false; }
    const std::vector<TFontInfo>& Items() const { return FItems; }

private:
    std::vector<TFontInfo> FItems;
    // Key: everything but the colours, plus the colours; value: the first index with that key.
    mutable std::unordered_map<std::string, int> FIndex;
    mutable bool FIndexValid = false;
    static std::string Key(const TFontInfo& F, TColor Color, TColor BackColor);
    void BuildIndex() const;
};

class TKLStyle;

// A style template: a named look that paragraph or text styles take. A paragraph style uses the
// paragraph template its StyleName names, a text style the text template its StyleName names; a
// text style without a name of its own follows the template of its paragraph. The known names have
// their looks ("heading 1".."heading 6", "List Paragraph"; "Strong", "Emphasis"); any other name
// changes nothing in the look.
using TKLStyleTemplateName = UnicodeString;
enum TKLStyleTemplateKind { klstkParagraph, klstkText };
struct TKLStyleTemplate {
    int Id = -1;
    TKLStyleTemplateName Name;
    TKLStyleTemplateKind Kind = klstkParagraph;
    int ParentId = -1;  // the template this one is based on; -1 none
};

// The style templates of a style sheet, reached through TKLStyle::StyleTemplates().
class TKLStyleTemplates {
public:
    explicit TKLStyleTemplates(TKLStyle& Style) : FStyle(Style) {}
    // The template of that name (compared exactly); nil when there is none.
    const TKLStyleTemplate* FindByName(const TKLStyleTemplateName& Name) const;
    // The id of the "Normal" paragraph template, made when missing.
    int GetNormalStyleTemplateId();
    // The id of the template paragraph style ParaNo uses; -1 for none (or no such style).
    int GetParaStyleTemplateId(int ParaNo) const;
    // A paragraph style like ParaNo (0 when out of range) in the paragraph template Name, made based
    // on ParentId when missing; an equal style is reused, else one is appended. Empty Name: ParaNo's
    // look without a template.
    int MakeParaStyle(int ParaNo, const TKLStyleTemplateName& Name, int ParentId);
    // A text style like TextNo (0 when out of range) for paragraphs of style ParaNo: in the text
    // template Name, or (Name empty) in the look of ParaNo's template; reused or appended alike.
    int MakeTextStyle(int TextNo, int ParaNo, const TKLStyleTemplateName& Name);

private:
    int FindOrAdd(const TKLStyleTemplateName& Name, TKLStyleTemplateKind Kind, int ParentId);
    TKLStyle& FStyle;
};

class TKLStyle {
public:
    TKLStyle();

    // The style templates of this sheet (a view: valid while the sheet lives).
    TKLStyleTemplates StyleTemplates() { return TKLStyleTemplates(*this); }
    std::vector<TKLStyleTemplate> Templates;

    TFontInfos TextStyles;
    std::vector<TParaInfo> ParaStyles;
    std::vector<TKLListInfo> ListStyles;
    int SpacesInTab = 0;  // 0: tabs stay tabs
    TColor SelColor = 0xD77800;
    TKLOpacity SelOpacity = 50000;

    TKLStyleUnits GetUnits() const { return FUnits; }
    // Changes the units; lengths in the style sheet are converted.
    void SetUnits(TKLStyleUnits Value);
    int GetSpacesInTab() const { return SpacesInTab; }
    // The index of a style equal to Font (Para), appended when there is none.
    int MakeTextStyle(const TFontInfo& Font);
    int MakeParaStyle(const TParaInfo& Para);
    // A new drawing interface for the documents of this style sheet (the caller frees it).
    std::unique_ptr<TKLGraphicInterface> GetGraphicInterface() const {
        return KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    }
    // Copies the text, paragraph and list styles and the units.
    void AssignStyles(const TKLStyle& Source);

    static int GetUnitsPixelsPerInch(TKLStyleUnits Units);  // 96, 1440, 914400
    static int StandardPixelsToTwips(int Value) { return Value * KLTwipsPerPixel; }
    static int StandardPixelsToEMU(int Value) { return Value * KLEMUPerPixel; }
    // From 96-dpi pixels to this style's units.
    TKLStyleLength StandardPixelsToUnits(int Value) const;
    // A length from one unit to another, rounded to nearest; a non-zero length never becomes 0.
    static TKLStyleLength GetAsDifferentUnitsEx(TKLStyleLength Value, TKLStyleUnits Old, TKLStyleUnits New);
    TKLStyleLength GetAsTwipsEx(TKLStyleLength Value) const {
        return GetAsDifferentUnitsEx(Value, FUnits, klstuTwips);
    }
    // A length in this style's units as pixels at Ppi: pixel units scaled with rounding (half away
    // from zero); twips and EMU narrowed to single precision and rounded half to even, a length that
    // is not 0 never becoming 0.
    int GetAsPixels(TKLStyleLength Value, int Ppi) const;
    // A horizontal (X) or vertical (Y) length in device pixels. Without PSaD it is GetAsPixels at Ppi
    // (the screen rule); with it, the length at the device's resolution, in floating point, rounded
    // half to even; twips and EMU that are not 0 never give 0 (pixel units may).
    int GetAsDevicePixelsX(TKLStyleLength Value, const TKLScreenAndDevice* PSaD, int Ppi) const;
    int GetAsDevicePixelsY(TKLStyleLength Value, const TKLScreenAndDevice* PSaD, int Ppi) const;
    // 96-dpi pixels at Ppi (rounded).
    static int StandardPixelsToPixels(int Value, int Ppi);
    // Pixels at Ppi to this style's units.
    TKLStyleLength PixelsToUnits(int Pixels, int Ppi) const;
    // Pixels at Ppi (96 when not positive) to Units, rounded to nearest.
    static TKLStyleLength PixelsToUnitsEx(int Pixels, int Ppi, TKLStyleUnits Units);
    // A length between this style's units and other style units (GetAsDifferentUnitsEx's rounding).
    TKLStyleLength DifferentUnitsToUnits(TKLStyleLength Value, TKLStyleUnits From) const {
        return GetAsDifferentUnitsEx(Value, From, FUnits);
    }
    TKLStyleLength GetAsDifferentUnits(TKLStyleLength Value, TKLStyleUnits To) const {
        return GetAsDifferentUnitsEx(Value, FUnits, To);
    }

    // --- lengths as a person sees them (TKLUnits). Into style units the value is rounded to
    // nearest (halves away from zero) and saturates at the int range; out of them it is exact.
    TKLStyleLength KLUnitsToUnits(long double Value, TKLUnits Units) const {
        return KLUnitsToUnitsEx(Value, Units, FUnits);
    }
    static TKLStyleLength KLUnitsToUnitsEx(long double Value, TKLUnits Units, TKLStyleUnits StyleUnits);
    long double GetAsKLUnitsEx(TKLStyleLength Value, TKLUnits Units) const {
        return StyleUnitsToKLUnits(Value, FUnits, Units);
    }
    static long double StyleUnitsToKLUnits(TKLStyleLength Value, TKLStyleUnits StyleUnits, TKLUnits Units);
    // 96-dpi pixels in Units.
    static long double StandardPixelsToKLUnits(int Pixels, TKLUnits Units);

private:
    TKLStyleUnits FUnits = klstuPixels;
};

// A length given in 96-dpi pixels at Ppi (rounded); the same as TKLStyle::StandardPixelsToPixels.
inline int KLConvertFrom96DPI(int Value, int Ppi) {
    return TKLStyle::StandardPixelsToPixels(Value, Ppi);
}
