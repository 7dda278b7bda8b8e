// KLTable.cpp — the grid, its merges, row and column operations, and blocks of cells.
#include "KLTable.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "KLEdit.h"
#include "KLFCommon.h"
#include "KLFProperties.h"
#include "KLFReader.h"
#include "KLFWriter.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStreams.h"

namespace {
// Keeps a table's cell count within what a document can sensibly hold.
constexpr int64_t KLMaxTableCells = int64_t(1) << 28;
}  // namespace

// ---------------------------------------------------------------------------------------------- cell

// Tables hold millions of cells: what few cells set, or copies take from one template, stays in the
// shared record.
static_assert(sizeof(TKLTableCellData) <= 72, "a table cell outgrew 72 bytes");

// The base gets nullptr, and style, control and root are looked up through FTable at the time of
// the call. FTable may be null: SaveCellRecords builds such a detached cell to write an empty
// body.
TKLTableCellData::TKLTableCellData(TKLTableItemInfo* Table) : TCustomKLData(nullptr), FTable(Table) {}
TKLTableCellData::~TKLTableCellData() = default;

// Goes from the table to the document that owns it. The result is null when the cell has no table
// or the table has no owner, so callers must allow for that.
TKLStyle* TKLTableCellData::GetKLStyle() const {
    TCustomKLData* D = FTable ? FTable->GetOwnerData() : nullptr;
    return D ? D->GetKLStyle() : nullptr;
}
TCustomKalamos* TKLTableCellData::GetParentControl() const {
    TCustomKLData* D = FTable ? FTable->GetOwnerData() : nullptr;
    return D ? D->GetParentControl() : nullptr;
}
// A cell whose table has no owner document counts as its own root, so this returns non-null in
// that case too.
TCustomKLData* TKLTableCellData::GetRootData() {
    TCustomKLData* D = FTable ? FTable->GetOwnerData() : nullptr;
    return D ? D->GetRootData() : this;
}
// Passes the notice up to the table, which hands it on to its owner document.
void TKLTableCellData::Changed() {
    if (FTable) FTable->Changed();
}

// Copies appearance but not spans or items; callers set FRowSpan and FColSpan themselves and copy
// items separately. The two unnamed numbers are not read here.
void TKLTableCellData::AssignAttributesFrom(const TKLTableCellData& Source, bool IncludeSize, int, int) {
    Color = Source.Color;
    Opacity = Source.Opacity;
    VAlign = Source.VAlign;
    VisibleBorders = Source.VisibleBorders;
    // Read before FExtras is overwritten on the next line, because the assignment brings in the
    // source's sizes along with the rest of the record.
    const int Width = GetBestWidth(), Height = GetBestHeight();
    FExtras = Source.FExtras;
    if (!IncludeSize) {  // the cell keeps its sizes: its own record only where they differ
        SetBestWidth(Width);
        SetBestHeight(Height);
    }
}

// These values repeat the Default() values registered below, so a change to one has to be made in
// the other. Spans and items stay as they are, which lets PasteBlock reset a cell before giving it
// new attributes.
void TKLTableCellData::ResetProperties() {
    Color = clNone;
    Opacity = 100000;
    VAlign = 0;
    VisibleBorders = klcbAll;
    FExtras.Reset();
}

void TKLTableCellData::AssignContent(const TKLTableCellData& Source) {
    // Without this test, assigning a cell to itself would clear the items it is about to copy.
    if (&Source == this) return;
    Clear();
    // The items are copied with this cell as their owner, so Source keeps its own items and the
    // two cells can be edited apart.
    for (int i = 0; i < Source.ItemCount(); ++i) InsertItemAt(i, Source.GetItem(i)->CreateCopy(this));
}

// Registers the properties that can be reached by name. Spans and the background image are not in
// this list: SaveCellRecords writes the spans in the cell header, and SaveKLFProperties writes the
// image on lines of its own.
KL_IMPLEMENT_CLASS(TKLTableCellData, TCustomKLData) {
    P.Prop("Color", &TKLTableCellData::Color).Default(clNone);
    P.Prop("Opacity", &TKLTableCellData::Opacity).Default(100000);
    P.Prop("Hint", &TKLTableCellData::GetHint, &TKLTableCellData::SetHint);
    P.Prop("BestWidth", &TKLTableCellData::GetBestWidth, &TKLTableCellData::SetBestWidth).Default(0);
    P.Prop("BestHeight", &TKLTableCellData::GetBestHeight, &TKLTableCellData::SetBestHeight).Default(0);
    P.Prop("VAlign", &TKLTableCellData::VAlign).Default(0);
    P.Prop("VisibleBorders", &TKLTableCellData::VisibleBorders).Default(klcbAll);
}

bool TKLTableCellData::GetStrProperty(const std::string& Name, UnicodeString& Value) const {
    return KLGetPublishedStr(*this, Name, Value);
}
// A false result means the property was not set. SetCellStrProperty in the table turns it into its
// own false and then skips Changed().
bool TKLTableCellData::SetStrProperty(const std::string& Name, const UnicodeString& Value) {
    return KLSetPublishedStr(*this, Name, Value);
}
bool TKLTableCellData::GetIntProperty(const std::string& Name, int& Value) const {
    return KLGetPublishedInt(*this, Name, Value);
}
bool TKLTableCellData::SetIntProperty(const std::string& Name, int Value) {
    return KLSetPublishedInt(*this, Name, Value);
}

// Adds lines of the form name=value. SaveCellRecords puts their number in the cell header, so the
// reader knows where the properties stop and the body starts.
void TKLTableCellData::SaveKLFProperties(TKLFExtraLines& Lines) const {
    std::string Props = KLFSavePublished(*this);
    if (!Props.empty()) Lines.push_back("props=" + Props);
    if (!GetBackgroundImage().empty()) {
        // The image is binary while the format is made of text lines, so it is written as hex. The
        // extension line is written just when there is an image.
        Lines.push_back("bgimage=" + KLFBinaryToHex(GetBackgroundImage()));
        Lines.push_back("bgext=" + KLFEncodeToken8(GetBackgroundImageExt()));
    }
}

// The counterpart of SaveKLFProperties. An unknown name gives false and changes nothing, and
// ReadCellRecords ignores that result, which lets it read past names it does not know.
bool TKLTableCellData::SetKLFProperty(const std::string& Name, const std::string& Value) {
    if (Name == "props")
        KLFLoadPublished(*this, Value);
    else if (Name == "bgimage")
        FExtras.Write(&TExtras::BackgroundImage, KLFHexToBinary(Value));
    else if (Name == "bgext")
        FExtras.Write(&TExtras::BackgroundImageExt, KLFDecodeToken8(Value));
    else
        return false;
    return true;
}

// --------------------------------------------------------------------------------------------- table

TKLTableItemInfo::TKLTableItemInfo(int Rows, int Cols, TCustomKLData* Data) : TKLOwnedItemInfo(klsnTable) {
    // The owner is set before the grid is built, so the cells can reach the document through the
    // table from the start.
    SetOwnerData(Data);
    // This runs while the object is still a TKLTableItemInfo, so an override of CreateCell in a
    // derived class is not reached and the cells made here are plain TKLTableCellData.
    SetSize(Rows, Cols);
}

// Makes no rows or columns, leaving the grid to a later SetSize or LoadKLFPayload. The unnamed
// bool is not read.
TKLTableItemInfo::TKLTableItemInfo(int AStyleNo, TCustomKLData* Data, bool) : TKLOwnedItemInfo(AStyleNo) {
    SetOwnerData(Data);
}

TKLTableItemInfo::~TKLTableItemInfo() = default;

TKLCellPtr TKLTableItemInfo::CreateCell() {
    return std::make_unique<TKLTableCellData>(this);
}

// The way in which this code gets a cell for a slot: it turns a null from CreateCell into an
// exception and sets the table pointer and a 1 by 1 span. Code that reads spans counts on them
// being at least 1.
TKLCellPtr TKLTableItemInfo::NewCell() {
    TKLCellPtr C = CreateCell();
    if (!C) throw EKalamosError(u"The table made no cell");
    C->FTable = this;
    C->FRowSpan = C->FColSpan = 1;
    return C;
}

