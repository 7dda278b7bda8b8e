// KLTable.h — tables: the table item and its cells, which are documents of their own.
//
// The grid keeps a slot per position. A main cell holds its cell and its spans; a position covered
// by a merged cell holds no cell, only the offset to the main cell, so that GetCells and GetMainCell
// are constant-time and inserting or deleting rows touches only the rows and merges concerned.
// Applications derive their own table and cell classes: the table's CreateCell is the cell-class
// hook, and the Assign/Do... hooks let them carry their own settings through copies and pastes.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KLData.h"
#include "graphics/KLGraphics.h"
#include "rtl/KLSharedRecord.h"

// Kinds of AfterLoadingEx.
constexpr int klalGenerated = 3;  // rows pasted by a report's generation
// Elements of a table's State.
constexpr int kltsJustInserted = 0;
constexpr int kltsSuppressReportSettings = 9;  // the applications' (report) settings are not saved
// Ids of SetIntegerProperty and SetColorProperty.
enum TKLTableIntegerPropertyId { kltipBorderWidth = 1, kltipHeadingRowCount = 2, kltipCellPadding = 3 };
// The outer border and the cell borders share one colour here: ids 1 and 3 both set BorderColor.
enum TKLTableColorPropertyId {
    kltcpColor = 0,
    kltcpBorderColor = 1,
    kltcpCellBorderColor = 3,
    kltcpHeadingColor = 5,
    kltcpCellColorOverride = 15,
};
// How borders are drawn. The painter draws every style as a flat line in the border colour; the
// style is kept for the formats that tell them apart.
enum TKLTableBorderStyle { kltbsRaised, kltbsLowered, kltbsFlat };
// The sides of a cell whose border is drawn (TKLTableCellData::VisibleBorders).
enum TKLCellBorderSide : unsigned { klcbLeft = 1, klcbTop = 2, klcbRight = 4, klcbBottom = 8, klcbAll = 15 };

class TKLTableItemInfo;
class TStream;
class TCustomKalamosEdit;
class TCanvas;

// A table's measurements at its last formatting, in device pixels: the four edge lists and, per main
// cell, the size of its content (row-major, RowCount x ColCount; 0 x 0 where a merged cell covers the
// position): its box, over its spans and the spacing between them, less the cell border and the
// padding on both sides. Derived tables answer a derived record from GetFormattingInfoClass to keep
// more.
class TKLTableItemFormattingInfo {
public:
    virtual ~TKLTableItemFormattingInfo() = default;
    std::vector<int> ColWidths, RowHeights;  // a cell's box: the column width, the row height
    std::vector<int> ColStarts, RowStarts;   // left and top edges, from the table's own top-left
    struct TCellSize {
        int Width = 0, Height = 0;
    };
    std::vector<TCellSize> Cells;  // empty: no per-cell records (the cells' own sizes hold)
    int ColCount = 0;
    const TCellSize* CellSize(int Row, int Col) const {
        size_t I = size_t(Row) * ColCount + Col;
        return Row >= 0 && Col >= 0 && Col < ColCount && I < Cells.size() ? &Cells[I] : nullptr;
    }
};

// One piece of a table on one page: the rows it shows in order, the top of each of them from the
// piece's top and, last, its bottom (so Pos has one entry more than Rows), and per column a mark 1
// where the first row's cell continues one cut on the page before (empty when no cell is cut).
struct TKLTablePagePart {
    std::vector<int> Rows;
    std::vector<int> Pos;
    std::vector<int> FirstRowColMarks;
};

// A picture a table shows behind (or, where a format cannot, before) a cell's content in the document
// formats: PNG data, its size in pixels at 96 per inch and its placement in the cell (0 left or top,
// 1 centre, 2 right or bottom).
struct TKLCellPicture {
    std::string Png;
    int Width = 0, Height = 0;
    int HAlign = 1, VAlign = 1;
};

// The cell's attributes are published properties (derived cells publish theirs): the native format
// stores them through component streaming, and the undoable setters reach them by name.
class TKLTableCellData : public TCustomKLData {
    KL_DECLARE_CLASS(TKLTableCellData, TCustomKLData)

