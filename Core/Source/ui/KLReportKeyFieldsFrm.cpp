/*
 * Lets the user pick a detail field, a master table and a master field, and joins the three into
 * one link text. Init stores the provider, fills the table box and both field lists; from then on
 * a change of master table refills only the master list. Each refill or click ends in UpdateOk,
 * which keeps OK disabled until all three are chosen, and GetResult reads the choices straight
 * from the controls. Two helpers stand beside the dialog, one for heading fonts and one that turns
 * exceptions into a message box.
 */
#include "KLReportKeyFieldsFrm.h"

#include <algorithm>

#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "rtl/KLExceptions.h"
#include "KLReportDataProvider.h"
#include "KLReportLocalize.h"
#include "KLReportWizard.h"

KL_IMPLEMENT_CLASS(TfrmKLMDLink, TfrmKLBase) {}

namespace {

template <class T>
T* Make(TForm* Form, int Left, int Top, int Width, int Height) {
    return KLRMakeControl<T>(Form, Form, Left, Top, Width, Height);
}

}  // namespace

// Starts from the heading's own font and replaces height and name, so its style is kept, and its
// colour too unless HotLight is set.
void KLRSetHeadingFont(TControl& Heading, const TControl& Form, bool HotLight) {
    TControlFont F = Heading.Font();
    // A height of 0 is the theme's: 9 points at 96 pixels per inch.
    const int FormHeight = Form.Font().Height ? Form.Font().Height : -12;
    // Heights are negative for character height, and the sign survives the scaling: -12 becomes
    // -18. Integer division drops the fraction towards zero, so -13 gives -19.
    F.Height = FormHeight * 3 / 2;
    F.Name = Form.Font().Name;
    if (HotLight) F.Color = clHotLight;
    Heading.SetFont(F);
}

// Returns false after showing the message, so a caller can tell that Fn was cut short. Only the
// library's Exception is caught; other types pass through to the caller.
bool KLRRunShowingErrors(const TKLAControlPanel* Panel, const std::function<void()>& Fn) {
    try {
        Fn();
        return true;
    } catch (const Exception& E) {
        KLA_MessageBox(E.Message(), KLA_GetS(342, Panel), MB_ICONERROR);
    }
    return false;
}

// ------------------------------------------------------------------------------------------- dialog

void TfrmKLMDLink::CreateControls() {
    SetBorderStyle(bsDialog);
    // Two columns of 210 stand at 10 and 240 with the dividing line at 230, which leaves 10 free
    // at either side of the 460. GetMyClientSize relies on this symmetry.
    SetBounds(0, 0, 460, 319);
    HelpContext = 96000;
    lblTitle = Make<TLabel>(this, 10, 8, 440, 24);
    lblMaster = Make<TLabel>(this, 10, 40, 210, 22);
    lblDetail = Make<TLabel>(this, 240, 40, 210, 22);
    for (TLabel* L : {lblTitle, lblMaster, lblDetail}) L->AutoSize = false;  // headings keep their place
    Shape1 = Make<TBevel>(this, 230, 40, 1, 230);
    Shape1->SetShape(bsLeftLine);
    lblMasterTable = Make<TLabel>(this, 10, 66, 210, 16);
    cmbMasterTable = Make<TComboBox>(this, 10, 84, 210, 24);
    cmbMasterTable->SetStyle(csDropDownList);
    cmbMasterTable->SetDropDownCount(20);
    lblMasterTable->SetFocusControl(cmbMasterTable);
    lblMasterFields = Make<TLabel>(this, 10, 114, 210, 16);
    lstMasterFields = Make<TListBox>(this, 10, 132, 210, 138);
    lblMasterFields->SetFocusControl(lstMasterFields);
    lblDetailTable = Make<TLabel>(this, 240, 66, 210, 16);
    lblDetailFields = Make<TLabel>(this, 240, 114, 210, 16);
    lstDetailFields = Make<TListBox>(this, 240, 132, 210, 138);
    lblDetailFields->SetFocusControl(lstDetailFields);
    MakeOkCancelButtons(btnOk, btnCancel);
    // The lists end at 132 + 138 = 270, so the buttons start 12 below them; 450 is the right edge
    // of the detail column.
    SetOKCancelHelpButtonsPositions(282, 450, 6);
    // A provider failure while the user changes the table is shown here. Init calls
    // cmbMasterTableClick directly, so there the exception reaches Init's caller.
    cmbMasterTable->OnChange = [this](TObject&) {
        KLRRunShowingErrors(ControlPanel(), [this] { cmbMasterTableClick(); });
    };
    lstMasterFields->OnClick = [this](TObject&) { UpdateOk(); };
    lstDetailFields->OnClick = [this](TObject&) { UpdateOk(); };
    SetActiveControl(lstDetailFields);
}