// Replaces the whole grid, dropping the old cells and setting widths and heights to 0. It does not
// call Changed().
void TKLTableItemInfo::SetSize(int Rows, int Cols) {
    // The product is taken in 64 bits, since 100000 rows by 100000 columns is 10,000,000,000 and
    // would overflow an int. The limit is 268,435,456 cells, and exactly that many is still
    // accepted.
    if (Rows < 0 || Cols < 0 || int64_t(Rows) * Cols > KLMaxTableCells)
        throw EKalamosError(u"Bad table size");
    // The width has to be set before the rows are made, because VacantRow allocates as many slots
    // as FRows is wide.
    FRows.Reset(Cols);
    ColWidths.assign(Cols, 0);
    RowHeights.assign(Rows, 0);
    for (int r = 0; r < Rows; ++r) FRows.Append(NewRow(-1));
}

// Builds a row that is not yet in the grid, so if making a cell throws, the partly filled row is
// freed and the table is unchanged. A negative CopyRow means no template. Where the template row
// has a covered slot, GetCells returns null and the new cell keeps its defaults. Spans and best
// sizes are not taken over.
TKLTableItemInfo::TRow TKLTableItemInfo::NewRow(int CopyRow) {
    TRow Row = FRows.VacantRow();
    for (int c = 0; c < GetColCount(); ++c) {
        Row[c].Reset(NewCell());
        if (CopyRow >= 0)
            if (TKLTableCellData* Src = GetCells(CopyRow, c))
                Row[c].Cell()->AssignAttributesFrom(*Src, false, 1, 1);
    }
    return Row;
}

// Rows are raw memory with slots constructed in place, so the slots must be destroyed by count
// before the memory is released. The count travels in the deleter because the block itself does
// not record it.
void TKLTableItemInfo::TRows::TFree::operator()(TSlot* Row) const {
    std::destroy_n(Row, Width);
    ::operator delete(Row);
}

void TKLTableItemInfo::TRows::Reset(int Width) {
    // The old rows must go while FWidth still has their width: Erase passes FWidth to the deleter,
    // and a new value would destroy the wrong number of slots.
    Erase(0, Count());
    FWidth = Width;
}

// The slots are default-constructed but hold no cell yet. The caller has to give them a cell or
// cover them before code that follows the merge offsets reads them.
TKLTableItemInfo::TRow TKLTableItemInfo::TRows::VacantRow() const {
    TRow Row(static_cast<TSlot*>(::operator new(sizeof(TSlot) * FWidth)), TFree{FWidth});
    std::uninitialized_default_construct_n(Row.get(), FWidth);
    return Row;
}

void TKLTableItemInfo::TRows::Insert(int Index, std::vector<TRow>& Rows) {
    // Room is made with null pointers first. If the vector cannot grow, it throws while Rows still
    // owns the new rows, so none leaks; the releases below then just store pointers.
    FRows.insert(FRows.begin() + Index, Rows.size(), nullptr);
    for (size_t i = 0; i < Rows.size(); ++i) FRows[Index + i] = Rows[i].release();
}

void TKLTableItemInfo::TRows::Append(TRow Row) {
    // The same order as in Insert: growing the vector can throw, so Row gives up ownership after
    // the place for it exists.
    FRows.push_back(nullptr);
    FRows.back() = Row.release();
}

void TKLTableItemInfo::TRows::Erase(int Index, int Count) {
    // Rows are freed with the present FWidth, so this must run before the width is changed.
    for (int r = Index; r < Index + Count; ++r) TFree{FWidth}(FRows[r]);
    FRows.erase(FRows.begin() + Index, FRows.begin() + Index + Count);
}

// Changes the width of all rows at once. A positive Count opens a gap of that many slots at Index,
// which the caller must fill; a negative one removes slots starting at Index.
void TKLTableItemInfo::TRows::Splice(int Index, int Count) {
    TRows New;  // every row allocated first, so that running out of memory leaves the grid as it was
    New.FWidth = FWidth + Count;
    New.FRows.reserve(FRows.size());
    for (size_t r = 0; r < FRows.size(); ++r) New.Append(New.VacantRow());
    // With 5 columns, Index 2 and Count 2, From is 2 and To is 4: slots 2 to 4 move to 4 to 6 and
    // leave 2 and 3 vacant. With Count -2, From is 4 and To is 2: slot 4 moves to 2, while 2 and 3
    // stay behind in the old row and are freed with it.
    const int From = Index + std::max(0, -Count), To = Index + std::max(0, Count);
    for (size_t r = 0; r < FRows.size(); ++r) {
        std::move(FRows[r], FRows[r] + Index, New.FRows[r]);
        std::move(FRows[r] + From, FRows[r] + FWidth, New.FRows[r] + To);
    }
    std::swap(FRows, New.FRows);
    std::swap(FWidth, New.FWidth);  // New now frees the old rows and the slots removed
}

// Null has two meanings here, a position outside the grid or a slot covered by a merged cell. Use
// GetMainCell where the covering cell is wanted.
TKLTableCellData* TKLTableItemInfo::GetCells(int Row, int Col) const {
    if (Row < 0 || Col < 0 || Row >= GetRowCount() || Col >= GetColCount()) return nullptr;
    return SlotAt(Row, Col).Cell();
}

// Finds the cell that shows at a position, without searching: a covered slot stores how far down
// and right of its main cell it lies. A slot at row 3, column 4 with offsets 1 and 2 leads to row
// 2, column 2. Outside the grid the result is null and both positions are -1.
TKLTableCellData* TKLTableItemInfo::GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const {
    MainRow = MainCol = -1;
    if (Row < 0 || Col < 0 || Row >= GetRowCount() || Col >= GetColCount()) return nullptr;
    const TSlot& S = SlotAt(Row, Col);
    MainRow = Row - S.MainDR();
    MainCol = Col - S.MainDC();
    return SlotAt(MainRow, MainCol).Cell();
}

// Scans the grid row by row, so the cost grows with the number of cells. Row and Col are left
// alone when the cell is not found.
bool TKLTableItemInfo::GetCellPosition(const TKLTableCellData* Cell, int& Row, int& Col) const {
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColCount(); ++c)
            if (SlotAt(r, c).Cell() == Cell) {
                Row = r;
                Col = c;
                return true;
            }
    return false;
}

int TKLTableItemInfo::GetMyItemNo() const {
    return GetOwnerData() ? GetOwnerData()->GetItemNo(this) : -1;
}

// Marks the slots under a merged cell as covered, giving them their distance from the main cell.
// For a main cell at (1, 1) spanning 2 rows and 3 columns, slot (2, 3) gets offsets 1 and 2. The
// spans must be set beforehand and (Row, Col) must hold a cell. FromRow and FromCol let callers
// skip slots whose offsets have not changed.
void TKLTableItemInfo::StampMerge(int Row, int Col, int FromRow, int FromCol) {
    TKLTableCellData* Main = SlotAt(Row, Col).Cell();
    // Clipped to the grid, so a span reaching past the edge does not lead to slots that do not
    // exist.
    int R1 = std::min(Row + Main->FRowSpan, GetRowCount()),
        C1 = std::min(Col + Main->FColSpan, GetColCount());
    for (int r = std::max(Row, FromRow); r < R1; ++r)
        for (int c = std::max(Col, FromCol); c < C1; ++c) {
            if (r != Row || c != Col) SlotAt(r, c).Cover(r - Row, c - Col);
        }
}

void TKLTableItemInfo::CheckRange(bool ByCols, int Index, int Count, bool Insert) const {
    int Size = ByCols ? GetColCount() : GetRowCount();
    int Other = ByCols ? GetRowCount() : GetColCount();
    // Index may equal Size, which for an insertion means appending. A deletion there passes just
    // with Count 0. The sum is taken in 64 bits so that a huge Count cannot wrap round.
    bool Bad = Index < 0 || Count < 0 || Index > Size || (!Insert && int64_t(Index) + Count > Size);
    // A table with no lines the other way counts as having one, otherwise the product would be 0
    // and the limit would not hold back the number of lines.
    if (Insert && !Bad) Bad = (int64_t(Size) + Count) * std::max(Other, 1) > KLMaxTableCells;
    if (Bad) throw EKalamosError(ByCols ? u"Column index out of range" : u"Row index out of range");
}

