/*
 * Tracks the dialogs that exist, so that a language change can reach them, and prepares each one
 * before it is shown. The constructor enters a form in a shared list and the destructor takes it
 * out. FormCreate works on controls that must already exist. KLALanguageChanged goes through the
 * list, then hands the same panel on to the actions.
 */
#include "kalamosactions/ui/KLABase.h"

#include <algorithm>
#include <vector>

#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAActions.h"

namespace {
std::vector<TfrmKLBase*>& OpenForms() {
    static std::vector<TfrmKLBase*> Forms;
    return Forms;
}
}  // namespace

int KLAGetDialogZoomPercent(const TKLAControlPanel* Panel) {
    return KLAPanelOrMain(Panel).DialogZoomPercent();
}

void KLASetDialogZoomPercent(int Percent) {
    MainKLAControlPanel().SetDialogZoomPercent(Percent);
}

KL_IMPLEMENT_CLASS(TfrmKLBase, TForm) {}

TfrmKLBase::TfrmKLBase(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes)
    : TForm(AOwner), FControlPanel(ControlPanel), FUseThemes(UseThemes) {
    SetBorderStyle(bsDialog);
    OpenForms().push_back(this);
    OnResize = [this](TObject&) { DoFormResize(); };
}

TfrmKLBase::~TfrmKLBase() {
    std::erase(OpenForms(), this);
}

TKLAControlPanel& TfrmKLBase::GetControlPanel() const {
    return FControlPanel ? *FControlPanel : MainKLAControlPanel();
}

// The order matters: zoom comes before the sizing, so a size from GetMyClientSize is used as it
// stands and must already allow for the zoom.
void TfrmKLBase::FormCreate() {
    Localize();
    ApplyZoomPercent();
    AdjustFormSize();
    TForm::FormCreate();
}

void TfrmKLBase::ApplyZoomPercent() {
    if (ZoomPercent() != 100) ScaleBy(ZoomPercent(), 100);
}

void TfrmKLBase::AdjustFormSize() {
    int W = ClientWidth(), H = ClientHeight();
    if (!GetMyClientSize(W, H)) return;
    SetBounds(Left(), Top(), W, H);
}

// Fills the row from its right end, so hidden buttons leave no hole. With Right 270, Gap 6 and two
// buttons 75 wide, Cancel starts at 195 and OK at 114. The search in Row keeps a button that is
// both default and cancel from being placed twice.
void TfrmKLBase::SetOKCancelHelpButtonsPositions(int Top, int Right, int Gap) {
    std::vector<TButton*> Row;
    for (TButton* B : {DefaultButton(), CancelButton(), HelpButton})
        if (B && B->Visible() && std::find(Row.begin(), Row.end(), B) == Row.end()) Row.push_back(B);
    int X = Right;
    for (auto It = Row.rbegin(); It != Row.rend(); ++It) {
        X -= (*It)->Width();
        (*It)->SetBounds(X, Top, (*It)->Width(), (*It)->Height());
        X -= Gap;
    }
}

void TfrmKLBase::MakeOkCancelButtons(TButton*& Ok, TButton*& Cancel) {
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetDefault(true);
    Ok->ModalResult = mrOk;
    Cancel = new TButton(this);
    Cancel->SetParent(this);
    Cancel->Cancel = true;
    Cancel->ModalResult = mrCancel;
    for (TButton* B : {Ok, Cancel}) B->SetAnchors(akRight | akBottom);
}

void KLALanguageChanged(const TKLAControlPanel* Panel) {
    const TKLAControlPanel* Target = &KLAPanelOrMain(Panel);
    // Walks a copy, so a dialog created during Localize cannot invalidate the loop. Comparing
    // resolved panels also catches dialogs made with nullptr when the main panel changes.
    for (TfrmKLBase* F : std::vector<TfrmKLBase*>(OpenForms()))
        if (&F->GetControlPanel() == Target) F->Localize();
    KLALocalizeActions(Target);
}

void TfrmKLBase::UpdateLengthSpinEdit(TControl* SpinEdit, bool FineUnits, bool NonNegative) const {
    const TKLUnits Units = FineUnits ? KLA_GetFineUnits(FControlPanel) : GetControlPanel().UnitsDisplay;
    UpdateLengthSpinEditForUnits(SpinEdit, Units, NonNegative);
}
