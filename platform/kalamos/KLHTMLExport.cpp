// KLHTMLExport.cpp — HTML and plain-text export.
#include "KLHTMLExport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>

#include "KLExportLayout.h"
#include "KLTable.h"
#include "KLTextLayout.h"
#include "KLXMLReader.h"
#include "rtl/KLExceptions.h"

// Turns a document into one HTML page, or into plain text. A page takes two passes over the items:
// the first numbers the looks of tables and cells, so that the style sheet can go out before the
// body that refers to it, and the second writes the items, recursing into table cells. The writer
// gathers output in a buffer and hands it to the sink in slices, while the caller's saving data
// carries the picture counter, the pictures saved so far and the nesting depth. Both passes must
// compute a look in the same way, or an element misses its class.
void AppendHTMLText(std::string& Out, std::u16string_view Text) {
    KLAppendEscapedMarkup(Out, Text, TKLMarkupDialect::HTML);
}

std::string StringToHTMLStringW(const UnicodeString& Text) {
    std::string Out;
    AppendHTMLText(Out, Text);
    return Out;
}

UnicodeString KLGetHTMLPath(const UnicodeString& Path) {
    UnicodeString P = Path;
    for (char16_t& C : P)
        if (C == u'\\') C = u'/';
    return P;
}

namespace {
// Keeps file names to letters, digits and a few safe marks, so stored extensions cannot escape the folder.
std::string SafeExtension(const std::string& Ext) {
    std::string S;
    for (char C : Ext)
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) S += C;
    // An extension with nothing left becomes "bin", and a long one is cut to eight characters.
    return S.empty() ? std::string("bin") : S.substr(0, 8);
}
}  // namespace

UnicodeString KLSaveHTMLPicture(TKLHTMLSavingData& D, const std::string& Bytes,
                                const std::string& Extension) {
    const size_t Hash = std::hash<std::string>()(Bytes);
    // The hash only narrows the search: different pictures may share one, so the bytes themselves
    // decide. The size test keeps an index entry that does not match the list from reading past
    // its end.
    for (auto [It, End] = D.PictureIndex.equal_range(Hash); It != End; ++It)
        if (It->second < D.SavedPictures.size() && D.SavedPictures[It->second].Bytes == Bytes)
            return D.SavedPictures[It->second].FileName;
    // The counter is raised before use, so with the default prefix and a counter of 0 the first
    // picture with the extension png is img1.png.
    UnicodeString Name =
        D.ImagePrefix + UTF8ToUnicode(std::to_string(++D.ImageCounter) + "." + SafeExtension(Extension));
    // A slash in the prefix would move the file to another folder, so the whole name is flattened:
    // the prefix "a/b" gives a_b1.png.
    for (char16_t& C : Name)
        if (C == u'/' || C == u'\\') C = u'_';
    UnicodeString Dir = KLGetHTMLPath(D.ImagePath);
    if (!Dir.empty() && Dir.back() != u'/') Dir += u'/';
    if (D.WritePictureFiles) {
        std::ofstream F(UnicodeToUTF8(Dir + Name), std::ios::binary);
        F.write(Bytes.data(), std::streamsize(Bytes.size()));
        // Raising here comes before the picture is recorded, so a failed write leaves no entry
        // that a later use of the same bytes would be pointed to. The counter has moved on all the
        // same.
        if (!F) throw EKalamosError(u"Cannot write the picture file " + Dir + Name);
    }
    // The index entry takes the list's size before the push, which is the place the new picture
    // then gets, so these two lines must stay in this order.
    D.PictureIndex.emplace(Hash, D.SavedPictures.size());
    D.SavedPictures.push_back({Dir + Name, Bytes});
    return Dir + Name;
}