// Serves both rows and columns. Merged cells across the insertion point are noted while the old
// numbering holds, then the lines go in, and then those cells are widened and stamped again.
void TKLTableItemInfo::InsertLines(bool ByCols, int Index, int Count, int CopyIndex) {
    CheckRange(ByCols, Index, Count, true);
    if (Count == 0) return;
    int Size = ByCols ? GetColCount() : GetRowCount();
    int Cross = ByCols ? GetRowCount() : GetColCount();
    // Merged cells covering both Index - 1 and Index grow: found at the covered slots of line Index
    // whose main cell lies before it, once per merged cell.
    std::vector<TMerge> Grow;
    // At the very start or end of the table there is no line on one side of the insertion point,
    // so no merged cell can cross it.
    if (Index > 0 && Index < Size)
        for (int k = 0; k < Cross; ++k) {
            int r = ByCols ? k : Index, c = ByCols ? Index : k;
            const TSlot& S = SlotAt(r, c);
            int Along = ByCols ? S.MainDC() : S.MainDR(), Across = ByCols ? S.MainDR() : S.MainDC();
            // Along > 0 leaves out merged cells that begin at Index, since they just shift. Across
            // == 0 picks one slot per merged cell: one that is 3 columns wide is met 3 times in
            // the row but noted once. The main cell lies before Index, so its noted position is
            // still right after the insertion.
            if (Along > 0 && Across == 0) Grow.push_back({r - S.MainDR(), c - S.MainDC(), 0, 0});
        }
    // A template index at or past the old end counts as none, as a negative one does.
    if (CopyIndex >= Size) CopyIndex = -1;
    if (ByCols) {
        // For columns, CopyIndex supplies the width; the cells put into the gap are plain new
        // ones.
        int W = CopyIndex >= 0 ? ColWidths[CopyIndex] : 0;
        ColWidths.insert(ColWidths.begin() + Index, Count, W);
        FRows.Splice(Index, Count);
        // Splice left these slots vacant. They need cells before StampMerge, and before other code
        // walks the grid.
        for (int r = 0; r < GetRowCount(); ++r)
            for (int c = Index; c < Index + Count; ++c) SlotAt(r, c).Reset(NewCell());
    } else {
        int H = CopyIndex >= 0 ? RowHeights[CopyIndex] : 0;
        // The rows are made before the grid is touched, because NewRow reads CopyIndex in the old
        // numbering and because a failure halfway then leaves the rows of the table as they were.
        std::vector<TRow> New;
        New.reserve(Count);
        for (int i = 0; i < Count; ++i) New.push_back(NewRow(CopyIndex));
        FRows.Insert(Index, New);
        RowHeights.insert(RowHeights.begin() + Index, Count, H);
    }
    for (const TMerge& M : Grow) {
        TKLTableCellData* Main = SlotAt(M.Row, M.Col).Cell();
        (ByCols ? Main->FColSpan : Main->FRowSpan) += Count;
        // Lines before Index keep their offsets, so stamping starts at Index. Example: a cell at
        // (0, 0) spans 2 rows and one row goes in at 1. The span becomes 3, the new row 1 gets
        // offset 1, and the old row 1, now row 2, goes from offset 1 to 2.
        StampMerge(M.Row, M.Col, ByCols ? M.Row : Index, ByCols ? Index : M.Col);
    }
    Changed();
}

// Works in four steps: find the merged cells that touch the deleted lines, shorten their spans and
// take out the cells whose own line goes, remove the lines, then put those cells back and stamp
// the rest. The first two need the old numbering, so the order matters.
void TKLTableItemInfo::DeleteLines(bool ByCols, int Index, int Count) {
    CheckRange(ByCols, Index, Count, false);
    if (Count == 0) return;
    int Cross = ByCols ? GetRowCount() : GetColCount();
    int End = Index + Count;
    // Merged cells spanning along the axis into the deleted lines, once per main position.
    struct TAffected {
        int Row, Col;        // main position before the deletion
        int NewRow, NewCol;  // after it
        bool Vanishes = false;
        TKLCellPtr Moved;  // the cell, when its main line is deleted and the cell survives
    };
    std::vector<TAffected> Affected;
    for (int k = 0; k < Cross; ++k)
        for (int l = Index; l < End; ++l) {
            int r = ByCols ? k : l, c = ByCols ? l : k;
            const TSlot& S = SlotAt(r, c);
            int mr = r - S.MainDR(), mc = c - S.MainDC();
            const TKLTableCellData* Main = SlotAt(mr, mc).Cell();
            // A cell with span 1 along the axis lies wholly in a deleted line and goes with it.
            // This covers plain cells and, for rows, cells merged just sideways.
            if ((ByCols ? Main->FColSpan : Main->FRowSpan) < 2) continue;
            bool Known = false;
            // A merged cell is met once for each of its slots in the deleted lines, and noting it
            // twice would shorten it twice.
            for (const auto& A : Affected) Known = Known || (A.Row == mr && A.Col == mc);
            if (!Known) Affected.push_back({mr, mc, mr, mc, false, nullptr});
        }
    for (auto& A : Affected) {
        TKLTableCellData* Main = SlotAt(A.Row, A.Col).Cell();
        int Start = ByCols ? A.Col : A.Row;
        int& Span = ByCols ? Main->FColSpan : Main->FRowSpan;
        // Takes off the lines shared by the span and the deleted range. A cell starting at row 1
        // with span 4, when rows 3 to 6 are deleted, has Index 3 and End 7: min(5, 7) - max(1, 3)
        // = 2 rows go and 2 are left. A result of 0 means it lay wholly inside the range.
        int NewSpan = Span - (std::min(Start + Span, End) - std::max(Start, Index));
        A.Vanishes = NewSpan <= 0;
        if (A.Vanishes) continue;
        Span = NewSpan;
        // The main line is deleted, but the span reaches past the end of the range, so the first
        // surviving line takes over and becomes line Index. Start 3, span 4, deleting rows 2 to 4:
        // rows 5 and 6 survive, become 2 and 3, and the cell moves to row 2.
        if (Start >= Index) {
            // The cell has to leave its slot before the lines are removed, or it would be
            // destroyed with them, content included.
            A.Moved = SlotAt(A.Row, A.Col).Take();
            (ByCols ? A.NewCol : A.NewRow) = Index;
        }
    }
    if (ByCols) {
        FRows.Splice(Index, -Count);
        ColWidths.erase(ColWidths.begin() + Index, ColWidths.begin() + End);
    } else {
        FRows.Erase(Index, Count);
        RowHeights.erase(RowHeights.begin() + Index, RowHeights.begin() + End);
    }
    for (auto& A : Affected) {
        if (A.Vanishes) continue;
        // The receiving slot was covered by this same cell before the deletion, so nothing of
        // value is replaced.
        if (A.Moved) SlotAt(A.NewRow, A.NewCol).Reset(std::move(A.Moved));
        // Slots before Index still have the right offsets. Those from Index on have moved nearer
        // to the main cell, or belong to a main cell that itself moved, so they are stamped again.
        StampMerge(A.NewRow, A.NewCol, ByCols ? A.NewRow : Index, ByCols ? Index : A.NewCol);
    }
    Changed();
}

// The four row and column calls are thin fronts for InsertLines and DeleteLines. Their unnamed
// flags are not read.
void TKLTableItemInfo::InsertRows(int Index, int Count, int CopyIndex, bool) {
    InsertLines(false, Index, Count, CopyIndex);
}
void TKLTableItemInfo::DeleteRows(int Index, int Count, bool, bool) {
    DeleteLines(false, Index, Count);
}
void TKLTableItemInfo::InsertCols(int Index, int Count, int CopyIndex, bool) {
    InsertLines(true, Index, Count, CopyIndex);
}
void TKLTableItemInfo::DeleteCols(int Index, int Count, bool, bool) {
    DeleteLines(true, Index, Count);
}

