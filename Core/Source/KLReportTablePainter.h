// KLReportTablePainter.h — how a report table formats, paints and exports what it adds to a plain
// table: the sizes of its cell visualizers after formatting and page splitting, the template highlights
// (cross-tab header, rule bands, cells with data queries, frames around the selected ones) and the
// visualizers as pictures for the document formats. The table's hooks call these.
#pragma once
#include <memory>
#include <vector>

#include "KLReportTable.h"

class TBitmap;

// Opacity of every template highlight fill, on the 0..100000 scale.
constexpr TKLOpacity KLRHighlightOpacity = 20000;
// Highlight blocks are shrunk by this many device pixels on every side.
constexpr int KLRHighlightInset = 2;

// Sets FI.VizualizerSizes: per visualizer the smallest content size (plus the cell padding on both
// sides) of the cells that use it; MaxInt for one no cell uses. Without visualizers the sizes are cleared.
void KLRSizeVisualizers(const TKLReportTableItemInfo& Table, TKLReportTableItemFormattingInfo& FI);
// Lowers the heights in FI.VizualizerSizes to the pieces of the cells that the page parts cut (never
// below 0).
void KLRLowerVisualizerHeights(const TKLReportTableItemInfo& Table, TKLReportTableItemFormattingInfo& FI,
                               const std::vector<TKLTablePagePart>& PageParts,
                               const TKLScreenAndDevice* ScreenAndDevice);

// The highlights of the cross-tab header and of the rule bands over the drawn rows (see DrawExtra).
void KLRPaintTableHighlights(const TKLReportTableItemInfo& Table, TCanvas& Canvas, int X, int Y,
                             int FirstDrawnRow, int LastDrawnRow, int RowGap, int ColGap, int RowExtra,
                             int ColExtra);

// The visualizer picture of a cell for an export: drawn at 96 pixels per inch at the size the table's
// formatting gave the visualizer (the table is formatted for the export's page width when it has not been
// formatted yet). Null, with Visualizer null, when the cell has no visualizer or the picture is empty.
std::unique_ptr<TBitmap> KLRMakeCellVisualizerPicture(const TKLReportTableItemInfo& Table, int Row, int Col,
                                                      const TKLReportCustomValueVisualizer*& Visualizer);
