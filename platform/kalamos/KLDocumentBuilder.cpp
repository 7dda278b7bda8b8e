// KLDocumentBuilder.cpp — paragraph bookkeeping per open document (the root and each open cell),
// tables collected row by row and laid onto a grid when they end.
#include "KLDocumentBuilder.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "KLTable.h"
#include "graphics/KLPictureHeader.h"
#include "rtl/KLExceptions.h"

// One place where content is being added: the root document at the bottom of FLevels, then one
// level for each open cell. Doc is where items go and points to FRoot for the root level, to Own
// for a cell.
struct TKLDocumentBuilder::TLevel {
    TCustomKLData* Doc = nullptr;
    std::unique_ptr<TCustomKLData> Own;  // a cell's content until its table ends
    bool Open = false;                   // a paragraph is open
    int ItemsInPara = 0;
    // The paragraph holds its list marker and nothing else yet, so the next item must stay on the
    // marker's line.
    bool OnlyMarker = false;
    // A line break waiting for the next item, which carries it as BR.
    bool LineBreak = false;
    int ParaNo = 0;
};

// A table while it is read. Only EndTable knows the number of columns, so rows stay ragged until
// then. The values of -1 mean "not given" and leave the table item's own setting alone.
struct TKLDocumentBuilder::TTable {
    struct TCell {
        std::unique_ptr<TCustomKLData> Content;
        TKLCellAttrs Attrs;
    };
    std::vector<std::vector<TCell>> Rows;
    bool RowOpen = false, CellOpen = false, PageBreak = false;
    int WidthTwips = 0;
    std::vector<int> ColumnTwips;
    int Border = -1, CellBorder = -1;
    TColor BorderColor = clBlack;
    int PaddingTwips = -1;
    int HeadingRows = 0;
};

namespace {
// Appends all items of From to To in their order and leaves From empty. Items are taken from the
// end, so A, B, C come out as C, B, A and the reverse walk puts them back as A, B, C.
void MoveItems(TCustomKLData& From, TCustomKLData& To) {
    std::vector<TKLItemPtr> Items;
    Items.reserve(From.ItemCount());
    while (From.ItemCount() > 0) Items.push_back(From.ExtractItem(From.ItemCount() - 1));
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) To.InsertItemAt(To.ItemCount(), std::move(*It));
}

// A cell holding only the empty paragraph that every cell of a word processor has.
bool OnlyEmptyParagraph(const TCustomKLData& D) {
    return D.ItemCount() == 1 && D.GetItem(0)->IsText() && D.GetItemTextW(0).empty();
}

// A cell (or a document) ending with a table needs a paragraph after it in some formats; that empty
// one is dropped.
void TrimCellEnd(TCustomKLData& D) {
    int N = D.ItemCount();
    if (N >= 2 && D.IsParaStart(N - 1) && D.GetItem(N - 1)->IsText() && D.GetItemTextW(N - 1).empty() &&
        dynamic_cast<const TKLTableItemInfo*>(D.GetItem(N - 2)))
        D.DeleteItems(N - 1, 1);
}

const char* ExtensionOf(TKLGraphicType T) {
    switch (T) {
        case klgrtPng:
            return "png";
        case klgrtJpeg:
            return "jpg";
        case klgrtBitmap:
            return "bmp";
        case klgrtGif:
            return "gif";
        case klgrtTiff:
            return "tif";
        case klgrtIcon:
            return "ico";
        case klgrtMetafile:
            return "wmf";
        default:
            return "bin";
    }
}
}  // namespace

// Content is built in FRoot and reaches the target only in Commit, but FRoot shares the target's
// style sheet. Style numbers therefore stay valid after the move, and styles added while reading
// are in the target's sheet at once.
TKLDocumentBuilder::TKLDocumentBuilder(TCustomKLData& Target)
    : FTarget(Target), FSheet(Target.GetKLStyle()), FRoot(std::make_unique<TCustomKLData>(FSheet)) {
    auto L = std::make_unique<TLevel>();
    L->Doc = FRoot.get();
    FLevels.push_back(std::move(L));
}

