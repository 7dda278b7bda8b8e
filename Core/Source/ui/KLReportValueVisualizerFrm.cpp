/*
 * Edits one background diagram of a report table's cells beside a live preview. Init copies the
 * caller's visualizer into a one-column table, shows the pages of its kind and ties the controls
 * to the copy's fields by pairs of load and read functions. A change in a bound control runs the
 * read halves, then repositions and reformats the preview, while FUpdating holds this back during
 * loading. The conditions of a coloured shape go into the copy by their own buttons. The copy's
 * range is replaced by one made from sample values, so the user's range stays in its boxes until
 * GetResult, which alone writes to the caller's object.
 */
#include "KLReportValueVisualizerFrm.h"

#include <cmath>

#include "KLReportDataProvider.h"
#include "KLReportFormBuilding.h"
#include "KLReportLocalize.h"
#include "KLReportShapes.h"
#include "KLReportVisualizerDialogLogic.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLCanvas.h"
#include "kalamos/KLControl.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAWidthCombo.h"
#include "rtl/KLExceptions.h"
#include "vcl/nonvisual/KLDialogs.h"

namespace {
// Geometry at 96 pixels per inch and 100 % zoom.
constexpr int Margin = 8;
// The form is laid out from these two: the page control stands at the left margin and everything
// else is placed relative to its right and bottom edges.
constexpr int PageWidth = 430, PageHeight = 470;
// The preview starts one margin right of the pages: 8 + 430 + 8 = 446.
constexpr int PreviewLeft = Margin + PageWidth + Margin, PreviewWidth = 200;
// A group is 430 - 16 - 8 = 406 wide: a margin on both sides and 8 more for the frame of the page
// control.
constexpr int GroupWidth = PageWidth - 2 * Margin - 8;
// RowHeight is the distance from one row to the next; the controls MakeRow makes are 24 high,
// which leaves 4 between them.
constexpr int RowHeight = 28, GroupTop = 22, LabelLeft = 10, ControlLeft = 232, ControlWidth = 150;
// The number of sample rows MakePreview gives the table.
constexpr int PreviewRows = 10;
// Used by MakePreview when the sample cell has no positive best height of its own.
constexpr int CellHeightAt96 = 32;
// Caption kinds of TCaption.
constexpr int ckPlain = 0, ckPadded = 1, ckPaddedUnits = 2, ckPaddedFineUnits = 3;

// The height that holds Rows rows below the group's caption, with 6 left under the last: three
// rows need 22 + 84 + 6 = 112. Pages stack their groups by this number, so a group that is made
// higher has to be stacked by its real height instead.
int GroupHeight(int Rows) {
    return GroupTop + Rows * RowHeight + 6;
}

// A small picture of one of the nine positions in a cell: a frame with a block where the diagram goes.
std::unique_ptr<TBitmap> PositionGlyph(int Index) {
    // S is the side of the whole picture and B that of the block in it.
    const int S = 18, B = 6;
    auto Glyph = std::make_unique<TBitmap>(S, S);
    TCanvas& C = Glyph->Canvas();
    C.Pen.Color = clGray;
    C.Brush.Color = clWhite;
    C.Rectangle(TRect(0, 0, S, S));
    // The index runs down the columns: Index / 3 is the column and Index % 3 the row. Each step
    // moves the block by (18 - 4 - 6) / 2 = 4, so index 5 (column 1, row 2) is drawn at X = 6, Y =
    // 10. This order has to agree with KLPositionInCellIndex and KLPositionInCellAligns, or a
    // picture would stand for another position than the one stored.
    int X = 2 + (Index / 3) * (S - 4 - B) / 2, Y = 2 + (Index % 3) * (S - 4 - B) / 2;
    C.Pen.Style = psClear;
    C.Brush.Color = 0xC68E63;
    C.FillRect(TRect(X, Y, X + B, Y + B));
    return Glyph;
}

// Boxes for fractions show two decimals, so a stored number with more of them cannot be shown
// exactly; LoadNumber and Edited allow for that.
void SetSpinRange(TKLSpinEdit* Spin, long double Min, long double Max, bool Integer) {
    Spin->SetIntegerOnly(Integer);
    Spin->SetDigits(Integer ? 0 : 2);
    Spin->SetMinValue(Min);
    Spin->SetMaxValue(Max);
}

template <class T>
T* Of(TKLReportCustomValueVisualizer* V) {
    return dynamic_cast<T*>(V);
}
}  // namespace

KL_IMPLEMENT_CLASS(TfrmKLValueVisualizer, TfrmKLBase) {}

TfrmKLValueVisualizer::TfrmKLValueVisualizer(TComponent* AOwner, TKLAControlPanel* ControlPanel,
                                             bool UseThemes)
    : TfrmKLBase(AOwner, ControlPanel, UseThemes) {
    HelpContext = 95100;
    ShowHint = true;
    Position = poOwnerFormCenter;
}

// The preview control frees its document, the table in it and with it the working copy.
TfrmKLValueVisualizer::~TfrmKLValueVisualizer() = default;

// ---- making the controls ---------------------------------------------------------------------------

TGroupBox* TfrmKLValueVisualizer::MakeGroup(TWinControl* Page, int Top, int Rows, TQNMessageID Id, int Kind) {
    // No text is set here. The group is entered in FCaptions with its text's id and kind, and
    // Localize sets the captions of the whole list, so a change of language needs no new controls.
    auto* G = KLMakeControl<TGroupBox>(Page, Margin, Top, GroupWidth, GroupHeight(Rows));
    FCaptions.push_back({G, Id, Kind});
    return G;
}

// Makes a caption and its control in one row; a negative Left or Width stands for the usual
// ControlLeft or ControlWidth. The caption is the last entry of FCaptions when this returns, and
// several callers fetch it from there to move it or change its kind, so nothing else may be
// entered after it.
template <class T>
T* TfrmKLValueVisualizer::MakeRow(TWinControl* Group, int Row, TQNMessageID Id, int Left, int Width) {
    // FRowShift is 0 except while the rows below the raised shape chooser are made. Row 2 normally
    // stands at 22 + 2 * 28 = 78.
    const int Top = GroupTop + Row * RowHeight + FRowShift;
    auto* L = KLMakeControl<TLabel>(Group, LabelLeft, Top + 4, ControlLeft - LabelLeft - 4, 16);
    FCaptions.push_back({L, Id, ckPlain});
    T* C = KLMakeControl<T>(Group, Left < 0 ? ControlLeft : Left, Top, Width < 0 ? ControlWidth : Width, 24);
    // Only a windowed control can take the focus. T may also be TLabel, as for the size of the
    // gauge's good zone, and then the caption leads nowhere.
    if constexpr (std::is_base_of_v<TWinControl, T>) L->SetFocusControl(C);
    return C;
}

// The box carries its own caption, so it starts at the left edge and takes the group's width.
// FRowShift is not applied here: a check row made while the shift is in force would stand too
// high.
TCheckBox* TfrmKLValueVisualizer::MakeCheckRow(TWinControl* Group, int Row, TQNMessageID Id) {
    auto* C = KLMakeControl<TCheckBox>(Group, LabelLeft, GroupTop + Row * RowHeight, GroupWidth - 20, 22);
    FCaptions.push_back({C, Id, ckPlain});
    return C;
}

// The buttons of a pair share the group's first row and differ only in Left. Both must have the
// same group as parent, since that is what makes them exclude each other.
TRadioButton* TfrmKLValueVisualizer::MakeRadio(TWinControl* Group, int Left, int Width, TQNMessageID Id) {
    auto* R = KLMakeControl<TRadioButton>(Group, Left, GroupTop, Width, 22);
    FCaptions.push_back({R, Id, ckPlain});
    return R;
}

// For whole numbers; Min and Max are the limits of the box, not of the stored value, which may lie
// outside them.
TKLSpinEdit* TfrmKLValueVisualizer::MakeIntRow(TWinControl* Group, int Row, TQNMessageID Id, int Min,
                                               int Max) {
    auto* S = MakeRow<TKLSpinEdit>(Group, Row, Id, -1, 90);
    SetSpinRange(S, Min, Max, true);
    return S;
}

// Angles run a full turn either way and may have decimals.
TKLSpinEdit* TfrmKLValueVisualizer::MakeAngleRow(TWinControl* Group, int Row, TQNMessageID Id) {
    auto* S = MakeRow<TKLSpinEdit>(Group, Row, Id, -1, 90);
    SetSpinRange(S, -360, 360, false);
    return S;
}

// The order matters: the pages must exist before controls are put on them, and ConnectHandlers
// comes last because it goes through the finished controls and because the starting values set on
// the way should not run any handler.
void TfrmKLValueVisualizer::CreateControls() {
    SetBounds(0, 0, PreviewLeft + PreviewWidth, PageHeight + 49);
    pc = KLMakeControl<TPageControl>(this, Margin, Margin, PageWidth, PageHeight);
    // The creation order is the order of the tabs. FormCreate hides every page from index 2 on, so
    // tsMain and tsMain2 have to stay the first two.
    for (TTabSheet** Page : {&tsMain, &tsMain2, &tsAreaSize, &tsBars, &tsBarsAxis, &tsShape, &tsShapeColors,
                             &tsShapeLayout, &tsPie, &tsSignalStrength, &tsGauge, &tsCShape}) {
        *Page = new TTabSheet(this);
        (*Page)->SetPageControl(pc);
    }
    lblPreview = KLMakeControl<TLabel>(this, PreviewLeft, Margin, PreviewWidth, 16);
    klPreview =
        KLMakeControl<TKalamos>(this, PreviewLeft, Margin + 18, PreviewWidth - Margin, PageHeight - 18);
    klPreview->SetAnchors(akLeft | akTop | akBottom);
    MakeMainPages();
    MakeAreaSizeAndBarPages();
    MakeShapePages();
    MakePieSignalAndGaugePages();
    MakeConditionsPage();
    MakeOkCancelButtons(btnOk, btnCancel);
    SetOKCancelHelpButtonsPositions(Margin + PageHeight + Margin, PreviewLeft + PreviewWidth - Margin, 6);
    btnOk->SetEnabled(false);
    _cmbMinType = cmbMinType;
    _cmbMaxType = cmbMaxType;
    ConnectHandlers();
}

