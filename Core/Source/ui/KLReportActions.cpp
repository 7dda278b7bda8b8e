#include "KLReportActions.h"

#include "KLReportDataProvider.h"
#include "kalamos/KLTable.h"

namespace {
// The actions library's own text: the title of its error boxes.
constexpr int KLATextErrorTitle = 342;

// The scroll position of an editor, put back when the scope ends.
class TKLScrollKeeper {
public:
    explicit TKLScrollKeeper(TCustomKalamosEdit& Editor)
        : FEditor(Editor), FV(Editor.VScrollPos), FH(Editor.HScrollPos) {
        FEditor.BeginUpdate();
    }
    ~TKLScrollKeeper() {
        FEditor.VScrollPos = FV;
        FEditor.HScrollPos = FH;
        FEditor.EndUpdate();
    }
    TKLScrollKeeper(const TKLScrollKeeper&) = delete;
    TKLScrollKeeper& operator=(const TKLScrollKeeper&) = delete;

private:
    TCustomKalamosEdit& FEditor;
    int FV, FH;
};
}  // namespace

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

TklrCustomActionReportTable::TklrCustomActionReportTable(TComponent* AOwner) : TklActionTableCell(AOwner) {
    KLRRegisterHelpKeywords();
}

bool TklrCustomActionReportTable::IsApplicable(TCustomKalamosEdit&, TKLTableItemInfo&, int) {
    return true;
}

void TklrCustomActionReportTable::Localize() {
    if (FQNMessageID == qnm_Empty) return TklActionTableCell::Localize();
    SetCaption(QNA_GetS(FQNMessageID, &GetControlPanel()));
    SetHint(QNA_GetS(static_cast<TQNMessageID>(FQNMessageID + 1), &GetControlPanel()));
}

KL_IMPLEMENT_CLASS(TklrCustomActionReportTableWithDataProvider, TklrCustomActionReportTable) {}

TklrCustomActionReportTableWithDataProvider::TklrCustomActionReportTableWithDataProvider(TComponent* AOwner)
    : TklrCustomActionReportTable(AOwner) {}

TklrCustomActionReportTableWithDataProvider::~TklrCustomActionReportTableWithDataProvider() {
    SetDataProvider(nullptr);
}

void TklrCustomActionReportTableWithDataProvider::SetDataProvider(TKLReportDataProvider* Value) {
    if (Value == FDataProvider) return;
    if (FDataProvider) FDataProvider->RemoveFreeNotification(this);
    FDataProvider = Value;
    if (Value) Value->FreeNotification(this);
}

void TklrCustomActionReportTableWithDataProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TklrCustomActionReportTable::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataProvider) SetDataProvider(nullptr);
}

// ---- conversion ----------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TklrActionConvertToReportTable, TklActionTableCell) {}

TklrActionConvertToReportTable::TklrActionConvertToReportTable(TComponent* AOwner)
    : TklActionTableCell(AOwner) {
    KLRRegisterHelpKeywords();
    Localize();
}

void TklrActionConvertToReportTable::Localize() {
    SetCaption(QNA_GetS(qnm_act_ConvertToReportTable, &GetControlPanel()));
    SetHint(QNA_GetS(qnm_act_ConvertToReportTableH, &GetControlPanel()));
}

bool TklrActionConvertToReportTable::ExecuteCommand(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table,
                                                    int ItemNo) {
    ReplaceByReportTable(Editor, Table, ItemNo, GetControlPanel(), true);
    return false;
}

bool TklrActionConvertToReportTable::IsApplicable(TCustomKalamosEdit&, TKLTableItemInfo&, int) {
    return true;
}

TKLReportTableItemInfo* ReplaceByReportTable(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table, int ItemNo,
                                             const TKLAControlPanel& ControlPanel, bool ShowError) {
    if (ItemNo < 0) ItemNo = Table.GetMyItemNo();
    TCustomKLData* Data = Table.GetOwnerData();
    std::unique_ptr<TKLReportTableItemInfo> Copy = Data ? KLRMakeTableCopy(Editor, Table) : nullptr;
    TKLReportTableItemInfo* Result = nullptr;
    if (Copy && ItemNo >= 0) {
        TKLScrollKeeper Keeper(Editor);
        // The table may lie in a cell of another table: it is selected in its own document.
        TKLReportTableItemInfo* Inserted = Copy.get();
        if (Editor.SetSelectionBoundsIn(*Data, ItemNo, 0, ItemNo, 1) &&
            Editor.InsertItem(UnicodeString(), std::move(Copy)) && Editor.GetCurrentItem() == Inserted) {
            // The copy was read completely before the insertion; telling it again adds no undo step of
            // its own, so that the conversion stays one insertion to undo.
            Inserted->AfterLoading(kllfKLF);
            Result = Inserted;
        }
    }
    if (!Result && ShowError)
        KLA_MessageBox(QNA_GetS(qnm_msg_ConversionFailed, &ControlPanel),
                       KLA_GetS(KLATextErrorTitle, &ControlPanel), MB_ICONERROR);
    return Result;
}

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

