/*
 * Treats the left and top positions the controls already have as given and derives the remaining
 * geometry from their parents' current client sizes, so both must be set before a call.
 */
#include "Klreportuifuncs.h"

#include "vcl/KLControls.h"

void AdjustCoordsOfDataQueryControls(TControl* TablesList, TControl* FieldsList, TControl* TableButton,
                                     TControl* FieldButton, TControl* Memo, TControl* Extra1,
                                     TControl* Extra2) {
    if (!TablesList || !FieldsList || !FieldButton || !TablesList->Parent()) return;
    const TControl& Panel = *TablesList->Parent();
    const int Margin = TablesList->Left();
    if (Memo && Memo->Parent()) {
        const TControl& Pane = *Memo->Parent();
        Memo->SetWidth(Pane.ClientWidth() - 2 * Memo->Left());
        Memo->SetHeight(Pane.ClientHeight() - Memo->Top() - Memo->Left());
    }
    if (TableButton) TableButton->SetLeft(Panel.ClientWidth() - TableButton->Width() - Margin);
    FieldButton->SetLeft(Panel.ClientWidth() - FieldButton->Width() - Margin);
    for (TControl* Extra : {Extra1, Extra2})
        if (Extra) Extra->SetLeft(FieldButton->Left());
    // Reads the left position FieldButton was just given, so the buttons must be placed first.
    // With a panel 400 wide, margin 8 and a button 80 wide, the button lands at 312 and the list
    // gets 296, ending at 304.
    TablesList->SetWidth(FieldButton->Left() - 2 * Margin);
    FieldsList->SetWidth(TablesList->Width());
    const int BottomMargin = Memo ? Memo->Left() : Margin;
    FieldsList->SetHeight(Panel.ClientHeight() - FieldsList->Top() - BottomMargin);
}

void CenterInParent(TControl* Control) {
    if (!Control || !Control->Parent()) return;
    const TControl& Parent = *Control->Parent();
    const int L = Control->Left();
    Control->SetWidth(Parent.ClientWidth() - 2 * L);
    // Top is kept and subtracted: in a parent 300 high, Top 40 and L 8 give 244.
    Control->SetHeight(Parent.ClientHeight() - Control->Top() - 2 * L);
}