void TfrmKLValueVisualizer::MakeMainPages() {
    Main.Make(*tsMain, btnOk, FUpdating, ControlPanel());

    gbRange = MakeGroup(tsMain2, Margin, 3, qnm_vv_Range, ckPadded);
    lblValue = KLMakeControl<TLabel>(gbRange, ControlLeft, GroupTop, 100, 16);
    // The two range rows start 20 lower than usual, at 42 and 70, to leave room for the heading
    // lblValue above the value boxes.
    KLMakeRangeEndRow(gbRange, GroupTop + 20, LabelLeft, 90, ControlLeft, lblMin, cmbMinType, seMin);
    KLMakeRangeEndRow(gbRange, GroupTop + 20 + RowHeight, LabelLeft, 90, ControlLeft, lblMax, cmbMaxType,
                      seMax);
    gbMargins = MakeGroup(tsMain2, Margin + GroupHeight(3) + Margin, 2, qnm_vv_Margins, ckPaddedUnits);
    seHMargin = MakeRow<TKLSpinEdit>(gbMargins, 0, qnm_vv_MarginH, -1, 90);
    seVMargin = MakeRow<TKLSpinEdit>(gbMargins, 1, qnm_vv_MarginV, -1, 90);
    // The labels of the two margin rows are the last two entries of FCaptions, entered by the two
    // MakeRow calls just above. Making another captioned control in between would fetch the wrong
    // ones.
    lblHMargin = static_cast<TLabel*>(FCaptions[FCaptions.size() - 2].Control);
    lblVMargin = static_cast<TLabel*>(FCaptions.back().Control);
    gbPositionInCell = MakeGroup(tsMain2, gbMargins->Top() + gbMargins->Height() + Margin, 4,
                                 qnm_vv_PositionInCell, ckPadded);
    rgPositionInCell = KLMakeControl<TKLOfficeRadioGroup>(gbPositionInCell, LabelLeft, GroupTop + 4, 96, 96);
    // Nine items without text; the pictures set below are all that tells them apart.
    rgPositionInCell->SetItems(std::vector<UnicodeString>(9));
    rgPositionInCell->SetColumns(3);
    rgPositionInCell->SetButtonSize(32, 32);
    // Each bitmap lives only until the end of its statement, so the group must not be made to hold
    // on to a reference to it.
    for (int I = 0; I < 9; ++I) rgPositionInCell->SetItemGlyph(I, *PositionGlyph(I));
}

void TfrmKLValueVisualizer::MakeAreaSizeAndBarPages() {
    gbASSizes = MakeGroup(tsAreaSize, Margin, 2, qnm_vv_Sizes, ckPaddedUnits);
    seASMin = MakeRow<TKLSpinEdit>(gbASSizes, 0, qnm_vv_MinSize, -1, 90);
    seASMax = MakeRow<TKLSpinEdit>(gbASSizes, 1, qnm_vv_MaxSize, -1, 90);
    gbASColors = MakeGroup(tsAreaSize, Margin + GroupHeight(2) + Margin, 4, qnm_vv_Colors, ckPlain);
    cmbASLineColor = MakeRow<TKLColorCombo>(gbASColors, 0, qnm_vv_LineColor);
    cmbASColor = MakeRow<TKLColorCombo>(gbASColors, 1, qnm_vv_FillColor);
    cbASGradient = MakeCheckRow(gbASColors, 2, qnm_vv_Gradient);
    cmbASShape = MakeRow<TComboBox>(gbASColors, 3, qnm_vv_Shape);

    // Top is the running position on the page: after each group it grows by the group's height and
    // one margin, here 8, 128, 276 and 340.
    int Top = Margin;
    gbBarSizes = MakeGroup(tsBars, Top, 3, qnm_vv_Sizes, ckPaddedUnits);
    seBarMaxWidth = MakeRow<TKLSpinEdit>(gbBarSizes, 0, qnm_vv_MaxBarWidth, -1, 90);
    seBarMaxLength = MakeRow<TKLSpinEdit>(gbBarSizes, 1, qnm_vv_MaxBarLen, -1, 90);
    cbBarFitWidth = MakeCheckRow(gbBarSizes, 2, qnm_vv_BarFitsCells);
    Top += GroupHeight(3) + Margin;
    gbBarColors = MakeGroup(tsBars, Top, 4, qnm_vv_Colors, ckPlain);
    cmbBarLineColor = MakeRow<TKLColorCombo>(gbBarColors, 0, qnm_vv_LineColor);
    cmbBarColor = MakeRow<TKLColorCombo>(gbBarColors, 1, qnm_vv_FillColor);
    cbBarGradient = MakeCheckRow(gbBarColors, 2, qnm_vv_Gradient);
    cbBarAutoLineColor = MakeCheckRow(gbBarColors, 3, qnm_vv_AutoLineColor);
    // The last two entries are the check boxes just made; this gives their captions the padded
    // form that MakeCheckRow does not ask for.
    FCaptions[FCaptions.size() - 2].Kind = ckPadded;
    FCaptions.back().Kind = ckPadded;
    Top += GroupHeight(4) + Margin;
    gbBarBackground = MakeGroup(tsBars, Top, 1, qnm_vv_Background, ckPadded);
    cmbBarBackground = MakeRow<TKLColorCombo>(gbBarBackground, 0, qnm_vv_FillColor2);
    Top += GroupHeight(1) + Margin;
    // This row stands on the page itself, without a group. MakeRow places it as if it were in one,
    // at 22, so the list and then its caption, the last entry of FCaptions, are moved to the
    // running position, 340 and 344. Left gets one margin more, to line up with the controls
    // inside the groups.
    cmbBarDirection = MakeRow<TComboBox>(tsBars, 0, qnm_vv_Direction, ControlLeft + Margin);
    cmbBarDirection->SetTop(Top);
    FCaptions[FCaptions.size() - 1].Control->SetBounds(Margin + LabelLeft, Top + 4, ControlLeft - LabelLeft,
                                                       16);
    FCaptions.back().Kind = ckPadded;

    gbNegative = MakeGroup(tsBarsAxis, Margin, 2, qnm_vv_BarNegativeColors, ckPadded);
    cmbBarNegativeLineColor = MakeRow<TKLColorCombo>(gbNegative, 0, qnm_vv_LineColor);
    cmbBarNegativeColor = MakeRow<TKLColorCombo>(gbNegative, 1, qnm_vv_FillColor);
    gbAxis = MakeGroup(tsBarsAxis, Margin + GroupHeight(2) + Margin, 2, qnm_vv_Axis, ckPadded);
    cmbBarAxisColor = MakeRow<TKLColorCombo>(gbAxis, 0, qnm_vv_Color);
    cmbBarAxis = MakeRow<TComboBox>(gbAxis, 1, qnm_vv_AxisPosition, -1, ControlWidth + 20);
    // Below the two groups of two rows, each 84 high: 2 * (8 + 84) + 8 = 192. The box changes only
    // the sample values, so it belongs to no binding.
    cbNegativePreview =
        KLMakeControl<TCheckBox>(tsBarsAxis, Margin, 2 * (Margin + GroupHeight(2)) + Margin, GroupWidth, 22);
    FCaptions.push_back({cbNegativePreview, qnm_vv_NegativeValuesInPreview, ckPlain});
}

