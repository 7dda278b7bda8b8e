// KLPages.cpp — pagination.
#include "KLPages.h"

#include <algorithm>

#include "KLTable.h"
#include "KLTableLayout.h"

namespace {

// Cuts a laid-out document into pages by walking its blocks in order and stacking fragments on the
// last page. FY is the height used on that page: Place moves it on and NewPage resets it.
// Paragraphs are cut between lines, tables between groups of rows, and other blocks go whole. A
// new page is opened only when the current one holds a fragment, so no blank pages arise. Parts
// gathers the row ranges of one table until Split hands them to it.
class TPaginator {
public:
    TPaginator(const TKLDocLayout& Layout, int TextHeight)
        : FLayout(Layout), FHeight(std::max(1, TextHeight)) {
        // The first page exists from the start, since Empty and Place use FPages.back(); a
        // document with no blocks still gives one page.
        FPages.emplace_back();
    }

    std::vector<TKLPage> Run() {
        const auto& Blocks = FLayout.Blocks();
        for (size_t i = 0; i < Blocks.size(); ++i) {
            const TKLBlock& B = Blocks[i];
            if (B.PageBreakBefore && !Empty()) NewPage();
            switch (B.Kind) {
                case TKLBlock::bkParagraph:
                    Paragraph(int(i), B);
                    break;
                case TKLBlock::bkTable:
                    Table(int(i), B);
                    break;
                default:
                    Whole(int(i), B.Height);
                    break;
            }
        }
        return std::move(FPages);
    }

private:
    const TKLDocLayout& FLayout;
    const int FHeight;
    std::vector<TKLPage> FPages;
    int FY = 0;                           // used height of the current page
    std::vector<TKLTablePagePart> Parts;  // of the table being cut

    bool Empty() const { return FPages.back().Fragments.empty(); }
    int Left() const { return FHeight - FY; }
    void NewPage() {
        FPages.emplace_back();
        FY = 0;
    }
    void Place(TKLPageFragment F) {
        F.Top = FY;
        FY += F.Height;
        FPages.back().Fragments.push_back(F);
    }

    // A block that goes whole: to the next page when it does not fit here.
    void Whole(int Block, int Height) {
        // On an empty page a block that is too tall is placed all the same, as another page would
        // offer no more room.
        if (Height > Left() && !Empty()) NewPage();
        TKLPageFragment F;
        F.Block = Block;
        F.Height = Height;
        Place(F);
    }

    void Paragraph(int Block, const TKLBlock& B) {
        const TKLParaLayout& P = B.Para;
        if (B.Height <= Left() || P.Lines.size() <= 1) {
            Whole(Block, B.Height);
            return;
        }
        // Split between lines: as many lines as fit, the rest on the following pages.
        int Line = 0, Part = 0;
        const int Count = int(P.Lines.size());
        while (Line < Count) {
            int Before = Line == 0 ? P.SpaceBefore : 0;
            int Start = P.Lines[Line].Top;
            int End = Line;
            while (End < Count && Before + P.Lines[End].Top + P.Lines[End].Height - Start <= Left()) ++End;
            if (End == Line) {
                if (!Empty()) {
                    NewPage();
                    continue;
                }
                End = Line + 1;  // a line taller than a page
            }
            TKLPageFragment F;
            F.Block = Block;
            F.FirstLine = Line;
            F.LastLine = End - 1;
            F.Part = Part++;
            F.Height = Before + P.Lines[End - 1].Top + P.Lines[End - 1].Height - Start +
                       (End == Count ? P.SpaceAfter : 0);
            // Cuts an overtall line at the page's bottom. SpaceAfter is left out of the fitting
            // test and may run past the bottom; Left() is then negative and the next block starts
            // a new page.
            F.Height = std::min(F.Height, std::max(Left(), 0) + (End == Count ? P.SpaceAfter : 0));
            Place(F);
            Line = End;
            if (Line < Count) NewPage();
        }
    }

