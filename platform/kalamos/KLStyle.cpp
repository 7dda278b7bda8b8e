// KLStyle.cpp — style sheet, coloured copies and units.
#include "KLStyle.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/KLMath.h"

// Keeps the tables of text, paragraph and list styles and converts their lengths between pixels,
// twips and EMU. Styles are referred to by index, so requests for a look search for an equal entry
// and append one when there is none. Coloured copies are found through a lazily built hash index,
// which must be invalidated when a style is edited in place. Style templates work on a copy of an
// existing style, apply the named look in the sheet's units, and pass it through the same
// find-or-append step. Lengths are plain ints that mean nothing without the sheet's current units,
// so the two must change together.
bool TFontInfo::SameButColors(const TFontInfo& Other) const {
    TFontInfo A = *this, B = Other;
    A.Color = B.Color = 0;
    A.BackColor = B.BackColor = 0;
    return A == B;
}

// Must cover every field that equality compares, or different styles would share an index entry.
// The colours come from the arguments, so a lookup can ask for colours the style itself does not
// have.
std::string TFontInfos::Key(const TFontInfo& F, TColor Color, TColor BackColor) {
    std::string K = UnicodeToUTF8(F.FontName);
    K += '\x1F';
    K += UnicodeToUTF8(F.StyleName);
    K += '\x1F';
    for (int V : {F.Size, F.Style, F.CharSet, int(F.IsHypertext), int(F.Standard), F.EmptyWidth, int(Color),
                  int(BackColor)}) {
        K += std::to_string(V);
        // The separator keeps neighbouring numbers apart: 1 then 12 must not read like 11 then 2.
        K += ',';
    }
    return K;
}

void TFontInfos::BuildIndex() const {
    FIndex.clear();
    // emplace ignores a key already present, so of several equal styles the lowest index is kept.
    for (int i = 0; i < int(FItems.size()); ++i)
        FIndex.emplace(Key(FItems[i], FItems[i].Color, FItems[i].BackColor), i);
    FIndexValid = true;
}

int TFontInfos::Add(const TFontInfo& Base) {
    FItems.push_back(Base);
    int i = int(FItems.size()) - 1;
    // A stale index is left alone here; the next lookup rebuilds it in full.
    if (FIndexValid) FIndex.emplace(Key(FItems[i], FItems[i].Color, FItems[i].BackColor), i);
    return i;
}

int TFontInfos::FindStyleWithColor(int BaseStyleNo, TColor Color, TColor BackColor) const {
    if (BaseStyleNo < 0 || BaseStyleNo >= Count()) return -1;
    if (!FIndexValid) BuildIndex();
    const TFontInfo& Base = FItems[BaseStyleNo];
    // The base wins over an equal style at a lower index, so asking for its own colours never
    // changes the style number.
    if (Base.Color == Color && Base.BackColor == BackColor) return BaseStyleNo;
    // A copy may differ from its base in the standard flag only; look for both.
    for (bool Standard : {Base.Standard, !Base.Standard}) {
        TFontInfo Probe = Base;
        Probe.Standard = Standard;
        auto It = FIndex.find(Key(Probe, Color, BackColor));
        if (It != FIndex.end()) return It->second;
    }
    return -1;
}

// Added copies are non-standard, which is why the lookup tries both flags. With a standard black
// style 0, a first request for red misses twice and appends style 1; the next request from style 0
// finds 1 on the second try.
int TFontInfos::FindOrAddStyleWithColor(int BaseStyleNo, TColor Color, TColor BackColor) {
    int i = FindStyleWithColor(BaseStyleNo, Color, BackColor);
    if (i >= 0) return i;
    // An index out of range also gives -1 above, and at() then throws.
    TFontInfo Copy = FItems.at(BaseStyleNo);
    Copy.Color = Color;
    Copy.BackColor = BackColor;
    Copy.Standard = false;
    return Add(Copy);
}

void TFontInfos::Clear() {
    FItems.clear();
    FIndex.clear();
    FIndexValid = false;
}

