// FormatsTestDocs.cpp — the canonical description used by the round-trip tests.
#include "FormatsTestDocs.h"

namespace {
// Prints name/size/style/colour/background. A text colour of clNone becomes 000000, the same as
// black, so the two compare equal; a background of clNone is "-", which keeps it apart from a
// black one. snprintf cuts the result at 159 characters.
std::string FontText(const TFontInfo& F) {
    char Buf[160];
    std::snprintf(Buf, sizeof Buf, "%s/%d/%d/%06X/%s", UnicodeToUTF8(F.FontName).c_str(), F.Size, F.Style,
                  unsigned(F.Color == clNone ? 0 : F.Color),
                  F.BackColor == clNone ? "-" : KL_GetColorHex(F.BackColor).c_str());
    return Buf;
}

// Walks the items in order and appends to Out, calling itself for the content of table cells with
// a deeper Indent. LastFont holds the font printed last, and is emptied wherever the next run must
// state its font again.
void Describe(const TCustomKLData& D, std::string& Out, const std::string& Indent) {
    const TKLStyle* S = D.GetKLStyle();
    std::string LastFont;
    for (int i = 0; i < D.ItemCount(); ++i) {
        const TCustomKLItemInfo* I = D.GetItem(i);
        if (I->IsParaStart() || I->GetBoolValue(klbpFullLine)) {
            LastFont.clear();
            Out += "\n" + Indent + "P";
            if (I->PageBreakBefore) Out += "!";
            // Full-line items and list markers get no settings; a marker prints the indent of its
            // list level instead.
            if (!I->GetBoolValue(klbpFullLine) && S && I->ParaNo < int(S->ParaStyles.size()) &&
                !dynamic_cast<const TKLListMarkerItemInfo*>(I)) {
                const TParaInfo& P = S->ParaStyles[I->ParaNo];
                // Lengths go through D, so they are compared in twips and not as the raw numbers
                // stored. Alignment and LineSpacing are no lengths and are printed as they are.
                auto T = [&](int V) { return std::to_string(KLLengthToTwips(D, V)); };
                Out += "[" + std::to_string(P.Alignment) + " " + T(P.FirstIndent) + " " + T(P.LeftIndent) +
                       " " + T(P.RightIndent) + " " + T(P.SpaceBefore) + " " + T(P.SpaceAfter) + " " +
                       std::to_string(P.LineSpacing) + "]";
                if (!P.StyleName.empty()) Out += "{" + UnicodeToUTF8(P.StyleName) + "}";
            }
            Out += " ";
        } else if (I->BR) {
            Out += " / ";
            LastFont.clear();
        }
        if (I->IsText()) {
            std::string F =
                S && I->StyleNo < S->TextStyles.Count() ? FontText(S->TextStyles[I->StyleNo]) : "?";
            // Neighbouring runs of one font give the same text however they are split: "ab" and
            // "cd" in font F print as (F)abcd.
            if (F != LastFont) Out += "(" + F + ")";
            LastFont = F;
            Out += UnicodeToUTF8(D.GetItemTextW(i));
            // The target follows the link's text, and LastFont is emptied so that the next run
            // shows where the link ended even if its font is the same.
            if (!I->GetTag().empty() && S && I->StyleNo < S->TextStyles.Count() &&
                S->TextStyles[I->StyleNo].IsHypertext)
                Out += "->" + UnicodeToUTF8(I->GetTag()) + " ", LastFont.clear();
            continue;
        }
        LastFont.clear();
        if (I->StyleNo == klsnTab) {
            Out += "<tab>";
        } else if (auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(I)) {
            // ListNo only finds the level and is not printed, so lists that come back under other
            // numbers still match. A ListNo or Level out of range makes at() throw.
            const auto& L = S->ListStyles.at(M->ListNo).Levels.at(M->Level);
            Out += "<list " + std::to_string(L.ListType) + "." + std::to_string(M->Level) + " " +
                   UnicodeToUTF8(L.FormatString) + " " + std::to_string(KLLengthToTwips(D, L.LeftIndent)) +
                   ">";
        } else if (auto* G = dynamic_cast<const TKLGraphicItemInfo*>(I)) {
            TKLExportPicture P;
            int64_t Cx = 0, Cy = 0;
            // Cx and Cy stay 0 when the picture can't be prepared, and it is then described as
            // shown 0x0.
            if (KLPrepareExportPicture(G->Data, P)) KLPictureExtentEMU(*G, P, Cx, Cy);
            // A twip is 635 EMU, so an extent of 381000 EMU prints as 600.
            Out += "<picture " + std::to_string(P.Width) + "x" + std::to_string(P.Height) + " shown " +
                   std::to_string(Cx / 635) + "x" + std::to_string(Cy / 635) + ">";
        } else if (I->StyleNo == klsnBreak) {
            Out += "<hr>";
        } else if (auto* T = dynamic_cast<const TKLTableItemInfo*>(I)) {
            Out +=
                "<table " + std::to_string(T->GetRowCount()) + "x" + std::to_string(T->GetColCount()) + ">";
            Out += " [border " + std::to_string(T->BorderWidth) + "/" + std::to_string(T->CellBorderWidth) +
                   " pad " + std::to_string(KLLengthToTwips(D, T->CellPadding)) + " head " +
                   std::to_string(T->HeadingRowCount) + "]";
            for (int r = 0; r < T->GetRowCount(); ++r)
                for (int c = 0; c < T->GetColCount(); ++c)
                    if (const TKLTableCellData* Cell = T->GetCells(r, c)) {
                        // Positions for which GetCells gives null are skipped, so the spans
                        // printed here account for the gaps in the numbering.
                        Out += "\n" + Indent + "  cell " + std::to_string(r) + "," + std::to_string(c) +
                               " span " + std::to_string(Cell->RowSpan()) + "x" +
                               std::to_string(Cell->ColSpan());
                        if (Cell->Color != clNone) Out += " colour " + KL_GetColorHex(Cell->Color);
                        // A cell is document data itself, so nested tables are described the same
                        // way, four spaces deeper than the cell's own line.
                        Describe(*Cell, Out, Indent + "    ");
                    }
        } else {
            // Kinds without a branch above, such as an application's item, are told apart by
            // StyleNo only.
            Out += "<item " + std::to_string(I->StyleNo) + ">";
        }
    }
}
}  // namespace

std::string DescribeDocument(const TCustomKLData& D) {
    std::string Out;
    const TKLPageSetup& P = D.GetPageSetup();
    // A default page setup prints nothing, so a document that never set one matches one that
    // states the defaults.
    if (!(P == TKLPageSetup()))
        Out += "page " + std::to_string(P.PaperWidth) + "x" + std::to_string(P.PaperHeight) +
               (P.Orientation == klpoLandscape ? " landscape" : "") + " margins " +
               std::to_string(P.LeftMargin) + " " + std::to_string(P.TopMargin) + " " +
               std::to_string(P.RightMargin) + " " + std::to_string(P.BottomMargin);
    Describe(D, Out, "");
    return Out;
}
