// KLItem.cpp — the item base and the built-in item kinds.
#include "KLItem.h"

#include <functional>

#include "KLData.h"
#include "KLFCommon.h"
#include "graphics/KLCanvas.h"
#include "graphics/KLGraphicHandler.h"
#include "graphics/KLGraphicInterface.h"
#include "graphics/KLPictureHeader.h"
#include "rtl/KLExceptions.h"

// Gives the item kinds their behaviour: properties by id, copying, the native format and, for
// rectangles and pictures, sizes and painting. An override handles the ids or names of its own
// kind and hands the rest to its parent, so an unknown one ends as false in the base. Saving
// produces "name=value" lines and payload lines; SetExtraCustomProperty and LoadKLFPayload take
// them back, so each such pair must change together. Layout asks for the content size plus the
// frame on both sides, and painting starts from the same sums, so a picture fills the room
// reserved for it. Pictures keep their decoded form between paintings.
KL_IMPLEMENT_CLASS(TCustomKLItemInfo, TPersistent) {}

bool TCustomKLItemInfo::GetBoolValue(TKLItemBoolProperty) const {
    return false;
}

bool TCustomKLItemInfo::GetExtraIntProperty(TKLExtraItemProperty, int&) const {
    return false;
}
bool TCustomKLItemInfo::SetExtraIntProperty(TKLExtraItemProperty, int) {
    return false;
}
// The hint is the one string property known at this level; for another id Value is left untouched.
bool TCustomKLItemInfo::GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const {
    if (Prop != klesipHint) return false;
    Value = GetHint();
    return true;
}
bool TCustomKLItemInfo::SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) {
    if (Prop != klesipHint) return false;
    SetHint(Value);
    return true;
}
// The four integer and string Ex methods forward to the virtual methods without the suffix, so a
// kind that overrides only those is reached by plain number as well. The enums have int as their
// underlying type, so a number without an enumerator survives the cast and is simply not matched.
bool TCustomKLItemInfo::GetExtraIntPropertyEx(int Id, int& Value) const {
    return GetExtraIntProperty(static_cast<TKLExtraItemProperty>(Id), Value);
}
bool TCustomKLItemInfo::SetExtraIntPropertyEx(int Id, int Value) {
    return SetExtraIntProperty(static_cast<TKLExtraItemProperty>(Id), Value);
}
bool TCustomKLItemInfo::GetExtraStrPropertyEx(int Id, UnicodeString& Value) const {
    return GetExtraStrProperty(static_cast<TKLExtraItemStrProperty>(Id), Value);
}
bool TCustomKLItemInfo::SetExtraStrPropertyEx(int Id, const UnicodeString& Value) {
    return SetExtraStrProperty(static_cast<TKLExtraItemStrProperty>(Id), Value);
}
bool TCustomKLItemInfo::GetExtraExtendedPropertyEx(int, long double&) const {
    return false;
}
bool TCustomKLItemInfo::SetExtraExtendedPropertyEx(int, long double) {
    return false;
}
bool TCustomKLItemInfo::SetExtraCustomProperty(const std::string&, const std::string&) {
    return false;
}

void TCustomKLItemInfo::SaveKLFExtraProperties(TKLFExtraLines&) const {}
void TCustomKLItemInfo::SaveKLFPayload(std::vector<std::string>&) const {}
// The default for kinds that store no payload: content for such an item means malformed input, so
// it is refused rather than dropped.
void TCustomKLItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) {
    if (!Lines.empty()) KLFError("unexpected item content");
}
void TCustomKLItemInfo::GetSubDocuments(std::vector<TCustomKLData*>&) const {}

void TCustomKLItemInfo::AssignBase(const TCustomKLItemInfo& Source) {
    StyleNo = Source.StyleNo;
    ParaNo = Source.ParaNo;
    SameAsPrev = Source.SameAsPrev;
    BR = Source.BR;
    PageBreakBefore = Source.PageBreakBefore;
    // The record of strings stays shared with Source until one of the two items changes it, so
    // this costs no string copies.
    FExtras = Source.FExtras;
}

