/*
 * Lets the user edit a colour scale through a working copy, FColorChanger, so the caller's object
 * changes only when GetResult runs. CreateControls builds the pages and binds the events,
 * FormCreate makes the empty copy, and Init fills both the copy and the controls; they have to run
 * in that order. Afterwards each change of a colour, the middle point or the track bar goes
 * through ColorControlChange, which writes the colour part of the copy and redraws the gradient
 * from it. FUpdating silences the handlers while Init fills the controls.
 */
#include "KLReportColorChangerFrm.h"

#include "KLReportDataProvider.h"
#include "KLReportFormBuilding.h"
#include "KLReportLocalize.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLCanvas.h"
#include "graphics/KLGraphicInterface.h"
#include "kalamosactions/KLAStrings.h"
#include "rtl/KLExceptions.h"

namespace {
// Geometry at 96 pixels per inch and 100 % zoom.
constexpr int Margin = 8;
constexpr int PreviewWidth = 421, PreviewHeight = 28;

}  // namespace

KL_IMPLEMENT_CLASS(TfrmKLColorChanger, TfrmKLBase) {}

TfrmKLColorChanger::TfrmKLColorChanger(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes)
    : TfrmKLBase(AOwner, ControlPanel, UseThemes) {
    HelpContext = 95200;
    ShowHint = true;
    Position = poOwnerFormCenter;
}

TfrmKLColorChanger::~TfrmKLColorChanger() = default;

void TfrmKLColorChanger::CreateControls() {
    SetBounds(0, 0, 538, 365);
    pc = KLMakeControl<TPageControl>(this, Margin, Margin, 522, 318);
    pc->SetAnchors(akAll);
    tsMain = new TTabSheet(this);
    tsMain->SetPageControl(pc);
    tsColors = new TTabSheet(this);
    tsColors->SetPageControl(pc);

    Main.Make(*tsMain, btnOk, FUpdating, ControlPanel());

    // Colors: the two ends of the range with their colours, the middle point, the preview.
    const int TypeLeft = 96, ValueLeft = 262, ColorLeft = 372;
    lblValue = KLMakeControl<TLabel>(tsColors, ValueLeft, Margin, 100, 16);
    lblColor = KLMakeControl<TLabel>(tsColors, ColorLeft, Margin, 100, 16);
    KLMakeRangeEndRow(tsColors, 28, Margin, TypeLeft, ValueLeft, lblMin, cmbMinType, seMin);
    cmbMin = KLMakeControl<TKLColorCombo>(tsColors, ColorLeft, 28, 130, 24);
    KLMakeRangeEndRow(tsColors, 60, Margin, TypeLeft, ValueLeft, lblMax, cmbMaxType, seMax);
    cmbMax = KLMakeControl<TKLColorCombo>(tsColors, ColorLeft, 60, 130, 24);
    cbMidpoint = KLMakeControl<TCheckBox>(tsColors, Margin, 94, 240, 22);
    cmbMiddle = KLMakeControl<TKLColorCombo>(tsColors, ColorLeft, 92, 130, 24);
    lblMidpoint = KLMakeControl<TLabel>(tsColors, Margin, 128, 250, 16);
    TrackBar1 = KLMakeControl<TTrackBar>(tsColors, Margin, 146, 494, 36);
    TrackBar1->SetRange(0, 100);
    TrackBar1->SetPageSize(10);
    TrackBar1->SetFrequency(10);
    lblPreview = KLMakeControl<TLabel>(tsColors, Margin, 192, 250, 16);
    Image1 = KLMakeControl<TImage>(tsColors, Margin, 210, PreviewWidth, PreviewHeight);
    lblMidpoint->SetFocusControl(TrackBar1);

    MakeOkCancelButtons(btnOk, btnCancel);
    SetOKCancelHelpButtonsPositions(334, 530, 6);
    btnOk->SetEnabled(false);

    // FMinEnd and FMaxEnd were bound to these two pointers when the object was built and both were
    // still null. They must be set before Init calls Show or ReadRange calls Read.
    _cmbMinType = cmbMinType;
    _cmbMaxType = cmbMaxType;
    for (TKLColorCombo* C : {cmbMin, cmbMiddle, cmbMax})
        C->OnColorChange = [this](TObject&) { ColorControlChange(); };
    cbMidpoint->OnClick = [this](TObject&) { ColorControlChange(); };
    TrackBar1->OnChange = [this](TObject&) { ColorControlChange(); };
    for (TComboBox* C : {cmbMinType, cmbMaxType}) C->OnChange = [this](TObject&) { cmbMinMaxTypeClick(); };
    SetActiveControl(Main.lstTables);
}

