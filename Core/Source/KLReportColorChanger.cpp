/*
 * Turns a value into a background colour and opacity by linear interpolation between two or three
 * stops, and paints the same scale as a preview. GetColor reduces the value to its relative
 * position between the bounds, and DoGetColor picks the two stops around that position and blends
 * them. DrawGradient calls DoGetColor for each pixel column and DrawListItem puts a name above
 * that gradient, so previews and values share one calculation. Opacities are integers, with 100000
 * as fully opaque.
 */
#include "KLReportColorChanger.h"

#include <algorithm>
#include <cmath>

#include "graphics/KLCanvas.h"
#include "graphics/KLGraphicInterface.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLMath.h"

void KLReportDefineLegacyIntKey(TFiler& Filer, const UnicodeString& Name) {
    Filer.DefineProperty(
        Name, [](TReader& Reader) { Reader.ReadInteger(); }, nullptr, false);
}

// ---- TKLReportColorChangerItem -------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportColorChangerItem, TKLReportCustomValueVisualizerBase) {
    // These defaults repeat the member initialisers in the class declaration. Change both
    // together, or a stream that leaves out a default value would load as a different one.
    P.Prop("ColorBegin", &TKLReportColorChangerItem::ColorBegin).Default(0x7BBE63);
    P.Prop("ColorMiddle", &TKLReportColorChangerItem::ColorMiddle).Default(0x84EBFF);
    P.Prop("ColorEnd", &TKLReportColorChangerItem::ColorEnd).Default(0x6B69F8);
    P.Prop("OpacityBegin", &TKLReportColorChangerItem::OpacityBegin).Default(100000);
    P.Prop("OpacityMiddle", &TKLReportColorChangerItem::OpacityMiddle).Default(100000);
    P.Prop("OpacityEnd", &TKLReportColorChangerItem::OpacityEnd).Default(100000);
    // Reading goes through the setter, so a streamed percentage is clamped like one set in code.
    P.Prop("PercentMiddle", &TKLReportColorChangerItem::PercentMiddle,
           &TKLReportColorChangerItem::SetPercentMiddle)
        .Stored([](const TKLReportColorChangerItem& I) { return std::fabs(I.FPercentMiddle - 50.0) > 1e-8; });
}

TKLReportColorChangerItem::TKLReportColorChangerItem(TCollection* Collection)
    : TKLReportCustomValueVisualizerBase(Collection) {}

void TKLReportColorChangerItem::SetPercentMiddle(float Value) {
    if (!(Value >= 0.0f))  // also a value that is not a number
        Value = 0.0f;
    FPercentMiddle = std::min(Value, 100.0f);
}

void TKLReportColorChangerItem::Assign(const TPersistent& Source) {
    if (const auto* Scale = dynamic_cast<const TKLReportColorChangerItem*>(&Source)) {
        ColorBegin = Scale->ColorBegin;
        ColorMiddle = Scale->ColorMiddle;
        ColorEnd = Scale->ColorEnd;
        OpacityBegin = Scale->OpacityBegin;
        OpacityMiddle = Scale->OpacityMiddle;
        OpacityEnd = Scale->OpacityEnd;
        SetPercentMiddle(Scale->FPercentMiddle);
    }
    TKLReportCustomValueVisualizerBase::Assign(Source);
}

void TKLReportColorChangerItem::DefineProperties(TFiler& Filer) {
    TKLReportCustomValueVisualizerBase::DefineProperties(Filer);
    KLReportDefineLegacyIntKey(Filer, u"ColorBeginOpacity");
    KLReportDefineLegacyIntKey(Filer, u"ColorMiddleOpacity");
    KLReportDefineLegacyIntKey(Filer, u"ColorEndOpacity");
}

bool TKLReportColorChangerItem::GetColor(const Variant& Value, TColor& Color, TKLOpacity& Opacity) const {
    if (VarIsNull(Value) || VarIsNull(MaxValue) || VarIsNull(MinValue)) return false;
    const double Max = GetFloat(MaxValue), Min = GetFloat(MinValue);
    // A range without width would mean dividing by zero, so every value takes the beginning stop:
    // with both bounds at 5, a value of 9 also gives ColorBegin.
    if (std::fabs(Max - Min) <= 1e-8) {
        Color = ColorBegin;
        Opacity = OpacityBegin;
    } else {
        // Values outside the bounds are left to the clamp in DoGetColor: with bounds 0 and 200, 50
        // gives 0.25, while 300 gives 1.5 and ends up as 1.
        DoGetColor(static_cast<float>((GetFloat(Value) - Min) / (Max - Min)), Color, Opacity);
    }
    return true;
}

namespace {
// The three channels of a colour with system colours resolved.
struct TRGB {
    int R, G, B;
};
// Red sits in the low byte, so 0x7BBE63 splits into 99, 190 and 123.
TRGB ToRGB(TColor Color) {
    const TColor C = KL_ColorToRGB(Color);
    return {C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF};
}
// Rounds Second * F + First * G. Callers pass G as 1 - F, so F = 0 yields First and F = 1 yields
// Second; 99 and 255 at F = 0.25 give 74.25 + 63.75 = 138. Only the upper end is capped, so inputs
// and factors must not be negative.
int Mix(int First, int Second, float F, float G, int Cap) {
    return static_cast<int>(std::min<int64_t>(Round(double(Second) * F + double(First) * G), Cap));
}
TColor FromRGB(int R, int G, int B) {
    return R + G * 256 + B * 65536;
}
}  // namespace

