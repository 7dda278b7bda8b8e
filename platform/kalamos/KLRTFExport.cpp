// KLRTFExport.cpp — the body is written first, collecting fonts and colours as they are met; the
// header with the tables is put in front at the end.
#include "KLRTFExport.h"

#include <span>

#include "KLExportLayout.h"
#include "KLExportPicture.h"
#include "KLTable.h"
#include "graphics/KLGraphic.h"

// Turns a document into RTF text. TRTFWriter::Run sends the items through WriteDoc, which passes
// tables to WriteTable and gathers other items into paragraphs for WriteParagraph and WriteItem;
// the cells of a table come back into WriteDoc one level deeper. TKLRTFTables numbers fonts and
// colours in the order they are met, and the control words in the text carry those numbers. All of
// the writer's methods share these tables and the width FRoom, which WriteTable changes while it
// is inside a cell.
int TKLRTFTables::AddColor(TColor Color) {
    if (Color == clNone) return 0;
    // Reduced to plain RGB first, so that a system colour and an equal RGB colour share one entry.
    Color = KL_ColorToRGB(Color) & 0xFFFFFF;
    int I = GetColorIndex(Color);
    if (I > 0) return I;
    FColors.push_back(Color);
    return int(FColors.size());
}

// Numbers start at 1. A result of 0 means either clNone or a colour not in the table; AddColor
// deals with clNone beforehand, so there it can only mean the latter.
int TKLRTFTables::GetColorIndex(TColor Color) const {
    if (Color == clNone) return 0;
    Color = KL_ColorToRGB(Color) & 0xFFFFFF;
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i] == Color) return int(i) + 1;
    return 0;
}

// Font numbers start at 0, unlike colours. The same name with another character set is a separate
// font.
int TKLRTFTables::AddFont(const UnicodeString& Name, int CharSet) {
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (FFonts[i].first == Name && FFonts[i].second == CharSet) return int(i);
    FFonts.emplace_back(Name, CharSet);
    return int(FFonts.size()) - 1;
}

std::string TKLRTFTables::FontTable() const {
    std::string S = "{\\fonttbl";
    for (size_t i = 0; i < FFonts.size(); ++i) {
        // Font names cannot hold the name terminator.
        UnicodeString Name = FFonts[i].first;
        for (char16_t& C : Name)
            if (C == u';') C = u' ';
        // Only the symbol character set is kept apart. Other fonts can do with 0, as text outside
        // ASCII is written by its Unicode number.
        S += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" +
             (FFonts[i].second == SYMBOL_CHARSET ? "2" : "0") + " " + KLRTFEscape(Name) + ";}";
    }
    return S + "}\n";
}

std::string TKLRTFTables::ColorTable() const {
    // The lone semicolon is entry 0, the reader's default colour, which is why added colours count
    // from 1.
    std::string S = "{\\colortbl;";
    for (TColor C : FColors)
        S += "\\red" + std::to_string(GetRValue(C)) + "\\green" + std::to_string(GetGValue(C)) + "\\blue" +
             std::to_string(GetBValue(C)) + ";";
    return S + "}\n";
}

// Makes pure ASCII of any text, so the result does not depend on the code page named in the
// header. Characters with a meaning in RTF get a backslash.
std::string KLRTFEscape(const UnicodeString& Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (char16_t C : Text) {
        if (C == u'\\' || C == u'{' || C == u'}') {
            Out += '\\';
            Out += char(C);
        } else if (C == u'\t') {
            Out += "\\tab ";
        } else if (C >= 0x20 && C < 0x7F) {
            Out += char(C);
        } else if (C < 0x20) {
            Out += ' ';  // other control characters have no place in text
        } else {
            Out += "\\u" + std::to_string(int(int16_t(C))) + "?";
        }
    }
    return Out;
}