namespace {
std::string FontCSS(const TFontInfo& F) {
    std::string S =
        "font-family:'" + StringToHTMLStringW(F.FontName) + "';font-size:" + std::to_string(F.Size) + "pt;";
    if (F.Style & fsBold) S += "font-weight:bold;";
    if (F.Style & fsItalic) S += "font-style:italic;";
    // Underline and strike-out share one CSS property and so go into a single declaration; of two
    // separate ones the second would replace the first.
    if (F.Style & (fsUnderline | fsStrikeOut))
        S += std::string("text-decoration:") + ((F.Style & fsUnderline) ? "underline " : "") +
             ((F.Style & fsStrikeOut) ? "line-through" : "") + ";";
    if (F.Color != clNone) S += "color:" + KLColorToHTML(F.Color) + ";";
    if (F.BackColor != clNone) S += "background-color:" + KLColorToHTML(F.BackColor) + ";";
    return S;
}

const char* AlignCSS(TKLAlignment A) {
    switch (A) {
        case klaRight:
            return "right";
        case klaCenter:
            return "center";
        case klaJustify:
            return "justify";
        default:
            return "left";
    }
}

// The style of a block that starts a new page.
const char* const PageBreakCSS = "break-before:page;page-break-before:always;";

// The look a table or a cell has on the style sheet: what its class (or, past the cap, its own style
// attribute) says. Widths are in pixels, -1 where none is written.
struct TTableLook {
    bool PageBreak;
    int BorderPx;
    TColor BorderColor;
    int WidthPx;
    TColor Color;
    // The order over all members is the key order of the map in TLookClasses. Whatever changes the
    // CSS of a look has to be a member, or two different looks would share one class.
    auto operator<=>(const TTableLook&) const = default;
};
struct TCellLook {
    int PaddingPx;
    int BorderPx;
    TColor BorderColor;
    bool Head;
    // 0 top, 1 middle, 2 bottom: an index into the words in AppendCSS, so it must be in range
    // before it gets there.
    int VAlign;
    TColor Color;
    auto operator<=>(const TCellLook&) const = default;
};

// The element of a paragraph: h1..h6 for the headings, p for the rest.
const char* ParagraphTag(const TCustomKLData& Data, int ParaNo) {
    static const char* const Tags[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6"};
    const TKLStyle* S = Data.GetKLStyle();
    const int Level = S && ParaNo >= 0 && ParaNo < int(S->ParaStyles.size())
                          ? KLHeadingLevel(S->ParaStyles[ParaNo].StyleName)
                          : 0;
    // No style sheet, a paragraph number outside it or a level past 6 all fall back to index 0, a
    // plain p; level 2 gives h2.
    return Tags[Level >= 1 && Level <= 6 ? Level : 0];
}

void AppendInt(std::string& Out, long long V) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char Buf[24];
    Out.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, V).ptr);
}
void AppendPx(std::string& Out, int Px) {
    AppendInt(Out, Px);
    Out += "px";
}
// Red is the lowest byte of a TColor, so the bytes go out from the low end: 0x0080FF becomes
// #FF8000. The buffer has no terminating zero, hence the explicit length of 7.
void AppendColor(std::string& Out, TColor Color) {
    static const char Digits[] = "0123456789ABCDEF";
    char Buf[7] = {'#'};
    for (int Byte = 0; Byte < 3; ++Byte) {
        const unsigned V = (unsigned(Color) >> (8 * Byte)) & 0xFF;
        Buf[1 + 2 * Byte] = Digits[V >> 4];
        Buf[2 + 2 * Byte] = Digits[V & 0xF];
    }
    Out.append(Buf, 7);
}
}  // namespace

std::string KLColorToHTML(TColor Color) {
    std::string S;
    AppendColor(S, Color);
    return S;
}

