// Report tables painted and exported: template highlights of the cross-tab header, rule bands, nested
// bands and cells with data queries (pixels on a painted page and the recorded drawing), the frames of
// the selected rule and header, the sizes of cell visualizers after formatting and page splitting, one
// drawing of each visualizer per cell, and the visualizers in HTML, RTF and DOCX.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "KLReportTable.h"
#include "KLReportTablePainter.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLRecordingGraphicInterface.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLDocLayout.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLItemPainter.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLRTFExport.h"
#include "kalamos/KLRTFReader.h"
#include "KLReportBarVisualizer.h"
#include "KLReportDocObject.h"

// A visualizer that fills its box in its colour and keeps what each drawing was given.
class TCountingVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TCountingVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    struct TDrawing {
        TRect R;
        TSize Size;
        TKLReportDrawingMode Mode;
    };
    std::vector<TDrawing> Drawings;
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size, const Variant&, const TKLStyle*,
                      bool, bool, const TKLScreenAndDevice*, int, TKLReportDrawingMode Mode,
                      bool ContextFlag) override {
        Drawings.push_back({R, Size, Mode});
        TKLVisualizerDrawing D(Canvas, ContextFlag);
        D.GI().SetPen(D.Context(), clNone, 0, psClear);
        D.GI().SetFill(D.Context(), Color, 255);
        D.GI().Rectangle(D.Context(), TRect(R.Left, R.Top, R.Left + 4, R.Top + 4));
    }
};
KL_IMPLEMENT_CLASS(TCountingVisualizer, TKLReportCustomValueVisualizer) {
    (void)P;
}

namespace {

constexpr int MaxInt = std::numeric_limits<int>::max();
constexpr TColor White = 0xFFFFFF;

// A colour with Color laid over it at the highlights' opacity.
TColor Blend(TColor Base, TColor Color) {
    const double A = GetPhysicalOpacity(KLRHighlightOpacity) / 255.0;
    TColor Out = 0;
    for (int Shift : {0, 8, 16}) {
        const double B = (Base >> Shift) & 0xFF, C = (Color >> Shift) & 0xFF;
        Out |= TColor(std::lround(B * (1 - A) + C * A)) << Shift;
    }
    return Out;
}

bool Near(TColor A, TColor B, int Tolerance = 3) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
    return true;
}

std::string Hex(TColor C) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "$%06X", unsigned(C));
    return Buf;
}

// Leaves a picture for a person to look at in the temporary folder's quillon_tablepaint.
void SaveForPeople(const TBitmap& B, const std::string& Name) {
    const auto Dir = std::filesystem::temp_directory_path() / "quillon_tablepaint";
    std::filesystem::create_directories(Dir);
    const std::vector<uint8_t> Png = B.SaveToPNG();
    std::ofstream(Dir / Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Png.data()), std::streamsize(Png.size()));
}

// A report table of text cells in a control's document, painted on screen.
class TTablePaint : public ::testing::Test {
protected:
    TCustomKalamos Control{nullptr};
    TKLReportTableItemInfo* Table = nullptr;

