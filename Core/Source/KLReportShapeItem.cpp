// KLReportShapeItem.cpp — the shape document item: properties, native format, painting and export.
#include "KLReportShapeItem.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/KLBitmap.h"
#include "graphics/KLColors.h"
#include "graphics/KLGraphicHandler.h"
#include "graphics/KLGraphicInterface.h"
#include "kalamos/KLData.h"
#include "kalamos/KLExportPicture.h"
#include "kalamos/KLFCommon.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLItemRegistry.h"
#include "rtl/KLMath.h"

KL_IMPLEMENT_CLASS(TKLShapeItemInfo, TKLRectItemInfo) {}

namespace {

// The native-format names of the item's properties, by number from klsipShapeColor.
constexpr const char* PropertyNames[] = {
    "shapecolor",      "startshapecolor", "linecolor",         "linewidth",         "lineusesfillcolor",
    "equalsides",      "gradienttype",    "backgroundopacity", "shapeopacity",      "shape",
    "pointcount",      "middlepercent",   "startangle",        "shapecoloropacity", "startshapecoloropacity",
    "linecoloropacity"};
// Counts all sixteen names, the three colour opacities at the end included. Loops over the table
// add an index to klsipShapeColor, so "middlepercent", at index 11, stands for klsipShapeColor +
// 11.
constexpr int PropertyCount = int(std::size(PropertyNames));
// Stops the build when a property number is added at the end without a name, or the reverse. It
// compares only the count: names listed in the wrong order still compile and would store values
// under the wrong property.
static_assert(klsipShapeColor + PropertyCount - 1 == klsipLineColorOpacity);

// The size every length of a new item has.
constexpr int DefaultSide = 48;

// An angle in hundredths of a degree, rounded half to even. An angle too large for that (which only a
// damaged document holds) is taken modulo a full turn first; a non-finite one counts as 0.
int AngleToHundredths(double Degrees) {
    if (!std::isfinite(Degrees)) return 0;
    // Half to even means that 0.125 degrees, which is 12.5 hundredths, gives 12.
    double V = Degrees * 100;
    // The limit is about 21.4 million degrees; converting a larger double to int is undefined in
    // C++. For example 36000090 degrees is 3600009000 hundredths, too many for an int, so it is
    // reduced to 90 degrees and gives 9000. std::fmod keeps the sign, so a negative angle stays
    // negative.
    if (std::abs(V) > double(INT_MAX)) V = std::fmod(Degrees, 360.0) * 100;
    return int(Round(V));
}

// Lets the size and paint methods convert lengths without a document style. The fallback is one
// static object, so the returned reference stays valid after the call.
const TKLStyle& StyleOrPixels(const TKLStyle* Style) {
    static const TKLStyle Pixels;
    return Style ? *Style : Pixels;
}

// A type other than these two is painted as a plain fill.
bool HasGradient(TKLGradientType Type) {
    return Type == klgtVertical || Type == klgtHorizontal;
}

// Closes a context that DoPaint opened, also when drawing fails.
struct TContextCloser {
    // Both pointers stay null when the caller of DoPaint supplied the context, and the destructor
    // then leaves that context open for its owner.
    TKLGraphicInterface* GI = nullptr;
    TKLGraphicContext* Context = nullptr;
    bool InPaint = false;
    ~TContextCloser() {
        if (GI && Context) GI->CloseContext(Context, InPaint);
    }
};

}  // namespace

TKLShapeItemInfo::TKLShapeItemInfo(TCustomKLData* KLData)
    : TKLRectItemInfo(klsnShapeItem), FShapeProperties(std::make_unique<TKLReportShapeProperties>()) {
    SetOwnerData(KLData);
}

// The properties object is allocated anew, so the two items never share one. It must exist before
// CopyShapeFrom runs, because that method assigns into it.
TKLShapeItemInfo::TKLShapeItemInfo(const TKLShapeItemInfo& Source)
    : TKLRectItemInfo(Source), FShapeProperties(std::make_unique<TKLReportShapeProperties>()) {
    CopyShapeFrom(Source);
}

