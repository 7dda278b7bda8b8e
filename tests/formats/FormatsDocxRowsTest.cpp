// The rows of a long table written on several threads: the same package, byte for byte, for any number
// of threads and any chunk of rows, with everything a row may number or gather in document order
// (pictures, links, list numbering, paragraph and character styles first used far down) mixed among
// plain rows; short tables stay on the calling thread; the package reads back and passes unzip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FormatsTestDocs.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLZipReader.h"

namespace {
// A table whose cells in every 37th row from row 5 on have a background picture, as cell visualizers do.
class TPictureTable : public TKLTableItemInfo {
public:
    using TKLTableItemInfo::TKLTableItemInfo;
    bool GetCellBackgroundPicture(int Row, int Col, TKLCellPicture& Picture) const override {
        if (Row < 5 || Row % 37 != 5 || Col != 1) return false;
        Picture.Png = TestPng(3, 2, TColor(0x10 * (Row % 16)));
        Picture.Width = 3;
        Picture.Height = 2;
        return true;
    }
};

// A document with one long table of Rows x 4 cells: two heading rows, merged cells across what become
// chunk seams, and now and then a row that needs the writer's shared state; the styles are used first
// in rows far down.
struct TLongMixedDoc {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TPictureTable* Table;

    explicit TLongMixedDoc(int Rows) {
        Data.SetFlags(kldfRootDocument);
        TFontInfo F;
        Style.TextStyles.Clear();
        Style.TextStyles.Add(F);  // 0
        F.Style = fsBold;
        Style.TextStyles.Add(F);  // 1: first used in row 150
        F = TFontInfo();
        F.IsHypertext = true;
        Style.TextStyles.Add(F);  // 2: links
        F = TFontInfo();
        F.Size = 14;
        Style.TextStyles.Add(F);  // 3: tabs' text style, first used in row 220
        Style.ParaStyles.clear();
        Style.ParaStyles.push_back(TParaInfo());  // 0
        TParaInfo P;
        P.StyleName = u"Heading 2";
        Style.ParaStyles.push_back(P);  // 1: first used in row 90
        P.StyleName = u"Total line";
        P.Alignment = klaRight;
        Style.ParaStyles.push_back(P);  // 2: first used in row 40
        Style.ListStyles.clear();
        TKLListInfo Numbers;
        TKLListLevel L;
        L.ListType = kllDecimal;
        L.FormatString = u"%0:s.";
        Numbers.Levels.push_back(L);
        Style.ListStyles.push_back(Numbers);

        auto T = std::make_unique<TPictureTable>(Rows, 4, &Data);
        T->HeadingRowCount = 2;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < 4; ++c)
                T->GetCells(r, c)->AddNL(UTF8ToUnicode("r" + std::to_string(r) + "c" + std::to_string(c)), 0,
                                         0);
        for (int r = 3; r + 1 < Rows; r += 23) T->MergeCells(r, 2, 1, 2, false);  // down across rows
        for (int r = 11; r < Rows; r += 29) T->MergeCells(r, 0, 2, 1, false);     // across columns
        auto Cell = [&](int r, int c) { return r < Rows ? T->GetCells(r, c) : nullptr; };
        if (auto* C = Cell(40, 3)) C->AddNL(u"total", 0, 2);
        if (auto* C = Cell(90, 3)) C->AddNL(u"heading", 0, 1);
        if (auto* C = Cell(150, 0)) C->AddNL(u"bold", 1, 0);
        if (auto* C = Cell(220, 1)) {
            auto Tab = std::make_unique<TKLTabItemInfo>(3);
            Tab->SameAsPrev = true;
            C->InsertItemAt(C->ItemCount(), std::move(Tab));
            AddText(*C, u"after a tab", 0);
        }
        for (int r = 60; r < Rows; r += 61) {  // a link, to the same target every other time
            TKLTableCellData* C = T->GetCells(r, 3);
            if (!C) continue;
            AddText(*C, u"link", 2)
                .SetTag(r % 2 ? u"https://example.org/a"
                              : u"https://example.org/" + UTF8ToUnicode(std::to_string(r)));
        }
        for (int r = 70; r < Rows; r += 53) {  // a picture in a cell
            TKLTableCellData* C = T->GetCells(r, 0);
            if (!C) continue;
            auto G = std::make_unique<TKLGraphicItemInfo>();
            G->Data = TestPng(2, 2, clGreen);
            G->Extension = "png";
            G->GraphicWidth = G->GraphicHeight = 2;
            G->ImageWidth = G->ImageHeight = 20;
            G->SameAsPrev = true;
            C->InsertItemAt(C->ItemCount(), std::move(G));
        }
        for (int r = 80; r < Rows; r += 97) {  // a numbered list that restarts
            TKLTableCellData* C = T->GetCells(r, 1);
            if (!C) continue;
            auto M = std::make_unique<TKLListMarkerItemInfo>();
            M->ListNo = 0;
            M->UseStartFrom = true;
            M->StartFrom = r;
            C->InsertItemAt(C->ItemCount(), std::move(M));
            AddText(*C, u"numbered", 0);
        }
        if (TKLTableCellData* C = Cell(130, 1)) {  // a table in a cell, long for the smaller chunks
            auto Inner = std::make_unique<TKLTableItemInfo>(40, 2, C);
            for (int r = 0; r < 40; ++r)
                for (int c = 0; c < 2; ++c) Inner->GetCells(r, c)->AddNL(u"inner", 0, 0);
            C->InsertItemAt(C->ItemCount(), std::move(Inner));
        }
        if (TKLTableCellData* C = Cell(170, 2)) {  // a page number and a line
            AddText(*C, u"1", 1).SetTag(KLPageNumberTag);
            C->InsertItemAt(C->ItemCount(), std::make_unique<TKLBreakItemInfo>());
        }
        Table = T.get();
        Data.InsertItemAt(0, std::move(T));
        Data.AddNL(u"after the table", 0, 0);
    }