    void MakeTable(int Rows, int Cols, int ColWidth = 80) {
        TFontInfo F;
        F.FontName = u"DejaVu Sans";
        F.Size = 10;
        Control.GetKLStyle().TextStyles.Add(F);
        auto T = std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Control.GetKLData());
        T->ColWidths.assign(size_t(Cols), ColWidth);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) T->GetCells(r, c)->AddNL(u"x", 0, 0);
        Table = static_cast<TKLReportTableItemInfo*>(
            Control.GetKLData().InsertItemAt(Control.GetKLData().ItemCount(), std::move(T)));
    }

    // The document painted on a white bitmap at (0, 0); Printing tells the table it is a print.
    std::unique_ptr<TBitmap> Paint(bool Printing = false, int Ppi = 96) {
        Device = std::make_unique<TKLLayoutDevice>(nullptr, 96);
        Layout = std::make_unique<TKLDocLayout>(Control.GetKLData(), *Device);
        Layout->Format(600);
        auto B = std::make_unique<TBitmap>(620, Layout->Height() + 10);
        B->SetPixelsPerInch(Ppi);
        TKLDocPainter(B->Canvas(), Printing).PaintLayout(*Layout, 0, 0);
        return B;
    }
    // A point well inside the lower right of the cell box at (Row, Col), away from its text.
    TPoint Probe(int Row, int Col) const {
        const TKLTableItemFormattingInfo& FI = *Table->GetFormattingInfo();
        return TPoint(FI.ColStarts[Col] + FI.ColWidths[Col] - 8,
                      Layout->Blocks()[0].Top + FI.RowStarts[Row] + FI.RowHeights[Row] - 5);
    }
    TColor At(const TBitmap& B, int Row, int Col) const {
        const TPoint P = Probe(Row, Col);
        return B.GetPixel(P.X, P.Y);
    }

    TCountingVisualizer& AddVisualizer(TColor Color = clRed) {
        auto V = std::make_unique<TCountingVisualizer>(nullptr);
        V->Color = Color;
        return static_cast<TCountingVisualizer&>(*Table->BackgroundVisualizers().Add(std::move(V)));
    }

    std::unique_ptr<TKLLayoutDevice> Device;
    std::unique_ptr<TKLDocLayout> Layout;
};

// ---- highlights ------------------------------------------------------------------------------

// Five rows of three columns: the cross-tab header over row 0 from column 1, a rule over rows 1..2 with
// a nested rule in its second row leaving out the first column, a cell with a data query at (3, 2).
class THighlights : public TTablePaint {
protected:
    TKLRowGenerationRule* Rule = nullptr;
    TKLRowGenerationNestedRule* Nested = nullptr;
    void SetUp() override { Build(); }
    // A fresh document with the table.
    void Build() {
        Control.Clear();
        MakeTable(5, 3);
        TKLCrossTab& CT = Table->GetCrossTabulation();
        CT.Column = 1;
        CT.FirstRow = 0;
        CT.Levels().Add()->FieldName = u"k";
        Rule = Table->RowGenerationRules().Add();
        Rule->FirstRow = 1;
        Rule->RowCount = 2;
        Nested = Rule->SubRules().Add();
        Nested->FirstRow = 1;
        Nested->RowCount = 1;
        Nested->SkipLeftColCount = 1;
        Nested->HighlightColor = 0x0000FF;
        Table->GetReportCells(3, 2)->SetDataQuery(u"select 1");
    }
};

TEST_F(THighlights, ShownInATemplateWithTheSettingOnOnly) {
    const TKLCrossTab& CT = *Table->CrossTabulation();
    const TColor CellColor = Table->GetReportCells(3, 2)->GetHighlightColor();
    struct {
        bool Setting, Processed, Printing, Shown;
    } Cases[] = {{true, false, false, true},
                 {false, false, false, false},
                 {true, true, false, false},
                 {true, false, true, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "setting " << C.Setting << " processed " << C.Processed
                                        << " printing " << C.Printing);
        KLReportSetHighlightRules(Control, C.Setting);
        Table->Processed = C.Processed;
        auto B = Paint(C.Printing);
        if (C.Shown) SaveForPeople(*B, "highlights.png");
        auto Expect = [&](int Row, int Col, TColor Shown) {
            const TColor Got = At(*B, Row, Col);
            EXPECT_TRUE(Near(Got, C.Shown ? Shown : White)) << Row << "," << Col << " " << Hex(Got);
        };
        Expect(0, 0, White);
        Expect(0, 1, Blend(White, CT.HighlightColor));
        Expect(0, 2, White);  // the header cell spans one column
        Expect(1, 0, Blend(White, Rule->HighlightColor));
        Expect(2, 0, Blend(White, Rule->HighlightColor));  // left out by the nested rule
        Expect(2, 1, Blend(Blend(White, Rule->HighlightColor), Nested->HighlightColor));
        Expect(3, 2, Blend(White, CellColor));
        Expect(3, 1, White);
        Expect(4, 0, White);
    }
}

