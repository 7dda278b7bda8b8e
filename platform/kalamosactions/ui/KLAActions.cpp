/*
 * Implements the actions that work on an editor: the common base, table commands, inserting a
 * table and starting a new document. UpdateTarget decides whether an action is enabled and
 * ExecuteTarget does the work; both find their editor through GetControl. Every live action is
 * also kept in one list, so that KLALocalizeActions can refresh those belonging to a panel.
 * Pointers to panels and editors are not owned and are cleared through free notifications.
 */
#include "kalamosactions/ui/KLAActions.h"

#include <vector>

#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "vcl/KLForms.h"

namespace {
// A local static, so the list exists as soon as the first action's constructor asks for it. It
// holds plain pointers; the constructor and destructor keep it in step with the objects.
std::vector<TklCustomAction*>& LiveActions() {
    static std::vector<TklCustomAction*> Actions;
    return Actions;
}

// The question before a modified document is dropped.
constexpr const char16_t* SSaveChanges = u"The document has been modified. Save the changes?";
}  // namespace

// ---- custom actions -------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklCustomAction, TAction) {}

TklCustomAction::TklCustomAction(TComponent* AOwner) : TAction(AOwner) {
    LiveActions().push_back(this);
}

TklCustomAction::~TklCustomAction() {
    std::erase(LiveActions(), this);
}

void TklCustomAction::SetControlPanel(TKLAControlPanel* Value) {
    if (Value == FControlPanel) return;
    if (FControlPanel) FControlPanel->RemoveFreeNotification(this);
    FControlPanel = Value;
    if (Value) Value->FreeNotification(this);
    // While the action is still loading, Localize is left to Loaded, which runs once the stored
    // properties have been read.
    if (!HasState(csLoading)) Localize();
}

TKLAControlPanel& TklCustomAction::GetControlPanel() const {
    return FControlPanel ? *FControlPanel : MainKLAControlPanel();
}

// Climbs the chain of owners from the editor to the nearest form: an editor owned by a frame that
// a form owns yields that form. With no editor, or no form above it, the application is the owner.
TComponent* TklCustomAction::GetDialogOwner(TCustomKalamosEdit* Editor) const {
    for (TComponent* C = Editor ? Editor->Owner() : nullptr; C; C = C->Owner())
        if (dynamic_cast<TForm*>(C)) return C;
    return Application();
}

void TklCustomAction::Loaded() {
    TAction::Loaded();
    if (!HasState(csDesigning)) Localize();
}

void TklCustomAction::Notification(TComponent* AComponent, TOperation Operation) {
    TAction::Notification(AComponent, Operation);
    // From here on GetControlPanel answers the main panel for this action.
    if (Operation == opRemove && AComponent == FControlPanel) FControlPanel = nullptr;
}

// Both sides are resolved before their addresses are compared, so an action without a panel
// matches a null Panel as well as the main one. The panel's SetLanguage just stores the name; this
// call is what refreshes the actions.
void KLALocalizeActions(const TKLAControlPanel* Panel) {
    const TKLAControlPanel* Target = &KLAPanelOrMain(Panel);
    // Loops over a copy, because an action constructed during Localize would grow the live list
    // and invalidate its iterators.
    for (TklCustomAction* A : std::vector<TklCustomAction*>(LiveActions()))
        if (&A->GetControlPanel() == Target) A->Localize();
}

// ---- editor actions -------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklAction, TklCustomAction) {}

TklAction::TklAction(TComponent* AOwner) : TklCustomAction(AOwner) {}

