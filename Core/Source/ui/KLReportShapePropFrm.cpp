// KLReportShapePropFrm.cpp — the shape properties dialog.
#include "KLReportShapePropFrm.h"

#include <cmath>
#include <type_traits>

#include "KLReportActions.h"
#include "KLReportLocalize.h"
#include "KLReportShapeAction.h"
#include "KLReportShapeItem.h"
#include "KLReportShapes.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAWidthCombos.h"

KL_IMPLEMENT_CLASS(TfrmKLShapeProp, TfrmKLCustomItemProperties) {}

namespace {
constexpr int AlignEntryCount = 7;
constexpr int AlignEntriesWithShift = 5;  // the side alignments (5 and 6) take no shift
constexpr int UndoGroupShapeProp = 13;
constexpr int LabelLeft = 12, FieldLeft = 160, RowHeight = 28;

// Zero digits also makes the field accept whole numbers only.
void Limits(TKLSpinEdit& S, long double Min, long double Max, long double Step, int Digits) {
    S.SetMinValue(Min);
    S.SetMaxValue(Max);
    S.SetIncrement(Step);
    S.SetIntegerOnly(Digits == 0);
    S.SetDigits(Digits);
}
// A length shown in Units (the decimals and step that suit them), within Min..Max.
void LengthLimits(TKLSpinEdit& S, TKLUnits Units, long double Min, long double Max) {
    // The unit setup comes first, so that the range given here is the one that remains in force.
    UpdateLengthSpinEditForUnits(&S, Units, Min >= 0);
    S.SetMinValue(Min);
    S.SetMaxValue(Max);
}
UnicodeString Padded(const UnicodeString& S) {
    return u" " + S + u" ";
}
}  // namespace

// ---- the form -------------------------------------------------------------------------------------

std::optional<long double> TfrmKLShapeProp::SpinValue(const TKLSpinEdit& Spin) const {
    // An empty result means that the field shows no definite value; callers then leave the
    // matching setting alone.
    if (Spin.Indeterminate()) return std::nullopt;
    // An unedited field returns the exact number loaded into it, not what the field made of it. If
    // 1.2345 is shown with two decimals as 1.23, confirming the dialog still yields 1.2345, so
    // untouched lengths do not drift through rounding.
    auto Kept = FUntouched.find(&Spin);
    return Kept != FUntouched.end() ? Kept->second : Spin.Value();
}

void TfrmKLShapeProp::ShowSpin(TKLSpinEdit& Spin, const std::optional<long double>& Value) {
    // While this is set, the change handler does not take the assignment for an edit by the user,
    // which would drop the exact value.
    FLoading = true;
    if (Value) {
        Spin.SetValue(*Value);
        FUntouched[&Spin] = *Value;
    } else {
        Spin.SetIndeterminate(true);
        // A number kept from an earlier load must go, or it would outlive the field's definite
        // value.
        FUntouched.erase(&Spin);
    }
    FLoading = false;
}

