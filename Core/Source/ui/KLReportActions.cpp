/*
 * Provides the editor actions that insert or convert report tables, edit report properties, toggle
 * rule highlighting and build a report with a wizard. An action resolves its editor from the
 * target, collects settings from a dialog where it has one, and then changes the document. Data
 * providers and helper actions are referenced, not owned: setters record the link, Notification
 * clears it when the other component goes, and destructors release it. The insertion and wizard
 * dialogs both ask DoIsIDFieldName about field names, so one OnIsIDFieldName handler serves both.
 */
#include "KLReportActions.h"

#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportDocPropertiesFrm.h"
#include "KLReportNewTableFrm.h"
#include "kalamos/KLTable.h"

namespace {
// The actions library's own text: the title of its error boxes.
constexpr int KLATextErrorTitle = 342;

// The scroll position of an editor, put back when the scope ends.
class TKLScrollKeeper {
public:
    // Both positions are read in the initializer list, before BeginUpdate and before the guarded
    // code can scroll the editor.
    explicit TKLScrollKeeper(TCustomKalamosEdit& Editor)
        : FEditor(Editor), FV(Editor.VScrollPos), FH(Editor.HScrollPos) {
        FEditor.BeginUpdate();
    }
    // The positions go back while the update is still open; EndUpdate comes last to close the
    // BeginUpdate of the constructor. This also happens when the scope is left by an exception.
    ~TKLScrollKeeper() {
        FEditor.SetVScrollPos(FV);
        FEditor.SetHScrollPos(FH);
        FEditor.EndUpdate();
    }
    // A copy would run the destructor twice and call EndUpdate twice for one BeginUpdate.
    TKLScrollKeeper(const TKLScrollKeeper&) = delete;
    TKLScrollKeeper& operator=(const TKLScrollKeeper&) = delete;

private:
    TCustomKalamosEdit& FEditor;
    int FV, FH;
};
}  // namespace

// Can be called from every constructor that needs it: the lambda runs once, while the static is
// initialized, and later calls find it done. Should the lambda throw, the static stays
// uninitialized and the next call tries again.
void KLRRegisterHelpKeywords() {
    static const bool Registered = [] {
        static const std::pair<TKLRHelpContext, const char16_t*> Keywords[] = {
            {klrhcReportCell, u"Report table cell dialog"},
            {klrhcValueVisualizer, u"Background diagram dialog"},
            {klrhcColorChanger, u"Color scale dialog"},
            {klrhcRowGenerationRules, u"Row generation rules dialog"},
            {klrhcCrossTab, u"Cross tabulation dialog"},
            {klrhcReportDocProperties, u"Report properties dialog"},
            {klrhcValueVisualizerKind, u"Background diagram type dialog"},
            {klrhcShapeProperties, u"Shape properties dialog"},
            {klrhcNewReportTable, u"Report table insertion dialog"},
            {klrhcReportWizard, u"Report Wizard"},
            {klrhcMDLink, u"Master-detail link dialog"}};
        for (const auto& [Number, Keyword] : Keywords) KLSetHelpKeyword(Number, Keyword);
        return true;
    }();
    (void)Registered;
}

// ---- report table actions ------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklrCustomActionReportTable, TklActionTableCell) {}

// Localize is not called here, because a descendant's constructor body, where it could set
// FQNMessageID, has not run yet at this point.
TklrCustomActionReportTable::TklrCustomActionReportTable(TComponent* AOwner) : TklActionTableCell(AOwner) {
    KLRRegisterHelpKeywords();
}

bool TklrCustomActionReportTable::IsApplicable(TCustomKalamosEdit&, TKLTableItemInfo&, int) {
    return true;
}

void TklrCustomActionReportTable::Localize() {
    // Without a message of its own the action keeps the inherited texts.
    if (FQNMessageID == qnm_Empty) return TklActionTableCell::Localize();
    SetCaption(QNA_GetS(FQNMessageID, &GetControlPanel()));
    // The hint is the message right after the caption, so one identifier selects both. In
    // TQNMessageID each such caption must stay directly followed by its hint.
    SetHint(QNA_GetS(static_cast<TQNMessageID>(FQNMessageID + 1), &GetControlPanel()));
}