// Mind the parameter order, with ColSpan before RowSpan. A rectangle that is empty or leaves the
// grid gives false and changes nothing. The cell merged into is the top left one after growing,
// which may lie above or left of the position asked for.
bool TKLTableItemInfo::MergeCells(int TopRow, int LeftCol, int ColSpan, int RowSpan, bool AppendContent) {
    if (TopRow < 0 || LeftCol < 0 || ColSpan < 1 || RowSpan < 1 ||
        int64_t(TopRow) + RowSpan > GetRowCount() || int64_t(LeftCol) + ColSpan > GetColCount())
        return false;
    int R0 = TopRow, C0 = LeftCol, R1 = TopRow + RowSpan, C1 = LeftCol + ColSpan;
    // Grow the rectangle until no merged cell sticks out of it.
    for (bool Grown = true; Grown;) {
        // Growing can take in slots on rows or columns the scan has already passed, so the scan
        // repeats until a full pass finds nothing. It ends because the rectangle just gets bigger
        // and spans stay within the grid.
        Grown = false;
        for (int r = R0; r < R1; ++r)
            for (int c = C0; c < C1; ++c) {
                int mr, mc;
                TKLTableCellData* M = GetMainCell(r, c, mr, mc);
                int er = mr + M->FRowSpan, ec = mc + M->FColSpan;
                // Example: rows 0 to 1 and columns 0 to 1 are asked for, and (1, 1) holds a cell
                // spanning 3 columns. Its end column is 4, so C1 goes from 2 to 4 and the merge
                // takes in columns 0 to 3.
                if (mr < R0 || mc < C0 || er > R1 || ec > C1) {
                    R0 = std::min(R0, mr);
                    C0 = std::min(C0, mc);
                    R1 = std::max(R1, er);
                    C1 = std::max(C1, ec);
                    Grown = true;
                }
            }
    }
    TKLTableCellData* Main = SlotAt(R0, C0).Cell();
    for (int r = R0; r < R1; ++r)
        for (int c = C0; c < C1; ++c) {
            const TKLTableCellData* Cell = SlotAt(r, c).Cell();
            // Slots already covered have no cell, and the main cell must not be appended to
            // itself.
            if (!Cell || Cell == Main) continue;
            if (AppendContent)
                for (int i = 0; i < Cell->ItemCount(); ++i) {
                    const TCustomKLItemInfo* Item = Cell->GetItem(i);
                    // A cell holding just one empty text item counts as blank and adds nothing, so
                    // merging blank cells does not pile up empty lines.
                    if (i == 0 && Cell->ItemCount() == 1 && Item->IsText() && Cell->GetItemTextW(0).empty())
                        break;
                    auto Copy = Item->CreateCopy(Main);
                    // Both flags are cleared so that the first item of an appended cell does not
                    // run on from the last item of the main cell.
                    if (i == 0) Copy->SameAsPrev = Copy->BR = false;
                    Main->InsertItemAt(Main->ItemCount(), std::move(Copy));
                }
        }
    // The spans are set after the content has been copied and before StampMerge, which reads them
    // and turns the other slots into covered ones. With AppendContent false, the content of the
    // other cells is dropped.
    Main->FRowSpan = R1 - R0;
    Main->FColSpan = C1 - C0;
    StampMerge(R0, C0, R0, C0);
    Changed();
    return true;
}

// Takes the position of the main cell; for a covered slot GetCells gives null and nothing happens.
// The content stays in the main cell, and the slots it gives up get new empty cells.
void TKLTableItemInfo::UnmergeCell(int Row, int Col) {
    TKLTableCellData* Main = GetCells(Row, Col);
    if (!Main || (Main->FRowSpan == 1 && Main->FColSpan == 1)) return;
    // Worked out from the spans before the next line sets them back to 1.
    int R1 = Row + Main->FRowSpan, C1 = Col + Main->FColSpan;
    Main->FRowSpan = Main->FColSpan = 1;
    for (int r = Row; r < R1; ++r)
        for (int c = Col; c < C1; ++c) {
            TSlot& S = SlotAt(r, c);
            if (S.IsCovered()) S.Reset(NewCell());
        }
    Changed();
}

// Tells whether the table can be cut along the top edge of Row without going through a merged
// cell. The outer edges can be cut in any case.
bool TKLTableItemInfo::CanSplitAboveRow(int Row, int FirstCol, int LastCol) const {
    if (Row <= 0 || Row >= GetRowCount()) return true;
    // A negative or too large LastCol means up to the last column.
    if (LastCol < 0 || LastCol >= GetColCount()) LastCol = GetColCount() - 1;
    for (int c = std::max(FirstCol, 0); c <= LastCol; ++c) {
        // An offset above 0 means the slot belongs to a cell starting in an earlier row, which
        // therefore crosses this edge.
        if (SlotAt(Row, c).MainDR() > 0) return false;
    }
    return true;
}
bool TKLTableItemInfo::CanSplitBelowRow(int Row, int FirstCol, int LastCol) const {
    // The edge below a row is the edge above the next one. For the last row that is the row count,
    // which the other method answers with true.
    return CanSplitAboveRow(Row + 1, FirstCol, LastCol);
}
// The same test turned by a quarter: it looks at column offsets along the rows given, and a
// negative or too large LastRow means down to the last row.
bool TKLTableItemInfo::CanSplitToTheLeftFromCol(int Col, int FirstRow, int LastRow) const {
    if (Col <= 0 || Col >= GetColCount()) return true;
    if (LastRow < 0 || LastRow >= GetRowCount()) LastRow = GetRowCount() - 1;
    for (int r = std::max(FirstRow, 0); r <= LastRow; ++r) {
        if (SlotAt(r, Col).MainDC() > 0) return false;
    }
    return true;
}
bool TKLTableItemInfo::CanSplitToTheRightFromCol(int Col, int FirstRow, int LastRow) const {
    return CanSplitToTheLeftFromCol(Col + 1, FirstRow, LastRow);
}

// ------------------------------------------------------------------------------- native format parts

namespace {
// Writes the keyword and the numbers separated by spaces, such as "heights 0 0 20". With Count 0
// the line is the keyword alone, which ReadNumbersLine accepts for the same count.
std::string NumbersLine(const char* Keyword, const std::vector<int>& V, size_t From, size_t Count) {
    std::string L = Keyword;
    for (size_t i = From; i < From + Count; ++i) {
        L += ' ';
        L += std::to_string(V[i]);
    }
    return L;
}
std::vector<int> ReadNumbersLine(std::string_view Line, std::string_view Keyword, size_t Count) {
    auto T = KLFSplitTokens(Line);
    // The number of values has to match exactly, neither fewer nor more, so the result can be
    // indexed up to Count without further tests.
    if (T.empty() || T[0] != Keyword || T.size() != Count + 1) KLFError("bad number list");
    std::vector<int> V;
    V.reserve(Count);
    for (size_t i = 1; i < T.size(); ++i) V.push_back(KLFParseInt(T[i]));
    return V;
}
}  // namespace

// A cell record: "covered", or "cell <rowspan> <colspan> <property count> <body line count>", the
// property lines, then the cell's document body.
void TKLTableItemInfo::SaveCellRecords(std::vector<std::string>& Lines, int TopRow, int LeftCol, int RowCount,
                                       int ColCount) const {
    // Kept outside the loops so that their memory is used again from cell to cell; both are
    // emptied before use.
    std::vector<std::string> Props, Body;
    for (int r = TopRow; r < TopRow + RowCount; ++r)
        for (int c = LeftCol; c < LeftCol + ColCount; ++c) {
            const TSlot& S = SlotAt(r, c);
            int mr = r - S.MainDR(), mc = c - S.MainDC();
            // Two tests are enough to see that the main cell is in the block, since it lies above
            // or left of a slot that is itself inside.
            if (S.IsCovered() && mr >= TopRow && mc >= LeftCol) {
                Lines.push_back("covered");
                continue;
            }
            Props.clear();
            Body.clear();
            int rs = 1, cs = 1;
            if (const TKLTableCellData* Cell = S.Cell()) {
                Cell->SaveKLFProperties(Props);
                KLFWriteBody(*Cell, 0, Cell->ItemCount() - 1, Body);
                // Clipped to the block. A cell at row 4 spanning 3 rows, in a block ending before
                // row 6, is written with span 2, since ReadCellRecords refuses spans that leave
                // the block.
                rs = std::min(Cell->FRowSpan, TopRow + RowCount - r);
                cs = std::min(Cell->FColSpan, LeftCol + ColCount - c);
            } else {
                // Written as an empty 1 by 1 cell, so the block can be read without the table it
                // came from.
                KLFWriteBody(TKLTableCellData(nullptr), 0, -1, Body);  // covered from outside the block
            }
            // The two counts let the reader take the property and body lines as whole pieces.
            Lines.push_back("cell " + std::to_string(rs) + " " + std::to_string(cs) + " " +
                            std::to_string(Props.size()) + " " + std::to_string(Body.size()));
            Lines.insert(Lines.end(), Props.begin(), Props.end());
            Lines.insert(Lines.end(), Body.begin(), Body.end());
        }
}