// Builds every control in code and wires the events. Captions are left to Localize and values to
// SetItem. The small lambdas place things by row number, so moving a field mostly means changing
// its row and the row count of its group.
void TfrmKLShapeProp::CreateControls() {
    SetBounds(0, 0, 470, 440);
    HelpContext = klrhcShapeProperties;
    KLRRegisterHelpKeywords();
    pc = new TPageControl(this);
    pc->SetParent(this);
    pc->SetBounds(8, 8, 454, 370);
    // Tabs appear in the order in which these pages are created.
    auto Page = [this]() {
        auto* T = new TTabSheet(this);
        T->SetPageControl(pc);
        return T;
    };
    tsShape = Page();
    tsImgLayout = Page();
    tsImgAppearance = Page();
    tsImgMisc = Page();
    auto Group = [this](TTabSheet* Sheet, int Top, int Rows) {
        auto* G = new TGroupBox(this);
        G->SetParent(Sheet);
        // The height is 28 for the caption and margins plus 28 for each row, so a group of four
        // rows is 140 high. A row added without raising the count would be cut off.
        G->SetBounds(8, Top, 430, 28 + Rows * RowHeight);
        return G;
    };
    // A label in row Row of Parent, focusing Field.
    auto Label = [this](TWinControl* Parent, int Row, TControl* Field) {
        auto* L = new TLabel(this);
        L->SetParent(Parent);
        L->SetBounds(LabelLeft, 26 + Row * RowHeight, FieldLeft - LabelLeft - 4, 18);
        // Only windowed controls can take the focus, hence the cast.
        if (auto* W = dynamic_cast<TWinControl*>(Field)) L->SetFocusControl(W);
        return L;
    };
    auto Place = [](TControl* C, TWinControl* Parent, int Row, int Width, int Left = FieldLeft) {
        C->SetParent(Parent);
        // Row 2 starts at 22 + 2 * 28 = 78. Labels start 4 lower, at 82, to line up with the text
        // inside the field.
        C->SetBounds(Left, 22 + Row * RowHeight, Width, 24);
        return C;
    };
    auto Unit = [this, &Place](TWinControl* Parent, int Row, int Left) {
        auto* L = new TLabel(this);
        Place(L, Parent, Row, 60, Left);
        L->SetTop(L->Top() + 4);
        return L;
    };

    // A field of Parent's row Row, Width wide, with its label on the left.
    auto Field = [&](auto*& Control, TLabel*& Caption, TWinControl* Parent, int Row, int Width) {
        // The new control gets the type its pointer was declared with, so one lambda serves spin
        // edits, combo boxes and text fields alike. It must exist before the label, which refers
        // to it for the focus.
        Control = new std::remove_reference_t<decltype(*Control)>(this);
        Place(Control, Parent, Row, Width);
        Caption = Label(Parent, Row, Control);
    };
    auto List = [&](TComboBox*& Combo, TLabel*& Caption, TWinControl* Parent, int Row, int Width,
                    TComboBoxStyle Style, int ItemHeight = 18) {
        Field(Combo, Caption, Parent, Row, Width);
        Combo->SetStyle(Style);
        Combo->SetItemHeight(ItemHeight);
    };
    // The top of a group that follows one of two rows: 6 + 28 + 56 + 6 = 96.
    const int SecondGroup = 6 + 28 + 2 * RowHeight + 6;

    // The shape page.
    gbShape = Group(tsShape, 6, 4);
    List(cmbShape, lblShape, gbShape, 0, 200, csOwnerDrawFixed, 22);
    cmbShape->SetDropDownCount(13);
    Field(seShapePointCount, lblShapePointCount, gbShape, 1, 80);
    // The three shape fields have fixed ranges, set once here; the ranges of lengths depend on the
    // units and are set in SetItem and SetShiftType.
    Limits(*seShapePointCount, 3, 50, 1, 0);
    Field(seShapeRotation, lblShapeRotation, gbShape, 2, 80);
    Limits(*seShapeRotation, -360, 360, 1, 2);
    Field(seShapeMiddlePercent, lblShapeMidpoint, gbShape, 3, 80);
    Limits(*seShapeMiddlePercent, 1, 99, 1, 0);
    gbShapeColors = Group(tsShape, 6 + 28 + 4 * RowHeight + 6, 5);
    Field(cmbLineColor, lblLineColor, gbShapeColors, 0, 110);
    cbAutoLineColor = new TCheckBox(this);
    Place(cbAutoLineColor, gbShapeColors, 0, 130, FieldLeft + 118);
    List(cmbLineWidth, lblLineWidth, gbShapeColors, 1, 110, csOwnerDrawFixed);
    List(cmbGradient, lblGradient, gbShapeColors, 2, 180, csDropDownList);
    Field(cmbFillColor1, lblFillColor1, gbShapeColors, 3, 110);
    Field(cmbFillColor2, lblFillColor2, gbShapeColors, 4, 110);

    // The layout page.
    gbVAlign = Group(tsImgLayout, 6, 2);
    List(cmbAlignTo, lblAlignTo, gbVAlign, 0, 230, csDropDownList);
    Field(seVShift, lblVShift, gbVAlign, 1, 80);
    cmbVShiftType = new TComboBox(this);
    cmbVShiftType->SetStyle(csDropDownList);
    Place(cmbVShiftType, gbVAlign, 1, 70, FieldLeft + 88);
    gbSize = Group(tsImgLayout, SecondGroup, 3);
    Field(seWidth, lblWidth, gbSize, 0, 80);
    lblWidthMU = Unit(gbSize, 0, FieldLeft + 88);
    Field(seHeight, lblHeight, gbSize, 1, 80);
    lblHeightMU = Unit(gbSize, 1, FieldLeft + 88);
    cbEqualSides = new TCheckBox(this);
    Place(cbEqualSides, gbSize, 2, 300, LabelLeft);

    // The appearance page.
    gbImgInsideBorder = Group(tsImgAppearance, 6, 2);
    Field(cmbImgFillColor, lblImgColor, gbImgInsideBorder, 0, 110);
    Field(seImgSpacing, lblImgSpacing, gbImgInsideBorder, 1, 80);
    lblImgSpacingMU = Unit(gbImgInsideBorder, 1, FieldLeft + 88);
    gbImgBorder = Group(tsImgAppearance, SecondGroup, 2);
    List(cmbImgBorderWidth, lblImgBorderWidth, gbImgBorder, 0, 110, csOwnerDrawFixed);
    Field(cmbImgBorderColor, lblImgBorderColor, gbImgBorder, 1, 110);
    // The third group follows two groups of two rows: 2 * 96 - 6 = 186, which is the second
    // group's bottom at 180 plus a gap of 6.
    gbImgOutsideBorder = Group(tsImgAppearance, 2 * SecondGroup - 6, 2);
    Field(seImgOuterHSpacing, lblImgOuterHSpacing, gbImgOutsideBorder, 0, 80);
    lblImgOuterHSpacingMU = Unit(gbImgOutsideBorder, 0, FieldLeft + 88);
    Field(seImgOuterVSpacing, lblImgOuterVSpacing, gbImgOutsideBorder, 1, 80);
    lblImgOuterVSpacingMU = Unit(gbImgOutsideBorder, 1, FieldLeft + 88);

    // The miscellaneous page.
    gbWeb = Group(tsImgMisc, 6, 1);
    Field(txtAlt, lblAlt, gbWeb, 0, 236);
    gbImgMisc = Group(tsImgMisc, 6 + 28 + RowHeight + 6, 1);
    Field(txtImgHint, lblImgHint, gbImgMisc, 0, 236);

    cbDefault = new TCheckBox(this);
    cbDefault->SetParent(this);
    cbDefault->SetBounds(8, 388, 290, 22);
    // Anchored to the bottom because DoFormResize takes the button row from this check box.
    cbDefault->SetAnchors(akLeft | akBottom);
    MakeOkCancelButtons(btnOk, btnCancel);
    DoFormResize();

    // The events.
    pc->OnChange = [this](TObject&) { pcChange(); };
    cmbVShiftType->OnChange = [this](TObject&) { cmbVShiftTypeClick(); };
    cmbAlignTo->OnChange = [this](TObject&) { cmbAlignToChange(); };
    cmbGradient->OnChange = [this](TObject&) { cmbGradientClick(); };
    // One handler for all number fields. An edit by the user discards the exact value kept by
    // ShowSpin, so that SpinValue reads the field from then on. The three geometry fields also
    // refresh the shape list, whose entries are drawn from them.
    for (TKLSpinEdit* S : {seShapePointCount, seShapeRotation, seShapeMiddlePercent, seVShift, seWidth,
                           seHeight, seImgSpacing, seImgOuterHSpacing, seImgOuterVSpacing})
        S->OnChange = [this, S](TObject&) {
            if (!FLoading) FUntouched.erase(S);
            if (S == seShapePointCount || S == seShapeRotation || S == seShapeMiddlePercent)
                ShapeControlsChange();
        };
    cmbFillColor2->OnColorChange = [this](TObject&) { ShapeControlsChange(); };
    // Both lists draw their entries in the line colour, so both have to be repainted.
    cmbLineColor->OnColorChange = [this](TObject&) {
        cmbLineWidth->Invalidate();
        cmbShape->Invalidate();
    };
    cmbImgBorderColor->OnColorChange = [this](TObject&) { cmbImgBorderWidth->Invalidate(); };
    // Each entry is drawn with the geometry and colours now in the fields, so the list doubles as
    // a preview. The item index is used directly as the shape's enum value.
    cmbShape->OnDrawItem = [this](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                  TOwnerDrawState S) {
        DrawShapeItem(Canvas, TKLReportShape(Index), UnicodeString(), R, seShapeMiddlePercent->AsInteger(),
                      seShapePointCount->AsInteger(), double(seShapeRotation->Value()),
                      cmbLineColor->ChosenColor(), cmbFillColor2->ChosenColor(), (S & odSelected) != 0,
                      Canvas.PixelsPerInch);
    };
    cmbLineWidth->OnDrawItem = [this](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                      TOwnerDrawState S) {
        KLA_DrawCmbWidthItem(Canvas, R, Index, cmbLineColor->ChosenColor(), S);
    };
    cmbImgBorderWidth->OnDrawItem = [this](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                           TOwnerDrawState S) {
        KLA_DrawCmbWidthItem(Canvas, R, Index, cmbImgBorderColor->ChosenColor(), S);
    };
}