void TfrmKLValueVisualizer::MakeShapePages() {
    int Top = Margin;
    // The shape chooser is a row and a third high; the rows below it move down by the third.
    const int ChooserExtra = RowHeight / 3;
    gbShape = MakeGroup(tsShape, Top, 4, qnm_vv_GBShape, ckPadded);
    // The group grows by the same 28 / 3 = 9 as the chooser, from 140 to 149, so that its last row
    // still fits.
    gbShape->SetHeight(gbShape->Height() + ChooserExtra);
    cmbShape = MakeRow<TComboBox>(gbShape, 0, qnm_vv_Shape, -1, 90);
    // With the shift the first row below the chooser stands at 22 + 28 + 9 = 59, exactly where the
    // chooser, 37 high from 22 on, ends.
    FRowShift = ChooserExtra;
    seShapePointCount = MakeIntRow(gbShape, 1, qnm_vv_PointCount, 3, 50);
    seShapeRotation = MakeAngleRow(gbShape, 2, qnm_vv_Rotation);
    seShapeMiddlePercent = MakeIntRow(gbShape, 3, qnm_vv_ShapeMidpoint, 1, 99);
    // MakeRow uses the shift for any group, so it has to be taken back before the next one is
    // made.
    FRowShift = 0;
    // The group's real height is taken here, as GroupHeight(4) knows nothing of the extra 9.
    Top += gbShape->Height() + Margin;
    gbShapeSize = MakeGroup(tsShape, Top, 2, qnm_vv_Sizes, ckPaddedUnits);
    seShapeMaxSize = MakeRow<TKLSpinEdit>(gbShapeSize, 0, qnm_vv_MaxSize, -1, 90);
    seShapeScaleX = MakeIntRow(gbShapeSize, 1, qnm_vv_ShapeScaleX, 1, 1000);
    Top += GroupHeight(2) + Margin;
    // Only the coloured shape uses this group. The repeater shows the same page but hides the
    // group, having its colours on tsShapeColors.
    gbCSColors = MakeGroup(tsShape, Top, 4, qnm_vv_Colors, ckPlain);
    cmbColoredShapeLineColor = MakeRow<TKLColorCombo>(gbCSColors, 0, qnm_vv_LineColor);
    cmbColoredShapeColor = MakeRow<TKLColorCombo>(gbCSColors, 1, qnm_vv_DefaultFillColor);
    cbColoredShapeGradient = MakeCheckRow(gbCSColors, 2, qnm_vv_Gradient);
    cbColoredShapeAutoLineColor = MakeCheckRow(gbCSColors, 3, qnm_vv_AutoLineColor);

    Top = Margin;
    // This page serves two kinds, the shape repeater and the signal strength, which bind the same
    // controls to their own fields. The signal strength hides the background group.
    gbShapeRepFilled = MakeGroup(tsShapeColors, Top, 4, qnm_vv_FilledShapes, ckPadded);
    cmbShapeRepLineColor = MakeRow<TKLColorCombo>(gbShapeRepFilled, 0, qnm_vv_LineColor);
    cmbShapeRepColor = MakeRow<TKLColorCombo>(gbShapeRepFilled, 1, qnm_vv_FillColor);
    cbShapeRepGradient = MakeCheckRow(gbShapeRepFilled, 2, qnm_vv_Gradient);
    cbShapeRepAutoLineColor = MakeCheckRow(gbShapeRepFilled, 3, qnm_vv_AutoLineColor);
    Top += GroupHeight(4) + Margin;
    gbShapeRepEmpty = MakeGroup(tsShapeColors, Top, 2, qnm_vv_EmptyShapes, ckPadded);
    cmbShapeRepLineColorEmpty = MakeRow<TKLColorCombo>(gbShapeRepEmpty, 0, qnm_vv_LineColor2);
    cmbShapeRepColorEmpty = MakeRow<TKLColorCombo>(gbShapeRepEmpty, 1, qnm_vv_FillColor2);
    Top += GroupHeight(2) + Margin;
    gbShapeRepBack = MakeGroup(tsShapeColors, Top, 1, qnm_vv_Background, ckPadded);
    cmbShapeRepBack = MakeRow<TKLColorCombo>(gbShapeRepBack, 0, qnm_vv_FillColor3);

    gbShapeLayout = MakeGroup(tsShapeLayout, Margin, 3, qnm_vv_Layout, ckPadded);
    seShapeRows = MakeIntRow(gbShapeLayout, 0, qnm_vv_RowCount, 1, 20);
    seShapeCols = MakeIntRow(gbShapeLayout, 1, qnm_vv_ColCount, 1, 20);
    cmbShapeRepDirection = MakeRow<TComboBox>(gbShapeLayout, 2, qnm_vv_Direction);
    gbShapeMargins =
        MakeGroup(tsShapeLayout, Margin + GroupHeight(3) + Margin, 2, qnm_vv_Sizes, ckPaddedUnits);
    seShapeRepSpacing = MakeRow<TKLSpinEdit>(gbShapeMargins, 0, qnm_vv_Spacing, -1, 90);
    seShapeRepPadding = MakeRow<TKLSpinEdit>(gbShapeMargins, 1, qnm_vv_Padding, -1, 90);
}

void TfrmKLValueVisualizer::MakePieSignalAndGaugePages() {
    gbPieSizes = MakeGroup(tsPie, Margin, 2, qnm_vv_Sizes, ckPaddedUnits);
    sePieMaxSize = MakeRow<TKLSpinEdit>(gbPieSizes, 0, qnm_vv_MaxSize, -1, 90);
    sePieGap = MakeRow<TKLSpinEdit>(gbPieSizes, 1, qnm_vv_PieGap, -1, 90);
    int Top = Margin + GroupHeight(2) + Margin;
    gbPieColors = MakeGroup(tsPie, Top, 4, qnm_vv_Colors, ckPadded);
    cmbPieLineWidth = MakeRow<TComboBox>(gbPieColors, 0, qnm_vv_LineWidth);
    cmbPieLineColor = MakeRow<TKLColorCombo>(gbPieColors, 1, qnm_vv_LineColor);
    cmbPieColor = MakeRow<TKLColorCombo>(gbPieColors, 2, qnm_vv_FillColor);
    cbPieGradient = MakeCheckRow(gbPieColors, 3, qnm_vv_Gradient);
    Top += GroupHeight(4) + Margin;
    // Another row without a group: MakeIntRow places it near the top, and the lines below move the
    // box and its caption under the two groups, to 248 and 252.
    sePiePartsCount = MakeIntRow(tsPie, 0, qnm_vv_SliceCount, 0, 16);
    sePiePartsCount->SetTop(Top);
    // A long caption: the box stands further right than the others.
    FCaptions.back().Control->SetBounds(Margin + LabelLeft, Top + 4, ControlLeft + 30, 16);
    // The caption starts at 18 and is 262 wide, so the box begins right where it ends, at 280.
    sePiePartsCount->SetLeft(ControlLeft + Margin + 40);

    gbSSSizes = MakeGroup(tsSignalStrength, Margin, 2, qnm_vv_Sizes, ckPaddedUnits);
    seSSMaxSize = MakeRow<TKLSpinEdit>(gbSSSizes, 0, qnm_vv_MaxSize, -1, 90);
    seSSSpacing = MakeRow<TKLSpinEdit>(gbSSSizes, 1, qnm_vv_Spacing, -1, 90);
    Top = Margin + GroupHeight(2) + Margin;
    rgSSStyle = MakeGroup(tsSignalStrength, Top, 1, qnm_vv_GBShape, ckPadded);
    rbSSBars = MakeRadio(rgSSStyle, LabelLeft, 150, qnm_vv_Bars);
    rbSSWedges = MakeRadio(rgSSStyle, ControlLeft, 150, qnm_vv_Wedges);
    Top += GroupHeight(1) + Margin;
    // Placed on the page without a group, like the pie's slice count, and then moved below the
    // style group together with its caption.
    seSSPartCount = MakeIntRow(tsSignalStrength, 0, qnm_vv_ShapeCount, 2, 32);
    seSSPartCount->SetBounds(ControlLeft + Margin, Top, 90, 24);
    FCaptions.back().Control->SetBounds(Margin + LabelLeft, Top + 4, ControlLeft, 16);

    // The zones: a grid of the three zones' sizes and colours.
    gbAreas = MakeGroup(tsGauge, Margin, 4, qnm_vv_Zones, ckPadded);
    // The columns of the grid: caption at the usual left edge, size at 140, colour at 272.
    const int SizeLeft = 140, ColorLeft = 272;
    auto Header = [this](int Left, int Width, TQNMessageID Id) {
        auto* L = KLMakeControl<TLabel>(gbAreas, Left, GroupTop, Width, 16);
        FCaptions.push_back({L, Id, ckPlain});
    };
    Header(SizeLeft, ColorLeft - SizeLeft - 4, qnm_vv_ZoneSize);
    Header(ColorLeft, 100, qnm_vv_ZoneColor);
    // The good zone's size is a label and not a box, because it follows from the other two sizes;
    // seGaugeChange writes its text.
    lblGaugeGreenSize = MakeRow<TLabel>(gbAreas, 1, qnm_vv_GoodValues, SizeLeft, 60);
    // A grid row has one caption and two controls. MakeRow makes the caption and the size, and the
    // colour is put beside them by hand at the same height.
    cmbGaugeGreen = KLMakeControl<TKLColorCombo>(gbAreas, ColorLeft, GroupTop + RowHeight, 124, 24);
    seGaugeYellow = MakeIntRow(gbAreas, 2, qnm_vv_NormalValues, 0, 99);
    // MakeIntRow puts the box at 232, where its 90 would run into the colours at 272; moved to 140
    // it ends at 230.
    seGaugeYellow->SetLeft(SizeLeft);
    cmbGaugeYellow = KLMakeControl<TKLColorCombo>(gbAreas, ColorLeft, GroupTop + 2 * RowHeight, 124, 24);
    seGaugeRed = MakeIntRow(gbAreas, 3, qnm_vv_BadValues, 0, 99);
    seGaugeRed->SetLeft(SizeLeft);
    cmbGaugeRed = KLMakeControl<TKLColorCombo>(gbAreas, ColorLeft, GroupTop + 3 * RowHeight, 124, 24);
    // MakeRow sets a control 4 above the baseline of its caption, to suit boxes. This control is a
    // label too, so it is lowered by 4 to stand level with its caption.
    lblGaugeGreenSize->SetTop(GroupTop + RowHeight + 4);
    Top = Margin + GroupHeight(4) + Margin;
    rgGaugeAreaOrder = MakeGroup(tsGauge, Top, 1, qnm_vv_ZoneOrder, ckPadded);
    rbGaugeGNB = MakeRadio(rgGaugeAreaOrder, LabelLeft, 180, qnm_vv_GNB);
    rbGaugeBNG = MakeRadio(rgGaugeAreaOrder, ControlLeft - 20, 180, qnm_vv_BNG);
    Top += GroupHeight(1) + Margin;
    gbGauge = MakeGroup(tsGauge, Top, 4, qnm_vv_Gauge, ckPadded);
    cmbGaugeLineColor = MakeRow<TKLColorCombo>(gbGauge, 0, qnm_vv_LineColor);
    cmbGaugeColor = MakeRow<TKLColorCombo>(gbGauge, 1, qnm_vv_FillColor);
    cmbGaugeMiddleColor = MakeRow<TKLColorCombo>(gbGauge, 2, qnm_vv_MiddleAreaColor);
    cbGaugeSingleColor = MakeCheckRow(gbGauge, 3, qnm_vv_SingleColor);
    Top += GroupHeight(4) + Margin;
    gbGaugeSizes = MakeGroup(tsGauge, Top, 1, qnm_vv_Sizes, ckPaddedUnits);
    seGaugeMaxSize = MakeRow<TKLSpinEdit>(gbGaugeSizes, 0, qnm_vv_MaxSize, -1, 90);
}

