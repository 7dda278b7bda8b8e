// KLReportCellFrm.h — TfrmKLReportCell, the dialog that edits the report settings of the selected cells
// of a report table (data query, name, preview highlight colour, background colour scale and diagram)
// and the table's lists of colour scales and diagrams.
//
// The dialog works on copies (KLReportCellSettings.h) and changes the table only in Apply, after OK.
// The colour scale and diagram dialogs and the kind chooser are opened from its second page.
#pragma once
#include <memory>

#include "KLReportCellSettings.h"
#include "KLReportDataQueryPicker.h"
#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"

class TCustomKalamosEdit;
class TKLReportDataProvider;
class TColorDialog;

class TfrmKLReportCell : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLReportCell, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;

    // Fills the dialog from Table's template cell (the edited cell, else the leftmost selected cell of
    // the lowest row with a selected cell). False when there is no table or it has no such cell: the
    // dialog must then not be shown. Editor is not used;
    // DataProvider and ColorDialog (which the colour pickers here and in the sub-dialogs ask through)
    // may be null.
    bool Init(TCustomKalamosEdit* Editor, TKLReportTableItemInfo* Table, TKLReportDataProvider* DataProvider,
              TColorDialog* ColorDialog);
    // Writes the dialog's settings into the table given to Init (one undo step in an editor).
    void Apply(TCustomKalamosEdit* Editor, TKLReportTableItemInfo& Table);

    // The settings as the dialog holds them (for the caller and tests).
    TKLReportCellSettings& Settings() { return FSettings; }

    void CreateControls() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;
    void DoFormResize() override;
    void ApplyZoomPercent() override;

    // --- the form's controls
    TPageControl* pcMain = nullptr;
    TTabSheet* tsDataquery = nullptr;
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
    TPanel* panName = nullptr;
    TLabel* lblName = nullptr;
    TEdit* txtName = nullptr;
    TTabSheet* tsVis = nullptr;
    TLabel* lblColorScale = nullptr;
    TComboBox* cmbColorScale = nullptr;
    TButton* btnAddColorChanger = nullptr;
    TButton* btnEditColorChanger = nullptr;
    TButton* btnDeleteColorChanger = nullptr;
    TLabel* lblVis = nullptr;
    TComboBox* cmbVisualizer = nullptr;
    TButton* btnAddVis = nullptr;
    TButton* btnEditVis = nullptr;
    TButton* btnDeleteVis = nullptr;
    TLabel* lblHighlightColor = nullptr;
    TKLColorCombo* cmbHighlight = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

private:
    // One of the two lists on the second page: its settings and its controls.
    struct TListControls {
        TKLReportCellItemList* List;
        TComboBox* Combo;
        TButton* Edit;
        TButton* Delete;
    };
    TListControls ColorScaleControls();
    TListControls DiagramControls();

    // The combo box shows List's entries and choice; Edit and Delete follow the choice.
    void ShowList(const TListControls& L);
    void ListClick(const TListControls& L);
    void DeleteClick(const TListControls& L);
    void DrawEntry(TComboBox& Combo, int Index, TCanvas& Canvas, const TRect& Rect, TOwnerDrawState State);

    void btnAddColorChangerClick();
    void btnEditColorChangerClick();
    void btnAddVisClick();
    void btnEditVisClick();
    // The colour scale or diagram dialog on item Index of the working copy; true on OK.
    bool EditColorChanger(int Index);
    bool EditVisualizer(int Index);
    // Asks for the kind of a new diagram and appends one of that kind; null when cancelled.
    TKLReportCustomValueVisualizer* ChooseVisualizer();
    void ShowError(const UnicodeString& Text);
    void AdjustControlsCoords();

    TKLReportCellSettings FSettings;
    std::unique_ptr<TKLDataQueryPicker> FPicker;
    TKLReportTableItemInfo* FReportTable = nullptr;
    TKLReportDataProvider* FDataProvider = nullptr;
    bool FUpdating = false;  // the controls are being filled: their change events are not the user's
    bool FZooming = false;   // the form is being scaled: its resizes are not laid out
};