void TfrmKLShapeProp::FormCreate() {
    // The underscored members are the same controls in the form the XBox helpers take. They are
    // set before the inherited FormCreate, so that any code reached from there, such as Localize,
    // already finds them.
    _cmbAlignTo = cmbAlignTo;
    _cmbVShiftType = cmbVShiftType;
    _cmbLineWidth = cmbLineWidth;
    _cmbImgBorderWidth = cmbImgBorderWidth;
    _tsImgMisc = tsImgMisc;
    _txtAlt = txtAlt;
    _cbEqualSides = cbEqualSides;
    _cmbShape = cmbShape;
    _cmbGradient = cmbGradient;
    _cbAutoLineColor = cbAutoLineColor;
    _txtImgHint = txtImgHint;
    _cbDefault = cbDefault;
    _btnOk = btnOk;
    _btnCancel = btnCancel;
    _pc = pc;
    // The entries have no text, as OnDrawItem paints them; there has to be exactly one for each
    // shape because index and shape are the same number. Entries already present are counted, not
    // doubled.
    while (GetXBoxItemCount(_cmbShape) < KLRShapeCount)
        XBoxItemsAddObject(_cmbShape, UnicodeString(), nullptr);
    TfrmKLCustomItemProperties::FormCreate();
    DoFormResize();
}