TKLDocumentBuilder::~TKLDocumentBuilder() = default;

int TKLDocumentBuilder::FromTwips(int Twips) const {
    return TKLStyle::GetAsDifferentUnitsEx(Twips, klstuTwips, FSheet ? FSheet->GetUnits() : klstuPixels);
}

int TKLDocumentBuilder::FromPixels(int Pixels) const {
    return TKLStyle::GetAsDifferentUnitsEx(Pixels, klstuPixels, FSheet ? FSheet->GetUnits() : klstuPixels);
}

int TKLDocumentBuilder::TextStyle(const TFontInfo& Font) {
    if (!FSheet) return 0;
    if (FSheet->TextStyles.Count() >= KLReaderMaxStyles) throw EKalamosError(u"Too many text styles");
    return FSheet->MakeTextStyle(Font);
}

// Equal list definitions share one number, so the limit is met only when a new one has to be
// added.
int TKLDocumentBuilder::ListStyle(const TKLListInfo& List) {
    if (!FSheet) return 0;
    for (size_t i = 0; i < FSheet->ListStyles.size(); ++i)
        if (FSheet->ListStyles[i] == List) return int(i);
    if (FSheet->ListStyles.size() >= size_t(KLReaderMaxStyles)) throw EKalamosError(u"Too many list styles");
    FSheet->ListStyles.push_back(List);
    return int(FSheet->ListStyles.size()) - 1;
}

// Only remembers the marker; the next StartParagraph inserts it. A negative StartFrom means that
// no start number is forced. A list number outside the sheet is ignored.
void TKLDocumentBuilder::SetListMarker(int ListNo, int Level, int StartFrom) {
    if (!FSheet || ListNo < 0 || ListNo >= int(FSheet->ListStyles.size())) return;
    FMarkerList = ListNo;
    FMarkerLevel = std::clamp(Level, 0, 8);
    FMarkerStart = StartFrom;
}

bool TKLDocumentBuilder::CellOpen() const {
    return !FTables.empty() && FTables.back()->CellOpen;
}

// Between the cells of a table Top() is the level around that table, so no paragraph counts as
// open there.
bool TKLDocumentBuilder::ParagraphOpen() const {
    return Top().Open && (FTables.empty() || FTables.back()->CellOpen);
}

// Every item goes in through here. Content that arrives between cells opens a cell first,
// otherwise it would land in the level around the table. A full-line item ends the open paragraph;
// the first item of a paragraph gets neither BR nor SameAsPrev, which is what makes it a paragraph
// start.
TCustomKLItemInfo* TKLDocumentBuilder::Add(TKLItemPtr Item, bool FullLine) {
    if (!FTables.empty() && !FTables.back()->CellOpen) BeginCell();
    TLevel& L = Top();
    if (FullLine) {
        L.Open = false;
        Item->PageBreakBefore = FPageBreak;
        FPageBreak = false;
    } else {
        Item->ParaNo = L.ParaNo;
        if (L.ItemsInPara == 0) {
            // A pending page break is used up by the first item that can carry it.
            Item->PageBreakBefore = FPageBreak;
            FPageBreak = false;
        } else if (L.LineBreak && !L.OnlyMarker) {
            // Text, line break, text gives the second text BR. Straight after a marker the break
            // is dropped and the text follows on the marker's line.
            Item->BR = true;
        } else {
            Item->SameAsPrev = true;
        }
        L.LineBreak = false;
        L.OnlyMarker = false;
        ++L.ItemsInPara;
    }
    return L.Doc->InsertItemAt(L.Doc->ItemCount(), std::move(Item));
}

