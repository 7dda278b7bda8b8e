// KLReportDocPropertiesFrm.h — the "Report Properties" dialog: the template's root data query, whose
// records repeat the document, and whether a page break stands between the copies.
//
// The dialog reads the document in Init and writes it only in Apply, as one undo group; cancelling
// leaves the document untouched. The document's settings are read before the data provider is asked
// for its tables, so that a provider that fails cannot make OK erase them.
#pragma once
#include <memory>

#include "KLReportDataQueryPicker.h"
#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"

class TCustomKalamosEdit;
class TKLReportDataProvider;

class TfrmKLReportDocProperties : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLReportDocProperties, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;
    ~TfrmKLReportDocProperties() override;

    TPageControl* pc = nullptr;
    TTabSheet* tsDataquery = nullptr;
    TTabSheet* tsOptions = nullptr;
    // The data-query picker on tsDataquery.
    TPanel* panHelperDataQuery = nullptr;
    TSplitter* spltDataQuery = nullptr;
    TLabel* lblTablesDataQuery = nullptr;
    TListBox* lstTablesDataQuery = nullptr;
    TLabel* lblFieldsDataQuery = nullptr;
    TListBox* lstFieldsDataQuery = nullptr;
    TButton* btnInsertTableInDataQuery = nullptr;
    TButton* btnInsertFieldInDataQuery = nullptr;
    // The query, filling the rest of the page.
    TPanel* panDataQuery = nullptr;
    TLabel* lblDataQuery = nullptr;
    TMemo* memoDataQuery = nullptr;
    TGroupBox* gbOptions = nullptr;
    TCheckBox* cbPageBreaks = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;
    void DoFormResize() override;

    // Shows the settings of Editor's document and the tables of DataProvider (nullptr: none; not
    // owned). Always true: what cannot be read is left empty.
    bool Init(TCustomKalamosEdit& Editor, TKLReportDataProvider* DataProvider);
    // Writes the query and the page-break switch into Editor's document as one undo group; a value
    // that did not change records nothing. Nothing when the editor refuses changes.
    void Apply(TCustomKalamosEdit& Editor);

    TKLDataQueryPicker& Picker() const { return *FPicker; }

private:
    TKLReportDataProvider* FDataProvider = nullptr;
    std::unique_ptr<TKLDataQueryPicker> FPicker;
    // The controls the base's utilities work on.
    TControl* _memoDataQuery = nullptr;
    TControl* _cbPageBreaks = nullptr;
};
