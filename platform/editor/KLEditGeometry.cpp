// KLEditGeometry.cpp — hit testing, caret and selection geometry, caret moves.
#include "KLEditGeometry.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>

#include "kalamos/KLData.h"
#include "kalamos/KLTable.h"
#include "kalamos/KLTableLayout.h"
#include "kalamos/KLTextLayout.h"

namespace {

// UTF-8 bytes of the first Units UTF-16 units of Text.
int Utf8Bytes(const UnicodeString& Text, int Units) {
    // Pango indexes its text in UTF-8 bytes while items hold UTF-16, so offsets are converted here
    // and back in Utf16Units. The units "aé€" take 1 + 2 + 3 = 6 bytes. A count of zero or less
    // gives 0, and INT_MAX measures the whole text.
    int Bytes = 0;
    for (int i = 0; i < Units && i < int(Text.size()); ++i) {
        char16_t C = Text[i];
        if (C < 0x80)
            Bytes += 1;
        else if (C < 0x800)
            Bytes += 2;
        else if (C >= 0xD800 && C < 0xDC00 && i + 1 < int(Text.size())) {
            // A surrogate pair is one character of four bytes. Its second unit is skipped, so a
            // count that ends inside the pair still includes all of it.
            Bytes += 4;
            ++i;
        } else
            Bytes += 3;
    }
    return Bytes;
}

// The UTF-16 units whose UTF-8 form takes Bytes bytes (a byte inside a character counts it whole).
int Utf16Units(const UnicodeString& Text, int Bytes) {
    // For "a" followed by a surrogate pair, 5 bytes give 3 units. The result stops at the length
    // of the text, however large Bytes is.
    int i = 0;
    for (int b = 0; b < Bytes && i < int(Text.size());) {
        char16_t C = Text[i];
        bool Pair = C >= 0xD800 && C < 0xDC00 && i + 1 < int(Text.size());
        b += C < 0x80 ? 1 : C < 0x800 ? 2 : Pair ? 4 : 3;
        i += Pair ? 2 : 1;
    }
    return i;
}

// One paragraph block with its Pango layout and the map between places and byte indices.
class TPara {
public:
    // FStarts holds the first byte of each item plus a last entry with the paragraph's total,
    // which is why loops over items stop one short of its size. FBlock and FData are references,
    // so the layout must outlive this object. FLeft and FTop already include the origin of L.
    TPara(const TKLLayoutAt& L, const TKLBlock& B)
        : FData(L.Layout->Data()),
          FBlock(B),
          FPango(KLMakeParagraphPango(FData, B.Para, L.Layout->Device())),
          FStarts(KLParagraphItemStarts(FData, B.Para, L.Layout->Device())),
          FLeft(L.X + B.Para.Left),
          FTop(L.Y + B.Top + B.Para.SpaceBefore) {
        // Pango gives one attribute entry per character and one more for the position after the
        // last. The array belongs to the Pango layout and must not be freed here.
        int N = 0;
        FAttrs = pango_layout_get_log_attrs_readonly(FPango, &N);
        FAttrCount = N;
        // Each item's end: its start and its own bytes (a line break before the next is not its).
        for (int k = 0; k + 1 < int(FStarts.size()); ++k) {
            const TCustomKLItemInfo* I = FData.GetItem(B.FirstItem + k);
            int Own = I->IsText()                    ? Utf8Bytes(FData.GetItemTextW(B.FirstItem + k), INT_MAX)
                      : I->StyleNo == klsnListMarker ? 0
                      : I->StyleNo == klsnTab        ? 1
                                                     : 3;
            // A text of 5 bytes at 0 with the next item at 6 ends at 5, leaving byte 5 to 6 to the
            // line break between them. The minimum keeps an end from passing the next item's
            // start.
            FEnds.push_back(std::min<int>(FStarts[k] + Own, FStarts[k + 1]));
        }
    }
    // The Pango layout is owned here and released once, so copying is disabled.
    ~TPara() { g_object_unref(FPango); }
    TPara(const TPara&) = delete;
    TPara& operator=(const TPara&) = delete;

    PangoLayout* Pango() const { return FPango; }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int TextBytes() const { return int(FStarts.back()); }

