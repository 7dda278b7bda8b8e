// KLHTMLExport.cpp — HTML and plain-text export.
#include "KLHTMLExport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "KLExportLayout.h"
#include "KLTable.h"
#include "KLTextLayout.h"
#include "KLXMLReader.h"
#include "rtl/KLExceptions.h"

std::string StringToHTMLStringW(const UnicodeString& Text) {
    return KLEscapeMarkup(UnicodeToUTF8(Text), TKLMarkupDialect::HTML);
}

UnicodeString KLGetHTMLPath(const UnicodeString& Path) {
    UnicodeString P = Path;
    for (char16_t& C : P)
        if (C == u'\\') C = u'/';
    return P;
}

std::string KLColorToHTML(TColor Color) {
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "#%02X%02X%02X", Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    return Buf;
}

namespace {
// Keeps file names to letters, digits and a few safe marks, so stored extensions cannot escape the folder.
std::string SafeExtension(const std::string& Ext) {
    std::string S;
    for (char C : Ext)
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) S += C;
    return S.empty() ? std::string("bin") : S.substr(0, 8);
}
}  // namespace

UnicodeString KLSaveHTMLPicture(TKLHTMLSavingData& D, const std::string& Bytes,
                                const std::string& Extension) {
    for (const TKLHTMLSavingData::TPicture& Saved : D.SavedPictures)
        if (Saved.Bytes.size() == Bytes.size() && Saved.Bytes == Bytes) return Saved.FileName;
    UnicodeString Name =
        D.ImagePrefix + UTF8ToUnicode(std::to_string(++D.ImageCounter) + "." + SafeExtension(Extension));
    for (char16_t& C : Name)
        if (C == u'/' || C == u'\\') C = u'_';
    UnicodeString Dir = KLGetHTMLPath(D.ImagePath);
    if (!Dir.empty() && Dir.back() != u'/') Dir += u'/';
    if (D.WritePictureFiles) {
        std::ofstream F(UnicodeToUTF8(Dir + Name), std::ios::binary);
        F.write(Bytes.data(), std::streamsize(Bytes.size()));
        if (!F) throw EKalamosError(u"Cannot write the picture file " + Dir + Name);
    }
    D.SavedPictures.push_back({Dir + Name, Bytes});
    return Dir + Name;
}