void TfrmKLValueVisualizer::MakeConditionsPage() {
    rgCSConditionType = MakeGroup(tsCShape, Margin, 1, qnm_vv_CSConditionType, ckPadded);
    rbCSPercent = MakeRadio(rgCSConditionType, LabelLeft, 180, qnm_vv_PercentValues);
    rbCSAbsolute = MakeRadio(rgCSConditionType, ControlLeft - 20, 180, qnm_vv_AbsValues);
    const int Top = Margin + GroupHeight(1) + Margin;
    // This group is not made of rows: its height is fixed, and the list takes the left part while
    // the controls of one condition stand in a column on the right.
    gbConditionalProps = KLMakeControl<TGroupBox>(tsCShape, Margin, Top, GroupWidth, 300);
    FCaptions.push_back({gbConditionalProps, qnm_vv_CSConditionalProps, ckPadded});
    lstConditionalShapes = KLMakeControl<TListBox>(gbConditionalProps, LabelLeft, GroupTop, 150, 266);
    const int Left = 172, Width = GroupWidth - Left - 10;
    TLabel* L = nullptr;
    // KLMakeLabelled hands back the new label in L, and the same variable serves all three calls,
    // so each label has to be entered in FCaptions before the next call replaces it.
    seCSValue = KLMakeLabelled<TKLSpinEdit>(gbConditionalProps, L, Left, GroupTop + 34, 100, 24);
    FCaptions.push_back({L, qnm_vv_ApplyToValuesNotLessThan, ckPlain});
    L->SetWidth(Width);
    lblCSPercent = KLMakeControl<TLabel>(gbConditionalProps, Left + 106, GroupTop + 38, 20, 16);
    lblCSPercent->SetCaption(u"%");
    cmbCSColor = KLMakeLabelled<TKLColorCombo>(gbConditionalProps, L, Left, GroupTop + 90, 150, 24);
    FCaptions.push_back({L, qnm_vv_FillColor, ckPlain});
    seCSAngle = KLMakeLabelled<TKLSpinEdit>(gbConditionalProps, L, Left, GroupTop + 146, 100, 24);
    FCaptions.push_back({L, qnm_vv_CSAdditonalRotation, ckPlain});
    L->SetWidth(Width);
    // The box starts with the limits for percentages; rgCSConditionTypeClick sets those that suit
    // the checked button.
    SetSpinRange(seCSValue, KLShapeConditionPercentMin, KLShapeConditionPercentMax, false);
    SetSpinRange(seCSAngle, -360, 360, false);
    // A starting threshold. The box has no handler yet, so nothing is looked up in the conditions.
    seCSValue->SetValue(25);
    btnSet = KLMakeControl<TButton>(gbConditionalProps, Left, GroupTop + 190, 90, 25);
    btnDelete = KLMakeControl<TButton>(gbConditionalProps, Left, GroupTop + 222, 90, 25);
    FCaptions.push_back({btnSet, qnm_vv_Set, ckPlain});
    FCaptions.push_back({btnDelete, qnm_vv_Delete, ckPlain});
    // There is no selection yet; lstConditionalShapesClick enables the button once an entry is
    // selected.
    btnDelete->SetEnabled(false);
}

void TfrmKLValueVisualizer::ConnectHandlers() {
    // The common handler of controls that do nothing but change the working copy.
    auto Change = [this](TObject&) { ControlsChange(); };
    for (TComboBox* C : {cmbMinType, cmbMaxType}) C->OnChange = [this](TObject&) { cmbMinMaxTypeClick(); };
    rgPositionInCell->OnClick = Change;
    // Boxes with more to do are left out and get their handlers further down: the shape's three
    // numbers, the gauge's two zone sizes and the condition's threshold. The condition's angle and
    // colour get none, since btnSetClick reads them when the user presses Set.
    for (TKLSpinEdit* S :
         {seHMargin, seVMargin, seASMin, seASMax, seBarMaxWidth, seBarMaxLength, seShapeMaxSize,
          seShapeScaleX, seShapeRows, seShapeCols, seShapeRepSpacing, seShapeRepPadding, sePieMaxSize,
          sePieGap, sePiePartsCount, seSSMaxSize, seSSSpacing, seSSPartCount, seGaugeMaxSize})
        S->OnChange = Change;
    // The shape's colours and the pie's line colour have handlers of their own (below).
    for (TKLColorCombo* C : ColorPickers())
        if (C != cmbColoredShapeLineColor && C != cmbColoredShapeColor && C != cmbPieLineColor &&
            C != cmbCSColor)
            C->OnColorChange = Change;
    // The box for negative sample values is not in the list because it changes the preview and not
    // the diagram.
    for (TCheckBox* C : {cbASGradient, cbBarFitWidth, cbBarGradient, cbBarAutoLineColor,
                         cbColoredShapeGradient, cbColoredShapeAutoLineColor, cbShapeRepGradient,
                         cbShapeRepAutoLineColor, cbPieGradient, cbGaugeSingleColor})
        C->OnClick = Change;
    for (TComboBox* C :
         {cmbASShape, cmbBarDirection, cmbBarAxis, cmbShape, cmbShapeRepDirection, cmbPieLineWidth})
        C->OnChange = Change;
    // The two buttons for the kind of condition are connected below, as they also change the
    // threshold's limits and the captions in the list.
    for (TRadioButton* R : {rbSSBars, rbSSWedges, rbGaugeGNB, rbGaugeBNG}) R->OnClick = Change;
    // These lists accept only their own entries, which Index relies on when it turns an entry's
    // position into a stored value.
    for (TComboBox* C : {cmbASShape, cmbBarDirection, cmbBarAxis, cmbShapeRepDirection})
        C->SetStyle(csDropDownList);

    // The shape's settings also redraw the shape chooser's entries.
    for (TKLSpinEdit* S : {seShapePointCount, seShapeRotation, seShapeMiddlePercent})
        S->OnChange = [this](TObject&) { ShapeControlChange(); };
    // These two replace the common handler that ColorPickers' loop left out for them: the
    // chooser's entries are drawn in the shape's colours.
    for (TKLColorCombo* C : {cmbColoredShapeLineColor, cmbColoredShapeColor})
        C->OnColorChange = [this](TObject&) { ShapeControlChange(); };
    cmbShape->SetStyle(csOwnerDrawFixed);
    // The height is scaled by hand: 26 at 96 pixels per inch, 39 at 144.
    cmbShape->SetItemHeight(26 * GetCurrentPPI() / 96);
    // The row and a third that MakeShapePages left free: 28 + 9 = 37.
    cmbShape->SetHeight(RowHeight + RowHeight / 3);
    cmbShape->OnDrawItem = [this](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                  TOwnerDrawState State) { cmbShapeDrawItem(Index, Canvas, R, State); };

    cmbPieLineWidth->SetStyle(csOwnerDrawFixed);
    cmbPieLineWidth->SetItemHeight(16 * GetCurrentPPI() / 96);
    cmbPieLineWidth->SetDropDownCount(20);
    cmbPieLineWidth->OnDrawItem = [this](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                         TOwnerDrawState State) {
        cmbPieLineWidthDrawItem(Index, Canvas, R, State);
    };
    // The entries of the width list are lines drawn in this colour, so the list is repainted as
    // well as the preview.
    cmbPieLineColor->OnColorChange = [this](TObject&) {
        cmbPieLineWidth->Invalidate();
        ControlsChange();
    };

    for (TKLSpinEdit* S : {seGaugeYellow, seGaugeRed}) S->OnChange = [this](TObject&) { seGaugeChange(); };
    cbNegativePreview->OnClick = [this](TObject&) { cbNegativePreviewClick(); };

    for (TRadioButton* R : {rbCSPercent, rbCSAbsolute})
        R->OnClick = [this](TObject&) { rgCSConditionTypeClick(); };
    // Owner drawing is needed because the entries have no text: lstConditionalShapesDrawItem draws
    // each from the condition with the same index.
    lstConditionalShapes->SetOwnerDraw(26 * GetCurrentPPI() / 96);
    lstConditionalShapes->OnDrawItem = [this](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                              TOwnerDrawState State) {
        lstConditionalShapesDrawItem(Index, Canvas, R, State);
    };
    lstConditionalShapes->OnClick = [this](TObject&) { lstConditionalShapesClick(); };
    seCSValue->OnChange = [this](TObject&) { seCSValueChange(); };
    btnSet->OnClick = [this](TObject&) { btnSetClick(); };
    btnDelete->OnClick = [this](TObject&) { btnDeleteClick(); };
}

void TfrmKLValueVisualizer::FormCreate() {
    // Only the Main and Range pages show until Init shows those of the diagram's kind.
    for (int I = 2; I < pc->PageCount(); ++I) HideTabSheet(pc->Pages(I));
    TfrmKLBase::FormCreate();
    FVisualizer = nullptr;
    // The table is made against the preview document's data, so that it can be put into that
    // document later. FOwnedTable holds it until then, while FReportTable is a plain pointer that
    // stays good after the ownership has moved. The five rows are provisional; MakePreview sets
    // the final number.
    FOwnedTable = std::make_unique<TKLReportTableItemInfo>(5, 1, &klPreview->Document().GetKLData());
    FReportTable = FOwnedTable.get();
    Main.AdjustCoords();
    pc->SetActivePage(tsMain);
}

bool TfrmKLValueVisualizer::GetMyClientSize(int& Width, int& Height) {
    // The page control's left margin is repeated to the right of the preview: 8 + 446 + 192 = 646
    // at 96 pixels per inch.
    Width = pc->Left() + klPreview->Left() + klPreview->Width();
    // The gap between the pages and the buttons is repeated below the buttons.
    Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - pc->Top() - pc->Height());
    return true;
}

// ---- texts -----------------------------------------------------------------------------------------

