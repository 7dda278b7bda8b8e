// FormatsTestDocs.h — a document with every item kind, an application item with its own export, and
// a canonical description of a document's content for round trips through the formats.
#pragma once
#include <memory>
#include <string>

#include "graphics/KLBitmap.h"
#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLExportPicture.h"
#include "kalamos/KLRTFExport.h"
#include "kalamos/KLTable.h"

// A PNG of W x H pixels in one colour.
inline std::string TestPng(int W, int H, TColor Color = clRed) {
    TBitmap B(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) B.SetPixel(x, y, Color);
    std::vector<uint8_t> P = B.SaveToPNG();
    // The string carries binary data; building it from the range keeps the zero bytes of the PNG.
    return std::string(P.begin(), P.end());
}

// An application's item that exports itself as a picture (as shape items do).
class TTestStampItem : public TCustomKLItemInfo, public IKLRTFItemExport, public IKLDocXItemExport {
public:
    // Within this class the name hides the base's StyleNo. Code with a base pointer, such as
    // Describe, reads the value handed to the base constructor.
    static constexpr int StyleNo = -500;
    TTestStampItem() : TCustomKLItemInfo(StyleNo) {}
    // The class has no fields of its own, so a new item serves as the copy.
    TKLItemPtr CreateCopy(TCustomKLData*) const override { return std::make_unique<TTestStampItem>(); }
    void FillRTFTables(TKLRTFTables& Tables, const TCustomKLData&, int) const override {
        // Must run before SaveRTF, which looks up the index of this same colour for the border.
        Tables.AddColor(0x00FF00);
    }
    bool SaveRTF(std::string& Out, const TCustomKLData&, int, int, TKLRTFSavingData& D, bool) const override {
        // The group confines the character border to the picture; without the closing brace it
        // would run on into the following text. The width of 15 twips is 0.75 pt, the same as w:sz
        // 6 below, which counts eighths of a point.
        Out += "{\\chbrdr\\brdrs\\brdrw15\\brdrcf" + std::to_string(D.Tables.GetColorIndex(0x00FF00));
        KLSaveImageToRTF(Out, TestPng(6, 6, clBlue), D.NextObjectId(), clWhite, D.RTFOptions);
        Out += "}";
        return true;
    }
    bool SaveOOXML(std::string& Out, const TCustomKLData&, int, TKLDocXSavingData& D, bool) const override {
        std::string Rel;
        int64_t Cx, Cy;
        // Rel, Cx and Cy have no values until this succeeds. On failure the method returns before
        // anything is added to Out.
        if (!KLDocXAddPicture(D, TestPng(6, 6, clBlue), Rel, Cx, Cy)) return false;
        KL_SaveDocXImage(Out, D, "img" + std::to_string(D.ImageCounter) + ".png", Rel, 0x00FF00, 9525, 0, 0,
                         0, Cx, Cy);
        return true;
    }
    void GetAdditionalOOXMLRunProperties(const TCustomKLData&, int, TKLDocXSavingData&,
                                         std::string& Text) const override {
        Text = "<w:bdr w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"00FF00\"/>";
    }
};

// The constructor builds the whole document, styles first, since the items refer to them by index.
// AWithCustom and Nested leave out the stamp item and the inner table.
struct TFullDoc {
    // Declared before Data, whose initializer takes its address, and so also destroyed after it.
    TKLStyle Style;
    TCustomKLData Data{&Style};
    bool WithCustom;

