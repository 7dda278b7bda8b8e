// KLItemRegistry.cpp — item factories by style number.
#include "KLItemRegistry.h"

#include <map>

#include "KLTable.h"

namespace {
// Creates document items from a style number, trying the registered factories first and the
// built-in classes second. The map is built on first use, so registration also works from static
// initializers in other source files.
std::map<int, TKLItemClassFactory>& Registry() {
    static std::map<int, TKLItemClassFactory> R;
    return R;
}

TKLItemPtr CreateBuiltIn(int StyleNo, TCustomKLData* Data) {
    if (StyleNo >= 0) return std::make_unique<TKLTextItemInfo>(StyleNo, UnicodeString());
    switch (StyleNo) {
        case klsnTab:
            return std::make_unique<TKLTabItemInfo>();
        case klsnListMarker:
            return std::make_unique<TKLListMarkerItemInfo>();
        case klsnBreak:
            return std::make_unique<TKLBreakItemInfo>();
        case klsnPicture:
            return std::make_unique<TKLGraphicItemInfo>();
        case klsnTable:
            return std::make_unique<TKLTableItemInfo>(0, 0, Data);
        default:
            return nullptr;
    }
}
}  // namespace

void RegisterKalamosItemClass(int StyleNo, TKLItemClassFactory Factory) {
    Registry()[StyleNo] = Factory;
}
void UnregisterKalamosItemClass(int StyleNo) {
    Registry().erase(StyleNo);
}
bool IsKalamosItemClassRegistered(int StyleNo) {
    return Registry().count(StyleNo) != 0;
}

// A registered factory has the final word: if it returns null, the built-in class is not tried.
// Style number and owner are set here for both routes, so a factory need not set them.
TKLItemPtr KLCreateItem(int StyleNo, TCustomKLData* Data) {
    TKLItemPtr Item;
    auto It = Registry().find(StyleNo);
    if (It != Registry().end())
        Item = It->second(Data);
    else
        Item = CreateBuiltIn(StyleNo, Data);
    if (Item) {
        Item->StyleNo = StyleNo;
        Item->SetOwnerData(Data);
    }
    return Item;
}
