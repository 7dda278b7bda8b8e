// KLReportReg.cpp — the registration procedure, the string property editor base and the package's life.
#include "KLReportReg.h"

#include "KLReportActions.h"
#include "KLReportActionsDM.h"
#include "KLReportBindSourceDataProvider.h"
#include "KLReportDBDataProvider.h"
#include "KLReportGenerator.h"
#include "KLReportShapeAction.h"
#include "KLReportShapeComponent.h"
#include "ide/KLKalamosDesign.h"
#include "rtl/KLStringList.h"

// Loads and unloads the design package and fills the environment's registry with its components,
// actions and editors. QuillonDesign_Load counts a start, then passes Register and the picture
// lookup to the registry as callbacks; QuillonDesign_Unload undoes this in reverse order.
// StartCount is the state behind both, so each unload should pair with one load.
const char16_t* const _QuillonPropertyPageName = u"Quillon";
const char16_t* const _QuillonPropertyDataPageName = u"Quillon Data";
const char16_t* const QuillonDesignPackageName = u"QuillonDesign";

void Register() {
    // Groups these classes and their descendants with TControl, the framework group in which the
    // environment offers them.
    GroupDescendentsWith(TCustomKLReportGenerator::StaticClass(), TControl::StaticClass());
    GroupDescendentsWith(TKLShape::StaticClass(), TControl::StaticClass());
    GroupDescendentsWith(TKLReportDataProvider::StaticClass(), TControl::StaticClass());
    RegisterComponents(_QuillonPropertyPageName, {TKLReportGenerator::StaticClass()});
    RegisterComponents(u"Kalamos Misc", {TKLShape::StaticClass()});
    RegisterComponents(_QuillonPropertyDataPageName, {TKLReportBindSourceDataProvider::StaticClass(),
                                                      TKLReportDBDataProvider::StaticClass()});
    RegisterActions(u"KLE Insert", {TklrActionInsertShape::StaticClass()}, TdmReportActions::StaticClass());
    RegisterActions(
        u"Quillon",
        {TklrActionInsertTable::StaticClass(), TklrActionReportWizard::StaticClass(),
         TklrActionConvertToReportTable::StaticClass(), TklrActionRowGenerationRules::StaticClass(),
         TklrActionCrossTab::StaticClass(), TklrActionCellProperties::StaticClass(),
         TklrActionDocProperties::StaticClass(), TklrActionHighlightRules::StaticClass()},
        TdmReportActions::StaticClass());
    RegisterComponentEditor<TKLGeneralComponentEditor>(TKLReportGenerator::StaticClass());
    RegisterComponentEditor<TKLGeneralComponentEditor>(TKLShape::StaticClass());
    // An editor registered for a class also serves its descendants, so this entry on the base
    // reaches providers derived from it.
    RegisterComponentEditor<TKLGeneralComponentEditor>(TKLReportDataProvider::StaticClass());
}

// ---- the string property editor base -------------------------------------------------------------

TPropertyAttributes TKLReportStringProperty::GetAttributes() {
    return paValueList | paMultiSelect | paSortList;
}

// The list is filled completely before the first call of Proc, so when GetValueList raises, Proc
// has received nothing.
void TKLReportStringProperty::GetValues(const std::function<void(const UnicodeString& Value)>& Proc) {
    TStringList List;  // freed on every path
    GetValueList(List);
    for (int I = 0; I < List.Count(); ++I) Proc(List.Strings(I));
}

void TKLReportStringProperty::GetValueList(TStrings& /*List*/) {
    throw EAbstractError(u"Abstract error");
}

// ---- the package ----------------------------------------------------------------------------------

namespace {
int StartCount = 0;
}

void InitializeKLReportReg() {
    // Only the step from 0 to 1 reports the version: two starts in a row report once, while start,
    // shut-down, start reports twice.
    if (StartCount++ == 0) KLUpdateChecker::SetInstalledVersion(TKLProduct(2), u"6.1.2", false, false);
}

void FinalizeKLReportReg() {
    // The guard keeps a surplus shut-down from taking the count to -1, after which the next start
    // would not report the version.
    if (StartCount > 0) --StartCount;
}

void QuillonDesign_Load() {
    InitializeKLReportReg();
    DesignRegistry().LoadPackage(QuillonDesignPackageName, KLReportRegResource, Register);
}

void QuillonDesign_Unload() {
    DesignRegistry().UnloadPackage(QuillonDesignPackageName);
    FinalizeKLReportReg();
}