    explicit TFullDoc(bool AWithCustom = true, bool Nested = true) : WithCustom(AWithCustom) {
        Data.SetFlags(kldfRootDocument);
        // The lists are emptied so that the styles added below get exactly the indexes noted
        // beside them, which the calls further down pass as numbers.
        Style.TextStyles.Clear();
        Style.ParaStyles.clear();
        Style.ListStyles.clear();
        TFontInfo F;
        Style.TextStyles.Add(F);  // 0: Arial 10
        F.FontName = u"Times New Roman";
        F.Size = 14;
        F.Style = fsBold | fsItalic;
        F.Color = clRed;
        Style.TextStyles.Add(F);  // 1
        // Starting again from the defaults keeps the bold italic, red and size 14 of style 1 out
        // of style 2.
        F = TFontInfo();
        F.Style = fsUnderline;
        F.BackColor = clYellow;
        Style.TextStyles.Add(F);  // 2
        F = TFontInfo();
        F.Style = fsStrikeOut;
        F.Color = 0x804020;
        F.FontName = u"Courier New";
        Style.TextStyles.Add(F);                  // 3
        Style.ParaStyles.push_back(TParaInfo());  // 0
        TParaInfo P;
        P.Alignment = klaCenter;
        P.SpaceBefore = 10;
        P.SpaceAfter = 5;
        P.LineSpacing = 150;
        P.LeftIndent = 20;
        P.FirstIndent = 8;
        Style.ParaStyles.push_back(P);  // 1
        P = TParaInfo();
        P.Alignment = klaRight;
        P.RightIndent = 12;
        Style.ParaStyles.push_back(P);  // 2
        // P still holds style 2 here, so its right indent of 12 has to be set back to 0.
        P.Alignment = klaJustify;
        P.RightIndent = 0;
        Style.ParaStyles.push_back(P);  // 3
        TKLListInfo Bullets;
        // Two levels, because Marker(0, 1) below uses the second; the numbered list has one, so
        // only level 0 is valid there.
        Bullets.Levels.resize(2);
        Style.ListStyles.push_back(Bullets);  // 0
        TKLListInfo Numbers;
        TKLListLevel L;
        L.ListType = kllDecimal;
        L.FormatString = u"%0:s.";
        L.UsesFont = false;
        Numbers.Levels.push_back(L);
        Style.ListStyles.push_back(Numbers);  // 1

        // These characters have a meaning of their own in XML or RTF, so they come back only if
        // the writers escape them.
        Text(u"Plain & <escaped> {braces} \\ text ", 0, 0, true);
        Text(u"bold italic", 1);
        Tab();
        // One letter from Latin-1 and one Chinese character, which no single-byte Western code
        // page holds.
        Text(u"under\u00E9\u4E2D", 2);
        TCustomKLItemInfo& Line = Text(u"second line", 3);
        // Text joined the run to the previous one; clearing SameAsPrev and setting BR makes it a
        // new line in the same paragraph, which Describe prints as " / ".
        Line.SameAsPrev = false;
        Line.BR = true;
        Text(u"Centered", 0, 1, true);
        Text(u"Right", 0, 2, true);
        Text(u"Justified", 0, 3, true);
        Marker(0, 0);
        // Without NewPara the text joins the marker's paragraph and takes its ParaNo.
        Text(u"bullet one", 0);
        Marker(0, 1);
        Text(u"bullet nested", 0);
        Marker(1, 0);
        Text(u"number one", 0);
        Marker(1, 0);
        Text(u"number two", 0);
        Add(std::make_unique<TKLBreakItemInfo>());
        Text(u"After a page break", 0, 0, true).PageBreakBefore = true;
        Text(u"Picture: ", 0, 0, true);
        auto G = std::make_unique<TKLGraphicItemInfo>();
        G->Data = TestPng(4, 3);
        G->Extension = "png";
        G->GraphicWidth = 4;
        G->GraphicHeight = 3;
        // The picture has 4x3 pixels but is shown at 40x30. Describe prints both sizes, so mixing
        // them up in a round trip shows.
        G->ImageWidth = 40;
        G->ImageHeight = 30;
        G->SameAsPrev = true;
        Add(std::move(G));
        if (WithCustom) {
            auto C = std::make_unique<TTestStampItem>();
            C->SameAsPrev = true;
            Add(std::move(C));
        }
        // Data owns the table from here on; T only points to it for the changes below.
        auto* T = static_cast<TKLTableItemInfo*>(Add(std::make_unique<TKLTableItemInfo>(3, 3, &Data)));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                T->GetCells(r, c)->AddNL(UTF8ToUnicode("r" + std::to_string(r) + "c" + std::to_string(c)), 0,
                                         0);
        // The arguments are row, column, column span and row span: this covers (0,0) and (0,1),
        // the next call (1,2) and (2,2). The code below touches only cells that no merge
        // swallowed.
        T->MergeCells(0, 0, 2, 1, false);  // colspan 2
        T->MergeCells(1, 2, 1, 2, false);  // rowspan 2
        T->GetCells(0, 0)->Color = 0x336699;
        T->GetCells(1, 2)->Color = clYellow;
        T->GetCells(1, 2)->AddNL(u"second paragraph", 1, 0);
        if (Nested) {
            TKLTableCellData* Cell = T->GetCells(2, 0);
            // The inner table's parent is the cell it goes into, not Data. It is appended after
            // the cell's text "r2c0".
            auto Inner = std::make_unique<TKLTableItemInfo>(1, 2, Cell);
            Inner->GetCells(0, 0)->AddNL(u"inner a", 0, 0);
            Inner->GetCells(0, 1)->AddNL(u"inner b", 1, 0);
            Cell->InsertItemAt(Cell->ItemCount(), std::move(Inner));
        }
        Text(u"The end", 0, 0, true);
    }

    // Appends the item, hands its ownership to Data and returns a pointer to the stored item, so
    // callers can still change it.
    TCustomKLItemInfo* Add(TKLItemPtr Item) { return Data.InsertItemAt(Data.ItemCount(), std::move(Item)); }
    // ParaNo counts only when a paragraph starts, either by NewPara or as the first item of an
    // empty document. Otherwise the previous item's number is taken: Text(u"bold italic", 1) gets
    // 0 from the text before it.
    TCustomKLItemInfo& Text(const char16_t* S, int StyleNo, int ParaNo = 0, bool NewPara = false) {
        auto I = std::make_unique<TKLTextItemInfo>(StyleNo, S);
        I->ParaNo = ParaNo;
        I->SameAsPrev = !NewPara && Data.ItemCount() > 0;
        if (!NewPara && Data.ItemCount() > 0) I->ParaNo = Data.GetItem(Data.ItemCount() - 1)->ParaNo;
        return *Add(std::move(I));
    }
    // Leaves ParaNo at its default, and a Text that follows without NewPara copies it from the
    // tab.
    void Tab() {
        auto T = std::make_unique<TKLTabItemInfo>(0);
        T->SameAsPrev = true;
        Add(std::move(T));
    }
    void Marker(int ListNo, int Level) {
        auto M = std::make_unique<TKLListMarkerItemInfo>();
        M->ListNo = ListNo;
        M->Level = Level;
        Add(std::move(M));
    }
};

// The content as a text: the page setup when not the default; per paragraph its settings (lengths in
// twips) and style name, the runs with their resolved fonts (neighbouring runs of one font joined) and
// link targets, breaks, tabs, markers, pictures, tables with their border widths, padding and heading rows.
std::string DescribeDocument(const TCustomKLData& D);
