// Klreportuifuncs.h — layout utilities of the dialogs: the data-query picker's lists and buttons, and
// a view that fills its parent with even margins. Plain functions without state; the anchors the
// controls carry keep the layout when the dialog is resized afterwards.
#pragma once
class TControl;

// Lays out a picker panel (the parent of TablesList, whose left position is the panel's margin M):
//   - Memo, when given, fills its own parent with its left position as the margin on the left, the
//     right and the bottom;
//   - TableButton (when given) and FieldButton go to the panel's right edge, M in; Extra1 and Extra2
//     (when given) stand in a column with FieldButton;
//   - both lists reach to M left of the buttons' column (2 x M narrower than its left);
//   - FieldsList reaches down to the panel's bottom, less the memo's margin (or M without a memo).
// TablesList, FieldsList and FieldButton must be given and TablesList must have a parent; TableButton,
// Memo, Extra1 and Extra2 may be nil. Nothing is done when a required control is missing.
void AdjustCoordsOfDataQueryControls(TControl* TablesList, TControl* FieldsList, TControl* TableButton,
                                     TControl* FieldButton, TControl* Memo, TControl* Extra1,
                                     TControl* Extra2);

// Sizes Control to fill its parent with its left position L as the margin on the left and right and
// 2 x L at the bottom. Nothing is done for nil or a control without a parent.
void CenterInParent(TControl* Control);