// The recorded fills and frames of one drawing, as (operation, integers) texts of the highlight calls.
class THighlightLog : public THighlights {
protected:
    std::vector<TKLGraphicCall> Draw(int Ppi) {
        KLReportSetHighlightRules(Control, true);
        TKLGraphicRecorderScope Recorder;
        Paint(false, Ppi);
        std::vector<TKLGraphicCall> Out;
        for (const TKLGraphicCall& Call : Recorder.Log().Calls())
            if (Call.Op == "FillRectOnCanvas" || Call.Op == "CanvasRectangle" || Call.Op == "SetCanvasPen")
                Out.push_back(Call);
        return Out;
    }
    // The block of the table's rows and columns on the bitmap, shrunk by 2.
    TRect Block(int Row, int RowCount, int FirstCol, int LastCol, int Shrink = 0) const {
        const TKLTableItemFormattingInfo& FI = *Table->GetFormattingInfo();
        const int Top = Layout->Blocks()[0].Top;
        const int Bottom = FI.RowStarts[Row + RowCount - 1] + FI.RowHeights[Row + RowCount - 1];
        const int Right = FI.ColStarts[LastCol] + FI.ColWidths[LastCol];
        return TRect(FI.ColStarts[FirstCol] + 2 + Shrink, Top + FI.RowStarts[Row] + 2 + Shrink,
                     Right - 2 - Shrink, Top + Bottom - 2 - Shrink);
    }
    static std::vector<int64_t> Ints(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }
    static std::vector<int64_t> Head(const TKLGraphicCall& C, size_t N) {
        return std::vector<int64_t>(C.Ints.begin(), C.Ints.begin() + int(std::min(N, C.Ints.size())));
    }
    // The calls drawing in Color (fills of that colour, pens of that colour and the outlines after them).
    static std::vector<TKLGraphicCall> Of(const std::vector<TKLGraphicCall>& Calls, TColor Color) {
        std::vector<TKLGraphicCall> Out;
        bool Pen = false;
        for (const TKLGraphicCall& C : Calls) {
            if (C.Op == "SetCanvasPen") Pen = C.Ints[0] == Color;
            if ((C.Op == "FillRectOnCanvas" && C.Ints[4] == Color) || (C.Op != "FillRectOnCanvas" && Pen))
                Out.push_back(C);
        }
        return Out;
    }
};

TEST_F(THighlightLog, BandsAreFilledOverTheirColumnsAndTheSelectedRuleIsFramedWithItsCopies) {
    Rule->CopyFirstCol = 1;
    Rule->CopyColCount = 2;
    Table->FSelectedRule = Rule;
    for (int Ppi : {96, 192}) {
        SCOPED_TRACE(Ppi);
        const auto Calls = Of(Draw(Ppi), Rule->HighlightColor);
        ASSERT_EQ(Calls.size(), 5u);
        EXPECT_EQ(Calls[0].Op, "FillRectOnCanvas");
        EXPECT_EQ(Head(Calls[0], 4), Ints(Block(1, 2, 0, 2)));
        EXPECT_EQ(Calls[0].Ints[5], GetPhysicalOpacity(20000));
        EXPECT_EQ(Calls[1].Text,
                  "SetCanvasPen(" + Hex(Rule->HighlightColor) + "," + std::to_string(2 * Ppi / 96) + ",6)");
        EXPECT_EQ(Head(Calls[2], 4), Ints(Block(1, 2, 0, 2)));
        EXPECT_EQ(Calls[3].Ints[1], Ppi / 96);
        EXPECT_EQ(Head(Calls[4], 4), Ints(Block(1, 2, 1, 2, 3 * Ppi / 96)));
        // The nested band: over the columns it keeps, its own row.
        const auto NestedCalls = Of(Draw(Ppi), Nested->HighlightColor);
        ASSERT_EQ(NestedCalls.size(), 1u);
        EXPECT_EQ(Head(NestedCalls[0], 4), Ints(Block(2, 1, 1, 2)));
    }
}