// Copies what this class adds to the rectangle item, for both the copy constructor and Assign. A
// new field of the shape belongs here, or copies and assignments lose it. The rectangle's own
// fields are left to the callers.
void TKLShapeItemInfo::CopyShapeFrom(const TKLShapeItemInfo& Source) {
    Color = Source.Color;
    StartColor = Source.StartColor;
    LineColor = Source.LineColor;
    LineWidth = Source.LineWidth;
    LineUsesFillColor = Source.LineUsesFillColor;
    EqualSides = Source.EqualSides;
    GradientType = Source.GradientType;
    BackgroundOpacity = Source.BackgroundOpacity;
    Opacity = Source.Opacity;
    SetShapeProperties(Source.ShapeProperties());
    Width = Source.Width;
    Height = Source.Height;
    Alt = Source.Alt;
}

void TKLShapeItemInfo::SetShapeProperties(const TKLReportShapeProperties& Value) {
    // Copies the values into the existing object instead of replacing it, so a reference taken
    // earlier from ShapeProperties() stays valid.
    FShapeProperties->Assign(Value);
}

// Takes over a whole shape, or leaves a source of another class to the base. The owner document is
// not set here; CreateCopy does that for a new item.
void TKLShapeItemInfo::Assign(const TPersistent& Source) {
    const auto* Shape = dynamic_cast<const TKLShapeItemInfo*>(&Source);
    if (!Shape) {
        TKLRectItemInfo::Assign(Source);
        return;
    }
    if (Shape == this) return;
    CopyShapeFrom(*Shape);
    AssignBase(*Shape);
    // The shape branch does not call TKLRectItemInfo::Assign, so the box fields are copied one by
    // one after AssignBase. A box field missing from this list would keep its old value.
    BackgroundColor = Shape->BackgroundColor;
    BorderColor = Shape->BorderColor;
    BorderWidth = Shape->BorderWidth;
    Spacing = Shape->Spacing;
    HSpacing = Shape->HSpacing;
    VSpacing = Shape->VSpacing;
    VAlign = Shape->VAlign;
    VShift = Shape->VShift;
    VShiftAbs = Shape->VShiftAbs;
    Hidden = Shape->Hidden;
}

TKLItemPtr TKLShapeItemInfo::CreateCopy(TCustomKLData* Owner) const {
    auto Copy = std::make_unique<TKLShapeItemInfo>(*this);
    // The owner is set after the copying, so that the new item looks up its style and pixel
    // density in the target document and not in the source's.
    Copy->SetOwnerData(Owner);
    return Copy;
}

// ------------------------------------------------------------------------------ extra properties

bool TKLShapeItemInfo::GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const {
    if (Prop != kleipImageWidth && Prop != kleipImageHeight)
        return TKLRectItemInfo::GetExtraIntProperty(Prop, Value);
    // These are the stored lengths, in the same units as LineWidth, and not device pixels;
    // GetImageWidthEx and GetImageHeightEx do the conversion.
    Value = Prop == kleipImageWidth ? Width : Height;
    return true;
}

bool TKLShapeItemInfo::SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) {
    // A negative size is stored as 0 and still counts as accepted.
    if (Prop != kleipImageWidth && Prop != kleipImageHeight)
        return TKLRectItemInfo::SetExtraIntProperty(Prop, Value);
    (Prop == kleipImageWidth ? Width : Height) = std::max(0, Value);
    return true;
}

bool TKLShapeItemInfo::GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const {
    if (Prop != klesipAlt) return TKLRectItemInfo::GetExtraStrProperty(Prop, Value);
    Value = Alt;
    return true;
}

bool TKLShapeItemInfo::SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) {
    if (Prop != klesipAlt) return TKLRectItemInfo::SetExtraStrProperty(Prop, Value);
    Alt = Value;
    return true;
}

