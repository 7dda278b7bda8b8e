// KLDialogs.h — TColorDialog: the colour chooser a program shares among its forms, as a component.
//
// It holds no window: it keeps the colour and opacity last chosen, so that every control that asks
// the user for a colour through it starts from that choice. The forms layer shows the chooser
// (KLExecuteColorDialog in vcl/KLColorCombo.h).
#pragma once
#include "graphics/KLColors.h"
#include "rtl/KLComponent.h"

class TColorDialog : public TComponent {
    KL_DECLARE_CLASS(TColorDialog, TComponent)
public:
    explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

    TColor Color = clBlack;
    TKLOpacity Opacity = 100000;
};
