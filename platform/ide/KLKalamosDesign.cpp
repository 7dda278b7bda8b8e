// KLKalamosDesign.cpp — the general component editor and the update checker's notices.
#include "ide/KLKalamosDesign.h"

// Supplies the caption of the editor's single verb and keeps one process-wide list of version
// notices, appended to by each report and handed to readers by reference.
KL_IMPLEMENT_CLASS(TKLGeneralComponentEditor, TComponentEditor) {}

UnicodeString TKLGeneralComponentEditor::GetVerb(int Index) const {
    return Index == 0 ? Component().ClassName() + u" component" : UnicodeString();
}

namespace KLUpdateChecker {
namespace {
// Built on first use, so a report made during static initialization already finds a list.
std::vector<TInstalledVersion>& Versions() {
    static std::vector<TInstalledVersion> List;
    return List;
}
}  // namespace

void SetInstalledVersion(TKLProduct Product, const UnicodeString& Version, bool Flag1, bool Flag2) {
    Versions().push_back({Product, Version, Flag1, Flag2});
}

const std::vector<TInstalledVersion>& InstalledVersions() {
    return Versions();
}
}  // namespace KLUpdateChecker
