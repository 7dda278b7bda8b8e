#include "KLReportRangeControls.h"

#include "KLReportDataProvider.h"
#include "KLReportFormBuilding.h"
#include "KLReportLocalize.h"
#include "kalamosactions/ui/KLAControlUtils.h"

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
        for (TQNMessageID Id : {qnm_cs_Auto, qnm_cs_Exact, Bounded}) Items.Add(QNA_GetSAsIs(Id, Panel));
        SetXBoxItems2(List, Items);
        SetXBoxItemIndex(List, Index);
    };
    Fill(MinTypeList, qnm_cs_NotGreater);
    Fill(MaxTypeList, qnm_cs_NotLess);
}

TKLRangeEndType TKLRangeEndControls::ChosenType() const {
    int Index = GetXBoxItemIndex(FTypeList);
    return Index == klretExact || Index == klretBounded ? static_cast<TKLRangeEndType>(Index) : klretAuto;
}

void TKLRangeEndControls::Show(bool Auto, const Variant& Value) {
    FEdit.Load(Auto, Value);
    SetXBoxItemIndex(FTypeList, FEdit.Type());
    if (FEdit.HasNumber()) FSpin->SetValue(FEdit.Number());
    FEdit.SetShown(FSpin->Value());
    Variant Ignored;
    bool IgnoredAuto = false;
    Read(Ignored, IgnoredAuto);
}

void TKLRangeEndControls::Read(Variant& Value, bool& Auto) {
    TKLRangeEndType Type = ChosenType();
    FEdit.Read(Type, FSpin->Value(), Value, Auto);
    FSpin->SetIndeterminate(!KLRangeEndHasValue(Type));
    FSpin->SetEnabled(KLRangeEndHasValue(Type));
}

void TKLExpressionFollower::Loaded() {
    FOldExpression = GetEditText(FExpression);
}

void TKLExpressionFollower::Changed(bool Updating) {
    UnicodeString Expression = GetEditText(FExpression);
    FOk->SetEnabled(KLIsExpressionGiven(Expression));
    if (Updating) return;
    UnicodeString Name = GetEditText(FName);
    UnicodeString NewName = KLNameFollowingExpression(Name, FOldExpression, Expression);
    if (NewName != Name) SetEditText(FName, NewName);
    FOldExpression = Expression;
}

void KLInitValuePicker(TControl* Panel, TControl* Splitter, TControl* TablesList, const TStrings& TableNames,
                       const std::function<void()>& OnTablesClick) {
    if (TableNames.Count() == 0) {
        Panel->SetVisible(false);
        Splitter->SetVisible(false);
        return;
    }
    SetXBoxItems2(TablesList, TableNames);
    SetXBoxItemIndex(TablesList, 0);
    OnTablesClick();
}

void KLFillFieldsList(TKLReportDataProvider* Provider, TControl* TablesList, TControl* FieldsList) {
    int Index = GetXBoxItemIndex(TablesList);
    if (Index < 0) {
        ClearXBoxItems(FieldsList);
        return;
    }
    if (!Provider) return;
    TStringList Fields;
    Provider->GetFieldList(GetXBoxItems(TablesList)->Get(Index), Fields);
    SetXBoxItems2(FieldsList, Fields);
    if (Fields.Count() > 0) SetXBoxItemIndex(FieldsList, 0);
}

void KLInsertChosenField(TControl* FieldsList, TControl* Expression) {
    int Index = GetXBoxItemIndex(FieldsList);
    if (Index < 0) return;
    SetEditSelText(Expression, GetXBoxItems(FieldsList)->Get(Index));
}
