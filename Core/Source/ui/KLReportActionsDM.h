// KLReportActionsDM.h — TdmReportActions, a data module with one preset instance of every editor action
// of the library, each with its category, caption and image, in an action list with its image list.
//
// The design-time registration names this module as the resource of the registered actions, so that an
// action added at design time takes its category, caption, hint and image from the matching instance
// here. An application may also make the module and use its actions directly: outside design time every
// action then shows its texts in its control panel's language.
#pragma once
#include "vcl/nonvisual/KLActions.h"
#include "vcl/nonvisual/KLDataModule.h"
#include "vcl/nonvisual/KLImageList.h"

class TklrActionCellProperties;
class TklrActionConvertToReportTable;
class TklrActionCrossTab;
class TklrActionDocProperties;
class TklrActionHighlightRules;
class TklrActionInsertShape;
class TklrActionInsertTable;
class TklrActionReportWizard;
class TklrActionRowGenerationRules;

class TdmReportActions : public TDataModule {
    KL_DECLARE_CLASS(TdmReportActions, TDataModule)
public:
    // Made under a designing owner, the module keeps the design-time captions below.
    explicit TdmReportActions(TComponent* AOwner);
    ~TdmReportActions() override;

    TActionList* ActionList1 = nullptr;  // Images = ImageList1
    // Nine 16 x 16 images (index 4 is assigned to no action).
    TImageList* ImageList1 = nullptr;
    // The presets, in the list's order.
    TklrActionCellProperties* klrActionCellProperties1 = nullptr;              // "Quillon", image 0
    TklrActionConvertToReportTable* klrActionConvertToReportTable1 = nullptr;  // "Quillon", image 1
    TklrActionCrossTab* klrActionCrossTab1 = nullptr;                          // "Quillon", image 2
    TklrActionDocProperties* klrActionDocProperties1 = nullptr;                // "Quillon", image 3
    TklrActionHighlightRules* klrActionHighlightRules1 = nullptr;              // "Quillon", no image
    TklrActionInsertShape* klrActionInsertShape1 = nullptr;                    // "KLE Insert", image 7
    TklrActionInsertTable* klrActionInsertTable1 = nullptr;                    // "Quillon", image 5
    TklrActionReportWizard* klrActionReportWizard1 = nullptr;                  // "Quillon", image 8
    TklrActionRowGenerationRules* klrActionRowGenerationRules1 = nullptr;      // "Quillon", image 6
};

// The module made last and not yet freed; nullptr when there is none.
extern TdmReportActions* dmReportActions;

// Draws the module's images (indexes 0 to 8) into List.
void KLDrawReportActionImages(TImageList& List);
