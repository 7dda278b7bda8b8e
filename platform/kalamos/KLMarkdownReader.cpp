// KLMarkdownReader.cpp — the Markdown subset.
#include "KLMarkdownReader.h"

#include "KLDocumentBuilder.h"
#include "KLExportLayout.h"
#include "KLTable.h"

namespace {
using View = std::u16string_view;

// Turns a subset of Markdown into document items, line by line. Run recognises headings, list
// items and tables from the start of a trimmed line and gathers other lines into a paragraph,
// which is written out when a blank line, another kind of block or the end of the text arrives.
// AddInline then splits the text of each block or table cell into items wherever emphasis, a
// picture or a hard break occurs. Styles are found or added in the document's style sheet. The
// lines and cells are views into the source text, which must outlive them.
std::vector<View> SplitLines(View Text) {
    std::vector<View> Lines;
    size_t Start = 0;
    while (true) {
        size_t Br = Text.find_first_of(u"\r\n", Start);
        Lines.push_back(Text.substr(Start, Br == View::npos ? View::npos : Br - Start));
        if (Br == View::npos) break;
        Start = Br + 1;
        // CR, LF and CR LF each count as one break; without this step, CR LF would produce an
        // extra blank line and end the paragraph.
        if (Text[Br] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
    }
    return Lines;
}

View Trim(View S) {
    while (!S.empty() && (S.front() == u' ' || S.front() == u'\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == u' ' || S.back() == u'\t')) S.remove_suffix(1);
    return S;
}

// The text style like Base with the given font style bits and size, found or added.
int StyleWith(TKLStyle* Sheet, int Bits, int Size) {
    if (!Sheet) return 0;
    // Text style 0 is the base, so it must exist when there is a sheet. Bits are only added, and a
    // Size of 0 keeps the base size.
    TFontInfo F = Sheet->TextStyles[0];
    F.Style |= Bits;
    if (Size > 0) F.Size = Size;
    return Sheet->MakeTextStyle(F);
}

int ListStyle(TKLStyle* Sheet, bool Numbered) {
    if (!Sheet) return 0;
    TKLListInfo L;
    TKLListLevel Lev;
    if (Numbered) {
        Lev.ListType = kllDecimal;
        Lev.FormatString = u"%0:s.";
    }
    L.Levels.push_back(Lev);
    // Reusing an equal style lets all bulleted items share one list style, and likewise all
    // numbered items, instead of adding one per item.
    for (size_t i = 0; i < Sheet->ListStyles.size(); ++i)
        if (Sheet->ListStyles[i] == L) return int(i);
    Sheet->ListStyles.push_back(L);
    return int(Sheet->ListStyles.size()) - 1;
}

// True when Text[Index] exists and is a letter or digit.
bool IsWordChar(View Text, size_t Index) {
    // This also covers the character before index 0: i - 1 wraps to the largest size_t and fails
    // the test.
    if (Index >= Text.size()) return false;
    const char16_t C = Text[Index];
    return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C > 0x7F;
}

// The position just past the field code that opens at Text[Open] == '{': its closing brace, where
// "}}" inside the code stands for a brace; the end of the text when the code is not closed.
size_t FieldCodeEnd(View Text, size_t Open) {
    // For "{a}}b} c" the pair at 2 and 3 is skipped, the brace at 5 closes the code, and the
    // result is 6.
    for (size_t i = Open + 1; i < Text.size(); ++i) {
        if (Text[i] != u'}') continue;
        if (i + 1 < Text.size() && Text[i + 1] == u'}') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return Text.size();
}

// Holds references to the data and the file reader, so both must outlive it. The style sheet may
// be null, in which case items get style number 0.
class TMarkdownReader {
public:
    TMarkdownReader(TCustomKLData& Data, const TKLDocumentFileReader& Files)
        : FData(Data), FSheet(Data.GetKLStyle()), FFiles(Files) {}

    // Inline text with emphasis into items continuing (or, for the first, starting) a paragraph;
    // a line feed in Text is a hard line break.
    void AddInline(TCustomKLData& D, View Text, int BaseBits, int Size, bool StartPara) {
        // Bits holds the emphasis open at this point. It starts at 0 on each call, so a marker
        // left unclosed ends with its paragraph or cell.
        int Bits = 0;
        UnicodeString Run;
        bool First = StartPara, Added = false, Break = false;
        // The first item of a new paragraph has neither flag set, an item after a line feed has
        // BR, and the others have SameAsPrev. With StartPara false even the first item continues
        // what stands before it, such as a list marker.
        auto Append = [&](TKLItemPtr Item) {
            Item->SameAsPrev = !First && !Break;
            Item->BR = !First && Break;
            First = Break = false;
            Added = true;
            D.InsertItemAt(D.ItemCount(), std::move(Item));
        };
        // Must run before Bits changes, because the collected text takes the style in force at
        // this moment.
        auto Flush = [&] {
            if (Run.empty()) return;
            Append(std::make_unique<TKLTextItemInfo>(StyleWith(FSheet, BaseBits | Bits, Size), Run));
            Run.clear();
        };
        for (size_t i = 0; i < Text.size(); ++i) {
            char16_t C = Text[i];
            size_t Close =
                C == u'!' && i + 1 < Text.size() && Text[i + 1] == u'[' ? Text.find(u"](", i) : View::npos;
            // Without both "](" and a later ")" the text is not a picture, and the exclamation
            // mark is kept as plain text.
            size_t End = Close == View::npos ? View::npos : Text.find(u')', Close);
            if (End != View::npos) {  // a picture: ![alt](file)
                Flush();
                // In "![a](b.png)" Close is 3 and End is 10, so the name is the 5 characters from
                // index 5. With no file reader, no bytes or no picture item, nothing is added and
                // the alternative text is dropped.
                std::optional<std::string> Bytes =
                    FFiles ? FFiles(UnicodeString(Trim(Text.substr(Close + 2, End - Close - 2))))
                           : std::nullopt;
                if (auto G = Bytes ? KLMakePictureItem(std::move(*Bytes),
                                                       UnicodeString(Text.substr(i + 2, Close - i - 2)))
                                   : nullptr)
                    Append(std::move(G));
                i = End;
            } else if (C == u'\n') {
                Flush();
                // The break is carried by the next item, so a line feed at the very start of a
                // paragraph or at its end leaves no trace.
                Break = Added || !First;
            } else if (C == u'{' && i + 1 < Text.size() && Text[i + 1] == u'{') {  // an escaped brace
                Run += u"{{";
                ++i;
            } else if (C == u'{') {  // a field code is template text: no markup inside it
                // The code is copied whole, braces included, so underscores and asterisks in it
                // stay literal. An unclosed code takes the rest of the text.
                const size_t End = FieldCodeEnd(Text, i);
                Run.append(Text.substr(i, End - i));
                i = End - 1;
            } else if (C == u'_' && IsWordChar(Text, i - 1) && IsWordChar(Text, i + 1)) {  // snake_case
                Run += C;
            } else if ((C == u'*' || C == u'_') && i + 1 < Text.size() && Text[i + 1] == C) {
                // Doubled markers are tested before single ones, otherwise "**" would switch
                // italic on and off again. In a heading the bold bit comes from BaseBits, so
                // toggling it here changes nothing.
                Flush();
                Bits ^= fsBold;
                ++i;
            } else if (C == u'*' || C == u'_') {
                Flush();
                Bits ^= fsItalic;
            } else if (C == u'\\' && i + 1 < Text.size()) {
                Run += Text[++i];
            } else {
                Run += C;
            }
        }
        Flush();
        // Each call therefore adds at least one item, which gives empty table cells a paragraph
        // too.
        if (!Added) {  // nothing but markup: keep an empty item
            auto Item = std::make_unique<TKLTextItemInfo>(StyleWith(FSheet, BaseBits, Size), UnicodeString());
            Item->SameAsPrev = !StartPara;
            D.InsertItemAt(D.ItemCount(), std::move(Item));
        }
    }

    static std::vector<View> Cells(View Line) {
        Line = Trim(Line);
        // The outer bars are optional and do not create cells: "|a| b |" gives "a" and "b", while
        // "a||b" keeps its empty middle cell.
        if (!Line.empty() && Line.front() == u'|') Line.remove_prefix(1);
        if (!Line.empty() && Line.back() == u'|') Line.remove_suffix(1);
        std::vector<View> Out;
        size_t Start = 0;
        while (true) {
            size_t Bar = Line.find(u'|', Start);
            Out.push_back(Trim(Line.substr(Start, Bar == View::npos ? View::npos : Bar - Start)));
            if (Bar == View::npos) break;
            Start = Bar + 1;
        }
        return Out;
    }
    static bool IsSeparatorRow(View Line) {
        Line = Trim(Line);
        // At least one dash is required, so a row of bars and spaces alone is not a separator.
        if (Line.find(u'-') == View::npos) return false;
        for (char16_t C : Line)
            if (C != u'|' && C != u'-' && C != u':' && C != u' ') return false;
        return true;
    }

    void Run(const UnicodeString& Text) {
        std::vector<View> Lines = SplitLines(Text);
        UnicodeString Para;
        // Called before each other kind of block, so the pending paragraph keeps its place in the
        // document order.
        auto EndPara = [&] {
            if (!Para.empty()) AddInline(FData, Para, 0, 0, true);
            Para.clear();
            HardBreak = false;
        };
        for (size_t i = 0; i < Lines.size(); ++i) {
            View L = Lines[i];
            View T = Trim(L);
            if (T.empty()) {
                EndPara();
                continue;
            }
            size_t Hashes = 0;
            while (Hashes < T.size() && T[Hashes] == u'#') ++Hashes;
            // The space is required and T is trimmed, so a lone "#" or seven hashes stay paragraph
            // text.
            if (Hashes >= 1 && Hashes <= 6 && Hashes < T.size() && T[Hashes] == u' ') {
                EndPara();
                int First = FData.ItemCount();
                // Sizes fall by 2 per level, from 22 for one hash to 12 for six.
                AddInline(FData, Trim(T.substr(Hashes)), fsBold, 24 - 2 * int(Hashes), true);
                TParaInfo Heading;
                Heading.StyleName = KLHeadingStyleName(int(Hashes));
                int ParaNo = FSheet ? FSheet->MakeParaStyle(Heading) : 0;
                // Emphasis can split a heading into several items, and all of them need the
                // heading's paragraph style.
                for (int k = First; k < FData.ItemCount(); ++k) FData.GetItem(k)->ParaNo = ParaNo;
                continue;
            }
            // The space after the sign keeps a line starting with "**bold**" from being taken for
            // a bullet.
            bool Bullet = T.size() > 2 && (T[0] == u'-' || T[0] == u'*' || T[0] == u'+') && T[1] == u' ';
            size_t Digits = 0;
            while (Digits < T.size() && T[Digits] >= u'0' && T[Digits] <= u'9') ++Digits;
            bool Numbered = Digits > 0 && Digits + 1 < T.size() && T[Digits] == u'.' && T[Digits + 1] == u' ';
            if (Bullet || Numbered) {
                EndPara();
                // The marker starts the paragraph and the text continues it. The typed number is
                // dropped: "12. x" yields a decimal marker and "x". An item is one source line;
                // plain text on the next line starts a new paragraph.
                auto M = std::make_unique<TKLListMarkerItemInfo>();
                M->ListNo = ListStyle(FSheet, Numbered);
                FData.InsertItemAt(FData.ItemCount(), std::move(M));
                AddInline(FData, Trim(T.substr(Bullet ? 2 : Digits + 2)), 0, 0, false);
                continue;
            }
            if (T.front() == u'|' && i + 1 < Lines.size() && IsSeparatorRow(Lines[i + 1])) {
                EndPara();
                std::vector<std::vector<View>> Rows{Cells(T)};
                // Skips the separator row; the rows after it run until a line that does not start
                // with a bar.
                size_t j = i + 2;
                while (j < Lines.size() && !Trim(Lines[j]).empty() && Trim(Lines[j]).front() == u'|')
                    Rows.push_back(Cells(Lines[j++]));
                // The widest row sets the column count, and shorter rows are filled with empty
                // cells: rows of 2, 3 and 1 cells make 3 columns.
                size_t Cols = 0;
                for (auto& R : Rows) Cols = std::max(Cols, R.size());
                auto Table = std::make_unique<TKLTableItemInfo>(int(Rows.size()), int(Cols), &FData);
                Table->HeadingRowCount = 1;
                for (size_t r = 0; r < Rows.size(); ++r)
                    for (size_t c = 0; c < Cols; ++c)
                        AddInline(*Table->GetCells(int(r), int(c)), c < Rows[r].size() ? Rows[r][c] : View(),
                                  r == 0 ? fsBold : 0, 0, true);
                FData.InsertItemAt(FData.ItemCount(), std::move(Table));
                // The loop's own increment then moves on to line j, the first one after the table.
                i = j - 1;
                continue;
            }
            // HardBreak still describes the previous line here, so the joining character must be
            // added before the flag is set for this one.
            if (!Para.empty()) Para += HardBreak ? u'\n' : u' ';
            // A line ending in two spaces or a backslash breaks the line before the next one.
            HardBreak = L.ends_with(u"  ") || (T.ends_with(u"\\") && !T.ends_with(u"\\\\"));
            // The backslash that marks a break is removed, so "one\" followed by "two" gives the
            // two words with a line feed between them.
            Para += HardBreak && T.back() == u'\\' ? T.substr(0, T.size() - 1) : T;
        }
        // The last paragraph may have no blank line after it.
        EndPara();
    }

private:
    TCustomKLData& FData;
    TKLStyle* FSheet;
    const TKLDocumentFileReader& FFiles;
    bool HardBreak = false;
};
}  // namespace

void KLLoadMarkdown(TCustomKLData& Data, const UnicodeString& Text, const TKLDocumentFileReader& Files) {
    // Loading replaces the content; the reader appends at the end of Data, so old items would
    // otherwise stay in front.
    Data.Clear();
    TMarkdownReader(Data, Files).Run(Text);
}
