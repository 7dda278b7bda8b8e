// KLDocLayout.cpp — document layout and partial relayout.
#include "KLDocLayout.h"

#include <algorithm>

#include "KLData.h"
#include "KLTable.h"
#include "KLTableLayout.h"
#include "KLTextLayout.h"

TKLDocLayout::TKLDocLayout(const TCustomKLData& Data, const TKLLayoutDevice& Device)
    : FData(Data), FDevice(Device) {}

void TKLDocLayout::MakeBlocks(int First, int Last, std::vector<TKLBlock>& Out) {
    int i = First;
    while (i <= Last) {
        const TCustomKLItemInfo* Item = FData.GetItem(i);
        TKLBlock B;
        B.FirstItem = i;
        B.PageBreakBefore = Item->PageBreakBefore;
        if (Item->GetBoolValue(klbpFullLine)) {
            B.Kind = dynamic_cast<const TKLTableItemInfo*>(Item) ? TKLBlock::bkTable : TKLBlock::bkFullLine;
            B.LastItem = i++;
        } else {
            int j = i + 1;
            while (j <= Last && !FData.GetItem(j)->IsParaStart() &&
                   !FData.GetItem(j)->GetBoolValue(klbpFullLine))
                ++j;
            B.LastItem = j - 1;
            i = j;
        }
        Measure(B);
        Out.push_back(std::move(B));
    }
}

void TKLDocLayout::Measure(TKLBlock& B) {
    ++FMeasured;
    const TCustomKLItemInfo* Item = FData.GetItem(B.FirstItem);
    const TKLStyle* Style = FData.GetKLStyle();
    switch (B.Kind) {
        case TKLBlock::bkTable: {
            // A table item is the document's own, laid out in place: its formatting record is kept on it.
            auto* Table = const_cast<TKLTableItemInfo*>(static_cast<const TKLTableItemInfo*>(Item));
            B.Table = std::make_unique<TKLTableLayout>(*Table, FDevice);
            B.Table->Format(FWidth);
            B.Height = B.Table->Height();
            break;
        }
        case TKLBlock::bkFullLine: {
            int H = Style ? FDevice.ItemHeight(*Style, *Item) : 0;
            // A horizontal line: its width and a little room above and below.
            if (H <= 0) H = std::max(1, FDevice.DpiY() / 8);
            B.Height = H;
            break;
        }
        default:
            B.Para = KLFormatParagraph(FData, B.FirstItem, B.LastItem, FWidth, FDevice);
            B.Height = B.Para.Height();
            break;
    }
}

void TKLDocLayout::Stack(size_t From) {
    int Y = From == 0 ? 0 : FBlocks[From - 1].Top + FBlocks[From - 1].Height;
    for (size_t i = From; i < FBlocks.size(); ++i) {
        FBlocks[i].Top = Y;
        Y = KLLayoutAdd(Y, FBlocks[i].Height);
    }
}

void TKLDocLayout::Format(int Width) {
    FWidth = std::max(1, Width);
    FMeasured = 0;
    FBlocks.clear();
    if (FData.ItemCount() > 0) MakeBlocks(0, FData.ItemCount() - 1, FBlocks);
    Stack(0);
}

