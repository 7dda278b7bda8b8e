// KLReportRangeControls.h — the controls that the colour scale and diagram dialogs share: a range end
// shown as a type list and a whole-number box, and the Main page with the value picker, the name and
// the expression that the name follows.
#pragma once
#include <memory>

#include "KLReportLocalize.h"
#include "KLReportRangeDialogLogic.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/KLStdCtrls.h"

class TKLAControlPanel;

// Makes the row of a range end at Top: its label at LabelLeft, its type list (a drop-down list) at
// TypeLeft and its box at ValueLeft (whole numbers from -1000000 to 1000000, step 1, blank).
void KLMakeRangeEndRow(TWinControl* Parent, int Top, int LabelLeft, int TypeLeft, int ValueLeft,
                       TLabel*& Label, TComboBox*& TypeList, TKLSpinEdit*& Spin);
// Fills the two type lists in the panel's language ("auto", "exactly", "not greater than" / "at least").
void KLLocalizeRangeEndTypes(TControl* MinTypeList, TControl* MaxTypeList, const TKLAControlPanel* Panel);

// One end of a range in its type list and box.
class TKLRangeEndControls {
public:
    TKLRangeEndControls(TControl*& TypeList, TKLSpinEdit*& Spin) : FTypeList(TypeList), FSpin(Spin) {}
    // Shows a stored end: chooses its type, puts its number in the box (a value that is not a number
    // leaves the box as it is) and sets the box's state.
    void Show(bool Auto, const Variant& Value);
    // The end the controls show now (see TKLRangeEndEdit for values the box could not show); the box
    // is blank and disabled exactly while the type is "auto".
    void Read(Variant& Value, bool& Auto);

private:
    TKLRangeEndType ChosenType() const;
    TControl*& FTypeList;
    TKLSpinEdit*& FSpin;
    TKLRangeEndEdit FEdit;
};

class TKLReportDataProvider;
class TKLDataQueryPicker;
class TTabSheet;
class TSplitter;
class TPanel;

// The Main page of the two dialogs: the value picker docked at the left, and beside it the name and
// the expression edits. The name follows the expression until the user gives one of their own; the
// dialog's OK button is enabled while an expression is given.
class TKLValueMainPage {
public:
    TKLValueMainPage();
    ~TKLValueMainPage();
    TKLValueMainPage(const TKLValueMainPage&) = delete;
    TKLValueMainPage& operator=(const TKLValueMainPage&) = delete;

    // Makes the controls on Page. Ok is the dialog's OK button; while Updating is set (the dialog is
    // filling its controls) a change of the expression only enables OK.
    void Make(TTabSheet& Page, TButton*& Ok, const bool& Updating, const TKLAControlPanel* ControlPanel);
    // The captions: the picker's, the assign button's hint, NameCaption for the name's label.
    void Localize(TQNMessageID NameCaption);
    // Lays the picker out and stretches the edits over their pane.
    void AdjustCoords();
    // Fills the picker from Provider (may be nil; a provider that fails leaves the picker hidden) and
    // shows Name and Expression.
    void Init(TKLReportDataProvider* Provider, const UnicodeString& Name, const UnicodeString& Expression);
    UnicodeString Name() const;
    UnicodeString Expression() const;

    TPanel* panHelper = nullptr;
    TSplitter* splt = nullptr;
    TLabel *lblTables = nullptr, *lblFields = nullptr;
    TListBox *lstTables = nullptr, *lstFields = nullptr;
    TButton* btnSetValueString = nullptr;
    TPanel* panMain = nullptr;
    TLabel *lblName = nullptr, *lblExpression = nullptr;
    TEdit *txtName = nullptr, *txtValueString = nullptr;

private:
    void txtValueStringChange();
    TButton** FOk = nullptr;
    const bool* FUpdating = nullptr;
    const TKLAControlPanel* FControlPanel = nullptr;
    std::unique_ptr<TKLDataQueryPicker> FPicker;
    UnicodeString FOldExpression;
};