// Fills Cells row by row, leaving null where a merged cell covers the place, and moves Pos past
// the records. The table's own grid is not touched, so the caller can drop the result on an error.
// It is also for the caller to stamp the merges.
void TKLTableItemInfo::ReadCellRecords(const TKLFLines& Lines, size_t& Pos, int RowCount, int ColCount,
                                       TKLFReadContext& Context, std::vector<TKLCellPtr>& Cells) const {
    // A cell takes at least one line, so this turns away a header claiming 10000 by 10000 cells
    // over a handful of lines before memory is set aside for them.
    if (int64_t(RowCount) * ColCount > int64_t(Lines.size() - Pos)) KLFError("more cells than lines");
    Cells.clear();
    Cells.resize(size_t(RowCount) * ColCount);
    std::vector<char> Covered(Cells.size(), 0);  // 1: covered by a cell read before
    // NewCell is not const, but here it just makes a cell that points to this table; the grid
    // stays unchanged.
    auto* Self = const_cast<TKLTableItemInfo*>(this);
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c) {
            size_t At = size_t(r) * ColCount + c;
            if (Pos >= Lines.size()) KLFError("truncated table");
            std::string_view Head = Lines[Pos++];
            if (Head == "covered") {
                // Records come row by row, so a main cell has been read before the places it
                // covers. One that is not marked by now has no owner.
                if (!Covered[At]) KLFError("a covered cell outside any merged cell");
                continue;
            }
            if (Covered[At]) KLFError("a cell inside a merged cell");
            auto T = KLFSplitTokens(Head);
            if (T.size() != 5 || T[0] != "cell") KLFError("bad cell record");
            int rs = KLFParseInt(T[1]), cs = KLFParseInt(T[2]);
            int64_t NProps = KLFParseInt(T[3]), NBody = KLFParseInt(T[4]);
            // Sums are taken in 64 bits, so a very large span cannot wrap round and pass the test.
            if (rs < 1 || cs < 1 || r + int64_t(rs) > RowCount || c + int64_t(cs) > ColCount)
                KLFError("cell span outside the table");
            // Made by the table rather than directly, so the cell is of the kind this table uses.
            TKLCellPtr Cell = Self->NewCell();
            std::string Name, Value;
            for (std::string_view L : KLFTakeLines(Lines, Pos, NProps)) {
                KLFSplitExtraLine(L, Name, Value);
                Cell->SetKLFProperty(Name, Value);  // unknown attributes of other versions are dropped
            }
            TKLFLines Body = KLFTakeLines(Lines, Pos, NBody);
            size_t BodyPos = 0;
            std::vector<TKLItemPtr> Items;
            // The cell's body is a document one level deeper than the table, and the depth is put
            // back once it has been read.
            ++Context.Depth;
            KLFReadBody(Cell.get(), Body, BodyPos, Context, Items);
            --Context.Depth;
            // The body must use up exactly the lines its header counted.
            if (BodyPos != Body.size()) KLFError("extra lines in a cell");
            for (auto& I : Items) Cell->InsertItemAt(Cell->ItemCount(), std::move(I));
            Cell->FRowSpan = rs;
            Cell->FColSpan = cs;
            for (int rr = r; rr < r + rs; ++rr)
                for (int cc = c; cc < c + cs; ++cc)
                    if (rr != r || cc != c) {
                        size_t A = size_t(rr) * ColCount + cc;
                        // Catches spans that cross. In a 2 by 2 block, a cell at (0, 1) spanning 2
                        // rows marks (1, 1); a cell at (1, 0) spanning 2 columns then claims it as
                        // well and is refused.
                        if (Covered[A]) KLFError("overlapping cells");
                        Covered[A] = 1;
                    }
            Cells[At] = std::move(Cell);
        }
}

// Writes a header with the block size, a heights line, a widths line, the cell records and a
// closing "end". ReadBlock expects the same order, so the two have to be changed together.
std::string TKLTableItemInfo::SaveRectangleToString(int TopRow, int LeftCol, int RowCount,
                                                    int ColCount) const {
    if (TopRow < 0 || LeftCol < 0 || RowCount < 0 || ColCount < 0 ||
        int64_t(TopRow) + RowCount > GetRowCount() || int64_t(LeftCol) + ColCount > GetColCount())
        throw EKalamosError(u"Block outside the table");
    std::vector<std::string> Lines;
    Lines.push_back("KLF block " + std::to_string(RowCount) + " " + std::to_string(ColCount));
    Lines.push_back(NumbersLine("heights", RowHeights, TopRow, RowCount));
    Lines.push_back(NumbersLine("widths", ColWidths, LeftCol, ColCount));
    SaveCellRecords(Lines, TopRow, LeftCol, RowCount, ColCount);
    Lines.push_back("end");
    return KLFJoinLines(Lines);
}

std::string TKLTableItemInfo::SaveRowsToString(int Row, int RowCount) const {
    return SaveRectangleToString(Row, 0, RowCount, GetColCount());
}

// Writes the same text as SaveRectangleToString. The unnamed flags are not read.
void TKLTableItemInfo::SaveRectangleToStream(TStream& Stream, int TopRow, int LeftCol, int RowCount,
                                             int ColCount, bool, bool) const {
    std::string S = SaveRectangleToString(TopRow, LeftCol, RowCount, ColCount);
    Stream.WriteBuffer(S.data(), int64_t(S.size()));
}

void TKLTableItemInfo::SaveRowsToStream(TStream& Stream, int Row, int RowCount, bool) const {
    SaveRectangleToStream(Stream, Row, 0, RowCount, GetColCount());
}

// Parses a block without changing the table. The cells in the result carry a pointer to this
// table, so it should be used while the table is alive.
std::unique_ptr<TKLTableBlock> TKLTableItemInfo::ReadBlock(std::string_view Block) const {
    TKLFLines Lines = KLFSplitLines(Block);
    size_t Pos = 0;
    if (Lines.empty()) KLFError("empty block");
    auto T = KLFSplitTokens(Lines[Pos++]);
    if (T.size() != 4 || T[0] != "KLF" || T[1] != "block") KLFError("not a block of cells");
    auto Result = std::make_unique<TKLTableBlock>();
    Result->FRowCount = KLFParseInt(T[2]);
    Result->FColCount = KLFParseInt(T[3]);
    const int RowCount = Result->FRowCount, ColCount = Result->FColCount;
    // Compares sizes alone, since the target position is not known here; PasteBlock checks that.
    // Done before the cells are read, so a block too big for the table costs little.
    if (RowCount < 0 || ColCount < 0 || RowCount > GetRowCount() || ColCount > GetColCount())
        throw EKalamosError(u"The block does not fit the table");
    if (Pos + 2 > Lines.size()) KLFError("truncated block");
    Result->FHeights = ReadNumbersLine(Lines[Pos++], "heights", RowCount);
    // The widths are checked for form and then dropped, so pasting leaves the column widths alone.
    ReadNumbersLine(Lines[Pos++], "widths", ColCount);
    TKLFReadContext Context;
    Context.Style = GetOwnerData() ? GetOwnerData()->GetKLStyle() : nullptr;
    ReadCellRecords(Lines, Pos, RowCount, ColCount, Context, Result->FCells);
    if (Pos >= Lines.size() || Lines[Pos] != "end") KLFError("block without its end");
    return Result;
}

