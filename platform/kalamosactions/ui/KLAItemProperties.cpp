/*
 * Maps item classes to the dialogs that edit them and runs such a dialog for the editor's current
 * item. Registrations live in one shared list, which Find searches for both the class query and
 * the creation. KLAShowItemProperties builds the dialog, loads it, shows it and writes back only
 * after OK.
 */
#include "kalamosactions/ui/KLAItemProperties.h"

#include <vector>

#include "kalamos/KLEdit.h"
#include "kalamos/KLItem.h"

KL_IMPLEMENT_CLASS(TfrmKLCustomItemProperties, TfrmKLBase) {}

namespace {
struct TRegistration {
    TClass ItemClass;
    TClass FormClass;
    TKLItemPropertiesFormFactory Factory;
};
// A local static is built on first use, so registering during static initialization works in
// whatever order the units start.
std::vector<TRegistration>& Registry() {
    static std::vector<TRegistration> List;
    return List;
}
// Climbs from the item's class to its ancestors, so the nearest registration wins. The pointer
// refers into the list and must not be kept across a registration or removal.
const TRegistration* Find(TClass ItemClass) {
    for (TClass C = ItemClass; C; C = C->Parent)
        for (const TRegistration& R : Registry())
            if (R.ItemClass == C) return &R;
    return nullptr;
}
}  // namespace

void RegisterItemPropertiesForm(TClass ItemClass, TClass FormClass, TKLItemPropertiesFormFactory Factory) {
    // Removing the old entry first keeps at most one per class.
    UnRegisterItemPropertiesForm(ItemClass);
    Registry().push_back({ItemClass, FormClass, std::move(Factory)});
}

void UnRegisterItemPropertiesForm(TClass ItemClass) {
    std::erase_if(Registry(), [ItemClass](const TRegistration& R) { return R.ItemClass == ItemClass; });
}

TClass FindItemPropertiesForm(const TCustomKLItemInfo& Item) {
    const TRegistration* R = Find(Item.ClassType());
    return R ? R->FormClass : nullptr;
}

std::unique_ptr<TfrmKLCustomItemProperties> CreateItemPropertiesForm(const TCustomKLItemInfo& Item,
                                                                     TComponent* Owner,
                                                                     TKLAControlPanel* Panel,
                                                                     bool UseThemes) {
    const TRegistration* R = Find(Item.ClassType());
    return R && R->Factory ? R->Factory(Owner, Panel, UseThemes) : nullptr;
}

bool KLAShowItemProperties(TCustomKalamosEdit& Editor, TComponent* Owner, TKLAControlPanel* Panel,
                           bool UseThemes, TComponent* DefaultsOwner) {
    const TCustomKLItemInfo* Item = Editor.GetCurrentItem();
    if (!Item) return false;
    std::unique_ptr<TfrmKLCustomItemProperties> Form =
        CreateItemPropertiesForm(*Item, Owner, Panel, UseThemes);
    if (!Form) return false;
    Form->SetColorDialog(KLAPanelOrMain(Panel).ColorDialog());
    // SetItem runs first, so a dialog that refuses the item is never shown.
    if (!Form->SetItem(Editor) || Form->ShowModal() != mrOk) return false;
    Form->GetItem(Editor);
    Form->ApplyDefaults(DefaultsOwner);
    return true;
}