    int ByteOf(int ItemNo, int Offs) const {
        // The last index is size minus 2 because the final entry of FStarts is the total, not an
        // item. Item numbers outside the paragraph are clamped to its first or last item.
        int k = std::clamp(ItemNo - FBlock.FirstItem, 0, int(FStarts.size()) - 2);
        const TCustomKLItemInfo* I = FData.GetItem(FBlock.FirstItem + k);
        // Text offsets count from 1, so offset 1 is before the first character and adds no bytes.
        // Other items have just two places, 0 before and 1 after.
        if (I->IsText())
            return int(FStarts[k]) + Utf8Bytes(FData.GetItemTextW(FBlock.FirstItem + k), Offs - 1);
        return Offs > 0 ? FEnds[k] : int(FStarts[k]);
    }
    // The place of a byte index; at the border of two items the earlier text item's end wins.
    TKLDocPos PosOf(int Byte) const {
        // For texts "ab" and "cd" starting at 0 and 2, byte 2 gives the first item with offset 3,
        // not the second with offset 1. After a non-text item the border goes to the following
        // item instead, if there is one.
        TKLDocPos P{const_cast<TCustomKLData*>(&FData), FBlock.FirstItem, 0};
        int Best = -1;
        for (int k = 0; k + 1 < int(FStarts.size()); ++k) {
            int i = FBlock.FirstItem + k;
            const TCustomKLItemInfo* I = FData.GetItem(i);
            // The caret has no place in a list marker, so a byte inside one resolves to the start
            // of the first item after it.
            if (I->StyleNo == klsnListMarker) continue;
            if (Best < 0) Best = i;
            if (Byte < int(FStarts[k])) break;
            Best = i;
            if (Byte <= FEnds[k] && (I->IsText() || Byte < FEnds[k])) break;
        }
        if (Best < 0) return P;  // a paragraph of only a marker
        int k = Best - FBlock.FirstItem;
        P.ItemNo = Best;
        // The maximum covers a byte that lies before the chosen item, as happens inside a leading
        // marker; it then gives the item's first offset.
        if (FData.GetItem(Best)->IsText())
            P.Offs = 1 + Utf16Units(FData.GetItemTextW(Best), std::max(0, Byte - int(FStarts[k])));
        else
            P.Offs = Byte >= FEnds[k] ? 1 : 0;
        return P;
    }
    TKLDocPos First() const { return PosOf(0); }
    TKLDocPos Last() const { return PosOf(TextBytes()); }

