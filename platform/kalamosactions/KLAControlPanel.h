// KLAControlPanel.h — the control panel: the settings that the actions and dialogs of one application
// window share: the language of their texts, the units lengths are kept and shown in, the dialogs'
// zoom and font, the colour dialog, and the kind of document the actions work on.
//
// Every action and dialog works with one panel; a nil panel stands for the main panel, which always
// exists.
#pragma once
#include <functional>

#include "graphics/KLGraphics.h"
#include "kalamos/KLStyle.h"
#include "rtl/KLComponent.h"

class TBasicAction;
class TColorDialog;

// The kind of document the actions of a panel edit; actions that need what a kind cannot store
// disable themselves (a plain-text editor takes no tables or pictures).
enum TKLADocumentMode { kladmNative, kladmHTML, kladmRTF, kladmPlainText };

class TKLAControlPanel : public TComponent {
    KL_DECLARE_CLASS(TKLAControlPanel, TComponent)
public:
    explicit TKLAControlPanel(TComponent* AOwner);

    // The exact name of the current language (KLALanguages.h); "English (US)" at first.
    const UnicodeString& Language() const { return FLanguage; }
    // Switches to the language of exactly this name. False, changing nothing, for a name the registry
    // does not know.
    bool SetLanguage(const UnicodeString& Name);

    // The colour dialog that the dialogs' colour pickers share (not owned; cleared when it is freed).
    TColorDialog* ColorDialog() const { return FColorDialog; }
    void SetColorDialog(TColorDialog* Value);

    // The dialogs' zoom in percent, kept within 25..400.
    int DialogZoomPercent() const { return FDialogZoomPercent; }
    void SetDialogZoomPercent(int Value);
    // The font of the dialogs' documents (overviews, previews); the size in points.
    UnicodeString DialogFontName = u"DejaVu Sans";
    int DialogFontSize = 9;

    // The units in which actions keep the lengths they publish.
    TKLStyleUnits UnitsProgram = klstuPixels;
    // The units in which dialogs show lengths; small gaps are shown in KLA_GetFineUnits.
    TKLUnits UnitsDisplay = klunCm;

    TKLADocumentMode DocumentMode = kladmNative;
    // Whether actions may insert objects (pictures, shapes) into documents.
    bool ActionsCanInsertObjects = true;

    // Told when an action appended a style to a document's style sheet (exactly one of the two is
    // given), so that a program can show the new style.
    std::function<void(TKLAControlPanel& Panel, TBasicAction* Action, const TFontInfo* TextStyle,
                       const TParaInfo* ParaStyle)>
        OnAddStyle;
    void DoOnAddStyle(TBasicAction* Action, const TFontInfo& TextStyle);
    void DoOnAddStyle(TBasicAction* Action, const TParaInfo& ParaStyle);

    // Where the control that fired Action lies on the screen, for actions fired from a component
    // that is not a control (a menu item); the program answers through OnGetActionControlCoords.
    // Without it, or for an unknown action, the rectangle is empty.
    std::function<TRect(const TKLAControlPanel& Panel, const TBasicAction* Action)> OnGetActionControlCoords;
    TRect GetActionControlCoords(const TBasicAction* Action) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    UnicodeString FLanguage;
    TColorDialog* FColorDialog = nullptr;
    int FDialogZoomPercent = 100;
};

// The main panel: made on first use, lives until the process ends, never nil.
TKLAControlPanel& MainKLAControlPanel();
// Panel itself, or the main panel when Panel is nil.
const TKLAControlPanel& KLAPanelOrMain(const TKLAControlPanel* Panel);
TKLAControlPanel& KLAPanelOrMain(TKLAControlPanel* Panel);
