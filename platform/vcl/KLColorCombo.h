// KLColorCombo.h — TKLColorCombo: a drop-down list of colour swatches with a "more colours" entry that
// opens a colour dialog, and optionally an automatic colour entry.
//
// ChosenColor and ChosenOpacity set in code change the shown colour silently; OnColorChange fires only
// when the user chooses a colour (a swatch, or a colour from the dialog).
#pragma once
#include <functional>

#include "vcl/KLControls.h"

class QComboBox;
class TColorDialog;

// Asks the user for a colour, starting from Color and Opacity; false when cancelled. The default shows
// a colour dialog with an alpha channel; tests install a scripted one.
using TKLColorDialogHook = std::function<bool(TColor& Color, TKLOpacity& Opacity)>;
TKLColorDialogHook KLSetColorDialogHook(TKLColorDialogHook Hook);
bool KLExecuteColorDialog(TColor& Color, TKLOpacity& Opacity);
// Asks through Dialog, starting from its colour; on OK the dialog keeps the choice.
bool KLExecuteColorDialog(TColorDialog& Dialog);

class TKLColorCombo : public TWinControl {
    KL_DECLARE_CLASS(TKLColorCombo, TWinControl)
public:
    explicit TKLColorCombo(TComponent* AOwner);

    TColor ChosenColor() const { return FColor; }
    void SetChosenColor(TColor Value);
    TKLOpacity ChosenOpacity() const { return FOpacity; }
    void SetChosenOpacity(TKLOpacity Value);
    // The first entry stands for AutoColor, captioned DefaultCaption.
    void SetAutoColorEntry(bool Show, TColor AutoColor, const UnicodeString& DefaultCaption);
    // The entry that opens the dialog.
    UnicodeString MoreColorsCaption = u"More colors...";
    void SetMoreColorsCaption(const UnicodeString& Value);

    // The colour dialog "more colours" asks through (not owned; cleared when it is freed): it starts
    // from the picker's colour and keeps the choice. Without one the chooser is asked directly.
    TColorDialog* ColorDialog() const { return FColorDialog; }
    void SetColorDialog(TColorDialog* Value);

    TNotifyEvent OnColorChange;

    // The entries in order: their colours (the dialog entry is clNone and last).
    int EntryCount() const;
    int EntryOf(TColor Color) const;  // -1 when the colour has no swatch
    int MoreColorsEntry() const { return EntryCount() - 1; }
    QComboBox* Combo() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Rebuild();
    void Show();
    void UserChose(int Index);

    TColorDialog* FColorDialog = nullptr;
    TColor FColor = clBlack;
    TKLOpacity FOpacity = 100000;
    bool FShowAuto = false;
    TColor FAutoColor = clNone;
    UnicodeString FDefaultCaption = u"Default";
};