// Copies from the block rather than moving out of it, so one block can be pasted several times.
// The range is checked before anything changes.
void TKLTableItemInfo::PasteBlock(const TKLTableBlock& Block, int Row, int Col, bool WithRowAttributes) {
    const int RowCount = Block.FRowCount, ColCount = Block.FColCount;
    if (Row < 0 || Col < 0 || int64_t(Row) + RowCount > GetRowCount() ||
        int64_t(Col) + ColCount > GetColCount())
        throw EKalamosError(u"The block does not fit the table");
    // Dissolve merged cells reaching into the target rectangle.
    for (int r = Row; r < Row + RowCount; ++r)
        for (int c = Col; c < Col + ColCount; ++c) {
            int mr, mc;
            // A merged cell that merely touches the target is dissolved as a whole, and its slots
            // outside the target get empty cells too. After this the target consists of 1 by 1
            // cells, so Dest below is not null for a place where the block has a cell.
            if (TKLTableCellData* M = GetMainCell(r, c, mr, mc))
                if (M->FRowSpan > 1 || M->FColSpan > 1) UnmergeCell(mr, mc);
        }
    int ItemNo = GetMyItemNo();
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c) {
            const TKLCellPtr& Src = Block.FCells[size_t(r) * ColCount + c];
            // Null marks a place covered by an earlier cell of the block, whose StampMerge has
            // already covered the slot here.
            if (!Src) continue;
            TKLTableCellData* Dest = SlotAt(Row + r, Col + c).Cell();
            // Clears the old attributes first, then hands the new ones to DoAssignCellAttributes
            // with the item number and the position in this table.
            Dest->ResetProperties();
            DoAssignCellAttributes(ItemNo, Row + r, Col + c, *Src, true, 1, 1);
            Dest->Clear();
            for (int i = 0; i < Src->ItemCount(); ++i)
                Dest->InsertItemAt(i, Src->GetItem(i)->CreateCopy(Dest));
            // AssignAttributesFrom does not carry spans, so they are copied here. StampMerge then
            // replaces the plain cells under the span with covered slots.
            Dest->FRowSpan = Src->FRowSpan;
            Dest->FColSpan = Src->FColSpan;
            if (Dest->FRowSpan > 1 || Dest->FColSpan > 1) StampMerge(Row + r, Col + c, Row + r, Col + c);
        }
    if (WithRowAttributes)
        for (int r = 0; r < RowCount; ++r) RowHeights[Row + r] = Block.FHeights[r];
    Changed();
}

void TKLTableItemInfo::LoadFromStringEx(std::string_view Block, int Row, int Col, bool WithRowAttributes) {
    // Read everything first, so that a bad block changes nothing.
    PasteBlock(*ReadBlock(Block), Row, Col, WithRowAttributes);
}

// Takes the rest of the stream as the block, so nothing that follows it in the stream is left for
// the caller.
void TKLTableItemInfo::LoadFromStreamEx(TStream& Stream, int Row, int Col, bool Flag) {
    TBytes Bytes = Stream.ReadRest();
    LoadFromStringEx(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()), Row, Col,
                     Flag);
}

void TKLTableItemInfo::AfterLoadingEx(int, int, int) {}

// Null when the table is in no document, the document is in no control, or the control is not an
// editor.
TCustomKalamosEdit* TKLTableItemInfo::GetEditor() const {
    TCustomKLData* Data = GetOwnerData();
    TCustomKalamos* Control = Data ? Data->GetParentControl() : nullptr;
    return Control ? Control->AsEditor() : nullptr;
}

// With an editor the change is handed to it and its answer returned; without one it is made
// directly and reported through Changed(). In the direct case, a covered slot or a position
// outside the grid gives false.
bool TKLTableItemInfo::SetCellStrProperty(int ItemNo, const std::string& PropName, const UnicodeString& Value,
                                          int Row, int Col) {
    // A negative ItemNo skips this test; otherwise it must be the number of this table in its
    // document.
    if (ItemNo >= 0 && GetMyItemNo() != ItemNo) return false;
    if (TCustomKalamosEdit* Editor = GetEditor())
        return Editor->SetCellStrProperty(*this, PropName, Value, Row, Col);
    TKLTableCellData* Cell = GetCells(Row, Col);
    if (!Cell || !Cell->SetStrProperty(PropName, Value)) return false;
    Changed();
    return true;
}

// Follows the same path as SetCellStrProperty for whole numbers. The unnamed flags are not read.
bool TKLTableItemInfo::SetCellIntProperty(int ItemNo, const std::string& PropName, int Value, int Row,
                                          int Col, bool, bool) {
    if (ItemNo >= 0 && GetMyItemNo() != ItemNo) return false;
    if (TCustomKalamosEdit* Editor = GetEditor())
        return Editor->SetCellIntProperty(*this, PropName, Value, Row, Col);
    TKLTableCellData* Cell = GetCells(Row, Col);
    if (!Cell || !Cell->SetIntProperty(PropName, Value)) return false;
    Changed();
    return true;
}

void TKLTableItemInfo::SaveToStream(TStream& Stream) const {
    std::vector<std::string> Lines;
    KLFWriteItem(*this, Lines);
    std::string S = KLFJoinLines(Lines);
    Stream.WriteBuffer(S.data(), int64_t(S.size()));
}

