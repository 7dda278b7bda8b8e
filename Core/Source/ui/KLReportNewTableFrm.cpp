/*
 * Builds and runs a dialog that picks a data table, the fields to list as columns with their
 * order, and the optional header and field-name rows. Choosing a table is the central path:
 * cmbTableClick asks the provider for the fields, ticks them, and then runs both list handlers so
 * that the move buttons and OK match the new list. The getters read the controls directly, so no
 * second copy of the answer has to be kept in step. CreateControls has to run before FormCreate,
 * which copies the control pointers into the TControl pointers that the handlers and getters use,
 * and Init comes after both.
 */
#include "KLReportNewTableFrm.h"

#include "KLReportActions.h"
#include "KLReportDataProvider.h"
#include "rtl/KLStrings.h"

namespace {
// The actions library's own texts of this dialog.
constexpr int KLATextInsertTable = 534, KLATextOk = 327, KLATextCancel = 325;

template <class T>
T* Make(TfrmKLBase& Form, TWinControl* Parent, int Left, int Top, int Width, int Height) {
    // The form owns the control and frees it; Parent only hosts it on the screen.
    auto* C = new T(&Form);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    return C;
}
}  // namespace

KL_IMPLEMENT_CLASS(TfrmKLNewReportTable, TfrmKLBase) {}

void TfrmKLNewReportTable::CreateControls() {
    KLRRegisterHelpKeywords();
    SetCaption(u"New Report Table");
    HelpContext = klrhcNewReportTable;
    SetBounds(0, 0, 356, 452);

    gbHeader = Make<TGroupBox>(*this, this, 8, 8, 340, 104);
    lblTableTitle = Make<TLabel>(*this, gbHeader, 12, 22, 316, 16);
    txtTableHeader = Make<TEdit>(*this, gbHeader, 12, 40, 316, 24);
    lblTableTitle->SetFocusControl(txtTableHeader);
    cbFieldNames = Make<TCheckBox>(*this, gbHeader, 12, 74, 316, 20);
    cbFieldNames->SetChecked(true);

    gbContent = Make<TGroupBox>(*this, this, 8, 120, 340, 280);
    lblTable = Make<TLabel>(*this, gbContent, 12, 22, 316, 16);
    cmbTable = Make<TComboBox>(*this, gbContent, 12, 40, 316, 24);
    cmbTable->SetStyle(csDropDownList);
    cmbTable->SetDropDownCount(20);
    lblTable->SetFocusControl(cmbTable);
    lblFields = Make<TLabel>(*this, gbContent, 12, 74, 216, 16);
    clbFields = Make<TCheckListBox>(*this, gbContent, 12, 92, 216, 176);
    lblFields->SetFocusControl(clbFields);
    btnUp = Make<TButton>(*this, gbContent, 236, 92, 92, 28);
    btnDown = Make<TButton>(*this, gbContent, 236, 126, 92, 28);

    MakeOkCancelButtons(btnOk, btnCancel);
    for (TButton* B : {btnOk, btnCancel}) B->SetBounds(0, 0, 88, 28);
    SetOKCancelHelpButtonsPositions(412, 348, 8);

    cmbTable->OnClick = [this](TObject&) { cmbTableClick(); };
    clbFields->OnClick = [this](TObject&) { clbFieldsClick(); };
    clbFields->OnClickCheck = [this](TObject&) { clbFieldsClickCheck(); };
    btnUp->OnClick = [this](TObject&) { btnUpClick(); };
    btnDown->OnClick = [this](TObject&) { btnDownClick(); };
    SetActiveControl(cmbTable);
}

// The underscored pointers are filled before the base's FormCreate runs, so that anything it calls
// back in this class finds them set.
void TfrmKLNewReportTable::FormCreate() {
    _cmbTable = cmbTable;
    _gbContent = gbContent;
    _btnOk = btnOk;
    _clbFields = clbFields;
    _btnUp = btnUp;
    _btnDown = btnDown;
    _txtTableHeader = txtTableHeader;
    _cbFieldNames = cbFieldNames;
    TfrmKLBase::FormCreate();
}

void TfrmKLNewReportTable::Localize() {
    TfrmKLBase::Localize();
    const TKLAControlPanel* Panel = &GetControlPanel();
    SetCaption(KLA_GetS(KLATextInsertTable, Panel));
    btnOk->SetCaption(KLA_GetSAsIs(KLATextOk, Panel));
    btnCancel->SetCaption(KLA_GetSAsIs(KLATextCancel, Panel));
    gbHeader->SetCaption(QNA_GetSHAsIs(qnm_it_GBHeader, Panel));
    gbContent->SetCaption(QNA_GetSHAsIs(qnm_it_GBContent, Panel));
    lblTableTitle->SetCaption(QNA_GetSAsIs(qnm_it_TableHeader, Panel));
    cbFieldNames->SetCaption(QNA_GetSAsIs(qnm_it_FieldNames, Panel));
    lblTable->SetCaption(QNA_GetSAsIs(qnm_it_DataTable, Panel));
    lblFields->SetCaption(QNA_GetSAsIs(qnm_it_Fields, Panel));
    btnUp->SetCaption(QNA_GetSAsIs(qnm_it_MoveUp, Panel));
    btnDown->SetCaption(QNA_GetSAsIs(qnm_it_MoveDown, Panel));
}