void TfrmKLShapeProp::SetColorDialog(TColorDialog* Dialog) {
    for (TKLColorCombo* C : {cmbLineColor, cmbFillColor1, cmbFillColor2, cmbImgFillColor, cmbImgBorderColor})
        C->SetColorDialog(Dialog);
}

bool TfrmKLShapeProp::GetMyClientSize(int& Width, int& Height) {
    // The page control's left and top margins are repeated on the right and below the buttons: 454
    // + 2 * 8 = 470 wide.
    Width = pc->Width() + 2 * pc->Left();
    Height = btnOk->Top() + btnOk->Height() + 2 * pc->Top();
    return true;
}

void TfrmKLShapeProp::DoFormResize() {
    // A resize can arrive before CreateControls has made the buttons.
    if (!btnOk) return;
    // The buttons sit on the row of cbDefault, right-aligned with the pages.
    const int Top = cbDefault->Top() + cbDefault->Height() / 2 - btnOk->Height() / 2;
    SetOKCancelHelpButtonsPositions(Top, pc->Left() + pc->Width(), 6);
}

// ---- texts ----------------------------------------------------------------------------------------

void TfrmKLShapeProp::Localize() {
    const TKLAControlPanel* P = ControlPanel();
    // Captions come from two string tables, one addressed by number and one by message identifier.
    auto Own = [P](int N) { return KLA_GetSAsIs(N, P); };
    auto Qn = [P](TQNMessageID Id) { return QNA_GetSAsIs(Id, P); };
    const TKLUnits Display = Units().Display, Fine = Units().Fine;
    SetCaption(KLA_GetS(545, P));
    SetControlCaption(_btnOk, Own(324));
    SetControlCaption(_btnCancel, Own(325));
    tsShape->SetCaption(Qn(qnm_vv_TabShape));
    tsImgLayout->SetCaption(Padded(Own(547)));
    tsImgAppearance->SetCaption(Padded(Own(553)));
    tsImgMisc->SetCaption(Padded(Own(554)));
    gbVAlign->SetCaption(Padded(Own(566)));
    lblAlignTo->SetCaption(Own(567));
    FillAlignList();
    lblVShift->SetCaption(Own(575));
    // Refilling a list loses its selection, so the index is saved and set again. With nothing
    // selected yet, the type last set by SetShiftType is used.
    const int ShiftType = GetXBoxItemIndex(_cmbVShiftType);
    ClearXBoxItems(_cmbVShiftType);
    // The order matters: SetShiftType and Values use the index as the shift type, and the entry
    // named after a unit is the length.
    XBoxItemsAddObject(_cmbVShiftType, Own(333), nullptr);
    XBoxItemsAddObject(_cmbVShiftType, KLA_GetUnitsNameAsIs(Fine, false, P), nullptr);
    SetXBoxItemIndex(_cmbVShiftType, ShiftType < 0 ? FcmbVShiftItemIndex : ShiftType);
    gbSize->SetCaption(Padded(Own(576)));
    lblWidth->SetCaption(Own(577));
    lblHeight->SetCaption(Own(578));
    // Width and height are shown in display units, spacings in the fine units; the captions have
    // to follow the same split as the limits in SetItem.
    lblWidthMU->SetCaption(KLA_GetUnitsNameAsIs(Display, false, P));
    lblHeightMU->SetCaption(KLA_GetUnitsNameAsIs(Display, false, P));
    SetControlCaption(_cbEqualSides, Qn(qnm_sp_EqualSides));
    gbImgInsideBorder->SetCaption(Padded(Own(583)));
    gbImgBorder->SetCaption(Padded(Own(584)));
    gbImgOutsideBorder->SetCaption(Padded(Own(585)));
    for (TLabel* L : {lblImgSpacingMU, lblImgOuterHSpacingMU, lblImgOuterVSpacingMU})
        L->SetCaption(KLA_GetUnitsNameAsIs(Fine, false, P));
    lblImgColor->SetCaption(Own(586));
    lblImgSpacing->SetCaption(Own(587));
    lblImgBorderWidth->SetCaption(Own(588));
    lblImgBorderColor->SetCaption(Own(589));
    lblImgOuterHSpacing->SetCaption(Own(590));
    lblImgOuterVSpacing->SetCaption(Own(591));
    gbWeb->SetCaption(Padded(Own(594)));
    lblAlt->SetCaption(Own(595));
    gbImgMisc->SetCaption(Padded(Own(592)));
    lblImgHint->SetCaption(Own(593));
    gbShape->SetCaption(QNA_GetSHAsIs(qnm_vv_GBShape, P));
    lblShape->SetCaption(Qn(qnm_vv_Shape));
    lblShapePointCount->SetCaption(Qn(qnm_vv_PointCount));
    lblShapeRotation->SetCaption(Qn(qnm_vv_Rotation));
    lblShapeMidpoint->SetCaption(Qn(qnm_vv_ShapeMidpoint));
    gbShapeColors->SetCaption(Qn(qnm_vv_Colors));
    lblLineColor->SetCaption(Qn(qnm_vv_LineColor));
    for (TKLColorCombo* C : {cmbLineColor, cmbImgBorderColor})
        C->SetAutoColorEntry(true, clWindowText, Qn(qnm_cs_Auto));
    SetControlCaption(_cbAutoLineColor, Qn(qnm_vv_AutoLineColor));
    // Saved and restored like the shift type; here -1 stays -1 and means that no gradient is
    // chosen.
    const int Gradient = GetXBoxItemIndex(_cmbGradient);
    ClearXBoxItems(_cmbGradient);
    // The order is that of TKLGradientType, because ApplyDefaults casts the index to it.
    for (TQNMessageID Id : {qnm_ct_SortNone, qnm_vv_DirTB, qnm_vv_DirLR})
        XBoxItemsAddObject(_cmbGradient, Qn(Id), nullptr);
    SetXBoxItemIndex(_cmbGradient, Gradient);
    lblFillColor1->SetCaption(Qn(qnm_sp_Color1));
    lblFillColor2->SetCaption(Qn(qnm_sp_Color2));
    lblGradient->SetCaption(Qn(qnm_sp_Gradient));
    lblLineWidth->SetCaption(Qn(qnm_vv_LineWidth));
    SetControlCaption(_cbDefault, Own(544));
    // The group with the alternative text appears only for the native and HTML document modes.
    gbWeb->SetVisible(GetControlPanel().DocumentMode == kladmNative ||
                      GetControlPanel().DocumentMode == kladmHTML);
}

