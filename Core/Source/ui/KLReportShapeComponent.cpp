/*
 * Implements a control that paints one shape, and the settings object that repaints it. The
 * published properties go through setters that end in Store, which invalidates the control only
 * when a value really changes; the shape settings reach the same repaint through PropChanged.
 * Paint then works from the outside in: margin, optional centred square, background, padding, and
 * finally the shape, all on one rectangle that it narrows as it goes. The drawing interface and
 * its context live for a single Paint call.
 */
#include "KLReportShapeComponent.h"

#include "graphics/KLGraphicInterface.h"

KL_IMPLEMENT_CLASS(TKLControlShapeProperties, TKLReportShapeProperties) {}

void TKLControlShapeProperties::PropChanged() {
    if (FOwner) FOwner->Invalidate();
}

KL_IMPLEMENT_CLASS(TKLShape, TGraphicControl) {
    P.Object("ShapeProperties", [](TKLShape& S) -> TKLReportShapeProperties& { return S.ShapeProperties(); });
    // Each default below repeats the field's initializer in the class, so change the two together;
    // otherwise a freshly made control would differ from its declared defaults.
    P.Prop("Color", &TKLShape::Color, &TKLShape::SetShapeColor).Default(0xC68E63);
    P.Prop("StartColor", &TKLShape::StartColor, &TKLShape::SetStartColor).Default(clWhite);
    P.Prop("LineColor", &TKLShape::LineColor, &TKLShape::SetLineColor).Default(clBlack);
    P.Prop("LineWidth", &TKLShape::LineWidth, &TKLShape::SetLineWidth).Default(1);
    P.Prop("LineUsesFillColor", &TKLShape::LineUsesFillColor, &TKLShape::SetLineUsesFillColor).Default(false);
    P.Prop("GradientType", &TKLShape::GradientType, &TKLShape::SetGradientType)
        .Names({"klgtNone", "klgtVertical", "klgtHorizontal"})
        .Default(klgtNone);
    P.Prop("EqualSides", &TKLShape::EqualSides, &TKLShape::SetEqualSides).Default(true);
    P.Prop("BackgroundColor", &TKLShape::BackgroundColor, &TKLShape::SetBackgroundColor).Default(clNone);
    P.Prop("BackgroundOpacity", &TKLShape::BackgroundOpacity, &TKLShape::SetBackgroundOpacity)
        .Default(100000);
    P.Prop("Opacity", &TKLShape::Opacity, &TKLShape::SetOpacity).Default(100000);
    P.Prop("Margin", &TKLShape::Margin, &TKLShape::SetMargin).Default(0);
    P.Prop("Padding", &TKLShape::Padding, &TKLShape::SetPadding).Default(0);
}

TKLShape::TKLShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FShapeProperties(std::make_unique<TKLControlShapeProperties>(this)) {
    // Only the size is replaced; the position stays as the base constructor left it.
    SetBounds(Left(), Top(), 65, 65);
}

TKLShape::~TKLShape() = default;

void TKLShape::SetShapeProperties(const TKLReportShapeProperties& Value) {
    FShapeProperties->Assign(Value);
}

// Compares before it stores, so assigning the current value costs no repaint. A new property that
// affects the drawing should go through here as well.
template <class V>
void TKLShape::Store(V& Field, V Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
}

void TKLShape::SetShapeColor(TColor Value) {
    Store(FColor, Value);
}
void TKLShape::SetStartColor(TColor Value) {
    Store(FStartColor, Value);
}
void TKLShape::SetLineColor(TColor Value) {
    Store(FLineColor, Value);
}
void TKLShape::SetLineWidth(int Value) {
    Store(FLineWidth, Value);
}
void TKLShape::SetLineUsesFillColor(bool Value) {
    Store(FLineUsesFillColor, Value);
}
void TKLShape::SetGradientType(TKLGradientType Value) {
    Store(FGradientType, Value);
}
void TKLShape::SetEqualSides(bool Value) {
    Store(FEqualSides, Value);
}
void TKLShape::SetBackgroundColor(TColor Value) {
    Store(FBackgroundColor, Value);
}
void TKLShape::SetBackgroundOpacity(TKLOpacity Value) {
    Store(FBackgroundOpacity, Value);
}
void TKLShape::SetOpacity(TKLOpacity Value) {
    Store(FOpacity, Value);
}
void TKLShape::SetMargin(int Value) {
    Store(FMargin, Value);
}
void TKLShape::SetPadding(int Value) {
    Store(FPadding, Value);
}

