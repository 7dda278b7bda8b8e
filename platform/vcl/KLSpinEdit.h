// KLSpinEdit.h — TKLSpinEdit: a number field with up and down buttons, for integers or decimals.
//
// Value always lies within MinValue..MaxValue: setting a value, or a limit that excludes the present
// value, clamps it. When a limit is set beyond the other one, the other follows (a maximum below the
// minimum moves the minimum down to it). OnChange fires after every real change of Value, from code,
// from clamping and from the user alike; setting the value it already has fires nothing.
// Indeterminate shows an empty field and keeps Value; setting a value ends it.
#pragma once
#include "vcl/KLControls.h"

class QAbstractSpinBox;

class TKLSpinEdit : public TWinControl {
    KL_DECLARE_CLASS(TKLSpinEdit, TWinControl)
public:
    explicit TKLSpinEdit(TComponent* AOwner);

    long double Value() const { return FValue; }
    void SetValue(long double Value);
    int AsInteger() const;  // Value rounded to the nearest integer
    void SetAsInteger(int Value) { SetValue(Value); }
    long double MinValue() const { return FMin; }
    long double MaxValue() const { return FMax; }
    void SetMinValue(long double Value);
    void SetMaxValue(long double Value);
    long double Increment() const { return FIncrement; }
    void SetIncrement(long double Value);  // the step of the buttons and arrow keys; positive
    // Decimals shown (trailing zeros dropped); 0 with IntegerOnly shows whole numbers.
    int Digits() const { return FDigits; }
    void SetDigits(int Value);
    bool IntegerOnly() const { return FIntegerOnly; }
    void SetIntegerOnly(bool Value);
    bool Indeterminate() const { return FIndeterminate; }
    void SetIndeterminate(bool Value);
    // The text shown ("" while indeterminate).
    UnicodeString Text() const;

    TNotifyEvent OnChange;

private:
    friend class TKLSpinWidget;
    QAbstractSpinBox* Spin() const;
    long double Clamped(long double V) const;
    void ShowValue();
    // Applies the edited text: a number is taken (clamped); anything else shows the value again.
    void TextEdited();

    long double FValue = 0;
    long double FMin = 0;
    long double FMax = 100;
    long double FIncrement = 1;
    int FDigits = 2;
    bool FIntegerOnly = true;
    bool FIndeterminate = false;
};
