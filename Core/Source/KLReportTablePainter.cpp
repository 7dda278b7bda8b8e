// KLReportTablePainter.cpp — visualizer sizes, template highlights and export pictures of report
// tables, and the table hooks that call them.
#include "KLReportTablePainter.h"

#include <algorithm>
#include <limits>

#include "KLReportDocObject.h"
#include "graphics/KLBitmap.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLExportLayout.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLTableLayout.h"
#include "rtl/KLMath.h"

namespace {

// Sizes and paints what a report table adds to an ordinary one: value pictures behind cells, and
// coloured overlays for the row rules and cross-tab of a template. Formatting gives each
// visualizer the smallest size among its cells, and page splitting may then lower the heights, so
// the two steps must run in that order on the same formatting record. Cell drawing and the export
// pictures read those sizes. The overlays use column and row positions of the same record and
// depend on a flag set when drawing begins. A size still at the maximum int means that no cell has
// claimed that visualizer.
constexpr int Unused = std::numeric_limits<int>::max();

const TKLStyle* StyleOf(const TKLReportTableItemInfo& Table) {
    const TCustomKLData* Owner = Table.GetOwnerData();
    return Owner ? Owner->GetKLStyle() : nullptr;
}

// The visualizer index of the main cell at (Row, Col) when it lies inside the collection; else -1.
int VisualizerIndexAt(const TKLReportTableItemInfo& Table, int Row, int Col) {
    // A position without a cell of its own, such as one covered by a merged cell, gives -1, so a
    // merged cell is counted once. Callers need only test for a negative index, and may then rely
    // on the cell being there.
    const TKLReportTableCellData* Cell = Table.GetReportCells(Row, Col);
    if (!Cell) return -1;
    const int I = Table.BackgroundVisualizers().FindById(Cell->GetVisualizerId());
    return I < Table.BackgroundVisualizers().Count() ? I : -1;
}

// A null record and a record of another class both come back as null, so callers have one case to
// test.
const TKLReportTableItemFormattingInfo* ReportInfo(const TKLTableItemFormattingInfo* FI) {
    return dynamic_cast<const TKLReportTableItemFormattingInfo*>(FI);
}

// ---- highlights --------------------------------------------------------------------------------

// Paints the highlights of one drawing on a canvas through a graphic interface of its own.
class THighlighter {
public:
    // FFI is bound by dereferencing the table's formatting record, so a record must exist before
    // construction. FPpi is read through FGI, which works because FGI is declared, and so
    // initialised, earlier. Table and canvas are held by reference and must outlive the object.
    THighlighter(const TKLReportTableItemInfo& Table, TCanvas& Canvas, int X, int Y, int FirstDrawnRow,
                 int LastDrawnRow, int RowGap, int ColGap, int RowExtra, int ColExtra)
        : FTable(Table),
          FCanvas(Canvas),
          FGI(KLGraphicInterfaceFactory().CreateDrawingGraphicInterface()),
          FFI(*Table.GetFormattingInfo()),
          FX(X),
          FY(Y),
          FFirstDrawn(FirstDrawnRow),
          FLastDrawn(LastDrawnRow),
          FRowGap(RowGap),
          FColGap(ColGap),
          FRowExtra(RowExtra),
          FColExtra(ColExtra),
          FPpi(FGI->GetCanvasPixelsPerInch(Canvas)) {}

    // The cross-tab goes first, so rule colours are laid over it where both cover the same cells.
    // Top-level rules start from row base 0 and the full width of the table; nested rules narrow
    // both on the way down.
    void Run() {
        PaintCrossTab();
        const TKLRowGenerationRules& Rules = FTable.RowGenerationRules();
        for (int i = 0; i < Rules.Count(); ++i) PaintRule(*Rules.GetItem(i), 0, 0, FTable.GetColCount() - 1);
    }

private:
    const TKLReportTableItemInfo& FTable;
    TCanvas& FCanvas;
    std::unique_ptr<TKLGraphicInterface> FGI;
    const TKLTableItemFormattingInfo& FFI;
    int FX, FY, FFirstDrawn, FLastDrawn, FRowGap, FColGap, FRowExtra, FColExtra, FPpi;