namespace {
void AppendBorder(std::string& Out, int Px, TColor Color) {
    Out += "border:";
    AppendPx(Out, Px);
    Out += " solid ";
    AppendColor(Out, Color);
    Out += ';';
}

void AppendCSS(std::string& Out, const TTableLook& L) {
    if (L.PageBreak) Out += PageBreakCSS;
    Out += "border-collapse:collapse;";
    if (L.BorderPx >= 0) AppendBorder(Out, L.BorderPx, L.BorderColor);
    if (L.WidthPx >= 0) {
        Out += "width:";
        AppendPx(Out, L.WidthPx);
        Out += ';';
    }
    if (L.Color != clNone) {
        Out += "background-color:";
        AppendColor(Out, L.Color);
        Out += ';';
    }
}
void AppendCSS(std::string& Out, const TCellLook& L) {
    Out += "padding:";
    AppendPx(Out, L.PaddingPx);
    Out += ';';
    if (L.BorderPx >= 0) AppendBorder(Out, L.BorderPx, L.BorderColor);
    // Browsers show th bold and centred by default; this takes that back, so that the text and
    // paragraph styles inside decide.
    if (L.Head) Out += "font-weight:normal;text-align:left;";
    static const char* const VAlign[] = {"top", "middle", "bottom"};
    Out += "vertical-align:";
    Out += VAlign[L.VAlign];
    Out += ';';
    if (L.Color != clNone) {
        Out += "background-color:";
        AppendColor(Out, L.Color);
        Out += ';';
    }
}

// Converts at 96 pixels to the inch, the CSS pixel. Without a style sheet to convert by, the
// length is taken as it stands.
int PxOf(const TCustomKLData* Owner, int Length) {
    const TKLStyle* S = Owner ? Owner->GetKLStyle() : nullptr;
    return S ? S->GetAsPixels(Length, 96) : Length;
}

// A stored width of zero or less turns into -1, which AppendCSS leaves out. Collect and Table both
// come through here, so the look that was numbered and the look asked for later are equal.
TTableLook TableLook(const TKLTableItemInfo& T) {
    const TCustomKLData* Owner = T.GetOwnerData();
    return {T.PageBreakBefore, T.BorderWidth > 0 ? PxOf(Owner, T.BorderWidth) : -1, T.BorderColor,
            T.BestWidth > 0 ? PxOf(Owner, T.BestWidth) : -1, T.Color};
}
// The part of a cell's look that its table gives every cell.
TCellLook CellLookOfTable(const TKLTableItemInfo& T) {
    const TCustomKLData* Owner = T.GetOwnerData();
    return {PxOf(Owner, T.CellPadding),
            T.CellBorderWidth > 0 ? PxOf(Owner, T.CellBorderWidth) : -1,
            T.BorderColor,
            false,
            0,
            clNone};
}
// Takes the table's part by value and fills in what differs from cell to cell. The clamp keeps a
// stored alignment outside 0..2 from reading past the three words in AppendCSS.
TCellLook CellLook(TCellLook Look, const TKLTableCellData& Cell, bool Head) {
    Look.Head = Head;
    Look.VAlign = std::clamp(Cell.VAlign, 0, 2);
    Look.Color = Cell.Color;
    return Look;
}

// Looks numbered in the order they first appear, so that the same document always gets the same class
// names. Past MaxClasses a look gets no class: such cells and tables carry their own style attribute,
// so that a page of many colours keeps its style sheet (and a reader's) bounded.
template <class TLook>
class TLookClasses {
public:
    static constexpr int MaxClasses = 4096;
    void Add(const TLook& Look) {
        // The size test comes first, so a full index takes no further look. A look is appended
        // only when emplace finds it new, and its number is the size before the append, thus its
        // place in FOrder: red, blue, red gives 0 and 1, and the third finds 0 again.
        if (FIndex.size() < size_t(MaxClasses) && FIndex.emplace(Look, int(FOrder.size())).second)
            FOrder.push_back(Look);
    }
    // The class number of a look, -1 for none.
    int Find(const TLook& Look) const {
        auto It = FIndex.find(Look);
        return It == FIndex.end() ? -1 : It->second;
    }
    const std::vector<TLook>& Looks() const { return FOrder; }

private:
    // FIndex leads from a look to its number and FOrder from the number back to the look; Add
    // keeps the two in step.
    std::map<TLook, int> FIndex;
    std::vector<TLook> FOrder;
};

// Deeper nesting is not written.
constexpr int MaxDepth = 64;

// Writes a page: the style sheet first, with a class for each look of a table or a cell found in the
// document, then the body, handed to the sink a slice at a time.
class THTMLWriter {
public:
    THTMLWriter(TKLHTMLSavingData& D, const TKLHTMLSink& Sink) : D(D), FSink(Sink) {
        // The room beyond one slice takes the row or item that carries the buffer over the limit,
        // which usually saves a reallocation.
        FOut.reserve(Slice + (1 << 16));
    }