std::unique_ptr<TKLGraphicInterface> TKLShape::CreateGraphicInterface() const {
    return KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
}

namespace {
// R shrunk by D on every side (D may be negative); the result may be empty.
TRect Shrunk(const TRect& R, int D) {
    // The sum is made in 64 bits and clamped, because margins are not limited: with a right edge
    // of 65 and D = -2147483648 the result would be 2147483713, which becomes 2147483647 instead
    // of wrapping to a negative edge.
    auto Edge = [](int64_t V) { return static_cast<int>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
    return TRect(Edge(int64_t(R.Left) + D), Edge(int64_t(R.Top) + D), Edge(int64_t(R.Right) - D),
                 Edge(int64_t(R.Bottom) - D));
}
}  // namespace

void TKLShape::Paint(TCanvas& Canvas) {
    // The canvas is the control's size in device pixels.
    TRect R = Shrunk(TRect(0, 0, Canvas.Width(), Canvas.Height()), FMargin);
    if (R.IsEmpty()) return;
    // The longer side is cut to the shorter one and centred. An area 65 wide and 41 high gives
    // Left = 0 + 24 / 2 = 12 and Right = 12 + 41 = 53.
    if (FEqualSides) {
        const int64_t W = R.Width(), H = R.Height();
        if (H < W) {
            R.Left = KLRRnd(R.Left + (W - H) / 2.0);
            // Right is counted from the rounded Left, so the area stays exactly square when the
            // difference is odd.
            R.Right = static_cast<int>(R.Left + H);
        } else {
            R.Top = KLRRnd(R.Top + (H - W) / 2.0);
            R.Bottom = static_cast<int>(R.Top + W);
        }
    }
    std::unique_ptr<TKLGraphicInterface> GI = CreateGraphicInterface();
    TKLGraphicContext* Context = GI->OpenContext(Canvas, true);
    // Closes the context on every way out, the early return for an empty padded area included. It
    // is declared after GI, so it runs while the interface still exists.
    struct TClose {
        TKLGraphicInterface& GI;
        TKLGraphicContext* Context;
        ~TClose() { GI.CloseContext(Context, true); }
    } Close{*GI, Context};

    // The background fills the area inside the margin, before the padding is taken off. Smoothing
    // is off for crisp edges and must be on again for the shape.
    if (FBackgroundColor != clNone && FBackgroundOpacity > 0) {
        GI->SetPen(Context, clNone, 0, psClear);
        GI->SetFill(Context, FBackgroundColor, GetPhysicalOpacity(FBackgroundOpacity));
        GI->SetEdgeSmoothing(Context, false);
        GI->Rectangle(Context, R);
        GI->SetEdgeSmoothing(Context, true);
    }
    R = Shrunk(R, FPadding);
    if (R.IsEmpty()) return;

    TColor Outline = FLineColor;
    // On a flat fill, an outline in the very same colour would not show, so its luminance is
    // changed; a gradient reaches FColor only at one end and uses it as it is.
    if (FLineUsesFillColor && FColor != clNone)
        Outline = FGradientType != klgtNone ? FColor : KL_ChangeColorLuminance(FColor, 0.5);
    // LineColor decides whether there is an outline even when its colour comes from the fill:
    // clNone suppresses it in both cases.
    const bool Stroke = FLineColor != clNone && FLineWidth > 0;
    GI->SetPen(Context, Outline, FLineWidth, Stroke ? psSolid : psClear);
    const int Alpha = GetPhysicalOpacity(FOpacity);
    GI->SetFill(Context, FColor, Alpha);
    // Set after the flat fill, which stays in force for klgtNone. Both ends get the same opacity,
    // so only the colour varies.
    if (FGradientType == klgtVertical || FGradientType == klgtHorizontal)
        GI->SetGradientFill(Context, R.Left, R.Top, R.Right, R.Bottom, FStartColor, FColor,
                            FGradientType == klgtVertical, Alpha, Alpha);
    DrawShape(GI.get(), Context, FShapeProperties->Shape(), R, FShapeProperties->MiddlePercent(),
              FShapeProperties->PointCount(), FShapeProperties->StartAngle());
}