    TKLDocPos Hit(int X, int Y) const {
        int Index = 0, Trailing = 0;
        // The result is ignored because Pango still supplies the nearest index for a point outside
        // the text. Trailing counts the characters to step over when the point is on the far half
        // of a cluster.
        pango_layout_xy_to_index(FPango, (X - FLeft) * PANGO_SCALE, (Y - FTop) * PANGO_SCALE, &Index,
                                 &Trailing);
        const char* Text = pango_layout_get_text(FPango);
        // Trailing counts characters, not bytes, so each step moves by a whole UTF-8 character and
        // stops at the end of the text.
        for (; Trailing > 0 && Index < TextBytes(); --Trailing)
            Index = int(g_utf8_next_char(Text + Index) - Text);
        return PosOf(Index);
    }
    TRect Caret(int Byte) const {
        PangoRectangle Strong;
        // Only the strong cursor is used, the one for text running in the paragraph's base
        // direction. Byte must be on a character boundary within the text, its end included.
        pango_layout_get_cursor_pos(FPango, Byte, &Strong, nullptr);
        int X = FLeft + Strong.x / PANGO_SCALE, Y = FTop + Strong.y / PANGO_SCALE;
        return TRect(X, Y, X + 1, Y + std::max(1, Strong.height / PANGO_SCALE));
    }
    // Character index of a byte, and the log attributes there.
    int CharOf(int Byte) const {
        // The attribute array is indexed by character, so bytes must pass through here before Scan
        // and its result through ByteOfChar afterwards.
        return int(
            g_utf8_pointer_to_offset(pango_layout_get_text(FPango), pango_layout_get_text(FPango) + Byte));
    }
    int ByteOfChar(int Char) const {
        const char* T = pango_layout_get_text(FPango);
        return int(g_utf8_offset_to_pointer(T, Char) - T);
    }
    // The next or previous character index (from Char) whose attribute Test holds; -1 when none.
    template <class F>
    int Scan(int Char, bool Forward, F Test) const {
        // The search starts at the neighbour of Char and never tests Char itself. A caller that
        // wants Char included in a backward search passes Char + 1.
        for (int c = Char + (Forward ? 1 : -1); c >= 0 && c < FAttrCount; c += Forward ? 1 : -1)
            if (Test(FAttrs[c])) return c;
        return -1;
    }
    // The extra attribute entry after the last character is not counted, so this is also the
    // character index of the paragraph's end.
    int CharCount() const { return FAttrCount - 1; }

private:
    const TCustomKLData& FData;
    const TKLBlock& FBlock;
    PangoLayout* FPango;
    std::vector<unsigned> FStarts;
    std::vector<int> FEnds;
    int FLeft, FTop;
    const PangoLogAttr* FAttrs = nullptr;
    int FAttrCount = 0;
};

// The top-left of a cell's document inside its table, from the table's top-left (as painted).
TPoint CellOrigin(const TKLTableLayout& T, int Row, int Col) {
    const TRect R = T.CellRect(Row, Col);
    const TKLDocLayout* Doc = T.Cell(Row, Col);
    const TKLTableCellData* Cell = T.Table().GetCells(Row, Col);
    int Inner = T.CellBorder();
    // Room is the height left over in the cell. A cell 60 high with border 1, padding 2 and a
    // document of 20 has 60 - 6 - 20 = 34, so centring shifts by 17 and bottom alignment by 34.
    int Room = (R.Bottom - R.Top) - 2 * (Inner + T.PaddingY()) - (Doc ? Doc->Height() : 0);
    int Shift = Cell && Cell->VAlign == 1 ? Room / 2 : Cell && Cell->VAlign == 2 ? Room : 0;
    // A document taller than its cell has negative room and is kept at the top.
    return TPoint(R.Left + Inner + T.PaddingX(), R.Top + Inner + T.PaddingY() + std::max(0, Shift));
}

int BlockOfItem(const TKLDocLayout& L, int ItemNo) {
    // Finds the first block that starts after the item and steps back one, which needs the blocks
    // in item order. With first items 0, 3 and 5, item 4 is in block 1. The result is -1 when
    // there are no blocks or the item precedes them all.
    const auto& Bs = L.Blocks();
    auto It = std::upper_bound(Bs.begin(), Bs.end(), ItemNo,
                               [](int I, const TKLBlock& B) { return I < B.FirstItem; });
    return It == Bs.begin() ? -1 : int(It - Bs.begin()) - 1;
}

int BlockAtY(const TKLDocLayout& L, int Y) {
    // A Y above the document gives the first block and one below gives the last, so the result is
    // -1 only when there are no blocks.
    const auto& Bs = L.Blocks();
    for (size_t i = 0; i < Bs.size(); ++i)
        if (Y < Bs[i].Top + Bs[i].Height) return int(i);
    return int(Bs.size()) - 1;
}

TKLDocPos BlockStart(const TKLLayoutAt& L, int b) {
    // Going through TPara skips a leading marker and gives text its offset of 1. Other blocks have
    // only the places 0 and 1.
    const TKLBlock& B = L.Layout->Blocks()[b];
    if (B.Kind == TKLBlock::bkParagraph) return TPara(L, B).First();
    return {const_cast<TCustomKLData*>(&L.Layout->Data()), B.FirstItem, 0};
}
TKLDocPos BlockEnd(const TKLLayoutAt& L, int b) {
    const TKLBlock& B = L.Layout->Blocks()[b];
    if (B.Kind == TKLBlock::bkParagraph) return TPara(L, B).Last();
    return {const_cast<TCustomKLData*>(&L.Layout->Data()), B.FirstItem, 1};
}

}  // namespace

TKLLayoutAt KLFindLayout(const TKLDocLayout& Root, const TCustomKLData& Data) {
    // Documents are matched by address, not content. The search goes depth first through table
    // cells, nested tables included, and returns a null Layout when Data is nowhere under Root.
    if (&Root.Data() == &Data) return {&Root, 0, 0};
    for (const TKLBlock& B : Root.Blocks()) {
        if (!B.Table) continue;
        const TKLTableItemInfo& Table = B.Table->Table();
        for (int r = 0; r < Table.GetRowCount(); ++r)
            for (int c = 0; c < Table.GetColCount(); ++c) {
                const TKLDocLayout* Cell = B.Table->Cell(r, c);
                // A cell without a layout of its own is passed over.
                if (!Cell) continue;
                TKLLayoutAt In = KLFindLayout(*Cell, Data);
                if (!In.Layout) continue;
                TPoint O = CellOrigin(*B.Table, r, c);
                // Each level adds its own offset as the recursion returns: a cell origin of (10,
                // 5) in a table at Top 100 adds (10, 105). The result is therefore relative to
                // Root.
                return {In.Layout, In.X + O.X, In.Y + O.Y + B.Top};
            }
    }
    return {};
}

