// KLReportNewTableFrm.h — the "New Report Table" dialog: the data table to list, its fields as
// columns in the order chosen, an optional header text and an optional row of field names.
//
// Fields that identify records (by the OnIsIDFieldName test) start unticked; OK is enabled while at
// least one field is ticked, so a table always has a column.
#pragma once
#include <vector>

#include "KLReportNewTable.h"
#include "kalamosactions/ui/KLABase.h"

class TKLReportDataProvider;

class TfrmKLNewReportTable : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLNewReportTable, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;

    TGroupBox* gbHeader = nullptr;
    TLabel* lblTableTitle = nullptr;
    TEdit* txtTableHeader = nullptr;
    TCheckBox* cbFieldNames = nullptr;
    TGroupBox* gbContent = nullptr;
    TLabel* lblTable = nullptr;
    TComboBox* cmbTable = nullptr;
    TLabel* lblFields = nullptr;
    TCheckListBox* clbFields = nullptr;
    TButton* btnUp = nullptr;
    TButton* btnDown = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    // Decides which fields start unticked (with this dialog as Sender); none: all start ticked.
    TKLIsIDFieldNameEvent FOnIsIDFieldName;

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;

    // Offers Tables (not kept) and lists the fields of the first one. DataProvider is not owned.
    void Init(const TStrings& Tables, TKLReportDataProvider* DataProvider);

    UnicodeString GetTableName();
    // The header text, trimmed; empty: no header row.
    UnicodeString GetTableHeader();
    bool UseFielNames();
    // The ticked fields, in list order.
    std::vector<UnicodeString> GetFields();
    int GetColCount();
    // 1 for the data row, and 1 each for a header and for the field names.
    int GetRowCount();

    // The handlers of the controls.
    void cmbTableClick();
    void clbFieldsClick();
    void clbFieldsClickCheck();
    void btnUpClick();
    void btnDownClick();

private:
    TKLReportDataProvider* FDataProvider = nullptr;
    // The controls the base's utilities work on.
    TControl* _cmbTable = nullptr;
    TControl* _gbContent = nullptr;
    TControl* _btnOk = nullptr;
    TControl* _clbFields = nullptr;
    TControl* _btnUp = nullptr;
    TControl* _btnDown = nullptr;
    TControl* _txtTableHeader = nullptr;
    TControl* _cbFieldNames = nullptr;

    void MoveField(int From, int To);
};