// Copies an item of a concrete kind; the copy belongs to Owner once inserted there.
template <class T>
static TKLItemPtr CopyItem(const T& Source, TCustomKLData* Owner) {
    auto Copy = std::make_unique<T>(Source);
    // The copy constructor has also taken over the source's owner, which must not stay: a copy
    // made for another document, or for none (null), would otherwise answer with the old one. For
    // text items the call does nothing.
    Copy->SetOwnerData(Owner);
    return Copy;
}

TKLItemPtr TKLTextItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
void TKLTextItemInfo::SaveKLFPayload(std::vector<std::string>& Lines) const {
    // One line is written even for an empty text, because loading insists on exactly one.
    Lines.push_back(KLFEncodeToken(Text));
}
void TKLTextItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) {
    if (Lines.size() != 1) KLFError("text item without its text");
    Text = KLFDecodeToken(Lines[0]);
}

TKLItemPtr TKLTabItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
// Written even when 0, unlike the rectangle settings, which are left out at their defaults.
void TKLTabItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    Lines.push_back(KLFExtraLine("textstyle", TextStyleNo));
}
bool TKLTabItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name != "textstyle") return false;
    TextStyleNo = KLFParseInt(Value);
    // Negative style numbers denote kinds other than text, so none of them can name a text style.
    if (TextStyleNo < 0) KLFError("bad tab style");
    return true;
}

TKLItemPtr TKLListMarkerItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
// Counter is not stored, since the document recalculates it.
void TKLListMarkerItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    Lines.push_back(KLFExtraLine("list", ListNo));
    Lines.push_back(KLFExtraLine("level", Level));
    Lines.push_back(KLFExtraLine("startfrom", StartFrom));
    Lines.push_back(KLFExtraLine("usestartfrom", UseStartFrom ? 1 : 0));
}
// False is the answer only for a name that is not one of the four; a known name with a malformed
// value is left to the parsing functions.
bool TKLListMarkerItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name == "list")
        ListNo = KLFParseInt(Value);
    else if (Name == "level")
        Level = KLFParseInt(Value);
    else if (Name == "startfrom")
        StartFrom = KLFParseInt(Value);
    else if (Name == "usestartfrom")
        UseStartFrom = KLFParseBool(Value);
    else
        return false;
    return true;
}

TKLItemPtr TKLBreakItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
bool TKLBreakItemInfo::GetBoolValue(TKLItemBoolProperty Prop) const {
    return Prop == klbpFullLine;
}
void TKLBreakItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    Lines.push_back(KLFExtraLine("width", Width));
    Lines.push_back(KLFExtraLine("color", Color));
}
bool TKLBreakItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name == "width")
        Width = KLFParseInt(Value);
    else if (Name == "color")
        Color = KLFParseInt(Value);
    else
        return false;
    return true;
}

KL_IMPLEMENT_CLASS(TKLRectItemInfo, TCustomKLItemInfo) {}
KL_IMPLEMENT_CLASS(TKLGraphicItemInfo, TKLRectItemInfo) {}

namespace {
// The rectangle's integer settings by standard id, with their defaults: one table for the getter, the
// setter and the stored lines.
struct TRectIntProp {
    TKLExtraItemProperty Prop;
    // A pointer to member, so one table serves every item: this->*P.Field picks the field in the
    // item at hand. The two flags are bool and do not fit this type, which is why they are handled
    // separately below.
    int TKLRectItemInfo::*Field;
    // Must equal the field's initial value in the class. Saving leaves out a setting equal to
    // Default, and on reading a new item supplies it; if BorderColor started as something other
    // than clBlack, a saved black border would come back in that other colour.
    int Default;
};
const TRectIntProp RectIntProps[] = {
    {kleipVShift, &TKLRectItemInfo::VShift, 0},
    {kleipVAlign, &TKLRectItemInfo::VAlign, 0},
    {kleipSpacing, &TKLRectItemInfo::Spacing, 0},
    {kleipBorderWidth, &TKLRectItemInfo::BorderWidth, 0},
    {kleipHSpacing, &TKLRectItemInfo::HSpacing, 0},
    {kleipVSpacing, &TKLRectItemInfo::VSpacing, 0},
    {kleipBackgroundColor, &TKLRectItemInfo::BackgroundColor, clNone},
    {kleipBorderColor, &TKLRectItemInfo::BorderColor, clBlack},
};
// Null means that the id is not in the table: the flags, the picture's own ids or an unknown
// number. Callers then go on to their other cases.
const TRectIntProp* FindRectProp(TKLExtraItemProperty Prop) {
    for (const auto& P : RectIntProps)
        if (P.Prop == Prop) return &P;
    return nullptr;
}
// Builds the stored name from the enum's ordinal: kleipBorderWidth is 6, so a border of 2 is saved
// as "#6=2". The order of the enumerators is therefore part of the file format; inserting one in
// the middle would give existing documents other meanings.
std::string StdLineName(char Kind, int Ordinal) {
    return Kind + std::to_string(Ordinal);
}
}  // namespace