// The alignments, only the first for a rich-text document.
void TfrmKLShapeProp::FillAlignList() {
    // The selection survives only if its entry still exists: index 3 becomes -1 when the list
    // shrinks to one entry.
    const int Chosen = GetXBoxItemIndex(_cmbAlignTo);
    const int Count = GetControlPanel().DocumentMode == kladmRTF ? 1 : AlignEntryCount;
    ClearXBoxItems(_cmbAlignTo);
    for (int I = 0; I < Count; ++I)
        XBoxItemsAddObject(_cmbAlignTo, KLA_GetSAsIs(568 + I, ControlPanel()), nullptr);
    SetXBoxItemIndex(_cmbAlignTo, Chosen < Count ? Chosen : -1);
}

// ---- values ---------------------------------------------------------------------------------------

TKLShapePropUnits TfrmKLShapeProp::Units() const {
    // Asked for anew at each call, so a change of units in the control panel takes effect without
    // a stored copy going stale.
    return {GetControlPanel().UnitsDisplay, KLA_GetFineUnits(&GetControlPanel())};
}

bool TfrmKLShapeProp::SetItem(TCustomKalamosEdit& Editor) {
    // The style is referenced, not copied, so it has to outlive the dialog's use of it.
    FKLStyle = &Editor.GetKLStyle();
    // Another kind of item, or none, ends the loading here with false and leaves the fields as
    // they were.
    auto* Item = dynamic_cast<TKLShapeItemInfo*>(Editor.GetCurrentItem());
    if (!Item) return false;
    FItem = Item;
    // Lists and limits are prepared before ShowValues, which selects entries by index and puts
    // numbers into fields that must already accept them.
    KLA_FillWidthComboBox(_cmbImgBorderWidth, ControlPanel());
    KLA_FillWidthComboBox(_cmbLineWidth, ControlPanel());
    const TKLShapePropUnits U = Units();
    for (TKLSpinEdit* S : {seImgSpacing, seImgOuterHSpacing, seImgOuterVSpacing})
        LengthLimits(*S, U.Fine, 0, 500);
    // The smallest size is one standard pixel expressed in the display units, so a shape cannot be
    // given a width or height of zero here.
    const long double MinSize = TKLStyle::StandardPixelsToKLUnits(1, U.Display);
    LengthLimits(*seWidth, U.Display, MinSize, 5000);
    LengthLimits(*seHeight, U.Display, MinSize, 5000);
    ShowValues(KLShapePropValuesOf(*Item, *FKLStyle, U, GetXBoxItemCount(_cmbAlignTo)));
    // The reactions are run by hand, so that enabled and visible states match the loaded values
    // whether or not setting them raised any events.
    cmbGradientClick();
    cmbAlignToChange();
    pcChange();
    DoFormResize();
    return true;
}

