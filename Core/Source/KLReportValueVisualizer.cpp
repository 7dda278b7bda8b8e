/*
 * Supplies what concrete visualizers share for drawing a cell's value: clamped range values, box
 * sizes and positions, lengths in pixels, and outline and fill colours. MakeBitmap and
 * DrawListItem prepare an area of a canvas and hand it to the virtual DisplayValue, which raises
 * here and is left to subclasses. Lengths are converted at the device's resolution when a
 * screen-and-device record is given, otherwise at the document's pixels per inch.
 * TKLVisualizerDrawing keeps a graphic context open for its own lifetime.
 */
#include "KLReportValueVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "KLReportColorChanger.h"
#include "KLReportShapes.h"
#include "KLReportTypes.h"
#include "graphics/KLCanvas.h"
#include "graphics/KLGraphicHandler.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLMath.h"

namespace {

// Twips and EMU lengths that are not 0 never become 0.
int KeepNonZero(TKLStyleLength Value, int Pixels, TKLStyleUnits Units) {
    // The sign survives too: one twip, 1/1440 inch, is about 0.07 pixel at 96 dpi and rounds to 0,
    // so it becomes 1, and minus one twip becomes -1. Pixel lengths may still round to 0.
    if (Units != klstuPixels && Value != 0 && Pixels == 0) return Value > 0 ? 1 : -1;
    return Pixels;
}

TKLStyleUnits UnitsOf(const TKLStyle* Style) {
    return Style ? Style->GetUnits() : klstuPixels;
}

// A length at the device resolution Dpi, narrowed to single precision and rounded half to even.
int ToDevice(const TKLStyle* Style, TKLStyleLength Value, int Dpi) {
    const TKLStyleUnits Units = UnitsOf(Style);
    const int PerInch = TKLStyle::GetUnitsPixelsPerInch(Units);
    if (PerInch == 0) return 0;
    return KeepNonZero(Value, KLRRnd(double(Value) / PerInch * Dpi), Units);
}

}  // namespace

// ---- TKLReportCustomValueVisualizer -----------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportCustomValueVisualizer, TKLReportCustomValueVisualizerBase) {
    P.Prop("Color", &TKLReportCustomValueVisualizer::Color).Default(0xC68E63);
    P.Prop("LineColor", &TKLReportCustomValueVisualizer::LineColor).Default(0);
    P.Prop("VMargin", &TKLReportCustomValueVisualizer::VMargin).Default(0);
    P.Prop("HMargin", &TKLReportCustomValueVisualizer::HMargin).Default(0);
    P.Prop("VAlign", &TKLReportCustomValueVisualizer::VAlign).Default(klrAlignCenter);
    P.Prop("HAlign", &TKLReportCustomValueVisualizer::HAlign).Default(klrAlignCenter);
}

TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer(TCollection* Collection)
    : TKLReportCustomValueVisualizerBase(Collection) {}

void TKLReportCustomValueVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportCustomValueVisualizer*>(&Source)) {
        Color = Other->Color;
        LineColor = Other->LineColor;
        VMargin = Other->VMargin;
        HMargin = Other->HMargin;
        VAlign = Other->VAlign;
        HAlign = Other->HAlign;
    }
    // Runs for other sources as well: a plain value range hands over its name, range and value
    // string and leaves the colours, margins and alignment here as they were.
    TKLReportCustomValueVisualizerBase::Assign(Source);
}

void TKLReportCustomValueVisualizer::DefineProperties(TFiler& Filer) {
    TKLReportCustomValueVisualizerBase::DefineProperties(Filer);
    DefineLegacyKey(Filer, u"ColorOpacity");
    DefineLegacyKey(Filer, u"LineColorOpacity");
}

void TKLReportCustomValueVisualizer::DefineLegacyKey(TFiler& Filer, const UnicodeString& Name) {
    KLReportDefineLegacyIntKey(Filer, Name);
}

TSize TKLReportCustomValueVisualizer::GetContentSize(const TSize& Size, const TKLStyle*, int) {
    return Size;
}

void TKLReportCustomValueVisualizer::DisplayValue(TCanvas&, const TRect&, const TSize&, const Variant&,
                                                  const TKLStyle*, bool, bool, const TKLScreenAndDevice*, int,
                                                  TKLReportDrawingMode, bool) {
    throw EAbstractError(u"Abstract error: " + ClassName() + u".DisplayValue");
}