KL_IMPLEMENT_CLASS(TklrCustomActionReportTableWithDataProvider, TklrCustomActionReportTable) {
    P.Prop("DataProvider", &TklrCustomActionReportTableWithDataProvider::DataProvider,
           &TklrCustomActionReportTableWithDataProvider::SetDataProvider);
}

TklrCustomActionReportTableWithDataProvider::TklrCustomActionReportTableWithDataProvider(TComponent* AOwner)
    : TklrCustomActionReportTable(AOwner) {}

// Going through the setter, rather than just letting the field die, gives KLRSetReference the
// chance to undo what it set up with the provider.
TklrCustomActionReportTableWithDataProvider::~TklrCustomActionReportTableWithDataProvider() {
    SetDataProvider(nullptr);
}

void TklrCustomActionReportTableWithDataProvider::SetDataProvider(TKLReportDataProvider* Value) {
    KLRSetReference(*this, FDataProvider, Value);
}

// The provider can be destroyed before the action; clearing the field here keeps it from pointing
// to a dead object.
void TklrCustomActionReportTableWithDataProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TklrCustomActionReportTable::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataProvider) SetDataProvider(nullptr);
}

// ---- conversion ----------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklrActionConvertToReportTable, TklActionTableCell) {}

TklrActionConvertToReportTable::TklrActionConvertToReportTable(TComponent* AOwner)
    : TklActionTableCell(AOwner) {
    KLRRegisterHelpKeywords();
    // Inside a constructor this call reaches this class's Localize, even when a descendant
    // overrides it.
    Localize();
}

void TklrActionConvertToReportTable::Localize() {
    SetCaption(QNA_GetS(qnm_act_ConvertToReportTable, &GetControlPanel()));
    SetHint(QNA_GetS(qnm_act_ConvertToReportTableH, &GetControlPanel()));
}

bool TklrActionConvertToReportTable::ExecuteCommand(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table,
                                                    int ItemNo) {
    // The returned table is not needed, and a failure has already been reported to the user
    // because ShowError is true. The result is false in either case.
    ReplaceByReportTable(Editor, Table, ItemNo, GetControlPanel(), true);
    return false;
}

bool TklrActionConvertToReportTable::IsApplicable(TCustomKalamosEdit&, TKLTableItemInfo&, int) {
    return true;
}

// Replaces Table by a report table copy and returns the inserted item, or null on failure. The
// returned pointer is not owning. A negative ItemNo means that the caller does not know the
// position: -1 is looked up with GetMyItemNo, and if that is negative too, nothing is inserted.
// ShowError affects only the message, not the result.
TKLReportTableItemInfo* ReplaceByReportTable(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table, int ItemNo,
                                             const TKLAControlPanel& ControlPanel, bool ShowError) {
    if (ItemNo < 0) ItemNo = Table.GetMyItemNo();
    TCustomKLData* Data = Table.GetOwnerData();
    // The copy is made while the original is still in place, since the insertion below takes the
    // original's position. A table without an owner document gives no copy and ends in the failure
    // branch.
    std::unique_ptr<TKLReportTableItemInfo> Copy = Data ? KLRMakeTableCopy(Editor, Table) : nullptr;
    TKLReportTableItemInfo* Result = nullptr;
    if (Copy && ItemNo >= 0) {
        TKLScrollKeeper Keeper(Editor);
        // The table may lie in a cell of another table: it is selected in its own document.
        TKLReportTableItemInfo* Inserted = Copy.get();
        // The order matters: the selection covers the old item from offset 0 to 1, and only then
        // does the insertion replace it. Ownership passes to InsertItem, so success is checked by
        // comparing addresses; Inserted is not dereferenced until the editor reports it as the
        // current item.
        if (Editor.SetSelectionBoundsIn(*Data, ItemNo, 0, ItemNo, 1) &&
            Editor.InsertItem(UnicodeString(), std::move(Copy)) && Editor.GetCurrentItem() == Inserted) {
            // The copy was read completely before the insertion; telling it again adds no undo step of
            // its own, so that the conversion stays one insertion to undo.
            Inserted->AfterLoading(kllfKLF);
            Result = Inserted;
        }
    }
    // Keeper has gone out of scope here, so the scroll position is restored and the update closed
    // before the message box opens.
    if (!Result && ShowError)
        KLA_MessageBox(QNA_GetS(qnm_msg_ConversionFailed, &ControlPanel),
                       KLA_GetS(KLATextErrorTitle, &ControlPanel), MB_ICONERROR);
    return Result;
}

