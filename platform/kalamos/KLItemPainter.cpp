// KLItemPainter.cpp — painting of laid-out documents.
#include "KLItemPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "KLData.h"
#include "KLTable.h"
#include "KLTableLayout.h"
#include "KLTextLayout.h"
#include "graphics/KLCanvas.h"
#include "graphics/KLGraphicInterface.h"

// Draws an already measured document on a canvas, taking positions from the layout instead of
// working out line breaks or row heights itself. A whole layout and a page fragment both go
// through PaintBlock, which picks the paragraph, table or full-line painter. Table cells hold
// layouts of their own, so PaintTable calls PaintLayout again for each of them and nested tables
// follow by recursion. Text and clipping use the canvas's cairo context directly, while fills,
// borders and rules go through FGI. That context is shared by the nested calls, so each clip is
// enclosed in cairo_save and cairo_restore.
TKLDocPainter::TKLDocPainter(TCanvas& Canvas, bool Printing, int PageNo)
    : FCanvas(Canvas),
      FPrinting(Printing),
      FPageNo(PageNo),
      FGI(KLGraphicInterfaceFactory().CreateDrawingGraphicInterface()) {}

// Defined here because the header only forward-declares TKLGraphicInterface, and unique_ptr needs
// the complete type to delete it.
TKLDocPainter::~TKLDocPainter() = default;

void TKLDocPainter::PaintLayout(const TKLDocLayout& Layout, int X, int Y) {
    // Each block gets its full range of lines or rows. A block without a table gets last row -1,
    // which is an empty range.
    for (const TKLBlock& B : Layout.Blocks())
        PaintBlock(Layout, B, 0, int(B.Para.Lines.size()) - 1, 0,
                   B.Table ? B.Table->Table().GetRowCount() - 1 : -1, 0, X, Y + B.Top);
}

void TKLDocPainter::PaintFragment(const TKLDocLayout& Layout, const TKLPageFragment& F, int X, int Y) {
    const TKLBlock& B = Layout.Blocks()[F.Block];
    // A negative last line or row means "to the end of the block". For a block that has no table
    // the row stays negative and is not used.
    int LastLine = F.LastLine < 0 ? int(B.Para.Lines.size()) - 1 : F.LastLine;
    int LastRow = F.LastRow < 0 && B.Table ? B.Table->Table().GetRowCount() - 1 : F.LastRow;
    cairo_t* Cr = FCanvas.Handle();
    // Clipping can only shrink a cairo clip region, so the state saved here is the way back to the
    // full page for the next fragment. The rectangle is practically unlimited sideways and limits
    // the height alone.
    cairo_save(Cr);
    // A piece cut at the page's bottom (a line or row taller than the page) ends there.
    cairo_rectangle(Cr, -1e6, Y + F.Top, 2e6, F.Height);
    cairo_clip(Cr);
    PaintBlock(Layout, B, F.FirstLine, LastLine, F.FirstRow, LastRow, F.Part, X, Y + F.Top);
    cairo_restore(Cr);
}

void TKLDocPainter::PaintBlock(const TKLDocLayout& Layout, const TKLBlock& B, int FirstLine, int LastLine,
                               int FirstRow, int LastRow, int Part, int X, int Y) {
    switch (B.Kind) {
        case TKLBlock::bkParagraph:
            PaintParagraph(Layout, B.Para, FirstLine, LastLine, X, Y);
            break;
        case TKLBlock::bkTable:
            // A table with no rows arrives as 0..-1 and must stop here, because PaintTable indexes
            // RowStarts with both ends.
            if (LastRow >= FirstRow) PaintTable(*B.Table, FirstRow, LastRow, X, Y);
            break;
        default:
            PaintFullLine(Layout, B, Part, X, Y);
            break;
    }
}

