// KLKalamosDesign.h — what the rich-text library's design package offers the packages built on it:
// the general component editor and the notice of which versions of add-on libraries are installed.
#pragma once
#include <vector>

#include "ide/KLDesignIntf.h"

// The component editor the form designer uses for the rich-text library's components and for those
// of add-on libraries that register it: one verb that names the component's class.
class TKLGeneralComponentEditor : public TComponentEditor {
    KL_DECLARE_CLASS(TKLGeneralComponentEditor, TComponentEditor)
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return 1; }
    // "<class name> component"; empty for other indexes.
    UnicodeString GetVerb(int Index) const override;
};

// The products the update checker knows, in its order.
enum TKLProduct { klpKalamos, klpKalamosActions, klpReports, klpOther };

// The design-time update checker: add-on packages tell it, once, which version they install.
namespace KLUpdateChecker {
struct TInstalledVersion {
    TKLProduct Product;
    UnicodeString Version;
    bool Flag1;  // the two flags go to the checker unread here
    bool Flag2;
};
void SetInstalledVersion(TKLProduct Product, const UnicodeString& Version, bool Flag1, bool Flag2);
// The notices received, in order.
const std::vector<TInstalledVersion>& InstalledVersions();
}  // namespace KLUpdateChecker