namespace {
void AppendHex(std::string& Out, const std::string& Bytes) {
    static const char* Digits = "0123456789abcdef";
    // Two digits for each byte and a line break for every 64 bytes.
    Out.reserve(Out.size() + Bytes.size() * 2 + Bytes.size() / 64);
    for (size_t i = 0; i < Bytes.size(); ++i) {
        // The break before the first byte matters too: it ends the control word in front, whose
        // number would otherwise run on into the hex digits.
        if (i % 64 == 0) Out += '\n';
        // char may be signed; a negative value would give a bad index into Digits.
        uint8_t B = uint8_t(Bytes[i]);
        Out += Digits[B >> 4];
        Out += Digits[B & 15];
    }
}
}  // namespace

bool KLSaveImageToRTF(std::string& Out, const std::string& Data, int ObjectId, TColor, uint32_t, int WTw,
                      int HTw) {
    TKLExportPicture P;
    // On failure nothing has been added to Out yet.
    if (!KLPrepareExportPicture(Data, P)) return false;
    // Without a given size a pixel counts as 15 twips, that is 1440 / 96, so 300 pixels become
    // 4500.
    if (WTw <= 0) WTw = P.Width * 15;
    if (HTw <= 0) HTw = P.Height * 15;
    Out += std::string("{\\pict") + (P.Jpeg ? "\\jpegblip" : "\\pngblip") + "\\picw" +
           std::to_string(P.Width) + "\\pich" + std::to_string(P.Height) + "\\picwgoal" +
           std::to_string(WTw) + "\\pichgoal" + std::to_string(HTw);
    if (ObjectId > 0) Out += "\\bliptag" + std::to_string(ObjectId);
    AppendHex(Out, P.Bytes);
    Out += "}";
    return true;
}

bool KLSaveImageToRTF(std::string& Out, const TGraphic& Graphic, int ObjectId, TColor BackColor,
                      uint32_t Options) {
    std::vector<uint8_t> B = Graphic.SaveToBytes();
    return KLSaveImageToRTF(Out, std::string(B.begin(), B.end()), ObjectId, BackColor, Options);
}

namespace {
constexpr int MaxDepth = 32;  // deeper nesting is written as plain paragraphs

class TRTFWriter {
public:
    TRTFWriter(const TCustomKLData& Root, uint32_t Options)
        : FRoot(Root), FRoom(KLTextRoomTwips(Root.GetPageSetup())) {
        D.RTFOptions = Options;
        // Takes font number 0, the one that \deff0 in the header names as the default.
        D.Tables.AddFont(u"Arial");
    }

    std::string Run() {
        std::string Body;
        WriteDoc(FRoot, Body, 0);
        // Written before the header is put together, because page headers and footers add fonts
        // and colours as well.
        std::string Parts =
            PagePart("header", FRoot.GetPageHeader()) + PagePart("footer", FRoot.GetPageFooter());
        std::string Head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n" + D.Tables.FontTable() +
                           D.Tables.ColorTable() + StyleSheet() + Lists() + PageSetup() + Parts;
        return Head + Body + "}\n";
    }

    std::string PageSetup() const {
        const TKLPageSetup& P = FRoot.GetPageSetup();
        auto T = [](int L) { return std::to_string(KLPageLengthToTwips(L)); };
        // PageWidth and PageHeight are already swapped for landscape; the \landscape word only
        // records the orientation.
        return "\\paperw" + T(P.PageWidth()) + "\\paperh" + T(P.PageHeight()) + "\\margl" + T(P.LeftMargin) +
               "\\margr" + T(P.RightMargin) + "\\margt" + T(P.TopMargin) + "\\margb" + T(P.BottomMargin) +
               (P.Orientation == klpoLandscape ? "\\landscape" : "") + "\n";
    }

    // A page header or footer group; empty when the document has none.
    std::string PagePart(const char* Word, const TCustomKLData* Part) {
        if (!Part || Part->ItemCount() == 0) return std::string();
        std::string Out = std::string("{\\") + Word + "\n";
        // Level 0 makes it ordinary text outside any table, using the same font and colour tables
        // as the body.
        WriteDoc(*Part, Out, 0);
        return Out + "}\n";
    }

