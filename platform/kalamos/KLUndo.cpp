// KLUndo.cpp — undo records and document places.
#include "KLUndo.h"

#include <algorithm>

#include "KLEdit.h"
#include "KLTable.h"

// Finds documents nested in table cells by their path and exchanges values between them and undo
// records. Of climbs from a cell to the outermost document, collecting steps innermost first, and
// reverses them so that Resolve can walk down. Each Undo resolves its place afresh, does nothing
// when that fails, and otherwise leaves the replaced state in the record, so the next call
// reverses it.
TKLDataLocation TKLDataLocation::Of(TCustomKLData& Data) {
    TKLDataLocation L;
    TCustomKLData* D = &Data;
    while (auto* Cell = dynamic_cast<TKLTableCellData*>(D)) {
        TKLTableItemInfo* Table = Cell->GetTable();
        TCustomKLData* Owner = Table ? Table->GetOwnerData() : nullptr;
        int Row = -1, Col = -1;
        if (!Owner || !Table->GetCellPosition(Cell, Row, Col)) break;
        L.Steps.push_back({Owner->GetItemNo(Table), Row, Col});
        D = Owner;
    }
    std::reverse(L.Steps.begin(), L.Steps.end());
    return L;
}

TCustomKLData* TKLDataLocation::Resolve(TCustomKLData& Root) const {
    TCustomKLData* D = &Root;
    for (const TStep& S : Steps) {
        // Item numbers may be out of date by now, so each is checked against the document reached
        // so far.
        if (S.ItemNo < 0 || S.ItemNo >= D->ItemCount()) return nullptr;
        auto* Table = dynamic_cast<TKLTableItemInfo*>(D->GetItem(S.ItemNo));
        if (!Table) return nullptr;
        D = Table->GetCells(S.Row, S.Col);
        if (!D) return nullptr;
    }
    return D;
}

TCustomKLData* TKLUndoModifyItemProps::FindData(TCustomKalamosEdit& Editor) const {
    return Location.Resolve(Editor.GetKLData());
}

TCustomKLItemInfo* TKLUndoModifyItemProps::FindItem(TCustomKalamosEdit& Editor) const {
    TCustomKLData* D = FindData(Editor);
    if (!D || ItemNo < 0 || ItemNo >= D->ItemCount()) return nullptr;
    return D->GetItem(ItemNo);
}

void TKLUndoReplaceItems::Undo(TCustomKalamosEdit& Editor) {
    TCustomKLData* D = Location.Resolve(Editor.GetKLData());
    // All checks come before the first extraction, so a record that no longer fits leaves the
    // document untouched.
    if (!D || First < 0 || First + Count > D->ItemCount()) return;
    std::vector<TKLItemPtr> Taken;
    // The index stays at First because the following items move down. With First 2, Count 1 and
    // three held items, item 2 is taken out, copies go in at 2, 3 and 4, and Count becomes 3.
    for (int i = 0; i < Count; ++i) Taken.push_back(D->ExtractItem(First));
    int At = First;
    for (auto& I : Held) D->InsertItemAt(At++, std::move(I));
    // Moving the pointers out left the size of Held unchanged, but the next line replaces it, so
    // Count must be taken first.
    Count = int(Held.size());
    Held = std::move(Taken);
}

void TKLUndoItemProperty::Undo(TCustomKalamosEdit& Editor) {
    TCustomKLItemInfo* I = FindItem(Editor);
    if (!I) return;
    switch (ValueKind) {
        case vkInt: {
            int Old = 0;
            I->GetExtraIntPropertyEx(Id, Old);
            I->SetExtraIntPropertyEx(Id, IntValue);
            IntValue = Old;
            break;
        }
        case vkStr: {
            UnicodeString Old;
            I->GetExtraStrPropertyEx(Id, Old);
            I->SetExtraStrPropertyEx(Id, StrValue);
            StrValue = Old;
            break;
        }
        case vkExtended: {
            long double Old = 0;
            I->GetExtraExtendedPropertyEx(Id, Old);
            I->SetExtraExtendedPropertyEx(Id, ExtValue);
            ExtValue = Old;
            break;
        }
    }
}

void TKLUndoCellProperty::Undo(TCustomKalamosEdit& Editor) {
    // The cast gives null both for a missing item and for one that is not a table.
    auto* Table = dynamic_cast<TKLTableItemInfo*>(FindItem(Editor));
    TKLTableCellData* Cell = Table ? Table->GetCells(Row, Col) : nullptr;
    if (!Cell) return;
    if (IsString) {
        UnicodeString Old;
        Cell->GetStrProperty(PropName, Old);
        Cell->SetStrProperty(PropName, StrValue);
        StrValue = Old;
    } else {
        int Old = 0;
        Cell->GetIntProperty(PropName, Old);
        Cell->SetIntProperty(PropName, IntValue);
        IntValue = Old;
    }
    Table->Changed();
}