// Gives each property as an int, which is also the form SaveKLFExtraProperties writes. Flags
// become 0 or 1, and numbers outside the shape's own range go to the base class.
bool TKLShapeItemInfo::GetExtraIntPropertyEx(int Id, int& Value) const {
    const TKLReportShapeProperties& P = ShapeProperties();
    switch (Id) {
        case klsipShapeColor:
            Value = Color;
            break;
        case klsipStartShapeColor:
            Value = StartColor;
            break;
        case klsipLineColor:
            Value = LineColor;
            break;
        case klsipLineWidth:
            Value = LineWidth;
            break;
        case klsipLineUsesFillColor:
            Value = LineUsesFillColor ? 1 : 0;
            break;
        case klsipEqualSides:
            Value = EqualSides ? 1 : 0;
            break;
        case klsipGradientType:
            Value = GradientType;
            break;
        case klsipBackgroundOpacity:
            Value = BackgroundOpacity;
            break;
        case klsipShapeOpacity:
            Value = Opacity;
            break;
        case klsipShape:
            Value = P.Shape();
            break;
        case klsipPointCount:
            Value = P.PointCount();
            break;
        case klsipMiddlePercent:
            Value = P.MiddlePercent();
            break;
        case klsipStartAngle:
            // The angle is a double, so it travels in hundredths: 12.5 degrees reads as 1250.
            // Fractions finer than that are lost on the way.
            Value = AngleToHundredths(P.StartAngle());
            break;
        case klsipShapeColorOpacity:
        case klsipStartShapeColorOpacity:
        case klsipLineColorOpacity:
            // The item stores no separate opacity for its colours, so these three read as a
            // constant, and SetExtraIntPropertyEx refuses to change them.
            Value = 255;
            break;
        default:
            return TKLRectItemInfo::GetExtraIntPropertyEx(Id, Value);
    }
    return true;
}

// The counterpart of GetExtraIntPropertyEx, also used when a document is read by name. A false
// result from the shape's own cases means that the item has not been changed.
bool TKLShapeItemInfo::SetExtraIntPropertyEx(int Id, int Value) {
    TKLReportShapeProperties& P = ShapeProperties();
    switch (Id) {
        case klsipShapeColor:
            Color = Value;
            break;
        case klsipStartShapeColor:
            StartColor = Value;
            break;
        case klsipLineColor:
            LineColor = Value;
            break;
        case klsipLineWidth:
            LineWidth = std::max(0, Value);
            break;
        case klsipLineUsesFillColor:
            LineUsesFillColor = Value != 0;
            break;
        case klsipEqualSides:
            EqualSides = Value != 0;
            break;
        case klsipGradientType:
            // The range is tested before the cast, so GradientType never receives a number outside
            // the enumeration from here.
            if (Value < klgtNone || Value > klgtHorizontal) return false;
            GradientType = static_cast<TKLGradientType>(Value);
            break;
        case klsipBackgroundOpacity:
            BackgroundOpacity = Value;
            break;
        case klsipShapeOpacity:
            Opacity = Value;
            break;
        case klsipShape:
            // Unknown kinds are turned away before the cast, since DrawShape is later called with
            // whatever kind is stored.
            if (!KLRIsValidShape(Value)) return false;
            P.SetShape(static_cast<TKLReportShape>(Value));
            break;
        case klsipPointCount:
            // Only the upper limit is tested here; smaller values are passed to SetPointCount as
            // they come.
            if (Value > KLRMaxShapePointCount) return false;
            P.SetPointCount(Value);
            break;
        case klsipMiddlePercent:
            P.SetMiddlePercent(Value);
            break;
        case klsipStartAngle:
            // Dividing by 100.0 and not by 100 keeps the fraction: 1250 becomes 12.5 degrees,
            // where integer division would give 12.
            P.SetStartAngle(Value / 100.0);
            break;
        case klsipShapeColorOpacity:
        case klsipStartShapeColorOpacity:
        case klsipLineColorOpacity:
            return false;
        default:
            return TKLRectItemInfo::SetExtraIntPropertyEx(Id, Value);
    }
    return true;
}

bool TKLShapeItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    // The index of the matching name leads straight to the property number. A known name is
    // reported as handled even if its value is refused, so the base class never sees it.
    for (int i = 0; i < PropertyCount; ++i)
        if (Name == PropertyNames[i]) {
            // A value the item refuses (a kind this version does not know) leaves the item as it was.
            (void)SetExtraIntPropertyEx(klsipShapeColor + i, KLFParseInt(Value));
            return true;
        }
    return TKLRectItemInfo::SetExtraCustomProperty(Name, Value);
}