    void Page(const TCustomKLData& Data, const UnicodeString& Title) {
        // Fills FTables and FCells, from which StyleRules writes the CSS below; from here on they
        // are only read.
        Collect(Data, 0);
        FOut += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
        AppendHTMLText(FOut, Title);
        FOut += "</title>\n<style>\n";
        PageRule(Data.GetPageSetup());
        if (const TKLStyle* S = Data.GetKLStyle()) {
            // The class number is the index in the style sheet, the same number that Item writes
            // from StyleNo, so .ts3 is TextStyles[3].
            for (int i = 0; i < S->TextStyles.Count(); ++i) {
                FOut += ".ts";
                AppendInt(FOut, i);
                FOut += " {" + FontCSS(S->TextStyles[i]) + "}\n";
            }
            for (size_t i = 0; i < S->ParaStyles.size(); ++i) {
                // The paragraph's own spacing and indents, so the browser's default paragraph margins
                // do not apply.
                const auto& P = S->ParaStyles[i];
                FOut += ".ps";
                AppendInt(FOut, int(i));
                FOut += " {text-align:";
                FOut += AlignCSS(P.Alignment);
                FOut += ";margin:";
                // Top, right, bottom, left: the order in which the CSS margin shorthand reads four
                // values.
                for (TKLStyleLength V : {P.SpaceBefore, P.RightIndent, P.SpaceAfter, P.LeftIndent}) {
                    AppendPx(FOut, S->GetAsPixels(V, 96));
                    FOut += ' ';
                }
                // The loop leaves a space after the last length, and the semicolon takes its
                // place.
                FOut.back() = ';';
                FOut += "text-indent:";
                AppendPx(FOut, S->GetAsPixels(P.FirstIndent, 96));
                FOut += ";}\n";
            }
        }
        StyleRules(".tb", FTables);
        StyleRules(".cl", FCells);
        FOut += "</style>\n</head>\n<body";
        if (D.BackgroundColor != clNone) {
            FOut += " style=\"background-color:";
            AppendColor(FOut, D.BackgroundColor);
            FOut += '"';
        }
        FOut += ">\n";
        Body(Data);
        FOut += "</body>\n</html>\n";
        // What is left below a full slice goes out here, so the sink is called at least once for a
        // page.
        FSink(FOut);
        FOut.clear();
    }

private:
    // How much of the page is gathered before it goes to the sink.
    static constexpr size_t Slice = size_t(1) << 20;

    // The buffer goes out whole once it has reached the limit, so a slice can be larger than
    // Slice. Calls stand only where the text may be split between two slices: after a table row
    // and after a top-level item.
    void Drain() {
        if (FOut.size() < Slice) return;
        FSink(FOut);
        FOut.clear();
    }

    template <class TLook>
    void StyleRules(const char* Prefix, const TLookClasses<TLook>& Classes) {
        for (size_t i = 0; i < Classes.Looks().size(); ++i) {
            FOut += Prefix;
            AppendInt(FOut, int(i));
            FOut += " {";
            AppendCSS(FOut, Classes.Looks()[i]);
            FOut += "}\n";
        }
    }

    // The page the document is printed on, for printing from a browser.
    void PageRule(const TKLPageSetup& P) {
        auto Mm = [this](int Length) {
            char Buf[24];
            // Lengths of the page setup count hundredths of a millimetre, and %g drops zeros at
            // the end: 21000 is written as 210mm, 1050 as 10.5mm.
            FOut.append(Buf, size_t(std::snprintf(Buf, sizeof Buf, "%gmm", Length / 100.0)));
        };
        FOut += "@page {size:";
        Mm(P.PageWidth());
        FOut += ' ';
        Mm(P.PageHeight());
        FOut += ";margin:";
        for (int M : {P.TopMargin, P.RightMargin, P.BottomMargin, P.LeftMargin}) {
            Mm(M);
            FOut += ' ';
        }
        FOut.back() = ';';
        FOut += "}\n";
    }