    // The data members stand widest first, with VisibleBorders, a byte, last: a derived cell's small
    // members then fill the bytes after it (a generated report cell takes 80 bytes, not 88).
    friend class TKLTableItemInfo;
    // The attributes few cells have; copies of a cell share them until one changes. The sizes live
    // here too: a generated cell takes its template's, so they cost no bytes in each cell.
    struct TExtras {
        UnicodeString Hint;
        std::string BackgroundImage, BackgroundImageExt;
        int BestWidth = 0, BestHeight = 0;
    };
    TKLTableItemInfo* FTable;
    TKLSharedRecord<TExtras> FExtras;
    int FRowSpan = 1, FColSpan = 1;

public:
    explicit TKLTableCellData(TKLTableItemInfo* Table);
    ~TKLTableCellData() override;

    int RowSpan() const { return FRowSpan; }
    int ColSpan() const { return FColSpan; }
    TColor Color = clNone;
    TKLOpacity Opacity = 100000;
    int VAlign = 0;
    uint8_t VisibleBorders = klcbAll;  // TKLCellBorderSide bits

    // The width the cell's content asks where its column has none, and the least height of its box
    // (0: none).
    int GetBestWidth() const { return FExtras.Read(&TExtras::BestWidth); }
    void SetBestWidth(int Value) { FExtras.Write(&TExtras::BestWidth, Value); }
    int GetBestHeight() const { return FExtras.Read(&TExtras::BestHeight); }
    void SetBestHeight(int Value) { FExtras.Write(&TExtras::BestHeight, Value); }
    // The cell's text attribute for applications.
    const UnicodeString& GetHint() const { return FExtras.Read(&TExtras::Hint); }
    void SetHint(const UnicodeString& Value) { FExtras.Write(&TExtras::Hint, Value); }
    // The cell's own background picture (the file bytes and their extension), empty for none.
    const std::string& GetBackgroundImage() const { return FExtras.Read(&TExtras::BackgroundImage); }
    const std::string& GetBackgroundImageExt() const { return FExtras.Read(&TExtras::BackgroundImageExt); }
    void SetBackgroundImage(const std::string& Data, const std::string& Ext) {
        FExtras.Write(&TExtras::BackgroundImage, Data);
        FExtras.Write(&TExtras::BackgroundImageExt, Ext);
    }

    void SetColor(TColor Value) { Color = Value; }
    void SetOpacity(TKLOpacity Value) { Opacity = Value; }
    TKLTableItemInfo* GetTable() const { return FTable; }

    TKLStyle* GetKLStyle() const override;
    TCustomKalamos* GetParentControl() const override;
    TCustomKLData* GetRootData() override;
    TCustomKLData* GetSourceKLData() override { return this; }
    void Changed() override;

    // Copies the attributes (not the content) of Source; subclasses add theirs.
    virtual void AssignAttributesFrom(const TKLTableCellData& Source, bool IncludeSize, int DivColSpan,
                                      int DivRowSpan);
    // Resets the attributes to those of a new cell.
    virtual void ResetProperties();
    // Replaces the content with deep copies of Source's items.
    void AssignContent(const TKLTableCellData& Source);

    // Properties by name, for the undoable setters. False: no such property.
    virtual bool GetStrProperty(const std::string& Name, UnicodeString& Value) const;
    virtual bool SetStrProperty(const std::string& Name, const UnicodeString& Value);
    virtual bool GetIntProperty(const std::string& Name, int& Value) const;
    virtual bool SetIntProperty(const std::string& Name, int Value);

    // Native format: the cell's attributes as "name=value" lines (the published properties as one
    // component stream), and one line back (false: unknown name).
    virtual void SaveKLFProperties(TKLFExtraLines& Lines) const;
    virtual bool SetKLFProperty(const std::string& Name, const std::string& Value);
};

using TKLCellPtr = std::unique_ptr<TKLTableCellData>;