namespace {
std::string FontCSS(const TFontInfo& F) {
    std::string S =
        "font-family:'" + StringToHTMLStringW(F.FontName) + "';font-size:" + std::to_string(F.Size) + "pt;";
    if (F.Style & fsBold) S += "font-weight:bold;";
    if (F.Style & fsItalic) S += "font-style:italic;";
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

std::string Px(const TCustomKLData* Owner, int Length) {
    const TKLStyle* S = Owner ? Owner->GetKLStyle() : nullptr;
    return std::to_string(S ? S->GetAsPixels(Length, 96) : Length) + "px";
}

// The style of a block that starts a new page.
std::string PageBreakStyle(const TCustomKLItemInfo& I) {
    return I.PageBreakBefore ? "break-before:page;page-break-before:always;" : "";
}

void SaveTable(const TKLTableItemInfo& T, TKLHTMLSavingData& D, std::string& Out) {
    const TCustomKLData* Owner = T.GetOwnerData();
    std::string Style = PageBreakStyle(T) + "border-collapse:collapse;";
    if (T.BorderWidth > 0)
        Style += "border:" + Px(Owner, T.BorderWidth) + " solid " + KLColorToHTML(T.BorderColor) + ";";
    if (T.BestWidth > 0) Style += "width:" + Px(Owner, T.BestWidth) + ";";
    if (T.Color != clNone) Style += "background-color:" + KLColorToHTML(T.Color) + ";";
    Out += "<table style=\"" + Style + "\">\n";
    bool Widths = false;
    for (int W : T.ColWidths) Widths = Widths || W > 0;
    if (Widths) {
        Out += "<colgroup>";
        for (int c = 0; c < T.GetColCount(); ++c) {
            int W = c < int(T.ColWidths.size()) ? T.ColWidths[c] : 0;
            Out += W > 0 ? "<col style=\"width:" + Px(Owner, W) + "\">" : std::string("<col>");
        }
        Out += "</colgroup>\n";
    }
    // Each cell's own style: its border and padding, which a table attribute cannot give alone.
    std::string CellStyle = "padding:" + Px(Owner, T.CellPadding) + ";";
    if (T.CellBorderWidth > 0)
        CellStyle +=
            "border:" + Px(Owner, T.CellBorderWidth) + " solid " + KLColorToHTML(T.BorderColor) + ";";
    ++D.Depth;
    int Head = std::min(T.HeadingRowCount, T.GetRowCount());
    for (int r = 0; r < T.GetRowCount(); ++r) {
        if (r == 0 && Head > 0) Out += "<thead>\n";
        if (r == Head) Out += r > 0 ? "</thead>\n<tbody>\n" : "<tbody>\n";
        Out += "<tr>";
        const char* Tag = r < Head ? "th" : "td";
        for (int c = 0; c < T.GetColCount(); ++c) {
            const TKLTableCellData* Cell = T.GetCells(r, c);
            if (!Cell) continue;
            Out += std::string("<") + Tag;
            if (Cell->ColSpan() > 1) Out += " colspan=\"" + std::to_string(Cell->ColSpan()) + "\"";
            if (Cell->RowSpan() > 1) Out += " rowspan=\"" + std::to_string(Cell->RowSpan()) + "\"";
            std::string Style = CellStyle;
            if (r < Head) Style += "font-weight:normal;text-align:left;";
            static const char* VAlign[] = {"top", "middle", "bottom"};
            Style += std::string("vertical-align:") + VAlign[std::clamp(Cell->VAlign, 0, 2)] + ";";
            if (Cell->Color != clNone) Style += "background-color:" + KLColorToHTML(Cell->Color) + ";";
            // The cell's own picture first; an application's image (a diagram) second.
            // The application's image is shown once, where its position puts it.
            std::string Images, Positions, Repeats, Image, Position;
            if (!Cell->GetBackgroundImage().empty()) {
                UnicodeString Name =
                    KLSaveHTMLPicture(D, Cell->GetBackgroundImage(), Cell->GetBackgroundImageExt());
                Images = "url('" + UnicodeToUTF8(Name) + "')";
                Positions = "center";
                Repeats = "repeat";
            }
            if (T.GetSecondCellBackgroundImage(r, c, D, Image, Position)) {
                Images += (Images.empty() ? "" : ",") + Image;
                Positions += (Positions.empty() ? "" : ",") + Position;
                Repeats += (Repeats.empty() ? "" : ",") + std::string("no-repeat");
            }
            if (!Images.empty())
                Style += "background-image:" + Images + ";background-position:" + Positions +
                         ";background-repeat:" + Repeats + ";";
            if (!Style.empty()) Out += " style=\"" + StringToHTMLStringW(UTF8ToUnicode(Style)) + "\"";
            if (!Cell->GetHint().empty()) Out += " title=\"" + StringToHTMLStringW(Cell->GetHint()) + "\"";
            Out += ">";
            KLSaveHTMLBody(*Cell, D, Out);
            Out += std::string("</") + Tag + ">";
        }
        Out += "</tr>\n";
    }
    if (Head < T.GetRowCount()) Out += "</tbody>\n";
    if (Head == T.GetRowCount() && Head > 0) Out += "</thead>\n";
    --D.Depth;
    Out += "</table>\n";
}

void SaveItem(const TCustomKLData& Data, int i, TKLHTMLSavingData& D, std::string& Out) {
    const TCustomKLItemInfo* I = Data.GetItem(i);
    if (I->SaveToHTML(Out, D)) return;
    if (I->IsText()) {
        const TKLStyle* S = Data.GetKLStyle();
        bool Link = !I->GetTag().empty() && S && I->StyleNo < S->TextStyles.Count() &&
                    S->TextStyles[I->StyleNo].IsHypertext;
        if (Link) Out += "<a href=\"" + StringToHTMLStringW(I->GetTag()) + "\">";
        Out += "<span class=\"ts" + std::to_string(I->StyleNo) + "\">" +
               StringToHTMLStringW(Data.GetItemTextW(i)) + "</span>";
        if (Link) Out += "</a>";
    } else if (auto* T = dynamic_cast<const TKLTableItemInfo*>(I)) {
        SaveTable(*T, D, Out);
    } else if (auto* G = dynamic_cast<const TKLGraphicItemInfo*>(I)) {
        UnicodeString Name = KLSaveHTMLPicture(D, G->Data, G->Extension);
        Out += "<img src=\"" + StringToHTMLStringW(Name) + "\" alt=\"" + StringToHTMLStringW(G->Alt) + "\"";
        if (G->ImageWidth > 0) Out += " width=\"" + std::to_string(G->ImageWidth) + "\"";
        if (G->ImageHeight > 0) Out += " height=\"" + std::to_string(G->ImageHeight) + "\"";
        Out += ">";
    } else if (I->StyleNo == klsnTab) {
        Out += "&emsp;";
    } else if (dynamic_cast<const TKLListMarkerItemInfo*>(I)) {
        Out += "<span class=\"marker\">" + StringToHTMLStringW(KLListMarkerText(Data, i)) + "&nbsp;</span>";
    } else if (I->StyleNo == klsnBreak) {
        Out += "<hr>";
    }
}
}  // namespace

namespace {
// The element of a paragraph: h1..h6 for the headings, p for the rest.
std::string ParagraphTag(const TCustomKLData& Data, int ParaNo) {
    const TKLStyle* S = Data.GetKLStyle();
    int Level = S && ParaNo >= 0 && ParaNo < int(S->ParaStyles.size())
                    ? KLHeadingLevel(S->ParaStyles[ParaNo].StyleName)
                    : 0;
    return Level >= 1 && Level <= 6 ? "h" + std::to_string(Level) : std::string("p");
}
}  // namespace

void KLSaveHTMLBody(const TCustomKLData& Data, TKLHTMLSavingData& D, std::string& Out) {
    if (D.Depth > 64) return;  // deeper nesting is not written
    std::string Open;          // the paragraph element open
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomKLItemInfo* I = Data.GetItem(i);
        bool Block = I->GetBoolValue(klbpFullLine);
        if (I->IsParaStart() || Block) {
            if (!Open.empty()) Out += "</" + Open + ">\n";
            Open.clear();
            if (!Block) {
                Open = ParagraphTag(Data, I->ParaNo);
                Out += "<" + Open + " class=\"ps" + std::to_string(I->ParaNo) + "\"";
                if (I->PageBreakBefore) Out += " style=\"" + PageBreakStyle(*I) + "\"";
                Out += ">";
            } else if (I->PageBreakBefore && !dynamic_cast<const TKLTableItemInfo*>(I)) {
                Out += "<div style=\"" + PageBreakStyle(*I) + "\">";
                SaveItem(Data, i, D, Out);
                Out += "</div>\n";
                continue;
            }
        } else if (I->BR) {
            Out += "<br>";
        }
        SaveItem(Data, i, D, Out);
    }
    if (!Open.empty()) Out += "</" + Open + ">\n";
}