// Opens a paragraph in the current cell or the root. Its style is taken from Para as it stands
// now, so a later change of Para shows only in the next paragraph.
void TKLDocumentBuilder::StartParagraph(const TFontInfo&) {
    if (!FTables.empty() && !FTables.back()->CellOpen) BeginCell();
    TLevel& L = Top();
    L.Open = true;
    L.ItemsInPara = 0;
    L.LineBreak = false;
    L.OnlyMarker = false;
    L.ParaNo = FSheet ? FSheet->MakeParaStyle(Para) : 0;
    if (FMarkerList >= 0) {
        auto M = std::make_unique<TKLListMarkerItemInfo>();
        M->ListNo = FMarkerList;
        M->Level = FMarkerLevel;
        M->UseStartFrom = FMarkerStart >= 0;
        M->StartFrom = FMarkerStart >= 0 ? FMarkerStart : 1;
        // Cleared so that the marker belongs to this paragraph alone.
        FMarkerList = -1;
        Add(std::move(M), false);
        // Must follow Add, which resets the flag.
        L.OnlyMarker = true;
    }
}

// With no paragraph open this does nothing, unless Empty asks for an empty one or a list marker is
// still waiting to be placed.
void TKLDocumentBuilder::EndParagraph(const TFontInfo& Font, bool Empty) {
    if (!FTables.empty() && !FTables.back()->CellOpen) return;  // between rows: nothing to end
    TLevel& L = Top();
    if (!L.Open) {
        if (!Empty && FMarkerList < 0) return;
        StartParagraph(Font);
    }
    // A paragraph exists only through its items, so one without content, or with just a marker,
    // gets an empty text item.
    if (L.ItemsInPara == 0 || L.OnlyMarker)
        Add(std::make_unique<TKLTextItemInfo>(TextStyle(Font), UnicodeString()), false);
    L.Open = false;
    L.LineBreak = false;
}

// Text with the same style and link as the item before it is joined to that item: "Hel" and "lo"
// become one item "Hello". A pending line break or a marker in front prevents this, since the text
// then needs an item of its own.
void TKLDocumentBuilder::AddText(const UnicodeString& Text, const TFontInfo& Font) {
    if (!ParagraphOpen()) StartParagraph(Font);
    TFontInfo Linked = Font;
    Linked.IsHypertext = Linked.IsHypertext || !Link.empty();
    int StyleNo = TextStyle(Linked);
    // Taken only after StartParagraph, which may have opened a cell and so changed the top level.
    TLevel& L = Top();
    if (L.ItemsInPara > 0 && !L.LineBreak && !L.OnlyMarker) {
        int Last = L.Doc->ItemCount() - 1;
        TCustomKLItemInfo* Prev = L.Doc->GetItem(Last);
        if (Prev->IsText() && Prev->StyleNo == StyleNo && Prev->GetTag() == Link) {
            L.Doc->SetItemTextW(Last, L.Doc->GetItemTextW(Last) + Text);
            return;
        }
    }
    auto Item = std::make_unique<TKLTextItemInfo>(StyleNo, Text);
    Item->SetTag(Link);
    Add(std::move(Item), false);
}

void TKLDocumentBuilder::AddPageNumber(const UnicodeString& Shown, const TFontInfo& Font) {
    if (!ParagraphOpen()) StartParagraph(Font);
    auto Item =
        std::make_unique<TKLTextItemInfo>(TextStyle(Font), Shown.empty() ? UnicodeString(u"1") : Shown);
    Item->SetTag(KLPageNumberTag);
    Add(std::move(Item), false);
}

void TKLDocumentBuilder::AddTab(const TFontInfo& Font) {
    if (!ParagraphOpen()) StartParagraph(Font);
    Add(std::make_unique<TKLTabItemInfo>(TextStyle(Font)), false);
}

// Notes the break for the next item. Without an open paragraph, one is started with an empty text
// item, so that there is a line to break after.
void TKLDocumentBuilder::AddLineBreak() {
    if (!ParagraphOpen()) {
        TFontInfo F;
        StartParagraph(F);
        Add(std::make_unique<TKLTextItemInfo>(TextStyle(F), UnicodeString()), false);
    }
    Top().LineBreak = true;
}

void TKLDocumentBuilder::AddBreak(int WidthPixels, TColor Color) {
    auto B = std::make_unique<TKLBreakItemInfo>();
    B->Width = std::clamp(WidthPixels, 1, 100);
    B->Color = Color;
    Add(std::move(B), true);
}

