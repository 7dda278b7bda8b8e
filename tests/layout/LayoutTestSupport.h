// LayoutTestSupport.h — documents built in code for the layout tests, page images and PDF read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/KLBitmap.h"
#include "kalamos/KLData.h"
#include "kalamos/KLDocumentBuilder.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLTable.h"

// A root document with its own style sheet, filled by a builder.
struct TLayoutDoc {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TLayoutDoc() { Data.SetFlags(kldfRootDocument); }
    explicit TLayoutDoc(const std::function<void(TKLDocumentBuilder&)>& Build) : TLayoutDoc() {
        KLBuildDocument(Data, Build);
    }
};

// A font of the default family at a size, with style bits and colour.
inline TFontInfo Font(int Size = 12, int Style = 0, TColor Color = clBlack) {
    TFontInfo F;
    F.FontName = u"DejaVu Sans";
    F.Size = Size;
    F.Style = Style;
    F.Color = Color;
    return F;
}

// Paragraphs of text, one per piece.
inline void Paragraphs(TKLDocumentBuilder& B, std::initializer_list<const char16_t*> Texts,
                       const TFontInfo& F = Font()) {
    for (const char16_t* T : Texts) {
        B.AddText(T, F);
        B.EndParagraph(F);
    }
}

// Page PageNo (from 1) of a document as a picture at Dpi.
inline std::unique_ptr<TBitmap> PageImage(const TCustomKLData& Data, int PageNo, int Dpi = 96) {
    TKLPrintLayout Print(Data, Dpi);
    auto Bitmap = std::make_unique<TBitmap>(Print.PageWidth(), Print.PageHeight());
    Bitmap->SetPixelsPerInch(Dpi);
    Print.PaintPage(PageNo, Bitmap->Canvas());
    return Bitmap;
}

// A file in the test's own folder (made afresh for each test) under the build's temporary folder.
inline std::filesystem::path TestFile(const std::string& Name) {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto Dir = std::filesystem::temp_directory_path() / "quillon_layout_tests" /
               (std::string(Info->test_suite_name()) + "." + Info->name());
    std::filesystem::create_directories(Dir);
    return Dir / Name;
}

inline void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

// The output of a command (stdout), or empty when it cannot be run.
inline std::string CommandOutput(const std::string& Command) {
    std::string Out;
    if (FILE* P = popen(Command.c_str(), "r")) {
        char Buf[4096];
        size_t N;
        while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
        pclose(P);
    }
    return Out;
}

// The text of a PDF as pdftotext reads it (in reading order, pages separated by form feeds).
inline std::string PdfText(const std::string& Pdf) {
    auto Path = TestFile("text.pdf");
    WriteFile(Path, Pdf);
    return CommandOutput("pdftotext -layout '" + Path.string() + "' -");
}

// The number of pages pdfinfo finds, or -1.
inline int PdfPageCount(const std::string& Pdf) {
    auto Path = TestFile("count.pdf");
    WriteFile(Path, Pdf);
    std::string Info = CommandOutput("pdfinfo '" + Path.string() + "'");
    auto At = Info.find("Pages:");
    return At == std::string::npos ? -1 : std::stoi(Info.substr(At + 6));
}

// Whether a pixel is ink: clearly darker than white paper.
inline bool IsInk(TColor C) {
    return (C & 0xFF) + ((C >> 8) & 0xFF) + ((C >> 16) & 0xFF) < 3 * 160;
}

// Whether any pixel of the box is ink.
inline bool HasInk(const TBitmap& B, const TRect& R) {
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            if (IsInk(B.GetPixel(x, y))) return true;
    return false;
}

// Whether two colours differ by at most Tolerance in every channel.
inline bool NearColor(TColor A, TColor B, int Tolerance = 3) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
    return true;
}

// A PNG picture of one colour.
inline std::string SolidPng(int Width, int Height, TColor Color) {
    TBitmap B(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) B.SetPixel(x, y, Color);
    std::vector<uint8_t> Png = B.SaveToPNG();
    return std::string(Png.begin(), Png.end());
}

// A layout of a document on the screen at 96 ppi.
struct TScreenLayout {
    TKLLayoutDevice Device{nullptr, 96};
    TKLDocLayout Layout;
    TScreenLayout(const TCustomKLData& Data, int Width) : Layout(Data, Device) { Layout.Format(Width); }
};

// A table that keeps what its formatting hooks were told.
class TTellingTable : public TKLTableItemInfo {
public:
    using TKLTableItemInfo::TKLTableItemInfo;
    int Formatted = 0;
    std::vector<std::vector<int>> PartRows;  // per page part
    std::vector<std::vector<int>> PartPos;
    void AfterFormatting(TKLTableItemFormattingInfo& FI) override {
        ++Formatted;
        EXPECT_EQ(&FI, GetFormattingInfo());
    }
    void AfterPageSplitting(TKLTableItemFormattingInfo&, const std::vector<TKLTablePagePart>& Parts,
                            const TKLScreenAndDevice*) override {
        PartRows.clear();
        PartPos.clear();
        for (const auto& P : Parts) {
            PartRows.push_back(P.Rows);
            PartPos.push_back(P.Pos);
        }
    }
};

inline TTellingTable* AddTable(TCustomKLData& Data, int Rows, int Cols) {
    auto T = std::make_unique<TTellingTable>(Rows, Cols, &Data);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            if (auto* Cell = T->GetCells(r, c)) Cell->AddNL(u"x", 0, 0);
    return static_cast<TTellingTable*>(Data.InsertItemAt(Data.ItemCount(), std::move(T)));
}