bool KLCellAt(const TKLLayoutAt& L, int TableItemNo, int X, int Y, int& Row, int& Col) {
    int b = L.Layout ? BlockOfItem(*L.Layout, TableItemNo) : -1;
    if (b < 0) return false;
    const TKLBlock& B = L.Layout->Blocks()[b];
    if (!B.Table) return false;
    const TKLTableItemInfo& Table = B.Table->Table();
    // X and Y are in the root's coordinates, so the origin of L and the block's top are taken off
    // to reach the table's own.
    const int TX = X - L.X, TY = Y - L.Y - B.Top;
    // The nearest cell: the one holding the point, else the one nearest in each direction.
    const auto& FI = B.Table->FormattingInfo();
    if (FI.RowStarts.empty() || FI.ColStarts.empty()) return false;
    // The last start not beyond the point is its row: with starts 0, 20 and 50, TY 30 gives row 1.
    // A point above the table gives -1, which the clamp turns into 0.
    int r = int(std::upper_bound(FI.RowStarts.begin(), FI.RowStarts.end(), TY) - FI.RowStarts.begin()) - 1;
    int c = int(std::upper_bound(FI.ColStarts.begin(), FI.ColStarts.end(), TX) - FI.ColStarts.begin()) - 1;
    r = std::clamp(r, 0, Table.GetRowCount() - 1);
    c = std::clamp(c, 0, Table.GetColCount() - 1);
    int mr, mc;
    // A position covered by a merged cell is answered with the merge's main cell. Row and Col are
    // left untouched on failure, so callers must test the result first.
    if (!Table.GetMainCell(r, c, mr, mc)) return false;
    Row = mr;
    Col = mc;
    return true;
}

TKLDocPos KLHitTest(const TKLLayoutAt& L, int X, int Y, bool IntoCells) {
    TCustomKLData* Data = const_cast<TCustomKLData*>(&L.Layout->Data());
    if (L.Layout->Blocks().empty())
        return {Data, 0, Data->ItemCount() > 0 && Data->GetItem(0)->IsText() ? 1 : 0};
    // The empty case has returned already, so the block index is valid.
    int b = BlockAtY(*L.Layout, Y - L.Y);
    const TKLBlock& B = L.Layout->Blocks()[b];
    switch (B.Kind) {
        case TKLBlock::bkParagraph:
            return TPara(L, B).Hit(X, Y);
        case TKLBlock::bkTable: {
            int Row, Col;
            const int TX = X - L.X, TY = Y - L.Y - B.Top;
            // KLCellAt takes the nearest cell for any point, so without this test a click beside
            // the table would land in a cell.
            bool Inside = TX >= 0 && TX < B.Table->Width() && TY >= 0 && TY < B.Table->Height();
            if (IntoCells && Inside && KLCellAt(L, B.FirstItem, X, Y, Row, Col))
                if (const TKLDocLayout* Cell = B.Table->Cell(Row, Col)) {
                    TPoint O = CellOrigin(*B.Table, Row, Col);
                    // X and Y stay in root coordinates while the origin moves to the cell, so
                    // nested tables need no further conversion.
                    return KLHitTest(TKLLayoutAt{Cell, L.X + O.X, L.Y + B.Top + O.Y}, X, Y, true);
                }
            // Left of the middle means before the table, the rest after it.
            return {Data, B.FirstItem, TX < B.Table->Width() / 2 ? 0 : 1};
        }
        default:
            return {Data, B.FirstItem, X - L.X < L.Layout->Width() / 2 ? 0 : 1};
    }
}