TEST_F(THighlightLog, SelectedNestedRuleAndHeaderAreFramedTheHeaderOverItsCellsSpan) {
    Table->FSelectedRule = Nested;
    Table->FCrossTabSelected = true;
    const auto Calls = Draw(96);
    const auto N = Of(Calls, Nested->HighlightColor);
    ASSERT_EQ(N.size(), 3u);
    EXPECT_EQ(Head(N[2], 4), Ints(Block(2, 1, 0, 2)));  // over the parent's columns
    const TColor CTColor = Table->CrossTabulation()->HighlightColor;
    const auto H = Of(Calls, CTColor);
    ASSERT_EQ(H.size(), 3u);
    EXPECT_EQ(Head(H[0], 4), Ints(Block(0, 1, 1, 1)));
    EXPECT_EQ(Head(H[2], 4), Ints(Block(0, 1, 1, 1)));
    // Merged over two columns, the header cell's block spans them.
    Table->MergeCells(0, 1, 2, 1);
    const auto Merged = Of(Draw(96), CTColor);
    Table->FSelectedRule = Rule;
    Rule->CopyFirstCol = 1;
    Rule->CopyColCount = 1;
    SaveForPeople(*Paint(false, 96), "selected-frames.png");
    EXPECT_EQ(Head(Merged[0], 4), Ints(Block(0, 1, 1, 2)));
}

TEST_F(THighlightLog, NothingOutsideTheTableOrWithoutColumns) {
    const TColor Sub = 0x00FF00;
    TKLRowGenerationNestedRule* Deeper = Nested->SubRules().Add();
    Deeper->HighlightColor = Sub;
    struct {
        const char* What;
        std::function<void()> Change;
        TColor Color;
    } Cases[] = {
        {"skips leave no column", [&] { Nested->SkipRightColCount = 2; }, Sub},
        {"skips leave no column (the rule itself)", [&] { Nested->SkipRightColCount = 2; },
         Nested->HighlightColor},
        {"band below the table", [&] { Rule->FirstRow = 4; }, Rule->HighlightColor},
        {"header cell covered by a merged cell", [&] { Table->MergeCells(0, 0, 2, 1); },
         Table->CrossTabulation()->HighlightColor},
        {"header column outside", [&] { Table->CrossTabulation()->Column = 3; },
         Table->CrossTabulation()->HighlightColor},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_FALSE(Of(Draw(96), C.Color).empty());
        C.Change();
        EXPECT_TRUE(Of(Draw(96), C.Color).empty());
        Build();  // a fresh table for the next case
        Deeper = Nested->SubRules().Add();
        Deeper->HighlightColor = Sub;
    }
}

// A band is painted only where it overlaps the drawn rows.
TEST_F(THighlightLog, BandsOutsideTheDrawnRowsAreSkipped) {
    KLReportSetHighlightRules(Control, true);
    Table->BeginDraw(false);
    Paint();
    TKLGraphicRecorderScope Recorder;
    TBitmap B(620, 400);
    const int Top = Layout->Blocks()[0].Top;
    Table->DrawExtra(0, Top, B.Canvas(), 3, 4, 0, 0, 0, 0);
    EXPECT_TRUE(Of(Recorder.Log().Calls(), Rule->HighlightColor).empty());
    Table->DrawExtra(0, Top, B.Canvas(), 2, 4, 0, 0, 0, 0);
    EXPECT_EQ(Of(Recorder.Log().Calls(), Rule->HighlightColor).size(), 1u);
}

// ---- visualizer sizes and painting -----------------------------------------------------------