// Asks before converting. Null can mean that the user declined or that the conversion failed, so a
// caller cannot tell the two apart from the result.
TKLReportTableItemInfo* OfferReportTableConversion(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table,
                                                   int ItemNo, const TKLAControlPanel& ControlPanel,
                                                   bool ShowError) {
    if (KLA_MessageBox(QNA_GetS(qnm_msg_ConversionPrompt, &ControlPanel),
                       QNA_GetS(qnm_msg_ConversionTitle, &ControlPanel), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return nullptr;
    return ReplaceByReportTable(Editor, Table, ItemNo, ControlPanel, ShowError);
}

void KLRShowInitError(const TKLAControlPanel& ControlPanel) {
    KLA_MessageBox(QNA_GetS(qnm_msg_InitError, &ControlPanel), KLA_GetS(KLATextErrorTitle, &ControlPanel),
                   MB_ICONERROR);
}

// ---- inserting a report table --------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklrActionInsertTable, TklActionInsertTable) {
    P.Prop("UseDataTables", &TklrActionInsertTable::UseDataTables).Default(true);
    P.Prop("DataProvider", &TklrActionInsertTable::DataProvider, &TklrActionInsertTable::SetDataProvider);
    P.Prop("FullFieldNames", &TklrActionInsertTable::FullFieldNames).Default(true);
    // Stored decides whether the value is written out: here only when it differs from "Strong".
    // That text must match the value a new action starts with, or a name equal to it would be lost
    // on saving and loading.
    P.Prop("HeadingTextStyleTemplateName", &TklrActionInsertTable::HeadingTextStyleTemplateName)
        .Stored([](const TklrActionInsertTable& A) { return A.HeadingTextStyleTemplateName != u"Strong"; });
    P.Prop("HeadingParaStyleTemplateName", &TklrActionInsertTable::HeadingParaStyleTemplateName)
        .Stored([](const TklrActionInsertTable& A) { return !A.HeadingParaStyleTemplateName.empty(); });
}

TklrActionInsertTable::TklrActionInsertTable(TComponent* AOwner) : TklActionInsertTable(AOwner) {
    KLRRegisterHelpKeywords();
    Localize();
}

TklrActionInsertTable::~TklrActionInsertTable() {
    SetDataProvider(nullptr);
}

void TklrActionInsertTable::SetDataProvider(TKLReportDataProvider* Value) {
    KLRSetReference(*this, FDataProvider, Value);
}

void TklrActionInsertTable::Notification(TComponent* AComponent, TOperation Operation) {
    TklActionInsertTable::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataProvider) SetDataProvider(nullptr);
}

void TklrActionInsertTable::Localize() {
    SetCaption(QNA_GetS(qnm_act_InsertTable, &GetControlPanel()));
    SetHint(QNA_GetS(qnm_act_InsertTableH, &GetControlPanel()));
}

// Makes InsertReportTable build a report table through the same virtual method that the parent
// action declares. A descendant may return null, which cancels that insertion.
std::unique_ptr<TKLTableItemInfo> TklrActionInsertTable::CreateTable(TCustomKLData& Data, int Rows,
                                                                     int Cols) {
    return std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Data);
}

// The built-in rule answers first, so the handler receives a preset IsID and may keep or overturn
// it. The wizard calls this method too, so a change here affects both dialogs.
void TklrActionInsertTable::DoIsIDFieldName(TObject&, const UnicodeString& FieldName, bool& IsID) {
    IsID = KLReportIsIDFieldName(FieldName);
    if (OnIsIDFieldName) OnIsIDFieldName(*this, FieldName, IsID);
}

void TklrActionInsertTable::GetHeadingStyles(TCustomKalamosEdit&, int& TextStyleNo, int& ParaNo) {
    // The heading styles are made from style templates; the documents here carry no style templates,
    // so the headings keep the document's first text and paragraph styles.
    TextStyleNo = 0;
    ParaNo = 0;
}