// Works back from the controls as they stand now, so changed sizes are followed. With the sizes of
// CreateControls the width is 2 * 8 + 340 = 356; with OK at 412 the gap is 412 - (120 + 280) = 12
// and the height is 412 + 28 + 12 = 452.
bool TfrmKLNewReportTable::GetMyClientSize(int& Width, int& Height) {
    Width = 2 * gbContent->Left() + gbContent->Width();
    const int Gap = btnOk->Top() - (gbContent->Top() + gbContent->Height());
    Height = btnOk->Top() + btnOk->Height() + Gap;
    return true;
}

// DataProvider is used again at every choice of a table, so it must outlive the dialog's use.
// FOnIsIDFieldName has to be set before this call to affect the ticks of the first table. With no
// tables the index is -1, the field list stays empty and OK is disabled.
void TfrmKLNewReportTable::Init(const TStrings& Tables, TKLReportDataProvider* DataProvider) {
    FDataProvider = DataProvider;
    SetXBoxItems2(_cmbTable, Tables);
    SetXBoxItemIndex(_cmbTable, GetXBoxItemCount(_cmbTable) > 0 ? 0 : -1);
    cmbTableClick();
}

UnicodeString TfrmKLNewReportTable::GetTableName() {
    const int I = GetXBoxItemIndex(_cmbTable);
    return I >= 0 ? GetXBoxItems(_cmbTable)->Strings(I) : UnicodeString();
}

UnicodeString TfrmKLNewReportTable::GetTableHeader() {
    return Trim(GetEditText(_txtTableHeader));
}

bool TfrmKLNewReportTable::UseFielNames() {
    return GetCheckBoxChecked(_cbFieldNames);
}

// Item text and tick are read at the same index, so the result follows the order the move buttons
// have made.
std::vector<UnicodeString> TfrmKLNewReportTable::GetFields() {
    std::vector<UnicodeString> Fields;
    for (int i = 0; i < GetXBoxItemCount(_clbFields); ++i)
        if (GetListBoxChecked(_clbFields, i)) Fields.push_back(GetXBoxItems(_clbFields)->Strings(i));
    return Fields;
}

int TfrmKLNewReportTable::GetColCount() {
    return static_cast<int>(GetFields().size());
}

// A header "Sales" with field names gives 1 + 1 + 1 = 3; a header of blanks is trimmed to nothing
// and gives 1 + 0 + 1 = 2.
int TfrmKLNewReportTable::GetRowCount() {
    return 1 + (GetTableHeader().empty() ? 0 : 1) + (UseFielNames() ? 1 : 0);
}

void TfrmKLNewReportTable::cmbTableClick() {
    TStringList Fields;
    const UnicodeString Table = GetTableName();
    if (FDataProvider && !Table.empty()) {
        try {
            FDataProvider->GetFieldList(Table, Fields);
        } catch (const Exception& E) {
            // The provider could not list them: the table offers no fields, and the user is told.
            Fields.Clear();
            KLA_MessageBox(E.Message(), KLA_GetS(342, &GetControlPanel()), MB_ICONERROR);
        }
    }
    SetXBoxItems2(_clbFields, Fields);
    // Ticks are set by index, so the items must already be in the list. IsID starts as false for
    // each field, and a handler that leaves it alone therefore leaves the field ticked.
    for (int i = 0; i < Fields.Count(); ++i) {
        bool IsID = false;
        if (FOnIsIDFieldName) FOnIsIDFieldName(*this, Fields.Strings(i), IsID);
        SetListBoxChecked(_clbFields, i, !IsID);
    }
    SetXBoxItemIndex(_clbFields, Fields.Count() > 0 ? 0 : -1);
    // Both handlers are called directly, so the buttons are right for an empty list too: index -1
    // disables both move buttons, and no ticks disable OK.
    clbFieldsClick();
    clbFieldsClickCheck();
}

// With three fields, index 0 allows only Down, index 1 allows both and index 2 only Up.
void TfrmKLNewReportTable::clbFieldsClick() {
    const int I = GetXBoxItemIndex(_clbFields);
    _btnUp->SetEnabled(I > 0);
    _btnDown->SetEnabled(I >= 0 && I < GetXBoxItemCount(_clbFields) - 1);
}

void TfrmKLNewReportTable::clbFieldsClickCheck() {
    _btnOk->SetEnabled(GetColCount() > 0);
}

void TfrmKLNewReportTable::btnUpClick() {
    const int I = GetXBoxItemIndex(_clbFields);
    if (I > 0) MoveField(I, I - 1);
}

void TfrmKLNewReportTable::btnDownClick() {
    const int I = GetXBoxItemIndex(_clbFields);
    if (I >= 0 && I < GetXBoxItemCount(_clbFields) - 1) MoveField(I, I + 1);
}

// The selection goes along with the moved field, so repeated clicks carry the same field on; the
// button states are then worked out for its new place.
void TfrmKLNewReportTable::MoveField(int From, int To) {
    SwapCheckListBoxItems(_clbFields, From, To);
    SetXBoxItemIndex(_clbFields, To);
    clbFieldsClick();
}