// One position of a table's grid in one word: the cell it owns or, where a merged cell covers the
// position, the offsets back to that cell's main position. A covered word has its low bit set, which a
// cell's address never has; the row offset fills the high 32 bits and the column offset bits 1-31, so
// every offset an int can hold fits and no merge is too large to record. A new slot is vacant (no
// cell, not covered) until the table fills it.
class TKLTableSlot {
public:
    TKLTableSlot() = default;
    TKLTableSlot(TKLTableSlot&& Other) noexcept : FWord(std::exchange(Other.FWord, 0)) {}
    TKLTableSlot& operator=(TKLTableSlot&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FWord = std::exchange(Other.FWord, 0);
        }
        return *this;
    }
    ~TKLTableSlot() { Reset(); }

    // The cell owned here; null where covered or vacant.
    TKLTableCellData* Cell() const {
        return IsCovered() ? nullptr : reinterpret_cast<TKLTableCellData*>(FWord);
    }
    bool IsCovered() const { return FWord & 1; }
    // Rows up and columns left to the main cell; 0 where the slot is not covered.
    int MainDR() const { return IsCovered() ? int(FWord >> 32) : 0; }
    int MainDC() const { return IsCovered() ? int((FWord >> 1) & 0x7FFFFFFF) : 0; }
    // Owns Cell from now on (null: vacant), freeing the cell held before.
    void Reset(TKLCellPtr Cell = nullptr) {
        delete this->Cell();
        FWord = reinterpret_cast<std::uintptr_t>(Cell.release());
    }
    // Hands the cell over to the caller, leaving the slot vacant; null where covered.
    TKLCellPtr Take() {
        TKLCellPtr Cell(this->Cell());
        FWord = 0;
        return Cell;
    }
    // Covered by the main cell DR rows up and DC columns left (both >= 0, not both 0); frees the cell.
    void Cover(int DR, int DC) {
        Reset();
        FWord = std::uintptr_t(unsigned(DR)) << 32 | std::uintptr_t(unsigned(DC)) << 1 | 1;
    }

private:
    static_assert(sizeof(std::uintptr_t) == 8 && alignof(TKLTableCellData) >= 2);
    std::uintptr_t FWord = 0;
};
static_assert(sizeof(TKLTableSlot) == 8);

// A block of cells in the native format, read once by ReadBlock so that it can be pasted many times
// (PasteBlock) without being read again. It belongs to the table that read it.
class TKLTableBlock {
public:
    int RowCount() const { return FRowCount; }
    int ColCount() const { return FColCount; }

private:
    friend class TKLTableItemInfo;
    int FRowCount = 0, FColCount = 0;
    std::vector<int> FHeights;
    std::vector<TKLCellPtr> FCells;  // RowCount x ColCount, null where covered
};

// The table's settings are published properties, stored like the cells' (derived tables add theirs,
// and keys of their own through DefineProperties).
class TKLTableItemInfo : public TKLOwnedItemInfo {
    KL_DECLARE_CLASS(TKLTableItemInfo, TCustomKLItemInfo)
public:
    // A plain table of Rows x Cols empty cells, for the document data Data.
    TKLTableItemInfo(int Rows, int Cols, TCustomKLData* Data);
    ~TKLTableItemInfo() override;

    // --- size and cells
    int GetRowCount() const { return FRows.Count(); }
    int GetColCount() const { return FRows.Width(); }
    // The cell at a main position; null where a merged cell covers it or outside the table.
    TKLTableCellData* GetCells(int Row, int Col) const;
    // The cell covering (Row, Col) and its main position; null outside the table.
    TKLTableCellData* GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const;
    // The position of a cell of this table; false when it is not here.
    bool GetCellPosition(const TKLTableCellData* Cell, int& Row, int& Col) const;
    int GetMyItemNo() const;

    // --- structure
    // In the structure and block operations below, Flag, Flag1 and Flag2 are unused: they are kept for
    // the signatures callers know.
    // Count empty rows before Index (Index = row count appends). A merged cell covering both
    // Index - 1 and Index grows. CopyIndex >= 0: the new rows take that row's height and cell attributes.
    void InsertRows(int Index, int Count, int CopyIndex = -1, bool Flag = false);
    // A merged cell losing its main row keeps its content in its first remaining row.
    void DeleteRows(int Index, int Count, bool Flag1 = false, bool Flag2 = false);
    // As InsertRows, column-wise; CopyIndex >= 0: the new columns take that column's width only.
    void InsertCols(int Index, int Count, int CopyIndex = -1, bool Flag = false);
    void DeleteCols(int Index, int Count, bool Flag1 = false, bool Flag2 = false);
    // Merges the rectangle; a merged cell sticking out of it extends the rectangle. With
    // AppendContent, the non-empty content of absorbed cells is appended to the main cell.
    // Answers false when the rectangle is outside the table.
    bool MergeCells(int TopRow, int LeftCol, int ColSpan, int RowSpan, bool AppendContent = true);
    // Splits a merged cell into single cells (the covered ones new and empty).
    void UnmergeCell(int Row, int Col);
    bool CanSplitAboveRow(int Row, int FirstCol = 0, int LastCol = -1) const;
    bool CanSplitBelowRow(int Row, int FirstCol = 0, int LastCol = -1) const;
    bool CanSplitToTheLeftFromCol(int Col, int FirstRow = 0, int LastRow = -1) const;
    bool CanSplitToTheRightFromCol(int Col, int FirstRow = 0, int LastRow = -1) const;