void TKLDocPainter::PaintParagraph(const TKLDocLayout& Layout, const TKLParaLayout& P, int FirstLine,
                                   int LastLine, int X, int Y) {
    // The range is tested before it is clamped, and the empty check protects the Lines[FirstLine]
    // access below.
    if (P.Lines.empty() || FirstLine > LastLine) return;
    FirstLine = std::max(0, FirstLine);
    LastLine = std::min(LastLine, int(P.Lines.size()) - 1);
    // The top of the paragraph's text, as if the whole paragraph stood here.
    const int TextTop = (FirstLine == 0 ? Y + P.SpaceBefore : Y) - P.Lines[FirstLine].Top;
    const int Left = X + P.Left;
    cairo_t* Cr = FCanvas.Handle();
    const TCustomKLData& Data = Layout.Data();
    // The marker belongs to the first line, so a continuation piece on the next page does not
    // repeat it.
    if (FirstLine == 0 && P.MarkerItem >= 0) {
        if (PangoLayout* M = KLMakeMarkerPango(Data, P.MarkerItem, Layout.Device())) {
            // pango_cairo_show_layout places the layout's top-left at the current point.
            // Subtracting the marker's own baseline, converted from Pango units, puts it on the
            // baseline of the first line even when the fonts differ in size.
            cairo_move_to(Cr, X + P.MarkerLeft,
                          TextTop + P.Lines[0].Baseline + P.Lines[0].Top -
                              double(pango_layout_get_baseline(M)) / PANGO_SCALE);
            pango_cairo_show_layout(Cr, M);
            g_object_unref(M);
        }
    }
    PangoLayout* L = KLMakeParagraphPango(Data, P, Layout.Device());
    // The iterator moves only forward, so lines before the piece are stepped over without
    // painting, and the loop ends after LastLine.
    PangoLayoutIter* It = pango_layout_get_iter(L);
    int LineNo = 0;
    do {
        if (LineNo >= FirstLine && LineNo <= LastLine) {
            PangoRectangle Logical;
            pango_layout_iter_get_line_extents(It, nullptr, &Logical);
            const int Base = TextTop + P.Lines[std::min<size_t>(LineNo, P.Lines.size() - 1)].Top +
                             P.Lines[std::min<size_t>(LineNo, P.Lines.size() - 1)].Baseline;
            // Here the current point is the left end of the baseline, not the top-left as for a
            // whole layout. Logical.x carries the line's own offset within the column.
            cairo_move_to(Cr, Left + double(Logical.x) / PANGO_SCALE, Base);
            pango_cairo_show_layout_line(Cr, pango_layout_iter_get_line_readonly(It));
        }
        ++LineNo;
    } while (LineNo <= LastLine && pango_layout_iter_next_line(It));
    pango_layout_iter_free(It);
    g_object_unref(L);
    // Inline boxes are stored relative to the same text origin as the lines, so Left and TextTop
    // place them correctly in a continuation piece too.
    for (const TKLInlineBox& Box : P.Inlines)
        if (Box.Line >= FirstLine && Box.Line <= LastLine)
            PaintItem(Layout, Box.ItemNo,
                      TRect(Left + Box.Rect.Left, TextTop + Box.Rect.Top, Left + Box.Rect.Right,
                            TextTop + Box.Rect.Bottom),
                      Left + P.Width, 0);
}

void TKLDocPainter::PaintItem(const TKLDocLayout& Layout, int ItemNo, const TRect& Box, int LineRight,
                              int Part) {
    TCustomKLData& Data = const_cast<TCustomKLData&>(Layout.Data());
    TCustomKLItemInfo* Item = Data.GetItem(ItemNo);
    // The layout's device makes this choice, not FPrinting: a layout measured for a device uses
    // Print, and one measured for the screen uses Paint, which takes neither LineRight nor Part.
    if (const TKLScreenAndDevice* PSaD = Layout.Device().ScreenAndDevice()) {
        Item->Print(FCanvas, Box.Left, Box.Top, LineRight, FPrinting, false, false, *PSaD, Part, klcmColor,
                    &Data, ItemNo, FPageNo, false);
    } else {
        TKLDrawLineInfo Line{Box.Left, Box.Top, Box.Right - Box.Left, Box.Bottom - Box.Top};
        Item->Paint(Box.Left, Box.Top, FCanvas, 0, Line, &Data, false, false);
    }
}

void TKLDocPainter::PaintFullLine(const TKLDocLayout& Layout, const TKLBlock& B, int Part, int X, int Y) {
    const TCustomKLItemInfo* Item = Layout.Data().GetItem(B.FirstItem);
    if (const auto* Break = dynamic_cast<const TKLBreakItemInfo*>(Item)) {
        const TKLStyle* Style = Layout.Data().GetKLStyle();
        // A thin rule could round down to nothing at a low resolution, so at least one pixel is
        // kept.
        int Width = std::max(1, Style ? Layout.Device().Y(*Style, Break->Width) : Break->Width);
        TKLGraphicContext* Ctx = FGI->OpenContext(FCanvas, !FPrinting);
        FGI->SetFill(Ctx, Break->Color == clNone ? clBlack : Break->Color, 255);
        FGI->SetEdgeSmoothing(Ctx, false);
        // Centres the rule in its block: with Height 20 and Width 3 it starts at Y + 10 - 1 = Y +
        // 9 and ends at Y + 12.
        int Mid = Y + B.Height / 2 - Width / 2;
        FGI->Rectangle(Ctx, TRect(X, Mid, X + Layout.Width(), Mid + Width));
        FGI->CloseContext(Ctx, !FPrinting);
        return;
    }
    PaintItem(Layout, B.FirstItem, TRect(X, Y, X + Layout.Width(), Y + B.Height), X + Layout.Width(), Part);
}