// Writes only what differs from a new item. A property without a line therefore takes the default
// of the program that reads the document, and changing a default changes how such documents look.
void TKLShapeItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    TKLRectItemInfo::SaveKLFExtraProperties(Lines);
    const TKLReportShapeProperties& P = ShapeProperties();
    // A temporary item without an owner supplies the defaults, so they need not be repeated here.
    const TKLShapeItemInfo Defaults;
    const TKLReportShapeProperties& D = Defaults.ShapeProperties();
    // The flags stand in the order of PropertyNames and cover its first thirteen entries. The
    // three colour opacities have no flag and are not written. A new flag must be inserted at the
    // same position as its name. The angle is compared after rounding, so 0.004 degrees counts as
    // 0 and gives no line.
    const bool Written[] = {Color != Defaults.Color,
                            StartColor != Defaults.StartColor,
                            LineColor != Defaults.LineColor,
                            LineWidth != Defaults.LineWidth,
                            LineUsesFillColor != Defaults.LineUsesFillColor,
                            EqualSides != Defaults.EqualSides,
                            GradientType != Defaults.GradientType,
                            BackgroundOpacity != Defaults.BackgroundOpacity,
                            Opacity != Defaults.Opacity,
                            P.Shape() != D.Shape(),
                            P.PointCount() != D.PointCount(),
                            P.MiddlePercent() != D.MiddlePercent(),
                            AngleToHundredths(P.StartAngle()) != 0};
    for (int i = 0; i < int(std::size(Written)); ++i) {
        if (!Written[i]) continue;
        int Value = 0;
        GetExtraIntPropertyEx(klsipShapeColor + i, Value);
        // The entries up to the line colour, indexes 0 to 2, are colours and need converting
        // before they are written; the rest are plain numbers.
        if (i <= klsipLineColor - klsipShapeColor) Value = KL_KLColorToTColor(Value);
        Lines.push_back(KLFExtraLine(PropertyNames[i], Value));
    }
    // The size and the alternative text have no entry in PropertyNames, so their lines are named
    // by property number, with "#" before an integer property and "$" before a text one.
    // DefaultSide must stay equal to the size of a new item, or a changed size could go unwritten.
    if (Width != DefaultSide) Lines.push_back(KLFExtraLine("#" + std::to_string(kleipImageWidth), Width));
    if (Height != DefaultSide) Lines.push_back(KLFExtraLine("#" + std::to_string(kleipImageHeight), Height));
    if (!Alt.empty()) Lines.push_back(KLFExtraLineStr("$" + std::to_string(klesipAlt), Alt));
}

void TKLShapeItemInfo::ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) {
    TKLRectItemInfo::ConvertToDifferentUnits(Old, New, Recursive);
    // These are the lengths that this class adds. A further length field must join the list, or it
    // would keep its old number under the new units and change its real size.
    for (int* L : {&LineWidth, &Width, &Height}) *L = TKLStyle::GetAsDifferentUnitsEx(*L, Old, New);
}

// ------------------------------------------------------------------------------ sizes and painting

int TKLShapeItemInfo::GetImageWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int Ppi) const {
    return StyleOrPixels(Style).GetAsDevicePixelsX(std::max(0, Width), PSaD, Ppi);
}

int TKLShapeItemInfo::GetImageHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int Ppi) const {
    return StyleOrPixels(Style).GetAsDevicePixelsY(std::max(0, Height), PSaD, Ppi);
}

// Returns the largest centred box in R that looks square on the device. With equal or unknown
// densities that is a square in pixels: a box of 100×60 gives 60×60, starting 20 pixels from the
// left. At 600×300 pixels per inch, 600×600 pixels measure 1×2 inches, so the result is 600×300
// pixels, 150 from the top. An inverted R counts as empty.
TRect TKLShapeItemInfo::EmbedSquare(const TRect& R, const TKLScreenAndDevice* PSaD) {
    const int W = std::max(0, R.Right - R.Left), H = std::max(0, R.Bottom - R.Top);
    int SW, SH;
    if (!PSaD || PSaD->ppixDevice == PSaD->ppiyDevice || PSaD->ppixDevice <= 0 || PSaD->ppiyDevice <= 0) {
        SW = SH = std::min(W, H);
    } else {
        const double Rx = PSaD->ppixDevice, Ry = PSaD->ppiyDevice;
        const double w = W / Rx, h = H / Ry;  // inches
        if (h <= w) {
            SH = H;
            SW = int(Round(Rx * h));
            // As h is not above w, Rx * h can pass W only through rounding error. The test keeps
            // the result inside R in that case too; the other branch does the same for the height.
            if (SW > W) {
                SW = W;
                SH = int(Round(Ry * w));
            }
        } else {
            SW = W;
            SH = int(Round(Ry * w));
            if (SH > H) {
                SH = H;
                SW = int(Round(Rx * h));
            }
        }
    }
    // An odd remainder leaves a half pixel, which Round settles to the even number: with R.Left 0
    // and 5 spare pixels, 2.5 gives 2.
    const int Left = int(Round(float(R.Left + (W - SW) / 2.0f)));
    const int Top = int(Round(float(R.Top + (H - SH) / 2.0f)));
    return TRect(Left, Top, Left + SW, Top + SH);
}