bool TKLRectItemInfo::GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const {
    if (const TRectIntProp* P = FindRectProp(Prop)) {
        Value = this->*P->Field;
        return true;
    }
    if (Prop == kleipHidden || Prop == kleipVShiftAbs) {
        Value = (Prop == kleipHidden ? Hidden : VShiftAbs) ? 1 : 0;
        return true;
    }
    return TCustomKLItemInfo::GetExtraIntProperty(Prop, Value);
}

bool TKLRectItemInfo::SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) {
    if (const TRectIntProp* P = FindRectProp(Prop)) {
        this->*P->Field = Value;
        return true;
    }
    // Any nonzero value sets the flag, while the getter answers only 0 or 1.
    if (Prop == kleipHidden || Prop == kleipVShiftAbs) {
        (Prop == kleipHidden ? Hidden : VShiftAbs) = Value != 0;
        return true;
    }
    return TCustomKLItemInfo::SetExtraIntProperty(Prop, Value);
}

void TKLRectItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    TCustomKLItemInfo::SaveKLFExtraProperties(Lines);
    // Only differences from the defaults are written, which keeps plain items short in the file.
    for (const auto& P : RectIntProps)
        if (this->*P.Field != P.Default)
            Lines.push_back(KLFExtraLine(StdLineName('#', P.Prop), this->*P.Field));
    if (Hidden) Lines.push_back(KLFExtraLine(StdLineName('#', kleipHidden), 1));
    if (VShiftAbs) Lines.push_back(KLFExtraLine(StdLineName('#', kleipVShiftAbs), 1));
}

bool TKLRectItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    // A lone "#" or "$" has no ordinal to parse, so it is treated like any other unknown name.
    if (Name.size() < 2 || (Name[0] != '#' && Name[0] != '$'))
        return TCustomKLItemInfo::SetExtraCustomProperty(Name, Value);
    int Id = KLFParseInt(std::string_view(Name).substr(1));
    // The setters are virtual, so ids of derived kinds arrive here too: for a picture "#3=200"
    // sets ImageWidth and "$2" sets Alt, without code for them in this class. An ordinal nobody
    // knows gives false.
    if (Name[0] == '#') return SetExtraIntProperty(static_cast<TKLExtraItemProperty>(Id), KLFParseInt(Value));
    return SetExtraStrProperty(static_cast<TKLExtraItemStrProperty>(Id), KLFDecodeToken(Value));
}

void TKLRectItemInfo::ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool) {
    // Only lengths belong in this list; VAlign and the colours are not measured in units.
    for (int* L : {&BorderWidth, &Spacing, &HSpacing, &VSpacing, &VShift})
        *L = TKLStyle::GetAsDifferentUnitsEx(*L, Old, New);
}

TKLItemPtr TKLGraphicItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}

