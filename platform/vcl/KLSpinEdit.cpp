/*
 * Keeps a number within limits and shows it in a Qt spin box that has no value of its own. Steps
 * and finished typing both go through SetValue, the one place that stores FValue and fires
 * OnChange. ShowValue then writes Text() back into the field.
 */
#include "vcl/KLSpinEdit.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <cmath>
#include <string>

#include "vcl/KLQtText.h"

class TKLSpinWidget : public QAbstractSpinBox {
public:
    // editingFinished comes on Enter or on loss of focus, so a half-typed number is not judged at
    // each key.
    explicit TKLSpinWidget(TKLSpinEdit& Edit) : FEdit(Edit) {
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { FEdit.TextEdited(); });
    }
    void SetShownText(const QString& Text) { lineEdit()->setText(Text); }
    void stepBy(int Steps) override {
        FEdit.SetIndeterminate(false);
        FEdit.SetValue(FEdit.Value() + Steps * FEdit.Increment());
        selectAll();
    }

protected:
    StepEnabled stepEnabled() const override {
        StepEnabled S = StepNone;
        if (FEdit.Value() < FEdit.MaxValue()) S |= StepUpEnabled;
        if (FEdit.Value() > FEdit.MinValue()) S |= StepDownEnabled;
        return S;
    }

private:
    TKLSpinEdit& FEdit;
};

KL_IMPLEMENT_CLASS(TKLSpinEdit, TWinControl) {}

TKLSpinEdit::TKLSpinEdit(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    SetWidget(new TKLSpinWidget(*this));
    ShowValue();
    SetBounds(0, 0, 80, 23);
}

QAbstractSpinBox* TKLSpinEdit::Spin() const {
    return static_cast<QAbstractSpinBox*>(Widget());
}

long double TKLSpinEdit::Clamped(long double V) const {
    // std::clamp cannot order a NaN, so NaN keeps the present value; an infinity ends at a limit.
    if (std::isnan(V)) return FValue;
    return std::clamp(V, FMin, FMax);
}

void TKLSpinEdit::SetValue(long double Value) {
    long double V = Clamped(Value);
    bool WasIndeterminate = FIndeterminate;
    FIndeterminate = false;
    if (V == FValue) {
        // The number is the same but the field was empty, so it is shown again without OnChange.
        if (WasIndeterminate) ShowValue();
        return;
    }
    FValue = V;
    ShowValue();
    if (OnChange && !Destroying()) OnChange(*this);
}

int TKLSpinEdit::AsInteger() const {
    long double R = std::round(FValue);
    if (R > 2147483647.0L) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    if (R < -2147483648.0L) return -2147483647 - 1;
    return static_cast<int>(R);
}

void TKLSpinEdit::SetMinValue(long double Value) {
    if (std::isnan(Value)) return;
    FMin = Value;
    // Raised before clamping, since std::clamp needs FMin <= FMax. With limits 0..100 and value
    // 50, a minimum of 150 makes the range 150..150 and the value 150.
    if (FMax < FMin) FMax = FMin;
    if (Clamped(FValue) != FValue)
        SetValue(FValue);
    else
        ShowValue();
}

void TKLSpinEdit::SetMaxValue(long double Value) {
    if (std::isnan(Value)) return;
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    if (Clamped(FValue) != FValue)
        SetValue(FValue);
    else
        ShowValue();
}

void TKLSpinEdit::SetIncrement(long double Value) {
    if (Value > 0 && std::isfinite(Value)) FIncrement = Value;
}

void TKLSpinEdit::SetDigits(int Value) {
    FDigits = std::clamp(Value, 0, 10);
    ShowValue();
}

void TKLSpinEdit::SetIntegerOnly(bool Value) {
    FIntegerOnly = Value;
    ShowValue();
}

void TKLSpinEdit::SetIndeterminate(bool Value) {
    if (Value == FIndeterminate) return;
    FIndeterminate = Value;
    ShowValue();
}

UnicodeString TKLSpinEdit::Text() const {
    if (FIndeterminate) return UnicodeString();
    QString S = QString::number(static_cast<double>(FValue), 'f', FIntegerOnly ? 0 : FDigits);
    // Zeros are dropped only after a decimal point, so 100 stays 100. With two digits 2.50 shows
    // 2.5, 3.00 shows 3, and -0.001 passes through -0 to 0.
    if (!FIntegerOnly && S.contains(u'.')) {
        while (S.endsWith(u'0')) S.chop(1);
        if (S.endsWith(u'.')) S.chop(1);
    }
    if (S == QStringLiteral("-0")) S = QStringLiteral("0");
    return KLFromQString(S);
}

void TKLSpinEdit::ShowValue() {
    if (auto* W = static_cast<TKLSpinWidget*>(Spin())) W->SetShownText(KLToQString(Text()));
}

void TKLSpinEdit::TextEdited() {
    if (Destroying()) return;
    QString S = Spin()->text().trimmed();
    if (S.isEmpty() && FIndeterminate) return;
    bool Ok = false;
    double V = S.toDouble(&Ok);
    if (!Ok || !std::isfinite(V)) return ShowValue();
    if (FIntegerOnly) V = std::round(V);
    SetValue(V);
    // SetValue draws nothing when the clamped number equals the present one: at a maximum and
    // value of 100, a typed 150 would stay in the field.
    ShowValue();
}