    static TCustomKLItemInfo& AddText(TCustomKLData& Cell, const char16_t* S, int StyleNo) {
        auto I = std::make_unique<TKLTextItemInfo>(StyleNo, S);
        I->SameAsPrev = true;
        return *Cell.InsertItemAt(Cell.ItemCount(), std::move(I));
    }
};

std::string Save(const TCustomKLData& Data, int Workers, int Chunk, int* ThreadsUsed = nullptr) {
    TKLDocXSavingData D;
    D.RowWorkers = Workers;
    D.RowsPerChunk = Chunk;
    std::string Package = KLSaveDocX(Data, D);
    if (ThreadsUsed) *ThreadsUsed = D.RowThreadsUsed;
    return Package;
}
}  // namespace

TEST(DOCXRows, SamePackageForAnyThreadsAndChunk) {
    TLongMixedDoc Doc(400);
    int Threads = -1;
    const std::string One = Save(Doc.Data, 1, 16, &Threads);
    EXPECT_EQ(Threads, 0);
    {
        // The reference has all that the shared state numbers, in document order.
        TKLZipReader Z(One);
        const std::string Body = Z.Read("word/document.xml");
        EXPECT_NE(Body.find("r:embed=\"prId1\""), std::string::npos);
        EXPECT_NE(Body.find("<w:hyperlink r:id=\"rIdLink2\">"), std::string::npos);
        EXPECT_NE(Body.find("<w:pStyle w:val=\"KLParaTotalline\"/>"), std::string::npos);
        EXPECT_NE(Body.find("<w:vMerge w:val=\"restart\"/>"), std::string::npos);
        EXPECT_NE(Body.find("<w:gridSpan w:val=\"2\"/>"), std::string::npos);
        EXPECT_NE(Body.find("<w:tblHeader/>"), std::string::npos);
        EXPECT_NE(Body.find("<wp:anchor"), std::string::npos);
        EXPECT_NE(Body.find(" PAGE "), std::string::npos);
        EXPECT_NE(Z.Read("word/styles.xml").find("w:styleId=\"KLText3\""), std::string::npos);
        EXPECT_NE(Z.Read("word/numbering.xml").find("<w:startOverride w:val=\"371\"/>"), std::string::npos);
    }
    struct TCase {
        int Workers, Chunk;
    };
    // Chunks of one row, of rows that a merged cell or a picture row splits, and of a quarter.
    for (const TCase C : {TCase{2, 1}, TCase{2, 7}, TCase{3, 16}, TCase{8, 37}, TCase{4, 100}}) {
        SCOPED_TRACE(std::to_string(C.Workers) + " threads, chunks of " + std::to_string(C.Chunk));
        const std::string Many = Save(Doc.Data, C.Workers, C.Chunk, &Threads);
        EXPECT_EQ(Threads, C.Workers);
        EXPECT_TRUE(Many == One) << "the package differs";
    }
    // Plain rows only, long enough for several of the compressor's blocks too.
    TKLStyle Style;
    TCustomKLData Plain(&Style);
    auto T = std::make_unique<TKLTableItemInfo>(20000, 3, &Plain);
    for (int r = 0; r < 20000; ++r)
        for (int c = 0; c < 3; ++c)
            T->GetCells(r, c)->AddNL(UTF8ToUnicode("v" + std::to_string(r + c)), 0, 0);
    Plain.InsertItemAt(0, std::move(T));
    EXPECT_TRUE(Save(Plain, 4, 500, &Threads) == Save(Plain, 1, 500));
    EXPECT_EQ(Threads, 4);
}