    // --- blocks of cells (native format)
    std::string SaveRectangleToString(int TopRow, int LeftCol, int RowCount, int ColCount) const;
    std::string SaveRowsToString(int Row, int RowCount) const;
    void SaveRectangleToStream(TStream& Stream, int TopRow, int LeftCol, int RowCount, int ColCount,
                               bool Flag1 = false, bool Flag2 = true) const;
    void SaveRowsToStream(TStream& Stream, int Row, int RowCount, bool Flag = true) const;
    // Pastes a saved block with its top-left cell at (Row, Col): merges inside (or reaching into) the
    // target rectangle are dissolved, every target cell takes the block cell's content and attributes,
    // and the block's merges are made again. WithRowAttributes: rows take the block's heights.
    // Raises EKalamosError (changing nothing) when the block is malformed or does not fit.
    void LoadFromStringEx(std::string_view Block, int Row, int Col, bool WithRowAttributes);
    void LoadFromStreamEx(TStream& Stream, int Row, int Col, bool Flag);
    // LoadFromStringEx in two steps: the block read (raising EKalamosError when it is malformed), then
    // pasted as often as needed, each paste the same as LoadFromStringEx of the block's text.
    std::unique_ptr<TKLTableBlock> ReadBlock(std::string_view Block) const;
    void PasteBlock(const TKLTableBlock& Block, int Row, int Col, bool WithRowAttributes);
    // The block ReadBlock makes of SaveRectangleToString's text, copied in memory: the cells as a paste
    // takes them (attributes, content, spans clipped to the rectangle). Raises as the save does.
    std::unique_ptr<TKLTableBlock> CopyBlock(int TopRow, int LeftCol, int RowCount, int ColCount) const;
    // Told after RowCount rows from Row were pasted, as Kind says (klalGenerated: by a report's
    // generation); tables that keep something per row override it. The table itself does nothing.
    virtual void AfterLoadingEx(int Kind, int Row, int RowCount);

    // --- undoable cell settings: through the editor that holds the table's document (one undo step),
    // or directly when the document is not an editor's. ItemNo: the table's item number, -1 for this
    // table. False when the cell or the property does not exist, or the editor refuses the change.
    bool SetCellStrProperty(int ItemNo, const std::string& PropName, const UnicodeString& Value, int Row,
                            int Col);
    bool SetCellIntProperty(int ItemNo, const std::string& PropName, int Value, int Row, int Col,
                            bool Flag1 = false, bool Flag2 = false);  // the flags are unused
    // The editor whose document holds the table, or null.
    TCustomKalamosEdit* GetEditor() const;

    // --- the table as one native record (the item with its cells and their content)
    void SaveToStream(TStream& Stream) const;
    // Replaces this table's cells and settings with a saved table's (of any table class). False,
    // changing nothing, when the stream holds no sound table record.
    bool LoadFromStream(TStream& Stream);
    virtual void BeforeLoading(int Kind) { (void)Kind; }
    virtual void AfterLoading(int Kind) { (void)Kind; }

    // --- cell selection and the cell being edited (-1: none)
    void Select(int Row, int Col, int RowOffs, int ColOffs);
    void Deselect();
    // The selected rectangle; false when no cell is selected. Normalized: top-left first, and
    // widened to whole merged cells. IncludeEdited: the edited cell counts as selected.
    bool GetSelectionBounds(int& StartRow, int& StartCol, int& RowOffs, int& ColOffs) const;
    bool GetNormalizedSelectionBounds(bool IncludeEdited, int& TopRow, int& LeftCol, int& ColSpan,
                                      int& RowSpan) const;
    void EditCell(int Row, int Col);
    TKLTableCellData* GetEditedCell(int& Row, int& Col) const;
    void SetBestWidth(int Value) { BestWidth = Value; }

    // --- table settings
    int BorderWidth = 1, CellBorderWidth = 1;
    int CellPadding = 2, CellHSpacing = 0, CellVSpacing = 0;
    TColor Color = clNone, BorderColor = clBlack;
    // The background of heading-row cells that have no colour of their own; clNone: none.
    TColor HeadingColor = clNone;
    // Not clNone: drawn in place of every cell's own background colour (a preview without them).
    TColor CellColorOverride = clNone;
    TKLTableBorderStyle BorderStyle = kltbsFlat, CellBorderStyle = kltbsFlat;
    int BestWidth = 0;
    int HeadingRowCount = 0;
    std::vector<int> ColWidths;   // best widths, 0 = automatic
    std::vector<int> RowHeights;  // heights, 0 = automatic (parallel to the rows)
    std::bitset<16> State;        // elements: kltsJustInserted, kltsSuppressReportSettings
    // A setting by its id (TKLTableIntegerPropertyId, TKLTableColorPropertyId); false for another id.
    bool SetIntegerProperty(int Id, int Value);
    bool SetColorProperty(int Id, TColor Value);

