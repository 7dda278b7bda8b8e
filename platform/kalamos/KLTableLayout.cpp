// KLTableLayout.cpp — table measurement.
#include "KLTableLayout.h"

#include <algorithm>
#include <cmath>

#include "KLExportLayout.h"
#include "KLTable.h"

namespace {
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
    return FCells[size_t(Row) * Cols + Col].get();
}

TRect TKLTableLayout::CellRect(int Row, int Col) const {
    const TKLTableItemFormattingInfo& FI = FormattingInfo();
    const auto* Size = FI.CellSize(Row, Col);
    if (!Size) return TRect();
    return TRect(FI.ColStarts[Col], FI.RowStarts[Row], FI.ColStarts[Col] + Size->Width,
                 FI.RowStarts[Row] + Size->Height);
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

    std::unique_ptr<TKLTableItemFormattingInfo> FI = FTable.GetFormattingInfoClass();
    FI->ColCount = Cols;
    // Columns: the writers' rule over the room left by the borders and the spacing.
    const int Room = std::max(1, Width - 2 * FBorder - (Cols + 1) * FSpacingX);
    const std::vector<int> Twips = KLTableColumnTwips(FTable, int(int64_t(Room) * 1440 / FDevice.DpiX()));
    FI->ColWidths.resize(Cols);
    FI->ColStarts.resize(Cols);
    int X = FBorder + FSpacingX;
    for (int c = 0; c < Cols; ++c) {
        FI->ColWidths[c] = std::max(1, int(std::lround(double(Twips[c]) * FDevice.DpiX() / 1440)));
        FI->ColStarts[c] = X;
        X += FI->ColWidths[c] + FSpacingX;
    }
    FWidth = X + FBorder;

    // Cells: each main cell's document in its merged column range.
    FCells.clear();
    FCells.resize(size_t(Rows) * Cols);
    FI->Cells.assign(size_t(Rows) * Cols, {});
    const int FrameX = 2 * (FCellBorder + FPaddingX), FrameY = 2 * (FCellBorder + FPaddingY);
    std::vector<int> Heights(Rows, 0);
    for (int r = 0; r < Rows; ++r) {
        int Stated = r < int(FTable.RowHeights.size()) && FTable.RowHeights[r] > 0
                         ? FDevice.Y(Style, FTable.RowHeights[r])
                         : 0;
        Heights[r] = std::max({Stated, FrameY + 1, 0});
    }
    struct TSpanned {
        int Row, Span, Need;
    };
    std::vector<TSpanned> Spanned;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            TKLTableCellData* Cell = FTable.GetCells(r, c);
            if (!Cell) continue;
            int CS = std::clamp(Cell->ColSpan(), 1, Cols - c), RS = std::clamp(Cell->RowSpan(), 1, Rows - r);
            int W = -FSpacingX;
            for (int k = c; k < c + CS; ++k) W += FI->ColWidths[k] + FSpacingX;
            auto Doc = std::make_unique<TKLDocLayout>(*Cell, FDevice);
            Doc->Format(std::max(1, W - FrameX));
            int Need = Doc->Height() + FrameY;
            if (RS == 1)
                Heights[r] = std::max(Heights[r], Need);
            else
                Spanned.push_back({r, RS, Need});
            FI->Cells[size_t(r) * Cols + c].Width = W;
            FCells[size_t(r) * Cols + c] = std::move(Doc);
        }
    // A merged cell taller than its rows makes its last row taller.
    std::sort(Spanned.begin(), Spanned.end(),
              [](const TSpanned& A, const TSpanned& B) { return A.Row + A.Span < B.Row + B.Span; });
    for (const TSpanned& S : Spanned) {
        int Have = -FSpacingY;
        for (int k = S.Row; k < S.Row + S.Span; ++k) Have += Heights[k] + FSpacingY;
        if (S.Need > Have) Heights[S.Row + S.Span - 1] += S.Need - Have;
    }
    FI->RowHeights = Heights;
    FI->RowStarts.resize(Rows);
    int Y = FBorder + FSpacingY;
    for (int r = 0; r < Rows; ++r) {
        FI->RowStarts[r] = Y;
        Y += Heights[r] + FSpacingY;
    }
    FHeight = Y + FBorder;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            if (TKLTableCellData* Cell = FTable.GetCells(r, c)) {
                int RS = std::clamp(Cell->RowSpan(), 1, Rows - r);
                int H = -FSpacingY;
                for (int k = r; k < r + RS; ++k) H += Heights[k] + FSpacingY;
                FI->Cells[size_t(r) * Cols + c].Height = H;
            }
    TKLTableItemFormattingInfo* Info = FI.get();
    FTable.SetFormatting(std::move(FI), FDevice.ScreenAndDevice(), FDevice.DocumentPixelsPerInch());
    FTable.AfterFormatting(*Info);
}
