// KLReportValueVisualizerFrm.h — TfrmKLValueVisualizer, the "Cell Background Diagram" dialog: the
// name, expression, value range, position and margins of one of a report table's cell background
// diagrams, the settings of its kind on pages of their own, and a live preview of the diagram in ten
// sample cells that copy the look of the edited cell.
//
// The dialog edits a working copy of the same kind that lives in the preview's table; the given
// diagram changes only in GetResult, which the caller runs after OK with that same diagram.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "KLReportAreaSizeVisualizer.h"
#include "KLReportBarVisualizer.h"
#include "KLReportColoredShapeVisualizer.h"
#include "KLReportGaugeVisualizer.h"
#include "KLReportLocalize.h"
#include "KLReportPieVisualizer.h"
#include "KLReportRangeControls.h"
#include "KLReportShapeRepeaterVisualizer.h"
#include "KLReportSignalStrengthVisualizer.h"
#include "KLReportTable.h"
#include "editor/KLKalamosViewer.h"
#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"

class TKLReportDataProvider;
class TColorDialog;
class TfrmKLValueVisualizer : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLValueVisualizer, TfrmKLBase)
public:
    TfrmKLValueVisualizer(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes);
    ~TfrmKLValueVisualizer() override;

    // Loads the dialog from Visualizer, which is not changed. Table is the report table, Cell the edited
    // cell (whose look the preview copies and whose document's style gives the units); DataProvider
    // (may be nil) fills the picker; the colour pickers ask through ColorDialog (may be nil). False when
    // Visualizer is of no known kind or the controls could not be filled: the dialog must not be shown.
    bool Init(TKLReportCustomValueVisualizer& Visualizer, TKLReportDataProvider* DataProvider,
              TKLReportTableItemInfo& Table, TKLReportTableCellData& Cell, TColorDialog* ColorDialog);
    // Writes the dialog's diagram into Visualizer (which keeps its id).
    void GetResult(TKLReportCustomValueVisualizer& Visualizer);
    // The working copy (nil before Init or for an unknown kind) and the preview's table.
    TKLReportCustomValueVisualizer* WorkingCopy() const { return FVisualizer; }
    TKLReportTableItemInfo* PreviewTable() const { return FReportTable; }

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;

    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TPageControl* pc = nullptr;
    TTabSheet *tsMain = nullptr, *tsMain2 = nullptr, *tsAreaSize = nullptr, *tsBars = nullptr,
              *tsBarsAxis = nullptr, *tsShape = nullptr, *tsShapeColors = nullptr, *tsShapeLayout = nullptr,
              *tsPie = nullptr, *tsSignalStrength = nullptr, *tsGauge = nullptr, *tsCShape = nullptr;
    TKLValueMainPage Main;  // the picker, the name and the expression
    // Range and position
    TGroupBox *gbRange = nullptr, *gbMargins = nullptr;
    TLabel *lblMin = nullptr, *lblMax = nullptr, *lblValue = nullptr, *lblHMargin = nullptr,
           *lblVMargin = nullptr;
    TComboBox *cmbMinType = nullptr, *cmbMaxType = nullptr;
    TKLSpinEdit *seMin = nullptr, *seMax = nullptr, *seHMargin = nullptr, *seVMargin = nullptr;
    TGroupBox* gbPositionInCell = nullptr;
    TKLOfficeRadioGroup* rgPositionInCell = nullptr;
    // Preview
    TLabel* lblPreview = nullptr;
    TKalamos* klPreview = nullptr;
    // Area size
    TGroupBox *gbASSizes = nullptr, *gbASColors = nullptr;
    TKLSpinEdit *seASMin = nullptr, *seASMax = nullptr;
    TKLColorCombo *cmbASLineColor = nullptr, *cmbASColor = nullptr;
    TCheckBox* cbASGradient = nullptr;
    TComboBox* cmbASShape = nullptr;
    // Bars
    TGroupBox *gbBarSizes = nullptr, *gbBarColors = nullptr, *gbBarBackground = nullptr,
              *gbNegative = nullptr, *gbAxis = nullptr;
    TKLSpinEdit *seBarMaxWidth = nullptr, *seBarMaxLength = nullptr;
    TCheckBox *cbBarFitWidth = nullptr, *cbBarGradient = nullptr, *cbBarAutoLineColor = nullptr,
              *cbNegativePreview = nullptr;
    TKLColorCombo *cmbBarLineColor = nullptr, *cmbBarColor = nullptr, *cmbBarBackground = nullptr,
                  *cmbBarNegativeLineColor = nullptr, *cmbBarNegativeColor = nullptr,
                  *cmbBarAxisColor = nullptr;
    TComboBox *cmbBarDirection = nullptr, *cmbBarAxis = nullptr;
    // Shape (repeater and coloured shape)
    TGroupBox *gbShape = nullptr, *gbShapeSize = nullptr, *gbCSColors = nullptr;
    TComboBox* cmbShape = nullptr;
    TKLSpinEdit *seShapePointCount = nullptr, *seShapeRotation = nullptr, *seShapeMiddlePercent = nullptr,
                *seShapeMaxSize = nullptr, *seShapeScaleX = nullptr;
    TKLColorCombo *cmbColoredShapeLineColor = nullptr, *cmbColoredShapeColor = nullptr;
    TCheckBox *cbColoredShapeGradient = nullptr, *cbColoredShapeAutoLineColor = nullptr;
    // Colours of the repeater and signal strength
    TGroupBox *gbShapeRepFilled = nullptr, *gbShapeRepEmpty = nullptr, *gbShapeRepBack = nullptr;
    TKLColorCombo *cmbShapeRepLineColor = nullptr, *cmbShapeRepColor = nullptr,
                  *cmbShapeRepLineColorEmpty = nullptr, *cmbShapeRepColorEmpty = nullptr,
                  *cmbShapeRepBack = nullptr;
    TCheckBox *cbShapeRepGradient = nullptr, *cbShapeRepAutoLineColor = nullptr;
    // Layout of the repeater
    TGroupBox *gbShapeLayout = nullptr, *gbShapeMargins = nullptr;
    TKLSpinEdit *seShapeRows = nullptr, *seShapeCols = nullptr, *seShapeRepSpacing = nullptr,
                *seShapeRepPadding = nullptr;
    TComboBox* cmbShapeRepDirection = nullptr;
    // Pie
    TGroupBox *gbPieSizes = nullptr, *gbPieColors = nullptr;
    TKLSpinEdit *sePieMaxSize = nullptr, *sePieGap = nullptr, *sePiePartsCount = nullptr;
    TComboBox* cmbPieLineWidth = nullptr;
    TKLColorCombo *cmbPieLineColor = nullptr, *cmbPieColor = nullptr;
    TCheckBox* cbPieGradient = nullptr;
    // Signal strength
    TGroupBox *gbSSSizes = nullptr, *rgSSStyle = nullptr;
    TKLSpinEdit *seSSMaxSize = nullptr, *seSSSpacing = nullptr, *seSSPartCount = nullptr;
    TRadioButton *rbSSBars = nullptr, *rbSSWedges = nullptr;
    // Gauge
    TGroupBox *gbAreas = nullptr, *gbGauge = nullptr, *gbGaugeSizes = nullptr, *rgGaugeAreaOrder = nullptr;
    TLabel* lblGaugeGreenSize = nullptr;
    TKLSpinEdit *seGaugeYellow = nullptr, *seGaugeRed = nullptr, *seGaugeMaxSize = nullptr;
    TKLColorCombo *cmbGaugeGreen = nullptr, *cmbGaugeYellow = nullptr, *cmbGaugeRed = nullptr,
                  *cmbGaugeLineColor = nullptr, *cmbGaugeColor = nullptr, *cmbGaugeMiddleColor = nullptr;
    TRadioButton *rbGaugeGNB = nullptr, *rbGaugeBNG = nullptr;
    TCheckBox* cbGaugeSingleColor = nullptr;
    // Conditions of the coloured shape
    TGroupBox *rgCSConditionType = nullptr, *gbConditionalProps = nullptr;
    TRadioButton *rbCSPercent = nullptr, *rbCSAbsolute = nullptr;
    TListBox* lstConditionalShapes = nullptr;
    TKLSpinEdit *seCSValue = nullptr, *seCSAngle = nullptr;
    TLabel* lblCSPercent = nullptr;
    TKLColorCombo* cmbCSColor = nullptr;
    TButton *btnSet = nullptr, *btnDelete = nullptr;

