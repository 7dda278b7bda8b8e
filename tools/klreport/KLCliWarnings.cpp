#include "KLCliWarnings.h"

#include "kalamos/KLData.h"
#include "kalamos/KLTable.h"
#include "KLCliFormats.h"
#include "KLReportTable.h"

namespace {

constexpr size_t KMaxShown = 60;  // characters of a code shown in its warning

// The paragraphs of Data and of its tables' cells, at any depth, one call per paragraph with its
// first and last item.
template <class F>
void ForEachParagraph(const TCustomKLData& Data, F&& Each) {
    const int N = Data.ItemCount();
    for (int First = 0; First < N;) {
        int Last = First;
        while (Last + 1 < N && !Data.IsParaStart(Last + 1)) ++Last;
        if (auto* Table = dynamic_cast<const TKLTableItemInfo*>(Data.GetItem(First))) {
            for (int R = 0; R < Table->GetRowCount(); ++R)
                for (int C = 0; C < Table->GetColCount(); ++C)
                    if (const TKLTableCellData* Cell = Table->GetCells(R, C)) ForEachParagraph(*Cell, Each);
        } else {
            Each(Data, First, Last);
        }
        First = Last + 1;
    }
}

// The codes of one paragraph that open in one text item and close in a later one. "{{" is a brace
// written as text, not a code.
void SplitCodes(const TCustomKLData& Data, int First, int Last, std::vector<std::string>& Lines) {
    UnicodeString Code;  // the open code's text, pieces joined by "|"
    int Depth = 0, OpenItem = -1;
    for (int I = First; I <= Last; ++I) {
        if (!Data.GetItem(I)->IsText()) continue;
        const UnicodeString& Text = Data.GetItemTextW(I);
        if (Depth > 0 && I != OpenItem) Code += u'|';
        for (size_t K = 0; K < Text.size(); ++K) {
            const char16_t C = Text[K];
            if (Depth == 0 && C == u'{' && K + 1 < Text.size() && Text[K + 1] == u'{') {
                ++K;
                continue;
            }
            if (C == u'{') {
                if (Depth++ == 0) OpenItem = I, Code.clear();
            }
            if (Depth > 0) Code += C;
            if (C == u'}' && Depth > 0 && --Depth == 0 && I != OpenItem) {
                std::string Shown =
                    UnicodeToUTF8(Code.size() > KMaxShown ? Code.substr(0, KMaxShown) + u"..." : Code);
                Lines.push_back(
                    "the field code \"" + Shown +
                    "\" spans differently formatted text (the | marks where the formatting changes); "
                    "it stays text: give the whole code one formatting");
            }
        }
    }
}

// Report tables of Data and of its cells, at any depth.
int ReportTables(const TCustomKLData& Data) {
    int Count = 0;
    for (int I = 0; I < Data.ItemCount(); ++I)
        if (auto* Table = dynamic_cast<const TKLTableItemInfo*>(Data.GetItem(I))) {
            Count += dynamic_cast<const TKLReportTableItemInfo*>(Table) != nullptr;
            for (int R = 0; R < Table->GetRowCount(); ++R)
                for (int C = 0; C < Table->GetColCount(); ++C)
                    if (const TKLTableCellData* Cell = Table->GetCells(R, C)) Count += ReportTables(*Cell);
        }
    return Count;
}

}  // namespace

std::vector<std::string> KLCliSplitCodeWarnings(const TCustomKLData& Data) {
    std::vector<std::string> Lines;
    ForEachParagraph(Data,
                     [&](const TCustomKLData& D, int First, int Last) { SplitCodes(D, First, Last, Lines); });
    return Lines;
}

std::string KLCliReportContentWarning(const TCustomKLData& Data, const std::string& FileName) {
    const TKLCliFormat Format = KLCliFormatOfFileName(FileName);
    if (Format == klcfKLF || Format == klcfUnknown) return std::string();
    const int Tables = ReportTables(Data);
    if (Tables == 0) return std::string();
    return FileName + " keeps the text of the template's " + std::to_string(Tables) + " report table" +
           (Tables == 1 ? "" : "s") + " but not their rules, queries and settings; save as .klf to keep them";
}