    // The built-in headings, so that paragraphs named as one of them are headings to other readers.
    std::string StyleSheet() const {
        // The style numbers 1 to 9 are the heading levels, and ParaProps refers to them with \s.
        // Outline levels count from 0, so heading 1 has \outlinelevel0.
        std::string S = "{\\stylesheet{\\s0 Normal;}";
        for (int L = 1; L <= 9; ++L)
            S += "{\\s" + std::to_string(L) + "\\outlinelevel" + std::to_string(L - 1) +
                 "\\sbasedon0\\snext0 heading " + std::to_string(L) + ";}";
        return S + "}\n";
    }

private:
    const TCustomKLData& FRoot;
    TKLRTFSavingData D;
    int FRoom;  // width of the text being written: the page's between its margins, a cell's in tables

    const TKLStyle* Sheet() const { return FRoot.GetKLStyle(); }

    int Twips(const TCustomKLData& Data, int Length) const { return KLLengthToTwips(Data, Length); }

    // The \listtable and \listoverridetable of the document's list styles.
    std::string Lists() {
        const TKLStyle* S = Sheet();
        if (!S || S->ListStyles.empty()) return std::string();
        std::string T = "{\\*\\listtable\n", O = "{\\*\\listoverridetable\n";
        for (size_t i = 0; i < S->ListStyles.size(); ++i) {
            const TKLListInfo& L = S->ListStyles[i];
            // One number serves as list id, override id and \ls value. It starts at 1, and
            // WriteParagraph must use the same ListNo + 1.
            std::string Id = std::to_string(i + 1);
            T += "{\\list\\listtemplateid" + Id + "\\listhybrid";
            // An RTF list has at most nine levels; further ones are dropped.
            for (size_t k = 0; k < L.Levels.size() && k < 9; ++k) T += Level(L.Levels[k], int(k));
            T += "{\\listname ;}\\listid" + Id + "}\n";
            O += "{\\listoverride\\listid" + Id + "\\listoverridecount0\\ls" + Id + "}\n";
        }
        return T + "}\n" + O + "}\n";
    }

    std::string Level(const TKLListLevel& L, int K) {
        // Indexed by ListType, so its order and length must follow that enum.
        static const int Nfc[] = {23, 0, 4, 3, 2, 1};  // by TKLListType
        std::string Text, Numbers;
        int Len = 0;
        if (L.ListType == kllBullet) {
            // Only the first character of the format is used as the bullet; an empty format gives
            // U+2022.
            Text =
                KLRTFEscape(L.FormatString.empty() ? UnicodeString(u"\u2022") : L.FormatString.substr(0, 1));
            Len = 1;
        } else {
            // Level numbers become placeholders \'0n; everything else is literal text.
            for (const TKLListPatternPiece& Piece : KLSplitListPattern(L.FormatString)) {
                // Text receives the level's number and Numbers the position of that placeholder,
                // counted from 1. A pattern of level 0, a dot, level 1 and a dot gives the text
                // \'00.\'01. with the positions \'01\'03 and a length of 4.
                if (Piece.Level >= 0) {
                    char Hex[12];
                    std::snprintf(Hex, sizeof Hex, "\\'%02x", Piece.Level);
                    Text += Hex;
                    std::snprintf(Hex, sizeof Hex, "\\'%02x", Len + 1);
                    Numbers += Hex;
                    ++Len;
                } else {
                    for (char16_t C : Piece.Text) Text += KLRTFEscape(UnicodeString(1, C));
                    Len += int(Piece.Text.size());
                }
            }
        }
        char LenHex[12];
        // The level text begins with its length as a single hex byte, hence the mask.
        std::snprintf(LenHex, sizeof LenHex, "\\'%02x", Len & 0xFF);
        // Each level is indented by a further LeftIndent: 360 twips at level 0 become 720 at level
        // 1. WriteParagraph repeats this rule for its list paragraphs, so the two must change
        // together.
        int Indent = Twips(FRoot, L.LeftIndent) * (K + 1);
        std::string S = "{\\listlevel\\levelnfc" + std::to_string(Nfc[L.ListType]) +
                        "\\leveljc0\\levelfollow0\\levelstartat1";
        S += "{\\leveltext" + std::string(LenHex) + Text + ";}{\\levelnumbers" + Numbers + ";}";
        if (L.UsesFont) S += "\\f" + std::to_string(D.Tables.AddFont(L.Font.FontName, L.Font.CharSet));
        return S + "\\fi-360\\li" + std::to_string(Indent) + "}";
    }

