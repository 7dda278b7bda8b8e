// KLReportRowGenerationRulesFrm.h — the "Row Generation Rules" dialog: the rules and nested rules of
// one report table, edited on a copy of the table shown in the dialog's preview.
//
// The caller makes the dialog with CreateForm<TfrmKLRowGenerationRules>(Owner, ControlPanel, UseThemes),
// calls Init with the document's table and, when ShowModal answers mrOk, hands GetRules() to the
// table's undoable SetRowGenerationRules. The document's table is never touched: every edit goes at
// once into the copy, which lives in the preview and goes with the dialog.
//
// A number that does not fit the table is shown clamped, with a note, and stays stored as it was until
// the user edits that very control.
#pragma once
#include <bitset>

#include "KLReportDataQueryPicker.h"
#include "KLReportRowGenerationRulesLogic.h"
#include "editor/KLKalamosViewer.h"
#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLSpinEdit.h"

class TCustomKalamosEdit;
class TColorDialog;
class TKLReportDataProvider;

class TfrmKLRowGenerationRules : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLRowGenerationRules, TfrmKLBase)
public:
    // What the pages on the right show.
    enum TCurrentView { cvNone, cvOverview, cvRootRule, cvNestedRule };

    TfrmKLRowGenerationRules(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes);

    // Copies Table into the preview and shows its rules, the root selected. False when the table cannot
    // be copied; the dialog is then empty and must not be shown. DataProvider (may be null) fills the
    // pickers; ColorDialog (may be null) serves the highlight colour's "more colours".
    bool Init(TCustomKalamosEdit* Editor, TKLReportTableItemInfo* Table, TKLReportDataProvider* DataProvider,
              TColorDialog* ColorDialog);
    // The edited rules, owned by the dialog's copy.
    TKLRowGenerationRules& GetRules() const;
    // Whether a top-level rule of the copy has a nested rule.
    bool HasSubRules() const;
    UnicodeString GetRuleNameForTree(const TKLRowGenerationCustomRule& Rule) const;
    // The table copy (null before Init made it).
    TKLReportTableItemInfo* ReportTable() const { return FReportTable; }
    TCurrentView CurrentView() const { return FCurrentView; }

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    void ApplyZoomPercent() override;
    bool GetMyClientSize(int& Width, int& Height) override;
    void DoFormResize() override;
    // Whether the preview may take NewSize pixels: the rules area keeps more than 220 pixels at 100 %
    // zoom and 96 pixels per inch.
    void Splitter1CanResize(TObject& Sender, int& NewSize, bool& Accept);

    // --- controls (made by CreateControls; owned by the form)
    TPanel* panMain = nullptr;
    TPanel* panRules = nullptr;
    TPanel* panTree = nullptr;
    TPanel* panPreview = nullptr;
    TSplitter* Splitter1 = nullptr;
    TSplitter* Splitter2 = nullptr;
    TTreeView* tv = nullptr;
    TButton *btnAddRule = nullptr, *btnAddSubRule = nullptr, *btnDeleteRule = nullptr;
    TButton *btnRuleUp = nullptr, *btnRuleDown = nullptr;
    TPageControl* pc = nullptr;
    TTabSheet *tsMain = nullptr, *tsDataquery = nullptr, *tsColCopy = nullptr, *tsCrossTab = nullptr,
              *tsSubRule = nullptr, *tsOverview = nullptr;
    // Main
    TLabel *lblRuleName = nullptr, *lblFirstRow = nullptr, *lblRowCount = nullptr,
           *lblHighlightColor = nullptr;
    TEdit* txtName = nullptr;
    TKLSpinEdit *seFirstRow = nullptr, *seRowCount = nullptr;
    TKLColorCombo* cmbHighlight = nullptr;
    TCheckBox* cbEssential = nullptr;
    TButton* btnCheck = nullptr;
    TLabel *lblRowError = nullptr, *lblNoSubrules = nullptr;
    // Data query
    TPanel* panHelperDataQuery = nullptr;
    TSplitter* spltDataQuery = nullptr;
    TLabel *lblTablesDataQuery = nullptr, *lblFieldsDataQuery = nullptr, *lblDataQuery = nullptr;
    TListBox *lstTablesDataQuery = nullptr, *lstFieldsDataQuery = nullptr;
    TButton *btnInsertTableInDataQuery = nullptr, *btnInsertFieldInDataQuery = nullptr;
    TMemo* memoDataQuery = nullptr;
    // Columns
    TLabel *lblColCopyInfo = nullptr, *lblCopyFirstCol = nullptr, *lblCopyColCount = nullptr,
           *lblCopySpacingColCount = nullptr, *lblCopyMaxCount = nullptr, *lblCopyMaxCountHint = nullptr;
    TKLSpinEdit *seCopyFirstCol = nullptr, *seCopyColCount = nullptr, *seCopySpacingColCount = nullptr,
                *seCopyMaxCount = nullptr;
    TLabel *lblColCopyError = nullptr, *lblColCopyingRes = nullptr;
    // Cross tabulation
    TPanel* panHelperCrossTab = nullptr;
    TSplitter* spltCrossTab = nullptr;
    TLabel *lblTablesKeyFields = nullptr, *lblFieldsKeyFields = nullptr;
    TListBox *lstTablesKeyFields = nullptr, *lstFieldsKeyFields = nullptr;
    TButton* btnAddKeyField = nullptr;
    TCheckBox *cbAllowSummaryCols = nullptr, *cbAllowSummaryRows = nullptr;
    TLabel *lblKeyFields = nullptr, *lblCrossTabHint = nullptr;
    TEdit* txtKeyFields = nullptr;
    // Subrule properties
    TLabel *lblSkipLeftColCount = nullptr, *lblSkipRightColCount = nullptr, *lblSubruleError = nullptr;
    TKLSpinEdit *seSkipLeftColCount = nullptr, *seSkipRightColCount = nullptr;
    TCheckBox* clMergeWithPrevious = nullptr;
    // Overview, preview, buttons
    TKalamos* klOverview = nullptr;
    TLabel* lblPreview = nullptr;
    TKalamos* klPreview = nullptr;
    TCheckBox* cbNoColor = nullptr;
    TButton *btnOk = nullptr, *btnCancel = nullptr;

    // --- handlers
    void tvChange(TObject& Sender, TTreeNode* Node);
    void btnAddRuleClick(TObject& Sender);
    void btnAddSubRuleClick(TObject& Sender);
    void btnDeleteRuleClick(TObject& Sender);
    void btnRuleUpClick(TObject& Sender);
    void btnRuleDownClick(TObject& Sender);
    void RuleControlsChange(TObject& Sender);
    void btnCheckClick(TObject& Sender);
    void btnOkClick(TObject& Sender);
    void cbNoColorClick(TObject& Sender);
    // Appends the field chosen in the key-field picker to the key fields.
    void btnAddKeyFieldClick(TObject& Sender);