    // --- item
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    bool GetBoolValue(TKLItemBoolProperty Prop) const override;
    void GetSubDocuments(std::vector<TCustomKLData*>& Docs) const override;
    UnicodeString GetAsText() const override;
    void SaveKLFPayload(std::vector<std::string>& Lines) const override;
    void LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext& Context) override;

    // --- hooks for derived tables
    // A new cell of the table's class.
    virtual TKLCellPtr CreateCell();
    // Copies the table settings of Source (not the cells); derived tables add theirs.
    virtual void AssignProperties(const TKLTableItemInfo& Source);
    // Copies a cell's attributes in a paste or copy.
    virtual void DoAssignCellAttributes(int ItemNo, int Row, int Col, const TKLTableCellData& Source,
                                        bool IncludeSize, int DivColSpan, int DivRowSpan);
    // The table's own settings as "name=value" lines, and back (false: unknown name).
    virtual void SaveKLFTableProperties(TKLFExtraLines& Lines) const;
    virtual bool SetKLFTableProperty(const std::string& Name, const std::string& Value);
    void ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) override;
    // A second background image of a cell in HTML (after the cell's own): CSS image and position.
    virtual bool GetSecondCellBackgroundImage(int Row, int Col, TKLHTMLSavingData& SavingData,
                                              std::string& ImageCSS, std::string& PositionCSS) const {
        (void)Row, (void)Col, (void)SavingData, (void)ImageCSS, (void)PositionCSS;
        return false;
    }
    // A picture behind a cell's content in RTF and DOCX; false for none.
    virtual bool GetCellBackgroundPicture(int Row, int Col, TKLCellPicture& Picture) const {
        (void)Row, (void)Col, (void)Picture;
        return false;
    }
    // Called after a change of structure or settings.
    virtual void Changed();

    // --- formatting and painting hooks. The layout calls them in this order: GetFormattingInfoClass,
    // AfterFormatting when the table has been measured, AfterPageSplitting once it has been cut into
    // pages; for every drawing of the table (or of its piece on a page) BeginDraw, then per cell its
    // background, AfterDrawCellBackground, DrawExtraInCell, its content and border, and last
    // DrawExtra. Each hook is called once per cell and drawing; the cell's own background hooks are
    // not called by the painter (a table that has them calls them from AfterDrawCellBackground).
    // A new, empty formatting record of the table's class.
    virtual std::unique_ptr<TKLTableItemFormattingInfo> GetFormattingInfoClass() const {
        return std::make_unique<TKLTableItemFormattingInfo>();
    }
    virtual void AfterFormatting(TKLTableItemFormattingInfo& FormattingInfo) { (void)FormattingInfo; }
    virtual void AfterPageSplitting(TKLTableItemFormattingInfo& FormattingInfo,
                                    const std::vector<TKLTablePagePart>& PageParts,
                                    const TKLScreenAndDevice* ScreenAndDevice) {
        (void)FormattingInfo, (void)PageParts, (void)ScreenAndDevice;
    }
    // Flag true: the drawing is a print, in which no design aid is shown.
    virtual void BeginDraw(bool Flag) { (void)Flag; }
    // After the cell's colour was painted into Rect (its box). Flag1 is false; Flag2 tells a print.
    virtual void AfterDrawCellBackground(TCanvas& Canvas, const TRect& Rect, int Row, int Col, bool Flag1,
                                         bool Flag2, const TKLScreenAndDevice* ScreenAndDevice,
                                         const TKLTableItemFormattingInfo& FormattingInfo) {
        (void)Canvas, (void)Rect, (void)Row, (void)Col, (void)Flag1, (void)Flag2, (void)ScreenAndDevice,
            (void)FormattingInfo;
    }
    virtual void DrawExtraInCell(int Row, int Col, int Left, int Top, int Width, int Height,
                                 TCanvas& Canvas) {
        (void)Row, (void)Col, (void)Left, (void)Top, (void)Width, (void)Height, (void)Canvas;
    }
    // After the drawn rows (FirstDrawnRow..LastDrawnRow); the formatting record's edges plus (X, Y) are
    // the positions on Canvas. RowGap and ColGap are the spacing between cells; the extras are 0.
    virtual void DrawExtra(int X, int Y, TCanvas& Canvas, int FirstDrawnRow, int LastDrawnRow, int RowGap,
                           int ColGap, int RowExtra, int ColExtra) {
        (void)X, (void)Y, (void)Canvas, (void)FirstDrawnRow, (void)LastDrawnRow, (void)RowGap, (void)ColGap,
            (void)RowExtra, (void)ColExtra;
    }
    // The record of the last formatting (null before the first), its device and resolution.
    TKLTableItemFormattingInfo* GetFormattingInfo() const { return FFormattingInfo.get(); }
    const TKLScreenAndDevice* GetScreenAndDevice() const { return FHasDevice ? &FScreenAndDevice : nullptr; }
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    // Kept by the layout: the record and the resolution it was made at (PSaD null: the screen).
    void SetFormatting(std::unique_ptr<TKLTableItemFormattingInfo> Info, const TKLScreenAndDevice* PSaD,
                       int PixelsPerInch);