    // True when the rows lie wholly inside the table and at least one of them is in the drawn
    // range. With rows 4 to 10 being drawn, a block of 2 rows from row 3 ends at row 4 and is
    // shown; it is then painted whole, not just its drawn part. A block that reaches past the last
    // table row is refused, which keeps Block within its arrays.
    bool Shown(int FirstRow, int RowCount) const {
        const int Last = FirstRow + RowCount - 1;
        return FirstRow >= 0 && RowCount > 0 && Last < FTable.GetRowCount() && FirstRow <= FLastDrawn &&
               Last >= FFirstDrawn;
    }
    // An empty range, with the last column before the first, fails too; that is how a nested rule
    // that skips all its columns is noticed.
    bool Fits(int FirstCol, int LastCol) const {
        return FirstCol >= 0 && FirstCol <= LastCol && LastCol < FTable.GetColCount();
    }
    // Rows Row..Row+RowCount-1 over columns FirstCol..LastCol (both checked by the callers).
    TRect Block(int Row, int RowCount, int FirstCol, int LastCol) const {
        // The first column brings the extra on both sides, and every further one its width plus
        // one gap. Widths 50 and 60 with a gap of 4 and an extra of 1 give 50 + 2 + 60 + 4 = 116.
        // The sums are 64-bit and clamped only at the end, so large tables cannot overflow on the
        // way.
        int64_t Width = int64_t(FFI.ColWidths[FirstCol]) + 2 * int64_t(FColExtra);
        for (int c = FirstCol + 1; c <= LastCol; ++c) Width += int64_t(FFI.ColWidths[c]) + FColGap;
        int64_t Height = int64_t(FFI.RowHeights[Row]) + 2 * int64_t(FRowExtra);
        for (int r = Row + 1; r < Row + RowCount; ++r) Height += int64_t(FFI.RowHeights[r]) + FRowGap;
        const int64_t Left = int64_t(FFI.ColStarts[FirstCol]) + FX, Top = int64_t(FFI.RowStarts[Row]) + FY;
        // The inset is taken off all four sides, so highlights of neighbouring blocks do not touch
        // at the shared edge.
        return TRect(ClampToInt32(Left + KLRHighlightInset), ClampToInt32(Top + KLRHighlightInset),
                     ClampToInt32(Left + Width - KLRHighlightInset),
                     ClampToInt32(Top + Height - KLRHighlightInset));
    }
    void Fill(const TRect& R, TColor Color) {
        FGI->FillRectOnCanvas(FCanvas, R, Color, GetPhysicalOpacity(KLRHighlightOpacity));
    }
    // An outline of R with a pen of Pixels standard pixels, not filled.
    void Frame(const TRect& R, TColor Color, int Pixels) {
        // The pen is scaled from 96 pixels per inch: 2 standard pixels become 4 at 192. The
        // inside-frame style keeps a thick line within R instead of spreading over its edge.
        FGI->SetCanvasPen(FCanvas, Color, MulDiv(FPpi, Pixels, 96), psInsideFrame);
        FGI->SetCanvasBrush(FCanvas, clNone, 255);
        FGI->CanvasRectangle(FCanvas, R);
    }

    void PaintCrossTab() {
        const TKLCrossTab* CT = FTable.CrossTabulation();
        if (!CT) return;
        const int Levels = CT->Levels().Count();
        // One row is needed per level, starting at the settings' first row. The settings may no
        // longer match the table's structure, so rows and column are checked before any cell is
        // looked up.
        if (Levels < 1 || CT->Column < 0 || CT->Column >= FTable.GetColCount() ||
            !Shown(CT->FirstRow, Levels))
            return;
        const TKLTableCellData* Cell = FTable.GetCells(CT->FirstRow, CT->Column);
        if (!Cell) return;  // covered by a merged cell
        // The header is as wide as the cell at its top left. Column 1 with a span of 3 in a table
        // of 5 columns gives min(1 + 3, 5) - 1 = 3, so columns 1 to 3. A span below 1 counts as 1,
        // and one that runs past the table is cut at the last column.
        const int LastCol = std::min(CT->Column + std::max(Cell->ColSpan(), 1), FTable.GetColCount()) - 1;
        const TRect R = Block(CT->FirstRow, Levels, CT->Column, LastCol);
        Fill(R, CT->HighlightColor);
        if (FTable.FCrossTabSelected) Frame(R, CT->HighlightColor, 2);
    }

