// KLReportShapeComponent.h — TKLShape, a control that shows one of the library's shapes on a form,
// with a flat or gradient fill, an outline, a margin, a padding, a background and opacities.
//
// The control paints through the shape renderer (KLReportShapes) and measures everything in pixels of
// the control. Every change of a property (its shape settings included) repaints it; setting a value it
// already has does not. Its properties are published, so forms store it in component streams.
#pragma once
#include <memory>

#include "KLReportShapes.h"
#include "KLReportTypes.h"
#include "vcl/KLControls.h"

class TKLGraphicInterface;

// The shape settings of a TKLShape: every change repaints the control.
class TKLControlShapeProperties : public TKLReportShapeProperties {
    KL_DECLARE_CLASS(TKLControlShapeProperties, TKLReportShapeProperties)
public:
    // Owner is the control to repaint (not owned).
    explicit TKLControlShapeProperties(TGraphicControl* Owner) : FOwner(Owner) {}

protected:
    void PropChanged() override;

private:
    TGraphicControl* FOwner;
};

class TKLShape : public TGraphicControl {
    KL_DECLARE_CLASS(TKLShape, TGraphicControl)
public:
    // 65 x 65, a circle filled with $C68E63 and outlined in black, one pixel wide, without background.
    explicit TKLShape(TComponent* AOwner);
    ~TKLShape() override;

    TKLReportShapeProperties& ShapeProperties() const { return *FShapeProperties; }
    // Copies Value's settings (each changed one repaints).
    void SetShapeProperties(const TKLReportShapeProperties& Value);

    TColor Color() const { return FColor; }  // the fill; with a gradient, the colour at its end
    TColor StartColor() const { return FStartColor; }
    TColor LineColor() const { return FLineColor; }  // clNone: no outline
    int LineWidth() const { return FLineWidth; }     // 0 or less: no outline
    bool LineUsesFillColor() const { return FLineUsesFillColor; }
    TKLGradientType GradientType() const { return FGradientType; }
    bool EqualSides() const { return FEqualSides; }              // draw into the largest centred square
    TColor BackgroundColor() const { return FBackgroundColor; }  // clNone: none
    TKLOpacity BackgroundOpacity() const { return FBackgroundOpacity; }
    TKLOpacity Opacity() const { return FOpacity; }
    int Margin() const { return FMargin; }    // outside the background
    int Padding() const { return FPadding; }  // between the background's edge and the shape
    // No value is limited: negative margins and paddings enlarge the drawing area, and opacities go
    // to the opacity conversion as they are.
    void SetShapeColor(TColor Value);
    void SetStartColor(TColor Value);
    void SetLineColor(TColor Value);
    void SetLineWidth(int Value);
    void SetLineUsesFillColor(bool Value);
    void SetGradientType(TKLGradientType Value);
    void SetEqualSides(bool Value);
    void SetBackgroundColor(TColor Value);
    void SetBackgroundOpacity(TKLOpacity Value);
    void SetOpacity(TKLOpacity Value);
    void SetMargin(int Value);
    void SetPadding(int Value);

    // A new drawing graphic interface; the caller frees it.
    std::unique_ptr<TKLGraphicInterface> CreateGraphicInterface() const;

protected:
    void Paint(TCanvas& Canvas) override;

private:
    template <class V>
    void Store(V& Field, V Value);

    std::unique_ptr<TKLControlShapeProperties> FShapeProperties;
    TColor FLineColor = clBlack;
    TColor FColor = 0xC68E63;
    int FLineWidth = 1;
    bool FLineUsesFillColor = false;
    TColor FStartColor = clWhite;
    TKLGradientType FGradientType = klgtNone;
    bool FEqualSides = true;
    int FMargin = 0;
    int FPadding = 0;
    TColor FBackgroundColor = clNone;
    TKLOpacity FBackgroundOpacity = 100000;
    TKLOpacity FOpacity = 100000;
};