bool TKLGraphicItemInfo::GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const {
    if (Prop != kleipImageWidth && Prop != kleipImageHeight)
        return TKLRectItemInfo::GetExtraIntProperty(Prop, Value);
    Value = Prop == kleipImageWidth ? ImageWidth : ImageHeight;
    return true;
}
// The size ids are caught before the parent sees them, because its table has no entry for them.
bool TKLGraphicItemInfo::SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) {
    if (Prop != kleipImageWidth && Prop != kleipImageHeight)
        return TKLRectItemInfo::SetExtraIntProperty(Prop, Value);
    (Prop == kleipImageWidth ? ImageWidth : ImageHeight) = Value;
    return true;
}
bool TKLGraphicItemInfo::GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const {
    if (Prop != klesipAlt) return TKLRectItemInfo::GetExtraStrProperty(Prop, Value);
    Value = Alt;
    return true;
}
bool TKLGraphicItemInfo::SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) {
    if (Prop != klesipAlt) return TKLRectItemInfo::SetExtraStrProperty(Prop, Value);
    Alt = Value;
    return true;
}
// Zero sizes and empty strings are left out because a new item already starts with them.
void TKLGraphicItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    TKLRectItemInfo::SaveKLFExtraProperties(Lines);
    if (ImageWidth != 0) Lines.push_back(KLFExtraLine(StdLineName('#', kleipImageWidth), ImageWidth));
    if (ImageHeight != 0) Lines.push_back(KLFExtraLine(StdLineName('#', kleipImageHeight), ImageHeight));
    if (!Alt.empty()) Lines.push_back(KLFExtraLineStr(StdLineName('$', klesipAlt), Alt));
    if (GraphicWidth != 0) Lines.push_back(KLFExtraLine("gw", GraphicWidth));
    if (GraphicHeight != 0) Lines.push_back(KLFExtraLine("gh", GraphicHeight));
    if (!Extension.empty()) Lines.push_back("ext=" + KLFEncodeToken8(Extension));
}
// The names without a prefix are the picture's own; "#" and "$" names go on to the parent, which
// brings sizes and the alternative text back through this class's overrides.
bool TKLGraphicItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name == "gw")
        GraphicWidth = KLFParseInt(Value);
    else if (Name == "gh")
        GraphicHeight = KLFParseInt(Value);
    else if (Name == "ext")
        Extension = KLFDecodeToken8(Value);
    else
        return TKLRectItemInfo::SetExtraCustomProperty(Name, Value);
    return true;
}
void TKLGraphicItemInfo::ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) {
    // GraphicWidth and GraphicHeight stay as they are here: they count the picture's pixels, not
    // style units.
    TKLRectItemInfo::ConvertToDifferentUnits(Old, New, Recursive);
    ImageWidth = TKLStyle::GetAsDifferentUnitsEx(ImageWidth, Old, New);
    ImageHeight = TKLStyle::GetAsDifferentUnitsEx(ImageHeight, Old, New);
}
void TKLGraphicItemInfo::SaveKLFPayload(std::vector<std::string>& Lines) const {
    Lines.push_back(KLFBinaryToHex(Data));
}
void TKLGraphicItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) {
    // A picture without data still saves one line, an empty one if its hex form is empty, so any
    // other count is malformed.
    if (Lines.size() != 1) KLFError("picture without its data");
    Data = KLFHexToBinary(Lines[0]);
}

// ------------------------------------------------------------------------------ sizes and painting

namespace {
const TKLStyle& StyleOrPixels(const TKLStyle* Style) {
    // Static, so the returned reference outlives the call; a caller without a document style gets
    // a default-constructed one.
    static const TKLStyle Pixels;
    return Style ? *Style : Pixels;
}
// 96-dpi pixels on the device (PSaD) or at Ppi.
int StandardToDevice(int Value, const TKLScreenAndDevice* PSaD, int Ppi, bool Vertical) {
    // A device may have different resolutions across and down, hence Vertical; without PSaD both
    // directions use Ppi. A 96-pixel picture is one inch, so it takes 300 pixels at 300 dpi.
    int Dpi = PSaD ? (Vertical ? PSaD->ppiyDevice : PSaD->ppixDevice) : Ppi;
    return TKLStyle::StandardPixelsToPixels(Value, Dpi);
}
}  // namespace