TRect KLCaretRect(const TKLDocLayout& Root, const TKLDocPos& Pos) {
    if (!Pos.Data) return TRect();
    TKLLayoutAt L = KLFindLayout(Root, *Pos.Data);
    if (!L.Layout) return TRect();
    int b = BlockOfItem(*L.Layout, Pos.ItemNo);
    if (b < 0) {  // an empty document: a caret of a line's height at its top
        // This is a sixth of an inch, 16 pixels at 96 DPI.
        return TRect(L.X, L.Y, L.X + 1, L.Y + std::max(1, L.Layout->Device().DpiY() / 6));
    }
    const TKLBlock& B = L.Layout->Blocks()[b];
    if (B.Kind == TKLBlock::bkParagraph) {
        TPara P(L, B);
        return P.Caret(P.ByteOf(Pos.ItemNo, Pos.Offs));
    }
    // Beside a table or other non-paragraph block the caret is a bar as tall as the block, at its
    // left edge for offset 0 and at its right edge otherwise.
    int W = B.Table ? B.Table->Width() : L.Layout->Width();
    int X = L.X + (Pos.Offs > 0 ? W : 0);
    return TRect(X, L.Y + B.Top, X + 1, L.Y + B.Top + std::max(1, B.Height));
}

std::vector<TRect> KLSelectionRects(const TKLDocLayout& Root, const TKLDocPos& A0, const TKLDocPos& B0) {
    std::vector<TRect> Out;
    if (!A0.Data || A0.Data != B0.Data) return Out;
    TKLDocPos A = A0, B = B0;
    // The ends may come in either order; everything below relies on A being the earlier.
    if (B.ItemNo < A.ItemNo || (B.ItemNo == A.ItemNo && B.Offs < A.Offs)) std::swap(A, B);
    TKLLayoutAt L = KLFindLayout(Root, *A.Data);
    if (!L.Layout) return Out;
    // With no blocks Last is -1 and the loop does not run.
    int First = std::max(0, BlockOfItem(*L.Layout, A.ItemNo)), Last = BlockOfItem(*L.Layout, B.ItemNo);
    for (int b = First; b <= Last; ++b) {
        const TKLBlock& Bl = L.Layout->Blocks()[b];
        if (Bl.Kind != TKLBlock::bkParagraph) {
            // Such a block is selected only as a whole: a range starting at it must start at
            // offset 0, and one ending at it must reach offset 1.
            bool Selected =
                (Bl.FirstItem > A.ItemNo || A.Offs == 0) && (Bl.FirstItem < B.ItemNo || B.Offs >= 1);
            int W = Bl.Table ? Bl.Table->Width() : L.Layout->Width();
            if (Selected) Out.emplace_back(L.X, L.Y + Bl.Top, L.X + W, L.Y + Bl.Top + Bl.Height);
            continue;
        }
        TPara P(L, Bl);
        // A paragraph the range enters from above is taken from byte 0, and one it leaves below up
        // to its last byte.
        int From = A.ItemNo >= Bl.FirstItem ? P.ByteOf(A.ItemNo, A.Offs) : 0;
        int To = B.ItemNo <= Bl.LastItem ? P.ByteOf(B.ItemNo, B.Offs) : P.TextBytes();
        bool Beyond = B.ItemNo > Bl.LastItem;  // the paragraph's end is selected too
        PangoLayoutIter* It = pango_layout_get_iter(P.Pango());
        int LineNo = 0;
        do {
            PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(It);
            const TKLLineBox& Box = Bl.Para.Lines[std::min<size_t>(LineNo, Bl.Para.Lines.size() - 1)];
            int LineStart = Line->start_index, LineEnd = Line->start_index + Line->length;
            int S = std::max(From, LineStart), E = std::min(To, LineEnd);
            bool LastLine = !pango_layout_iter_at_last_line(It) ? false : true;
            // The second case has no text to highlight but still marks the paragraph end, as for
            // an empty paragraph inside the range, where S and E are both 0.
            if (S < E || (S == E && Beyond && LastLine && S >= LineStart)) {
                int* Ranges = nullptr;
                int N = 0;
                // Text of mixed direction can give several separate ranges on one line. They come
                // in Pango units from the layout's left edge, in an array the caller must free.
                pango_layout_line_get_x_ranges(Line, S, E, &Ranges, &N);
                PangoRectangle Logical;
                pango_layout_iter_get_line_extents(It, nullptr, &Logical);
                for (int k = 0; k < N; ++k) {
                    // Ranges are clipped to the line's logical extents so that the highlight does
                    // not run on to the layout's edge.
                    int X1 = P.Left() + std::max(Ranges[2 * k], Logical.x) / PANGO_SCALE;
                    int X2 = P.Left() + std::min(Ranges[2 * k + 1], Logical.x + Logical.width) / PANGO_SCALE;
                    if (X2 > X1) Out.emplace_back(X1, P.Top() + Box.Top, X2, P.Top() + Box.Top + Box.Height);
                }
                g_free(Ranges);
                if (Beyond && LastLine) {  // a mark for the selected paragraph end
                    int X = P.Left() + (Logical.x + Logical.width) / PANGO_SCALE;
                    int H = Box.Height;
                    // The mark is a third of the line's height wide, 6 pixels for a line of 18,
                    // and never under 2.
                    Out.emplace_back(X, P.Top() + Box.Top, X + std::max(2, H / 3), P.Top() + Box.Top + H);
                }
            }
            ++LineNo;
        } while (pango_layout_iter_next_line(It));
        pango_layout_iter_free(It);
    }
    return Out;
}