// ---- report wizard -------------------------------------------------------------------------------

#include "KLReportWizardFrm.h"

KL_IMPLEMENT_CLASS(TklrActionReportWizard, TklAction) {}

TklrActionReportWizard::TklrActionReportWizard(TComponent* AOwner) : TklAction(AOwner) {
    KLRRegisterHelpKeywords();
    Localize();
}

TklrActionReportWizard::~TklrActionReportWizard() {
    SetDataProvider(nullptr);
    SetActionInsertTable(nullptr);
    SetActionNew(nullptr);
}

namespace {

// Points Field at Value, moving the free notification of Owner from the old component to the new.
template <class T>
void SetReference(TComponent& Owner, T*& Field, T* Value) {
    if (Value == Field) return;
    if (Field) Field->RemoveFreeNotification(&Owner);
    Field = Value;
    if (Value) Value->FreeNotification(&Owner);
}

}  // namespace

void TklrActionReportWizard::SetActionInsertTable(TklActionInsertTable* Value) {
    SetReference(*this, FActionInsertTable, Value);
}

void TklrActionReportWizard::SetActionNew(TklActionNew* Value) {
    SetReference(*this, FActionNew, Value);
}

void TklrActionReportWizard::SetDataProvider(TKLReportDataProvider* Value) {
    SetReference(*this, FDataProvider, Value);
}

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

TklActionNew* TklrActionReportWizard::GetActionNew() const {
    if (FActionNew) return FActionNew;
    return Owner() ? static_cast<TklActionNew*>(KLAFindComponentByClass(Owner(), TklActionNew::StaticClass()))
                   : nullptr;
}

TklActionInsertTable* TklrActionReportWizard::GetActionInsertTable() const {
    if (FActionInsertTable) return FActionInsertTable;
    return Owner() ? static_cast<TklActionInsertTable*>(
                         KLAFindComponentByClass(Owner(), TklActionInsertTable::StaticClass()))
                   : nullptr;
}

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

void TklrActionReportWizard::UpdateTarget(TObject* Target) {
    SetEnabled(GetEnabledDefault(GetControl(Target)) && FDataProvider);
}

void TklrActionReportWizard::ExecuteTarget(TObject* Target) {
    if (!FDataProvider) throw EKalamosError(u"The Report Wizard needs a data provider");
    TklActionNew* New = GetActionNew();
    if (!New) throw EKalamosError(u"TklActionNew is needed");
    TCustomKalamosEdit* Editor = GetControl(Target);
    if (!Editor || !New->SaveBeforeExecution(*Editor)) return;
    TKLAControlPanel& Panel = GetControlPanel();
    std::unique_ptr<TfrmKLReportWizard> Dialog(
        CreateForm<TfrmKLReportWizard>(Application(), &Panel, Editor->GetUseThemes()));
    Dialog->DataProvider = FDataProvider;
    if (!Dialog->Init(StartFromAllDataSets, AllowSelfReferences)) {
        KLA_MessageBox(QNA_GetS(qnm_qn_NeedsTables, &Panel), KLA_GetS(KLATextErrorTitle, &Panel),
                       MB_ICONERROR);
        return;
    }
    if (Dialog->ShowModal() != mrOk) return;
    // The user was asked to save already.
    Editor->Modified = false;
    New->ExecuteTarget(Editor);
    try {
        CreateReportTemplate(*Editor, Dialog->Data(), TemplateOptions(), *FDataProvider,
                             KLReportTemplateWidth(*Editor));
    } catch (...) {
        // What was written stays, and the document counts as changed, so that closing it asks first.
        Editor->Change();
        throw;
    }
    Editor->Format();
    Editor->Change();
}
