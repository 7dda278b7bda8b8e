/*
 * Supplies the range-end row and the Main page that two dialogs build on. A range end passes
 * between its stored form and the controls through FEdit, and each Read also sets whether the
 * number box is blank and enabled. The Main page joins a value picker to an expression edit, whose
 * change handler enables OK and lets the name follow. Make has to come first, as it creates the
 * picker that Localize, AdjustCoords and Init use.
 */
#include "KLReportRangeControls.h"

#include "KLReportDataProvider.h"
#include "KLReportDataQueryPicker.h"
#include "KLReportFormBuilding.h"
#include "KLReportLocalize.h"
#include "kalamosactions/ui/KLAControlUtils.h"
#include "rtl/KLExceptions.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"

// The widths come from the three left edges: with 8, 100 and 220 the label is 100 - 8 - 2 = 90
// wide and the list 220 - 100 - 8 = 112.
void KLMakeRangeEndRow(TWinControl* Parent, int Top, int LabelLeft, int TypeLeft, int ValueLeft,
                       TLabel*& Label, TComboBox*& TypeList, TKLSpinEdit*& Spin) {
    Label = KLMakeControl<TLabel>(Parent, LabelLeft, Top + 4, TypeLeft - LabelLeft - 2, 16);
    TypeList = KLMakeControl<TComboBox>(Parent, TypeLeft, Top, ValueLeft - TypeLeft - 8, 24);
    TypeList->SetStyle(csDropDownList);
    Label->SetFocusControl(TypeList);
    Spin = KLMakeControl<TKLSpinEdit>(Parent, ValueLeft, Top, 100, 24);
    Spin->SetIntegerOnly(true);
    Spin->SetDigits(0);
    Spin->SetMinValue(-1000000);
    Spin->SetMaxValue(1000000);
    Spin->SetIncrement(1);
    Spin->SetIndeterminate(true);
}

void KLLocalizeRangeEndTypes(TControl* MinTypeList, TControl* MaxTypeList, const TKLAControlPanel* Panel) {
    auto Fill = [Panel](TControl* List, TQNMessageID Bounded) {
        int Index = GetXBoxItemIndex(List);
        TStringList Items;
        // The order is fixed: ChosenType casts the list index straight to TKLRangeEndType. The
        // chosen index is kept across the refill, so a change of language does not change the
        // choice.
        for (TQNMessageID Id : {qnm_cs_Auto, qnm_cs_Exact, Bounded}) Items.Add(QNA_GetSAsIs(Id, Panel));
        SetXBoxItems2(List, Items);
        SetXBoxItemIndex(List, Index);
    };
    Fill(MinTypeList, qnm_cs_NotGreater);
    Fill(MaxTypeList, qnm_cs_NotLess);
}

// An index of -1, when nothing is chosen, counts as "auto", like any other index that is neither
// exact nor bounded.
TKLRangeEndType TKLRangeEndControls::ChosenType() const {
    int Index = GetXBoxItemIndex(FTypeList);
    return Index == klretExact || Index == klretBounded ? static_cast<TKLRangeEndType>(Index) : klretAuto;
}

void TKLRangeEndControls::Show(bool Auto, const Variant& Value) {
    FEdit.Load(Auto, Value);
    SetXBoxItemIndex(FTypeList, FEdit.Type());
    if (FEdit.HasNumber()) FSpin->SetValue(FEdit.Number());
    // FEdit is given the value read back from the box, not the one written to it, so it knows what
    // the box really shows.
    FEdit.SetShown(FSpin->Value());
    Variant Ignored;
    bool IgnoredAuto = false;
    // Called only for its effect on the box's blank and enabled state; the end it returns is
    // dropped.
    Read(Ignored, IgnoredAuto);
}

void TKLRangeEndControls::Read(Variant& Value, bool& Auto) {
    TKLRangeEndType Type = ChosenType();
    FEdit.Read(Type, FSpin->Value(), Value, Auto);
    FSpin->SetIndeterminate(!KLRangeEndHasValue(Type));
    FSpin->SetEnabled(KLRangeEndHasValue(Type));
}