std::vector<TRect> KLCellRects(const TKLDocLayout& Root, const TCustomKLData& Data, int TableItemNo, int Row,
                               int Col, int RowSpan, int ColSpan) {
    std::vector<TRect> Out;
    TKLLayoutAt L = KLFindLayout(Root, Data);
    int b = L.Layout ? BlockOfItem(*L.Layout, TableItemNo) : -1;
    if (b < 0 || !L.Layout->Blocks()[b].Table) return Out;
    const TKLBlock& B = L.Layout->Blocks()[b];
    for (int r = Row; r < Row + RowSpan; ++r)
        for (int c = Col; c < Col + ColSpan; ++c)
            if (B.Table->Cell(r, c)) {
                TRect R = B.Table->CellRect(r, c);
                Out.emplace_back(L.X + R.Left, L.Y + B.Top + R.Top, L.X + R.Right, L.Y + B.Top + R.Bottom);
            }
    return Out;
}

TKLDocPos KLMove(const TKLDocLayout& Root, const TKLDocPos& From, TKLMoveUnit Unit, bool Forward,
                 int& GoalX) {
    if (!From.Data) return From;
    TKLLayoutAt L = KLFindLayout(Root, *From.Data);
    if (!L.Layout || L.Layout->Blocks().empty()) return From;
    const int Count = int(L.Layout->Blocks().size());
    // GoalX belongs to the caller and carries the wanted column through successive line moves, so
    // that crossing a short line does not lose it. Any other move clears it to -1.
    if (Unit != klmuLine) GoalX = -1;
    if (Unit == klmuDocument) return Forward ? BlockEnd(L, Count - 1) : BlockStart(L, 0);
    // A From before the first block is treated as being in it.
    int b = std::max(0, BlockOfItem(*L.Layout, From.ItemNo));
    const TKLBlock& B = L.Layout->Blocks()[b];
    if (Unit == klmuLine) {
        TRect C = KLCaretRect(Root, From);
        if (GoalX < 0) GoalX = C.Left;
        // One pixel beyond the caret is enough to reach the neighbouring line. A target above or
        // below this document goes to its start or end.
        int Y = Forward ? C.Bottom + 1 : C.Top - 1;
        if (Y < L.Y) return BlockStart(L, 0);
        if (Y >= L.Y + L.Layout->Height()) return BlockEnd(L, Count - 1);
        // Cells are not entered, so a move by lines stays in the document of From and stops before
        // or after a table.
        return KLHitTest(L, GoalX, Y, false);
    }
    if (Unit == klmuParagraph) {
        if (Forward) return b + 1 < Count ? BlockStart(L, b + 1) : BlockEnd(L, b);
        TKLDocPos Start = BlockStart(L, b);
        // The first move goes to the start of this block and the next one to the block before. The
        // comparison works because BlockStart returns the same form of place each time.
        return Start == From && b > 0 ? BlockStart(L, b - 1) : Start;
    }
    if (B.Kind != TKLBlock::bkParagraph) {  // a table or a line: before it, after it, then the neighbours
        if (Unit == klmuLineEdge) return Forward ? BlockEnd(L, b) : BlockStart(L, b);
        if (Forward) return From.Offs == 0 ? BlockEnd(L, b) : b + 1 < Count ? BlockStart(L, b + 1) : From;
        return From.Offs == 1 ? BlockStart(L, b) : b > 0 ? BlockEnd(L, b - 1) : From;
    }
    TPara P(L, B);
    const int Byte = P.ByteOf(From.ItemNo, From.Offs);
    if (Unit == klmuLineEdge) {
        int Line = 0, X = 0;
        // FALSE asks for the leading edge of the byte, so at a wrap the caret counts as being on
        // the later line.
        pango_layout_index_to_line_x(P.Pango(), Byte, FALSE, &Line, &X);
        PangoLayoutLine* LL = pango_layout_get_line_readonly(P.Pango(), Line);
        if (!Forward) return P.PosOf(LL->start_index);
        int End = LL->start_index + LL->length;
        // A wrapped line ends before the space it broke at, so that the caret stays on it.
        bool Wrapped = Line + 1 < pango_layout_get_line_count(P.Pango());
        if (Wrapped && End > LL->start_index) {
            // For "aaa bbb" wrapped after the space, the first line ends at byte 4, which is also
            // the start of the second. Stepping back one cursor position gives byte 3, before the
            // space.
            int c = P.Scan(P.CharOf(End), false, [](const PangoLogAttr& A) { return A.is_cursor_position; });
            if (c >= 0 && P.ByteOfChar(c) >= LL->start_index) End = P.ByteOfChar(c);
        }
        return P.PosOf(End);
    }
    const int Char = P.CharOf(Byte);
    // Forward stops at word ends and backward at word starts: in "one two" the stops are 3 and 7
    // going forward, then 4 and 0 going back.
    int Next = Unit == klmuWord
                   ? P.Scan(Char, Forward,
                            [&](const PangoLogAttr& A) { return Forward ? A.is_word_end : A.is_word_start; })
                   : P.Scan(Char, Forward, [](const PangoLogAttr& A) { return A.is_cursor_position; });
    if (Next >= 0 && Next <= P.CharCount()) {
        return P.PosOf(P.ByteOfChar(Next));
    }
    // Past the paragraph's edge: the neighbouring block.
    if (Forward) return Char < P.CharCount() ? P.Last() : b + 1 < Count ? BlockStart(L, b + 1) : From;
    // With no stop left but text still before the caret, as in leading spaces, a word move goes to
    // the paragraph's start before it leaves for the previous block.
    return Char > 0 ? P.First() : b > 0 ? BlockEnd(L, b - 1) : From;
}