void TKLDocPainter::PaintCellBorder(const TRect& R, int Width, TColor Color, unsigned Sides) {
    // With all four sides visible a single framed rectangle is enough; the clNone brush keeps it
    // from filling over the cell's content.
    if ((Sides & klcbAll) == klcbAll) {
        FGI->SetCanvasPen(FCanvas, Color, Width, psInsideFrame);
        FGI->SetCanvasBrush(FCanvas, clNone, 255);
        FGI->CanvasRectangle(FCanvas, R);
        return;
    }
    // Each visible side as a bar inside the cell's box, as the inside frame draws it.
    const TRect Bars[] = {{R.Left, R.Top, R.Left + Width, R.Bottom},
                          {R.Left, R.Top, R.Right, R.Top + Width},
                          {R.Right - Width, R.Top, R.Right, R.Bottom},
                          {R.Left, R.Bottom - Width, R.Right, R.Bottom}};
    const unsigned Bits[] = {klcbLeft, klcbTop, klcbRight, klcbBottom};
    for (int i = 0; i < 4; ++i)
        if (Sides & Bits[i]) FGI->FillRectOnCanvas(FCanvas, Bars[i], Color, 255);
}

void TKLDocPainter::PaintTable(const TKLTableLayout& T, int FirstRow, int LastRow, int X, int Y) {
    TKLTableItemInfo& Table = T.Table();
    const TKLTableItemFormattingInfo& FI = T.FormattingInfo();
    const int Cols = Table.GetColCount();
    const TKLScreenAndDevice* PSaD = T.Table().GetScreenAndDevice();
    // Positions: the formatting record's edges plus (X, DY); the piece's first row sits just below its
    // top border.
    const int DY = Y + T.Border() + T.SpacingY() - FI.RowStarts[FirstRow];
    // The piece closes with spacing and border again. If that same row is also the last and 30
    // high, Bottom is 250 + 30 + 2 + 1 - 147 = 136.
    const int Bottom = FI.RowStarts[LastRow] + FI.RowHeights[LastRow] + T.SpacingY() + T.Border() + DY;
    const TRect Piece(X, Y, X + T.Width(), Bottom);
    // Painting runs from back to front: table colour, then for each cell its background, hooks,
    // content and border, and last the outer border and DrawExtra. Moving a fill later would cover
    // what is already drawn.
    Table.BeginDraw(FPrinting);
    if (Table.Color != clNone) FGI->FillRectOnCanvas(FCanvas, Piece, Table.Color, 255);
    cairo_t* Cr = FCanvas.Handle();
    for (int r = FirstRow; r <= LastRow; ++r)
        for (int c = 0; c < Cols; ++c) {
            TKLTableCellData* Cell = Table.GetCells(r, c);
            const TKLDocLayout* Doc = T.Cell(r, c);
            // Grid positions without a cell or without a cell layout have nothing to paint.
            if (!Cell || !Doc) continue;
            const TRect Own = T.CellRect(r, c);
            const TRect R(Own.Left + X, Own.Top + DY, Own.Right + X, Own.Bottom + DY);
            if (Cell->Color != clNone) {
                // The override replaces only a colour the cell already has; a cell with clNone
                // falls through to the heading colour or stays unfilled.
                const TColor Back = Table.CellColorOverride != clNone ? Table.CellColorOverride : Cell->Color;
                FGI->FillRectOnCanvas(FCanvas, R, Back, GetPhysicalOpacity(Cell->Opacity));
            } else if (r < Table.HeadingRowCount && Table.HeadingColor != clNone) {
                FGI->FillRectOnCanvas(FCanvas, R, Table.HeadingColor, 255);
            }
            Table.AfterDrawCellBackground(FCanvas, R, r, c, false, FPrinting, PSaD, FI);
            Table.DrawExtraInCell(r, c, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, FCanvas);
            const int Inner = T.CellBorder();
            // Room is the height left over around the content. A cell 60 high with border 1,
            // padding 4 and content 20 has 60 - 10 - 20 = 30, so the shift is 15 for VAlign 1 and
            // 30 for VAlign 2.
            const int Room = (R.Bottom - R.Top) - 2 * (Inner + T.PaddingY()) - Doc->Height();
            const int Shift = Cell->VAlign == 1 ? Room / 2 : Cell->VAlign == 2 ? Room : 0;
            cairo_save(Cr);
            cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
            cairo_clip(Cr);
            // Content taller than its cell gives a negative shift; it is held at 0, so the top
            // stays visible and the clip cuts the bottom.
            PaintLayout(*Doc, R.Left + Inner + T.PaddingX(),
                        R.Top + Inner + T.PaddingY() + std::max(0, Shift));
            cairo_restore(Cr);
            if (Inner > 0 && Table.BorderColor != clNone)
                PaintCellBorder(R, Inner, Table.BorderColor, Cell->VisibleBorders);
        }
    if (T.Border() > 0 && Table.BorderColor != clNone) {
        FGI->SetCanvasPen(FCanvas, Table.BorderColor, T.Border(), psInsideFrame);
        FGI->SetCanvasBrush(FCanvas, clNone, 255);
        FGI->CanvasRectangle(FCanvas, Piece);
    }
    // The hook receives X and DY, the same offsets that placed the cells, rather than the top of
    // the piece.
    Table.DrawExtra(X, DY, FCanvas, FirstRow, LastRow, T.SpacingY(), T.SpacingX(), 0, 0);
}