    // Paints one rule and then, recursively, its sub rules, whose colours therefore lie on top. A
    // rule's FirstRow counts from the first row of its parent: a nested rule with FirstRow 1 in a
    // top rule at row 2 stands at table row 3.
    void PaintRule(const TKLRowGenerationCustomRule& Rule, int RowBase, int FirstCol, int LastCol) {
        const int Row = RowBase + Rule.FirstRow;
        const auto* Nested = dynamic_cast<const TKLRowGenerationNestedRule*>(&Rule);
        // Kept before the skipped columns are taken off, because the selection frame of a nested
        // rule covers the parent's full width.
        const int ParentFirst = FirstCol, ParentLast = LastCol;
        if (Nested) {
            // Skips count inward from the parent's columns: parent columns 0 to 5 with 1 skipped
            // on the left and 2 on the right leave columns 1 to 3.
            FirstCol += Nested->SkipLeftColCount;
            LastCol -= Nested->SkipRightColCount;
            if (!Fits(FirstCol, LastCol)) return;  // no column left: neither this rule nor its sub rules
        }
        if (Fits(FirstCol, LastCol) && Shown(Row, Rule.RowCount)) {
            Fill(Block(Row, Rule.RowCount, FirstCol, LastCol), Rule.HighlightColor);
            // Compared by address, so the selection marks this very rule object and not another
            // with equal settings.
            if (FTable.FSelectedRule == &Rule)
                PaintSelection(Rule, Row, FirstCol, LastCol, ParentFirst, ParentLast);
        }
        const TKLRowGenerationNestedRules& Subs = Rule.SubRules();
        // Sub rules are visited even when this rule itself was not shown, and each makes its own
        // row check. They get the narrowed columns, so skips add up from level to level.
        for (int i = 0; i < Subs.Count(); ++i) PaintRule(*Subs.GetItem(i), Row, FirstCol, LastCol);
    }

    void PaintSelection(const TKLRowGenerationCustomRule& Rule, int Row, int FirstCol, int LastCol,
                        int ParentFirst, int ParentLast) {
        // Only a top-level rule can have column copies, so the cast decides between the single
        // frame of a nested rule and the double one below.
        const auto* Top = dynamic_cast<const TKLRowGenerationRule*>(&Rule);
        if (!Top) {
            // A nested rule is framed over its parent's columns.
            if (Fits(ParentFirst, ParentLast))
                Frame(Block(Row, Rule.RowCount, ParentFirst, ParentLast), Rule.HighlightColor, 2);
            return;
        }
        Frame(Block(Row, Rule.RowCount, FirstCol, LastCol), Rule.HighlightColor, 2);
        // First copy column 2 with a count of 3 ends at column 4. A count of 0 would put the end
        // before the start, hence the test on the count before anything is framed.
        const int CopyLast = Top->CopyFirstCol + Top->CopyColCount - 1;
        if (Top->CopyColCount > 0 && Fits(Top->CopyFirstCol, CopyLast)) {
            TRect R = Block(Row, Rule.RowCount, Top->CopyFirstCol, CopyLast);
            // The copied columns get a thinner frame, drawn 3 standard pixels further in so that
            // it stays apart from the 2 pixel frame around the whole rule where their edges meet.
            const int Shrink = MulDiv(FPpi, 3, 96);
            R = TRect(R.Left + Shrink, R.Top + Shrink, R.Right - Shrink, R.Bottom - Shrink);
            Frame(R, Rule.HighlightColor, 1);
        }
    }
};

// The device resolution a formatting record's pixels are at, per axis.
void RecordResolution(const TKLReportTableItemInfo& Table, int& PpiX, int& PpiY) {
    // A device resolution that is missing or not positive falls back to the table's own. The lower
    // limit of 1 matters because the picture code divides by these values.
    const TKLScreenAndDevice* PSaD = Table.GetScreenAndDevice();
    PpiX = PSaD && PSaD->ppixDevice > 0 ? PSaD->ppixDevice : Table.GetPixelsPerInch();
    PpiY = PSaD && PSaD->ppiyDevice > 0 ? PSaD->ppiyDevice : Table.GetPixelsPerInch();
    PpiX = std::max(PpiX, 1);
    PpiY = std::max(PpiY, 1);
}

}  // namespace

