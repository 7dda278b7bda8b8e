// FieldsTestDocs.h — small documents built in code, and short pictures of them, for the field tests.
#pragma once
#include <memory>
#include <string>

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "kalamos/KLDump.h"

// A control whose document is built paragraph by paragraph.
struct TTestDoc {
    TCustomKalamos Control{nullptr};
    TCustomKLData& Data = Control.GetKLData();
    TKLStyle& Style = Control.GetKLStyle();

    TTestDoc() { Data.SetFlags(kldfRootDocument); }
    // Appends a paragraph of text items in text style 0; later pieces continue the paragraph.
    TTestDoc& Para(std::initializer_list<const char16_t*> Pieces, int ParaNo = 0) {
        bool First = true;
        for (const char16_t* P : Pieces) {
            Data.AddNL(P, 0, First ? ParaNo : -1);
            First = false;
        }
        return *this;
    }
    // Appends a list paragraph: a marker and its text.
    TTestDoc& Marker(const char16_t* Text, int ListNo = 0) {
        auto M = std::make_unique<TKLListMarkerItemInfo>();
        M->ListNo = ListNo;
        Data.InsertItemAt(Data.ItemCount(), std::move(M));
        auto Item = std::make_unique<TKLTextItemInfo>(0, Text);
        Item->SameAsPrev = true;
        Data.InsertItemAt(Data.ItemCount(), std::move(Item));
        return *this;
    }
    std::string Dump(bool WithStyles = false) const { return KLDumpDocument(Data, WithStyles); }
};

// The texts of the items, with "|" before each paragraph start but the first, "/" before a line
// break, "+" between items of one paragraph, "→" for a tab, "▣" for a picture and "·" for any other
// item.
inline std::string Shape(const TCustomKLData& D) {
    std::string S;
    for (int i = 0; i < D.ItemCount(); ++i) {
        if (i > 0) S += D.IsParaStart(i) ? "|" : (D.GetBR(i) ? "/" : "+");
        const TCustomKLItemInfo* I = D.GetItem(i);
        if (I->IsText())
            S += UnicodeToUTF8(D.GetItemTextW(i));
        else
            S += I->StyleNo == klsnTab ? "→" : (I->StyleNo == klsnPicture ? "▣" : "·");
    }
    return S;
}