    // Writes only what is switched on, with nothing to switch it off again. Callers put the words
    // inside a group, whose end restores the earlier formatting. \fs counts half-points, so size
    // 11 gives \fs22.
    std::string Font(const TFontInfo& F) {
        std::string S = "\\f" + std::to_string(D.Tables.AddFont(F.FontName, F.CharSet)) + "\\fs" +
                        std::to_string(F.Size * 2);
        if (F.Style & fsBold) S += "\\b";
        if (F.Style & fsItalic) S += "\\i";
        if (F.Style & fsUnderline) S += "\\ul";
        if (F.Style & fsStrikeOut) S += "\\strike";
        if (F.Color != clNone) S += "\\cf" + std::to_string(D.Tables.AddColor(F.Color));
        if (F.BackColor != clNone) S += "\\chcbpat" + std::to_string(D.Tables.AddColor(F.BackColor));
        return S;
    }

    // Gives no properties at all when there is no style sheet or ParaNo is outside it.
    std::string ParaProps(const TCustomKLData& Data, int ParaNo) {
        const TKLStyle* S = Sheet();
        if (!S || ParaNo < 0 || ParaNo >= int(S->ParaStyles.size())) return std::string();
        const TParaInfo& P = S->ParaStyles[ParaNo];
        // Indexed by the low two bits of Alignment, so the order must match its values.
        static const char* Align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
        std::string Out;
        if (int Heading = KLHeadingLevel(P.StyleName))
            Out += "\\s" + std::to_string(Heading) + "\\outlinelevel" + std::to_string(Heading - 1);
        Out += Align[P.Alignment & 3];
        auto Len = [&](const char* Word, int V) {
            // Zero can be left out because the paragraph starts with \pard, which resets these
            // lengths.
            if (V != 0) Out += std::string(Word) + std::to_string(Twips(Data, V));
        };
        Len("\\fi", P.FirstIndent);
        Len("\\li", P.LeftIndent);
        Len("\\ri", P.RightIndent);
        Len("\\sb", P.SpaceBefore);
        Len("\\sa", P.SpaceAfter);
        // LineSpacing is a percentage and 240 stands for a single line: 150 gives \sl360. With
        // \slmult1 the value is read as a multiple of the line's own height.
        if (P.LineSpacing != 100 && P.LineSpacing > 0)
            Out += "\\sl" + std::to_string(240 * P.LineSpacing / 100) + "\\slmult1";
        return Out;
    }

    // The start of a paragraph in a table cell at nesting Level (0: main text).
    static std::string InTable(int Level) {
        // Level 1 needs only \intbl; a nested table adds its depth, so level 3 gives \intbl\itap3.
        if (Level == 0) return std::string();
        return Level == 1 ? "\\intbl" : "\\intbl\\itap" + std::to_string(Level);
    }

    void WriteDoc(const TCustomKLData& Data, std::string& Out, int Level) {
        int N = Data.ItemCount();
        int i = 0;
        while (i < N) {
            const TCustomKLItemInfo* First = Data.GetItem(i);
            if (auto* T = dynamic_cast<const TKLTableItemInfo*>(First)) {
                // A table has no paragraph of its own to carry \pagebb, so the break is written
                // out in front of it.
                if (First->PageBreakBefore && Level == 0) Out += "\\page\n";
                WriteTable(*T, Out, Level + 1);
                ++i;
                continue;
            }
            // A paragraph runs up to the next item that starts a paragraph or takes a full line.
            int End = i + 1;
            while (End < N && !Data.IsParaStart(End) && !Data.GetItem(End)->GetBoolValue(klbpFullLine)) ++End;
            WriteParagraph(Data, i, End, Out, Level);
            // The cell mark that WriteTable writes ends the last paragraph of a cell; a \par here
            // would add an empty line to it.
            bool LastOfCell = Level > 0 && End == N;
            if (!LastOfCell) Out += "\\par\n";
            i = End;
        }
    }

