#include "KLAControlPanel.h"

#include <memory>

#include "KLALanguages.h"

KL_IMPLEMENT_CLASS(TKLAControlPanel, TComponent) {}

TKLAControlPanel::TKLAControlPanel(TComponent* AOwner) : TComponent(AOwner), FLanguage(KLADefaultLanguage) {}

bool TKLAControlPanel::SetLanguage(const UnicodeString& Name) {
    if (KLA_FindLanguage(Name) < 0) return false;
    FLanguage = Name;
    return true;
}

TKLAControlPanel& MainKLAControlPanel() {
    // Made on first use rather than at load, so that nothing runs in a static constructor.
    static const std::unique_ptr<TKLAControlPanel> Main = std::make_unique<TKLAControlPanel>(nullptr);
    return *Main;
}

const TKLAControlPanel& KLAPanelOrMain(const TKLAControlPanel* Panel) {
    return Panel ? *Panel : MainKLAControlPanel();
}