void TKLDocumentBuilder::AddPicture(std::string Data, int WidthTwips, int HeightTwips,
                                    const UnicodeString& Alt) {
    // The picture is recognised before a paragraph is opened, so data of an unknown type leaves no
    // empty paragraph behind.
    std::unique_ptr<TKLGraphicItemInfo> G = KLMakePictureItem(std::move(Data), Alt);
    if (!G) return;
    // A shown size equal to the picture's own size (within a pixel) is kept as "own size".
    auto Shown = [&](int Twips, int Own) {
        // At 15 twips a pixel, a picture 100 pixels wide has 1500 twips of its own: a shown width
        // of 1510 gives 0, while 1600 is converted and kept.
        return Twips > 0 && std::abs(Twips - Own * 15) > 15 ? FromTwips(Twips) : 0;
    };
    G->ImageWidth = Shown(WidthTwips, G->GraphicWidth);
    G->ImageHeight = Shown(HeightTwips, G->GraphicHeight);
    if (!ParagraphOpen()) StartParagraph(TFontInfo());
    Add(std::move(G), false);
}

// A table inside a table needs an open cell to stand in, so one is opened in the outer table when
// there is none.
void TKLDocumentBuilder::BeginTable() {
    if (!FTables.empty() && !FTables.back()->CellOpen) BeginCell();
    if (int(FTables.size()) >= KLReaderMaxTableDepth) throw EKalamosError(u"Tables nested too deeply");
    Top().Open = false;
    auto T = std::make_unique<TTable>();
    // The pending page break is held with the table; left in FPageBreak it would go to the first
    // item of the first cell. EndTable gives it back for the table item.
    T->PageBreak = FPageBreak;
    FPageBreak = false;
    FTables.push_back(std::move(T));
}

// A row still open is ended first, and with it its open cell, so a reader may leave out the end of
// a row.
void TKLDocumentBuilder::BeginRow() {
    if (FTables.empty()) return;
    if (FTables.back()->RowOpen) EndRow();
    FTables.back()->Rows.emplace_back();
    FTables.back()->RowOpen = true;
}

// Ends the cell still open and opens a row when needed, then pushes a level with a document of its
// own. FCells counts over all tables, nested ones included, so many small tables meet the limit as
// one large table does.
void TKLDocumentBuilder::BeginCell() {
    if (FTables.empty()) return;
    TTable& T = *FTables.back();
    if (T.CellOpen) EndCell();
    if (!T.RowOpen) BeginRow();
    if (++FCells > KLReaderMaxCells) throw EKalamosError(u"Too many table cells");
    auto L = std::make_unique<TLevel>();
    L->Own = std::make_unique<TCustomKLData>(FSheet);
    L->Doc = L->Own.get();
    FLevels.push_back(std::move(L));
    T.CellOpen = true;
}

// The top level always belongs to the open cell of the innermost table. While a nested table
// stands between its cells this returns at once, and the outer cell stays open until that table
// has ended.
void TKLDocumentBuilder::EndCell(const TKLCellAttrs& Attrs) {
    if (FTables.empty() || !FTables.back()->CellOpen) return;
    TTable& T = *FTables.back();
    std::unique_ptr<TLevel> L = std::move(FLevels.back());
    FLevels.pop_back();
    T.CellOpen = false;
    T.Rows.back().push_back({std::move(L->Own), Attrs});
}

void TKLDocumentBuilder::EndRow(const std::vector<TKLCellAttrs>& Attrs) {
    if (FTables.empty()) return;
    TTable& T = *FTables.back();
    if (T.CellOpen) EndCell();
    if (!T.RowOpen) return;
    T.RowOpen = false;
    auto& Row = T.Rows.back();
    // Attributes that are known only at the end of the row replace those given to EndCell, cell by
    // cell. Cells beyond the end of Attrs keep theirs.
    for (size_t i = 0; i < Row.size() && i < Attrs.size(); ++i) Row[i].Attrs = Attrs[i];
    // Rows without cells are not kept, so every row left for EndTable has at least one.
    if (Row.empty()) T.Rows.pop_back();
}