TKLValueMainPage::TKLValueMainPage() = default;
TKLValueMainPage::~TKLValueMainPage() = default;

void TKLValueMainPage::Make(TTabSheet& Page, TButton*& Ok, const bool& Updating,
                            const TKLAControlPanel* ControlPanel) {
    // Ok and Updating are kept by address and read at each change of the expression, so both must
    // outlive the page. The OK pointer itself may still be null now, since it is tested at each
    // use.
    FOk = &Ok;
    FUpdating = &Updating;
    FControlPanel = ControlPanel;
    TKLDataQueryPickerControls Picker = MakeDataQueryPickerControls(Page, false);
    panHelper = Picker.Panel;
    splt = Picker.Splitter;
    lblTables = Picker.lblTables;
    lstTables = Picker.Tables;
    lblFields = Picker.lblFields;
    lstFields = Picker.Fields;
    btnSetValueString = Picker.FieldButton;
    panMain = KLMakeControl<TPanel>(&Page, panHelper->Width() + splt->Width(), 0, 200, 200);
    panMain->SetAlign(alClient);
    panMain->SetBevelOuter(bvNone);
    const int Margin = 8, Width = 200;
    txtName = KLMakeLabelled<TEdit>(panMain, lblName, Margin, 26, Width, 24, akLeft | akTop | akRight);
    txtValueString =
        KLMakeLabelled<TEdit>(panMain, lblExpression, Margin, 80, Width, 24, akLeft | akTop | akRight);
    txtValueString->OnChange = [this](TObject&) { txtValueStringChange(); };
    FPicker = std::make_unique<TKLDataQueryPicker>(Picker, txtValueString, ControlPanel);
}

void TKLValueMainPage::Localize(TQNMessageID NameCaption) {
    FPicker->Localize();
    btnSetValueString->SetHint(QNA_GetSAsIs(qnm_cs_SetValueH, FControlPanel));
    lblName->SetCaption(QNA_GetSAsIs(NameCaption, FControlPanel));
    lblExpression->SetCaption(QNA_GetSAsIs(qnm_cs_Expression, FControlPanel));
}

void TKLValueMainPage::AdjustCoords() {
    FPicker->AdjustCoords(nullptr);
    // Leaves the same margin at both sides: a pane 300 wide with an edit at 8 gives 300 - 16 =
    // 284.
    for (TEdit* E : {txtName, txtValueString}) E->SetWidth(panMain->ClientWidth() - 2 * E->Left());
}

void TKLValueMainPage::Init(TKLReportDataProvider* Provider, const UnicodeString& Name,
                            const UnicodeString& Expression) {
    TStringList TableNames;
    try {
        if (Provider) Provider->GetTableList(TableNames);
    } catch (const Exception&) {
        // A list broken off by an error is dropped as a whole, so the picker never offers part of
        // the tables.
        TableNames.Clear();
    }
    FPicker->InitHelper(Provider, TableNames);
    SetEditText(txtName, Name);
    SetEditText(txtValueString, Expression);
    // Set here as well because the change handler returns before this step while Updating is set;
    // the first edit by the user must be compared with the expression shown now.
    FOldExpression = Expression;
}

UnicodeString TKLValueMainPage::Name() const {
    return GetEditText(txtName);
}

UnicodeString TKLValueMainPage::Expression() const {
    return GetEditText(txtValueString);
}

void TKLValueMainPage::txtValueStringChange() {
    UnicodeString Expression = GetEditText(txtValueString);
    if (*FOk) (*FOk)->SetEnabled(KLIsExpressionGiven(Expression));
    // OK is already set at this point, but the name and FOldExpression are left alone while the
    // dialog fills its controls.
    if (*FUpdating) return;
    UnicodeString Name = GetEditText(txtName);
    UnicodeString NewName = KLNameFollowingExpression(Name, FOldExpression, Expression);
    if (NewName != Name) SetEditText(txtName, NewName);
    // Moves on with every edit, so the next change is compared with the expression just before it
    // and not with the one first shown.
    FOldExpression = Expression;
}
