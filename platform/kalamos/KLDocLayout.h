// KLDocLayout.h — the layout of a document data: its paragraphs and full-line items measured for a
// width and stacked from the top, with tables laid out through KLTableLayout (cells recursively).
//
// After a change, Reformat measures again only the paragraphs the changed items belong to and moves
// the blocks below; everything else is kept.
#pragma once
#include <vector>

#include "KLLayoutBoxes.h"

class TCustomKLData;

class TKLDocLayout {
public:
    // A layout of Data for Device; both must outlive it. Nothing is measured before Format.
    TKLDocLayout(const TCustomKLData& Data, const TKLLayoutDevice& Device);

    // Lays out the whole document for a column Width pixels wide.
    void Format(int Width);
    // After the items FirstItemNo..LastItemNo (numbers after the change) were changed, inserted or
    // deleted, ItemCountDelta being how many items the change added (negative: removed): measures again
    // the paragraphs holding those items, keeps the others and stacks the blocks again. A deletion
    // alone gives LastItemNo = FirstItemNo - 1 (FirstItemNo: the first item after the deleted ones).
    // Format must have run; a range that does not fit the document formats it whole.
    void Reformat(int FirstItemNo, int LastItemNo, int ItemCountDelta);

    // The same for items of the cell at (Row, Col) of the table that is item TableItemNo: that
    // cell's changed paragraphs are measured again, the table's rows arranged anew and the blocks
    // below moved. A number that is no table here formats the document whole.
    void ReformatCell(int TableItemNo, int Row, int Col, int FirstItemNo, int LastItemNo, int ItemCountDelta);

    const TCustomKLData& Data() const { return FData; }
    const TKLLayoutDevice& Device() const { return FDevice; }
    const std::vector<TKLBlock>& Blocks() const { return FBlocks; }
    int Width() const { return FWidth; }
    int Height() const { return FBlocks.empty() ? 0 : FBlocks.back().Top + FBlocks.back().Height; }
    // How many blocks the last Format or Reformat measured (cells' blocks not counted).
    int MeasuredBlocks() const { return FMeasured; }

private:
    const TCustomKLData& FData;
    const TKLLayoutDevice& FDevice;
    std::vector<TKLBlock> FBlocks;
    int FWidth = 0;
    int FMeasured = 0;

    // The blocks of items First..Last (whole paragraphs), measured.
    void MakeBlocks(int First, int Last, std::vector<TKLBlock>& Out);
    void Measure(TKLBlock& Block);
    void Stack(size_t From);
};