void KLWordAt(const TKLDocLayout& Root, const TKLDocPos& Pos, TKLDocPos& Start, TKLDocPos& End) {
    // Every early return leaves both ends at Pos, an empty range.
    Start = End = Pos;
    TKLLayoutAt L = Pos.Data ? KLFindLayout(Root, *Pos.Data) : TKLLayoutAt{};
    int b = L.Layout ? BlockOfItem(*L.Layout, Pos.ItemNo) : -1;
    if (b < 0 || L.Layout->Blocks()[b].Kind != TKLBlock::bkParagraph) return;
    TPara P(L, L.Layout->Blocks()[b]);
    int Char = P.CharOf(P.ByteOf(Pos.ItemNo, Pos.Offs));
    int S = Char, E = Char;
    // Back to the word's start (or this one, when Pos is at it), on to the word's end.
    auto StartsWord = [](const PangoLogAttr& A) { return A.is_word_start; };
    auto EndsWord = [](const PangoLogAttr& A) { return A.is_word_end; };
    // Starting one further on makes Char itself the first position tested. In "one two", position
    // 5 finds the start 4 and then the end 7; position 3, just after "one", still finds 0 to 3.
    int Probe = P.Scan(Char + 1, false, StartsWord);
    if (Probe >= 0) S = Probe;
    Probe = P.Scan(S, true, EndsWord);
    if (Probe >= 0) E = Probe;
    // The word found ends before Pos, as between two spaces, so there is no word here and the
    // range stays empty.
    if (E < Char) return;
    Start = P.PosOf(P.ByteOfChar(S));
    End = P.PosOf(P.ByteOfChar(E));
}

void KLParagraphAt(const TKLDocLayout& Root, const TKLDocPos& Pos, TKLDocPos& Start, TKLDocPos& End) {
    Start = End = Pos;
    TKLLayoutAt L = Pos.Data ? KLFindLayout(Root, *Pos.Data) : TKLLayoutAt{};
    int b = L.Layout ? BlockOfItem(*L.Layout, Pos.ItemNo) : -1;
    if (b < 0) return;
    // A table or other non-paragraph block is spanned whole, from offset 0 to 1 of its item.
    Start = BlockStart(L, b);
    End = BlockEnd(L, b);
}