void TKLDocLayout::Reformat(int FirstItemNo, int LastItemNo, int ItemCountDelta) {
    const int Count = FData.ItemCount();
    const int OldCount = FBlocks.empty() ? 0 : FBlocks.back().LastItem + 1;
    const bool PureDeletion = LastItemNo == FirstItemNo - 1 && ItemCountDelta < 0;
    if (FBlocks.empty() || FirstItemNo < 0 || (LastItemNo < FirstItemNo && !PureDeletion) ||
        LastItemNo >= Count || OldCount + ItemCountDelta != Count) {
        Format(FWidth);
        return;
    }
    FMeasured = 0;
    auto StartsBlock = [&](int ItemNo) {
        return ItemNo >= Count || FData.GetItem(ItemNo)->IsParaStart() ||
               FData.GetItem(ItemNo)->GetBoolValue(klbpFullLine);
    };
    // The old blocks [A, Z) are replaced by the blocks of the items NewFirst..NewLast (new numbers).
    // Items before FirstItemNo keep their numbers; the old LastItemNo is OldLast.
    const int OldLast = LastItemNo - ItemCountDelta;
    auto Holding = [&](int ItemNo) {
        auto It = std::upper_bound(FBlocks.begin(), FBlocks.end(), ItemNo,
                                   [](int No, const TKLBlock& B) { return No < B.FirstItem; });
        return size_t(std::max<ptrdiff_t>(0, (It - FBlocks.begin()) - 1));
    };
    size_t A, Z;
    int NewFirst, NewLast;
    if (StartsBlock(FirstItemNo) && OldLast < FirstItemNo) {
        // Whole paragraphs inserted before an old block start: nothing old is measured again.
        A = Z = size_t(std::lower_bound(FBlocks.begin(), FBlocks.end(), FirstItemNo,
                                        [](const TKLBlock& B, int No) { return B.FirstItem < No; }) -
                       FBlocks.begin());
        NewFirst = FirstItemNo;
        NewLast = LastItemNo;
    } else {
        // The block that FirstItemNo continues, or the old block at its place, to the one holding
        // the old LastItemNo; a paragraph the change joined to the one before is taken whole.
        A = !StartsBlock(FirstItemNo) && FirstItemNo > 0 ? Holding(FirstItemNo - 1)
                                                         : Holding(std::min(FirstItemNo, OldCount - 1));
        Z = Holding(std::clamp(OldLast, FBlocks[A].FirstItem, OldCount - 1)) + 1;
        while (A > 0 && !StartsBlock(FBlocks[A].FirstItem) && FBlocks[A - 1].Kind == TKLBlock::bkParagraph)
            --A;
        NewFirst = FBlocks[A].FirstItem;
        NewLast = std::min(Count - 1, FBlocks[Z - 1].LastItem + ItemCountDelta);
    }
    // A change may also join the following paragraph to the changed one.
    while (NewLast + 1 < Count && !StartsBlock(NewLast + 1) && Z < FBlocks.size())
        NewLast = FBlocks[Z++].LastItem + ItemCountDelta;
    std::vector<TKLBlock> Fresh;
    if (NewLast >= NewFirst) MakeBlocks(NewFirst, NewLast, Fresh);
    for (size_t i = Z; i < FBlocks.size(); ++i) {
        FBlocks[i].FirstItem += ItemCountDelta;
        FBlocks[i].LastItem += ItemCountDelta;
        if (FBlocks[i].Kind == TKLBlock::bkParagraph) {
            FBlocks[i].Para.FirstItem += ItemCountDelta;
            FBlocks[i].Para.LastItem += ItemCountDelta;
            if (FBlocks[i].Para.MarkerItem >= 0) FBlocks[i].Para.MarkerItem += ItemCountDelta;
            for (TKLInlineBox& Box : FBlocks[i].Para.Inlines) Box.ItemNo += ItemCountDelta;
        }
    }
    FBlocks.erase(FBlocks.begin() + A, FBlocks.begin() + Z);
    FBlocks.insert(FBlocks.begin() + A, std::make_move_iterator(Fresh.begin()),
                   std::make_move_iterator(Fresh.end()));
    Stack(A);
}

void TKLDocLayout::ReformatCell(int TableItemNo, int Row, int Col, int FirstItemNo, int LastItemNo,
                                int ItemCountDelta) {
    auto It = std::find_if(FBlocks.begin(), FBlocks.end(), [&](const TKLBlock& B) {
        return B.Kind == TKLBlock::bkTable && B.FirstItem == TableItemNo;
    });
    if (It == FBlocks.end()) {
        Format(FWidth);
        return;
    }
    FMeasured = 0;
    It->Table->ReformatCell(Row, Col, FirstItemNo, LastItemNo, ItemCountDelta);
    It->Height = It->Table->Height();
    Stack(size_t(It - FBlocks.begin()));
}