TEST_F(TTablePaint, EachVisualizerGetsTheSmallestCellThatUsesItAndUnusedOnesMaxInt) {
    MakeTable(2, 3);
    Table->ColWidths = {40, 60, 80};
    TCountingVisualizer& Used = AddVisualizer();
    AddVisualizer();  // used by no cell
    Table->GetReportCells(0, 0)->SetVisualizerId(Used.GetId());
    Table->GetReportCells(1, 1)->SetVisualizerId(Used.GetId());
    Paint();
    const auto& FI = static_cast<const TKLReportTableItemFormattingInfo&>(*Table->GetFormattingInfo());
    ASSERT_EQ(FI.VizualizerSizes.size(), 2u);
    const int Pad = 2 * Table->CellPadding;  // pixels at 96
    EXPECT_EQ(FI.VizualizerSizes[0].cx, FI.CellSize(0, 0)->Width + Pad);
    EXPECT_EQ(FI.VizualizerSizes[0].cy, std::min(FI.CellSize(0, 0)->Height, FI.CellSize(1, 1)->Height) + Pad);
    EXPECT_LT(FI.CellSize(0, 0)->Width, FI.CellSize(1, 1)->Width);
    EXPECT_EQ(FI.VizualizerSizes[1], TSize(MaxInt, MaxInt));
    // A visualizer added later is sized by the recalculation.
    TCountingVisualizer& Later = AddVisualizer();
    Table->GetReportCells(0, 2)->SetVisualizerId(Later.GetId());
    Table->RecalcBackgroundVisualizersPositions();
    ASSERT_EQ(FI.VizualizerSizes.size(), 3u);
    EXPECT_EQ(FI.VizualizerSizes[2].cx, FI.CellSize(0, 2)->Width + Pad);
}

TEST_F(TTablePaint, PageSplittingLowersHeightsToTheCutPiecesOnly) {
    MakeTable(8, 2);
    TCountingVisualizer& A = AddVisualizer();
    TCountingVisualizer& B = AddVisualizer();
    Table->GetReportCells(2, 0)->SetVisualizerId(A.GetId());  // first row of a part, continued
    Table->GetReportCells(6, 1)->SetVisualizerId(B.GetId());  // second to last row of a part
    Paint();
    auto& FI = static_cast<TKLReportTableItemFormattingInfo&>(*Table->GetFormattingInfo());
    const TSize A0 = FI.VizualizerSizes[0], B0 = FI.VizualizerSizes[1];
    const int Allowance = Table->CellVSpacing + 2 * Table->CellBorderWidth;  // pixels at 96
    TKLTablePagePart P1{{2, 3}, {0, 12, 30}, {1, 0}};
    TKLTablePagePart P2{{5, 6, 7}, {0, 20, 50, 70}, {}};
    TKLTablePagePart Empty;
    Table->AfterPageSplitting(FI, {P1, P2, Empty}, nullptr);
    EXPECT_EQ(FI.VizualizerSizes[0], TSize(A0.cx, std::min(A0.cy, 12 - Allowance)));
    EXPECT_EQ(FI.VizualizerSizes[1], TSize(B0.cx, std::min(B0.cy, 30 - Allowance)));
    // A piece thinner than the allowance gives 0, never less.
    Table->AfterPageSplitting(FI, {TKLTablePagePart{{2}, {0, 1}, {1}}}, nullptr);
    EXPECT_EQ(FI.VizualizerSizes[0].cy, 0);
}