// ---- sizes ---------------------------------------------------------------------------------------

void KLRSizeVisualizers(const TKLReportTableItemInfo& Table, TKLReportTableItemFormattingInfo& FI) {
    // Gives each visualizer the smallest width and the smallest height among its cells, taken
    // separately: cells of 100 x 40 and 80 x 60 give 80 x 40. One size then fits in all of them.
    // Earlier sizes are discarded first, including heights lowered by page splitting.
    const int Count = Table.BackgroundVisualizers().Count();
    FI.VizualizerSizes.assign(size_t(Count), TSize(Unused, Unused));
    if (Count == 0) return;
    int H = 0, V = 0;
    if (!FI.Cells.empty()) {
        const TKLStyle* Style = StyleOf(Table);
        const TKLScreenAndDevice* PSaD = Table.GetScreenAndDevice();
        const int Ppi = Table.GetPixelsPerInch();
        // Padding is added on both sides, hence the factor of 2. It stays 0 while the record has
        // no cells, since the best sizes used in that case are taken as they are.
        H = 2 * TKLReportCustomValueVisualizer::GetAsDevicePixelsX(Style, Table.CellPadding, PSaD, Ppi);
        V = 2 * TKLReportCustomValueVisualizer::GetAsDevicePixelsY(Style, Table.CellPadding, PSaD, Ppi);
    }
    for (int r = 0; r < Table.GetRowCount(); ++r)
        for (int c = 0; c < Table.GetColCount(); ++c) {
            // The index is below the count that the size list was just given, so it can be used on
            // the list without another check.
            const int I = VisualizerIndexAt(Table, r, c);
            if (I < 0) continue;
            int64_t W, Hh;
            if (const TKLTableItemFormattingInfo::TCellSize* S = FI.CellSize(r, c); S && !FI.Cells.empty()) {
                W = int64_t(S->Width) + H;
                Hh = int64_t(S->Height) + V;
            } else {
                const TKLTableCellData* Cell = Table.GetCells(r, c);
                W = Cell->GetBestWidth();
                Hh = Cell->GetBestHeight();
            }
            TSize& E = FI.VizualizerSizes[size_t(I)];
            // Starting from the maximum int, the first cell always sets the value and later ones
            // can only reduce it. Negative sizes become 0.
            E.cx = ClampToInt32(std::clamp<int64_t>(std::min<int64_t>(E.cx, W), 0, Unused));
            E.cy = ClampToInt32(std::clamp<int64_t>(std::min<int64_t>(E.cy, Hh), 0, Unused));
        }
}