int TKLRectItemInfo::GetImageWidthEx(const TKLStyle*, const TKLScreenAndDevice*, int) const {
    return 0;
}
int TKLRectItemInfo::GetImageHeightEx(const TKLStyle*, const TKLScreenAndDevice*, int) const {
    return 0;
}
int TKLRectItemInfo::GetWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int Ppi, int) const {
    // Summed in 64 bits and then clamped, so extreme sizes from a file cannot wrap to negative
    // ones. With HSpacing 2, border 1 and spacing 3 the frame is 6; at one device pixel per unit a
    // content of 100 gives 112.
    return Saturated(int64_t(GetImageWidthEx(Style, PSaD, Ppi)) +
                     2 * int64_t(StyleOrPixels(Style).GetAsDevicePixelsX(GetBorderWidth(), PSaD, Ppi)));
}
int TKLRectItemInfo::GetHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int Ppi, int) const {
    return Saturated(int64_t(GetImageHeightEx(Style, PSaD, Ppi)) +
                     2 * int64_t(StyleOrPixels(Style).GetAsDevicePixelsY(GetBorderHeight(), PSaD, Ppi)));
}

namespace {
// R made smaller by DX on the left and right and DY at the top and bottom, without overflowing.
TRect Shrunk(const TRect& R, int64_t DX, int64_t DY) {
    // DX and DY are 64-bit, so the sums are too, before clamping. A margin above half the side
    // gives a rectangle with its edges crossed, which callers have to expect.
    return TRect(TKLRectItemInfo::Saturated(R.Left + DX), TKLRectItemInfo::Saturated(R.Top + DY),
                 TKLRectItemInfo::Saturated(R.Right - DX), TKLRectItemInfo::Saturated(R.Bottom - DY));
}
}  // namespace

void TKLRectItemInfo::PaintDef(TCanvas& Canvas, const TRect& R, const TKLStyle* Style,
                               const TKLScreenAndDevice* PSaD, int Ppi, bool WithBackground) const {
    const TKLStyle& S = StyleOrPixels(Style);
    // Only the outer spacing is taken off: the border runs along Box, and the background also
    // covers the inner spacing.
    const TRect Box =
        Shrunk(R, S.GetAsDevicePixelsX(HSpacing, PSaD, Ppi), S.GetAsDevicePixelsY(VSpacing, PSaD, Ppi));
    std::unique_ptr<TKLGraphicInterface> GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    if (WithBackground && BackgroundColor != clNone) GI->FillRectOnCanvas(Canvas, Box, BackgroundColor, 255);
    // The conversion may give 0 for a thin border, so the device width is tested again before
    // drawing.
    int Border = BorderWidth > 0 ? S.GetAsDevicePixelsX(BorderWidth, PSaD, Ppi) : 0;
    if (Border > 0 && BorderColor != clNone) {
        // The inside-frame pen keeps a thick border within Box instead of letting half of it spill
        // into the outer spacing.
        GI->SetCanvasPen(Canvas, BorderColor, Border, psInsideFrame);
        // Without an empty brush the rectangle would paint over the background just filled.
        GI->SetCanvasBrush(Canvas, clNone, 255);
        GI->CanvasRectangle(Canvas, Box);
    }
}

void TKLGraphicItemInfo::OwnSize(int& Width, int& Height) const {
    Width = GraphicWidth;
    Height = GraphicHeight;
    // Both numbers must be known to be used. With a stored width of 200 and height 0, both are
    // taken from the header, so the pair comes from one source.
    if (Width > 0 && Height > 0) return;
    TKLPictureHeader H = KLReadPictureHeader(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
    Width = H.Width;
    Height = H.Height;
}

int TKLGraphicItemInfo::GetImageWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                                        int Ppi) const {
    // A set size is in style units, the own size in 96-dpi pixels, hence two conversions. Width
    // and height are decided separately: setting only ImageWidth keeps the own height and does not
    // scale it in proportion.
    if (ImageWidth > 0) return StyleOrPixels(Style).GetAsDevicePixelsX(ImageWidth, PSaD, Ppi);
    int W, H;
    OwnSize(W, H);
    return StandardToDevice(W, PSaD, Ppi, false);
}
int TKLGraphicItemInfo::GetImageHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                                         int Ppi) const {
    if (ImageHeight > 0) return StyleOrPixels(Style).GetAsDevicePixelsY(ImageHeight, PSaD, Ppi);
    int W, H;
    OwnSize(W, H);
    return StandardToDevice(H, PSaD, Ppi, true);
}