void TfrmKLShapeProp::SetShiftType(TKLShapeShiftType Type) {
    // New limits can change the number in the field; the flag keeps that from counting as an edit
    // by the user.
    FLoading = true;
    // A length and a percentage share the same numeric bounds, but only the length gets decimals
    // and a step to suit its unit.
    if (Type == klsstLength)
        LengthLimits(*seVShift, Units().Fine, -KLShapeShiftPercentLimit, KLShapeShiftPercentLimit);
    else
        Limits(*seVShift, -KLShapeShiftPercentLimit, KLShapeShiftPercentLimit, 1, 0);
    SetXBoxItemIndex(_cmbVShiftType, Type);
    // Remembered so that cmbVShiftTypeClick can tell a real switch from a repeated choice of the
    // same type.
    FcmbVShiftItemIndex = Type;
    FLoading = false;
}

void TfrmKLShapeProp::ShowValues(const TKLShapePropValues& V) {
    const TKLStyle& Style = *FKLStyle;
    SetXBoxItemIndex(_cmbAlignTo, V.AlignTo);
    // The type goes first, because it sets the range and decimals of the field that then receives
    // the shift.
    SetShiftType(V.VShiftType);
    ShowSpin(*seVShift, V.VShift);
    ShowSpin(*seWidth, V.Width);
    ShowSpin(*seHeight, V.Height);
    SetCheckBoxChecked(_cbEqualSides, V.EqualSides);
    ShowSpin(*seImgSpacing, V.Spacing);
    ShowSpin(*seImgOuterHSpacing, V.OuterHSpacing);
    ShowSpin(*seImgOuterVSpacing, V.OuterVSpacing);
    SetEditText(_txtAlt, V.Alt);
    SetEditText(_txtImgHint, V.Hint);
    cmbImgFillColor->SetChosenColor(V.BackgroundColor);
    cmbImgFillColor->SetChosenOpacity(V.BackgroundOpacity);
    cmbImgBorderColor->SetChosenColor(V.BorderColor);
    // An absent width selects nothing, which Values turns back into an absent width.
    SetXBoxItemIndex(_cmbImgBorderWidth,
                     V.BorderWidth ? KLA_GetComboBorderItemIndex(*V.BorderWidth, Style) : -1);
    SetXBoxItemIndex(_cmbShape, V.Shape);
    ShowSpin(*seShapePointCount, V.PointCount);
    ShowSpin(*seShapeRotation, V.Rotation);
    ShowSpin(*seShapeMiddlePercent, V.MiddlePercent);
    SetCheckBoxChecked(_cbAutoLineColor, V.LineUsesFillColor);
    cmbLineColor->SetChosenColor(V.LineColor);
    cmbFillColor1->SetChosenColor(V.StartColor);
    cmbFillColor2->SetChosenColor(V.Color);
    // Opacity is kept by the second fill colour's combo alone; the start colour's has none of its
    // own here.
    cmbFillColor2->SetChosenOpacity(V.Opacity);
    SetXBoxItemIndex(_cmbGradient, V.Gradient);
    SetXBoxItemIndex(_cmbLineWidth, V.LineWidth ? KLA_GetComboBorderItemIndex(*V.LineWidth, Style) : -1);
}