// Survivors move down, so stored style numbers must be passed through the returned map. Removing
// the middle one of three gives {0, -1, 1}. Entries beyond the end of Remove are kept.
std::vector<int> TFontInfos::DeleteStyles(const std::vector<bool>& Remove) {
    std::vector<int> Map(FItems.size(), -1);
    std::vector<TFontInfo> Kept;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i < Remove.size() && Remove[i]) continue;
        Map[i] = int(Kept.size());
        Kept.push_back(std::move(FItems[i]));
    }
    FItems = std::move(Kept);
    FIndexValid = false;
    return Map;
}

// Style 0 of both tables is what the template functions fall back on for an index out of range.
TKLStyle::TKLStyle() {
    TextStyles.Add(TFontInfo());
    ParaStyles.push_back(TParaInfo());
}

void TKLStyle::AssignStyles(const TKLStyle& Source) {
    TextStyles.Assign(Source.TextStyles);
    ParaStyles = Source.ParaStyles;
    ListStyles = Source.ListStyles;
    Templates = Source.Templates;
    // Copied directly, not through SetUnits, because the lengths copied above are already in the
    // source's units. The selection colour and opacity stay as they were.
    FUnits = Source.FUnits;
    SpacesInTab = Source.SpacesInTab;
}

int TKLStyle::GetUnitsPixelsPerInch(TKLStyleUnits Units) {
    switch (Units) {
        case klstuTwips:
            return 1440;
        case klstuEMU:
            return 914400;
        default:
            return 96;
    }
}

namespace {
// Value * Num / Den rounded half away from zero, in 64 bits, saturated to int.
int ScaleRound(int64_t Value, int64_t Num, int64_t Den) {
    if (Den == 0) return 0;
    __int128 P = static_cast<__int128>(Value) * Num;
    __int128 Q = P / Den, R = P % Den;
    // Division truncates toward zero and the remainder takes the sign of P, so the correction
    // steps away from zero. For -5/2, Q is -2 and R is -1; twice 1 reaches 2, giving -3.
    if (R != 0 && 2 * (R < 0 ? -R : R) >= (Den < 0 ? -Den : Den)) Q += ((P < 0) != (Den < 0)) ? -1 : 1;
    if (Q > INT32_MAX) return INT32_MAX;
    if (Q < INT32_MIN) return INT32_MIN;
    return static_cast<int>(Q);
}
// Keeps thin lengths visible: 7 twips are 0.47 pixels, which rounds to 0 and becomes 1.
int KeepNonZero(int Result, int64_t Source) {
    if (Result == 0 && Source != 0) return Source > 0 ? 1 : -1;
    return Result;
}
}  // namespace

TKLStyleLength TKLStyle::StandardPixelsToUnits(int Value) const {
    switch (FUnits) {
        case klstuTwips:
            return ScaleRound(Value, KLTwipsPerPixel, 1);
        case klstuEMU:
            // Saturates above 225457 pixels, where the EMU count no longer fits an int.
            return ScaleRound(Value, KLEMUPerPixel, 1);
        default:
            return Value;
    }
}

TKLStyleLength TKLStyle::GetAsDifferentUnitsEx(TKLStyleLength Value, TKLStyleUnits Old, TKLStyleUnits New) {
    if (Old == New) return Value;
    return KeepNonZero(ScaleRound(Value, GetUnitsPixelsPerInch(New), GetUnitsPixelsPerInch(Old)), Value);
}

int TKLStyle::GetAsPixels(TKLStyleLength Value, int Ppi) const {
    if (FUnits == klstuPixels) return ScaleRound(Value, Ppi, 96);
    // Narrowing to float drops the double's last-bit error, so ties land exactly on a half: 12
    // twips at 300 ppi become 2.5, then 2.
    float Scaled = static_cast<float>(double(Value) / GetUnitsPixelsPerInch(FUnits) * Ppi);
    return KeepNonZero(ClampToInt32(Round(Scaled)), Value);
}

namespace {
// Pixel units round differently here than in GetAsPixels: 1 pixel at 240 dpi is 2.5, giving 2 here
// but 3 there.
int DeviceLength(TKLStyleUnits Units, TKLStyleLength Value, int Dpi) {
    float Scaled = static_cast<float>(double(Value) / TKLStyle::GetUnitsPixelsPerInch(Units) * Dpi);
    int Result = ClampToInt32(Round(Scaled));
    return Units == klstuPixels ? Result : KeepNonZero(Result, Value);
}
}  // namespace