void TfrmKLValueVisualizer::Localize() {
    TfrmKLBase::Localize();
    const TKLAControlPanel* P = ControlPanel();
    btnOk->SetCaption(KLA_GetSAsIs(324, P));
    btnCancel->SetCaption(KLA_GetSAsIs(325, P));
    SetCaption(QNA_GetS(qnm_vv_Title, P));
    const std::pair<TTabSheet*, TQNMessageID> Pages[] = {
        {tsMain, qnm_rgr_PageMain},           {tsMain2, qnm_vv_TabRangeAndPosition},
        {tsAreaSize, qnm_vv_TabAreaSize},     {tsBars, qnm_vv_TabBars},
        {tsBarsAxis, qnm_vv_TabBarsNegative}, {tsShape, qnm_vv_TabShape},
        {tsShapeColors, qnm_vv_TabColors},    {tsShapeLayout, qnm_vv_TabLayout},
        {tsPie, qnm_vv_TabPieChart},          {tsSignalStrength, qnm_vv_TabSignal},
        {tsCShape, qnm_vv_TabConditions},     {tsGauge, qnm_vv_TabGauge}};
    for (const auto& [Page, Id] : Pages) Page->SetCaption(QNA_GetSAsIs(Id, P));
    Main.Localize(qnm_vv_DiagramName);
    lblMin->SetCaption(QNA_GetSAsIs(qnm_cs_Min, P));
    lblMax->SetCaption(QNA_GetSAsIs(qnm_cs_Max, P));
    KLLocalizeRangeEndTypes(cmbMinType, cmbMaxType, P);
    lblValue->SetCaption(QNA_GetSAsIs(qnm_cs_Value, P));
    lblPreview->SetCaption(QNA_GetSAsIs(qnm_cs_Preview, P));
    // Kind decides which form of the text is fetched: plain, padded, or padded with the unit's
    // name. The units are asked for on each call, so a caption follows a changed display unit the
    // next time the form is localized.
    for (const TCaption& C : FCaptions) {
        UnicodeString Text;
        switch (C.Kind) {
            case ckPadded:
                Text = QNA_GetSHAsIs(C.Id, P);
                break;
            case ckPaddedUnits:
                Text = QNA_GetSHUnitsAsIs(C.Id, GetControlPanel().UnitsDisplay, P);
                break;
            case ckPaddedFineUnits:
                Text = QNA_GetSHUnitsAsIs(C.Id, KLA_GetFineUnits(P), P);
                break;
            default:
                Text = QNA_GetSAsIs(C.Id, P);
        }
        SetControlCaption(C.Control, Text);
    }
    // The entries of the kind pages' lists.
    auto Items = [P](TComboBox* Combo, std::initializer_list<TQNMessageID> Ids) {
        // Refilling a list loses its selection, so the index is put back afterwards; the entries
        // keep their order in every language.
        int Index = GetXBoxItemIndex(Combo);
        TStringList List;
        for (TQNMessageID Id : Ids) List.Add(QNA_GetSHAsIs(Id, P));
        SetXBoxItems2(Combo, List);
        SetXBoxItemIndex(Combo, Index);
    };
    // The order of the entries is part of the data: Index stores an entry's position as the value
    // of the field, so an entry may be moved or inserted only together with the enumeration it
    // stands for.
    Items(cmbASShape, {qnm_vv_Circle, qnm_vv_Square});
    Items(cmbBarDirection, {qnm_vv_DirLR, qnm_vv_DirRL, qnm_vv_DirBT, qnm_vv_DirTB});
    Items(cmbShapeRepDirection, {qnm_vv_DirLR, qnm_vv_DirRL, qnm_vv_DirBT, qnm_vv_DirTB});
    Items(cmbBarAxis, {qnm_vv_AxisAuto, qnm_vv_AxisMidpoint, qnm_vv_AxisNone});
    // Colours that may be none (no outline, no fill, no axis, the normal colour) offer that choice; the
    // gauge's zones offer their standard colours.
    for (TKLColorCombo* C :
         {cmbASLineColor, cmbBarLineColor, cmbBarBackground, cmbBarNegativeColor, cmbBarAxisColor,
          cmbColoredShapeLineColor, cmbShapeRepLineColor, cmbShapeRepLineColorEmpty, cmbShapeRepColorEmpty,
          cmbShapeRepBack, cmbPieLineColor, cmbGaugeLineColor, cmbGaugeMiddleColor})
        C->SetAutoColorEntry(true, clNone, QNA_GetSAsIs(qnm_cell_None, P));
    // For this colour none means that negative bars keep the normal outline, hence a text of its
    // own.
    cmbBarNegativeLineColor->SetAutoColorEntry(true, clNone, QNA_GetSAsIs(qnm_vv_NormalLineColor, P));
    const std::pair<TKLColorCombo*, TColor> Zones[] = {
        {cmbGaugeGreen, 0x41C589}, {cmbGaugeYellow, 0x39CFF8}, {cmbGaugeRed, 0x3330D9}};
    for (const auto& [Combo, Color] : Zones)
        Combo->SetAutoColorEntry(true, Color, QNA_GetSAsIs(qnm_cs_Auto, P));
    // One blank entry for each shape up to klrshWoman2, with the entry's index as the shape's
    // ordinal; cmbShapeDrawItem draws the pictures. Counting what is there already lets Localize
    // run again without adding entries twice.
    while (GetXBoxItemCount(cmbShape) < klrshWoman2 + 1)
        XBoxItemsAddObject(cmbShape, UnicodeString(), nullptr);
}

// ---- bindings between controls and the working copy -------------------------------------------------

// A number a control cannot show exactly (a length in display units, a value beyond the control's
// limits) stands as stored until the user changes what the control shows.
bool TfrmKLValueVisualizer::Edited(const TKLSpinEdit* Spin) const {
    // A box that LoadNumber has never filled has no entry in FShown and counts as edited, so its
    // number is written.
    auto It = FShown.find(Spin);
    return It == FShown.end() || It->second != Spin->Value();
}

void TfrmKLValueVisualizer::LoadNumber(TKLSpinEdit* Spin, long double Value) {
    Spin->SetValue(Value);
    // The value is read back from the box, which may have rounded or limited what it was given.
    // Recording Value itself would make such a box look edited though nobody touched it.
    FShown[Spin] = Spin->Value();
}

TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Length(TKLSpinEdit* Spin, TKLStyleLength& Value,
                                                              bool Fine) {
    // Asked for on every load and read, not once when the binding is made. Fine selects the finer
    // unit used for small distances such as the pie's gap.
    auto Units = [this, Fine] {
        return Fine ? KLA_GetFineUnits(ControlPanel()) : GetControlPanel().UnitsDisplay;
    };
    // The box is set up for its unit before the number goes in, so that FShown records what it
    // shows in its final state. The functions keep a reference to the length inside the working
    // copy, so a binding may be run only as long as that copy lives.
    return {[=, this, &Value] {
                UpdateLengthSpinEdit(Spin, Fine, true);
                LoadNumber(Spin, FKLStyle->GetAsKLUnitsEx(Value, Units()));
            },
            [=, this, &Value] {
                // The length is converted back through FKLStyle, the style it was converted with
                // on loading; another style could count in other units.
                if (Edited(Spin)) Value = FKLStyle->KLUnitsToUnits(Spin->Value(), Units());
            }};
}

TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Number(TKLSpinEdit* Spin, int& Value) {
    return {[=, this, &Value] { LoadNumber(Spin, Value); },
            [=, this, &Value] {
                if (Edited(Spin)) Value = Spin->AsInteger();
            }};
}

TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Number(TKLSpinEdit* Spin, double& Value) {
    return {[=, this, &Value] { LoadNumber(Spin, Value); },
            [=, this, &Value] {
                // The box works in long double, and the field is narrowed to double only when it
                // is written.
                if (Edited(Spin)) Value = static_cast<double>(Spin->Value());
            }};
}

// Colours need no check for edits, unlike numbers: the picker's choice is written on every read.
TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Color(TKLColorCombo* Combo, TColor& Value) {
    return {[=, &Value] { Combo->SetChosenColor(Value); }, [=, &Value] { Value = Combo->ChosenColor(); }};
}

// For colours with an opacity of their own; the picker holds both, and they are loaded and written
// together.
TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Color(TKLColorCombo* Combo, TColor& Value,
                                                             TKLOpacity& Opacity) {
    return {[=, &Value, &Opacity] {
                Combo->SetChosenColor(Value);
                Combo->SetChosenOpacity(Opacity);
            },
            [=, &Value, &Opacity] {
                Value = Combo->ChosenColor();
                Opacity = Combo->ChosenOpacity();
            }};
}

TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Check(TControl* Box, bool& Value) {
    return {[=, &Value] { SetCheckBoxChecked(Box, Value); },
            [=, &Value] { Value = GetCheckBoxChecked(Box); }};
}

// The second of two radio buttons stands for true.
TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Radio(TRadioButton* False, TRadioButton* True,
                                                             bool& Value) {
    // Only the button that applies is checked; its neighbour in the group goes off by itself.
    return {[=, &Value] { SetCheckBoxChecked(Value ? True : False, true); },
            [=, &Value] {
                // With neither button checked there is no answer to read, and the field keeps its
                // value.
                if (GetCheckBoxChecked(True) || GetCheckBoxChecked(False)) Value = GetCheckBoxChecked(True);
            }};
}

// A stored ordinal that no entry stands for (a damaged document) stays until the user chooses one.
template <class E>
TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::Index(TComboBox* Combo, E& Value) {
    // Load and Read are two separate functions that are copied into the list of bindings, so the
    // index Load finds has to live in storage they share. Captured by value, it would stay -1 for
    // Read. An index of -1 read from the list means that nothing is chosen and is not written.
    auto Shown = std::make_shared<int>(-1);
    return {[=, &Value] {
                SetXBoxItemIndex(Combo, static_cast<int>(Value));
                *Shown = GetXBoxItemIndex(Combo);
            },
            [=, &Value] {
                const int I = GetXBoxItemIndex(Combo);
                if (I >= 0 && I != *Shown) Value = static_cast<E>(I);
            }};
}

// Replaces the bindings of the kind pages and loads them in the order given, which is also the
// order of every later read. It is called while FUpdating is set: a control's handler would
// otherwise read all the controls back when only some of them had been loaded.
void TfrmKLValueVisualizer::Bind(std::vector<TBinding> Bindings) {
    FBindings = std::move(Bindings);
    for (const TBinding& B : FBindings) B.Load();
}