private:
    // The spin edits of the rule settings, by TKLRuleNumberField.
    TKLSpinEdit* NumberEdit(TKLRuleNumberField Field) const;
    // The controls a rule is edited with, for the dirty flags (one per control).
    enum TRuleControl {
        rcName,
        rcDataQuery,
        rcHighlight,
        rcEssential,
        rcAllowSummaryCols,
        rcAllowSummaryRows,
        rcKeyFields,
        rcMerge,
        rcNumbers  // then one per TKLRuleNumberField
    };
    static constexpr int RuleControlCount = rcNumbers + KLRuleNumberFieldCount;
    static constexpr int NumberControl(TKLRuleNumberField Field) { return int(rcNumbers) + int(Field); }
    int RuleControlOf(const TObject& Sender) const;

    void PrepareOverviewKLStyle();
    void AdjustControlCoords();
    void BuildTree(TKLRowGenerationCustomRule* Rule);
    void AddRuleNode(TTreeNode* Parent, TKLRowGenerationCustomRule* Rule);
    TKLRowGenerationCustomRule* SelectedRule() const;
    void SetView(TCurrentView View);
    void UpdateRuleButtons();
    void ShowOverviewUI();
    void RuleToUI(TKLRowGenerationCustomRule* Rule);
    void UIToRule(TKLRowGenerationCustomRule* Rule);
    void UpdateNotes(const TKLRowGenerationCustomRule& Rule);
    void UpdateCopyCountLabel(const TKLRowGenerationRule& Rule);
    void AfterRuleAdded(TKLRowGenerationCustomRule* Rule);
    void MoveSelectedRule(int Delta);

    TKLReportTableItemInfo* FReportTable = nullptr;  // an item of klPreview's document
    TKLReportDataProvider* FDataProvider = nullptr;
    // The pickers of the data query (inserting into the memo) and of the key fields.
    std::unique_ptr<TKLDataQueryPicker> FDataQueryPicker;
    std::unique_ptr<TKLDataQueryPicker> FKeyFieldPicker;
    TCurrentView FCurrentView = cvNone;
    bool FUpdatingRule = false;
    bool FZooming = false;
    // The controls the user changed since the rule was shown: only those are written to the rule.
    std::bitset<RuleControlCount> FEdited;
};
