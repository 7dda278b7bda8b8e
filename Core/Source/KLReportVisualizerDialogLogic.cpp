#include "KLReportVisualizerDialogLogic.h"

#include <string>

double KLVisualizerSampleValue(int Row, int RowCount, bool Negative) {
    double Steps = RowCount > 1 ? RowCount - 1 : 1;
    return Negative ? Row * 150.0 / Steps - 50.0 : Row * 100.0 / Steps;
}

int KLPositionInCellIndex(int HAlign, int VAlign) {
    auto Valid = [](int A) { return A >= 0 && A <= 2 ? A : 1; };
    return Valid(HAlign) * 3 + Valid(VAlign);
}

bool KLPositionInCellAligns(int Index, int& HAlign, int& VAlign) {
    if (Index < 0 || Index > 8) return false;
    HAlign = Index / 3;
    VAlign = Index % 3;
    return true;
}

UnicodeString KLGaugeGoodZoneText(int Normal, int Bad) {
    long long Good = 100LL - Normal - Bad;
    if (Good < 0) return u"?";
    std::string S = std::to_string(Good);
    return UnicodeString(S.begin(), S.end());
}

int KLSetShapeCondition(TKLConditionalShapePropertiesCollection& Conditions, double Value, double DeltaAngle,
                        TColor Color) {
    int Index = Conditions.FindByValue(Value);
    TKLConditionalShapePropertiesItem* Condition = Index >= 0 ? Conditions.GetItem(Index) : Conditions.Add();
    Condition->Value = Value;
    Condition->DeltaAngle = DeltaAngle;
    Condition->Color = Color;
    Conditions.Sort();
    for (int I = 0; I < Conditions.Count(); ++I)
        if (Conditions.GetItem(I) == Condition) return I;
    return -1;
}

bool KLDeleteShapeCondition(TKLConditionalShapePropertiesCollection& Conditions, int Index) {
    if (Index < 0 || Index >= Conditions.Count()) return false;
    Conditions.Delete(Index);
    return true;
}

int KLFindShapeCondition(const TKLConditionalShapePropertiesCollection& Conditions, bool Blank,
                         double Value) {
    return Blank ? -1 : Conditions.FindByValue(Value);
}

UnicodeString KLShapeConditionCaption(const TKLConditionalShapePropertiesItem& Condition, bool Percent) {
    UnicodeString Caption = u"\u2265 " + VarToUStr(Condition.Value);
    if (Percent) Caption += u"%";
    return Caption;
}