// Fits the heights to the pieces of a table split over pages, where a cell may have less height
// than in the unsplit table. It only ever lowers what KLRSizeVisualizers left, so that must have
// run on this record before.
void KLRLowerVisualizerHeights(const TKLReportTableItemInfo& Table, TKLReportTableItemFormattingInfo& FI,
                               const std::vector<TKLTablePagePart>& PageParts,
                               const TKLScreenAndDevice* ScreenAndDevice) {
    if (FI.VizualizerSizes.empty()) return;
    const TKLStyle* Style = StyleOf(Table);
    const int Ppi = Table.GetPixelsPerInch();
    // A piece's rows less the spacing below them and the cell borders above and below.
    const int64_t Allowance = int64_t(TKLReportCustomValueVisualizer::GetAsDevicePixelsY(
                                  Style, Table.CellVSpacing, ScreenAndDevice, Ppi)) +
                              2 * int64_t(TKLReportCustomValueVisualizer::GetAsDevicePixelsY(
                                      Style, Table.CellBorderWidth, ScreenAndDevice, Ppi));
    // Row is the table row at index K of the piece's Rows, and Pos holds the vertical positions by
    // the same index.
    auto Lower = [&](const TKLTablePagePart& P, int Row, int Col, int K) {
        const int I = VisualizerIndexAt(Table, Row, Col);
        // The record may be older than the visualizer collection, so the index is checked against
        // the stored sizes as well.
        if (I < 0 || I >= int(FI.VizualizerSizes.size())) return;
        const TKLTableCellData* Cell = Table.GetCells(Row, Col);
        // Finds the position where the cell ends in this piece, limited to the last one. With Pos
        // 0, 30, 70, 120 and K = 1, a span of 1 ends at index 2 and gives 70 - 30 = 40 less the
        // allowance; a span of 5 is cut at index 3 and gives 90 less the allowance.
        const int64_t J = std::min<int64_t>(int64_t(std::max(Cell->RowSpan(), 1)) + (Row - P.Rows[K]) + K,
                                            int64_t(P.Pos.size()) - 1);
        const int64_t Height = std::max<int64_t>(int64_t(P.Pos[size_t(J)]) - P.Pos[size_t(K)] - Allowance, 0);
        TSize& E = FI.VizualizerSizes[size_t(I)];
        if (Height < E.cy) E.cy = int(Height);
    };
    for (const TKLTablePagePart& P : PageParts) {
        if (P.Rows.empty() || P.Pos.empty()) continue;
        const int R0 = P.Rows[0];
        // In the first row of a piece only columns marked 1 are measured; the others leave the
        // sizes alone.
        for (int c = 0; c < int(P.FirstRowColMarks.size()) && c < Table.GetColCount(); ++c)
            if (P.FirstRowColMarks[size_t(c)] == 1) Lower(P, R0, c, 0);
        // Takes the second last entry of Rows: with 4 entries K is 2. With 2 entries K would be 0,
        // the row handled just above, so more than 2 are required.
        if (P.Rows.size() > 2) {
            const int K = int(P.Rows.size()) - 2;
            for (int c = 0; c < Table.GetColCount(); ++c) Lower(P, P.Rows[size_t(K)], c, K);
        }
    }
}

// ---- highlights --------------------------------------------------------------------------------

void KLRPaintTableHighlights(const TKLReportTableItemInfo& Table, TCanvas& Canvas, int X, int Y,
                             int FirstDrawnRow, int LastDrawnRow, int RowGap, int ColGap, int RowExtra,
                             int ColExtra) {
    // The highlighter indexes these four arrays by the table's present row and column counts
    // without checks of its own, so this test has to come before it is built.
    const TKLTableItemFormattingInfo* FI = Table.GetFormattingInfo();
    if (!FI || int(FI->ColWidths.size()) < Table.GetColCount() ||
        int(FI->RowHeights.size()) < Table.GetRowCount() || int(FI->ColStarts.size()) < Table.GetColCount() ||
        int(FI->RowStarts.size()) < Table.GetRowCount())
        return;  // formatted before a change of structure: nothing to place the highlights by
    THighlighter(Table, Canvas, X, Y, FirstDrawnRow, LastDrawnRow, RowGap, ColGap, RowExtra, ColExtra).Run();
}

// ---- pictures for exports ------------------------------------------------------------------------

