// KLReportReg.h — the library's design package: what it registers with the development environment (its
// components on palette pages, its actions in categories, component editors) and the palette pictures.
//
// QuillonDesign_Load is what the environment does when it loads the package: the package's start-up,
// then Register once. QuillonDesign_Unload takes the package away with its registrations.
#pragma once
#include <cstdint>
#include <vector>

#include "ide/KLDesignIntf.h"

class TStrings;

// The palette page names.
extern const char16_t* const _QuillonPropertyPageName;      // "Quillon"
extern const char16_t* const _QuillonPropertyDataPageName;  // "Quillon Data"

// The registration procedure the environment calls once after loading the package.
void Register();

// A base of property editors whose values come from a list: a sorted drop-down list, also offered when
// several components are selected. Nothing registers it; a descendant fills the list.
class TKLReportStringProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override;
    // Hands every line that GetValueList gives to Proc, first to last.
    void GetValues(const std::function<void(const UnicodeString& Value)>& Proc) override;
    // Fills List with the values to offer; the base raises EAbstractError.
    virtual void GetValueList(TStrings& List);
};

// The package's bitmap resources by name: the palette pictures TKLREPORTGENERATOR, TKLSHAPE,
// TKLREPORTDATAPROVIDER, TKLREPORTDBDATAPROVIDER and TKLREPORTBINDSOURCEDATAPROVIDER at 24 x 24, and
// the same names with "16" at 16 x 16, as 8-bit BMP files with a 256-colour palette whose bottom-left
// pixel is the transparent colour. nullptr for another name.
const std::vector<uint8_t>* KLReportRegResource(const UnicodeString& Name);

// The package's start-up (the first time only: tells the update checker which version is installed)
// and shut-down (counts back).
void InitializeKLReportReg();
void FinalizeKLReportReg();

// The package's name in the environment.
extern const char16_t* const QuillonDesignPackageName;  // "QuillonDesign"
// Loads the package into DesignRegistry(): start-up, then Register. Raises what the registry raises.
void QuillonDesign_Load();
void QuillonDesign_Unload();