void TKLReportColorChangerItem::DoGetColor(float F, TColor& Color, TKLOpacity& Opacity) const {
    // The negated test also sends a value that is not a number to 0, which a plain F < 0 would let
    // through.
    if (!(F >= 0.0f)) F = 0.0f;
    if (F > 1.0f) F = 1.0f;
    TColor C1, C2;
    TKLOpacity O1, O2;
    float f;
    if (ColorMiddle == clNone) {
        C1 = ColorBegin, O1 = OpacityBegin, C2 = ColorEnd, O2 = OpacityEnd;
        f = F;
    } else {
        const float PM = FPercentMiddle;
        // The position is rescaled to the segment it falls in. With the middle at 50, F = 0.75
        // lies halfway from middle to end (f = 0.5), and F = 0.2 lies at f = 0.4 between beginning
        // and middle.
        if (F >= 0.01 * PM) {
            C1 = ColorMiddle, O1 = OpacityMiddle, C2 = ColorEnd, O2 = OpacityEnd;
            // With the middle at 100 only F = 1 arrives here and the segment has no length; the
            // fixed 0.5 avoids the division by zero and gives an even mix of middle and end.
            f = 100.0 - PM <= 1e-8 ? 0.5f : static_cast<float>((F - 0.01 * PM) * 100.0 / (100.0 - PM));
        } else {
            C1 = ColorBegin, O1 = OpacityBegin, C2 = ColorMiddle, O2 = OpacityMiddle;
            f = PM <= 1e-8 ? 0.5f : static_cast<float>(F * 100.0 / PM);
        }
    }
    const float g = 1.0f - f;
    const TRGB A = ToRGB(C1), B = ToRGB(C2);
    Color = FromRGB(Mix(A.R, B.R, f, g, 255), Mix(A.G, B.G, f, g, 255), Mix(A.B, B.B, f, g, 255));
    Opacity = Mix(O1, O2, f, g, 100000);
}

void TKLReportColorChangerItem::DrawGradient(TCanvas& Canvas, const TRect& R, TColor BackColor,
                                             TKLGraphicInterface& GraphicInterface) const {
    TKLGraphicContext* Context = GraphicInterface.OpenContext(Canvas, false);
    // Closes the context on every way out of the function, an exception while drawing included.
    struct TCloser {
        TKLGraphicInterface& GI;
        TKLGraphicContext* Context;
        ~TCloser() { GI.CloseContext(Context, false); }
    } Closer{GraphicInterface, Context};
    const TRGB Back = ToRGB(BackColor);
    // One less than the width, so that the first column gets F = 0 and the last exactly 1. A
    // single column has Span 0 and shows the beginning of the scale.
    const int Span = R.Right - 1 - R.Left;
    for (int X = R.Left; X < R.Right; ++X) {
        const float F = Span <= 0 ? 0.0f : static_cast<float>(double(X - R.Left) / Span);
        TColor Color;
        TKLOpacity Opacity;
        DoGetColor(F, Color, Opacity);
        // The pen below is given a colour but no opacity, so translucency is blended in
        // beforehand: at opacity 25000, a channel of 200 over a back of 100 becomes 125.
        if (Opacity < 100000) {
            const float a = static_cast<float>(Opacity / 100000.0), b = 1.0f - a;
            const TRGB C = ToRGB(Color);
            // Mix weighs its second argument by the first factor: the colour by a, the back by b.
            Color = FromRGB(Mix(Back.R, C.R, a, b, 255), Mix(Back.G, C.G, a, b, 255),
                            Mix(Back.B, C.B, a, b, 255));
        }
        GraphicInterface.SetPen(Context, Color, 1, psSolid);
        GraphicInterface.Line(Context, X, R.Top, X, R.Bottom);
    }
}

void TKLReportColorChangerItem::DrawListItem(TCanvas& Canvas, const TRect& R, bool Selected,
                                             const TObject*) const {
    const TColor Back = Selected ? clHighlight : clWindow;
    Canvas.Brush.Color = Back;
    Canvas.Pen.Style = psClear;
    Canvas.FillRect(R);
    Canvas.Font.Color = Selected ? clHighlightText : clWindowText;
    TRect Box(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
    TRect TextBox = Box;
    Canvas.DrawText(Name, TextBox, tfSingleLine | tfTop | tfLeft);
    // An empty name is measured as "W", so the gradient keeps its place below a blank first line.
    // For R = (0, 0, 100, 40) and a text height of 13, the gradient box becomes (4, 17, 96, 36).
    Box.Top += Canvas.TextHeight(Name.empty() ? UnicodeString(u"W") : Name);
    Box = TRect(Box.Left + 2, Box.Top + 2, Box.Right - 2, Box.Bottom - 2);
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return;
    std::unique_ptr<TKLGraphicInterface> GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    if (GI) DrawGradient(Canvas, Box, Back, *GI);
}

// ---- TKLReportColorChangers ----------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportColorChangers, TKLReportCustomValueVisualizerCollection) {}

// The item class passed here is what makes the static_casts in Add and GetItem valid.
TKLReportColorChangers::TKLReportColorChangers(TPersistent* Owner)
    : TKLReportCustomValueVisualizerCollection(Owner, TKLReportColorChangerItem::StaticClass()) {}

TKLReportColorChangerItem* TKLReportColorChangers::Add() {
    return static_cast<TKLReportColorChangerItem*>(TCollection::Add());
}

TKLReportColorChangerItem* TKLReportColorChangers::GetItem(int Index) const {
    return static_cast<TKLReportColorChangerItem*>(TCollection::Items(Index));
}

void TKLReportColorChangers::SetItem(int Index, const TKLReportColorChangerItem& Item) {
    GetItem(Index)->Assign(Item);
}
