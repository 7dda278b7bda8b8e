// KLTestDocs.h — small documents built in code for the document-layer tests.
#pragma once
#include <memory>

#include "kalamos/KLData.h"
#include "kalamos/KLDump.h"
#include "kalamos/KLTable.h"

// A root document with its own style sheet.
struct TTestDoc {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TTestDoc() { Data.SetFlags(kldfRootDocument); }
    // Appends a paragraph of text items; later pieces continue the paragraph.
    TTestDoc& Para(std::initializer_list<const char16_t*> Pieces, int ParaNo = 0) {
        bool First = true;
        for (const char16_t* P : Pieces) {
            auto Item = std::make_unique<TKLTextItemInfo>(0, P);
            Item->ParaNo = ParaNo;
            Item->SameAsPrev = !First;
            Data.InsertItemAt(Data.ItemCount(), std::move(Item));
            First = false;
        }
        return *this;
    }
    TTestDoc& Marker(const char16_t* Text) {
        Data.InsertItemAt(Data.ItemCount(), std::make_unique<TKLListMarkerItemInfo>());
        auto Item = std::make_unique<TKLTextItemInfo>(0, Text);
        Item->SameAsPrev = true;
        Data.InsertItemAt(Data.ItemCount(), std::move(Item));
        return *this;
    }
    TKLTableItemInfo* Table(int Rows, int Cols) {
        auto T = std::make_unique<TKLTableItemInfo>(Rows, Cols, &Data);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                T->GetCells(r, c)->AddNL(UTF8ToUnicode(std::to_string(r) + std::to_string(c)), 0, 0);
        return static_cast<TKLTableItemInfo*>(Data.InsertItemAt(Data.ItemCount(), std::move(T)));
    }
    std::string Dump() const { return KLDumpDocument(Data); }
};

// The texts of the items, with "|" before each paragraph start but the first, "/" before a line
// break and "·" for each non-text item: a short picture of a document's paragraphs.
inline std::string Shape(const TCustomKLData& D) {
    std::string S;
    for (int i = 0; i < D.ItemCount(); ++i) {
        if (i > 0) S += D.IsParaStart(i) ? "|" : (D.GetBR(i) ? "/" : "+");
        S += D.GetItem(i)->IsText() ? UnicodeToUTF8(D.GetItemTextW(i)) : "·";
    }
    return S;
}