    void Table(int Block, const TKLBlock& B) {
        const TKLTableLayout& T = *B.Table;
        const TKLTableItemInfo& Item = T.Table();
        const TKLTableItemFormattingInfo& FI = T.FormattingInfo();
        const int Rows = Item.GetRowCount();
        if (Rows == 0 || B.Height <= Left()) {
            Whole(Block, B.Height);
            // An uncut table is told its single part too.
            if (Rows > 0) Parts.push_back(PartOf(FI, T, 0, Rows - 1));
            Split(T);
            return;
        }
        // Rows go in groups that cannot be cut (merged cells crossing the line below a row).
        const int Frame = T.Border() + T.SpacingY();  // above the first row and below the last
        int Row = 0, Part = 0;
        while (Row < Rows) {
            int End = Row;  // rows Row..End-1 fit
            // Starts with the frame above the first row; each row adds its height and the spacing
            // below it, and the closing border is counted in the test. Border 1, spacing 2 and two
            // rows of 20 make 3 + 22 + 22 + 1 = 48.
            int64_t Height = Frame;
            for (int r = Row; r < Rows;) {
                int g = r;
                while (g + 1 < Rows && !Item.CanSplitAboveRow(g + 1)) ++g;
                int64_t GroupHeight = 0;
                for (int k = r; k <= g; ++k) GroupHeight += FI.RowHeights[k] + T.SpacingY();
                if (Height + GroupHeight + T.Border() > Left()) break;
                Height += GroupHeight;
                r = End = g + 1;
            }
            if (End == Row) {
                if (!Empty()) {
                    // Row has not moved, so the same group is tried again on the empty page, where
                    // this branch cannot be taken twice.
                    NewPage();
                    continue;
                }
                // A group taller than a page: it gets the page and is cut at its bottom.
                End = Row + 1;
                while (End < Rows && !Item.CanSplitAboveRow(End)) ++End;
                Height = std::min<int64_t>(Left(), int64_t(Frame) + FI.RowStarts[End - 1] +
                                                       FI.RowHeights[End - 1] - FI.RowStarts[Row] +
                                                       T.SpacingY() + T.Border());
            } else {
                Height += T.Border();
            }
            TKLPageFragment F;
            F.Block = Block;
            F.FirstRow = Row;
            F.LastRow = End - 1;
            F.Part = Part++;
            F.Height = int(Height);
            Place(F);
            Parts.push_back(PartOf(FI, T, Row, End - 1));
            Row = End;
            if (Row < Rows) NewPage();
        }
        Split(T);
    }

    static TKLTablePagePart PartOf(const TKLTableItemFormattingInfo& FI, const TKLTableLayout& T, int First,
                                   int Last) {
        TKLTablePagePart P;
        // Shifts the table's row positions so that row First stands just below the frame of its
        // own piece. With border 1, spacing 2 and a row start of 203, the offset is -200 and the
        // row lands at 3.
        const int Offset = T.Border() + T.SpacingY() - FI.RowStarts[First];
        for (int r = First; r <= Last; ++r) {
            P.Rows.push_back(r);
            P.Pos.push_back(FI.RowStarts[r] + Offset);
        }
        // Pos has one entry more than Rows: the place where a row after the last would start.
        P.Pos.push_back(FI.RowStarts[Last] + FI.RowHeights[Last] + T.SpacingY() + Offset);
        return P;
    }

    void Split(const TKLTableLayout& T) {
        if (!Parts.empty())
            T.Table().AfterPageSplitting(*T.Table().GetFormattingInfo(), Parts,
                                         FLayout.Device().ScreenAndDevice());
        // The next table must begin with no parts of this one.
        Parts.clear();
    }
};

}  // namespace

std::vector<TKLPage> KLPaginate(const TKLDocLayout& Layout, int TextHeight) {
    return TPaginator(Layout, TextHeight).Run();
}