// Paints background, outline and figure into R, which includes the spacing but not the border.
// Spacing and pen width arrive in device pixels. A null GraphicInterface or Context is replaced by
// one that lives for this call only.
void TKLShapeItemInfo::DoPaint(const TRect& R, TCanvas& Canvas, TKLGraphicContext* Context,
                               TKLGraphicInterface* GraphicInterface, TKLItemDrawStates State,
                               TKLColorMode ColorMode, bool DarkMode, int SpacingX, int SpacingY,
                               int LineWidthPix, const TKLStyle* Style, const TControl* Control,
                               bool InPaintMethod, const TKLScreenAndDevice* PSaD) const {
    std::unique_ptr<TKLGraphicInterface> OwnGI;
    TKLGraphicInterface* GI = GraphicInterface;
    if (!GI) {
        OwnGI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
        GI = OwnGI.get();
    }
    // Declared after OwnGI, so it is destroyed first: the context must be closed while its
    // interface still exists. It also covers the early return below.
    TContextCloser Closer;
    TKLGraphicContext* Ctx = Context;
    if (!Ctx) {
        Ctx = GI->OpenContext(Canvas, InPaintMethod);
        Closer.GI = GI;
        Closer.Context = Ctx;
        Closer.InPaint = InPaintMethod;
    }

    // The background, over the whole box.
    TColor Back = BackgroundColor;
    TKLOpacity BackOpacity = BackgroundOpacity;
    // Only a fully opaque selection colour replaces the item's background, and it does so even
    // when the item has no background colour.
    if ((State & (1u << kldsSelected)) && Style && Style->SelOpacity >= 100000) {
        Back = Style->SelColor;
        BackOpacity = 100000;
    }
    // Without an outline the shape is drawn with a clear pen, whatever pen the context had.
    GI->SetPen(Ctx, clNone, 1, psClear);
    if (Back != clNone && BackOpacity > 0) {
        GI->SetFill(Ctx, KL_GetBackColor(Control, Back, ColorMode, DarkMode),
                    GetPhysicalOpacity(BackOpacity));
        // Smoothing is off for the rectangle so that its edges stay sharp, and on again for the
        // slanted and curved edges of the figure.
        GI->SetEdgeSmoothing(Ctx, false);
        GI->Rectangle(Ctx, R);
        GI->SetEdgeSmoothing(Ctx, true);
    }

    TRect Box(R.Left + SpacingX, R.Top + SpacingY, R.Right - SpacingX, R.Bottom - SpacingY);
    // When the spacing uses up the whole box there is no room for a figure, and only the
    // background is painted.
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return;
    // The square is taken after the spacing is removed, so the spacing is kept at least in full on
    // each side.
    if (EqualSides) Box = EmbedSquare(Box, PSaD);

    const bool Gradient = HasGradient(GradientType);
    TColor Outline = KL_GetColor(Control, LineColor, ColorMode, DarkMode);
    // The fill colour takes precedence over LineColor, unless there is no fill colour. With a
    // gradient the line takes Color itself; with a plain fill that would not show, so the
    // luminance is changed.
    if (LineUsesFillColor && Color != clNone)
        Outline =
            KL_GetColor(Control, Gradient ? Color : KL_ChangeColorLuminance(Color, 0.5), ColorMode, DarkMode);
    // The width in pixels is tested too, because a thin line can round to 0 pixels, and then the
    // clear pen set above stays in use.
    if (Outline != clNone && LineWidth > 0 && LineWidthPix > 0) {
        GI->SetPen(Ctx, Outline, LineWidthPix, psSolid);
        // The outline is centred on the figure's edge: a wide one is kept inside the item's box, where
        // neither a neighbour nor the page's or a cell's edge cuts it.
        const int Half = LineWidthPix / 2;
        if (Box.Right - Box.Left > 2 * Half && Box.Bottom - Box.Top > 2 * Half)
            Box = TRect(Box.Left + Half, Box.Top + Half, Box.Right - Half, Box.Bottom - Half);
    }

    const int Alpha = GetPhysicalOpacity(Opacity);
    // The plain fill is always set first. In the colour modes where no gradient is set it is what
    // the figure gets.
    GI->SetFill(Ctx, KL_GetBackColor(Control, Color, ColorMode, DarkMode), Alpha);
    if (Gradient && (ColorMode == klcmColor || ColorMode == klcmGrayScale))
        GI->SetGradientFill(Ctx, Box.Left, Box.Top, Box.Right, Box.Bottom,
                            KL_GetBackColor(Control, StartColor, ColorMode, DarkMode),
                            KL_GetBackColor(Control, Color, ColorMode, DarkMode),
                            GradientType == klgtVertical, Alpha, Alpha);
    const TKLReportShapeProperties& P = ShapeProperties();
    DrawShape(GI, Ctx, P.Shape(), Box, P.MiddlePercent(), P.PointCount(), P.StartAngle());
}