void TklAction::SetControl(TCustomKalamosEdit* Value) {
    if (Value == FControl) return;
    if (FControl) FControl->RemoveFreeNotification(this);
    FControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TklAction::Notification(TComponent* AComponent, TOperation Operation) {
    TklCustomAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

// An editor set through SetControl takes precedence over Target. An action that requires the main
// document is moved from a nested editor to the top-level one.
TCustomKalamosEdit* TklAction::GetControl(TObject* Target) const {
    TCustomKalamosEdit* Editor = FControl ? FControl : dynamic_cast<TCustomKalamosEdit*>(Target);
    if (Editor && RequiresMainDoc()) Editor = Editor->GetTopLevelEditor();
    return Editor;
}

bool TklAction::HandlesTarget(TObject* Target) {
    return GetControl(Target) != nullptr;
}

// The null test comes first, so the later tests may use the editor. A read-only editor disables
// the action unless it works read-only, and plain-text mode disables it unless it can apply there.
bool TklAction::GetEnabledDefault(TCustomKalamosEdit* Editor) const {
    return Editor && (WorksReadOnly() || !Editor->ReadOnly) && !SelfDisabled &&
           (CanApplyToPlainText() || GetControlPanel().DocumentMode != kladmPlainText);
}

void TklAction::UpdateTarget(TObject* Target) {
    SetEnabled(GetEnabledDefault(GetControl(Target)));
}

// ---- table actions --------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklActionTableCell, TklAction) {}

// A true answer guarantees that Table is not null, which callers rely on when they dereference it.
bool TklActionTableCell::FindTable(TCustomKalamosEdit& Editor, TKLTableItemInfo*& Table, int& ItemNo) {
    int Row = -1, Col = -1;
    Table = nullptr;
    ItemNo = -1;
    if (!Editor.GetCurrentTableCell(Table, ItemNo, Row, Col) || !Table) return false;
    return true;
}

void TklActionTableCell::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    TKLTableItemInfo* Table = nullptr;
    int ItemNo = -1;
    // The table is looked up again here, since the current cell may have changed after the last
    // UpdateTarget.
    if (Editor && FindTable(*Editor, Table, ItemNo))
        (void)ExecuteCommand(*Editor->GetTopLevelEditor(), *Table, ItemNo);
}

void TklActionTableCell::UpdateTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    TKLTableItemInfo* Table = nullptr;
    int ItemNo = -1;
    const TKLADocumentMode Mode = GetControlPanel().DocumentMode;
    const bool ModeFits = (Mode != kladmHTML || CanApplyToHTML()) && (Mode != kladmRTF || CanApplyToRTF());
    // The order matters: GetEnabledDefault rejects a null editor before it is dereferenced, and
    // FindTable fills Table and ItemNo before IsApplicable reads them.
    SetEnabled(GetEnabledDefault(Editor) && ModeFits && FindTable(*Editor, Table, ItemNo) &&
               IsApplicable(*Editor, *Table, ItemNo));
}

KL_IMPLEMENT_CLASS(TklActionInsertTable, TklAction) {}

std::unique_ptr<TKLTableItemInfo> TklActionInsertTable::CreateTable(TCustomKLData& Data, int Rows, int Cols) {
    return std::make_unique<TKLTableItemInfo>(Rows, Cols, &Data);
}

void TklActionInsertTable::ApplyToTable(TKLTableItemInfo& Table) {
    Table.BorderWidth = 1;
    Table.CellBorderWidth = 1;
}

void TklActionInsertTable::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    if (!Editor || RowCount < 1 || ColCount < 1) return;
    auto Table = CreateTable(Editor->GetKLData(), RowCount, ColCount);
    if (!Table) return;
    // The table is styled before insertion because the move below gives up ownership, leaving the
    // local pointer empty.
    ApplyToTable(*Table);
    Editor->InsertItem(UnicodeString(), std::move(Table));
}

KL_IMPLEMENT_CLASS(TklActionNew, TklAction) {}

bool TklActionNew::SaveBeforeExecution(TCustomKalamosEdit& Editor) {
    if (!Editor.Modified) return true;
    switch (KLA_MessageBox(SSaveChanges, Application()->Title, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            // Answering yes without an OnSave handler counts as a failed save, so the document is
            // kept.
            return OnSave && OnSave(Editor);
        case IDNO:
            return true;
        // Cancelling, or any other result, stops the action.
        default:
            return false;
    }
}

void TklActionNew::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    if (!Editor || !SaveBeforeExecution(*Editor)) return;
    Editor->Clear();
    // Reset after clearing, so that running the action again on the emptied document asks no
    // question.
    Editor->Modified = false;
    CompleteFormat(*Editor);
}

void TklActionNew::CompleteFormat(TCustomKalamosEdit& Editor) {
    Editor.Format();
}
