// KLTableLayout.h — a table measured for a width: column widths by the rule of the RTF and DOCX
// writers (KLTableColumnTwips), each cell's document laid out in its column, row heights from the
// tallest cell (merged cells spreading over their rows), borders, padding and spacing. It fills the
// table's formatting record and calls the table's AfterFormatting.
#pragma once
#include <memory>
#include <vector>

#include "KLDocLayout.h"

class TKLTableItemInfo;
class TKLTableItemFormattingInfo;

class TKLTableLayout {
public:
    TKLTableLayout(TKLTableItemInfo& Table, const TKLLayoutDevice& Device);
    ~TKLTableLayout();

    // Lays the table out for a column Width pixels wide.
    void Format(int Width);
    // After items FirstItemNo..LastItemNo of the cell at (Row, Col) changed (see TKLDocLayout::Reformat):
    // measures that cell's changed paragraphs again and arranges the rows anew; the columns and the
    // other cells are kept. The table hears AfterFormatting again.
    void ReformatCell(int Row, int Col, int FirstItemNo, int LastItemNo, int ItemCountDelta);

    TKLTableItemInfo& Table() const { return FTable; }
    const TKLTableItemFormattingInfo& FormattingInfo() const;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Device pixels of the table's outer border, cell borders, padding and the spacing between cells.
    int Border() const { return FBorder; }
    int CellBorder() const { return FCellBorder; }
    int PaddingX() const { return FPaddingX; }
    int PaddingY() const { return FPaddingY; }
    int SpacingX() const { return FSpacingX; }
    int SpacingY() const { return FSpacingY; }
    // The laid-out document of the main cell at (Row, Col); null where a merged cell covers it.
    const TKLDocLayout* Cell(int Row, int Col) const;
    // The main cell's box (its spans and the spacing between them) from the table's top-left.
    TRect CellRect(int Row, int Col) const;

private:
    TKLTableItemInfo& FTable;
    const TKLLayoutDevice& FDevice;
    std::vector<std::unique_ptr<TKLDocLayout>> FCells;  // row-major
    std::vector<TSize> FBoxes;                          // the main cells' boxes, row-major
    std::vector<int> FColWidths, FColStarts;
    int FWidth = 0, FHeight = 0;
    int FBorder = 0, FCellBorder = 0, FPaddingX = 0, FPaddingY = 0, FSpacingX = 0, FSpacingY = 0;

    int FrameX() const { return 2 * (FCellBorder + FPaddingX); }
    // Rows from the cells' measured documents: heights, tops, the formatting record and AfterFormatting.
    void Arrange();
};