void TfrmKLMDLink::FormCreate() {
    TfrmKLBase::FormCreate();
    // The sizes come from the form's font as the base's FormCreate left it, hence after that call.
    // Only the title gets the highlight colour.
    for (TLabel* L : {lblTitle, lblMaster, lblDetail}) KLRSetHeadingFont(*L, *this, L == lblTitle);
    // The lists are still empty at this point, so this disables OK until Init has filled them.
    UpdateOk();
}

// The caption of lblDetailTable is not set here because it contains the table's name, which only
// Init knows.
void TfrmKLMDLink::Localize() {
    const TKLAControlPanel* P = ControlPanel();
    SetCaption(QNA_GetS(qnm_md_Title, P));
    lblTitle->SetCaption(QNA_GetSAsIs(qnm_md_HL, P));
    lblMaster->SetCaption(QNA_GetSAsIs(qnm_md_MasterField, P));
    lblDetail->SetCaption(QNA_GetSAsIs(qnm_md_DetailField, P));
    lblMasterTable->SetCaption(QNA_GetSAsIs(qnm_md_From, P));
    lblMasterFields->SetCaption(QNA_GetSAsIs(qnm_md_MasterFieldList, P));
    lblDetailFields->SetCaption(QNA_GetSAsIs(qnm_md_DetailFieldList, P));
    btnOk->SetCaption(QNA_GetSAsIs(qnm_md_Add, P));
    btnCancel->SetCaption(KLA_GetSAsIs(325, P));
}

// The left margin is repeated on the right: 10 + 240 + 210 = 460. The 12 between lists and buttons
// is repeated below, so buttons 25 high at 282 give 282 + 25 + 12 = 319.
bool TfrmKLMDLink::GetMyClientSize(int& Width, int& Height) {
    Width = lstMasterFields->Left() + lstDetailFields->Left() + lstDetailFields->Width();
    Height = btnOk->Top() + btnOk->Height() +
             (btnOk->Top() - (lstDetailFields->Top() + lstDetailFields->Height()));
    return true;
}

void TfrmKLMDLink::Init(TKLReportDataProvider* DataProvider, const TKLUnicodeStringArray& TableNames,
                        int Count, const UnicodeString& DetailTable) {
    FDataProvider = DataProvider;
    lblDetailTable->SetCaption(
        KLReportFillPlaceholder(QNA_GetSAsIs(qnm_md_FromTable, ControlPanel()), u"%s", DetailTable));
    TStringList Names;
    // Keeps the loop within the array: with three names a Count of 5 becomes 3, and -1 becomes 0.
    Count = std::clamp(Count, 0, int(TableNames.size()));
    for (int I = 0; I < Count; ++I) Names.Add(TableNames[I]);
    SetXBoxItems2(cmbMasterTable, Names);
    // The last table offered is preselected. With no tables the index is -1, nothing is chosen and
    // OK stays disabled.
    SetXBoxItemIndex(cmbMasterTable, Count - 1);
    FillFieldList(*lstDetailFields, DetailTable);
    // Fills the master fields for the table just selected; it needs FDataProvider and the box's
    // index, so it comes last.
    cmbMasterTableClick();
}

// Serves both lists. Without a provider or a table name the list is emptied, which leaves it
// without a choice and so disables OK through UpdateOk.
void TfrmKLMDLink::FillFieldList(TListBox& List, const UnicodeString& TableName) {
    TStringList Fields;
    // Without a master table there are no master fields to ask for.
    if (FDataProvider && !TableName.empty()) FDataProvider->GetFieldList(TableName, Fields);
    SetXBoxItems2(&List, Fields);
    if (GetXBoxItemCount(&List) > 0) SetXBoxItemIndex(&List, 0);
    UpdateOk();
}

void TfrmKLMDLink::cmbMasterTableClick() {
    const int Index = GetXBoxItemIndex(cmbMasterTable);
    FillFieldList(*lstMasterFields,
                  Index >= 0 ? GetXBoxItems(cmbMasterTable)->Strings(Index) : UnicodeString());
}

// A box without a choice contributes an empty string, so the result is meant to be read only while
// OK is enabled. The order of the arguments matters: detail field, master table, master field.
UnicodeString TfrmKLMDLink::GetResult() const {
    auto Chosen = [](TControl* Box) {
        const int Index = GetXBoxItemIndex(Box);
        return Index >= 0 ? GetXBoxItems(Box)->Strings(Index) : UnicodeString();
    };
    return KLReportMakeMDLink(Chosen(lstDetailFields), Chosen(cmbMasterTable), Chosen(lstMasterFields));
}

// A master table without fields is enough to disable OK, since its list then has index -1. The
// check on btnOk covers calls made before the buttons exist.
void TfrmKLMDLink::UpdateOk() {
    if (!btnOk) return;
    btnOk->SetEnabled(GetXBoxItemIndex(lstDetailFields) >= 0 && GetXBoxItemIndex(cmbMasterTable) >= 0 &&
                      GetXBoxItemIndex(lstMasterFields) >= 0);
}
