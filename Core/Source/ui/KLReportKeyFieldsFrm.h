// KLReportKeyFieldsFrm.h — the report wizard's "Master-Detail Link" dialog: the user links a detail
// table to a table of an upper wizard level by a pair of fields, and the dialog gives the link as
// detail field "={" master table ":" master field "}".
#pragma once
#include <functional>

#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLStdCtrls.h"
#include "KLReportWizardData.h"

class TKLReportDataProvider;

// Gives a dialog heading the dialog's font at one and a half times its height (in the hot-light
// colour when HotLight), as the wizard's dialogs head their pages.
void KLRSetHeadingFont(TControl& Heading, const TControl& Form, bool HotLight);
// A new control of Owner on Parent at the given place (96 pixels per inch, 100 % zoom).
template <class T>
T* KLRMakeControl(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, int Height) {
    auto* C = new T(Owner);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    return C;
}
// Runs Fn; a failure of the data provider (or any library exception) is shown in an error box
// instead of leaving the event handler that called it. False when it failed.
bool KLRRunShowingErrors(const TKLAControlPanel* Panel, const std::function<void()>& Fn);

class TfrmKLMDLink : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLMDLink, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;

    TLabel* lblTitle = nullptr;
    TLabel* lblMaster = nullptr;
    TLabel* lblDetail = nullptr;
    TBevel* Shape1 = nullptr;
    TLabel* lblMasterTable = nullptr;
    TComboBox* cmbMasterTable = nullptr;
    TLabel* lblMasterFields = nullptr;
    TListBox* lstMasterFields = nullptr;
    TLabel* lblDetailTable = nullptr;
    TLabel* lblDetailFields = nullptr;
    TListBox* lstDetailFields = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;

    // Fills the dialog for linking DetailTable to one of the first Count names of TableNames (the
    // tables of the wizard's upper levels); the nearest upper table is chosen, and the first field of
    // each list. The provider's exceptions are not caught here.
    void Init(TKLReportDataProvider* DataProvider, const TKLUnicodeStringArray& TableNames, int Count,
              const UnicodeString& DetailTable);
    // The link of the chosen fields.
    UnicodeString GetResult() const;

private:
    TKLReportDataProvider* FDataProvider = nullptr;
    void FillFieldList(TListBox& List, const UnicodeString& TableName);
    void cmbMasterTableClick();
    // OK links only a chosen pair.
    void UpdateOk();
};
