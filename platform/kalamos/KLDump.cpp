// KLDump.cpp — canonical structure dump.
#include "KLDump.h"

#include "KLFCommon.h"
#include "KLFProperties.h"
#include "KLFWriter.h"
#include "KLTable.h"

namespace {
// Turns a document into plain text: a count of items, then a line for each item, with a table's
// size, settings and cells under its own line. DumpItems and DumpItem call each other, because a
// cell is a document too and goes through the same code with four more spaces of indent. They
// append to one output string, passed down from KLDumpDocument, which can put the style sheet's
// lines in front.
void DumpItems(const TCustomKLData& Data, const std::string& Indent, std::string& Out);

// Control characters are written as escapes, so a line break in a text cannot split the item's
// line. The backslash is doubled, which keeps a typed \n apart from a real line feed. Working byte
// by byte is sound, since UTF-8 uses no ASCII values inside longer sequences.
std::string Quote(const UnicodeString& Text) {
    std::string S = "\"";
    for (char C : UnicodeToUTF8(Text)) {
        if (C == '"' || C == '\\') {
            S += '\\';
            S += C;
        } else if (C == '\t') {
            S += "\\t";
        } else if (C == '\r') {
            S += "\\r";
        } else if (C == '\n') {
            S += "\\n";
        } else {
            S += C;
        }
    }
    return S + "\"";
}

const char* KindName(int StyleNo) {
    switch (StyleNo) {
        case klsnBreak:
            return "break";
        case klsnPicture:
            return "picture";
        case klsnListMarker:
            return "marker";
        case klsnTab:
            return "tab";
        case klsnTable:
            return "table";
        default:
            // Numbers from 0 up are indexes of text styles; a negative number without a case above
            // falls back to "item".
            return StyleNo >= 0 ? "text" : "item";
    }
}

void DumpItem(const TCustomKLData& Data, int i, const std::string& Indent, std::string& Out) {
    const TCustomKLItemInfo* I = Data.GetItem(i);
    Out += Indent + std::to_string(i) + " " + KindName(I->StyleNo);
    Out += " style=" + std::to_string(I->StyleNo) + " para=" + std::to_string(I->ParaNo);
    // SameAsPrev outranks BR: an item with both set is dumped as "same".
    Out += I->SameAsPrev ? " same" : (I->BR ? " br" : " start");
    if (I->PageBreakBefore) Out += " pagebreak";
    if (!I->GetName().empty()) Out += " name=" + Quote(I->GetName());
    if (!I->GetTag().empty()) Out += " tag=" + Quote(I->GetTag());
    if (!I->GetHint().empty()) Out += " hint=" + Quote(I->GetHint());
    if (I->GetCheckpoint())
        Out += " checkpoint=" + Quote(I->GetCheckpoint()->Name) + "," + Quote(I->GetCheckpoint()->Tag);
    if (I->IsText()) Out += " " + Quote(Data.GetItemTextW(i));
    TKLFExtraLines Extra;
    I->SaveKLFExtraProperties(Extra);
    for (const auto& E : Extra) Out += " " + E;
    Out += "\n";
    auto* T = dynamic_cast<const TKLTableItemInfo*>(I);
    if (!T) return;
    Out +=
        Indent + "  size " + std::to_string(T->GetRowCount()) + "x" + std::to_string(T->GetColCount()) + "\n";
    std::string Props = KLDescribePublished(*T);
    if (!Props.empty()) Out += Indent + "  settings" + Props + "\n";
    for (int r = 0; r < T->GetRowCount(); ++r)
        for (int c = 0; c < T->GetColCount(); ++c) {
            std::string At = std::to_string(r) + "," + std::to_string(c);
            const TKLTableCellData* Cell = T->GetCells(r, c);
            // A position without a cell of its own lies under a merged one. With a 2x2 cell at 0,0
            // the dump has "covered 0,1 by 0,0", so the grid stays complete and a changed span
            // shows up in a diff.
            if (!Cell) {
                int mr, mc;
                T->GetMainCell(r, c, mr, mc);
                Out += Indent + "  covered " + At + " by " + std::to_string(mr) + "," + std::to_string(mc) +
                       "\n";
                continue;
            }
            Out += Indent + "  cell " + At + " span " + std::to_string(Cell->RowSpan()) + "x" +
                   std::to_string(Cell->ColSpan());
            Out += KLDescribePublished(*Cell) + "\n";
            DumpItems(*Cell, Indent + "    ", Out);
        }
}

void DumpItems(const TCustomKLData& Data, const std::string& Indent, std::string& Out) {
    Out += Indent + "items " + std::to_string(Data.ItemCount()) + "\n";
    for (int i = 0; i < Data.ItemCount(); ++i) DumpItem(Data, i, Indent, Out);
}
}  // namespace

std::string KLDumpDocument(const TCustomKLData& Data, bool WithStyles) {
    std::string Out;
    // The indexes printed here are the ones that style= and para= refer to in the item lines. Data
    // without a style sheet gets its items alone.
    if (WithStyles)
        if (const TKLStyle* S = Data.GetKLStyle()) {
            Out += "units " + std::to_string(S->GetUnits()) + "\n";
            for (int i = 0; i < S->TextStyles.Count(); ++i)
                Out += "text " + std::to_string(i) + ": " + KLFFontInfoLine(S->TextStyles[i]) + "\n";
            for (size_t i = 0; i < S->ParaStyles.size(); ++i)
                Out += "para " + std::to_string(i) + ": " + KLFParaInfoLine(S->ParaStyles[i]) + "\n";
            for (size_t i = 0; i < S->ListStyles.size(); ++i)
                Out += "list " + std::to_string(i) + ": " + KLFListInfoLine(S->ListStyles[i]) + "\n";
        }
    DumpItems(Data, "", Out);
    return Out;
}
