// KLAControlPanel.h — the control panel: the settings that the actions and dialogs of one application
// window share, starting with the language of their texts.
//
// Every action and dialog works with one panel; a nil panel stands for the main panel, which always
// exists.
#pragma once
#include "rtl/KLComponent.h"

class TKLAControlPanel : public TComponent {
    KL_DECLARE_CLASS(TKLAControlPanel, TComponent)
public:
    explicit TKLAControlPanel(TComponent* AOwner);

    // The exact name of the current language (KLALanguages.h); "English (US)" at first.
    const UnicodeString& Language() const { return FLanguage; }
    // Switches to the language of exactly this name. False, changing nothing, for a name the registry
    // does not know.
    bool SetLanguage(const UnicodeString& Name);

private:
    UnicodeString FLanguage;
};

// The main panel: made on first use, lives until the process ends, never nil.
TKLAControlPanel& MainKLAControlPanel();
// Panel itself, or the main panel when Panel is nil.
const TKLAControlPanel& KLAPanelOrMain(const TKLAControlPanel* Panel);