// Common to Paint and Print. From outside to inside come the border, HSpacing or VSpacing, then
// the box with Spacing around the picture. With x 10, border 1, HSpacing 2, Spacing 3 and width
// 48, all in pixels, the box runs from 13 to 67 and the figure from 16 to 64.
void TKLShapeItemInfo::PaintInBox(TCanvas& Canvas, int x, int y, const TKLStyle* Style,
                                  const TKLScreenAndDevice* PSaD, int Ppi, TKLItemDrawStates State,
                                  TKLColorMode ColorMode) const {
    const TKLStyle& S = StyleOrPixels(Style);
    // Sizes come from documents: the sums are taken in 64 bits and clamped, so that no stored size can
    // overflow a position.
    auto Sum = [](int64_t A, int64_t B, int64_t C = 0) { return ClampToInt32(A + B + C); };
    const TRect Outer(x, y, Sum(x, GetWidthEx(Style, PSaD, Ppi, 1)),
                      Sum(y, GetHeightEx(Style, PSaD, Ppi, 1)));
    // PaintDef comes before DoPaint, so the shape lies on top of what it draws.
    PaintDef(Canvas, Outer, Style, PSaD, Ppi, false);
    // Horizontal and vertical lengths are converted separately, because a printer may have
    // different densities in the two directions.
    const int SX = S.GetAsDevicePixelsX(Spacing, PSaD, Ppi), SY = S.GetAsDevicePixelsY(Spacing, PSaD, Ppi);
    const int Left =
        Sum(x, S.GetAsDevicePixelsX(BorderWidth, PSaD, Ppi), S.GetAsDevicePixelsX(HSpacing, PSaD, Ppi));
    const int Top =
        Sum(y, S.GetAsDevicePixelsY(BorderWidth, PSaD, Ppi), S.GetAsDevicePixelsY(VSpacing, PSaD, Ppi));
    const TRect Box(Left, Top, Sum(Left, GetImageWidthEx(Style, PSaD, Ppi), 2 * int64_t(SX)),
                    Sum(Top, GetImageHeightEx(Style, PSaD, Ppi), 2 * int64_t(SY)));
    DoPaint(Box, Canvas, nullptr, nullptr, State, ColorMode, false, SX, SY,
            S.GetAsDevicePixelsX(std::max(0, LineWidth), PSaD, Ppi), Style, nullptr, true, PSaD);
}

void TKLShapeItemInfo::Paint(int x, int y, TCanvas& Canvas, TKLItemDrawStates State, const TKLDrawLineInfo&,
                             TCustomKLData* KLData, bool, bool) {
    // The document passed in goes before the item's owner. With neither, the canvas gives the
    // pixel density and lengths are converted with the default style.
    TCustomKLData* Data = KLData ? KLData : GetOwnerData();
    const int Ppi =
        Data ? Data->GetRootData()->GetRootProperties().DocumentPixelsPerInch : Canvas.PixelsPerInch;
    PaintInBox(Canvas, x, y, Data ? Data->GetKLStyle() : nullptr, nullptr, Ppi, State, klcmColor);
}

void TKLShapeItemInfo::Print(TCanvas& Canvas, int x, int y, int, bool, bool, bool,
                             const TKLScreenAndDevice& sad, int, TKLColorMode ColorMode,
                             TCustomKLData* KLData, int, int, bool) {
    TCustomKLData* Data = KLData ? KLData : GetOwnerData();
    const int Ppi = Data ? Data->GetRootData()->GetRootProperties().DocumentPixelsPerInch : sad.ppixScreen;
    // The state is 0, so a selected item is printed without its selection colour. Passing the
    // device lets EmbedSquare allow for unequal printer densities.
    PaintInBox(Canvas, x, y, Data ? Data->GetKLStyle() : nullptr, &sad, Ppi, 0, ColorMode);
}