TKLShapePropValues TfrmKLShapeProp::Values() const {
    TKLShapePropValues V;
    V.AlignTo = GetXBoxItemIndex(_cmbAlignTo);
    V.VShift = SpinValue(*seVShift);
    // Anything but the length entry, an empty selection included, is read as a percentage.
    V.VShiftType = GetXBoxItemIndex(_cmbVShiftType) == klsstLength ? klsstLength : klsstPercent;
    V.Width = SpinValue(*seWidth);
    V.Height = SpinValue(*seHeight);
    V.EqualSides = GetCheckBoxChecked(_cbEqualSides);
    V.Spacing = SpinValue(*seImgSpacing);
    V.OuterHSpacing = SpinValue(*seImgOuterHSpacing);
    V.OuterVSpacing = SpinValue(*seImgOuterVSpacing);
    V.Alt = GetEditText(_txtAlt);
    V.Hint = GetEditText(_txtImgHint);
    V.BackgroundColor = cmbImgFillColor->ChosenColor();
    V.BackgroundOpacity = cmbImgFillColor->ChosenOpacity();
    V.BorderColor = cmbImgBorderColor->ChosenColor();
    const TKLStyle Pixels;
    // Before SetItem there is no document style, so a default one serves to turn list entries into
    // widths.
    const TKLStyle& Style = FKLStyle ? *FKLStyle : Pixels;
    // Without a selection the width stays absent, and the item or action keeps the one it has.
    if (int I = GetXBoxItemIndex(_cmbImgBorderWidth); I >= 0)
        V.BorderWidth = KLA_GetComboBorderWidth2(I, Style);
    V.Shape = GetXBoxItemIndex(_cmbShape);
    // Rounded, not truncated, so that a field holding 4.9999 gives five points and not four.
    if (auto N = SpinValue(*seShapePointCount)) V.PointCount = static_cast<int>(std::lround(*N));
    if (auto M = SpinValue(*seShapeMiddlePercent)) V.MiddlePercent = static_cast<int>(std::lround(*M));
    V.Rotation = SpinValue(*seShapeRotation);
    V.LineColor = cmbLineColor->ChosenColor();
    V.LineUsesFillColor = GetCheckBoxChecked(_cbAutoLineColor);
    if (int I = GetXBoxItemIndex(_cmbLineWidth); I >= 0) V.LineWidth = KLA_GetComboBorderWidth2(I, Style);
    V.Gradient = GetXBoxItemIndex(_cmbGradient);
    V.StartColor = cmbFillColor1->ChosenColor();
    V.Color = cmbFillColor2->ChosenColor();
    V.Opacity = cmbFillColor2->ChosenOpacity();
    return V;
}

void TfrmKLShapeProp::GetItem(TCustomKalamosEdit& Editor) {
    // The changes and their undo record go to the top-level editor, which need not be the one
    // passed in.
    TCustomKalamosEdit& E = *Editor.GetTopLevelEditor();
    // The list of writes is finished before the undo group opens, so a failure while reading the
    // fields leaves no group open.
    const std::vector<TKLShapePropWrite> Writes = KLShapePropWrites(Values(), Editor.GetKLStyle(), Units());
    // All writes form one group, so a single undo takes back everything the dialog changed.
    E.BeginUndoGroup(UndoGroupShapeProp);
    E.SetUndoGroupMode(true);
    // Both brackets end whatever happens in between.
    struct TBrackets {
        TCustomKalamosEdit& Editor;
        int Token;
        // The calls end in the reverse order of their start: first the item's modification, then
        // the group mode.
        ~TBrackets() {
            Editor.EndCurrentItemModify(Token);
            Editor.SetUndoGroupMode(false);
        }
    } Brackets{E, E.BeginCurrentItemModify()};
    for (const TKLShapePropWrite& W : Writes) {
        // Text and number properties have separate setters, and W.IsText tells which member of the
        // entry holds the value.
        if (W.IsText)
            (void)E.SetCurrentItemExtraStrProperty(W.Id,
                                                   W.Text);  // a refused value leaves the item as it was
        else
            (void)E.SetCurrentItemExtraIntProperty(W.Id, W.Value);
    }
    E.Change();
}

bool TfrmKLShapeProp::IsDefaultChecked() const {
    return GetCheckBoxChecked(_cbDefault);
}