// The list of the form's colour pickers. ConnectHandlers and Init go through it, so a new picker
// has to be entered here to get its change handler and its colour dialog. It is of use only after
// CreateControls has made the controls.
std::vector<TKLColorCombo*> TfrmKLValueVisualizer::ColorPickers() const {
    return {cmbASLineColor,
            cmbASColor,
            cmbBarLineColor,
            cmbBarColor,
            cmbBarBackground,
            cmbBarNegativeLineColor,
            cmbBarNegativeColor,
            cmbBarAxisColor,
            cmbColoredShapeLineColor,
            cmbColoredShapeColor,
            cmbShapeRepLineColor,
            cmbShapeRepColor,
            cmbShapeRepLineColorEmpty,
            cmbShapeRepColorEmpty,
            cmbShapeRepBack,
            cmbPieLineColor,
            cmbPieColor,
            cmbGaugeGreen,
            cmbGaugeYellow,
            cmbGaugeRed,
            cmbGaugeLineColor,
            cmbGaugeColor,
            cmbGaugeMiddleColor,
            cmbCSColor};
}

// ---- opening and the result -------------------------------------------------------------------------

bool TfrmKLValueVisualizer::Init(TKLReportCustomValueVisualizer& Visualizer,
                                 TKLReportDataProvider* DataProvider, TKLReportTableItemInfo& Table,
                                 TKLReportTableCellData& Cell, TColorDialog* ColorDialog) {
    // Call it once for a form, after the controls exist and FormCreate has made the table:
    // MakePreview gives the table away at the end. On false the form must not be shown.
    FColorDialog = ColorDialog;
    // All pickers but the repeater's background and the gauge's line, fill and middle colours.
    for (TKLColorCombo* C : ColorPickers())
        if (C != cmbShapeRepBack && C != cmbGaugeLineColor && C != cmbGaugeColor && C != cmbGaugeMiddleColor)
            C->SetColorDialog(ColorDialog);
    FDataProvider = DataProvider;
    // Only the address is kept. MakePreview takes the height, colours and background image of the
    // sample rows from this cell.
    FSampleCell = &Cell;
    const TKLStyle* CellStyle = Cell.GetKLStyle();
    // The lengths of the visualizer are in the units of the cell's style. The preview's own style
    // is the substitute for a cell without one.
    FKLStyle = CellStyle ? CellStyle : &klPreview->Document().GetKLStyle();
    // The copied lengths are not converted, so the preview has to count in the same units or it
    // would draw the diagram in another size.
    klPreview->Document().GetKLStyle().SetUnits(FKLStyle->GetUnits());
    FReportTable->AssignProperties(Table);
    // The preview table is to hold no visualizer but the working copy that the next step adds.
    FReportTable->BackgroundVisualizers().Clear();

    bool Filled = false;
    // Loading a control can run its change handler; with the flag set, ControlsChange returns at
    // once and does not read half-filled controls into the copy.
    FUpdating = true;
    try {
        // The kinds are tried in turn and the first that recognises the visualizer ends the chain.
        // The others return false without having changed anything on the form, and if none fits,
        // FVisualizer stays null and Init fails.
        InitAreaSizeVisualizerUI(Visualizer) || InitBarsVisualizerUI(Visualizer) ||
            InitShapeRepeaterVisualizerUI(Visualizer) || InitPieVisualizerUI(Visualizer) ||
            InitSignalStrengthVisualizerUI(Visualizer) || InitGaugeVisualizerUI(Visualizer) ||
            InitColoredShapeVisualizerUI(Visualizer);
        Main.Init(FDataProvider, KLA_FromUnicodeString(Visualizer.Name, ControlPanel()),
                  KLA_FromUnicodeString(Visualizer.ValueString, ControlPanel()));
        if (FVisualizer) {
            // The margins are common to all kinds, so they are bound apart from the pages of the
            // kind. The assignment in the loop's head stores the bindings, and the loop then loads
            // them.
            for (TBinding& B : FFrameBindings = {Length(seHMargin, FVisualizer->HMargin),
                                                 Length(seVMargin, FVisualizer->VMargin)})
                B.Load();
            rgPositionInCell->SetItemIndex(KLPositionInCellIndex(FVisualizer->HAlign, FVisualizer->VAlign));
            // The range is shown before MakePreview runs, because that replaces the copy's range
            // with one made from the sample values. From then on only the two range rows know what
            // the user wants.
            FMinEnd.Show(FVisualizer->AutoMinValue, FVisualizer->MinValue);
            FMaxEnd.Show(FVisualizer->AutoMaxValue, FVisualizer->MaxValue);
            Filled = true;
        }
    } catch (const Exception&) {
        Filled = false;
    }
    FUpdating = false;
    if (!Filled) {
        // Nothing to edit, or controls that would write what they failed to show: not to be shown.
        FVisualizer = nullptr;
        // Freeing the table frees the working copy in it. With FVisualizer null, ControlsChange
        // and GetResult return before they touch it.
        FOwnedTable.reset();
        FReportTable = nullptr;
        return false;
    }
    MakePreview();
    return true;
}

void TfrmKLValueVisualizer::GetResult(TKLReportCustomValueVisualizer& Visualizer) {
    if (!FVisualizer) return;
    // Puts the user's range over the sample range in the copy. It has to happen before Assign, or
    // the caller would get the limits of the sample values. The other fields need no reading here,
    // as each change has already brought them up to date.
    FMinEnd.Read(FVisualizer->MinValue, FVisualizer->AutoMinValue);
    FMaxEnd.Read(FVisualizer->MaxValue, FVisualizer->AutoMaxValue);
    Visualizer.Assign(*FVisualizer);
    // Set after Assign, so that the texts of the main page win over those the copy took from the
    // caller's object.
    Visualizer.Name = KLA_GetUnicodeString(Main.Name(), ControlPanel());
    Visualizer.ValueString = KLA_GetUnicodeString(Main.Expression(), ControlPanel());
}

// ---- the frame's handlers ---------------------------------------------------------------------------

// Only the boxes' states follow; the range reaches the working copy in GetResult.
void TfrmKLValueVisualizer::cmbMinMaxTypeClick() {
    if (FUpdating || !FVisualizer) return;
    // Both results are thrown away. Writing them into the working copy would replace the sample
    // range, and the preview would be drawn for the user's limits with values that do not suit
    // them.
    Variant Value;
    bool Auto = false;
    FMinEnd.Read(Value, Auto);
    FMaxEnd.Read(Value, Auto);
}

void TfrmKLValueVisualizer::ControlsChange() {
    if (FUpdating || !FVisualizer) return;
    // The copy has to be up to date before the positions are worked out from it, and the positions
    // before the preview is formatted.
    UIToVisualizer();
    FReportTable->RecalcBackgroundVisualizersPositions();
    klPreview->Format();
}

void TfrmKLValueVisualizer::UIToVisualizer() {
    // Index and alignment are converted by the pair of KLPositionInCellIndex, used in Init, and
    // this function; the position has no binding.
    KLPositionInCellAligns(rgPositionInCell->ItemIndex(), FVisualizer->HAlign, FVisualizer->VAlign);
    for (const TBinding& B : FFrameBindings) B.Read();
    // The kind's pages; the conditions of the coloured shape are written when they are set.
    for (const TBinding& B : FBindings) B.Read();
}

double TfrmKLValueVisualizer::GetSampleValue(int Row) const {
    return KLVisualizerSampleValue(Row, FReportTable->GetRowCount(), FNegativeInPreview);
}

// The sample values; the working copy's automatic range widens over them.
void TfrmKLValueVisualizer::SetSampleValues() {
    // Starts from an empty automatic range, so limits left by earlier samples do not linger.
    // Without this the range would stay wide after negative samples are switched off again.
    FVisualizer->AutoMinValue = true;
    FVisualizer->AutoMaxValue = true;
    FVisualizer->MinValue = Null();
    FVisualizer->MaxValue = Null();
    for (int Row = 0; Row < FReportTable->GetRowCount(); ++Row) {
        TKLReportTableCellData* C = FReportTable->GetReportCells(Row, 0);
        if (!C) continue;
        C->SetValue(GetSampleValue(Row));
        FVisualizer->ProcessValue(C->GetValue());
    }
}

void TfrmKLValueVisualizer::MakePreview() {
    TKLReportTableItemInfo& T = *FReportTable;
    // Removes all rows but the last and adds nine below it, which makes ten whatever the table
    // began with: the first time 5 - 4 + 9.
    T.DeleteRows(0, T.GetRowCount() - 1);
    T.InsertRows(1, PreviewRows - 1, -1);
    T.SetBestWidth(-100);
    T.Processed = true;
    // A positive best height of the sample cell is used as it is; otherwise 32 pixels are
    // converted into the document's units.
    const int Height = FSampleCell->GetBestHeight() > 0
                           ? FSampleCell->GetBestHeight()
                           : klPreview->Document().GetKLStyle().StandardPixelsToUnits(CellHeightAt96);
    for (int Row = 0; Row < T.GetRowCount(); ++Row) {
        TKLReportTableCellData* C = T.GetReportCells(Row, 0);
        if (!C) continue;
        C->SetBestHeight(Height);
        // The rows take the sample cell's background, so that the diagram is seen on what it will
        // be drawn on in the report.
        C->Color = FSampleCell->Color;
        C->Opacity = FSampleCell->Opacity;
        C->SetBackgroundImage(FSampleCell->GetBackgroundImage(), FSampleCell->GetBackgroundImageExt());
        // A cell refers to its diagram by id. The id is that of the working copy in this table,
        // not of the caller's visualizer.
        C->SetVisualizerId(FVisualizer->GetId());
    }
    // The cells must exist and the values must be in them before formatting, since both the range
    // and the size of each row's diagram come from them.
    SetSampleValues();
    // The document owns the table from here on, and FOwnedTable is empty. FReportTable and the
    // pointers to the working copy stay in use.
    klPreview->Document().AddItem(UnicodeString(), std::move(FOwnedTable));
    klPreview->Format();
}