void TKLReportCustomValueVisualizer::ConvertToDifferentUnits(const TKLStyle*, TKLStyleUnits OldUnits,
                                                             TKLStyleUnits NewUnits) {
    VMargin = TKLStyle::GetAsDifferentUnitsEx(VMargin, OldUnits, NewUnits);
    HMargin = TKLStyle::GetAsDifferentUnitsEx(HMargin, OldUnits, NewUnits);
}

// When an end or the value is null, the answer is false and the outputs are untouched; a failed
// range check leaves them written, with V not yet clamped. For a range of -20 to 80 with ZeroMin
// and a value of -5, Min and V both become 0.
bool TKLReportCustomValueVisualizer::GetMMV(long double& Min, long double& Max, long double& V,
                                            const Variant& Value, bool ZeroMin, bool CheckRange) const {
    if (VarIsClearOrNull(MinValue) || VarIsClearOrNull(MaxValue) || VarIsClearOrNull(Value)) return false;
    Min = GetFloat(MinValue);
    Max = GetFloat(MaxValue);
    V = GetFloat(Value);
    if (ZeroMin && Min < 0) Min = 0;
    // Written as a negated comparison so that a NaN difference fails too. Once this check has
    // passed, Max - Min can serve as a divisor.
    if (CheckRange && !(Max - Min > 1e-8L)) return false;
    if (V < Min) V = Min;
    // The upper end is tested last, so without CheckRange a reversed range such as 10 to 5 yields
    // V = 5 for every ordinary number.
    if (V > Max) V = Max;
    return true;
}

// Finds the largest box inside the available one whose physical width is ScaleX percent of its
// height. Dividing by the resolutions makes the two directions comparable: 600 by 600 pixels at
// 600 by 300 dpi is 1 by 2 inches, so a square comes out as 600 by 300 pixels.
void TKLReportCustomValueVisualizer::EmbedSquare(int AvailWidth, int AvailHeight, int& Width, int& Height,
                                                 int ScaleX, const TKLScreenAndDevice* PSaD) {
    const int S = std::max(ScaleX, 1);
    const double K = S / 100.0;
    if ((!PSaD || PSaD->ppixDevice == PSaD->ppiyDevice) && S == 100) {
        Width = Height = std::min(AvailWidth, AvailHeight);
        return;
    }
    // A resolution of 0 or less (a broken device record) counts as 1.
    const double Px = PSaD ? std::max(PSaD->ppixDevice, 1) : 1;
    const double Py = PSaD ? std::max(PSaD->ppiyDevice, 1) : 1;
    const double Fx = AvailWidth / Px, Fy = AvailHeight / Py;
    auto RoundInt = [](double X) { return ClampToInt32(Round(X)); };
    // True when the width is the limit. At ScaleX 200 and equal resolutions, 60 by 50 gives 2 * 50
    // > 60, hence 60 by 30, while 200 by 50 takes the other branch and gives 100 by 50.
    if (K * Fy > Fx) {
        Width = AvailWidth;
        Height = RoundInt(Py * Fx / K);
        if (Height > AvailHeight) {
            Height = AvailHeight;
            Width = RoundInt(Px * Fy * K);
        }
    } else {
        Height = AvailHeight;
        Width = RoundInt(Px * Fy * K);
        if (Width > AvailWidth) {
            Width = AvailWidth;
            Height = RoundInt(Py * Fx / K);
        }
    }
}

TRect TKLReportCustomValueVisualizer::GetVisualizerRect(const TRect& R, int Width, int Height, int AHMargin,
                                                        int AVMargin) const {
    // One axis: the box's start and end along it.
    auto Place = [](int Align, int Start, int End, int Size, int Margin, int& NewStart, int& NewEnd) {
        switch (Align) {
            case klrAlignLeftOrTop:
                NewStart = ClampToInt32(int64_t(Start) + Margin);
                NewEnd = ClampToInt32(int64_t(NewStart) + Size);
                break;
            case klrAlignCenter:
                // The margin plays no part here. Between 10 and 110 a size of 30 starts at 10 + 35
                // = 45; a size larger than the room gives a negative offset and overhangs on both
                // sides.
                NewStart = ClampToInt32(Start + (int64_t(End) - Start - Size) / 2);
                NewEnd = ClampToInt32(int64_t(NewStart) + Size);
                break;
            case klrAlignRightOrBottom:
                NewEnd = ClampToInt32(int64_t(End) - Margin);
                NewStart = ClampToInt32(int64_t(NewEnd) - Size);
                break;
            default:
                break;
        }
    };
    TRect Result = R;
    Place(HAlign, R.Left, R.Right, Width, AHMargin, Result.Left, Result.Right);
    Place(VAlign, R.Top, R.Bottom, Height, AVMargin, Result.Top, Result.Bottom);
    return Result;
}