TEST(DOCXRows, OnlyLongTablesAreSharedOut) {
    TLongMixedDoc Doc(400);
    int Threads = -1;
    Save(Doc.Data, 4, 101, &Threads);  // fewer rows than four chunks
    EXPECT_EQ(Threads, 0);
    // A long table in a cell of a short one is, in its place.
    TFullDoc Outer(false, false);
    TKLTableItemInfo* Host = nullptr;
    for (int i = 0; i < Outer.Data.ItemCount() && !Host; ++i)
        Host = dynamic_cast<TKLTableItemInfo*>(Outer.Data.GetItem(i));
    ASSERT_TRUE(Host);
    TKLTableCellData* Cell = Host->GetCells(2, 0);
    auto Inner = std::make_unique<TKLTableItemInfo>(300, 2, Cell);
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 2; ++c) Inner->GetCells(r, c)->AddNL(u"inner", 0, 0);
    Cell->InsertItemAt(Cell->ItemCount(), std::move(Inner));
    const std::string One = Save(Outer.Data, 1, 8);
    EXPECT_TRUE(Save(Outer.Data, 4, 8, &Threads) == One);
    EXPECT_EQ(Threads, 4);
}

TEST(DOCXRows, PackageReadsBackAndPassesUnzip) {
    TLongMixedDoc Doc(400);
    const std::string Package = Save(Doc.Data, 3, 10);
    TKLStyle Style;
    TCustomKLData Back(&Style);
    ASSERT_NO_THROW(KLLoadDocX(Back, Package));
    const TKLTableItemInfo* T = nullptr;
    for (int i = 0; i < Back.ItemCount() && !T; ++i)
        T = dynamic_cast<const TKLTableItemInfo*>(Back.GetItem(i));
    ASSERT_TRUE(T);
    EXPECT_EQ(T->GetRowCount(), 400);
    EXPECT_EQ(T->HeadingRowCount, 2);
    EXPECT_EQ(T->GetCells(399, 3)->GetItemTextW(0), u"r399c3");
    EXPECT_EQ(UnicodeToUTF8(Back.GetItemTextW(Back.ItemCount() - 1)), "after the table");

    if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    const auto Path =
        std::filesystem::temp_directory_path() / ("kldocxrows_" + std::to_string(::getpid()) + ".docx");
    std::ofstream(Path, std::ios::binary) << Package;
    EXPECT_EQ(std::system(("unzip -tqq '" + Path.string() + "'").c_str()), 0);
    std::filesystem::remove(Path);
}