void TKLDocumentBuilder::SetTableWidths(int WidthTwips, const std::vector<int>& ColumnTwips) {
    if (FTables.empty()) return;
    FTables.back()->WidthTwips = WidthTwips;
    FTables.back()->ColumnTwips = ColumnTwips;
}

void TKLDocumentBuilder::SetTableBorders(int BorderPixels, int CellBorderPixels, TColor BorderColor) {
    if (FTables.empty()) return;
    FTables.back()->Border = BorderPixels;
    FTables.back()->CellBorder = CellBorderPixels;
    FTables.back()->BorderColor = BorderColor;
}

void TKLDocumentBuilder::SetTablePadding(int Twips) {
    // 14400 twips are ten inches.
    if (!FTables.empty()) FTables.back()->PaddingTwips = std::clamp(Twips, 0, 14400);
}

void TKLDocumentBuilder::SetTableHeadingRows(int Count) {
    if (!FTables.empty()) FTables.back()->HeadingRows = std::max(0, Count);
}

// Accepts a place in the document ("#...") or one of the four schemes below, in any letter case.
// Anything else, relative paths included, is refused.
bool TKLDocumentBuilder::IsSafeLink(const UnicodeString& Target) {
    if (Target.empty() || Target.size() > 4096) return false;
    if (Target[0] == u'#') return true;
    UnicodeString Lower;
    for (char16_t C : Target.substr(0, 8)) Lower += C < 128 ? char16_t(std::tolower(int(C))) : C;
    for (const char16_t* Scheme : {u"http://", u"https://", u"mailto:", u"ftp://"})
        if (Lower.starts_with(Scheme)) return true;
    return false;
}