void TKLGraphicItemInfo::PaintPicture(TCanvas& Canvas, int x, int y, const TKLScreenAndDevice* PSaD,
                                      int Ppi) const {
    // The style comes from the document that owns the item, as its lengths are in that document's
    // units; an item without an owner uses the default style.
    const TKLStyle* Style = GetOwnerData() ? GetOwnerData()->GetKLStyle() : nullptr;
    const TRect Outer(x, y, Saturated(int64_t(x) + GetWidthEx(Style, PSaD, Ppi, 1)),
                      Saturated(int64_t(y) + GetHeightEx(Style, PSaD, Ppi, 1)));
    PaintDef(Canvas, Outer, Style, PSaD, Ppi);
    const TKLStyle& S = StyleOrPixels(Style);
    int FX = S.GetAsDevicePixelsX(GetBorderWidth(), PSaD, Ppi),
        FY = S.GetAsDevicePixelsY(GetBorderHeight(), PSaD, Ppi);
    // Takes off the same converted frame that GetWidthEx and GetHeightEx added. In the example of
    // 112 wide at x = 0 the content runs from 6 to 106, which is the 100 of the picture again.
    const TRect Content = Shrunk(Outer, FX, FY);
    // A picture of no size, or one whose clamped edges meet, shows only its background and border.
    if (Content.Right <= Content.Left || Content.Bottom <= Content.Top) return;
    size_t Hash = std::hash<std::string>()(Data);
    // Data is a public field that can change without notice, so its hash decides whether the
    // decoded picture still fits. FDecodeTried records the attempt, not its success: data that
    // failed to decode is not tried again at each painting until it changes.
    if (!FDecodeTried || Hash != FDecodedHash) {
        FDecodeTried = true;
        FDecodedHash = Hash;
        FDecoded = KLGraphicHandler().LoadGraphicFromBytes(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
    }
    if (FDecoded && FDecoded->GetPixels()) {
        Canvas.StretchDraw(Content, *FDecoded);
        return;
    }
    // Not a picture this library can show: a grey frame with a cross, so the room stays visible.
    std::unique_ptr<TKLGraphicInterface> GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    GI->SetCanvasPen(Canvas, clGray, 1, psInsideFrame);
    // The empty brush leaves the item's background visible inside the frame.
    GI->SetCanvasBrush(Canvas, clNone, 255);
    GI->CanvasRectangle(Canvas, Content);
    TKLGraphicContext* Ctx = GI->OpenContext(Canvas, false);
    GI->SetPen(Ctx, clGray, 1, psSolid);
    // Right and Bottom lie just outside the box, so the diagonals end one pixel before them: at
    // 105 for a content from 6 to 106.
    GI->Line(Ctx, Content.Left, Content.Top, Content.Right - 1, Content.Bottom - 1);
    GI->Line(Ctx, Content.Left, Content.Bottom - 1, Content.Right - 1, Content.Top);
    GI->CloseContext(Ctx, false);
}

void TKLGraphicItemInfo::Paint(int x, int y, TCanvas& Canvas, TKLItemDrawStates, const TKLDrawLineInfo&,
                               TCustomKLData* KLData, bool, bool) {
    // The resolution is a setting of the root document, so a picture in a table cell asks the root
    // rather than the cell. Without a document the canvas decides.
    int Ppi =
        KLData ? KLData->GetRootData()->GetRootProperties().DocumentPixelsPerInch : Canvas.PixelsPerInch;
    // The null device selects the screen rule, by which sizes follow Ppi.
    PaintPicture(Canvas, x, y, nullptr, Ppi);
}

void TKLGraphicItemInfo::Print(TCanvas& Canvas, int x, int y, int, bool, bool, bool,
                               const TKLScreenAndDevice& sad, int, TKLColorMode, TCustomKLData* KLData, int,
                               int, bool) {
    int Ppi = KLData ? KLData->GetRootData()->GetRootProperties().DocumentPixelsPerInch : sad.ppixScreen;
    // Passing the device selects the device rule, so the own size follows the printer's resolution
    // and not Ppi. Part is not used: the whole picture is drawn at each call.
    PaintPicture(Canvas, x, y, &sad, Ppi);
}
