// KLReportCrossTabFrm.h — TfrmKLCrossTab, the dialog that edits the cross-tabulation of a report
// table: the header block's position, the column generation mode, the text for empty cells, the
// column limits, the highlight colour and the ordered header levels with their fields, data queries
// and value ranges.
//
// The dialog works on a copy of the table in its preview, never on the document's table: every edit
// goes into the copy at once and the preview shows it with the cross-tab header highlighted. The
// caller (the cross-tab action) hands GetCrossTab to the table's undoable setter after OK; Cancel
// drops the copy. Check tests the settings and says what is wrong; OK accepts them as they are.
//
// The tree shows a root node (the Main and Overview pages) and one node per level (the Fields page,
// and the Data query or Range page by the generation mode). What the pages decide is in
// KLReportCrossTabFrmLogic.h.
#pragma once
#include <memory>

#include "KLReportCrossTabFrmLogic.h"
#include "KLReportDataQueryPicker.h"
#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLSpinEdit.h"

class TColorDialog;
class TCustomKalamosEdit;
class TKLReportDataProvider;
class TKLReportTableItemInfo;
class TKalamos;

class TfrmKLCrossTab : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLCrossTab, TfrmKLBase)
public:
    TfrmKLCrossTab(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes);
    ~TfrmKLCrossTab() override;

    // Copies Table (the document's report table, unchanged) into the preview and fills the dialog.
    // DataProvider (may be nil) lists the tables and fields of the pickers; ColorDialog (may be nil)
    // is the one the highlight colour's "more colours" asks through. False when the table cannot be
    // copied: the dialog is then not to be shown.
    bool Init(TCustomKalamosEdit* Editor, TKLReportTableItemInfo* Table, TKLReportDataProvider* DataProvider,
              TColorDialog* ColorDialog);
    // The edited settings, owned by the copy; valid until the dialog is freed.
    TKLCrossTab& GetCrossTab() const;
    // The copy shown in the preview (nil before Init succeeded).
    TKLReportTableItemInfo* PreviewTable() const { return FReportTable; }
    // The level whose pages are shown; -1 while the root is shown.
    int CurrentLevel() const { return FLevel; }

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    void ApplyZoomPercent() override;
    bool GetMyClientSize(int& Width, int& Height) override;
    void DoFormResize() override;

    // ---- controls
    TPanel* panMain = nullptr;
    TPanel* panTop = nullptr;
    TPanel* panTree = nullptr;
    TTreeView* tv = nullptr;
    TButton* btnAddLevel = nullptr;
    TButton* btnDeleteLevel = nullptr;
    TButton* btnUp = nullptr;
    TButton* btnDown = nullptr;
    TPageControl* pc = nullptr;
    TTabSheet* tsMain = nullptr;
    TTabSheet* tsOverview = nullptr;
    TTabSheet* tsFields = nullptr;
    TTabSheet* tsDataquery = nullptr;
    TTabSheet* tsRange = nullptr;
    // Main page
    TLabel* lblFirstRow = nullptr;
    TKLSpinEdit* seFirstRow = nullptr;
    TLabel* lblColumn = nullptr;
    TKLSpinEdit* seColumn = nullptr;
    TLabel* lblColGenerationMode = nullptr;
    TComboBox* cmbColumnGenerationType = nullptr;
    TLabel* lblTextForEmptyCells = nullptr;
    TEdit* txtTextForEmptyCells = nullptr;
    TLabel* lblMaxTotalColCount = nullptr;
    TKLSpinEdit* seMaxTotalColCount = nullptr;
    TLabel* lblMaxColCount = nullptr;
    TKLSpinEdit* seMaxColCount = nullptr;
    TLabel* lblHighlightColor = nullptr;
    TKLColorCombo* cmbHighlight = nullptr;
    TLabel* lblError = nullptr;
    // Overview page
    TKalamos* klOverview = nullptr;
    // Fields page
    TPanel* panHelperKeyFields = nullptr;
    TLabel* lblTablesKeyFields = nullptr;
    TListBox* lstTablesFields = nullptr;
    TLabel* lblFieldsKeyFields = nullptr;
    TListBox* lstFieldsFields = nullptr;
    TButton* btnSetFieldName = nullptr;
    TButton* btnSetDataQueryFieldName = nullptr;
    TButton* btnSetCaptionFieldName = nullptr;
    TSplitter* spltCrossTab = nullptr;
    TPanel* panFields = nullptr;
    TLabel* lblFieldsHint = nullptr;
    TLabel* lblFieldName = nullptr;
    TEdit* txtFieldName = nullptr;
    TLabel* lblDataQueryFieldName = nullptr;
    TEdit* txtDataQueryFieldName = nullptr;
    TLabel* lblSort = nullptr;
    TComboBox* cmbSort = nullptr;
    TLabel* lblCaptionFieldName = nullptr;
    TEdit* txtCaptionFieldName = nullptr;
    TCheckBox* cbCaseSensitive = nullptr;
    // Data query page
    TPanel* panHelperDataQuery = nullptr;
    TLabel* lblTablesDataQuery = nullptr;
    TListBox* lstTablesDataQuery = nullptr;
    TButton* btnInsertTableInDataQuery = nullptr;
    TLabel* lblFieldsDataQuery = nullptr;
    TListBox* lstFieldsDataQuery = nullptr;
    TButton* btnInsertFieldInDataQuery = nullptr;
    TSplitter* spltDataQuery = nullptr;
    TPanel* panDataQuery = nullptr;
    TLabel* lblDataQuery = nullptr;
    TMemo* memoDataQuery = nullptr;
    // Range page
    TLabel* lblValueType = nullptr;
    TComboBox* cmbValueType = nullptr;
    TPanel* panNumRange = nullptr;
    TLabel* lblNumFrom = nullptr;
    TKLSpinEdit* seNumFrom = nullptr;
    TLabel* lblNumTo = nullptr;
    TKLSpinEdit* seNumTo = nullptr;
    TLabel* lblNumStep = nullptr;
    TKLSpinEdit* seNumStep = nullptr;
    TPanel* panDateTimeRange = nullptr;
    TLabel* lblDateTimeFrom = nullptr;
    TDateTimePicker* dtpFrom = nullptr;
    TLabel* lblDateTimeTo = nullptr;
    TDateTimePicker* dtpTo = nullptr;
    TLabel* lblDateTimeStep = nullptr;
    TKLSpinEdit* seDateTimeStep = nullptr;
    TComboBox* cmbDateTimeStep = nullptr;
    TPanel* panBooleanRange = nullptr;
    TCheckBox* cbFrom = nullptr;
    TCheckBox* cbTo = nullptr;
    TLabel* lblBooleanHint = nullptr;
    // Preview
    TSplitter* Splitter1 = nullptr;
    TPanel* panPreview = nullptr;
    TLabel* lblPreview = nullptr;
    TKalamos* klPreview = nullptr;
    TCheckBox* cbNoColor = nullptr;
    TButton* btnCheck = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    // ---- handlers (bound at creation; tests may call them as the events do)
    void tvChange();
    void btnAddLevelClick();
    void btnDeleteLevelClick();
    void btnUpClick();
    void btnDownClick();
    void CrossTabControlChange(TObject& Sender);
    void seMaxColCountChange();
    void btnCheckClick();
    void btnOkClick();
    void cbNoColorClick();
    void Splitter1CanResize(int& NewSize, bool& Accept);
    void LevelControlsChange(TObject& Sender);
    void cmbValueTypeClick();
    void btnSetFieldNameClick();
    void btnSetDataQueryFieldNameClick();
    void btnSetCaptionFieldNameClick();

