// KLAItemProperties.h — the base of the dialogs that edit one kind of document item, and the registry
// that finds the dialog for an item.
#pragma once
#include <functional>
#include <memory>

#include "kalamosactions/ui/KLABase.h"

class TCustomKalamosEdit;
class TCustomKLItemInfo;

class TfrmKLCustomItemProperties : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLCustomItemProperties, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;
    // Reads the editor's current item into the dialog; false when the dialog cannot edit it.
    virtual bool SetItem(TCustomKalamosEdit& /*Editor*/) { return false; }
    // Writes the dialog's values to the editor's current item (as undoable changes).
    virtual void GetItem(TCustomKalamosEdit& /*Editor*/) {}
};

using TKLItemPropertiesFormFactory = std::function<std::unique_ptr<TfrmKLCustomItemProperties>(
    TComponent* Owner, TKLAControlPanel* Panel, bool UseThemes)>;

// Registers the dialog class for items of ItemClass (and its descendants without a dialog of their
// own); a second registration for the class replaces the first.
void RegisterItemPropertiesForm(TClass ItemClass, TClass FormClass, TKLItemPropertiesFormFactory Factory);
template <class F>
void RegisterItemPropertiesForm(TClass ItemClass) {
    RegisterItemPropertiesForm(
        ItemClass, F::StaticClass(), [](TComponent* Owner, TKLAControlPanel* Panel, bool Themes) {
            return std::unique_ptr<TfrmKLCustomItemProperties>(CreateForm<F>(Owner, Panel, Themes));
        });
}
void UnRegisterItemPropertiesForm(TClass ItemClass);
// The dialog class for Item: that of the nearest registered ancestor class; nullptr when none.
TClass FindItemPropertiesForm(const TCustomKLItemInfo& Item);
// Makes the dialog for Item, nullptr when none is registered.
std::unique_ptr<TfrmKLCustomItemProperties> CreateItemPropertiesForm(const TCustomKLItemInfo& Item,
                                                                     TComponent* Owner,
                                                                     TKLAControlPanel* Panel, bool UseThemes);

// Opens the registered dialog for the current item of Editor: made with Owner, the editor's panel and
// themes flag; given the panel's colour dialog; loaded (SetItem); on OK written back to the item
// (GetItem) and its defaults passed to DefaultsOwner's components (ApplyDefaults). False, showing
// nothing, when there is no current item, no dialog is registered for it, or the dialog cannot edit
// it; false also when the user cancels.
bool KLAShowItemProperties(TCustomKalamosEdit& Editor, TComponent* Owner, TKLAControlPanel* Panel,
                           bool UseThemes, TComponent* DefaultsOwner);