void TfrmKLColorChanger::FormCreate() {
    TfrmKLBase::FormCreate();
    // The change handlers, Init and GetResult dereference FColorChanger without a null check, so
    // none of them may run before this point.
    FColorChanger = std::make_unique<TKLReportColorChangerItem>(nullptr);
    Main.AdjustCoords();
    pc->SetActivePage(tsMain);
}

// The gap between the page control and the buttons is repeated below the buttons: as created, the
// pages end at 8 + 318 = 326 and the buttons start at 334, which leaves 8 under them.
bool TfrmKLColorChanger::GetMyClientSize(int& Width, int& Height) {
    Width = 2 * pc->Left() + pc->Width();
    Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - (pc->Top() + pc->Height()));
    return true;
}

void TfrmKLColorChanger::Localize() {
    TfrmKLBase::Localize();
    const TKLAControlPanel* P = ControlPanel();
    btnOk->SetCaption(KLA_GetSAsIs(324, P));
    btnCancel->SetCaption(KLA_GetSAsIs(325, P));
    SetCaption(QNA_GetS(qnm_cs_Title, P));
    tsMain->SetCaption(QNA_GetSAsIs(qnm_rgr_PageMain, P));
    tsColors->SetCaption(QNA_GetSAsIs(qnm_cs_TabColors, P));
    Main.Localize(qnm_cs_ColorScaleName);
    lblMin->SetCaption(QNA_GetSAsIs(qnm_cs_Min, P));
    lblMax->SetCaption(QNA_GetSAsIs(qnm_cs_Max, P));
    cbMidpoint->SetCaption(QNA_GetSAsIs(qnm_cs_Midpoint, P));
    KLLocalizeRangeEndTypes(cmbMinType, cmbMaxType, P);
    lblValue->SetCaption(QNA_GetSAsIs(qnm_cs_Value, P));
    lblColor->SetCaption(QNA_GetSAsIs(qnm_cs_Color, P));
    lblPreview->SetCaption(QNA_GetSAsIs(qnm_cs_Preview, P));
    lblMidpoint->SetCaption(QNA_GetSAsIs(qnm_cs_MidpointPosition, P));
}

bool TfrmKLColorChanger::Init(TKLReportColorChangerItem& ColorChanger, TKLReportDataProvider* DataProvider,
                              TColorDialog* ColorDialog) {
    for (TKLColorCombo* C : {cmbMin, cmbMiddle, cmbMax}) C->SetColorDialog(ColorDialog);
    FDataProvider = DataProvider;
    FColorChanger->Assign(ColorChanger);
    bool Filled = false;
    // Without the flag the first colour set here would run ColorControlChange, which would copy
    // the controls not yet filled over the scale just assigned.
    FUpdating = true;
    try {
        Main.Init(FDataProvider, ColorChanger.Name, ColorChanger.ValueString);
        FMinEnd.Show(ColorChanger.AutoMinValue, ColorChanger.MinValue);
        FMaxEnd.Show(ColorChanger.AutoMaxValue, ColorChanger.MaxValue);
        cmbMin->SetChosenColor(ColorChanger.ColorBegin);
        cmbMin->SetChosenOpacity(ColorChanger.OpacityBegin);
        cmbMax->SetChosenColor(ColorChanger.ColorEnd);
        cmbMax->SetChosenOpacity(ColorChanger.OpacityEnd);
        // clNone as the middle colour is the only sign that a scale has no middle point;
        // ColorControlChange writes the same mark when the box is cleared.
        bool Midpoint = ColorChanger.ColorMiddle != clNone;
        SetCheckBoxChecked(cbMidpoint, Midpoint);
        // Without a middle point the begin colour is offered for when the box is ticked.
        cmbMiddle->SetChosenColor(Midpoint ? ColorChanger.ColorMiddle : ColorChanger.ColorBegin);
        cmbMiddle->SetChosenOpacity(Midpoint ? ColorChanger.OpacityMiddle : ColorChanger.OpacityBegin);
        TrackBar1->SetPosition(KLMidpointPosition(ColorChanger.PercentMiddle()));
        Filled = true;
    } catch (const Exception&) {
        Filled = false;
    }
    // Reached after a failure too, so that the handlers are not left switched off.
    FUpdating = false;
    if (!Filled) return false;
    // The handlers did nothing during the filling, so they run once now: the first shows or hides
    // the middle point controls and draws the preview, the second reads the range back.
    ColorControlChange();
    cmbMinMaxTypeClick();
    return true;
}

