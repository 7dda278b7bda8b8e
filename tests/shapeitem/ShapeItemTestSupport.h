// ShapeItemTestSupport.h — documents holding shape items, the item's stored lines, and a round trip
// through the native format.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kalamos/KLData.h"
#include "KLReportShapeItem.h"

// A root document with its own style sheet (pixel units unless changed).
struct TShapeDoc {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TShapeDoc() { Data.SetFlags(kldfRootDocument); }
};

// Appends a shape item, set up by Setup, as a paragraph of its own (or continuing the last one).
inline TKLShapeItemInfo* AddShape(TCustomKLData& Data,
                                  const std::function<void(TKLShapeItemInfo&)>& Setup = {},
                                  bool SameAsPrev = false) {
    auto Item = std::make_unique<TKLShapeItemInfo>(&Data);
    if (Setup) Setup(*Item);
    Item->SameAsPrev = SameAsPrev && Data.ItemCount() > 0;
    return static_cast<TKLShapeItemInfo*>(Data.InsertItemAt(Data.ItemCount(), std::move(Item)));
}

// The extra-property lines the item stores.
inline std::vector<std::string> StoredLines(const TKLShapeItemInfo& Item) {
    TKLFExtraLines Lines;
    Item.SaveKLFExtraProperties(Lines);
    return Lines;
}

// The document saved and read into a fresh one; Out keeps the copy.
inline TKLShapeItemInfo* RoundTrip(const TCustomKLData& Data, TShapeDoc& Out, int ItemNo = 0) {
    Out.Data.LoadKLFFromString(Data.SaveKLFToString());
    return dynamic_cast<TKLShapeItemInfo*>(Out.Data.GetItem(ItemNo));
}

// Whether two colours differ by at most Tolerance in every channel.
inline bool NearColor(TColor A, TColor B, int Tolerance = 3) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
    return true;
}