private:
    // A caption that Localize sets: the control, the id of its text and how it is built from the text
    // (0 as it is, 1 with a blank on each side, 2 also with the display units' name, 3 with the fine
    // units' name).
    struct TCaption {
        TControl* Control;
        TQNMessageID Id;
        int Kind;
    };
    // Making the pages: a group box of Rows rows; a row's label and control; a check box as a row.
    TGroupBox* MakeGroup(TWinControl* Page, int Top, int Rows, TQNMessageID Id, int Kind);
    template <class T>
    T* MakeRow(TWinControl* Group, int Row, TQNMessageID Id, int Left = -1, int Width = -1);
    TCheckBox* MakeCheckRow(TWinControl* Group, int Row, TQNMessageID Id);
    TRadioButton* MakeRadio(TWinControl* Group, int Left, int Width, TQNMessageID Id);
    TKLSpinEdit* MakeIntRow(TWinControl* Group, int Row, TQNMessageID Id, int Min, int Max);
    TKLSpinEdit* MakeAngleRow(TWinControl* Group, int Row, TQNMessageID Id);
    void MakeMainPages();
    void MakeAreaSizeAndBarPages();
    void MakeShapePages();
    void MakePieSignalAndGaugePages();
    void MakeConditionsPage();
    void ConnectHandlers();

    // Frame
    void cmbMinMaxTypeClick();
    void ControlsChange();
    void cbNegativePreviewClick();
    void MakePreview();
    void UIToVisualizer();
    double GetSampleValue(int Row) const;
    void SetSampleValues();

    // Kind pages
    // Kind pages: each routine answers false unless Visualizer is of its kind; otherwise it shows the
    // kind's pages, makes the working copy and binds the pages' controls to it.
    bool InitAreaSizeVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    bool InitBarsVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    bool InitShapeRepeaterVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    bool InitColoredShapeVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    bool InitPieVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    bool InitSignalStrengthVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    bool InitGaugeVisualizerUI(TKLReportCustomValueVisualizer& Visualizer);
    // Makes the working copy of class T, shows Pages, and answers it; nil when Visualizer is no T.
    template <class T>
    T* MakeWorkingCopy(TKLReportCustomValueVisualizer& Visualizer, std::initializer_list<TTabSheet*> Pages);

    // One control bound to one setting of the working copy: Load shows the setting, Read writes back
    // what the control shows. A number a control cannot show exactly (a length in display units, a
    // value beyond the control's limits) stands as stored until the user changes what it shows.
    struct TBinding {
        std::function<void()> Load, Read;
    };
    TBinding Length(TKLSpinEdit* Spin, TKLStyleLength& Value, bool Fine = false);
    TBinding Number(TKLSpinEdit* Spin, int& Value);
    TBinding Number(TKLSpinEdit* Spin, double& Value);
    TBinding Color(TKLColorCombo* Combo, TColor& Value);
    TBinding Color(TKLColorCombo* Combo, TColor& Value, TKLOpacity& Opacity);
    TBinding Check(TControl* Box, bool& Value);
    TBinding Radio(TRadioButton* False, TRadioButton* True, bool& Value);
    template <class E>
    TBinding Index(TComboBox* Combo, E& Value);
    TBinding ShapeGroup(TKLReportCustomShapeVisualizer& Visualizer);
    // Takes the kind's bindings and loads them.
    void Bind(std::vector<TBinding> Bindings);
    void LoadNumber(TKLSpinEdit* Spin, long double Value);
    bool Edited(const TKLSpinEdit* Spin) const;
    bool AbsoluteConditions() const;
    // The 24 colour pickers of the kind pages.
    std::vector<TKLColorCombo*> ColorPickers() const;

    void ShapeControlChange();
    void seGaugeChange();
    void rgCSConditionTypeClick();
    void lstConditionalShapesClick();
    void seCSValueChange();
    void btnSetClick();
    void btnDeleteClick();
    void cmbShapeDrawItem(int Index, TCanvas& Canvas, const TRect& Rect, TOwnerDrawState State);
    void lstConditionalShapesDrawItem(int Index, TCanvas& Canvas, const TRect& Rect, TOwnerDrawState State);
    void cmbPieLineWidthDrawItem(int Index, TCanvas& Canvas, const TRect& Rect, TOwnerDrawState State);

    bool FUpdating = false;
    bool FUpdatingCS = false;
    TKLReportDataProvider* FDataProvider = nullptr;
    TKLReportCustomValueVisualizer* FVisualizer = nullptr;
    TKLReportAreaSizeVisualizer* FAreaSizeVis = nullptr;
    TKLReportShapeRepeaterVisualizer* FShapeRepVis = nullptr;
    TKLReportBarVisualizer* FBarVis = nullptr;
    TKLReportPieVisualizer* FPieVis = nullptr;
    TKLReportSignalStrengthVisualizer* FSSVis = nullptr;
    TKLReportGaugeVisualizer* FGaugeVis = nullptr;
    TKLReportColoredShapeVisualizer* FCShapeVis = nullptr;
    const TKLStyle* FKLStyle = nullptr;
    // The preview table until it is put into the preview's document, which then owns it.
    std::unique_ptr<TKLReportTableItemInfo> FOwnedTable;
    TKLReportTableItemInfo* FReportTable = nullptr;
    TKLReportTableCellData* FSampleCell = nullptr;
    bool FNegativeInPreview = false;
    std::map<const TKLSpinEdit*, long double> FShown;  // what each spin edit showed once loaded
    std::vector<TBinding> FFrameBindings;              // the margins
    std::vector<TBinding> FBindings;                   // the kind's pages
    std::vector<TCaption> FCaptions;
    int FRowShift = 0;  // added to the rows' tops while the pages are made
    TColorDialog* FColorDialog = nullptr;

    TControl* _cmbMinType = nullptr;
    TControl* _cmbMaxType = nullptr;
    TKLRangeEndControls FMinEnd{_cmbMinType, seMin};
    TKLRangeEndControls FMaxEnd{_cmbMaxType, seMax};
};