    // The looks of the tables and cells the body will write, in the order it writes them.
    void Collect(const TCustomKLData& Data, int Depth) {
        // Depth grows by one for each table, as D.Depth does in the body, so that both passes stop
        // at the same nesting when D.Depth starts at 0.
        if (Depth > MaxDepth) return;
        for (int i = 0; i < Data.ItemCount(); ++i) {
            auto* T = dynamic_cast<const TKLTableItemInfo*>(Data.GetItem(i));
            if (!T) continue;
            FTables.Add(TableLook(*T));
            const TCellLook Base = CellLookOfTable(*T);
            // A heading count larger than the table is cut to the rows there are. Table cuts it in
            // the same way; otherwise the heading flag of a cell's look would differ between the
            // passes.
            const int Head = std::min(T->HeadingRowCount, T->GetRowCount());
            for (int r = 0; r < T->GetRowCount(); ++r)
                for (int c = 0; c < T->GetColCount(); ++c)
                    if (const TKLTableCellData* Cell = T->GetCells(r, c)) {
                        FCells.Add(CellLook(Base, *Cell, r < Head));
                        Collect(*Cell, Depth + 1);
                    }
        }
    }

    // A class attribute for a look that has one, else the look as the element's own style.
    template <class TLook>
    void LookAttribute(const char* Prefix, const TLookClasses<TLook>& Classes, const TLook& Look) {
        if (const int N = Classes.Find(Look); N >= 0) {
            FOut += " class=\"";
            FOut += Prefix;
            AppendInt(FOut, N);
            FOut += '"';
        } else {
            FOut += " style=\"";
            AppendCSS(FOut, Look);
            FOut += '"';
        }
    }

    void Table(const TKLTableItemInfo& T) {
        FOut += "<table";
        LookAttribute("tb", FTables, TableLook(T));
        FOut += ">\n";
        bool Widths = false;
        for (int W : T.ColWidths) Widths = Widths || W > 0;
        // Browsers match col elements to columns by position. As soon as one column has a width,
        // every column therefore gets a col, with or without a width of its own.
        if (Widths) {
            FOut += "<colgroup>";
            for (int c = 0; c < T.GetColCount(); ++c) {
                // ColWidths may be shorter than the column count; columns past its end count as
                // having no width.
                const int W = c < int(T.ColWidths.size()) ? T.ColWidths[c] : 0;
                if (W > 0) {
                    FOut += "<col style=\"width:";
                    AppendPx(FOut, PxOf(T.GetOwnerData(), W));
                    FOut += "\">";
                } else {
                    FOut += "<col>";
                }
            }
            FOut += "</colgroup>\n";
        }
        const TCellLook Base = CellLookOfTable(T);
        // Holds for the bodies of all cells and is taken back after the last row. Body reads it to
        // stop at MaxDepth and to leave draining to the rows while inside a cell.
        ++D.Depth;
        const int Head = std::min(T.HeadingRowCount, T.GetRowCount());
        for (int r = 0; r < T.GetRowCount(); ++r) {
            if (r == 0 && Head > 0) FOut += "<thead>\n";
            // With two heading rows out of five, row 0 opens thead, and row 2 closes it and opens
            // tbody. Without heading rows, row 0 opens tbody at once.
            if (r == Head) FOut += r > 0 ? "</thead>\n<tbody>\n" : "<tbody>\n";
            FOut += "<tr>";
            const char* Tag = r < Head ? "th" : "td";
            for (int c = 0; c < T.GetColCount(); ++c) {
                const TKLTableCellData* Cell = T.GetCells(r, c);
                // A place without a cell writes no element at all; an empty td here would push the
                // cells after it one column to the right.
                if (!Cell) continue;
                FOut += '<';
                FOut += Tag;
                if (Cell->ColSpan() > 1) {
                    FOut += " colspan=\"";
                    AppendInt(FOut, Cell->ColSpan());
                    FOut += '"';
                }
                if (Cell->RowSpan() > 1) {
                    FOut += " rowspan=\"";
                    AppendInt(FOut, Cell->RowSpan());
                    FOut += '"';
                }
                LookAttribute("cl", FCells, CellLook(Base, *Cell, r < Head));
                Backgrounds(T, r, c, *Cell);
                if (!Cell->GetHint().empty()) {
                    FOut += " title=\"";
                    AppendHTMLText(FOut, Cell->GetHint());
                    FOut += '"';
                }
                FOut += '>';
                Body(*Cell);
                FOut += "</";
                FOut += Tag;
                FOut += '>';
            }
            FOut += "</tr>\n";
            // Rows are where a long table lets go of its text; draining between top-level items
            // alone would hold the whole table in memory.
            Drain();
        }
        // A tbody was opened only if some row follows the heading. A table of heading rows alone
        // never came to that point and still has its thead open, and a table without rows opened
        // neither.
        if (Head < T.GetRowCount()) FOut += "</tbody>\n";
        if (Head == T.GetRowCount() && Head > 0) FOut += "</thead>\n";
        --D.Depth;
        FOut += "</table>\n";
    }

