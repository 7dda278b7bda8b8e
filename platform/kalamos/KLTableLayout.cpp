// KLTableLayout.cpp — table measurement.
#include "KLTableLayout.h"

#include <algorithm>
#include <cmath>

#include "KLExportLayout.h"
#include "KLTable.h"

namespace {
// Measures a table in two stages. Format works out the frame sizes and column widths in device
// pixels and lays out each main cell's document; Arrange then turns the document heights into row
// heights, row tops and box heights. ReformatCell enters at the second stage and reuses the kept
// columns. Arrange hands a new formatting record to the table, and FormattingInfo and CellRect
// read it back from there, so Format has to run before either of them or ReformatCell is used.
const TKLStyle& StyleOf(const TKLTableItemInfo& Table) {
    static const TKLStyle Default;
    const TCustomKLData* Owner = Table.GetOwnerData();
    const TKLStyle* S = Owner ? Owner->GetKLStyle() : nullptr;
    return S ? *S : Default;
}
int NonNegative(int V) {
    return std::max(0, V);
}
}  // namespace

TKLTableLayout::TKLTableLayout(TKLTableItemInfo& Table, const TKLLayoutDevice& Device)
    : FTable(Table), FDevice(Device) {}

TKLTableLayout::~TKLTableLayout() = default;

const TKLTableItemFormattingInfo& TKLTableLayout::FormattingInfo() const {
    return *FTable.GetFormattingInfo();
}

const TKLDocLayout* TKLTableLayout::Cell(int Row, int Col) const {
    int Cols = FTable.GetColCount();
    if (Row < 0 || Col < 0 || Row >= FTable.GetRowCount() || Col >= Cols) return nullptr;
    // Row-major index: with 3 columns, row 1 and column 2 give entry 1 * 3 + 2 = 5. The entry
    // stays null where Format found no cell data.
    return FCells[size_t(Row) * Cols + Col].get();
}

TRect TKLTableLayout::CellRect(int Row, int Col) const {
    const TKLTableItemFormattingInfo& FI = FormattingInfo();
    const int Cols = FTable.GetColCount();
    if (Row < 0 || Col < 0 || Row >= FTable.GetRowCount() || Col >= Cols) return TRect();
    const TSize& Box = FBoxes[size_t(Row) * Cols + Col];
    return TRect(FI.ColStarts[Col], FI.RowStarts[Row], FI.ColStarts[Col] + Box.cx,
                 FI.RowStarts[Row] + Box.cy);
}

void TKLTableLayout::Format(int Width) {
    const TKLStyle& Style = StyleOf(FTable);
    const int Rows = FTable.GetRowCount(), Cols = FTable.GetColCount();
    FBorder = FTable.BorderWidth > 0 ? NonNegative(FDevice.X(Style, FTable.BorderWidth)) : 0;
    FCellBorder = FTable.CellBorderWidth > 0 ? NonNegative(FDevice.X(Style, FTable.CellBorderWidth)) : 0;
    FPaddingX = NonNegative(FDevice.X(Style, FTable.CellPadding));
    FPaddingY = NonNegative(FDevice.Y(Style, FTable.CellPadding));
    FSpacingX = NonNegative(FDevice.X(Style, FTable.CellHSpacing));
    FSpacingY = NonNegative(FDevice.Y(Style, FTable.CellVSpacing));

    // Columns: the writers' rule over the room left by the borders and the spacing.
    const int Room = std::max(1, Width - 2 * FBorder - (Cols + 1) * FSpacingX);
    // 1440 twips make an inch, so 480 pixels of room at 96 DPI become 7200 twips. The product is
    // taken in 64 bits because a wide room times 1440 can exceed an int.
    const std::vector<int> Twips = KLTableColumnTwips(FTable, int(int64_t(Room) * 1440 / FDevice.DpiX()));
    FColWidths.resize(Cols);
    FColStarts.resize(Cols);
    int X = FBorder + FSpacingX;
    for (int c = 0; c < Cols; ++c) {
        // Back to pixels: 2400 twips at 96 DPI give 160. Each column is rounded by itself and kept
        // at least 1 pixel wide, so the sum may differ slightly from the room; FWidth therefore
        // comes from the sum and not from Width.
        FColWidths[c] = std::max(1, KLLayoutLength(std::llround(double(Twips[c]) * FDevice.DpiX() / 1440)));
        FColStarts[c] = X;
        X = KLLayoutAdd(X, int64_t(FColWidths[c]) + FSpacingX);
    }
    // X already includes the spacing after the last column, so only the right border is missing.
    FWidth = KLLayoutAdd(X, FBorder);

    // Cells: each main cell's document in its merged column range.
    FCells.clear();
    FCells.resize(size_t(Rows) * Cols);
    FBoxes.assign(size_t(Rows) * Cols, TSize());
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            TKLTableCellData* Cell = FTable.GetCells(r, c);
            if (!Cell) continue;
            // A span reaching past the last column is cut: 5 columns from column 2 of 4 count as
            // 2.
            int CS = std::clamp(Cell->ColSpan(), 1, Cols - c);
            // The loop adds one gap per column, but a merged box holds one gap fewer than columns,
            // hence the negative start. Widths 100 and 50 with spacing 4 give -4 + 104 + 54 = 154.
            int W = -FSpacingX;
            for (int k = c; k < c + CS; ++k) W = KLLayoutAdd(W, int64_t(FColWidths[k]) + FSpacingX);
            auto Doc = std::make_unique<TKLDocLayout>(*Cell, FDevice);
            Doc->Format(std::max(1, W - FrameX()));
            // Only the width is known here; Arrange sets cy once the row heights are final.
            FBoxes[size_t(r) * Cols + c].cx = W;
            FCells[size_t(r) * Cols + c] = std::move(Doc);
        }
    Arrange();
}