private:
    TKLReportTableItemInfo* FReportTable = nullptr;  // the copy; the preview document owns it
    int FLevel = -1;
    TKLReportDataProvider* FDataProvider = nullptr;  // not owned; may be nil
    bool FUpdating = false;
    bool FZooming = false;  // the base form is scaling the dialog
    TKLCrossTabMainPage FMainPage;
    unsigned FRangeEdited = 0;  // the range parts edited since the level pages were filled

    void MakeMainPage();
    void MakeFieldsPage();
    void MakeDataQueryPage();
    void MakeRangePage();
    void MakePreview();
    void BindEvents();
    void AdjustControlCoords();
    void PrepareOverviewKLStyle();
    void PlaceCopyInPreview();

    void BuildTree(int Index);
    void ShowOverviewUI();
    void FillOverview();
    void ShowLevelUI();
    void LevelToUI(int Index);
    void UIToLevel(int Index);
    void CrossTabToUI();
    void UIToCrossTab(TKLCrossTabMainControl Edited);
    void ShowRange(const TKLCrossTabRange& Range);
    TKLCrossTabRange RangeFromUI() const;
    void FillStepUnits(int Count, int Selected);
    void RepaintPreview();
    TKLCrossTabLevel* Level(int Index) const;

    // The pickers of the Data query page (inserting into the memo) and of the Fields page (setting
    // the field-name edits through the set buttons).
    std::unique_ptr<TKLDataQueryPicker> FDataQueryPicker;
    std::unique_ptr<TKLDataQueryPicker> FFieldsPicker;
    void SetFieldFromPicker(TEdit* Edit);
};