std::unique_ptr<TBitmap> KLRMakeCellVisualizerPicture(const TKLReportTableItemInfo& Table, int Row, int Col,
                                                      const TKLReportCustomValueVisualizer*& Visualizer) {
    // Stays null on every early return; it is set only together with a picture. The visualizer
    // remains the property of the table's collection.
    Visualizer = nullptr;
    const int I = VisualizerIndexAt(Table, Row, Col);
    if (I < 0) return nullptr;
    // Formatting and sizing change the table's record, though the export hooks that call this are
    // const.
    auto& T = const_cast<TKLReportTableItemInfo&>(Table);
    if (!ReportInfo(T.GetFormattingInfo())) {
        // Not formatted yet (an export straight after a report run): format for the text width of the
        // document's page, which the writers give a table in the main text.
        TCustomKLData* Owner = T.GetOwnerData();
        TCustomKLData* Root = Owner ? Owner->GetRootData() : nullptr;
        const int RoomTwips = KLTextRoomTwips(Root ? Root->GetPageSetup() : TKLPageSetup());
        TKLLayoutDevice Device(nullptr, 96);
        TKLTableLayout Layout(T, Device);
        // Twips to pixels at 96 per inch, with 1440 twips to the inch: a room of 9360 twips gives
        // 624 pixels.
        Layout.Format(RoomTwips * 96 / 1440);
    }
    // Looked up again, since the layout above may have supplied the record.
    auto* FI = const_cast<TKLReportTableItemFormattingInfo*>(ReportInfo(T.GetFormattingInfo()));
    if (!FI) return nullptr;
    // The range test must come first, as the second test reads the entry. After sizing, the list
    // has one entry per visualizer and the index is valid.
    if (I >= int(FI->VizualizerSizes.size()) || FI->VizualizerSizes[size_t(I)].cx == Unused)
        KLRSizeVisualizers(T, *FI);  // the visualizers changed since the formatting
    const TSize Entry = FI->VizualizerSizes[size_t(I)];
    if (Entry.cx == Unused || Entry.cy == Unused) return nullptr;
    int PpiX, PpiY;
    RecordResolution(T, PpiX, PpiY);
    // Record pixels are brought to 96 per inch, so the exported picture does not depend on the
    // device the table was formatted for: 200 pixels at 192 become 100. The product is 64-bit
    // because a large size times 96 could overflow an int.
    const TSize Size(int(int64_t(Entry.cx) * 96 / PpiX), int(int64_t(Entry.cy) * 96 / PpiY));
    TKLReportCustomValueVisualizer* V = T.BackgroundVisualizers().Items(I);
    std::unique_ptr<TBitmap> Picture =
        V->MakeBitmap(Size, T.GetReportCells(Row, Col)->GetValue(), StyleOf(T), 96);
    if (!Picture || Picture->Width() <= 0 || Picture->Height() <= 0) return nullptr;
    Visualizer = V;
    return Picture;
}

// ---- the table's hooks ---------------------------------------------------------------------------

std::unique_ptr<TKLTableItemFormattingInfo> TKLReportTableItemInfo::GetFormattingInfoClass() const {
    // The casts to the report record in the hooks below succeed because of this class; with a
    // plain record they would skip the sizing.
    return std::make_unique<TKLReportTableItemFormattingInfo>();
}

void TKLReportTableItemInfo::AfterFormatting(TKLTableItemFormattingInfo& FormattingInfo) {
    if (auto* FI = dynamic_cast<TKLReportTableItemFormattingInfo*>(&FormattingInfo))
        KLRSizeVisualizers(*this, *FI);
}

void TKLReportTableItemInfo::AfterPageSplitting(TKLTableItemFormattingInfo& FormattingInfo,
                                                const std::vector<TKLTablePagePart>& PageParts,
                                                const TKLScreenAndDevice* ScreenAndDevice) {
    if (auto* FI = dynamic_cast<TKLReportTableItemFormattingInfo*>(&FormattingInfo))
        KLRLowerVisualizerHeights(*this, *FI, PageParts, ScreenAndDevice);
}

void TKLReportTableItemInfo::RecalcBackgroundVisualizersPositions() {
    // Sizes are rebuilt from the existing record without a new layout. Before the first formatting
    // there is nothing to update.
    if (TKLTableItemFormattingInfo* FI = GetFormattingInfo()) AfterFormatting(*FI);
}

void TKLReportTableItemInfo::BeginDraw(bool Flag) {
    // The flag is settled once per drawing and read by DrawExtraInCell and DrawExtra, so this must
    // run before them. It is cleared first, so a true Flag or a document without a parent control
    // leaves the highlights off rather than at their last value.
    FHighlightRules = false;
    if (Flag) return;
    TCustomKLData* Owner = GetOwnerData();
    TCustomKLData* Root = Owner ? Owner->GetRootData() : nullptr;
    if (TCustomKalamos* Control = Root ? Root->GetParentControl() : nullptr)
        FHighlightRules = KLReportGetHighlightRules(*Control);
}