// Fits the shape into a given R instead of using the item's own Width and Height. The border and
// the outer spacing are not painted, and without a device "equal sides" means equal in pixels.
void TKLShapeItemInfo::PaintAt(TCanvas& Canvas, const TRect& R, TKLColorMode ColorMode, bool DarkMode,
                               const TKLStyle* Style, int PixelsPerInch, const TControl* Control,
                               bool InPaintMethod) const {
    const TKLStyle& S = StyleOrPixels(Style);
    const int Sp = S.GetAsPixels(Spacing, PixelsPerInch);
    DoPaint(R, Canvas, nullptr, nullptr, 0, ColorMode, DarkMode, Sp, Sp,
            S.GetAsPixels(std::max(0, LineWidth), PixelsPerInch), Style, Control, InPaintMethod);
}

// Draws the item without border and outer spacing on a bitmap of its own. The result is null when
// the picture would be empty or larger than a bitmap may be, so callers must test it.
std::unique_ptr<TBitmap> TKLShapeItemInfo::GetBitmap(const TKLStyle* Style, TColor Color_, bool Transparent,
                                                     int PixelsPerInch, const TControl* Control) const {
    const TKLStyle& S = StyleOrPixels(Style);
    // The sums and the product W * H are taken in 64 bits, so the limits are tested on the true
    // size before it is narrowed to int.
    const int64_t Sp = S.GetAsPixels(std::max(0, Spacing), PixelsPerInch);
    const int64_t W = GetImageWidthEx(Style, nullptr, PixelsPerInch) + 2 * Sp;
    const int64_t H = GetImageHeightEx(Style, nullptr, PixelsPerInch) + 2 * Sp;
    if (W <= 0 || H <= 0 || W > TBitmap::MaxSide || H > TBitmap::MaxSide || W * H > TBitmap::MaxPixels)
        return nullptr;
    std::unique_ptr<TBitmap> Bitmap = KLGraphicHandler().CreateBitmap(int(W), int(H), clNone, Transparent);
    // Transparent goes before Color_: the colour is used only for an opaque bitmap, and clNone
    // leaves that bitmap unfilled.
    if (Transparent)
        TKLGraphicHandler::MakeBitmapTransparent(*Bitmap);
    else if (Color_ != clNone)
        KLGraphicHandler().FillBitmapGraphic(*Bitmap, Color_);
    Bitmap->SetPixelsPerInch(PixelsPerInch);
    DoPaint(TRect(0, 0, int(W), int(H)), KLGraphicHandler().GetBitmapCanvas(*Bitmap), nullptr, nullptr, 0,
            klcmColor, false, int(Sp), int(Sp), S.GetAsPixels(std::max(0, LineWidth), PixelsPerInch), Style,
            Control, false);
    return Bitmap;
}

// ------------------------------------------------------------------------------ export

bool TKLShapeItemInfo::ExportPicture(const TCustomKLData* Data, TColor Background, std::string& Png,
                                     int& Width_, int& Height_) const {
    const TCustomKLData* D = Data ? Data : GetOwnerData();
    std::unique_ptr<TBitmap> Bitmap =
        GetBitmap(D ? D->GetKLStyle() : nullptr, Background, false, 96, nullptr);
    if (!Bitmap) return false;
    std::vector<uint8_t> Bytes = Bitmap->SaveToPNG();
    Png.assign(Bytes.begin(), Bytes.end());
    Width_ = Bitmap->Width();
    Height_ = Bitmap->Height();
    return true;
}

bool TKLShapeItemInfo::SaveToHTML(std::string& Out, TKLHTMLSavingData& SavingData) const {
    std::string Png;
    // Left uninitialised on purpose of the contract of ExportPicture, which fills both before it
    // returns true.
    int W, H;
    // An item too large for a picture is left out.
    if (!ExportPicture(nullptr, SavingData.BackgroundColor, Png, W, H)) return true;
    const UnicodeString Name = KLSaveHTMLPicture(SavingData, Png, "png");
    Out += "<img src=\"" + StringToHTMLStringW(Name) + "\" alt=\"" + StringToHTMLStringW(Alt) +
           "\" width=\"" + std::to_string(W) + "\" height=\"" + std::to_string(H) + "\">";
    return true;
}

