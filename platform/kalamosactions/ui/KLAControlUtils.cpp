/*
 * Lets dialog code hold plain TControl pointers and still work with lists, check boxes, edits,
 * tabs and spin edits. Each helper finds the real kind with dynamic_cast, which also yields
 * nullptr for a null pointer, so a control that does not fit falls through to the neutral answer.
 * The list helpers share GetXBoxItems and GetXBoxItemIndex, so support for a further kind of list
 * starts there and in SetXBoxItemIndex. The last functions search a component's owned components
 * by class.
 */
#include "kalamosactions/ui/KLAControlUtils.h"

#include "vcl/KLComCtrls.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/KLStdCtrls.h"

// Returns the control's own list, not a copy: the helpers below change the entries through it.
TStrings* GetXBoxItems(TControl* XBox) {
    if (auto* C = dynamic_cast<TComboBox*>(XBox)) return &C->Items();
    if (auto* L = dynamic_cast<TListBox*>(XBox)) return &L->Items();
    return nullptr;
}

// Items must not be the box's own list, because the target is emptied before the texts are read.
void SetXBoxItems2(TControl* XBox, const TStrings& Items) {
    TStrings* Target = GetXBoxItems(XBox);
    if (!Target) return;
    Target->Clear();
    for (int I = 0; I < Items.Count(); ++I) Target->Add(Items.Strings(I));
    SetXBoxItemIndex(XBox, -1);
}

void XBoxItemsAddObject(TControl* XBox, const UnicodeString& Text, TObject* AObject) {
    if (TStrings* Items = GetXBoxItems(XBox)) Items->AddObject(Text, AObject);
}

// An index outside 0..Count-1, such as the -1 of an empty choice, is ignored.
void XBoxItemsDelete(TControl* XBox, int Index) {
    TStrings* Items = GetXBoxItems(XBox);
    if (Items && Index >= 0 && Index < Items->Count()) Items->Delete(Index);
}

void ClearXBoxItems(TControl* XBox) {
    if (TStrings* Items = GetXBoxItems(XBox)) Items->Clear();
}

int GetXBoxItemCount(TControl* XBox) {
    TStrings* Items = GetXBoxItems(XBox);
    return Items ? Items->Count() : 0;
}

int GetXBoxItemIndex(TControl* XBox) {
    if (auto* C = dynamic_cast<TComboBox*>(XBox)) return C->ItemIndex();
    if (auto* L = dynamic_cast<TListBox*>(XBox)) return L->ItemIndex();
    return -1;
}

void SetXBoxItemIndex(TControl* XBox, int Index) {
    if (auto* C = dynamic_cast<TComboBox*>(XBox)) C->SetItemIndex(Index);
    if (auto* L = dynamic_cast<TListBox*>(XBox)) L->SetItemIndex(Index);
}

// A nullptr answer is ambiguous: nothing may be chosen, or the chosen entry may carry no object.
TObject* GetXBoxSelectedItem(TControl* XBox) {
    int I = GetXBoxItemIndex(XBox);
    TStrings* Items = GetXBoxItems(XBox);
    return Items && I >= 0 && I < Items->Count() ? Items->Objects(I) : nullptr;
}

bool GetListBoxChecked(TControl* CheckListBox, int Index) {
    auto* L = dynamic_cast<TCheckListBox*>(CheckListBox);
    return L && L->Checked(Index);
}

void SetListBoxChecked(TControl* CheckListBox, int Index, bool Checked) {
    if (auto* L = dynamic_cast<TCheckListBox*>(CheckListBox)) L->SetChecked(Index, Checked);
}

// Both indexes are checked before the exchange, so one bad index leaves the list as it was.
void SwapCheckListBoxItems(TControl* CheckListBox, int Index1, int Index2) {
    auto* L = dynamic_cast<TCheckListBox*>(CheckListBox);
    if (!L) return;
    int N = L->Items().Count();
    if (Index1 >= 0 && Index1 < N && Index2 >= 0 && Index2 < N) L->Items().Exchange(Index1, Index2);
}

bool GetCheckBoxChecked(TControl* Box) {
    if (auto* C = dynamic_cast<TCheckBox*>(Box)) return C->Checked();
    if (auto* R = dynamic_cast<TRadioButton*>(Box)) return R->Checked();
    return false;
}

void SetCheckBoxChecked(TControl* Box, bool Checked) {
    if (auto* C = dynamic_cast<TCheckBox*>(Box)) C->SetChecked(Checked);
    if (auto* R = dynamic_cast<TRadioButton*>(Box)) R->SetChecked(Checked);
}

UnicodeString GetEditText(TControl* Edit) {
    if (auto* E = dynamic_cast<TCustomEdit*>(Edit)) return E->Text();
    if (auto* C = dynamic_cast<TComboBox*>(Edit)) return C->Text();
    return UnicodeString();
}