// Offers the data table dialog when there are tables to choose from, and otherwise falls back to
// the parent's plain table insertion.
void TklrActionInsertTable::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    if (!Editor) return;
    TStringList Tables;
    if (UseDataTables && FDataProvider) {
        // A provider that fails to list its tables ends the command with its own message; falling
        // through would open the plain insertion and hide the cause.
        try {
            FDataProvider->GetTableList(Tables);
        } catch (const Exception& E) {
            KLA_MessageBox(E.Message(), KLA_GetS(KLATextErrorTitle, &GetControlPanel()), MB_ICONERROR);
            return;
        }
    }
    // The list is empty when UseDataTables is off, when no provider is set, or when the provider
    // has no tables.
    if (Tables.Count() == 0) return TklActionInsertTable::ExecuteTarget(Target);
    // The first callback prepares the dialog with the table list and the field name rule; the
    // second turns the user's choices into a table.
    KLRExecuteDialog<TfrmKLNewReportTable>(
        *this, *Editor, Application(),
        [&](TfrmKLNewReportTable& Dialog) {
            Dialog.FOnIsIDFieldName = [this](TObject& Sender, const UnicodeString& Name, bool& IsID) {
                DoIsIDFieldName(Sender, Name, IsID);
            };
            Dialog.Init(Tables, FDataProvider);
            return true;
        },
        [&](TfrmKLNewReportTable& Dialog) { InsertReportTable(*Editor, Dialog); });
}

// Copies the choices into Settings, then creates, styles and fills the table before it enters the
// document, so the editor receives a complete table in one insertion.
void TklrActionInsertTable::InsertReportTable(TCustomKalamosEdit& Editor, TfrmKLNewReportTable& Dialog) {
    TKLReportNewTableSettings Settings;
    Settings.TableName = Dialog.GetTableName();
    Settings.Header = Dialog.GetTableHeader();
    Settings.FieldNames = Dialog.UseFielNames();
    Settings.Fields = Dialog.GetFields();
    Settings.FullFieldNames = FullFieldNames;
    // Without a provider the table name itself serves as the query.
    Settings.DataQuery =
        FDataProvider ? FDataProvider->GetDataQueryForTableName(Settings.TableName) : Settings.TableName;
    // A table needs at least one column; with no columns the command ends without touching the
    // document.
    if (Settings.ColCount() == 0) return;
    TCustomKLData& Data = Editor.GetCaretData();
    std::unique_ptr<TKLTableItemInfo> Table = CreateTable(Data, Settings.RowCount(), Settings.ColCount());
    if (!Table) return;
    // Its look; a table without column widths is laid out over the whole width of its document.
    ApplyToTable(*Table);
    // A single row leaves no heading row above it, so heading styles are asked for only from two
    // rows on. They must be known before KLReportFillNewTable reads Settings.
    if (Settings.RowCount() > 1)
        GetHeadingStyles(Editor, Settings.HeadingTextStyleNo, Settings.HeadingParaNo);
    KLReportFillNewTable(*Table, Settings);
    // Kept because Table is empty after the move. It is used only if InsertItem succeeds, as the
    // left side of the && below is tested first.
    TKLTableItemInfo* Inserted = Table.get();
    if (Editor.InsertItem(UnicodeString(), std::move(Table)) && Inserted->GetCells(0, 0))
        Editor.SetSelectionBoundsIn(*Inserted->GetCells(0, 0), 0, 1, 0, 1);
}

// ---- report properties and highlighting
// ----------------------------------------------------------

KL_IMPLEMENT_CLASS(TklrActionDocProperties, TklAction) {
    P.Prop("DataProvider", &TklrActionDocProperties::DataProvider, &TklrActionDocProperties::SetDataProvider);
}

TklrActionDocProperties::TklrActionDocProperties(TComponent* AOwner) : TklAction(AOwner) {
    KLRRegisterHelpKeywords();
    Localize();
}

TklrActionDocProperties::~TklrActionDocProperties() {
    SetDataProvider(nullptr);
}

void TklrActionDocProperties::SetDataProvider(TKLReportDataProvider* Value) {
    KLRSetReference(*this, FDataProvider, Value);
}

void TklrActionDocProperties::Notification(TComponent* AComponent, TOperation Operation) {
    TklAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataProvider) SetDataProvider(nullptr);
}