std::unique_ptr<TKLGraphicInterface> TKLReportCustomValueVisualizer::CreateGraphicInterface() {
    return KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
}

std::unique_ptr<TBitmap> TKLReportCustomValueVisualizer::MakeBitmap(const TSize& Size, const Variant& Value,
                                                                    const TKLStyle* Style,
                                                                    int DocumentPixelsPerInch) {
    auto Bitmap = std::make_unique<TBitmap>();
    const TSize Content = GetContentSize(Size, Style, DocumentPixelsPerInch);
    const int W = std::max(Content.cx, 0), H = std::max(Content.cy, 0);
    // Content that is too large gives back a bitmap on which SetSize was not called, instead of
    // raising. The product is taken in 64 bits so that it cannot overflow.
    if (W > TBitmap::MaxSide || H > TBitmap::MaxSide || int64_t(W) * H > TBitmap::MaxPixels) return Bitmap;
    Bitmap->SetSize(W, H);
    KLGraphicHandler().MakeBitmapTransparent(*Bitmap);
    // The rectangle has the content's size, but Size is passed unreduced, so DisplayValue starts
    // from the same box that GetContentSize measured.
    DisplayValue(Bitmap->Canvas(), TRect(0, 0, W, H), Size, Value, Style, false, false, nullptr,
                 DocumentPixelsPerInch, klrdmValue, false);
    return Bitmap;
}