namespace {
std::string Mm(int Length) {
    char Buf[24];
    std::snprintf(Buf, sizeof Buf, "%gmm", Length / 100.0);
    return Buf;
}

// The page the document is printed on, for printing from a browser.
std::string PageRule(const TKLPageSetup& P) {
    return "@page {size:" + Mm(P.PageWidth()) + " " + Mm(P.PageHeight()) + ";margin:" + Mm(P.TopMargin) +
           " " + Mm(P.RightMargin) + " " + Mm(P.BottomMargin) + " " + Mm(P.LeftMargin) + ";}\n";
}
}  // namespace

std::string KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& D, const UnicodeString& Title) {
    std::string Out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      StringToHTMLStringW(Title) + "</title>\n<style>\n" + PageRule(Data.GetPageSetup());
    if (const TKLStyle* S = Data.GetKLStyle()) {
        for (int i = 0; i < S->TextStyles.Count(); ++i)
            Out += ".ts" + std::to_string(i) + " {" + FontCSS(S->TextStyles[i]) + "}\n";
        for (size_t i = 0; i < S->ParaStyles.size(); ++i) {
            // The paragraph's own spacing and indents, so the browser's default paragraph margins
            // do not apply.
            const auto& P = S->ParaStyles[i];
            auto Px = [S](TKLStyleLength V) { return std::to_string(S->GetAsPixels(V, 96)) + "px"; };
            Out += ".ps" + std::to_string(i) + " {text-align:" + AlignCSS(P.Alignment) +
                   ";margin:" + Px(P.SpaceBefore) + " " + Px(P.RightIndent) + " " + Px(P.SpaceAfter) + " " +
                   Px(P.LeftIndent) + ";text-indent:" + Px(P.FirstIndent) + ";}\n";
        }
    }
    Out += "</style>\n</head>\n<body";
    if (D.BackgroundColor != clNone)
        Out += " style=\"background-color:" + KLColorToHTML(D.BackgroundColor) + "\"";
    Out += ">\n";
    KLSaveHTMLBody(Data, D, Out);
    Out += "</body>\n</html>\n";
    return Out;
}

std::string KLSaveText(const TCustomKLData& Data) {
    std::string Text = UnicodeToUTF8(Data.GetAllText()), Out;
    Out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i)
        if (!(Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')) Out += Text[i];
    return Out;
}
