// KLItemRegistry.h — the item classes by style number, through which readers rebuild items.
//
// Applications register their own kinds (a negative style number each); the built-in kinds are
// always known. Registration replaces an earlier class of the same number.
#pragma once
#include "KLItem.h"

using TKLItemClassFactory = TKLItemPtr (*)(TCustomKLData* Data);

void RegisterKalamosItemClass(int StyleNo, TKLItemClassFactory Factory);
// Removes the class registered under StyleNo; removing a built-in kind does nothing.
void UnregisterKalamosItemClass(int StyleNo);
bool IsKalamosItemClassRegistered(int StyleNo);
// A new, empty item of the style number's class for Data (a text item for 0 and above), or null.
TKLItemPtr KLCreateItem(int StyleNo, TCustomKLData* Data);