void TfrmKLColorChanger::ColorControlChange() {
    if (FUpdating) return;
    TKLReportColorChangerItem& S = *FColorChanger;
    S.ColorBegin = cmbMin->ChosenColor();
    S.OpacityBegin = cmbMin->ChosenOpacity();
    S.ColorEnd = cmbMax->ChosenColor();
    S.OpacityEnd = cmbMax->ChosenOpacity();
    if (GetCheckBoxChecked(cbMidpoint)) {
        S.ColorMiddle = cmbMiddle->ChosenColor();
        S.OpacityMiddle = cmbMiddle->ChosenOpacity();
        S.SetPercentMiddle(static_cast<float>(TrackBar1->Position()));
    } else
        S.ColorMiddle = clNone;  // the opacity and position are kept for when it is ticked again
    bool Midpoint = S.ColorMiddle != clNone;
    for (TControl* C : std::initializer_list<TControl*>{TrackBar1, cmbMiddle, lblMidpoint})
        C->SetVisible(Midpoint);
    if (Midpoint) {
        std::string Percent = std::to_string(TrackBar1->Position()) + "%";
        TrackBar1->SetHint(UnicodeString(Percent.begin(), Percent.end()));
    }
    UpdatePreview();
}

// Takes both ends of the range, each with its automatic flag, from the controls into the working
// copy.
void TfrmKLColorChanger::ReadRange() {
    FMinEnd.Read(FColorChanger->MinValue, FColorChanger->AutoMinValue);
    FMaxEnd.Read(FColorChanger->MaxValue, FColorChanger->AutoMaxValue);
}

void TfrmKLColorChanger::cmbMinMaxTypeClick() {
    if (FUpdating) return;
    ReadRange();
}

void TfrmKLColorChanger::UpdatePreview() {
    TBitmap Bitmap(Image1->Width(), Image1->Height());
    TCanvas& Canvas = Bitmap.Canvas();
    TRect R(0, 0, Bitmap.Width(), Bitmap.Height());
    Canvas.Pen.Width = 1;
    Canvas.Pen.Style = psInsideFrame;
    Canvas.Pen.Color = clBtnShadow;
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = clWindow;
    Canvas.Rectangle(R);
    std::unique_ptr<TKLGraphicInterface> GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    // The gradient is inset by 4 pixels on each side to keep the frame visible: an image of 421 by
    // 28 gives a rectangle from (4, 4) to (417, 24), that is 413 by 20. Without a graphic
    // interface only the empty frame is shown.
    if (GI) FColorChanger->DrawGradient(Canvas, TRect(4, 4, R.Right - 4, R.Bottom - 4), 0xFFFFFF, *GI);
    Image1->SetPicture(Bitmap);
}

void TfrmKLColorChanger::GetResult(TKLReportColorChangerItem& ColorChanger) {
    // CreateControls binds handlers to the range type boxes but none to the two spin edits, so
    // numbers typed since the last type change are collected here.
    ReadRange();
    ColorChanger.Assign(*FColorChanger);
    // The name and the expression live only in the Main page while the dialog is open. They must
    // follow Assign, which would otherwise put the old texts from the working copy over them.
    ColorChanger.Name = Main.Name();
    ColorChanger.ValueString = Main.Expression();
}