int TKLStyle::GetAsDevicePixelsX(TKLStyleLength Value, const TKLScreenAndDevice* PSaD, int Ppi) const {
    return PSaD ? DeviceLength(FUnits, Value, PSaD->ppixDevice) : GetAsPixels(Value, Ppi);
}

int TKLStyle::GetAsDevicePixelsY(TKLStyleLength Value, const TKLScreenAndDevice* PSaD, int Ppi) const {
    return PSaD ? DeviceLength(FUnits, Value, PSaD->ppiyDevice) : GetAsPixels(Value, Ppi);
}

int TKLStyle::StandardPixelsToPixels(int Value, int Ppi) {
    return ScaleRound(Value, Ppi, 96);
}

int TKLStyle::MakeTextStyle(const TFontInfo& Font) {
    // Compares whole styles, colours and standard flag included, without the index, so in-place
    // edits are seen even before Changed().
    for (int i = 0; i < TextStyles.Count(); ++i)
        if (TextStyles[i] == Font) return i;
    return TextStyles.Add(Font);
}

int TKLStyle::MakeParaStyle(const TParaInfo& Para) {
    for (size_t i = 0; i < ParaStyles.size(); ++i)
        if (ParaStyles[i] == Para) return int(i);
    ParaStyles.push_back(Para);
    return int(ParaStyles.size()) - 1;
}

TKLStyleLength TKLStyle::PixelsToUnits(int Pixels, int Ppi) const {
    return PixelsToUnitsEx(Pixels, Ppi, FUnits);
}

TKLStyleLength TKLStyle::PixelsToUnitsEx(int Pixels, int Ppi, TKLStyleUnits Units) {
    // A small length may become 0 here: 1 pixel at 300 ppi is 0.32 of a 96-dpi pixel, though 5
    // twips.
    return ScaleRound(Pixels, GetUnitsPixelsPerInch(Units), Ppi <= 0 ? 96 : Ppi);
}

long double KLUnitsPerInch(TKLUnits Units) {
    switch (Units) {
        case klunInches:
            return 1;
        case klunCm:
            return 2.54L;
        case klunMm:
            return 25.4L;
        case klunPicas:
            return 6;
        case klunPoints:
            return 72;
        default:
            return 96;
    }
}

TKLStyleLength TKLStyle::KLUnitsToUnitsEx(long double Value, TKLUnits Units, TKLStyleUnits StyleUnits) {
    const long double Scaled = Value * GetUnitsPixelsPerInch(StyleUnits) / KLUnitsPerInch(Units);
    return SaturateToInt32(RoundHalfAway(double(Scaled)));
}

long double TKLStyle::StyleUnitsToKLUnits(TKLStyleLength Value, TKLStyleUnits StyleUnits, TKLUnits Units) {
    return Value * KLUnitsPerInch(Units) / GetUnitsPixelsPerInch(StyleUnits);
}

long double TKLStyle::StandardPixelsToKLUnits(int Pixels, TKLUnits Units) {
    return StyleUnitsToKLUnits(Pixels, klstuPixels, Units);
}

void TKLStyle::SetUnits(TKLStyleUnits Value) {
    if (Value == FUnits) return;
    // Reads FUnits by reference as the old unit, so FUnits may be assigned only after the loops;
    // earlier, nothing would be converted. Going to coarser units loses detail: 7 twips become 1
    // pixel, and 15 twips on the way back.
    auto Conv = [&](TKLStyleLength& L) { L = GetAsDifferentUnitsEx(L, FUnits, Value); };
    for (TParaInfo& P : ParaStyles) {
        Conv(P.FirstIndent);
        Conv(P.LeftIndent);
        Conv(P.RightIndent);
        Conv(P.SpaceBefore);
        Conv(P.SpaceAfter);
    }
    for (TKLListInfo& L : ListStyles)
        for (TKLListLevel& Lev : L.Levels) Conv(Lev.LeftIndent);
    FUnits = Value;
}

// ---- style templates ---------------------------------------------------------------------------------