    // Items First..End-1 (one paragraph); the closing \par (or \cell) is the caller's.
    void WriteParagraph(const TCustomKLData& Data, int First, int End, std::string& Out, int Level) {
        const TCustomKLItemInfo* Start = Data.GetItem(First);
        // Clears the paragraph and character properties left by the text before; everything below
        // builds on that.
        Out += "\\pard\\plain" + InTable(Level);
        if (Start->PageBreakBefore && Level == 0) Out += "\\pagebb";
        if (Start->StyleNo == klsnBreak) {
            auto* B = static_cast<const TKLBreakItemInfo*>(Start);
            // A rule is the bottom border of a paragraph without text, at 15 twips for each pixel
            // of width: 2 pixels give 30. A width below 1 counts as 1.
            Out += "\\brdrb\\brdrs\\brdrw" + std::to_string(std::max(1, B->Width) * 15) + "\\brsp20";
            if (B->Color != clNone) Out += "\\brdrcf" + std::to_string(D.Tables.AddColor(B->Color));
            // The tiny font keeps the empty paragraph low.
            Out += "\\fs4 ";
            return;
        }
        Out += ParaProps(Data, Start->ParaNo);
        if (auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(Start)) {
            const TKLStyle* S = Sheet();
            if (S && M->ListNo >= 0 && M->ListNo < int(S->ListStyles.size()) &&
                !S->ListStyles[M->ListNo].Levels.empty()) {
                const auto& Levels = S->ListStyles[M->ListNo].Levels;
                // A level beyond the list's last one uses the last. The test above for an empty
                // list keeps the upper bound from falling below 0.
                int Lv = std::clamp(M->Level, 0, int(Levels.size()) - 1);
                // Comes after ParaProps, so the list's indents replace those of the paragraph
                // style.
                Out += "\\ls" + std::to_string(M->ListNo + 1) + "\\ilvl" + std::to_string(Lv) +
                       "\\fi-360\\li" + std::to_string(Twips(Data, Levels[Lv].LeftIndent) * (Lv + 1));
                // Plain marker text for readers that do not number lists themselves; a counter of
                // 3 gives "3.".
                std::string Marker = Levels[Lv].ListType == kllBullet
                                         ? "\\u8226?"
                                         : std::to_string(std::max(1, M->Counter)) + ".";
                Out += "{\\listtext\\pard\\plain " + Marker + "\\tab}";
            }
        }
        // After the \listtext group no separator is needed, and a space would show up as text.
        if (Out.back() != '}') Out += ' ';  // ends the last control word
        for (int i = First; i < End; ++i) {
            const TCustomKLItemInfo* I = Data.GetItem(i);
            // The first item already begins on a new line, so its own break is not written.
            if (i > First && I->BR) Out += "\\line ";
            WriteItem(Data, i, *I, Out, Level);
        }
    }

