// KLABase.h — TfrmKLBase, the base of the actions library's dialogs and of the system's dialogs.
//
// A dialog is made with CreateForm<T>(Owner, ControlPanel, UseThemes): the constructor makes the
// window, CreateControls makes the controls (with their positions at 100 % zoom and 96 pixels per
// inch), and FormCreate then, in order: localizes (Localize), zooms by the dialog zoom percent
// (ApplyZoomPercent), sizes the form to GetMyClientSize when that answers true, and runs OnCreate.
// A derived dialog overrides these hooks; DoFormResize runs after every change of its size.
//
// Every open dialog is localized again when its panel's language changes (KLALanguageChanged).
#pragma once
#include "kalamosactions/KLAControlPanel.h"
#include "kalamosactions/ui/KLAControlUtils.h"
#include "vcl/KLForms.h"

class TColorDialog;

// The zoom of the dialogs of a panel (nil: the main panel), in percent (100 by default).
int KLAGetDialogZoomPercent(const TKLAControlPanel* Panel);
// Sets the main panel's dialog zoom (clamped to 25..400).
void KLASetDialogZoomPercent(int Percent);

class TfrmKLBase : public TForm {
    KL_DECLARE_CLASS(TfrmKLBase, TForm)
public:
    TfrmKLBase(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes);
    ~TfrmKLBase() override;

    // The panel given at creation (nullptr: the main panel), and the panel to use (never nullptr).
    TKLAControlPanel* ControlPanel() const { return FControlPanel; }
    TKLAControlPanel& GetControlPanel() const;
    bool UseThemes() const { return FUseThemes; }
    int ZoomPercent() const { return KLAGetDialogZoomPercent(FControlPanel); }
    // 96 x the screen's device pixel ratio.
    int GetCurrentPPI() const { return PixelsPerInch(); }

    void FormCreate() override;
    // Sets the texts in the panel's language. The base sets nothing.
    virtual void Localize() {}
    // Scales the dialog by ZoomPercent (anchors kept).
    virtual void ApplyZoomPercent();
    // The client size the dialog wants; false keeps the present one.
    virtual bool GetMyClientSize(int& /*Width*/, int& /*Height*/) { return false; }
    // Sizes the form to GetMyClientSize (when it answers true).
    virtual void AdjustFormSize();
    // Hands the program's shared colour dialog to the dialog's colour pickers (nil: none); the base
    // has no pickers.
    virtual void SetColorDialog(TColorDialog* /*Dialog*/) {}
    // After OK: lets a dialog that offers "use as defaults" pass its values on to the components of
    // Owner that insert new objects. The base passes nothing.
    virtual void ApplyDefaults(TComponent* /*Owner*/) {}
    // Runs after every change of the form's size; the base does nothing.
    virtual void DoFormResize() {}

    // Places the OK, Cancel and (when shown) Help buttons in a row at Top, left to right, separated by
    // Gap, the last one's right edge at Right.
    void SetOKCancelHelpButtonsPositions(int Top, int Right, int Gap);
    // Prepares a spin edit for a length in the panel's display units (FineUnits: its fine units,
    // KLA_GetFineUnits), from 0 when NonNegative (UpdateLengthSpinEditForUnits).
    void UpdateLengthSpinEdit(TControl* SpinEdit, bool FineUnits, bool NonNegative) const;
    // Makes the dialog's OK button (the default, closing with mrOk) and Cancel button (Escape, closing
    // with mrCancel), anchored to the bottom right; place them with SetOKCancelHelpButtonsPositions.
    void MakeOkCancelButtons(TButton*& Ok, TButton*& Cancel);
    // The Help button of the dialog, when it has one (SetOKCancelHelpButtonsPositions places it).
    TButton* HelpButton = nullptr;

private:
    TKLAControlPanel* FControlPanel;
    bool FUseThemes;
};

// Localizes again every open dialog and every action (see KLAActions.h) of Panel (nullptr: the main
// panel), after its language changed.
void KLALanguageChanged(const TKLAControlPanel* Panel);
