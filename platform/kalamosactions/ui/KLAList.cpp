/*
 * Builds a list dialog whose OK button is enabled only while an entry is chosen.
 */
#include "kalamosactions/ui/KLAList.h"

#include "kalamosactions/KLAStrings.h"

KL_IMPLEMENT_CLASS(TfrmKLList, TfrmKLBase) {}

void TfrmKLList::CreateControls() {
    SetBounds(0, 0, 280, 300);
    lstItems = new TListBox(this);
    lstItems->SetParent(this);
    lstItems->SetBounds(10, 30, 260, 222);
    lstItems->SetAnchors(akAll);
    lblPrompt = new TLabel(this);
    lblPrompt->SetParent(this);
    lblPrompt->SetBounds(10, 10, 260, 16);
    lblPrompt->SetFocusControl(lstItems);
    MakeOkCancelButtons(btnOk, btnCancel);
    SetOKCancelHelpButtonsPositions(262, 270, 6);
    lstItems->OnClick = [this](TObject&) { UpdateOk(); };
    // Goes through the OK button, so a double click closes the dialog just as OK does, and does
    // nothing without a choice.
    lstItems->OnDblClick = [this](TObject&) {
        if (ItemIndex() >= 0) btnOk->Click();
    };
    SetActiveControl(lstItems);
}

void TfrmKLList::Localize() {
    btnOk->SetCaption(KLA_GetSAsIs(324, ControlPanel()));
    btnCancel->SetCaption(KLA_GetSAsIs(325, ControlPanel()));
}

// Call it after filling Items. Setting the index in code fires no OnClick, hence the explicit
// UpdateOk.
void TfrmKLList::Prepare() {
    if (ItemIndex() < 0 && Items().Count() > 0) SetItemIndex(0);
    UpdateOk();
    SetActiveControl(lstItems);
}

void TfrmKLList::UpdateOk() {
    btnOk->SetEnabled(ItemIndex() >= 0);
}