// Must use the same condition as SaveRTF, which later asks the table for the index of this colour.
void TKLShapeItemInfo::FillRTFTables(TKLRTFTables& Tables, const TCustomKLData&, int) const {
    if (BorderWidth > 0 && BorderColor != clNone) Tables.AddColor(BorderColor);
}

bool TKLShapeItemInfo::SaveRTF(std::string& Out, const TCustomKLData& Data, int, int,
                               TKLRTFSavingData& SavingData, bool HiddenParent) const {
    const bool Hide = Hidden || HiddenParent;
    // A hidden item gets an outer group of its own, so the hidden state ends with it: the result
    // has the form {\v{...}}. The same flag decides the closing brace at the end.
    if (Hide) Out += "{\\v";
    Out += "{";
    if (BorderWidth > 0 && BorderColor != clNone)
        Out += "\\chbrdr\\brdrs\\brdrw" + std::to_string(KLLengthToTwips(Data, BorderWidth)) + "\\brdrcf" +
               std::to_string(SavingData.Tables.GetColorIndex(BorderColor));
    std::string Png;
    int W, H;
    // If no picture can be made, the group is still closed and the RTF stays balanced.
    if (ExportPicture(&Data, clWhite, Png, W, H))
        KLSaveImageToRTF(Out, Png, SavingData.NextObjectId(), clWhite, SavingData.RTFOptions,
                         TKLStyle::StandardPixelsToTwips(W), TKLStyle::StandardPixelsToTwips(H));
    Out += "}";
    if (Hide) Out += "}";
    return true;
}

bool TKLShapeItemInfo::SaveOOXML(std::string& Out, const TCustomKLData& Data, int,
                                 TKLDocXSavingData& SavingData, bool) const {
    std::string Png;
    int W, H;
    if (!ExportPicture(&Data, clWhite, Png, W, H)) return false;
    // The counter is raised before use and is shared through SavingData, so pictures saved one
    // after another get different names.
    const std::string Name = "img" + std::to_string(++SavingData.ImageCounter) + ".png";
    // Png is moved from here and must not be read afterwards; the size is already in W and H.
    const std::string Rel = SavingData.AddGraphic(Name, std::move(Png));
    KL_SaveDocXImage(Out, SavingData, KLOOXMLEscape(UTF8ToUnicode(Name)), Rel, BorderColor,
                     BorderWidth > 0 ? KLLengthToEMU(Data, BorderWidth) : 0, KLLengthToEMU(Data, HSpacing),
                     KLLengthToEMU(Data, VSpacing), VAlign, TKLStyle::StandardPixelsToEMU(W),
                     TKLStyle::StandardPixelsToEMU(H));
    return true;
}

void TKLShapeItemInfo::GetAdditionalOOXMLRunProperties(const TCustomKLData& Data, int, TKLDocXSavingData&,
                                                       std::string& Text) const {
    // Cleared first, so that an item without a visible border returns empty text and not what the
    // caller had in the string.
    Text.clear();
    if (BorderWidth <= 0 || BorderColor == clNone) return;
    // A twip is a twentieth of a point and w:sz counts eighths of a point, so 15 twips become 15 *
    // 8 / 20 = 6.
    const int EighthsOfPoint = int(Round(KLLengthToTwips(Data, BorderWidth) * 8 / 20.0));
    Text = "<w:bdr w:val=\"single\" w:sz=\"" + std::to_string(EighthsOfPoint) +
           "\" w:space=\"0\" w:color=\"" + KL_GetColorHex(BorderColor) + "\"/>";
}

// ------------------------------------------------------------------------------ registration

void InitializeKLReportShapeItem() {
    // The item is registered under the same name that its constructor hands to the base class, so
    // a name found in a document leads back to this class. The new item belongs to the caller and
    // has Data as its owner.
    RegisterKalamosItemClass(klsnShapeItem, [](TCustomKLData* Data) -> TKLItemPtr {
        return std::make_unique<TKLShapeItemInfo>(Data);
    });
}

void FinalizeKLReportShapeItem() {
    UnregisterKalamosItemClass(klsnShapeItem);
}