namespace {
// The heading level of a "heading N" name (1..6), else 0.
int HeadingLevel(const UnicodeString& Name) {
    constexpr std::u16string_view Prefix = u"heading ";
    // The exact length rules out "heading 10", which would otherwise pass on its last digit or
    // prefix.
    if (Name.size() != Prefix.size() + 1 || !Name.starts_with(Prefix)) return 0;
    const char16_t D = Name.back();
    return D >= u'1' && D <= u'6' ? D - u'0' : 0;
}

void ApplyParaLook(TParaInfo& P, const UnicodeString& Template, const TKLStyle& Style) {
    if (HeadingLevel(Template)) {
        // Converted to the sheet's units: 12 points are 16 pixels or 240 twips. Fields not set
        // here keep the base style's values.
        P.SpaceBefore = Style.KLUnitsToUnits(12, klunPoints);
        P.SpaceAfter = Style.KLUnitsToUnits(4, klunPoints);
    } else if (Template == u"List Paragraph") {
        P.LeftIndent = Style.KLUnitsToUnits(36, klunPoints);
    }
}

void ApplyTextLook(TFontInfo& F, const UnicodeString& Template) {
    static constexpr int HeadingSizes[] = {16, 13, 12, 11, 10, 10};
    if (const int Level = HeadingLevel(Template)) {
        // Adds the bit, so italic or underline of the base survives.
        F.Style |= fsBold;
        F.Size = HeadingSizes[Level - 1];
    } else if (Template == u"Strong") {
        F.Style |= fsBold;
    } else if (Template == u"Emphasis") {
        F.Style |= fsItalic;
    }
}
}  // namespace

// The pointer goes into the Templates vector and may dangle once a template is added.
const TKLStyleTemplate* TKLStyleTemplates::FindByName(const TKLStyleTemplateName& Name) const {
    for (const TKLStyleTemplate& T : FStyle.Templates)
        if (T.Name == Name) return &T;
    return nullptr;
}

int TKLStyleTemplates::FindOrAdd(const TKLStyleTemplateName& Name, TKLStyleTemplateKind Kind, int ParentId) {
    // The name alone decides; Kind and ParentId are ignored when the template exists.
    if (const TKLStyleTemplate* T = FindByName(Name)) return T->Id;
    int Id = 0;
    // One above the highest id, so gaps are not refilled: ids 0 and 4 give 5, an empty list gives
    // 0.
    for (const TKLStyleTemplate& T : FStyle.Templates) Id = std::max(Id, T.Id + 1);
    FStyle.Templates.push_back({Id, Name, Kind, ParentId});
    return Id;
}

int TKLStyleTemplates::GetNormalStyleTemplateId() {
    return FindOrAdd(u"Normal", klstkParagraph, -1);
}

int TKLStyleTemplates::GetParaStyleTemplateId(int ParaNo) const {
    if (ParaNo < 0 || ParaNo >= int(FStyle.ParaStyles.size())) return -1;
    const TKLStyleTemplate* T = FindByName(FStyle.ParaStyles[ParaNo].StyleName);
    return T ? T->Id : -1;
}

int TKLStyleTemplates::MakeParaStyle(int ParaNo, const TKLStyleTemplateName& Name, int ParentId) {
    const bool Known = ParaNo >= 0 && ParaNo < int(FStyle.ParaStyles.size());
    // Works on a copy, so paragraphs already using ParaNo keep their look.
    TParaInfo P = Known ? FStyle.ParaStyles[ParaNo] : FStyle.ParaStyles.at(0);
    // The name takes part in equality, so equal looks under two names remain separate styles.
    P.StyleName = Name;
    if (!Name.empty()) {
        FindOrAdd(Name, klstkParagraph, ParentId);
        ApplyParaLook(P, Name, FStyle);
    }
    return FStyle.MakeParaStyle(P);
}

int TKLStyleTemplates::MakeTextStyle(int TextNo, int ParaNo, const TKLStyleTemplateName& Name) {
    TFontInfo F =
        TextNo >= 0 && TextNo < FStyle.TextStyles.Count() ? FStyle.TextStyles[TextNo] : FStyle.TextStyles[0];
    F.StyleName = Name;
    if (!Name.empty()) {
        FindOrAdd(Name, klstkText, -1);
        ApplyTextLook(F, Name);
    } else if (ParaNo >= 0 && ParaNo < int(FStyle.ParaStyles.size())) {
        // The look is baked in while StyleName stays empty: in a "heading 2" paragraph the text
        // becomes bold, 13 points.
        ApplyTextLook(F, FStyle.ParaStyles[ParaNo].StyleName);
    }
    return FStyle.MakeTextStyle(F);
}