    void WriteItem(const TCustomKLData& Data, int ItemNo, const TCustomKLItemInfo& I, std::string& Out,
                   int Level) {
        if (auto* H = I.IsText() ? nullptr : dynamic_cast<const IKLRTFItemExport*>(&I)) {
            // Comes before SaveRTF, so that the item's fonts and colours can have their numbers
            // when it writes itself.
            H->FillRTFTables(D.Tables, Data, ItemNo);
            H->SaveRTF(Out, Data, ItemNo, Level, D, false);
            return;
        }
        const TKLStyle* S = Sheet();
        if (I.IsText() && I.GetTag() == KLPageNumberTag) {
            // The reader computes the page number; the item's present text is only the field's
            // stored result.
            Out += "{\\field{\\*\\fldinst PAGE}{\\fldrslt {";
            if (S && I.StyleNo < S->TextStyles.Count()) Out += Font(S->TextStyles[I.StyleNo]);
            Out += " " + KLRTFEscape(Data.GetItemTextW(ItemNo)) + "}}}";
            return;
        }
        if (I.IsText()) {
            // A tag alone does not make a link: the text style must be a hypertext style too.
            bool Link = !I.GetTag().empty() && S && I.StyleNo < S->TextStyles.Count() &&
                        S->TextStyles[I.StyleNo].IsHypertext;
            if (Link) {
                // A target starting with # is a place inside the document: #ch2 becomes \l "ch2".
                // KLRTFEscape then doubles the backslash, as the field instruction needs it
                // literally.
                UnicodeString Target = I.GetTag()[0] == u'#' ? u"\\l \"" + I.GetTag().substr(1) + u"\""
                                                             : u"\"" + I.GetTag() + u"\"";
                Out += "{\\field{\\*\\fldinst HYPERLINK " + KLRTFEscape(Target) + "}{\\fldrslt ";
            }
            // The group keeps this item's font from reaching the next one.
            Out += "{";
            if (S && I.StyleNo < S->TextStyles.Count()) Out += Font(S->TextStyles[I.StyleNo]);
            Out += " " + KLRTFEscape(Data.GetItemTextW(ItemNo)) + "}";
            if (Link) Out += "}}";
        } else if (I.StyleNo == klsnTab) {
            Out += "\\tab ";
        } else if (auto* G = dynamic_cast<const TKLGraphicItemInfo*>(&I)) {
            TKLExportPicture P;
            // A picture that cannot be prepared is left out and the text goes on.
            if (!KLPrepareExportPicture(G->Data, P)) return;
            int64_t Cx, Cy;
            KLPictureExtentEMU(*G, P, Cx, Cy);
            // A twip is 635 EMU (914400 / 1440 to the inch).
            KLSaveImageToRTF(Out, P.Bytes, D.NextObjectId(), clWhite, D.RTFOptions, int(Cx / 635),
                             int(Cy / 635));
        }
        // list markers are written with the paragraph; other kinds have no RTF form
    }

    // Right edges (twips) of the columns of the table.
    std::vector<int> ColumnEdges(const TKLTableItemInfo& T) const {
        // Column widths depend on FRoom, so a nested table is fitted to the cell around it. Edges
        // has one entry more than there are columns: widths 1000 and 2000 give 0, 1000, 3000.
        std::vector<int> W = KLTableColumnTwips(T, FRoom), Edges(W.size() + 1, 0);
        for (size_t c = 0; c < W.size(); ++c) Edges[c + 1] = Edges[c] + W[c];
        return Edges;
    }

    void CellDefs(const TKLTableItemInfo& T, int Row, const std::vector<int>& Edges, std::string& Out) {
        const TCustomKLData* Owner = T.GetOwnerData();
        std::string Pad = std::to_string(Owner ? Twips(*Owner, T.CellPadding) : T.CellPadding * 15);
        Out += "\\trowd\\trgaph" + Pad + "\\trleft0";
        if (Row < T.HeadingRowCount) Out += "\\trhdr";
        for (const char* Side : {"l", "t", "r", "b"})
            Out += std::string("\\trpadd") + Side + Pad + "\\trpaddf" + Side + "3";
        std::string Border;
        if (T.CellBorderWidth > 0) {
            std::string B = "\\brdrs\\brdrw" +
                            std::to_string(std::max(1, Owner ? Twips(*Owner, T.CellBorderWidth) : 15)) +
                            "\\brdrcf" + std::to_string(D.Tables.AddColor(T.BorderColor));
            Border = "\\clbrdrt" + B + "\\clbrdrl" + B + "\\clbrdrb" + B + "\\clbrdrr" + B;
        }
        for (int c = 0; c < T.GetColCount();) {
            int MR, MC;
            // Finds the cell that covers this place, with its top row in MR and its left column in
            // MC.
            const TKLTableCellData* Cell = T.GetMainCell(Row, c, MR, MC);
            if (!Cell) break;
            static const char* VAlign[] = {"\\clvertalt", "\\clvertalc", "\\clvertalb"};
            Out += VAlign[std::clamp(Cell->VAlign, 0, 2)];
            // The top row of a vertically merged cell opens the merge and the rows below continue
            // it.
            if (Cell->RowSpan() > 1) Out += MR == Row ? "\\clvmgf" : "\\clvmrg";
            Out += Border;
            if (Cell->Color != clNone) Out += "\\clcbpat" + std::to_string(D.Tables.AddColor(Cell->Color));
            // Steps over all columns of a merged cell, which gets a single \cellx at its right
            // edge. With edges 0, 1000, 3000, 4000 and the first two columns merged, the row has
            // \cellx3000 and \cellx4000. WriteTable steps in the same way, so each definition
            // meets one cell mark.
            c = MC + Cell->ColSpan();
            Out += "\\cellx" + std::to_string(Edges[std::min(c, T.GetColCount())]);
        }
        Out += "\n";
    }