// Replaces this table with the one in the stream. False means the text could not be read, held
// another kind of item, or had lines left over.
bool TKLTableItemInfo::LoadFromStream(TStream& Stream) {
    TBytes Bytes = Stream.ReadRest();
    try {
        TKLFLines Lines =
            KLFSplitLines(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
        TKLFReadContext Context;
        Context.Style = GetOwnerData() ? GetOwnerData()->GetKLStyle() : nullptr;
        size_t Pos = 0;
        TKLItemPtr Read = KLFReadItem(GetOwnerData(), Lines, Pos, Context);
        auto* Source = dynamic_cast<TKLTableItemInfo*>(Read.get());
        if (!Source || Pos != Lines.size()) return false;
        // Through this table's own reader, so that its cells are of its class: once into a copy to
        // be sure the content suits this class, then for real.
        std::vector<std::string> Payload;
        Source->SaveKLFPayload(Payload);
        TKLFLines PayloadLines(Payload.begin(), Payload.end());
        // The trial run is needed because LoadKLFPayload applies table settings while it is still
        // reading. An error later in the text would leave this table half changed, whereas here it
        // lands in the copy.
        auto Probe = CreateCopy(GetOwnerData());
        Probe->LoadKLFPayload(PayloadLines, Context);
        LoadKLFPayload(PayloadLines, Context);
        Changed();
        return true;
    } catch (const EKalamosError&) {
        // Errors of the format and the table end up here as false; others, such as running out of
        // memory, go on to the caller.
        return false;
    }
}

// The selection is a starting cell plus signed distances to the opposite corner. A start outside
// the grid clears it.
void TKLTableItemInfo::Select(int Row, int Col, int RowOffs, int ColOffs) {
    if (Row < 0 || Col < 0 || Row >= GetRowCount() || Col >= GetColCount()) return Deselect();
    FSelRow = Row;
    FSelCol = Col;
    // Keeps the opposite corner inside the grid. With 5 rows and Row 3 the allowed range is -3 to
    // 1, so an offset of 4 becomes 1.
    FSelRowOffs = std::clamp(RowOffs, -Row, GetRowCount() - 1 - Row);
    FSelColOffs = std::clamp(ColOffs, -Col, GetColCount() - 1 - Col);
}

void TKLTableItemInfo::Deselect() {
    FSelRow = FSelCol = -1;
    FSelRowOffs = FSelColOffs = 0;
}

bool TKLTableItemInfo::GetSelectionBounds(int& StartRow, int& StartCol, int& RowOffs, int& ColOffs) const {
    // The stored start is tested against the present size, so a start that has fallen outside a
    // shrunken grid counts as no selection.
    if (FSelRow < 0 || FSelRow >= GetRowCount() || FSelCol >= GetColCount()) return false;
    StartRow = FSelRow;
    StartCol = FSelCol;
    RowOffs = FSelRowOffs;
    ColOffs = FSelColOffs;
    return true;
}

// Gives the selection as a top left corner and positive spans, or the edited cell if nothing is
// selected and IncludeEdited is set. The outputs are written just when the result is true.
bool TKLTableItemInfo::GetNormalizedSelectionBounds(bool IncludeEdited, int& TopRow, int& LeftCol,
                                                    int& ColSpan, int& RowSpan) const {
    int R0, C0, R1, C1, sr, sc, dr, dc;
    if (GetSelectionBounds(sr, sc, dr, dc)) {
        // The ends are exclusive and offsets may be negative: start row 3 with offset -2 gives R0
        // = 1 and R1 = 4, that is rows 1 to 3.
        R0 = std::min(sr, sr + dr);
        R1 = std::max(sr, sr + dr) + 1;
        C0 = std::min(sc, sc + dc);
        C1 = std::max(sc, sc + dc) + 1;
    } else if (IncludeEdited && FEditRow >= 0 && FEditRow < GetRowCount() && FEditCol < GetColCount()) {
        R0 = FEditRow;
        C0 = FEditCol;
        R1 = R0 + 1;
        C1 = C0 + 1;
    } else {
        return false;
    }
    for (bool Grown = true; Grown;) {  // whole merged cells
        // The same widening as in MergeCells: repeated until no merged cell sticks out, since
        // taking in one may bring in another.
        Grown = false;
        for (int r = R0; r < R1; ++r)
            for (int c = C0; c < C1; ++c) {
                int mr, mc;
                TKLTableCellData* M = GetMainCell(r, c, mr, mc);
                if (mr < R0 || mc < C0 || mr + M->FRowSpan > R1 || mc + M->FColSpan > C1) {
                    R0 = std::min(R0, mr);
                    C0 = std::min(C0, mc);
                    R1 = std::max(R1, mr + M->FRowSpan);
                    C1 = std::max(C1, mc + M->FColSpan);
                    Grown = true;
                }
            }
    }
    TopRow = R0;
    LeftCol = C0;
    RowSpan = R1 - R0;
    ColSpan = C1 - C0;
    return true;
}

// A covered position is replaced by that of its main cell, so FEditRow and FEditCol refer to a
// slot with content when they are set. A position outside the grid ends the editing state.
void TKLTableItemInfo::EditCell(int Row, int Col) {
    int mr, mc;
    if (!GetMainCell(Row, Col, mr, mc)) {
        FEditRow = FEditCol = -1;
        return;
    }
    FEditRow = mr;
    FEditCol = mc;
}

TKLTableCellData* TKLTableItemInfo::GetEditedCell(int& Row, int& Col) const {
    Row = FEditRow;
    Col = FEditCol;
    // Looked up afresh on each call, so the result is null if nothing is edited or the stored
    // position no longer holds a cell.
    return GetCells(FEditRow, FEditCol);
}

// The table payload: "table <rows> <cols> <property count>", the property lines, the heights and
// widths lines, then the cell records.
void TKLTableItemInfo::SaveKLFPayload(std::vector<std::string>& Lines) const {
    // The properties are gathered before the header is written, since the header gives their
    // number.
    std::vector<std::string> Props;
    SaveKLFTableProperties(Props);
    Lines.push_back("table " + std::to_string(GetRowCount()) + " " + std::to_string(GetColCount()) + " " +
                    std::to_string(Props.size()));
    Lines.insert(Lines.end(), Props.begin(), Props.end());
    Lines.push_back(NumbersLine("heights", RowHeights, 0, RowHeights.size()));
    Lines.push_back(NumbersLine("widths", ColWidths, 0, ColWidths.size()));
    SaveCellRecords(Lines, 0, 0, GetRowCount(), GetColCount());
}

// Reads what SaveKLFPayload writes. Settings are applied as they come, while sizes and cells are
// gathered aside and put in place at the end. It does not call Changed(); LoadFromStream does
// that.
void TKLTableItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext& Context) {
    size_t Pos = 0;
    if (Lines.empty()) KLFError("table without content");
    auto T = KLFSplitTokens(Lines[Pos++]);
    if (T.size() != 4 || T[0] != "table") KLFError("bad table header");
    int Rows = KLFParseInt(T[1]), Cols = KLFParseInt(T[2]);
    int64_t NProps = KLFParseInt(T[3]);
    // Tested before the number lists and cells are read, so an oversized header is turned away
    // early.
    if (Rows < 0 || Cols < 0 || int64_t(Rows) * Cols > KLMaxTableCells) KLFError("bad table size");
    std::string Name, Value;
    for (std::string_view L : KLFTakeLines(Lines, Pos, NProps)) {
        KLFSplitExtraLine(L, Name, Value);
        SetKLFTableProperty(Name, Value);  // settings of other versions are dropped
    }
    if (Pos + 2 > Lines.size()) KLFError("truncated table");
    std::vector<int> Heights = ReadNumbersLine(Lines[Pos++], "heights", Rows);
    std::vector<int> Widths = ReadNumbersLine(Lines[Pos++], "widths", Cols);
    std::vector<TKLCellPtr> Cells;
    ReadCellRecords(Lines, Pos, Rows, Cols, Context, Cells);
    if (Pos != Lines.size()) KLFError("extra lines in a table");
    // The text has been fully read and checked by now, so a format error leaves the old grid
    // standing. The width is set first because VacantRow allocates by it.
    FRows.Reset(Cols);
    RowHeights = std::move(Heights);
    ColWidths = std::move(Widths);
    for (int r = 0; r < Rows; ++r) {
        TRow Row = FRows.VacantRow();
        // Covered places arrive as null and stay without a cell until they are stamped below.
        for (int c = 0; c < Cols; ++c) Row[c].Reset(std::move(Cells[size_t(r) * Cols + c]));
        FRows.Append(std::move(Row));
    }
    // Stamping waits until the rows are all in the grid, because a merged cell reaches into rows
    // below its own. ReadCellRecords has made sure that spans do not overlap and that covered
    // places have a main cell, so no slot is left empty.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            if (TKLTableCellData* C = SlotAt(r, c).Cell())
                if (C->FRowSpan > 1 || C->FColSpan > 1) StampMerge(r, c, r, c);
}

// Registers the settings that go into the "props" line. The grid size, row heights and column
// widths are not here, as the payload writes them on lines of their own.
KL_IMPLEMENT_CLASS(TKLTableItemInfo, TCustomKLItemInfo) {
    P.Prop("BorderWidth", &TKLTableItemInfo::BorderWidth).Default(1);
    P.Prop("CellBorderWidth", &TKLTableItemInfo::CellBorderWidth).Default(1);
    P.Prop("CellPadding", &TKLTableItemInfo::CellPadding).Default(2);
    P.Prop("CellHSpacing", &TKLTableItemInfo::CellHSpacing).Default(0);
    P.Prop("CellVSpacing", &TKLTableItemInfo::CellVSpacing).Default(0);
    P.Prop("Color", &TKLTableItemInfo::Color).Default(clNone);
    P.Prop("BorderColor", &TKLTableItemInfo::BorderColor).Default(clBlack);
    P.Prop("HeadingColor", &TKLTableItemInfo::HeadingColor).Default(clNone);
    P.Prop("CellColorOverride", &TKLTableItemInfo::CellColorOverride).Default(clNone);
    P.Prop("BorderStyle", &TKLTableItemInfo::BorderStyle).Default(kltbsFlat);
    P.Prop("CellBorderStyle", &TKLTableItemInfo::CellBorderStyle).Default(kltbsFlat);
    P.Prop("BestWidth", &TKLTableItemInfo::BestWidth).Default(0);
    P.Prop("HeadingRowCount", &TKLTableItemInfo::HeadingRowCount).Default(0);
}

void TKLTableItemInfo::SaveKLFTableProperties(TKLFExtraLines& Lines) const {
    std::string Props = KLFSavePublished(*this);
    if (!Props.empty()) Lines.push_back("props=" + Props);
}

// A name other than "props" gives false and changes nothing; LoadKLFPayload ignores the result and
// so skips such settings.
bool TKLTableItemInfo::SetKLFTableProperty(const std::string& Name, const std::string& Value) {
    if (Name != "props") return false;
    KLFLoadPublished(*this, Value);
    return true;
}

// An unknown id returns false before Changed() is reached, so the document is notified just for
// settings that were stored.
bool TKLTableItemInfo::SetIntegerProperty(int Id, int Value) {
    switch (Id) {
        case kltipBorderWidth:
            BorderWidth = Value;
            break;
        case kltipHeadingRowCount:
            HeadingRowCount = Value;
            break;
        case kltipCellPadding:
            CellPadding = Value;
            break;
        default:
            return false;
    }
    Changed();
    return true;
}