// Copies the fields into every insert-shape action found under Owner, so that shapes inserted
// later start with this look. Alignment, shift, alternative text and hint are not part of it.
void TfrmKLShapeProp::ApplyDefaults(TComponent* Owner) {
    if (!IsDefaultChecked()) return;
    const TKLShapePropValues V = Values();
    const TKLShapePropUnits U = Units();
    std::vector<TComponent*> Actions;
    // The search is by this class, which is what makes the static cast in the loop valid.
    KLAFindAllComponentsByClass(Owner, TklrActionInsertShape::StaticClass(), Actions);
    const TKLStyle Pixels;
    const TKLStyle& Style = FKLStyle ? *FKLStyle : Pixels;
    for (TComponent* C : Actions) {
        auto& A = static_cast<TklrActionInsertShape&>(*C);
        // Read for each action, since actions may be tied to control panels with different program
        // units.
        const TKLStyleUnits Program = A.GetControlPanel().UnitsProgram;
        // Three sources need three conversions: sizes come in display units, spacings in fine
        // units, and border and line widths in the document style's units. Choosing the wrong one
        // would scale the value by the ratio of the units.
        auto FromDisplay = [&](long double L) { return TKLStyle::KLUnitsToUnitsEx(L, U.Display, Program); };
        auto FromFine = [&](long double L) { return TKLStyle::KLUnitsToUnitsEx(L, U.Fine, Program); };
        auto FromStyle = [&](int L) { return Style.GetAsDifferentUnits(L, Program); };
        // An absent value leaves the action's own setting in place; the same holds for each
        // optional tested below.
        if (V.Width) A.Width = FromDisplay(*V.Width);
        if (V.Height) A.Height = FromDisplay(*V.Height);
        A.EqualSides = V.EqualSides;
        if (V.Spacing) A.Spacing = FromFine(*V.Spacing);
        if (V.OuterHSpacing) A.OuterHSpacing = FromFine(*V.OuterHSpacing);
        if (V.OuterVSpacing) A.OuterVSpacing = FromFine(*V.OuterVSpacing);
        A.BackgroundColor = V.BackgroundColor;
        A.BackgroundOpacity = V.BackgroundOpacity;
        A.BorderColor = V.BorderColor;
        if (V.BorderWidth) A.BorderWidth = FromStyle(*V.BorderWidth);
        TKLReportShapeProperties& P = A.ShapeProperties();
        // An index of -1 means that no shape is selected and must not be cast to the enum.
        if (V.Shape >= 0) P.SetShape(TKLReportShape(V.Shape));
        if (V.PointCount) P.SetPointCount(*V.PointCount);
        if (V.MiddlePercent) P.SetMiddlePercent(*V.MiddlePercent);
        if (V.Rotation) P.SetStartAngle(double(*V.Rotation));
        A.LineUsesFillColor = V.LineUsesFillColor;
        A.LineColor = V.LineColor;
        A.StartColor = V.StartColor;
        A.Color = V.Color;
        A.Opacity = V.Opacity;
        if (V.Gradient >= 0) A.GradientType = TKLGradientType(V.Gradient);
        if (V.LineWidth) A.LineWidth = FromStyle(*V.LineWidth);
    }
}

// ---- reactions ------------------------------------------------------------------------------------

void TfrmKLShapeProp::cmbVShiftTypeClick() {
    const int Type = GetXBoxItemIndex(_cmbVShiftType);
    // Ignores changes made while the form is hidden, an empty selection, and a repeated choice,
    // which would otherwise convert a value that is already in the right unit.
    if (!Showing() || Type < 0 || Type == FcmbVShiftItemIndex) return;
    // Height and shift are read before SetShiftType, whose new limits could alter the number in
    // the field.
    const long double Height = seHeight->Indeterminate() ? 0 : seHeight->Value();
    const std::optional<long double> Shift = SpinValue(*seVShift);
    const TKLShapePropUnits U = Units();
    SetShiftType(TKLShapeShiftType(Type));
    // The kept number belongs to the old type, and SetShiftType suppresses the handler that would
    // have dropped it.
    FUntouched.erase(seVShift);
    // An indeterminate shift has nothing to convert; only the type and the limits change.
    if (!Shift) return;
    seVShift->SetValue(Type == klsstPercent ? KLShapeShiftToPercent(*Shift, Height, U)
                                            : KLShapeShiftToLength(*Shift, Height, U));
}

void TfrmKLShapeProp::cmbAlignToChange() {
    // Entries 0 to 4 take a shift, 5 and 6 do not. With nothing selected the index is -1, which
    // leaves both fields enabled.
    const bool Shift = GetXBoxItemIndex(_cmbAlignTo) < AlignEntriesWithShift;
    seVShift->SetEnabled(Shift);
    cmbVShiftType->SetEnabled(Shift);
}

void TfrmKLShapeProp::cmbGradientClick() {
    // Index 0 is no gradient and -1 no selection; in both cases the start colour has no effect to
    // set.
    cmbFillColor1->SetEnabled(GetXBoxItemIndex(_cmbGradient) > 0);
}

void TfrmKLShapeProp::pcChange() {
    // The miscellaneous page holds only texts, which ApplyDefaults does not copy, so the check box
    // is hidden there.
    cbDefault->SetVisible(pc->ActivePage() != tsImgMisc);
}

void TfrmKLShapeProp::ShapeControlsChange() {
    cmbShape->Invalidate();
}

// ---- registration ---------------------------------------------------------------------------------

void InitializeKLReportShapePropFrm() {
    // Ties the dialog to the shape item's class, so that the properties command can find it by the
    // item. FinalizeKLReportShapePropFrm removes the entry under the same class.
    RegisterItemPropertiesForm<TfrmKLShapeProp>(TKLShapeItemInfo::StaticClass());
}

void FinalizeKLReportShapePropFrm() {
    UnRegisterItemPropertiesForm(TKLShapeItemInfo::StaticClass());
}
