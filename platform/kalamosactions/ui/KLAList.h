// KLAList.h — TfrmKLList, a dialog that lets the user choose one entry of a list.
#pragma once
#include "kalamosactions/ui/KLABase.h"

class TfrmKLList : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLList, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;

    TLabel* lblPrompt = nullptr;
    TListBox* lstItems = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    void CreateControls() override;
    // OK and Cancel in the panel's language.
    void Localize() override;
    // The prompt above the list ("&" marks the accelerator that focuses the list).
    void SetPrompt(const UnicodeString& Value) { lblPrompt->SetCaption(Value); }
    TStrings& Items() const { return lstItems->Items(); }
    int ItemIndex() const { return lstItems->ItemIndex(); }
    void SetItemIndex(int Value) { lstItems->SetItemIndex(Value); }
    // Before showing: chooses the first entry when none is chosen, enables OK by the choice and gives
    // the list the focus. A double click on an entry chooses it and closes with OK.
    void Prepare();

private:
    void UpdateOk();
};
