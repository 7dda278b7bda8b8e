// KLReportRangeControls.h — the controls that the colour scale and diagram dialogs share: a range end
// shown as a type list and a whole-number box, and the expression edit that the name follows and
// that enables OK.
#pragma once
#include <functional>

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

// The expression edit of a dialog and the name edit that follows it; OK is enabled while an
// expression is given.
class TKLExpressionFollower {
public:
    TKLExpressionFollower(TControl*& Name, TControl*& Expression, TButton*& Ok)
        : FName(Name), FExpression(Expression), FOk(Ok) {}
    // Remembers the expression as loaded.
    void Loaded();
    // After a change of the expression: enables OK by it and, unless Updating, lets the name follow.
    void Changed(bool Updating);

private:
    TControl*& FName;
    TControl*& FExpression;
    TButton*& FOk;
    UnicodeString FOldExpression;
};

class TKLReportDataProvider;

// The value picker of the two dialogs: with no table names the panel and its splitter are hidden;
// otherwise the tables list gets the names, its first entry is chosen and OnTablesClick fills the
// fields list.
void KLInitValuePicker(TControl* Panel, TControl* Splitter, TControl* TablesList, const TStrings& TableNames,
                       const std::function<void()>& OnTablesClick);
// Fills the fields list with the fields of the chosen table (the first chosen); clears it when no table
// is chosen; leaves it without a provider.
void KLFillFieldsList(TKLReportDataProvider* Provider, TControl* TablesList, TControl* FieldsList);
// Puts the chosen field name, bare, in place of the expression's selection and focuses the edit;
// nothing when no field is chosen.
void KLInsertChosenField(TControl* FieldsList, TControl* Expression);