void TklrActionDocProperties::Localize() {
    SetCaption(QNA_GetS(qnm_act_DocProperties, &GetControlPanel()));
    SetHint(QNA_GetS(qnm_act_DocPropertiesH, &GetControlPanel()));
}

void TklrActionDocProperties::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    if (!Editor) return;
    // Init's result is passed on to KLRExecuteDialog, and the document is written only in the
    // second callback, through Apply.
    KLRExecuteDialog<TfrmKLReportDocProperties>(
        *this, *Editor, nullptr,
        [&](TfrmKLReportDocProperties& Dialog) { return Dialog.Init(*Editor, FDataProvider); },
        [&](TfrmKLReportDocProperties& Dialog) { Dialog.Apply(*Editor); });
}

KL_IMPLEMENT_CLASS(TklrActionHighlightRules, TklAction) {}

// Registers no help keywords, unlike the neighbouring actions, since this one opens no dialog.
TklrActionHighlightRules::TklrActionHighlightRules(TComponent* AOwner) : TklAction(AOwner) {
    Localize();
}

void TklrActionHighlightRules::Localize() {
    SetCaption(QNA_GetS(qnm_act_HighlightRules, &GetControlPanel()));
    SetHint(QNA_GetS(qnm_act_HighlightRulesH, &GetControlPanel()));
}

// The check mark is read from the editor at each update, not remembered by the action, so one
// action can serve several editors with different settings. Without an editor it is unchecked.
void TklrActionHighlightRules::UpdateTarget(TObject* Target) {
    TklAction::UpdateTarget(Target);
    TCustomKalamosEdit* Editor = GetControl(Target);
    SetChecked(Editor && KLReportGetHighlightRules(*Editor));
}

void TklrActionHighlightRules::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Editor = GetControl(Target);
    if (!Editor) return;
    const bool Value = !KLReportGetHighlightRules(*Editor);
    KLReportSetHighlightRules(*Editor, Value);
    // Sets the mark at once instead of waiting for the next UpdateTarget.
    SetChecked(Value);
    Editor->RefreshAll();
}

// ---- report wizard -------------------------------------------------------------------------------

#include "KLReportWizardFrm.h"

KL_IMPLEMENT_CLASS(TklrActionReportWizard, TklAction) {}

TklrActionReportWizard::TklrActionReportWizard(TComponent* AOwner) : TklAction(AOwner) {
    KLRRegisterHelpKeywords();
    Localize();
}

// Each of the three links is released through its setter, which withdraws this action's free
// notification from the component.
TklrActionReportWizard::~TklrActionReportWizard() {
    SetDataProvider(nullptr);
    SetActionInsertTable(nullptr);
    SetActionNew(nullptr);
}

namespace {

// Points Field at Value, moving the free notification of Owner from the old component to the new.
template <class T>
void SetReference(TComponent& Owner, T*& Field, T* Value) {
    // Setting the same component again changes nothing. Otherwise the old one is released before
    // Field is overwritten, as its address would then be lost. Going from A to B removes the
    // notification from A and requests it from B; going from A to null only removes it.
    if (Value == Field) return;
    if (Field) Field->RemoveFreeNotification(&Owner);
    Field = Value;
    if (Value) Value->FreeNotification(&Owner);
}

}  // namespace

void TklrActionReportWizard::SetActionInsertTable(TklrActionInsertTable* Value) {
    SetReference(*this, FActionInsertTable, Value);
}

void TklrActionReportWizard::SetActionNew(TklActionNew* Value) {
    SetReference(*this, FActionNew, Value);
}

void TklrActionReportWizard::SetDataProvider(TKLReportDataProvider* Value) {
    SetReference(*this, FDataProvider, Value);
}

// After a linked action is cleared here, GetActionNew or GetActionInsertTable falls back to
// searching the owner. The data provider has no such fallback, so the wizard is disabled at the
// next update.
void TklrActionReportWizard::Notification(TComponent* AComponent, TOperation Operation) {
    TklAction::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FDataProvider)
        SetDataProvider(nullptr);
    else if (AComponent == FActionInsertTable)
        SetActionInsertTable(nullptr);
    else if (AComponent == FActionNew)
        SetActionNew(nullptr);
}