// Turns the collected rows into a table item in four steps: column spans from cell edges, the
// grid's width and its limits, cell contents with vertical merges, and last the merges and the
// table's own properties. The table leaves FTables first, so that Top() and Add work on the level
// around it.
void TKLDocumentBuilder::EndTable() {
    if (FTables.empty()) return;
    EndRow();
    std::unique_ptr<TTable> T = std::move(FTables.back());
    FTables.pop_back();
    auto& Rows = T->Rows;
    if (Rows.empty()) return;

    // Spans from cell edges, when the reader gave them: the grid is every edge of the table.
    std::vector<int> Edges;
    for (auto& R : Rows)
        for (auto& C : R)
            if (C.Attrs.RightEdge > 0) Edges.push_back(C.Attrs.RightEdge);
    std::sort(Edges.begin(), Edges.end());
    Edges.erase(std::unique(Edges.begin(), Edges.end()), Edges.end());
    if (Edges.size() > size_t(KLReaderMaxColumns)) throw EKalamosError(u"Table has too many columns");
    if (!Edges.empty())
        for (auto& R : Rows) {
            int Left = 0;
            for (auto& C : R) {
                if (C.Attrs.RightEdge <= 0) continue;
                auto From = std::upper_bound(Edges.begin(), Edges.end(), Left);
                auto To = std::upper_bound(Edges.begin(), Edges.end(), C.Attrs.RightEdge);
                // With right edges 1000, 3000 in one row and 2000, 3000 in the next, the grid is
                // 1000, 2000, 3000. The first row spans 1 and 2 columns, the second 2 and 1. A
                // cell that adds no width still takes one column.
                C.Attrs.ColSpan = std::max(1, int(To - From));
                Left = std::max(Left, C.Attrs.RightEdge);
            }
        }
    int Cols = 0;
    for (auto& R : Rows) {
        int W = 0;
        for (auto& C : R) {
            C.Attrs.ColSpan = std::clamp(C.Attrs.ColSpan, 1, KLReaderMaxColumns);
            W += C.Attrs.ColSpan;
            // Tested after each cell, with every span already clamped, so the sum cannot overflow.
            if (W > KLReaderMaxColumns) throw EKalamosError(u"Table has too many columns");
        }
        Cols = std::max(Cols, W);
    }
    if (Cols == 0) return;
    // The grid may hold more cells than were read (spans, short rows), but not without bound: a few
    // bytes of spans must not become millions of cells.
    int64_t Read = 0;
    for (auto& R : Rows) Read += int64_t(R.size());
    int64_t Grid = int64_t(Cols) * int64_t(Rows.size());
    // Ten cells read allow a grid of 64 * 10 + 1024 = 1664 cells. The product is 64-bit, so it
    // cannot wrap round below the limit.
    if (Grid > KLReaderMaxCells || Grid > 64 * Read + 1024) throw EKalamosError(u"Table has too many cells");

    TCustomKLData* Doc = Top().Doc;
    auto Table = std::make_unique<TKLTableItemInfo>(int(Rows.size()), Cols, Doc);
    struct TMain {
        int Row, Col, ColSpan, RowSpan;
    };
    std::vector<TMain> Mains;
    std::vector<int> Owner(Cols, -1);  // index in Mains of the vertical merge open in each column
    for (int r = 0; r < int(Rows.size()); ++r) {
        int c = 0;
        for (auto& C : Rows[r]) {
            if (c >= Cols) break;
            int Span = std::min(C.Attrs.ColSpan, Cols - c);
            int O = Owner[c];
            // A cell continues a merge only if it starts in the same column as the merge's first
            // cell and the merge reached the row just above. Otherwise it becomes a cell of its
            // own.
            if (C.Attrs.VMerge == 2 && O >= 0 && Mains[O].Col == c && Mains[O].Row + Mains[O].RowSpan == r) {
                ++Mains[O].RowSpan;
                // Content found in a continuing cell is appended to the merge's first cell, not
                // lost.
                if (C.Content && C.Content->ItemCount() > 0 && !OnlyEmptyParagraph(*C.Content))
                    MoveItems(*C.Content, *Table->GetCells(Mains[O].Row, Mains[O].Col));
                // Steps by the width of the first cell, not of this one, so the rest of the row
                // stays in line with the merge.
                c += Mains[O].ColSpan;
                continue;
            }
            TKLTableCellData* Cell = Table->GetCells(r, c);
            if (C.Content && !OnlyEmptyParagraph(*C.Content)) {
                TrimCellEnd(*C.Content);
                MoveItems(*C.Content, *Cell);
            }
            Cell->Color = C.Attrs.Color;
            Cell->VAlign = std::clamp(C.Attrs.VAlign, 0, 2);
            Mains.push_back({r, c, Span, 1});
            // Only VMerge 1 opens a merge. A first cell with 1 and two cells below it with 2 end
            // as one entry with RowSpan 3. Any other cell closes what was open in the columns it
            // covers.
            for (int k = c; k < c + Span; ++k) Owner[k] = C.Attrs.VMerge == 1 ? int(Mains.size()) - 1 : -1;
            c += Span;
        }
        // A row that ends early closes the merges in the columns it does not reach.
        for (; c < Cols; ++c) Owner[c] = -1;
    }
    // Merging waits until all rows are placed, because RowSpan grows with each row and contents
    // are put in by plain grid position.
    for (const TMain& M : Mains)
        if (M.ColSpan > 1 || M.RowSpan > 1) Table->MergeCells(M.Row, M.Col, M.ColSpan, M.RowSpan, true);
    if (T->WidthTwips > 0) Table->BestWidth = FromTwips(T->WidthTwips);
    if (!T->ColumnTwips.empty()) {
        // Sized to the grid, whatever number of widths was given; columns without a positive width
        // keep 0.
        Table->ColWidths.assign(Cols, 0);
        for (int c = 0; c < Cols && c < int(T->ColumnTwips.size()); ++c)
            Table->ColWidths[c] = T->ColumnTwips[c] > 0 ? FromTwips(T->ColumnTwips[c]) : 0;
    }
    if (T->Border >= 0) Table->BorderWidth = std::min(T->Border, 100);
    if (T->CellBorder >= 0) Table->CellBorderWidth = std::min(T->CellBorder, 100);
    Table->BorderColor = T->BorderColor;
    if (T->PaddingTwips >= 0) Table->CellPadding = FromTwips(T->PaddingTwips);
    Table->HeadingRowCount = std::min(T->HeadingRows, int(Rows.size()));
    // Set again just before Add, which moves it onto the table item.
    FPageBreak = FPageBreak || T->PageBreak;
    Add(std::move(Table), true);
}