void SetEditText(TControl* Edit, const UnicodeString& Text) {
    if (auto* E = dynamic_cast<TCustomEdit*>(Edit)) E->SetText(Text);
    if (auto* C = dynamic_cast<TComboBox*>(Edit)) C->SetText(Text);
}

// Unlike SetEditText, this leaves combo boxes alone, since only TCustomEdit is handled.
void SetEditSelText(TControl* Edit, const UnicodeString& Text) {
    auto* E = dynamic_cast<TCustomEdit*>(Edit);
    if (!E) return;
    E->SetSelText(Text);
    E->SetFocus();
}

// An edit reports the change itself through SetText, but for a combo box OnChange is called by
// hand, and only when a handler is set. Other controls just get a new caption.
void SetControlCaption(TControl* Control, const UnicodeString& Caption) {
    if (!Control) return;
    if (auto* E = dynamic_cast<TCustomEdit*>(Control)) return E->SetText(Caption);  // fires OnChange
    if (auto* C = dynamic_cast<TComboBox*>(Control)) {
        C->SetText(Caption);
        if (C->OnChange) C->OnChange(*C);
        return;
    }
    Control->SetCaption(Caption);
}

void ShowTabSheet(TControl* TabSheet) {
    if (auto* T = dynamic_cast<TTabSheet*>(TabSheet)) T->SetTabVisible(true);
}

void HideTabSheet(TControl* TabSheet) {
    if (auto* T = dynamic_cast<TTabSheet*>(TabSheet)) T->SetTabVisible(false);
}

// Both casts must succeed, otherwise the active page stays.
void SetPageControlActivePage(TControl* PageControl, TControl* TabSheet) {
    auto* P = dynamic_cast<TPageControl*>(PageControl);
    auto* T = dynamic_cast<TTabSheet*>(TabSheet);
    if (P && T) P->SetActivePage(T);
}

// Fine switches three settings together: one decimal, fractions allowed and step 0.5, in place of
// whole numbers with step 1.
void UpdateLengthSpinEdit(TControl* SpinEdit, bool AllowNegative, bool Fine) {
    auto* S = dynamic_cast<TKLSpinEdit*>(SpinEdit);
    if (!S) return;
    S->SetMaxValue(10000);
    S->SetMinValue(AllowNegative ? -10000 : 0);
    S->SetIntegerOnly(!Fine);
    S->SetDigits(Fine ? 1 : 0);
    S->SetIncrement(Fine ? 0.5L : 1);
}

// The limits are converted from 10000 pixels into Units, so the same physical range holds in
// whichever unit is shown. Whole-number entry follows from the decimals: pixels have 0 and accept
// integers only, while points have 1 and step by 0.5.
void UpdateLengthSpinEditForUnits(TControl* SpinEdit, TKLUnits Units, bool NonNegative) {
    auto* S = dynamic_cast<TKLSpinEdit*>(SpinEdit);
    if (!S) return;
    struct TSteps {
        int Digits;
        long double Increment;
    };
    // By TKLUnits: inches, cm, mm, picas, pixels, points.
    static constexpr TSteps Steps[] = {{2, 0.05L}, {2, 0.1L}, {1, 0.5L}, {2, 0.1L}, {0, 1}, {1, 0.5L}};
    // The table is indexed by the enum value, so its rows must keep the order of TKLUnits. A value
    // outside the range takes the pixel row instead of reading past the table.
    const TSteps Step = Units >= klunInches && Units <= klunPoints ? Steps[Units] : Steps[klunPixels];
    const long double Largest = TKLStyle::StandardPixelsToKLUnits(10000, Units);
    S->SetMaxValue(Largest);
    S->SetMinValue(NonNegative ? 0 : -Largest);
    S->SetIntegerOnly(Step.Digits == 0);
    S->SetDigits(Step.Digits);
    S->SetIncrement(Step.Increment);
}

// Looks only at components Owner holds directly, not at what those own in turn. A null Owner ends
// the loop at once.
TComponent* KLAFindComponentByClass(TComponent* Owner, TClass Class) {
    for (int I = 0; Owner && I < Owner->ComponentCount(); ++I)
        if (Owner->Components(I)->InheritsFrom(Class)) return Owner->Components(I);
    return nullptr;
}

// Appends without clearing List, so results from several owners can be gathered in one list.
void KLAFindAllComponentsByClass(TComponent* Owner, TClass Class, std::vector<TComponent*>& List) {
    for (int I = 0; Owner && I < Owner->ComponentCount(); ++I)
        if (Owner->Components(I)->InheritsFrom(Class)) List.push_back(Owner->Components(I));
}