protected:
    // For derived tables: an empty table of another style number; the derived constructor then
    // calls SetSize, so that CreateCell makes cells of its class. The bool only tells this
    // constructor from the public ones; its value is not read.
    TKLTableItemInfo(int AStyleNo, TCustomKLData* Data, bool);
    void SetSize(int Rows, int Cols);
    // Copies cells and settings of Source into this table (same size as Source afterwards).
    void AssignTable(const TKLTableItemInfo& Source);

private:
    using TSlot = TKLTableSlot;
    // The grid: rows of slots, one a column. The rows are allocated bare rather than by new[], which
    // would keep each row's length in front of it: all rows have the table's width, kept here once.
    class TRows {
        struct TFree {
            int Width;
            void operator()(TSlot* Row) const;
        };

    public:
        // A row that is not in the grid yet, freed with its width unless the grid takes it.
        using TRow = std::unique_ptr<TSlot[], TFree>;
        TRows() = default;
        TRows(const TRows&) = delete;
        TRows& operator=(const TRows&) = delete;
        ~TRows() { Reset(0); }
        int Count() const { return int(FRows.size()); }
        int Width() const { return FWidth; }
        TSlot* operator[](int Row) const { return FRows[Row]; }
        // No rows; Width slots a row from now on.
        void Reset(int Width);
        // A row of vacant slots of the grid's width.
        TRow VacantRow() const;
        // Takes the rows over, the first of them at Index.
        void Insert(int Index, std::vector<TRow>& Rows);
        void Append(TRow Row);
        void Erase(int Index, int Count);
        // Count vacant slots inserted at Index in every row (Count > 0), or -Count slots removed from
        // Index (Count < 0).
        void Splice(int Index, int Count);

    private:
        std::vector<TSlot*> FRows;  // owned, FWidth slots each
        int FWidth = 0;
    };
    using TRow = TRows::TRow;
    TRows FRows;
    int FSelRow = -1, FSelCol = -1, FSelRowOffs = 0, FSelColOffs = 0;
    int FEditRow = -1, FEditCol = -1;
    std::unique_ptr<TKLTableItemFormattingInfo> FFormattingInfo;
    TKLScreenAndDevice FScreenAndDevice;
    bool FHasDevice = false;
    int FPixelsPerInch = 96;

    struct TMerge {
        int Row, Col, RowSpan, ColSpan;
    };
    TSlot& SlotAt(int Row, int Col) const { return FRows[Row][Col]; }
    TKLCellPtr NewCell();
    TRow NewRow(int CopyRow);
    // Marks the region of the main cell at (Row, Col) with its spans, from (FromRow, FromCol) on.
    void StampMerge(int Row, int Col, int FromRow, int FromCol);
    // Rows (ByCols false) or columns (true): the shared logic of insertion and deletion.
    void InsertLines(bool ByCols, int Index, int Count, int CopyIndex);
    void DeleteLines(bool ByCols, int Index, int Count);
    void CheckRange(bool ByCols, int Index, int Count, bool Insert) const;
    void SaveCellRecords(std::vector<std::string>& Lines, int TopRow, int LeftCol, int RowCount,
                         int ColCount) const;
    // Reads cell records into a grid of RowCount x ColCount (null where covered), checking the merges.
    void ReadCellRecords(const TKLFLines& Lines, size_t& Pos, int RowCount, int ColCount,
                         TKLFReadContext& Context, std::vector<TKLCellPtr>& Cells) const;
};