// Ends whatever is still open and replaces the target's content. The target is cleared only here,
// so an error while reading leaves its old items in place.
void TKLDocumentBuilder::Commit() {
    while (!FTables.empty()) EndTable();
    Top().Open = false;
    TrimCellEnd(*FRoot);
    FTarget.Clear();
    MoveItems(*FRoot, FTarget);
    // Page setup, header and footer belong to the root document; a target inside another document
    // takes the items only. A page setup that Check objects to is left out.
    if (FTarget.GetRootData() == &FTarget) {
        if (PageSetup && PageSetup->Check().empty()) FTarget.GetRootProperties().PageSetup = *PageSetup;
        FTarget.SetPageHeader(std::move(PageHeader));
        FTarget.SetPageFooter(std::move(PageFooter));
    }
    FTarget.RecalcMarkers();
}

// Runs Read on a builder and commits the result. Reading adds styles to the target's own sheet, so
// the three style lists are saved before and put back when anything fails.
void KLBuildDocument(TCustomKLData& Target, const std::function<void(TKLDocumentBuilder&)>& Read) {
    TKLStyle* Sheet = Target.GetKLStyle();
    std::unique_ptr<TKLStyle> Saved;
    if (Sheet) Saved = std::make_unique<TKLStyle>(*Sheet);
    auto Restore = [&] {
        if (Sheet) {
            Sheet->TextStyles = Saved->TextStyles;
            Sheet->TextStyles.Changed();
            Sheet->ParaStyles = Saved->ParaStyles;
            Sheet->ListStyles = Saved->ListStyles;
        }
    };
    try {
        TKLDocumentBuilder B(Target);
        Read(B);
        B.Commit();
    } catch (const Exception&) {
        Restore();
        throw;
    } catch (const std::exception& E) {
        // Errors of the standard library, such as a failed allocation, reach the caller as
        // EKalamosError too.
        Restore();
        throw EKalamosError(u"Cannot read the document: " + UTF8ToUnicode(E.what()));
    }
}

// The type comes from the data's own header, not from a file name, and null is answered when it is
// unknown. The header is read before Data is moved into the item.
std::unique_ptr<TKLGraphicItemInfo> KLMakePictureItem(std::string Data, const UnicodeString& Alt) {
    TKLPictureHeader H = KLReadPictureHeader(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
    if (H.Type == klgrtUnknown) return nullptr;
    auto G = std::make_unique<TKLGraphicItemInfo>();
    G->Data = std::move(Data);
    G->Extension = ExtensionOf(H.Type);
    G->GraphicWidth = H.Width;
    G->GraphicHeight = H.Height;
    G->Alt = Alt;
    return G;
}

// The target of a HYPERLINK field is its first quoted string; without a closing quote the result
// is empty. HYPERLINK "a.htm" gives a.htm, and HYPERLINK \l "Top" gives #Top.
UnicodeString KLHyperlinkFieldTarget(const UnicodeString& Instr) {
    size_t P = Instr.find_first_not_of(u' ');
    if (P == UnicodeString::npos || Instr.compare(P, 9, u"HYPERLINK") != 0) return UnicodeString();
    size_t Q1 = Instr.find(u'"', P), Q2 = Q1 == UnicodeString::npos ? Q1 : Instr.find(u'"', Q1 + 1);
    if (Q2 == UnicodeString::npos) return UnicodeString();
    UnicodeString T = Instr.substr(Q1 + 1, Q2 - Q1 - 1);
    // Only a \l before the first quote counts. When there is none, find answers npos, which is
    // never below Q1.
    bool Place = Instr.find(u"\\l", P) < Q1;
    return Place ? u"#" + T : T;
}