    // The cell's own picture first; an application's image (a diagram) second, shown once, where its
    // position puts it. These differ from cell to cell, so they stay in the cell's style attribute.
    void Backgrounds(const TKLTableItemInfo& T, int r, int c, const TKLTableCellData& Cell) {
        // The strings are members, so that their memory serves the next cell too; without the
        // clearing, one cell's pictures would show up in the next.
        FImages.clear();
        FPositions.clear();
        FRepeats.clear();
        if (!Cell.GetBackgroundImage().empty()) {
            const UnicodeString Name =
                KLSaveHTMLPicture(D, Cell.GetBackgroundImage(), Cell.GetBackgroundImageExt());
            FImages = "url('" + UnicodeToUTF8(Name) + "')";
            FPositions = "center";
            FRepeats = "repeat";
        }
        if (T.GetSecondCellBackgroundImage(r, c, D, FImage, FPosition)) {
            // The three lists run in parallel, the n-th image taking the n-th position and repeat,
            // so the comma goes into each under the same condition. Two pictures give the repeats
            // "repeat,no-repeat".
            FImages += (FImages.empty() ? "" : ",") + FImage;
            FPositions += (FPositions.empty() ? "" : ",") + FPosition;
            FRepeats += (FRepeats.empty() ? "" : ",") + std::string("no-repeat");
        }
        if (FImages.empty()) return;
        const std::string Style = "background-image:" + FImages + ";background-position:" + FPositions +
                                  ";background-repeat:" + FRepeats + ";";
        FOut += " style=\"";
        KLAppendEscapedMarkup(FOut, Style, TKLMarkupDialect::HTML);
        FOut += '"';
    }

    void Item(const TCustomKLData& Data, int i) {
        const TCustomKLItemInfo* I = Data.GetItem(i);
        // The item has the first say: an answer of true ends its output here, so a class with HTML
        // of its own never reaches the branches below.
        if (I->SaveToHTML(FOut, D)) return;
        if (I->IsText()) {
            const TKLStyle* S = Data.GetKLStyle();
            // A link needs both a tag for its target and a style marked as hypertext; a tag on
            // ordinary text stays unseen. The count is tested before the style is looked up, so a
            // number past the sheet makes no link instead of reading outside it.
            const bool Link = !I->GetTag().empty() && S && I->StyleNo < S->TextStyles.Count() &&
                              S->TextStyles[I->StyleNo].IsHypertext;
            if (Link) {
                FOut += "<a href=\"";
                AppendHTMLText(FOut, I->GetTag());
                FOut += "\">";
            }
            FOut += "<span class=\"ts";
            AppendInt(FOut, I->StyleNo);
            FOut += "\">";
            AppendHTMLText(FOut, Data.GetItemTextW(i));
            FOut += "</span>";
            if (Link) FOut += "</a>";
        } else if (auto* T = dynamic_cast<const TKLTableItemInfo*>(I)) {
            Table(*T);
        } else if (auto* G = dynamic_cast<const TKLGraphicItemInfo*>(I)) {
            const UnicodeString Name = KLSaveHTMLPicture(D, G->Data, G->Extension);
            FOut += "<img src=\"";
            AppendHTMLText(FOut, Name);
            FOut += "\" alt=\"";
            AppendHTMLText(FOut, G->Alt);
            FOut += '"';
            // A width or height of zero or less is left out, and the browser then uses the
            // picture's own size.
            if (G->ImageWidth > 0) {
                FOut += " width=\"";
                AppendInt(FOut, G->ImageWidth);
                FOut += '"';
            }
            if (G->ImageHeight > 0) {
                FOut += " height=\"";
                AppendInt(FOut, G->ImageHeight);
                FOut += '"';
            }
            FOut += '>';
        } else if (I->StyleNo == klsnTab) {
            // A tab character would collapse into a plain space in HTML, so an em space stands in
            // for it.
            FOut += "&emsp;";
        } else if (dynamic_cast<const TKLListMarkerItemInfo*>(I)) {
            FOut += "<span class=\"marker\">";
            AppendHTMLText(FOut, KLListMarkerText(Data, i));
            // The no-break space sets the marker off from the text without allowing a line break
            // between them.
            FOut += "&nbsp;</span>";
        } else if (I->StyleNo == klsnBreak) {
            FOut += "<hr>";
        }
    }