void TfrmKLValueVisualizer::cbNegativePreviewClick() {
    if (!FVisualizer) return;
    // The flag flips with each click and is not read from the box, so the two have to start in the
    // same state.
    FNegativeInPreview = !FNegativeInPreview;
    // Other values mean another range, so it is rebuilt before the positions are. The controls
    // need not be read, as nothing in the diagram's settings has changed.
    SetSampleValues();
    FReportTable->RecalcBackgroundVisualizersPositions();
    klPreview->Format();
}

// ---- the kind pages ---------------------------------------------------------------------------------

template <class T>
T* TfrmKLValueVisualizer::MakeWorkingCopy(TKLReportCustomValueVisualizer& Visualizer,
                                          std::initializer_list<TTabSheet*> Pages) {
    // Another kind leaves the form as it is, which is what lets Init try one kind after the other.
    // A class derived from T would be accepted here as well.
    if (!dynamic_cast<T*>(&Visualizer)) return nullptr;
    for (TTabSheet* Page : Pages) ShowTabSheet(Page);
    TKLReportValueVisualizers& Collection = FReportTable->BackgroundVisualizers();
    // The table's collection owns the copy; the form keeps plain pointers that are good only as
    // long as the table lives.
    auto* Copy = static_cast<T*>(Collection.Add(std::make_unique<T>(&Collection)));
    Copy->Assign(Visualizer);
    // From here on the handlers take the form as filled, apart from FUpdating, which Init keeps
    // set until loading is over.
    FVisualizer = Copy;
    return Copy;
}

bool TfrmKLValueVisualizer::InitAreaSizeVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    // The typed pointer is for this kind's own fields; FVisualizer points to the same object for
    // what all kinds share.
    auto* V = FAreaSizeVis = MakeWorkingCopy<TKLReportAreaSizeVisualizer>(Visualizer, {tsAreaSize});
    if (!V) return false;
    Bind({Length(seASMin, V->MinSize), Length(seASMax, V->MaxSize), Color(cmbASLineColor, V->LineColor),
          Color(cmbASColor, V->Color), Check(cbASGradient, V->Gradient), Index(cmbASShape, V->Shape)});
    return true;
}

bool TfrmKLValueVisualizer::InitBarsVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    auto* V = FBarVis = MakeWorkingCopy<TKLReportBarVisualizer>(Visualizer, {tsBars, tsBarsAxis});
    if (!V) return false;
    // The binding list follows the controls of both bar pages. Only the background carries an
    // opacity; the other colours are bound without one.
    Bind({Length(seBarMaxWidth, V->MaxWidth), Length(seBarMaxLength, V->MaxLength),
          Check(cbBarFitWidth, V->FitWidth), Color(cmbBarLineColor, V->LineColor),
          Color(cmbBarColor, V->Color), Check(cbBarGradient, V->Gradient),
          Check(cbBarAutoLineColor, V->LineUsesFillColor),
          Color(cmbBarBackground, V->BackgroundColor, V->BackgroundOpacity),
          Index(cmbBarDirection, V->BarDirection), Color(cmbBarNegativeLineColor, V->NegativeLineColor),
          Color(cmbBarNegativeColor, V->NegativeColor), Color(cmbBarAxisColor, V->AxisColor),
          Index(cmbBarAxis, V->AxisPosition)});
    return true;
}

// The shape group of the two shape kinds, written through the shape's setters in their order.
TfrmKLValueVisualizer::TBinding TfrmKLValueVisualizer::ShapeGroup(TKLReportCustomShapeVisualizer& V) {
    // The functions keep the visualizer and ask for its shape properties on each run. Load takes
    // the shape's ordinal as the chooser's index, which works because Localize adds one entry for
    // each shape in that order.
    return {[this, &V] {
                const TKLReportShapeProperties& S = V.ShapeProperties();
                SetXBoxItemIndex(cmbShape, S.Shape());
                LoadNumber(seShapePointCount, S.PointCount());
                LoadNumber(seShapeRotation, S.StartAngle());
                LoadNumber(seShapeMiddlePercent, S.MiddlePercent());
            },
            [this, &V] {
                TKLReportShapeProperties& S = V.ShapeProperties();
                // With nothing chosen the index is -1, which is no shape, and the stored one is
                // kept.
                if (GetXBoxItemIndex(cmbShape) >= 0)
                    S.SetShape(static_cast<TKLReportShape>(GetXBoxItemIndex(cmbShape)));
                if (Edited(seShapePointCount)) S.SetPointCount(seShapePointCount->AsInteger());
                if (Edited(seShapeRotation)) S.SetStartAngle(static_cast<double>(seShapeRotation->Value()));
                if (Edited(seShapeMiddlePercent)) S.SetMiddlePercent(seShapeMiddlePercent->AsInteger());
            }};
}

bool TfrmKLValueVisualizer::InitShapeRepeaterVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    auto* V = FShapeRepVis = MakeWorkingCopy<TKLReportShapeRepeaterVisualizer>(
        Visualizer, {tsShape, tsShapeColors, tsShapeLayout});
    if (!V) return false;
    // The group belongs to the coloured shape; the repeater's colours are bound on the page
    // tsShapeColors.
    gbCSColors->SetVisible(false);
    Bind({ShapeGroup(*V), Number(seShapeScaleX, V->ShapeScaleX), Color(cmbShapeRepLineColor, V->LineColor),
          Color(cmbShapeRepColor, V->Color), Color(cmbShapeRepLineColorEmpty, V->LineColorEmpty),
          Color(cmbShapeRepColorEmpty, V->ColorEmpty, V->OpacityEmpty),
          Color(cmbShapeRepBack, V->BackgroundColor, V->BackgroundOpacity),
          Check(cbShapeRepGradient, V->Gradient), Check(cbShapeRepAutoLineColor, V->LineUsesFillColor),
          Number(seShapeRows, V->RowCount), Number(seShapeCols, V->ColCount),
          Length(seShapeMaxSize, V->MaxShapeSize), Length(seShapeRepSpacing, V->Spacing),
          Length(seShapeRepPadding, V->Padding), Index(cmbShapeRepDirection, V->Direction)});
    return true;
}

bool TfrmKLValueVisualizer::InitColoredShapeVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    // The handlers for the condition list, the threshold and the Set and Delete buttons test
    // FCShapeVis before they touch the conditions, since their page has no meaning for the other
    // kinds.
    auto* V = FCShapeVis = MakeWorkingCopy<TKLReportColoredShapeVisualizer>(Visualizer, {tsShape, tsCShape});
    if (!V) return false;
    gbCSColors->SetVisible(true);
    Bind({ShapeGroup(*V), Number(seShapeScaleX, V->ShapeScaleX), Length(seShapeMaxSize, V->MaxSize),
          Color(cmbColoredShapeLineColor, V->LineColor), Color(cmbColoredShapeColor, V->Color),
          Check(cbColoredShapeGradient, V->Gradient),
          Check(cbColoredShapeAutoLineColor, V->LineUsesFillColor),
          Radio(rbCSPercent, rbCSAbsolute, V->AbsoluteValues)});
    // Called directly to bring the percent sign and the threshold's limits in line with the button
    // just loaded. The ControlsChange in it does nothing, as FUpdating is still set.
    rgCSConditionTypeClick();
    // One blank entry for each condition. The list and the collection are matched by index alone,
    // so their counts have to stay equal.
    while (GetXBoxItemCount(lstConditionalShapes) < V->ConditionalShapeProperties().Count())
        XBoxItemsAddObject(lstConditionalShapes, UnicodeString(), nullptr);
    // A proposal for the first new condition, the same colour as the automatic one of the gauge's
    // good zone. Nothing is stored until the user presses Set.
    cmbCSColor->SetChosenColor(0x41C589);
    return true;
}

bool TfrmKLValueVisualizer::InitPieVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    auto* V = FPieVis = MakeWorkingCopy<TKLReportPieVisualizer>(Visualizer, {tsPie});
    if (!V) return false;
    // The width chooser: the entry nearest to the stored width; a width is written only when the
    // user chooses another entry.
    auto Shown = std::make_shared<int>(-1);
    TBinding Width{[this, V, Shown] {
                       // The list is filled first, because the search for the nearest entry is
                       // given the number of entries.
                       KLA_FillWidthComboBox(cmbPieLineWidth, nullptr, false, ControlPanel());
                       *Shown = KLA_GetComboBorderItemIndex(
                           V->LineWidth, false, *FKLStyle, GetXBoxItemCount(cmbPieLineWidth), ControlPanel());
                       SetXBoxItemIndex(cmbPieLineWidth, *Shown);
                   },
                   [this, V, Shown] {
                       const int I = GetXBoxItemIndex(cmbPieLineWidth);
                       if (I >= 0 && I != *Shown)
                           V->LineWidth = KLA_GetComboBorderWidth2(I, false, *FKLStyle, ControlPanel());
                   }};
    // The gap is loaded and read in the fine units, the diagram's size in the display units.
    Bind({Length(sePieMaxSize, V->MaxSize), Length(sePieGap, V->Gap, true),
          Color(cmbPieLineColor, V->LineColor), Color(cmbPieColor, V->Color),
          Check(cbPieGradient, V->Gradient), Number(sePiePartsCount, V->PartsCount), Width});
    return true;
}

