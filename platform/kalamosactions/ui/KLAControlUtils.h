// KLAControlUtils.h — the operations the dialogs use on a plain control reference, whatever kind of
// list, check box or edit the reference holds. A reference of another kind (or nullptr) makes a
// reading operation answer its empty value (-1, "", false) and a writing one do nothing.
//
// "X box" means a combo box or a list box (a check list box included).
#pragma once
#include "kalamos/KLStyle.h"
#include "rtl/KLStringList.h"
#include "vcl/KLControls.h"

class TKLSpinEdit;

// Replaces the entries with Items' texts (without their objects); no entry is chosen afterwards.
void SetXBoxItems2(TControl* XBox, const TStrings& Items);
// Appends an entry with an object of the program's (not owned).
void XBoxItemsAddObject(TControl* XBox, const UnicodeString& Text, TObject* AObject);
void XBoxItemsDelete(TControl* XBox, int Index);
void ClearXBoxItems(TControl* XBox);
int GetXBoxItemCount(TControl* XBox);
// The chosen entry, -1 for none. Setting it fires no event (as a change in code never does).
int GetXBoxItemIndex(TControl* XBox);
void SetXBoxItemIndex(TControl* XBox, int Index);
// The chosen entry's object (nullptr when none is chosen).
TObject* GetXBoxSelectedItem(TControl* XBox);
// The entries of an X box, for reading; nullptr for another kind of control.
TStrings* GetXBoxItems(TControl* XBox);

bool GetListBoxChecked(TControl* CheckListBox, int Index);
void SetListBoxChecked(TControl* CheckListBox, int Index, bool Checked);
// Swaps two entries of a check list box with their ticks and objects.
void SwapCheckListBoxItems(TControl* CheckListBox, int Index1, int Index2);

// Check boxes and radio buttons alike. Setting fires OnClick when the state changes.
bool GetCheckBoxChecked(TControl* Box);
void SetCheckBoxChecked(TControl* Box, bool Checked);

UnicodeString GetEditText(TControl* Edit);  // an edit's or memo's text, an editable combo box's text
void SetEditText(TControl* Edit, const UnicodeString& Text);
// Replaces the selection (inserts at the caret when nothing is selected), puts the caret after the
// inserted text and gives the edit the focus.
void SetEditSelText(TControl* Edit, const UnicodeString& Text);
// Sets the caption or text of any control and fires the change event a user's edit would (OnChange of
// edits and combo boxes).
void SetControlCaption(TControl* Control, const UnicodeString& Caption);

// Tab sheets: show or hide the tab; choose the active page (silently).
void ShowTabSheet(TControl* TabSheet);
void HideTabSheet(TControl* TabSheet);
void SetPageControlActivePage(TControl* PageControl, TControl* TabSheet);

// Prepares a spin edit for a length in screen pixels: whole pixels, step 1, from 0 (or -10000 when
// AllowNegative) to 10000; Fine allows a tenth of a pixel with step 0.5.
void UpdateLengthSpinEdit(TControl* SpinEdit, bool AllowNegative, bool Fine);
// Prepares a spin edit for a length shown in Units, with the decimals and step that suit them (whole
// pixels; a tenth of a millimetre or point; a hundredth of a centimetre, inch or pica), up to 10000
// pixels' worth, and from 0 when NonNegative (else from minus that).
void UpdateLengthSpinEditForUnits(TControl* SpinEdit, TKLUnits Units, bool NonNegative);

// The first component of Owner of class Class (or a descendant), in order; nullptr when none.
TComponent* KLAFindComponentByClass(TComponent* Owner, TClass Class);
void KLAFindAllComponentsByClass(TComponent* Owner, TClass Class, std::vector<TComponent*>& List);
