// KLEditGeometry.h — the editing geometry of a laid-out document, without any window: which place a
// point hits (down into table cells), where the caret of a place is drawn, the rectangles of a
// selection, and caret moves by character (grapheme), word, line, paragraph and document.
//
// A place (TKLDocPos) is a document data (the laid-out document's own or a cell's under it), an item
// and an offset counted as the editor counts them: 1-based in text items (length + 1 is the end), 0
// before and 1 after other items. Coordinates are the root layout's device pixels.
#pragma once
#include <vector>

#include "graphics/KLGraphics.h"
#include "kalamos/KLDocLayout.h"

class TCustomKLData;

struct TKLDocPos {
    TCustomKLData* Data = nullptr;
    int ItemNo = 0;
    int Offs = 0;
    bool operator==(const TKLDocPos&) const = default;
};

// The layout of a document data found inside a root layout, with its top-left in root coordinates;
// Layout is null when the data is not laid out there.
struct TKLLayoutAt {
    const TKLDocLayout* Layout = nullptr;
    int X = 0, Y = 0;
};
TKLLayoutAt KLFindLayout(const TKLDocLayout& Root, const TCustomKLData& Data);

// The place nearest to (X, Y) in L's data; IntoCells: a point on a table cell gives a place in that
// cell's document (recursively), else the table item itself.
TKLDocPos KLHitTest(const TKLLayoutAt& L, int X, int Y, bool IntoCells = true);
inline TKLDocPos KLHitTest(const TKLDocLayout& Root, int X, int Y) {
    return KLHitTest(TKLLayoutAt{&Root, 0, 0}, X, Y);
}
// The table cell at (X, Y) of the table that is item TableItemNo of L's data; false off its cells.
bool KLCellAt(const TKLLayoutAt& L, int TableItemNo, int X, int Y, int& Row, int& Col);

// The caret's rectangle (one pixel wide) of Pos; empty when Pos is not laid out in Root.
TRect KLCaretRect(const TKLDocLayout& Root, const TKLDocPos& Pos);
// The rectangles covering the selection from A to B (one data, either order).
std::vector<TRect> KLSelectionRects(const TKLDocLayout& Root, const TKLDocPos& A, const TKLDocPos& B);
// The rectangles of the cells Row..Row+RowSpan-1, Col..Col+ColSpan-1 of the table TableItemNo in Data.
std::vector<TRect> KLCellRects(const TKLDocLayout& Root, const TCustomKLData& Data, int TableItemNo, int Row,
                               int Col, int RowSpan, int ColSpan);

enum TKLMoveUnit { klmuChar, klmuWord, klmuLineEdge, klmuLine, klmuParagraph, klmuDocument };
// Where the caret goes from From by one Unit, forward or back, in From's data. Moves by line keep
// GoalX, the x the caret aims at (set it to -1 before the first of a series).
TKLDocPos KLMove(const TKLDocLayout& Root, const TKLDocPos& From, TKLMoveUnit Unit, bool Forward, int& GoalX);
// The word around Pos (start and end); both Pos when there is none.
void KLWordAt(const TKLDocLayout& Root, const TKLDocPos& Pos, TKLDocPos& Start, TKLDocPos& End);
// The first and last places of the paragraph holding Pos.
void KLParagraphAt(const TKLDocLayout& Root, const TKLDocPos& Pos, TKLDocPos& Start, TKLDocPos& End);