void TKLTableLayout::ReformatCell(int Row, int Col, int FirstItemNo, int LastItemNo, int ItemCountDelta) {
    const int Cols = FTable.GetColCount();
    if (Row < 0 || Col < 0 || Row >= FTable.GetRowCount() || Col >= Cols || !FCells[size_t(Row) * Cols + Col])
        return;
    FCells[size_t(Row) * Cols + Col]->Reformat(FirstItemNo, LastItemNo, ItemCountDelta);
    Arrange();
}

// Works in passes whose order matters: least row heights, then cells of one row, then merged
// cells, then row tops, and the boxes last. Merged cells must wait because they compare their need
// with rows already raised by the single-row cells.
void TKLTableLayout::Arrange() {
    const TKLStyle& Style = StyleOf(FTable);
    const int Rows = FTable.GetRowCount(), Cols = FTable.GetColCount();
    const int FrameY = 2 * (FCellBorder + FPaddingY);
    std::unique_ptr<TKLTableItemFormattingInfo> FI = FTable.GetFormattingInfoClass();
    FI->ColCount = Cols;
    FI->ColWidths = FColWidths;
    FI->ColStarts = FColStarts;
    FI->Cells.assign(size_t(Rows) * Cols, {});
    std::vector<int> Heights(Rows, 0);
    for (int r = 0; r < Rows; ++r) {
        // RowHeights may be shorter than the table; a missing or non-positive entry means no
        // stated height.
        int Stated = r < int(FTable.RowHeights.size()) && FTable.RowHeights[r] > 0
                         ? FDevice.Y(Style, FTable.RowHeights[r])
                         : 0;
        // Leaves at least one pixel of content inside the borders and padding, even in a row
        // without cells.
        Heights[r] = std::max({Stated, FrameY + 1, 0});
    }
    struct TSpanned {
        int Row, Span, Need;
    };
    std::vector<TSpanned> Spanned;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            TKLTableCellData* Cell = FTable.GetCells(r, c);
            const TKLDocLayout* Doc = FCells[size_t(r) * Cols + c].get();
            if (!Cell || !Doc) continue;
            int RS = std::clamp(Cell->RowSpan(), 1, Rows - r);
            int Need = KLLayoutAdd(Doc->Height(), FrameY);
            // A cell's best height is the least height of its box.
            if (Cell->GetBestHeight() > 0) Need = std::max(Need, FDevice.Y(Style, Cell->GetBestHeight()));
            if (RS == 1)
                Heights[r] = std::max(Heights[r], Need);
            else
                Spanned.push_back({r, RS, Need});
            FI->Cells[size_t(r) * Cols + c].Width = std::max(0, FBoxes[size_t(r) * Cols + c].cx - FrameX());
        }
    // A merged cell taller than its rows makes its last row taller.
    std::sort(Spanned.begin(), Spanned.end(),
              [](const TSpanned& A, const TSpanned& B) { return A.Row + A.Span < B.Row + B.Span; });
    // Sorted by the row where the span ends, so growth given to earlier rows is counted before
    // later spans are judged. With rows of 20, 20, 20 and no spacing, a cell over the first two
    // needing 50 makes the second row 30; a cell over the last two needing 50 then fits. In the
    // other order the third row would grow as well.
    for (const TSpanned& S : Spanned) {
        int Have = -FSpacingY;
        for (int k = S.Row; k < S.Row + S.Span; ++k)
            Have = KLLayoutAdd(Have, int64_t(Heights[k]) + FSpacingY);
        int& Last = Heights[S.Row + S.Span - 1];
        if (S.Need > Have) Last = KLLayoutAdd(Last, int64_t(S.Need) - Have);
    }
    FI->RowHeights = Heights;
    FI->RowStarts.resize(Rows);
    int Y = FBorder + FSpacingY;
    for (int r = 0; r < Rows; ++r) {
        FI->RowStarts[r] = Y;
        Y = KLLayoutAdd(Y, int64_t(Heights[r]) + FSpacingY);
    }
    FHeight = KLLayoutAdd(Y, FBorder);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            if (TKLTableCellData* Cell = FTable.GetCells(r, c)) {
                // Heights are summed again because a merged cell handled later may have raised a
                // row inside this span.
                int RS = std::clamp(Cell->RowSpan(), 1, Rows - r);
                int H = -FSpacingY;
                for (int k = r; k < r + RS; ++k) H = KLLayoutAdd(H, int64_t(Heights[k]) + FSpacingY);
                FBoxes[size_t(r) * Cols + c].cy = H;
                FI->Cells[size_t(r) * Cols + c].Height = std::max(0, H - FrameY);
            }
    // The address is taken before the move, since FI no longer holds the record afterwards.
    // AfterFormatting comes last, when sizes, boxes and record all agree.
    TKLTableItemFormattingInfo* Info = FI.get();
    FTable.SetFormatting(std::move(FI), FDevice.ScreenAndDevice(), FDevice.DocumentPixelsPerInch());
    FTable.AfterFormatting(*Info);
}