TEST_F(TTablePaint, EachVisualizerIsPaintedOncePerCellInDesignAndValueLook) {
    MakeTable(3, 2);
    TCountingVisualizer& V = AddVisualizer(clBlue);
    for (int r = 0; r < 3; ++r) Table->GetReportCells(r, 1)->SetVisualizerId(V.GetId());
    for (bool Processed : {false, true}) {
        SCOPED_TRACE(Processed);
        Table->Processed = Processed;
        V.Drawings.clear();
        auto B = Paint();
        const auto& FI = static_cast<const TKLReportTableItemFormattingInfo&>(*Table->GetFormattingInfo());
        ASSERT_EQ(V.Drawings.size(), 3u);
        for (const auto& D : V.Drawings) {
            EXPECT_EQ(D.Mode, Processed ? klrdmValue : klrdmDesign);
            EXPECT_EQ(D.Size, FI.VizualizerSizes[0]);
            EXPECT_EQ(B->GetPixel(D.R.Left + 2, D.R.Top + 2), clBlue);
        }
        EXPECT_EQ(V.Drawings[0].R.Left, FI.ColStarts[1]);
    }
    // A print of the page draws them once per cell too.
    V.Drawings.clear();
    TKLPrintLayout Print(Control.GetKLData(), 96);
    TBitmap Page(Print.PageWidth(), Print.PageHeight());
    Print.PaintPage(1, Page.Canvas());
    EXPECT_EQ(V.Drawings.size(), 3u);
}

// ---- exports ---------------------------------------------------------------------------------

TEST_F(TTablePaint, HTMLGetsTheVisualizerAsASecondBackgroundPictureAtNinetySixPixelsPerInch) {
    MakeTable(1, 2);
    TCountingVisualizer& V = AddVisualizer();
    V.HAlign = klrAlignCenter;
    V.VAlign = klrAlignRightOrBottom;
    Table->GetReportCells(0, 0)->SetVisualizerId(V.GetId());
    auto FI = std::make_unique<TKLReportTableItemFormattingInfo>();
    FI->VizualizerSizes = {TSize(200, 100)};
    Table->SetFormatting(std::move(FI), nullptr, 192);
    TKLHTMLSavingData D;
    D.WritePictureFiles = false;
    D.ImagePath = u"pics\\sub";
    std::string Image = "x", Position = "x";
    ASSERT_TRUE(Table->GetSecondCellBackgroundImage(0, 0, D, Image, Position));
    EXPECT_EQ(Image, "url('pics/sub/img1.png')");
    EXPECT_EQ(Position, "center bottom");
    ASSERT_EQ(D.SavedPictures.size(), 1u);
    TBitmap Saved;
    const std::string& Png = D.SavedPictures[0].Bytes;
    Saved.LoadFromPNG(std::span(reinterpret_cast<const uint8_t*>(Png.data()), Png.size()));
    EXPECT_EQ(TSize(Saved.Width(), Saved.Height()), TSize(100, 50));
    EXPECT_FALSE(Table->GetSecondCellBackgroundImage(0, 1, D, Image, Position));
    EXPECT_EQ(Image + Position, "");
    // In the page: after the cell's own picture, if any, with its position; the same picture is stored once.
    const std::string Html = KLSaveHTML(Control.GetKLData(), D, u"t");
    EXPECT_NE(Html.find("background-image:url(&#39;pics/sub/img1.png&#39;);background-position:center "
                        "bottom;background-repeat:no-repeat;"),
              std::string::npos);
}

// A generated table with a bar in its first column, as RTF and DOCX.
class TDocumentFormats : public TTablePaint {
protected:
    void SetUp() override {
        MakeTable(2, 2, 150);
        auto Bar = std::make_unique<TKLReportBarVisualizer>(nullptr);
        Bar->Color = 0xC68E63;
        Bar->AutoMinValue = false;
        Bar->AutoMaxValue = false;
        Bar->MinValue = 0;
        Bar->MaxValue = 100;
        auto* V = Table->BackgroundVisualizers().Add(std::move(Bar));
        Table->Processed = true;
        for (int r = 0; r < 2; ++r) {
            Table->GetReportCells(r, 0)->SetVisualizerId(V->GetId());
            Table->GetReportCells(r, 0)->SetValue(r == 0 ? 100 : 50);
        }
    }
    // The pictures in the cells of the table read back into a document.
    static std::vector<int> PicturesPerCell(const TCustomKLData& Data) {
        std::vector<int> Out;
        for (int i = 0; i < Data.ItemCount(); ++i)
            if (auto* T = dynamic_cast<const TKLTableItemInfo*>(Data.GetItem(i)))
                for (int r = 0; r < T->GetRowCount(); ++r)
                    for (int c = 0; c < T->GetColCount(); ++c) {
                        int N = 0;
                        const TKLTableCellData* Cell = T->GetCells(r, c);
                        for (int k = 0; Cell && k < Cell->ItemCount(); ++k)
                            N += dynamic_cast<const TKLGraphicItemInfo*>(Cell->GetItem(k)) != nullptr;
                        Out.push_back(N);
                    }
        return Out;
    }
};

