/*
 * Stores a window's shared settings and resolves a null panel to the main one. Setters check or
 * clamp a value before it reaches its field, and the colour dialog is held together with a free
 * notification that clears the pointer later. The event wrappers do nothing, or answer an empty
 * rectangle, while no handler is set.
 */
#include "KLAControlPanel.h"

#include <algorithm>
#include <memory>

#include "KLALanguages.h"
#include "vcl/nonvisual/KLDialogs.h"

KL_IMPLEMENT_CLASS(TKLAControlPanel, TComponent) {}

TKLAControlPanel::TKLAControlPanel(TComponent* AOwner) : TComponent(AOwner), FLanguage(KLADefaultLanguage) {}

bool TKLAControlPanel::SetLanguage(const UnicodeString& Name) {
    if (KLA_FindLanguage(Name) < 0) return false;
    FLanguage = Name;
    return true;
}

// Withdraws the notification from the old dialog before asking the new one for it; setting the
// dialog already held leaves its registration alone.
void TKLAControlPanel::SetColorDialog(TColorDialog* Value) {
    if (Value == FColorDialog) return;
    if (FColorDialog) FColorDialog->RemoveFreeNotification(this);
    FColorDialog = Value;
    if (FColorDialog) FColorDialog->FreeNotification(this);
}

// A request for 10 is kept as 25, one for 1000 as 400.
void TKLAControlPanel::SetDialogZoomPercent(int Value) {
    FDialogZoomPercent = std::clamp(Value, 25, 400);
}

void TKLAControlPanel::DoOnAddStyle(TBasicAction* Action, const TFontInfo& TextStyle) {
    if (OnAddStyle) OnAddStyle(*this, Action, &TextStyle, nullptr);
}

void TKLAControlPanel::DoOnAddStyle(TBasicAction* Action, const TParaInfo& ParaStyle) {
    if (OnAddStyle) OnAddStyle(*this, Action, nullptr, &ParaStyle);
}

TRect TKLAControlPanel::GetActionControlCoords(const TBasicAction* Action) const {
    return OnGetActionControlCoords ? OnGetActionControlCoords(*this, Action) : TRect();
}

// Without this reset FColorDialog would dangle once the dialog is freed elsewhere.
void TKLAControlPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FColorDialog) FColorDialog = nullptr;
}

TKLAControlPanel& MainKLAControlPanel() {
    // Made on first use rather than at load, so that nothing runs in a static constructor.
    static const std::unique_ptr<TKLAControlPanel> Main = std::make_unique<TKLAControlPanel>(nullptr);
    return *Main;
}

const TKLAControlPanel& KLAPanelOrMain(const TKLAControlPanel* Panel) {
    return Panel ? *Panel : MainKLAControlPanel();
}

TKLAControlPanel& KLAPanelOrMain(TKLAControlPanel* Panel) {
    return Panel ? *Panel : MainKLAControlPanel();
}
