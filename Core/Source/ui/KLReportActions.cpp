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