    void WriteTable(const TKLTableItemInfo& T, std::string& Out, int Level) {
        if (Level > MaxDepth) return;
        std::vector<int> Edges = ColumnEdges(T);
        const char* CellEnd = Level == 1 ? "\\cell\n" : "\\nestcell\n";
        for (int r = 0; r < T.GetRowCount(); ++r) {
            // Rows of an outer table are defined before their cells, nested ones after them, as
            // RTF requires.
            if (Level == 1) CellDefs(T, r, Edges, Out);
            for (int c = 0; c < T.GetColCount();) {
                int MR, MC;
                const TKLTableCellData* Cell = T.GetMainCell(r, c, MR, MC);
                if (!Cell) break;
                int Room = FRoom;
                // Tables inside the cell are measured against its width, with a floor of 300
                // twips. The outer width is put back once the cell's content is written.
                FRoom = std::max(300, Edges[std::min(MC + Cell->ColSpan(), T.GetColCount())] - Edges[MC]);
                TKLCellPicture Picture;
                // Word processors lay pictures anchored in cells out as they please, so the cell's
                // picture goes in before its text, in the cell's first paragraph.
                if (MR == r && T.GetCellBackgroundPicture(r, c, Picture)) {
                    Out += "\\pard\\plain" + InTable(Level) + " ";
                    KLSaveImageToRTF(Out, Picture.Png, D.NextObjectId(), clNone, D.RTFOptions);
                }
                // Content is written only in the cell's top row. If it ends in an ordinary
                // paragraph, that one is still open and the cell mark closes it.
                if (MR == r && Cell->ItemCount() > 0 &&
                    !Cell->GetItem(Cell->ItemCount() - 1)->GetBoolValue(klbpFullLine)) {
                    WriteDoc(*Cell, Out, Level);
                } else {
                    if (MR == r) WriteDoc(*Cell, Out, Level);  // empty, or ending with a table
                    // Gives the cell mark a paragraph to stand in; the lower rows of a merged cell
                    // come here as well, with no content.
                    Out += "\\pard\\plain" + InTable(Level) + " ";
                }
                FRoom = Room;
                Out += CellEnd;
                c = MC + Cell->ColSpan();
            }
            if (Level == 1) {
                Out += "\\row\n";
            } else {
                Out += "{\\*\\nesttableprops";
                CellDefs(T, r, Edges, Out);
                // Readers that do not know nested tables see a paragraph end instead of the row.
                Out += "\\nestrow}{\\nonesttables\\par}\n";
            }
        }
        // Returns to the surroundings of the table: main text after level 1, the enclosing cell
        // after a nested one.
        Out += "\\pard\\plain" + InTable(Level - 1) + "\n";
    }
};
}  // namespace

std::string KLSaveRTF(const TCustomKLData& Data, uint32_t RTFOptions) {
    // A new writer for each call, so no fonts or colours carry over from an earlier document.
    return TRTFWriter(Data, RTFOptions).Run();
}
