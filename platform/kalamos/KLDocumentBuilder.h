// KLDocumentBuilder.h — what the HTML, RTF and DOCX readers share: a document built from a stream of
// paragraphs, runs, line breaks, tabs, list markers, pictures and tables (nested ones too), with the
// styles it needs found or added in the target's style sheet. Nothing reaches the target before
// Commit; KLBuildDocument restores the style sheet when a reader fails, so a refused document
// changes nothing. Sizes are bounded (nesting, table size, number of styles).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KLData.h"

struct TKLCellAttrs {
    int ColSpan = 1;
    int RightEdge = -1;  // right edge of the cell in twips, when the grid comes from cell edges
    int VMerge = 0;      // 0 none, 1 starts a vertically merged cell, 2 continues the one above
    TColor Color = clNone;
    int VAlign = 0;  // 0 top, 1 centre, 2 bottom
};

constexpr int KLReaderMaxTableDepth = 32;
constexpr int KLReaderMaxColumns = 1000;
constexpr int KLReaderMaxCells = 2000000;
constexpr int KLReaderMaxStyles = 65536;

class TKLDocumentBuilder {
public:
    explicit TKLDocumentBuilder(TCustomKLData& Target);
    ~TKLDocumentBuilder();

    TKLStyle* Sheet() const { return FSheet; }
    // Lengths read in twips or pixels, in the sheet's units.
    int FromTwips(int Twips) const;
    int FromPixels(int Pixels) const;

    // --- paragraphs. Para applies to the paragraph started next.
    TParaInfo Para;
    void SetPageBreak() { FPageBreak = true; }
    // The list marker of the next paragraph (ListNo: an index of the sheet's list styles).
    void SetListMarker(int ListNo, int Level, int StartFrom = -1);
    void ClearListMarker() { FMarkerList = -1; }
    // Ends the open paragraph; an empty one gets an empty text item in Font. Without an open
    // paragraph, Empty true adds an empty paragraph.
    void EndParagraph(const TFontInfo& Font, bool Empty = true);
    bool ParagraphOpen() const;
    void AddText(const UnicodeString& Text, const TFontInfo& Font);
    void AddTab(const TFontInfo& Font);
    void AddLineBreak();
    // A horizontal line, a paragraph of its own.
    void AddBreak(int WidthPixels, TColor Color);
    // Picture data (PNG, JPEG, ...); shown size in twips, 0 meaning its own size. Data that is no
    // picture this library knows is left out.
    void AddPicture(std::string Data, int WidthTwips, int HeightTwips,
                    const UnicodeString& Alt = UnicodeString());

    // --- tables. Cells hold documents of their own; rows may differ in length.
    int TableDepth() const { return int(FTables.size()); }
    bool CellOpen() const;
    void BeginTable();
    void BeginRow();   // ends the open row
    void BeginCell();  // begins a row when none is open
    void EndCell(const TKLCellAttrs& Attrs = TKLCellAttrs());
    // Ends the open row (and its open cell); Attrs, when not empty, replace the cells' attributes.
    void EndRow(const std::vector<TKLCellAttrs>& Attrs = {});
    void EndTable();
    // Width of the table being built in the sheet's units (0: automatic); column widths in twips.
    void SetTableWidths(int WidthTwips, const std::vector<int>& ColumnTwips);
    void SetTableBorders(int BorderPixels, int CellBorderPixels, TColor BorderColor);

    // --- styles
    int TextStyle(const TFontInfo& Font);
    int ListStyle(const TKLListInfo& List);

    // Closes everything open and replaces the target's content with what was built.
    void Commit();

private:
    struct TLevel;
    struct TTable;
    TCustomKLData& FTarget;
    TKLStyle* FSheet;
    std::unique_ptr<TCustomKLData> FRoot;
    std::vector<std::unique_ptr<TLevel>> FLevels;  // the root, then the open cells
    std::vector<std::unique_ptr<TTable>> FTables;
    bool FPageBreak = false;
    int FMarkerList = -1, FMarkerLevel = 0, FMarkerStart = -1;
    int FCells = 0;

    TLevel& Top() const { return *FLevels.back(); }
    TCustomKLItemInfo* Add(TKLItemPtr Item, bool FullLine);
    void StartParagraph(const TFontInfo& Font);
};

// Runs Read with a builder for Target and commits what it built. When Read raises, the target's
// content and style sheet are left as they were and the error goes to the caller.
void KLBuildDocument(TCustomKLData& Target, const std::function<void(TKLDocumentBuilder&)>& Read);