    void Body(const TCustomKLData& Data) {
        if (D.Depth > MaxDepth) return;
        const char* Open = nullptr;  // the paragraph element open
        for (int i = 0; i < Data.ItemCount(); ++i) {
            const TCustomKLItemInfo* I = Data.GetItem(i);
            const bool Block = I->GetBoolValue(klbpFullLine);
            // A full-line item stands outside any paragraph, so it closes the one open and opens
            // none; a paragraph start closes the last one and opens its own.
            if (I->IsParaStart() || Block) {
                if (Open) {
                    FOut += "</";
                    FOut += Open;
                    FOut += ">\n";
                }
                Open = nullptr;
                if (!Block) {
                    Open = ParagraphTag(Data, I->ParaNo);
                    FOut += '<';
                    FOut += Open;
                    FOut += " class=\"ps";
                    AppendInt(FOut, I->ParaNo);
                    FOut += '"';
                    if (I->PageBreakBefore) {
                        FOut += " style=\"";
                        FOut += PageBreakCSS;
                        FOut += '"';
                    }
                    FOut += '>';
                } else if (I->PageBreakBefore && !dynamic_cast<const TKLTableItemInfo*>(I)) {
                    // A block other than a table needs a wrapper to carry the page break, while a
                    // table has it in its look. The continue skips the common Item call, which
                    // would write the block a second time.
                    FOut += "<div style=\"";
                    FOut += PageBreakCSS;
                    FOut += "\">";
                    Item(Data, i);
                    FOut += "</div>\n";
                    if (D.Depth == 0) Drain();
                    continue;
                }
            } else if (I->BR) {
                // Reached only inside a paragraph; at a paragraph start the new element already
                // begins a new line.
                FOut += "<br>";
            }
            Item(Data, i);
            if (D.Depth == 0) Drain();
        }
        if (Open) {
            FOut += "</";
            FOut += Open;
            FOut += ">\n";
        }
    }

    TKLHTMLSavingData& D;
    // Held by reference, so the sink must outlive the writer. KLSaveHTML creates the writer for a
    // single call, during which the sink stays alive.
    const TKLHTMLSink& FSink;
    std::string FOut;  // the page not yet handed on
    TLookClasses<TTableLook> FTables;
    TLookClasses<TCellLook> FCells;
    std::string FImages, FPositions, FRepeats, FImage, FPosition;  // a cell's backgrounds, reused
};
}  // namespace

// The writer lives for one page, so class numbers start at 0 each time. SavingData belongs to the
// caller: used for several pages, it goes on with its picture counter and shares the pictures
// already saved.
void KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& SavingData, const UnicodeString& Title,
                const TKLHTMLSink& Sink) {
    THTMLWriter(SavingData, Sink).Page(Data, Title);
}

std::string KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& SavingData, const UnicodeString& Title) {
    std::string Page;
    KLSaveHTML(Data, SavingData, Title, [&Page](std::string_view Slice) { Page += Slice; });
    return Page;
}

std::string KLSaveText(const TCustomKLData& Data) {
    std::string Text = UnicodeToUTF8(Data.GetAllText()), Out;
    Out.reserve(Text.size());
    // A carriage return is dropped only when a line feed follows, so a lone one stays. Looking at
    // single bytes is enough, as the bytes of longer UTF-8 characters are all 0x80 or above and
    // never look like CR or LF.
    for (size_t i = 0; i < Text.size(); ++i)
        if (!(Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')) Out += Text[i];
    return Out;
}