bool TfrmKLValueVisualizer::InitSignalStrengthVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    auto* V = FSSVis =
        MakeWorkingCopy<TKLReportSignalStrengthVisualizer>(Visualizer, {tsShapeColors, tsSignalStrength});
    if (!V) return false;
    // The signal strength shares this page with the repeater but binds nothing to the background,
    // so that group is hidden.
    gbShapeRepBack->SetVisible(false);
    // Like Radio, but for an enumeration instead of a bool; here too the field is kept when
    // neither button is checked.
    TBinding Style{
        [this, V] { SetCheckBoxChecked(V->DisplayStyle == klrsssWedges ? rbSSWedges : rbSSBars, true); },
        [this, V] {
            if (GetCheckBoxChecked(rbSSWedges) || GetCheckBoxChecked(rbSSBars))
                V->DisplayStyle = GetCheckBoxChecked(rbSSWedges) ? klrsssWedges : klrsssBars;
        }};
    Bind({Length(seSSMaxSize, V->MaxSize), Length(seSSSpacing, V->Spacing), Style,
          Number(seSSPartCount, V->PartsCount), Color(cmbShapeRepLineColor, V->LineColor),
          Color(cmbShapeRepColor, V->Color), Check(cbShapeRepGradient, V->Gradient),
          Check(cbShapeRepAutoLineColor, V->LineUsesFillColor),
          Color(cmbShapeRepLineColorEmpty, V->LineColorEmpty),
          Color(cmbShapeRepColorEmpty, V->ColorEmpty, V->OpacityEmpty)});
    return true;
}

bool TfrmKLValueVisualizer::InitGaugeVisualizerUI(TKLReportCustomValueVisualizer& Visualizer) {
    auto* V = FGaugeVis = MakeWorkingCopy<TKLReportGaugeVisualizer>(Visualizer, {tsGauge});
    if (!V) return false;
    // The two sizes are plain percentages. The good zone has only a colour to bind, its size being
    // no field of its own here.
    Bind({Number(seGaugeYellow, V->YellowAreaPercent), Number(seGaugeRed, V->RedAreaPercent),
          Color(cmbGaugeGreen, V->GreenAreaColor), Color(cmbGaugeYellow, V->YellowAreaColor),
          Color(cmbGaugeRed, V->RedAreaColor), Radio(rbGaugeGNB, rbGaugeBNG, V->RedLowValues),
          Color(cmbGaugeLineColor, V->LineColor), Color(cmbGaugeColor, V->Color),
          Color(cmbGaugeMiddleColor, V->MiddleColor), Check(cbGaugeSingleColor, V->SingleColorMode),
          Length(seGaugeMaxSize, V->MaxSize)});
    // Writes the good zone's size from the numbers just loaded. The label is set even while
    // FUpdating is on; only the update of the preview is held back.
    seGaugeChange();
    return true;
}

// ---- the special controls of the kind pages -----------------------------------------------------------

void TfrmKLValueVisualizer::ShapeControlChange() {
    if (FUpdating) return;
    // Before the repaint, because cmbShapeDrawItem takes the colours from the working copy and
    // would otherwise still draw the old ones.
    ControlsChange();
    cmbShape->Invalidate();
}

void TfrmKLValueVisualizer::cmbShapeDrawItem(int Index, TCanvas& Canvas, const TRect& Rect,
                                             TOwnerDrawState State) {
    // The chooser can be painted without a diagram, and then draws black on white.
    TColor Line = FVisualizer ? FVisualizer->LineColor : clBlack;
    TColor Fill = FVisualizer ? FVisualizer->Color : clWhite;
    // The numbers come from the boxes and the colours from the copy, so each entry shows its shape
    // with the current settings. The closed part of the list, marked odComboBoxEdit, is not drawn
    // as selected even when the state says so.
    DrawShapeItem(Canvas, static_cast<TKLReportShape>(Index), UnicodeString(), Rect,
                  seShapeMiddlePercent->AsInteger(), seShapePointCount->AsInteger(),
                  static_cast<double>(seShapeRotation->Value()), Line, Fill,
                  (State & odSelected) && !(State & odComboBoxEdit), cmbShape->PixelsPerInch());
}

void TfrmKLValueVisualizer::cmbPieLineWidthDrawItem(int Index, TCanvas& Canvas, const TRect& Rect,
                                                    TOwnerDrawState State) {
    KLA_DrawCmbWidthItem(Canvas, Rect, Index, false, cmbPieLineColor->ChosenColor(), State, ControlPanel(),
                         cmbPieLineWidth);
}

void TfrmKLValueVisualizer::seGaugeChange() {
    // The text is worked out from both boxes, so a change in either one has to come through here.
    SetControlCaption(lblGaugeGreenSize,
                      KLGaugeGoodZoneText(seGaugeYellow->AsInteger(), seGaugeRed->AsInteger()));
    ControlsChange();
}

bool TfrmKLValueVisualizer::AbsoluteConditions() const {
    return GetCheckBoxChecked(rbCSAbsolute);
}

void TfrmKLValueVisualizer::rgCSConditionTypeClick() {
    // Writes the new kind of condition into the copy first. Thresholds already stored keep their
    // numbers; only their captions and the limits of the box change.
    ControlsChange();
    const bool Absolute = AbsoluteConditions();
    lblCSPercent->SetVisible(!Absolute);
    // The captions are drawn with or without the percent sign according to the checked button, so
    // the entries have to be painted anew.
    lstConditionalShapes->Invalidate();
    if (Absolute)
        SetSpinRange(seCSValue, KLShapeConditionAbsoluteMin, KLShapeConditionAbsoluteMax, false);
    else
        SetSpinRange(seCSValue, KLShapeConditionPercentMin, KLShapeConditionPercentMax, false);
}

void TfrmKLValueVisualizer::lstConditionalShapesDrawItem(int Index, TCanvas& Canvas, const TRect& Rect,
                                                         TOwnerDrawState State) {
    // The index can be out of range for a moment: btnDeleteClick removes the condition before the
    // list's entry, and a repaint in between would ask for one too many.
    if (!FCShapeVis || Index < 0 || Index >= FCShapeVis->ConditionalShapeProperties().Count()) return;
    const TKLConditionalShapePropertiesItem& C = *FCShapeVis->ConditionalShapeProperties().GetItem(Index);
    const TKLReportShapeProperties& S = FCShapeVis->ShapeProperties();
    // The condition's angle is added to the shape's own: a shape at 90 with a condition of -30 is
    // drawn at 60. The fill is the condition's colour, while the outline and the shape's other
    // settings are those of the diagram.
    DrawShapeItem(Canvas, S.Shape(), KLShapeConditionCaption(C, !AbsoluteConditions()), Rect,
                  S.MiddlePercent(), S.PointCount(), S.StartAngle() + C.DeltaAngle, FCShapeVis->LineColor,
                  C.Color, (State & odSelected) != 0, lstConditionalShapes->PixelsPerInch());
}

void TfrmKLValueVisualizer::lstConditionalShapesClick() {
    const int Index = GetXBoxItemIndex(lstConditionalShapes);
    // Done before the test below, so that the button also follows a selection made by
    // seCSValueChange.
    btnDelete->SetEnabled(Index >= 0);
    // While the user types a threshold, FUpdatingCS is set and the boxes are left alone; loading
    // the found condition would overwrite what is being typed.
    if (Index < 0 || FUpdatingCS || !FCShapeVis) return;
    const TKLConditionalShapePropertiesItem* C = FCShapeVis->ConditionalShapeProperties().GetItem(Index);
    if (!C) return;
    try {
        seCSValue->SetValue(C->Value.ToDouble());
    } catch (const Exception&) {
        // a stored value that is not a number: the box keeps its number
    }
    seCSAngle->SetValue(C->DeltaAngle);
    cmbCSColor->SetChosenColor(C->Color);
}

void TfrmKLValueVisualizer::seCSValueChange() {
    if (!FCShapeVis) return;
    // Typing a threshold that a condition already has selects that condition, so that Set and
    // Delete visibly refer to it.
    const int Index =
        KLFindShapeCondition(FCShapeVis->ConditionalShapeProperties(), seCSValue->Indeterminate(),
                             static_cast<double>(seCSValue->Value()));
    FUpdatingCS = true;
    try {
        SetXBoxItemIndex(lstConditionalShapes, Index);
        // Called directly so that the Delete button follows the new selection.
        lstConditionalShapesClick();
    } catch (...) {
        // If the flag stayed set after a failure, choosing an entry would never load the boxes
        // again.
        FUpdatingCS = false;
        throw;
    }
    FUpdatingCS = false;
}

void TfrmKLValueVisualizer::btnSetClick() {
    if (!FCShapeVis) return;
    TKLConditionalShapePropertiesCollection& Conditions = FCShapeVis->ConditionalShapeProperties();
    // Setting a threshold that exists changes that condition, and another one adds a condition.
    // Comparing the counts tells which it was: with three conditions before and three after, the
    // list needs no new entry.
    const int Count = Conditions.Count();
    KLSetShapeCondition(Conditions, static_cast<double>(seCSValue->Value()),
                        static_cast<double>(seCSAngle->Value()), cmbCSColor->ChosenColor());
    if (Conditions.Count() > Count) XBoxItemsAddObject(lstConditionalShapes, UnicodeString(), nullptr);
    lstConditionalShapes->Invalidate();
    // The condition is in the working copy already, so the controls need not be read; the preview
    // is only formatted anew.
    klPreview->Format();
    // Looks up the condition just set by its threshold and selects it, wherever it stands in the
    // collection.
    seCSValueChange();
}

void TfrmKLValueVisualizer::btnDeleteClick() {
    if (!FCShapeVis) return;
    const int Index = GetXBoxItemIndex(lstConditionalShapes);
    // When no condition was removed, the list must not lose an entry either, or the two would no
    // longer match.
    if (!KLDeleteShapeCondition(FCShapeVis->ConditionalShapeProperties(), Index)) return;
    XBoxItemsDelete(lstConditionalShapes, 0);  // the entries are blank: removing any one will do
    lstConditionalShapes->Invalidate();
    klPreview->Format();
    // The indexes have moved, so the threshold in the box is looked up again, which sets the
    // selection and the Delete button to suit the shorter list.
    seCSValueChange();
}