// An action assigned explicitly wins; otherwise one is searched for under this action's owner. The
// cast relies on the search being limited to that class. The result is null when there is no owner
// or no match, which ExecuteTarget reports as an error.
TklActionNew* TklrActionReportWizard::GetActionNew() const {
    if (FActionNew) return FActionNew;
    return Owner() ? static_cast<TklActionNew*>(KLAFindComponentByClass(Owner(), TklActionNew::StaticClass()))
                   : nullptr;
}

// Found in the same way as the action above, but here null is acceptable: the wizard then runs
// without a field name handler.
TklrActionInsertTable* TklrActionReportWizard::GetActionInsertTable() const {
    if (FActionInsertTable) return FActionInsertTable;
    return Owner() ? static_cast<TklrActionInsertTable*>(
                         KLAFindComponentByClass(Owner(), TklrActionInsertTable::StaticClass()))
                   : nullptr;
}

// ControlPanel is stored as a pointer, so the options must not outlive the panel; ExecuteTarget
// uses them only for the duration of one call.
TKLReportTemplateOptions TklrActionReportWizard::TemplateOptions() const {
    TKLReportTemplateOptions Options;
    Options.FullWidthTables = FullWidthTables;
    Options.AccentedTextStyleTemplateName = AccentedTextStyleTemplateName;
    Options.ReportFooterStyleTemplateName = ReportFooterStyleTemplateName;
    Options.ControlPanel = &GetControlPanel();
    return Options;
}

void TklrActionReportWizard::Localize() {
    SetCaption(QNA_GetS(qnm_act_ReportWizard, &GetControlPanel()));
    SetHint(QNA_GetS(qnm_act_ReportWizardH, &GetControlPanel()));
}

// A missing provider disables the action, so the exception in ExecuteTarget is met only when it is
// called directly.
void TklrActionReportWizard::UpdateTarget(TObject* Target) {
    SetEnabled(GetEnabledDefault(GetControl(Target)) && FDataProvider);
}

// Runs in a strict order: check the components, let the user save, show the wizard, empty the
// document, write the report. Components missing from the setup raise exceptions, while a provider
// without suitable tables gives the user a message.
void TklrActionReportWizard::ExecuteTarget(TObject* Target) {
    if (!FDataProvider) throw EKalamosError(u"The Report Wizard needs a data provider");
    TklActionNew* New = GetActionNew();
    if (!New) throw EKalamosError(u"TklActionNew is needed");
    TCustomKalamosEdit* Editor = GetControl(Target);
    // SaveBeforeExecution returning false stops the command before the wizard is shown.
    if (!Editor || !New->SaveBeforeExecution(*Editor)) return;
    TKLAControlPanel& Panel = GetControlPanel();
    std::unique_ptr<TfrmKLReportWizard> Dialog(
        CreateForm<TfrmKLReportWizard>(Application(), &Panel, Editor->GetUseThemes()));
    // The handler captures a bare pointer, so the insertion action must stay alive as long as the
    // dialog can ask it about field names.
    if (TklrActionInsertTable* InsertTable = GetActionInsertTable())
        Dialog->FOnIsIDFieldName = [InsertTable](TObject& Sender, const UnicodeString& FieldName,
                                                 bool& IsID) {
            InsertTable->DoIsIDFieldName(Sender, FieldName, IsID);
        };
    // Must be set before Init, which decides from the provider's data whether the wizard can run.
    Dialog->DataProvider = FDataProvider;
    if (!Dialog->Init(StartFromAllDataSets, AllowSelfReferences)) {
        KLA_MessageBox(QNA_GetS(qnm_qn_NeedsTables, &Panel), KLA_GetS(KLATextErrorTitle, &Panel),
                       MB_ICONERROR);
        return;
    }
    if (Dialog->ShowModal() != mrOk) return;
    // The user was asked to save already.
    Editor->Modified = false;
    // The old content is given up only here, after the wizard was closed with OK. The new report
    // is then written into the emptied document.
    New->ExecuteTarget(Editor);
    try {
        CreateReportTemplate(*Editor, Dialog->Data(), TemplateOptions(), *FDataProvider,
                             KLReportTemplateWidth(*Editor));
    } catch (...) {
        // What was written stays, and the document counts as changed, so that closing it asks first.
        Editor->Change();
        throw;
    }
    // Laid out first, so that whoever reacts to Change finds the finished document.
    Editor->Format();
    Editor->Change();
}
