// KLTraversal.cpp — the item walk.
#include "KLTraversal.h"

#include "KLTable.h"

bool KLEnumItemsEx(TCustomKLData& Data, const TKLEnumItemsProcEx& Proc, void* UserData, int StartItemNo) {
    int i = StartItemNo < 0 ? 0 : StartItemNo;
    while (i < Data.ItemCount()) {
        bool EnterSubItems = true, Continue = true, ItemDeleted = false;
        Proc(&Data, i, UserData, EnterSubItems, Continue, ItemDeleted);
        if (!Continue) return false;
        if (ItemDeleted) continue;
        if (EnterSubItems && i >= 0 && i < Data.ItemCount()) {
            if (auto* Table = dynamic_cast<TKLTableItemInfo*>(Data.GetItem(i))) {
                // Sizes are re-read as cells may change the table.
                for (int r = 0; r < Table->GetRowCount(); ++r)
                    for (int c = 0; c < Table->GetColCount(); ++c)
                        if (TKLTableCellData* Cell = Table->GetCells(r, c))
                            if (!KLEnumItemsEx(*Cell, Proc, UserData, 0)) return false;
            }
        }
        if (i < -1) i = -1;  // a callback that moved before the start goes on at item 0
        ++i;
    }
    return true;
}
