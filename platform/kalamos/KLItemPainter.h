// KLItemPainter.h — painting a laid-out document through the canvas and the graphic interface: text
// lines with Pango, list markers, items that paint themselves (Paint on screen, Print on a device),
// horizontal lines, and tables with their cell colours and opacity, borders, cell documents and the
// table's drawing hooks.
#pragma once
#include <memory>

#include "KLDocLayout.h"
#include "KLPages.h"

class TCanvas;
class TKLGraphicInterface;

class TKLDocPainter {
public:
    // Paints on Canvas, whose pixels are the layout's device pixels. Printing: a print (page images
    // and printers), where items print themselves and tables are told so in BeginDraw. PageNo counts
    // from 1.
    TKLDocPainter(TCanvas& Canvas, bool Printing, int PageNo = 1);
    ~TKLDocPainter();

    // The whole layout with its top-left at (X, Y).
    void PaintLayout(const TKLDocLayout& Layout, int X, int Y);
    // One piece of a page; (X, Y) is the top-left of the page's text area.
    void PaintFragment(const TKLDocLayout& Layout, const TKLPageFragment& Fragment, int X, int Y);

private:
    TCanvas& FCanvas;
    bool FPrinting;
    int FPageNo;
    std::unique_ptr<TKLGraphicInterface> FGI;

    void PaintBlock(const TKLDocLayout& Layout, const TKLBlock& Block, int FirstLine, int LastLine,
                    int FirstRow, int LastRow, int Part, int X, int Y);
    // Lines FirstLine..LastLine; Y is where the first of them (or the space before the paragraph) starts.
    void PaintParagraph(const TKLDocLayout& Layout, const TKLParaLayout& Para, int FirstLine, int LastLine,
                        int X, int Y);
    // Rows FirstRow..LastRow as one piece whose top is at Y.
    void PaintTable(const TKLTableLayout& Table, int FirstRow, int LastRow, int X, int Y);
    // A cell's border of Width inside R, only on the visible sides (TKLCellBorderSide bits).
    void PaintCellBorder(const TRect& R, int Width, TColor Color, unsigned Sides);
    // A full-line item; Part is its piece (0 when it is not cut by a page).
    void PaintFullLine(const TKLDocLayout& Layout, const TKLBlock& Block, int Part, int X, int Y);
    void PaintItem(const TKLDocLayout& Layout, int ItemNo, const TRect& Box, int LineRight, int Part);
};