TEST_F(TDocumentFormats, RTFAndDOCXHoldAPicturePerVisualizerCell) {
    const std::string Rtf = KLSaveRTF(Control.GetKLData());
    EXPECT_NE(Rtf.find("\\pngblip"), std::string::npos);
    TKLDocXSavingData D;
    const std::string Docx = KLSaveDocX(Control.GetKLData(), D);
    ASSERT_EQ(D.Media.size(), 2u);
    for (bool IsRtf : {true, false}) {
        SCOPED_TRACE(IsRtf ? "RTF" : "DOCX");
        TKLStyle Style;
        TCustomKLData Back(&Style);
        if (IsRtf)
            KLLoadRTF(Back, Rtf);
        else
            KLLoadDocX(Back, Docx);
        EXPECT_EQ(PicturesPerCell(Back), (std::vector<int>{1, 0, 1, 0}));
    }
    // The pictures are as wide as the bars they show: the full bar, then half of it.
    TBitmap Full, Half;
    Full.LoadFromPNG(
        std::span(reinterpret_cast<const uint8_t*>(D.Media[0].Bytes.data()), D.Media[0].Bytes.size()));
    Half.LoadFromPNG(
        std::span(reinterpret_cast<const uint8_t*>(D.Media[1].Bytes.data()), D.Media[1].Bytes.size()));
    EXPECT_EQ(Full.Width(), Half.Width());
    auto Coloured = [](const TBitmap& B) {
        int N = 0;
        for (int x = 0; x < B.Width(); ++x) N += Near(B.GetPixel(x, B.Height() / 2), 0xC68E63, 40);
        return N;
    };
    EXPECT_GT(Coloured(Half), Coloured(Full) * 4 / 10);
    EXPECT_LT(Coloured(Half), Coloured(Full) * 6 / 10);
}

// LibreOffice shows the bars of the DOCX behind the cell texts (skipped without LibreOffice).
TEST_F(TDocumentFormats, AnOfficeProgramShowsTheBars) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice is not installed";
    // A folder and office profile of this process's own, so that runs in parallel trees do not meet.
    const auto Dir =
        std::filesystem::temp_directory_path() / ("quillon_tablepaint_office_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    const std::string Docx = KLSaveDocX(Control.GetKLData());
    std::ofstream(Dir / "bars.docx", std::ios::binary).write(Docx.data(), std::streamsize(Docx.size()));
    const std::string Command = "cd '" + Dir.string() + "' && HOME='" + Dir.string() +
                                "' timeout 180 soffice -env:UserInstallation=file://" + Dir.string() +
                                "/profile --headless --convert-to pdf bars.docx >/dev/null 2>&1 && "
                                "pdftoppm -png -r 96 -f 1 -l 1 bars.pdf page >/dev/null 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    std::ifstream F(Dir / "page-1.png", std::ios::binary);
    const std::string Png((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(Png.empty());
    TBitmap Page;
    Page.LoadFromPNG(std::span(reinterpret_cast<const uint8_t*>(Png.data()), Png.size()));
    int Bar = 0;
    for (int y = 0; y < Page.Height(); y += 2)
        for (int x = 0; x < Page.Width(); x += 2) Bar += Near(Page.GetPixel(x, y), 0xC68E63, 40);
    EXPECT_GT(Bar, 50);
    std::filesystem::remove_all(Dir);
}

}  // namespace