void TKLReportTableItemInfo::AfterDrawCellBackground(TCanvas& Canvas, const TRect& Rect, int Row, int Col,
                                                     bool Flag1, bool Flag2,
                                                     const TKLScreenAndDevice* ScreenAndDevice,
                                                     const TKLTableItemFormattingInfo& FormattingInfo) {
    const TKLReportTableCellData* Cell = GetReportCells(Row, Col);
    if (!Cell) return;
    // An empty list stands in when the record is not a report record, so the cell always receives
    // a valid reference. It is static to avoid building one for each cell drawn.
    static const std::vector<TSize> None;
    const TKLReportTableItemFormattingInfo* FI = ReportInfo(&FormattingInfo);
    Cell->DrawExtraBackground(Canvas, Rect, Flag1, Flag2, ScreenAndDevice, 0, FI ? FI->VizualizerSizes : None,
                              false, 0);
}

void TKLReportTableItemInfo::DrawExtraInCell(int Row, int Col, int Left, int Top, int Width, int Height,
                                             TCanvas& Canvas) {
    // Template highlights vanish once the table is marked as processed, even if the control still
    // asks for them.
    if (Processed || !FHighlightRules) return;
    const TKLReportTableCellData* Cell = GetReportCells(Row, Col);
    // Only cells with a data query of their own get this colour; rule and cross-tab colours are
    // painted over whole blocks by DrawExtra.
    if (!Cell || Cell->GetDataQuery().empty()) return;
    auto GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    GI->FillRectOnCanvas(Canvas, TRect(Left, Top, Left + Width, Top + Height), Cell->GetHighlightColor(),
                         GetPhysicalOpacity(KLRHighlightOpacity));
}

void TKLReportTableItemInfo::DrawExtra(int X, int Y, TCanvas& Canvas, int FirstDrawnRow, int LastDrawnRow,
                                       int RowGap, int ColGap, int RowExtra, int ColExtra) {
    if (Processed || !FHighlightRules) return;
    KLRPaintTableHighlights(*this, Canvas, X, Y, FirstDrawnRow, LastDrawnRow, RowGap, ColGap, RowExtra,
                            ColExtra);
}

bool TKLReportTableItemInfo::GetSecondCellBackgroundImage(int Row, int Col, TKLHTMLSavingData& SavingData,
                                                          std::string& ImageCSS,
                                                          std::string& PositionCSS) const {
    // Both results are emptied first, so a false return never leaves text from an earlier cell.
    ImageCSS.clear();
    PositionCSS.clear();
    const TKLReportCustomValueVisualizer* V = nullptr;
    std::unique_ptr<TBitmap> Picture = KLRMakeCellVisualizerPicture(*this, Row, Col, V);
    if (!Picture) return false;
    const std::vector<uint8_t> Png = Picture->SaveToPNG();
    const UnicodeString Name = KLSaveHTMLPicture(SavingData, std::string(Png.begin(), Png.end()), "png");
    // An empty name means that no picture was stored, and the cell is then written without a
    // second background.
    if (Name.empty()) return false;
    // The writer escapes the whole style attribute, so the reference goes in as it is.
    ImageCSS = "url('" + UnicodeToUTF8(KLGetHTMLPath(Name)) + "')";
    static const char* const Horz[] = {"left", "center", "right"};
    static const char* const Vert[] = {" top", " center", " bottom"};
    // The vertical words carry a leading space so that the two parts join into one CSS position: 2
    // and 0 give "right top". Clamping keeps alignments outside 0 to 2 from reading past the
    // arrays.
    PositionCSS = std::string(Horz[std::clamp(V->HAlign, 0, 2)]) + Vert[std::clamp(V->VAlign, 0, 2)];
    return true;
}

// Delivers the same picture as the HTML hook, but as PNG bytes with size and alignment for writers
// that place it themselves. Picture is left untouched when false is returned.
bool TKLReportTableItemInfo::GetCellBackgroundPicture(int Row, int Col, TKLCellPicture& Picture) const {
    const TKLReportCustomValueVisualizer* V = nullptr;
    std::unique_ptr<TBitmap> Bitmap = KLRMakeCellVisualizerPicture(*this, Row, Col, V);
    if (!Bitmap) return false;
    const std::vector<uint8_t> Png = Bitmap->SaveToPNG();
    Picture.Png.assign(Png.begin(), Png.end());
    Picture.Width = Bitmap->Width();
    Picture.Height = Bitmap->Height();
    Picture.HAlign = std::clamp(V->HAlign, 0, 2);
    Picture.VAlign = std::clamp(V->VAlign, 0, 2);
    return true;
}