bool TKLTableItemInfo::SetColorProperty(int Id, TColor Value) {
    switch (Id) {
        case kltcpColor:
            Color = Value;
            break;
        case kltcpBorderColor:
        // Both border ids end up in BorderColor, so setting one also changes what the other stands
        // for.
        case kltcpCellBorderColor:
            BorderColor = Value;
            break;
        case kltcpHeadingColor:
            HeadingColor = Value;
            break;
        case kltcpCellColorOverride:
            CellColorOverride = Value;
            break;
        default:
            return false;
    }
    Changed();
    return true;
}

// ---------------------------------------------------------------------------------- item and hooks

void TKLTableItemInfo::AssignProperties(const TKLTableItemInfo& Source) {
    // A plain field by field copy that sends no notice. A new setting has to be added here as well
    // as to the registered properties, and to ConvertToDifferentUnits if it is a length.
    BorderWidth = Source.BorderWidth;
    CellBorderWidth = Source.CellBorderWidth;
    CellPadding = Source.CellPadding;
    CellHSpacing = Source.CellHSpacing;
    CellVSpacing = Source.CellVSpacing;
    Color = Source.Color;
    BorderColor = Source.BorderColor;
    HeadingColor = Source.HeadingColor;
    CellColorOverride = Source.CellColorOverride;
    BorderStyle = Source.BorderStyle;
    CellBorderStyle = Source.CellBorderStyle;
    BestWidth = Source.BestWidth;
    HeadingRowCount = Source.HeadingRowCount;
    State = Source.State;
}

// A covered slot or a position outside the grid is passed over silently. The item number is not
// used here.
void TKLTableItemInfo::DoAssignCellAttributes(int, int Row, int Col, const TKLTableCellData& Source,
                                              bool IncludeSize, int DivColSpan, int DivRowSpan) {
    if (TKLTableCellData* Dest = GetCells(Row, Col))
        Dest->AssignAttributesFrom(Source, IncludeSize, DivColSpan, DivRowSpan);
}

// Makes this table a separate copy of Source, cells and items included. Source must be another
// table, because the present rows are freed before its rows are read.
void TKLTableItemInfo::AssignTable(const TKLTableItemInfo& Source) {
    AssignBase(Source);
    AssignProperties(Source);
    FRows.Reset(Source.GetColCount());
    RowHeights = Source.RowHeights;
    ColWidths = Source.ColWidths;
    for (int r = 0; r < Source.GetRowCount(); ++r) {
        TRow Row = FRows.VacantRow();
        for (int c = 0; c < GetColCount(); ++c) {
            const TSlot& S = Source.SlotAt(r, c);
            const TKLTableCellData* From = S.Cell();
            if (!From) {
                // Offsets are relative to the main cell and both grids have the same shape, so
                // they can be copied as they are and no StampMerge is needed.
                Row[c].Cover(S.MainDR(), S.MainDC());
                continue;
            }
            Row[c].Reset(NewCell());
            TKLTableCellData* To = Row[c].Cell();
            To->AssignAttributesFrom(*From, true, 1, 1);
            To->AssignContent(*From);
            // Neither of the two calls above carries spans, and they must agree with the covered
            // slots copied from Source.
            To->FRowSpan = From->FRowSpan;
            To->FColSpan = From->FColSpan;
        }
        FRows.Append(std::move(Row));
    }
}

TKLItemPtr TKLTableItemInfo::CreateCopy(TCustomKLData* Owner) const {
    // Starts at 0 by 0, since AssignTable gives the copy its size and cells.
    auto T = std::make_unique<TKLTableItemInfo>(0, 0, Owner);
    T->AssignTable(*this);
    return T;
}

bool TKLTableItemInfo::GetBoolValue(TKLItemBoolProperty Prop) const {
    return Prop == klbpFullLine || Prop == klbpCanHaveSubDocuments;
}

// Lists the cells row by row. Covered slots have none, so a merged cell appears once.
void TKLTableItemInfo::GetSubDocuments(std::vector<TCustomKLData*>& Docs) const {
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColCount(); ++c)
            if (TKLTableCellData* Cell = SlotAt(r, c).Cell()) Docs.push_back(Cell);
}

UnicodeString TKLTableItemInfo::GetAsText() const {
    UnicodeString Out;
    for (int r = 0; r < GetRowCount(); ++r) {
        if (r > 0) Out += u"\r\n";
        for (int c = 0; c < GetColCount(); ++c) {
            // The tab is added for a covered slot too, which keeps later columns in place. A row
            // whose first two columns are merged, with A and then B, gives A, two tabs, B.
            if (c > 0) Out += u'\t';
            if (const TKLTableCellData* Cell = GetCells(r, c)) Out += Cell->GetAllText();
        }
    }
    return Out;
}

// The table's own lengths, column widths and row heights are converted in either case. Recursive
// adds the items inside the cells, which takes in tables nested there; without it they keep the
// old units.
void TKLTableItemInfo::ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) {
    for (int* L : {&BorderWidth, &CellBorderWidth, &CellPadding, &CellHSpacing, &CellVSpacing, &BestWidth})
        *L = TKLStyle::GetAsDifferentUnitsEx(*L, Old, New);
    for (int& W : ColWidths) W = TKLStyle::GetAsDifferentUnitsEx(W, Old, New);
    for (int& H : RowHeights) H = TKLStyle::GetAsDifferentUnitsEx(H, Old, New);
    if (!Recursive) return;
    std::vector<TCustomKLData*> Cells;
    GetSubDocuments(Cells);
    for (TCustomKLData* Cell : Cells)
        for (int i = 0; i < Cell->ItemCount(); ++i) Cell->GetItem(i)->ConvertToDifferentUnits(Old, New, true);
}

// A table without an owner has nobody to tell, so the call does nothing.
void TKLTableItemInfo::Changed() {
    if (GetOwnerData()) GetOwnerData()->Changed();
}

// Takes over Info, freeing the earlier one, and keeps its own copy of the device data. When PSaD
// is null the old copy stays in place, so FHasDevice must be tested before it is used.
void TKLTableItemInfo::SetFormatting(std::unique_ptr<TKLTableItemFormattingInfo> Info,
                                     const TKLScreenAndDevice* PSaD, int PixelsPerInch) {
    FFormattingInfo = std::move(Info);
    FHasDevice = PSaD != nullptr;
    if (PSaD) FScreenAndDevice = *PSaD;
    FPixelsPerInch = PixelsPerInch;
}

// Gives the same kind of block as ReadBlock, but straight from the cells without going through
// text. The result is independent of later edits to the table and suits PasteBlock.
std::unique_ptr<TKLTableBlock> TKLTableItemInfo::CopyBlock(int TopRow, int LeftCol, int RowCount,
                                                           int ColCount) const {
    if (TopRow < 0 || LeftCol < 0 || RowCount < 0 || ColCount < 0 ||
        int64_t(TopRow) + RowCount > GetRowCount() || int64_t(LeftCol) + ColCount > GetColCount())
        throw EKalamosError(u"Block outside the table");
    auto Result = std::make_unique<TKLTableBlock>();
    Result->FRowCount = RowCount;
    Result->FColCount = ColCount;
    Result->FHeights.assign(RowHeights.begin() + TopRow, RowHeights.begin() + TopRow + RowCount);
    Result->FCells.resize(size_t(RowCount) * ColCount);
    auto* Self = const_cast<TKLTableItemInfo*>(this);
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c) {
            const TSlot& S = SlotAt(TopRow + r, LeftCol + c);
            // Covered by a cell of the block: no cell of its own. Covered from outside: an empty cell.
            if (S.IsCovered() && S.MainDR() <= r && S.MainDC() <= c) continue;
            TKLCellPtr Cell = Self->NewCell();
            if (const TKLTableCellData* From = S.Cell()) {
                Cell->AssignAttributesFrom(*From, true, 1, 1);
                Cell->AssignContent(*From);
                // Clipped like the spans in SaveCellRecords: a cell at block row 1 spanning 4
                // rows, in a block of 3 rows, is kept with span 2.
                Cell->FRowSpan = std::min(From->FRowSpan, RowCount - r);
                Cell->FColSpan = std::min(From->FColSpan, ColCount - c);
            }
            Result->FCells[size_t(r) * ColCount + c] = std::move(Cell);
        }
    return Result;
}