void TKLReportCustomValueVisualizer::DrawListItem(TCanvas& Canvas, const TRect& R, const TKLStyle* Style,
                                                  bool Selected, int PixelsPerInch) {
    KLRPaintListEntryBackground(Canvas, R, Selected);
    TRect Icon = R;
    // The icon is a square at the left or top end: an entry of 100 by 20 gives 20 by 20. In an
    // entry taller than wide it takes the full width, which leaves no room for the name.
    if (R.Width() > R.Height())
        Icon.Right = ClampToInt32(Icon.Left + R.Height());
    else
        Icon.Bottom = ClampToInt32(Icon.Top + R.Width());
    TRect Text(Icon.Right + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
    // A clear brush keeps the text from painting its own background over the one just drawn for
    // the entry.
    Canvas.Brush.Style = bsClear;
    Canvas.DrawText(Name, Text, tfSingleLine | tfVCenter | tfLeft);
    DisplayValue(Canvas, Icon, TSize(Icon.Right - Icon.Left, Icon.Bottom - Icon.Top), Variant(0), Style,
                 false, false, nullptr, PixelsPerInch, klrdmIcon, true);
}

int TKLReportCustomValueVisualizer::GetAsPixels(const TKLStyle* Style, TKLStyleLength Value,
                                                int PixelsPerInch) {
    return Style ? Style->GetAsPixels(Value, PixelsPerInch)
                 : TKLStyle::StandardPixelsToPixels(Value, PixelsPerInch);
}

int TKLReportCustomValueVisualizer::GetAsDevicePixelsX(const TKLStyle* Style, TKLStyleLength Value,
                                                       const TKLScreenAndDevice* PSaD,
                                                       int DocumentPixelsPerInch) {
    if (!PSaD) return GetAsPixels(Style, Value, DocumentPixelsPerInch);
    return ToDevice(Style, Value, PSaD->ppixDevice);
}

int TKLReportCustomValueVisualizer::GetAsDevicePixelsY(const TKLStyle* Style, TKLStyleLength Value,
                                                       const TKLScreenAndDevice* PSaD,
                                                       int DocumentPixelsPerInch) {
    if (!PSaD) return GetAsPixels(Style, Value, DocumentPixelsPerInch);
    return ToDevice(Style, Value, PSaD->ppiyDevice);
}

int TKLReportCustomValueVisualizer::OneDevicePixel(const TKLScreenAndDevice* PSaD,
                                                   int DocumentPixelsPerInch) {
    if (!PSaD) return TKLStyle::StandardPixelsToPixels(1, DocumentPixelsPerInch);
    // One screen pixel scaled to the device, 600 over 96 giving 6. A screen resolution of 0 or
    // less is replaced by 96 to keep the divisor valid.
    return MulDiv(1, PSaD->ppiyDevice, PSaD->ppiyScreen > 0 ? PSaD->ppiyScreen : 96);
}

bool TKLReportCustomValueVisualizer::HasOutline(TColor OutlineColor, TKLReportDrawingMode Mode) {
    // Design mode outlines even items without a line colour, which could otherwise be invisible
    // there, since SetSolidFill drops the fill.
    return OutlineColor != clNone || Mode == klrdmDesign;
}

void TKLReportCustomValueVisualizer::SetOutlinePen(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                   TColor OutlineColor, TKLReportDrawingMode Mode,
                                                   const TKLScreenAndDevice* PSaD,
                                                   int DocumentPixelsPerInch) {
    if (!HasOutline(OutlineColor, Mode)) {
        GI.SetPen(Context, clNone, 0, psClear);
        return;
    }
    GI.SetPen(Context, OutlineColor == clNone ? clSilver : OutlineColor,
              OneDevicePixel(PSaD, DocumentPixelsPerInch), psInsideFrame);
}

void TKLReportCustomValueVisualizer::SetSolidFill(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                  TColor FillColor, TKLReportDrawingMode Mode) {
    GI.SetFill(Context, Mode == klrdmDesign ? clNone : FillColor, 255);
}

TColor TKLReportCustomValueVisualizer::LineColorFromFill(TColor ALineColor, TColor FillColor, bool Gradient,
                                                         TKLReportDrawingMode Mode) {
    // Outside design mode a missing line colour stays missing, so the fill does not bring an
    // outline into being. In design mode it takes its colour from the fill, and SetOutlinePen's
    // silver serves only when the fill is missing too.
    if (!HasOutline(ALineColor, Mode) || FillColor == clNone) return ALineColor;
    return Gradient ? FillColor : KL_ChangeColorLuminance(FillColor, 0.5);
}

TColor TKLReportCustomValueVisualizer::GradientEndColor(TColor FillColor) {
    return KL_ChangeColorLuminance(FillColor, 2.0);
}

void TKLReportCustomValueVisualizer::SetLookPenAndFill(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                       TColor ALineColor, TColor FillColor, bool Gradient,
                                                       bool LineUsesFillColor, TKLReportDrawingMode Mode,
                                                       const TKLScreenAndDevice* PSaD,
                                                       int DocumentPixelsPerInch) {
    const TColor Outline =
        LineUsesFillColor ? LineColorFromFill(ALineColor, FillColor, Gradient, Mode) : ALineColor;
    SetOutlinePen(GI, Context, Outline, Mode, PSaD, DocumentPixelsPerInch);
    SetSolidFill(GI, Context, FillColor, Mode);
}

int TKLReportCustomValueVisualizer::AvailableLength(int Size, int Margin) {
    // Never below 1, whatever the margins: 100 with a margin of 10 leaves 80, while 10 with a
    // margin of 8 would leave -6 and gives 1.
    return ClampToInt32(std::max<int64_t>(1, int64_t(Size) - 2 * int64_t(Margin)));
}

TSize TKLReportCustomValueVisualizer::AvailableBox(const TSize& Size, int Hm, int Vm, TKLStyleLength MaxSize,
                                                   const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                                                   int DocumentPixelsPerInch) {
    TSize Result(AvailableLength(Size.cx, Hm), AvailableLength(Size.cy, Vm));
    // A MaxSize of 0 or less means no limit. The limit is converted for each axis, since one
    // length can be a different number of device pixels across and down.
    if (MaxSize > 0) {
        Result.cx = std::min(Result.cx, GetAsDevicePixelsX(Style, MaxSize, PSaD, DocumentPixelsPerInch));
        Result.cy = std::min(Result.cy, GetAsDevicePixelsY(Style, MaxSize, PSaD, DocumentPixelsPerInch));
    }
    return Result;
}

TSize TKLReportCustomValueVisualizer::ContentSize(int64_t Cx, int64_t Cy) {
    return TSize(ClampToInt32(std::max<int64_t>(Cx, 0)), ClampToInt32(std::max<int64_t>(Cy, 0)));
}

TSize TKLReportCustomValueVisualizer::SquareContentSize(const TSize& Size, TKLStyleLength MaxSize,
                                                        const TKLStyle* Style,
                                                        int DocumentPixelsPerInch) const {
    const int64_t S = std::max(1, std::min(Size.cx, Size.cy));
    int64_t Cx = S, Cy = S;
    if (MaxSize > 0) {
        const int64_t M = GetAsPixels(Style, MaxSize, DocumentPixelsPerInch);
        // Margins come on top of the limited square, so the result need not be square: in 100 by
        // 40 pixels with a limit of 16 and margins of 5 and 2 pixels, S is 40 and the content is
        // 26 by 20.
        Cx = std::min(S, M + 2 * int64_t(GetAsPixels(Style, HMargin, DocumentPixelsPerInch)));
        Cy = std::min(S, M + 2 * int64_t(GetAsPixels(Style, VMargin, DocumentPixelsPerInch)));
    }
    return ContentSize(Cx, Cy);
}

// ---- TKLVisualizerDrawing -------------------------------------------------------------------------

TKLVisualizerDrawing::TKLVisualizerDrawing(TCanvas& Canvas, bool ContextFlag)
    : FGI(TKLReportCustomValueVisualizer::CreateGraphicInterface()),
      FContextFlag(ContextFlag),
      FContext(FGI->OpenContext(Canvas, ContextFlag)) {}

TKLVisualizerDrawing::~TKLVisualizerDrawing() {
    // The destructor body runs before the members are destroyed, so FGI is still there to close
    // its context, with the same flag it was opened with.
    FGI->CloseContext(FContext, FContextFlag);
}

// ---- TKLReportValueVisualizers --------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportValueVisualizers, TKLReportCustomValueVisualizerCollection) {}

TKLReportValueVisualizers::TKLReportValueVisualizers(TPersistent* Owner)
    : TKLReportCustomValueVisualizerCollection(Owner, TKLReportCustomValueVisualizer::StaticClass()) {}

TKLReportCustomValueVisualizer* TKLReportValueVisualizers::Items(int Index) const {
    // The cast is unchecked; it rests on both Add forms taking only visualizers and on Assign
    // testing every source item.
    return static_cast<TKLReportCustomValueVisualizer*>(TCollection::Items(Index));
}

void TKLReportValueVisualizers::SetItem(int Index, const TKLReportCustomValueVisualizer& Item) {
    // Copies into the existing item, which keeps its place, its class and its id.
    Items(Index)->Assign(Item);
}

void TKLReportValueVisualizers::Add(TKLReportCustomValueVisualizer* Item) {
    // Moves an item over from another collection. Null, an item already here and one without a
    // collection are left alone; the overload below takes ownership of a free item.
    if (Item && Item->Collection() && Item->Collection() != this) Item->SetCollection(this);
}

TKLReportCustomValueVisualizer* TKLReportValueVisualizers::Add(
    std::unique_ptr<TKLReportCustomValueVisualizer> Item) {
    return static_cast<TKLReportCustomValueVisualizer*>(AddItem(std::move(Item)));
}

void TKLReportValueVisualizers::Assign(const TPersistent& Source) {
    // All items are tested before the inherited Assign changes anything, so one foreign class
    // raises with this collection's contents intact. A source that is no collection goes straight
    // to the inherited method.
    if (const auto* Other = dynamic_cast<const TCollection*>(&Source)) {
        for (int I = 0; I < Other->Count(); I++) {
            const TCollectionItem* Item = Other->Items(I);
            if (!Item->InheritsFrom(TKLReportCustomValueVisualizer::StaticClass()))
                throw EConvertError(u"Cannot assign a " + Item->ClassName() + u" to a " + ClassName());
        }
    }
    TKLReportCustomValueVisualizerCollection::Assign(Source);
}
