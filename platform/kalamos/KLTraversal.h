// KLTraversal.h — the depth-first walk over a document's items, table cells included.
//
// For i from StartItemNo while i < the current item count (re-read every step):
//   EnterSubItems := true, Continue := true, ItemDeleted := false; the callback gets (data, i, ...).
//   Continue false: the walk returns false at once, through all levels.
//   ItemDeleted true: the next call is at the same i, without entering sub-items.
//   Otherwise, with EnterSubItems true, every existing cell of the item is walked from its item 0,
//   row by row and left to right (the callback then gets the cell's data); then i := i + 1, where
//   i is the value the callback left (a callback that inserted items moves i past them).
// Answers true at the end.
#pragma once
#include "KLData.h"

bool KLEnumItemsEx(TCustomKLData& Data, const TKLEnumItemsProcEx& Proc, void* UserData, int StartItemNo);
