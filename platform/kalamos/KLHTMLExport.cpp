// KLHTMLExport.cpp — HTML and plain-text export.
#include "KLHTMLExport.h"

#include <cstdio>
#include <fstream>

#include "KLTable.h"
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

void SaveTable(const TKLTableItemInfo& T, TKLHTMLSavingData& D, std::string& Out) {
    Out += "<table border=\"" + std::to_string(T.BorderWidth) + "\" cellpadding=\"" +
           std::to_string(T.CellPadding) + "\"";
    if (T.Color != clNone) Out += " style=\"background-color:" + KLColorToHTML(T.Color) + "\"";
    Out += ">\n";
    ++D.Depth;
    for (int r = 0; r < T.GetRowCount(); ++r) {
        Out += "<tr>";
        for (int c = 0; c < T.GetColCount(); ++c) {
            const TKLTableCellData* Cell = T.GetCells(r, c);
            if (!Cell) continue;
            Out += "<td";
            if (Cell->ColSpan() > 1) Out += " colspan=\"" + std::to_string(Cell->ColSpan()) + "\"";
            if (Cell->RowSpan() > 1) Out += " rowspan=\"" + std::to_string(Cell->RowSpan()) + "\"";
            std::string Style;
            if (Cell->Color != clNone) Style += "background-color:" + KLColorToHTML(Cell->Color) + ";";
            // The cell's own picture first; an application's image (a diagram) second.
            std::string Images, Positions, Image, Position;
            if (!Cell->BackgroundImage.empty()) {
                UnicodeString Name = KLSaveHTMLPicture(D, Cell->BackgroundImage, Cell->BackgroundImageExt);
                Images = "url('" + UnicodeToUTF8(Name) + "')";
                Positions = "center";
            }
            if (T.GetSecondCellBackgroundImage(r, c, D, Image, Position)) {
                Images += (Images.empty() ? "" : ",") + Image;
                Positions += (Positions.empty() ? "" : ",") + Position;
            }
            if (!Images.empty())
                Style += "background-image:" + Images + ";background-position:" + Positions + ";";
            if (!Style.empty()) Out += " style=\"" + StringToHTMLStringW(UTF8ToUnicode(Style)) + "\"";
            if (!Cell->Hint.empty()) Out += " title=\"" + StringToHTMLStringW(Cell->Hint) + "\"";
            Out += ">";
            KLSaveHTMLBody(*Cell, D, Out);
            Out += "</td>";
        }
        Out += "</tr>\n";
    }
    --D.Depth;
    Out += "</table>\n";
}

void SaveItem(const TCustomKLData& Data, int i, TKLHTMLSavingData& D, std::string& Out) {
    const TCustomKLItemInfo* I = Data.GetItem(i);
    if (I->SaveToHTML(Out, D)) return;
    if (I->IsText()) {
        Out += "<span class=\"ts" + std::to_string(I->StyleNo) + "\">" +
               StringToHTMLStringW(Data.GetItemTextW(i)) + "</span>";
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
    } else if (auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(I)) {
        Out += "<span class=\"marker\">" +
               (M->Counter > 0 ? std::to_string(M->Counter) + "." : std::string("&bull;")) + "&nbsp;</span>";
    } else if (I->StyleNo == klsnBreak) {
        Out += "<hr>";
    }
}
}  // namespace

void KLSaveHTMLBody(const TCustomKLData& Data, TKLHTMLSavingData& D, std::string& Out) {
    if (D.Depth > 64) return;  // deeper nesting is not written
    bool Open = false;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomKLItemInfo* I = Data.GetItem(i);
        bool Block = I->GetBoolValue(klbpFullLine);
        if (I->IsParaStart() || Block) {
            if (Open) Out += "</p>\n";
            Open = false;
            if (I->PageBreakBefore) Out += "<div style=\"page-break-before:always\"></div>\n";
            if (!Block) {
                Out += "<p class=\"ps" + std::to_string(I->ParaNo) + "\">";
                Open = true;
            }
        } else if (I->BR) {
            Out += "<br>";
        }
        SaveItem(Data, i, D, Out);
    }
    if (Open) Out += "</p>\n";
}

std::string KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& D, const UnicodeString& Title) {
    std::string Out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      StringToHTMLStringW(Title) + "</title>\n<style>\n";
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
    return UnicodeToUTF8(Data.GetAllText());
}
