// KLRTFReader.cpp — a tokenizer with a group stack of character and paragraph state, feeding the
// document builder.
#include "KLRTFReader.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <map>

#include "KLDocumentBuilder.h"

#include "rtl/KLExceptions.h"

namespace {
// Counts the base state as well, so 999 nested groups are accepted and the opening of the 1000th
// throws. This bounds the memory that a file made of '{' can take.
constexpr int MaxGroupDepth = 1000;

// The characters of the 256 bytes of a single-byte Windows code page; empty when there is no such
// code page (or it takes more than a byte per character).
std::u16string KLSingleByteCodePage(int CodePage) {
    // Opens the ICU converter by name, such as "windows-1251", and decodes each byte on its own to
    // fill the table. The converter has to be closed on the path that got one, whether or not a
    // table was built.
    UErrorCode E = U_ZERO_ERROR;
    UConverter* C = ucnv_open(("windows-" + std::to_string(CodePage)).c_str(), &E);
    if (U_FAILURE(E) || !C) return std::u16string();
    std::u16string Table;
    if (ucnv_getMaxCharSize(C) == 1) {
        // Bytes that the code page leaves undefined, or that don't decode to exactly one UTF-16
        // unit, keep U+FFFD.
        Table.assign(256, u'\uFFFD');
        for (int B = 0; B < 256; ++B) {
            char In = char(B);
            UChar Out[4];
            UErrorCode E2 = U_ZERO_ERROR;
            if (ucnv_toUChars(C, Out, 4, &In, 1, &E2) == 1 && U_SUCCESS(E2)) Table[B] = char16_t(Out[0]);
        }
    }
    ucnv_close(C);
    return Table;
}

// Where the words and text of the current group go. dNormal is the body and dSkip drops
// everything; the others gather font, colour, list, picture or nested row data. A group inherits
// the value from its parent and a destination word changes it.
enum TDest {
    dNormal,
    dSkip,
    dFontTable,
    dFontEntry,
    dColorTable,
    dPict,
    dListTable,
    dList,
    dListLevel,
    dLevelText,
    dOverrideTable,
    dOverride,
    dNestProps
};

// Everything that '{' saves and '}' restores. Run() copies the top state for a new group, so a
// change made inside a group ends with it. Paragraph measures are in twips as read;
// PrepareParagraph converts them.
struct TState {
    TDest Dest = dNormal;
    // character
    int Font = -1, Size = 24;  // half-points
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    bool Hidden = false;  // \v: text not shown is not read
    int Color = 0, Back = 0;
    int Uc = 1;
    // paragraph
    TKLAlignment Align = klaLeft;
    int Fi = 0, Li = 0, Ri = 0, Sb = 0, Sa = 0, Sl = 0;
    bool SlMult = false;
    bool InTable = false;
    // \intbl without \itap means the outermost table, hence 1 and not 0. The depth counts only
    // while InTable is set.
    int Itap = 1;
    // Ls is the \ls number, with -1 for a paragraph outside lists; Ilvl is the zero-based level,
    // kept within 0 to 8.
    int Ls = -1, Ilvl = 0;
    bool PageBreakBefore = false;
    bool BottomBorder = false;
    int BorderWidth = 0, BorderColor = 0;
};

struct TListLevelDef {
    // Values 0 to 4 choose a numbering kind in ListStyleOf; everything else, this default
    // included, becomes a bullet.
    int Nfc = 23;
    std::string Text;  // \leveltext bytes: length, then characters and placeholders
    UnicodeString UText;
    std::vector<int> Placeholders;  // positions (in UText) of level numbers
    int Li = 0;
};

// The picture being read. There is one at a time: it is cleared when \pict is met and again in
// EndPicture. Picture bytes arrive as hex text or through \bin, and Bin wins when both are
// present.
struct TPicture {
    std::string Hex, Bin;
    bool Known = false;  // PNG or JPEG
    int GoalW = 0, GoalH = 0;
};

// Cell definitions of the row being defined (\trowd ... \cellx).
struct TRowDef {
    // Cell properties precede the \cellx that ends their cell, so they gather in Pending and move
    // to Cells at \cellx.
    std::vector<TKLCellAttrs> Cells;
    TKLCellAttrs Pending;
};

// --- control-word tables, each sorted by word and searched by FindWord

template <class T, size_t N>
constexpr bool SortedByWord(const T (&Table)[N]) {
    // The comparison is strict, so a word listed twice fails as well as one out of order.
    for (size_t I = 1; I < N; ++I)
        if (!(Table[I - 1].Word < Table[I].Word)) return false;
    return true;
}

// Binary search, which is right only for tables that pass SortedByWord. lower_bound gives the
// first entry not less than W, so equality is tested after it: "bold" lands on "brdrb" in
// StateWords and gives null.
template <class T, size_t N>
const T* FindWord(const T (&Table)[N], std::string_view W) {
    const T* It =
        std::lower_bound(Table, Table + N, W, [](const T& E, std::string_view V) { return E.Word < V; });
    return It != Table + N && It->Word == W ? It : nullptr;
}

// Destinations whose content is not read.
struct TSkippedDestination {
    std::string_view Word;
};
// Some of these have a counterpart that is read: \fldinst is dropped but \fldrslt is shown, and
// \nonshppict is dropped so that a picture also given in \shppict doesn't appear twice. \listtext
// holds the marker as plain text, which would repeat the one set through SetListMarker.
constexpr TSkippedDestination SkippedDestinations[] = {
    {"bkmkend"},   {"bkmkstart"},    {"colorschememapping"},
    {"datastore"}, {"filetbl"},      {"fldinst"},
    {"footer"},    {"footerf"},      {"footerl"},
    {"footerr"},   {"footnote"},     {"generator"},
    {"header"},    {"headerf"},      {"headerl"},
    {"headerr"},   {"info"},         {"latentstyles"},
    {"listtext"},  {"nonesttables"}, {"nonshppict"},
    {"objdata"},   {"object"},       {"pntext"},
    {"pntxta"},    {"pntxtb"},       {"revtbl"},
    {"rsidtbl"},   {"stylesheet"},   {"themedata"},
    {"xmlnstbl"},
};
// An entry added in the wrong place stops the build; otherwise the binary search would miss words
// at run time.
static_assert(SortedByWord(SkippedDestinations));

// Words that stand for one character.
struct TCharacterWord {
    std::string_view Word;
    const char16_t* Text;
};
constexpr TCharacterWord CharacterWords[] = {
    {"bullet", u"\u2022"}, {"emdash", u"\u2014"},    {"endash", u"\u2013"}, {"ldblquote", u"\u201C"},
    {"lquote", u"\u2018"}, {"rdblquote", u"\u201D"}, {"rquote", u"\u2019"},
};
static_assert(SortedByWord(CharacterWords));

// Words that set the state of the characters or the paragraph. N is the parameter (0 without one);
// On the value of a toggle ("\b" and "\b1" switch on, "\b0" off).
struct TStateWord {
    // Apply must only change X. Body() flushes the pending text before calling it, so text already
    // read keeps its old look.
    std::string_view Word;
    void (*Apply)(TState& X, int N, bool On);
};
constexpr TStateWord StateWords[] = {
    {"b", [](TState& X, int, bool On) { X.Bold = On; }},
    {"brdrb", [](TState& X, int, bool) { X.BottomBorder = true; }},
    {"brdrcf", [](TState& X, int N, bool) { X.BorderColor = N; }},
    {"brdrw", [](TState& X, int N, bool) { X.BorderWidth = std::max(0, N); }},
    {"cb", [](TState& X, int N, bool) { X.Back = N; }},
    {"cf", [](TState& X, int N, bool) { X.Color = N; }},
    {"chcbpat", [](TState& X, int N, bool) { X.Back = N; }},
    {"f", [](TState& X, int N, bool) { X.Font = N; }},
    {"fi", [](TState& X, int N, bool) { X.Fi = N; }},
    {"fs", [](TState& X, int N, bool) { X.Size = std::clamp(N, 1, 3276); }},
    {"highlight", [](TState& X, int N, bool) { X.Back = N; }},
    {"i", [](TState& X, int, bool On) { X.Italic = On; }},
    {"ilvl", [](TState& X, int N, bool) { X.Ilvl = std::clamp(N, 0, 8); }},
    {"intbl", [](TState& X, int, bool) { X.InTable = true; }},
    {"itap",
     [](TState& X, int N, bool) {
         // \itap0 means the main text, so it also leaves the table; a positive depth enters one
         // even without \intbl.
         X.Itap = std::max(0, N);
         X.InTable = N > 0;
     }},
    {"li", [](TState& X, int N, bool) { X.Li = N; }},
    {"ls", [](TState& X, int N, bool) { X.Ls = N; }},
    {"pagebb", [](TState& X, int, bool On) { X.PageBreakBefore = On; }},
    {"pard",
     [](TState& X, int, bool) {
         // Resets the paragraph only; font, size and colours stay until \plain. Leaving the table
         // here is what lets the next paragraph close it, unless \intbl or \itap follows.
         X.Align = klaLeft;
         X.Fi = X.Li = X.Ri = X.Sb = X.Sa = X.Sl = 0;
         X.SlMult = X.InTable = X.PageBreakBefore = X.BottomBorder = false;
         X.Itap = 1;
         X.Ls = -1;
         X.Ilvl = 0;
         X.BorderWidth = X.BorderColor = 0;
     }},
    {"plain",
     [](TState& X, int, bool) {
         // Taking font and size from a fresh state keeps them in step with the defaults of TState.
         // Font -1 then means the document's \deff font. Uc isn't a look of the text, so it is
         // left alone.
         const TState Fresh;
         X.Font = Fresh.Font, X.Size = Fresh.Size;
         X.Bold = X.Italic = X.Underline = X.Strike = X.Hidden = false;
         X.Color = X.Back = 0;
     }},
    {"qc", [](TState& X, int, bool) { X.Align = klaCenter; }},
    {"qj", [](TState& X, int, bool) { X.Align = klaJustify; }},
    {"ql", [](TState& X, int, bool) { X.Align = klaLeft; }},
    {"qr", [](TState& X, int, bool) { X.Align = klaRight; }},
    {"ri", [](TState& X, int N, bool) { X.Ri = N; }},
    {"sa", [](TState& X, int N, bool) { X.Sa = N; }},
    {"sb", [](TState& X, int N, bool) { X.Sb = N; }},
    {"sl", [](TState& X, int N, bool) { X.Sl = N; }},
    {"slmult", [](TState& X, int N, bool) { X.SlMult = N != 0; }},
    {"strike", [](TState& X, int, bool On) { X.Strike = On; }},
    {"ul", [](TState& X, int, bool On) { X.Underline = On; }},
    {"ulnone", [](TState& X, int, bool) { X.Underline = false; }},
    {"v", [](TState& X, int, bool On) { X.Hidden = On; }},
};
static_assert(SortedByWord(StateWords));

// Reads the input once from front to back. Run() sends bytes to ControlWord() or Char(); both lead
// to Text(), which sorts characters by the destination of the current group. Body text waits in
// Pending until Flush() hands it to the builder as one run. Whatever else is sent to the builder
// must flush first, or it would land ahead of earlier text.
class TRTFReader {
public:
    // Keeps a view of the bytes and a reference to the builder, so both must outlive the reader.
    TRTFReader(std::string_view Text, TKLDocumentBuilder& B) : S(Text), B(B) {}

    void Run() {
        if (S.substr(0, 5) != "{\\rtf") throw EKalamosError(u"Not an RTF document");
        // The base state lies below the document's own group. Being back at one entry therefore
        // means that the document's '}' was read.
        Stack.push_back(TState());
        while (P < S.size()) {
            char C = S[P];
            if (C == '{') {
                ++P;
                if (int(Stack.size()) >= MaxGroupDepth) throw EKalamosError(u"RTF groups nested too deeply");
                Stack.push_back(Stack.back());
                // A group directly in the font table is an entry, and groups within an entry stay
                // in it. Ones such as {\*\panose ...} are then skipped by the rule for unknown \*
                // words.
                if (Stack.back().Dest == dFontEntry || Stack.back().Dest == dFontTable)
                    Stack.back().Dest = dFontEntry;
                GroupStart = true;
                continue;
            }
            if (C == '}') {
                ++P;
                EndGroup();
                // Bytes after the document's group are ignored.
                if (Stack.size() == 1) break;  // the document's group is closed
                continue;
            }
            if (C == '\\') {
                ControlWord();  // keeps track of the group's first word itself
            } else if (C == '\r' || C == '\n') {
                // Raw line ends only break up the RTF source; they are not text and leave
                // GroupStart as it was, so a destination word may stand on the next line.
                ++P;
            } else {
                ++P;
                Char(uint8_t(C));
                GroupStart = false;
            }
        }
        if (Stack.size() != 1 || Closed == false)
            throw EKalamosError(u"RTF document is cut short: a group is not closed");
        // The document may end without \par or \row, so what is still open is closed here: text
        // first, then tables from the inside out, then the paragraph.
        Flush();
        FinishTables(0);
        if (B.ParagraphOpen()) B.EndParagraph(Font(St()), false);
    }

private:
    std::string_view S;
    size_t P = 0;
    TKLDocumentBuilder& B;
    std::vector<TState> Stack;
    // GroupStart is true from '{' until the group's first word or character; Closed is set once
    // the document's group has ended.
    bool GroupStart = false, Closed = false;
    int SkipChars = 0;  // fallback characters still to skip after \u
    // Body text not yet sent, with the state its first character had. PendingState means something
    // only while Pending isn't empty.
    UnicodeString Pending;
    TState PendingState;
    std::map<int, UnicodeString> Fonts;
    std::string FontName;
    // FontNo is the table entry being read; DefFont is the \deff number used when no \f is in
    // force.
    int FontNo = 0, DefFont = 0;
    std::vector<TColor> Colors;
    // Tells "no components given" from \red0\green0\blue0, which is a real black.
    bool HasRGB = false;
    int Red = 0, Green = 0, Blue = 0;
    std::map<int, std::vector<TListLevelDef>> Lists;  // by \listid
    std::map<int, int> Overrides;                     // \ls -> \listid
    // Filled by ListStyleOf on first use; -1 records that the \ls number leads to no list.
    std::map<int, int> ListStyles;                    // \ls -> the sheet's list style
    int CurListId = 0, OverrideListId = 0, OverrideLs = 0;
    std::vector<TListLevelDef> CurList;
    TListLevelDef CurLevel;
    TPicture Pict;
    // Row keeps its cells until the next \trowd, so rows that don't repeat their definitions reuse
    // them. NestRow starts anew with each \nesttableprops.
    TRowDef Row, NestRow;

    TState& St() { return Stack.back(); }

    // Half-points become whole points, rounded up: \fs21 gives (21 + 1) / 2 = 11. A font missing
    // from the table leaves the default name of TFontInfo. An "auto" text colour becomes black,
    // while an "auto" background stays clNone.
    TFontInfo Font(const TState& T) const {
        TFontInfo F;
        auto It = Fonts.find(T.Font >= 0 ? T.Font : DefFont);
        if (It != Fonts.end() && !It->second.empty()) F.FontName = It->second;
        F.Size = std::clamp((T.Size + 1) / 2, 1, 1638);
        F.Style = (T.Bold ? fsBold : 0) | (T.Italic ? fsItalic : 0) | (T.Underline ? fsUnderline : 0) |
                  (T.Strike ? fsStrikeOut : 0);
        F.Color = ColorAt(T.Color);
        if (F.Color == clNone) F.Color = clBlack;
        F.BackColor = ColorAt(T.Back);
        return F;
    }

    // A colour number outside the table counts as "auto".
    TColor ColorAt(int I) const { return I >= 0 && I < int(Colors.size()) ? Colors[I] : clNone; }

    // --- text of the body, gathered into runs of one state
    void Text(const UnicodeString& T) {
        TState& X = St();
        if (X.Dest == dLevelText) {
            CurLevel.UText += T;
            return;
        }
        if (X.Dest == dFontEntry || X.Dest == dFontTable) {
            // A ';' ends the name and stores it under the last \f number. A name takes no more
            // characters once it has 256 bytes, which bounds a font entry that is never ended.
            for (char16_t C : T) {
                if (C == u';') {
                    Fonts[FontNo] = UTF8ToUnicode(FontName);
                    FontName.clear();
                } else if (FontName.size() < 256) {
                    FontName += UnicodeToUTF8(std::u16string(1, C));
                }
            }
            return;
        }
        if (X.Dest == dColorTable) {
            // An entry without components (the first, usually) is "auto".
            for (char16_t C : T)
                if (C == u';') {
                    // Each ';' adds one entry, so positions match \cf numbers:
                    // ";\red255\green0\blue0;" gives "auto" at 0 and red at 1. The components are
                    // cleared so they don't carry over into the next entry.
                    Colors.push_back(HasRGB ? RGBToColor(uint8_t(Red), uint8_t(Green), uint8_t(Blue))
                                            : clNone);
                    Red = Green = Blue = 0;
                    HasRGB = false;
                }
            return;
        }
        if (X.Dest == dPict) {
            // Keeps hex digits and drops spaces and line ends. Characters beyond ASCII are turned
            // into 0 first, because isxdigit is defined only for the values of an unsigned char.
            // EndPicture relies on this filter.
            for (char16_t C : T)
                if (std::isxdigit(C < 128 ? int(C) : 0)) Pict.Hex += char(C);
            return;
        }
        if (X.Dest != dNormal || X.Hidden) return;
        if (!Pending.empty() && !SameRun(PendingState, X)) Flush();
        if (Pending.empty()) {
            // Opens the tables, cell and paragraph when the run begins, before its text is sent;
            // later characters of the same run need no more than the append.
            PrepareParagraph();
            PendingState = X;
        }
        Pending += T;
    }

    // Compares the very fields that Font() reads. A new character setting that Font() uses has to
    // be added here too.
    static bool SameRun(const TState& A, const TState& B) {
        return A.Font == B.Font && A.Size == B.Size && A.Bold == B.Bold && A.Italic == B.Italic &&
               A.Underline == B.Underline && A.Strike == B.Strike && A.Color == B.Color && A.Back == B.Back;
    }

    // Uses the state saved with the text, not the current one, so it gives the right look even
    // after a group or setting has changed. Calling it with nothing pending does nothing.
    void Flush() {
        if (Pending.empty()) return;
        B.AddText(Pending, Font(PendingState));
        Pending.clear();
    }

    void Char(uint8_t C) {
        if (SkipChars > 0) {
            --SkipChars;
            return;
        }
        // Control bytes are never text, but this test comes after the fallback count, so they use
        // it up.
        if (C < 0x20) return;
        Text(UnicodeString(1, C < 0x80 ? char16_t(C) : Decode8(C)));
    }

    // --- 8-bit text: the code page of the run's font (by its character set), else the document's.
    int DocCodePage = 1252;
    // From \fcharset, by font number. The tables in CodePages are built when a code page is first
    // needed and then reused.
    std::map<int, int> FontCodePages;
    std::map<int, std::u16string> CodePages;

    // Character sets without a case, such as 0, share 1252.
    static int CharSetCodePage(int CharSet) {
        switch (CharSet) {
            case 161:
                return 1253;
            case 162:
                return 1254;
            case 163:
                return 1258;
            case 177:
                return 1255;
            case 178:
                return 1256;
            case 186:
                return 1257;
            case 204:
                return 1251;
            case 222:
                return 874;
            case 238:
                return 1250;
            default:
                return 1252;
        }
    }

    char16_t Decode8(uint8_t C) {
        int Cp = DocCodePage;
        const TState& X = St();
        // Only body text follows the font; font names and the like are in the document's code
        // page. Byte 0xE0 in a font with character set 204 goes through 1251 and becomes U+0430.
        if (X.Dest == dNormal) {
            auto F = FontCodePages.find(X.Font >= 0 ? X.Font : DefFont);
            if (F != FontCodePages.end()) Cp = F->second;
        }
        auto It = CodePages.find(Cp);
        if (It == CodePages.end()) It = CodePages.emplace(Cp, KLSingleByteCodePage(Cp)).first;
        // A code page that ICU lacks or that takes several bytes per character falls back to 1252.
        // The empty table stays cached, so the failed one isn't opened again.
        if (It->second.empty()) It = CodePages.emplace(1252, KLSingleByteCodePage(1252)).first;
        return It->second.empty() ? char16_t(0xFFFD) : It->second[C];
    }

    // --- tables
    // The nesting the next paragraph content is at.
    int ContentDepth() { return St().InTable ? std::max(1, std::min(St().Itap, KLReaderMaxTableDepth)) : 0; }

    // Closes from the innermost table outwards, each with its open cell first. Depth 0 closes all
    // of them.
    void FinishTables(int Depth) {
        while (B.TableDepth() > Depth) {
            if (B.CellOpen()) B.EndCell();
            B.EndTable();
        }
    }

    // Opens or closes tables so that content goes at the state's depth, with the paragraph settings.
    void PrepareParagraph() {
        // The depth is 0 outside tables, otherwise Itap held between 1 and KLReaderMaxTableDepth.
        // Going from depth 2 to 0, for instance, closes both tables before the paragraph opens.
        int D = ContentDepth();
        FinishTables(D);
        while (B.TableDepth() < D) B.BeginTable();
        if (D > 0 && !B.CellOpen()) B.BeginCell();
        // Paragraph settings are taken once, when the paragraph opens. While it is open, further
        // calls from runs, tabs or pictures leave them alone.
        if (!B.ParagraphOpen()) {
            const TState& X = St();
            TParaInfo Para;
            Para.Alignment = X.Align;
            Para.FirstIndent = B.FromTwips(X.Fi);
            Para.LeftIndent = B.FromTwips(X.Li);
            Para.RightIndent = B.FromTwips(X.Ri);
            Para.SpaceBefore = B.FromTwips(X.Sb);
            Para.SpaceAfter = B.FromTwips(X.Sa);
            // With \slmult1 the value of \sl is in 240ths of a line: 360 gives 360 * 100 / 240 =
            // 150 percent. Without it, or when it isn't positive, the default line spacing stays.
            if (X.SlMult && X.Sl > 0) Para.LineSpacing = std::clamp(X.Sl * 100 / 240, 10, 1000);
            if (X.Ls >= 0) {
                // An \ls number without a usable list gives -1, and the paragraph then keeps its
                // own indents.
                int Style = ListStyleOf(X.Ls);
                if (Style >= 0) {
                    B.SetListMarker(Style, X.Ilvl);
                    // the list's indent belongs to the list, not the paragraph
                    Para.FirstIndent = Para.LeftIndent = 0;
                }
            }
            B.Para = Para;
            if (X.PageBreakBefore) B.SetPageBreak();
        }
    }

    void EndParagraph() {
        Flush();
        TState& X = St();
        // An empty paragraph with a bottom border is how RTF draws a horizontal rule, so it
        // becomes a break. With any content the paragraph is ended as usual and the border is not
        // drawn.
        if (X.BottomBorder && !B.ParagraphOpen()) {
            PrepareParagraph();
            // PrepareParagraph may have set a marker from the paragraph's \ls, which the rule must
            // not carry.
            B.ClearListMarker();
            // 15 twips are one pixel at 96 per inch, so \brdrw30 gives 2; thinner or missing
            // widths still give 1.
            B.AddBreak(std::max(1, X.BorderWidth / 15), ColorAt(X.BorderColor));
            return;
        }
        // Needed for an empty paragraph too: nothing has opened it yet, and it has to appear with
        // its own settings and depth.
        PrepareParagraph();
        B.EndParagraph(Font(X));
    }

    // \cell ends a cell of the outermost table, \nestcell one at the paragraph's nesting.
    void EndCell(bool Nested) {
        Flush();
        // A nested cell is at depth 2 or more even if \itap is missing or lower.
        int D = Nested ? std::clamp(St().Itap, 2, KLReaderMaxTableDepth) : 1;
        FinishTables(D);
        while (B.TableDepth() < D) B.BeginTable();
        // A cell without text has not been opened yet. It must still be, or the later cells of the
        // row would move one column to the left.
        if (!B.CellOpen()) B.BeginCell();
        if (B.ParagraphOpen()) B.EndParagraph(Font(St()), false);
        const TRowDef& R = Nested ? NestRow : Row;
        // The definition is found by counting the cells ended at this depth. Cells beyond the
        // definitions get default attributes.
        size_t& Index = CellIndex[D];
        B.EndCell(Index < R.Cells.size() ? R.Cells[Index] : TKLCellAttrs());
        ++Index;
    }

    void EndRow(bool Nested) {
        Flush();
        int D = Nested ? std::clamp(St().Itap, 2, KLReaderMaxTableDepth) : 1;
        FinishTables(D);
        // Hands over the definitions of the whole row, which for nested rows have been read from
        // \nesttableprops by now. A \row with no table open at that depth is ignored.
        if (B.TableDepth() == D) B.EndRow(Nested ? NestRow.Cells : Row.Cells);
        // The next row at this depth starts again with the first definition.
        CellIndex[D] = 0;
    }
    std::map<int, size_t> CellIndex;  // cells ended in the open row, by nesting

    // --- lists
    int ListStyleOf(int Ls) {
        auto Done = ListStyles.find(Ls);
        if (Done != ListStyles.end()) return Done->second;
        auto O = Overrides.find(Ls);
        // The chain is \ls to the override, to \listid, to the list's levels. A break anywhere in
        // it is remembered as -1.
        auto L = Lists.find(O != Overrides.end() ? O->second : -1);
        if (L == Lists.end() || L->second.empty()) return ListStyles[Ls] = -1;
        TKLListInfo Info;
        for (const TListLevelDef& D : L->second) {
            TKLListLevel Lv;
            switch (D.Nfc) {
                case 0:
                    Lv.ListType = kllDecimal;
                    break;
                case 1:
                    Lv.ListType = kllUpperRoman;
                    break;
                case 2:
                    Lv.ListType = kllLowerRoman;
                    break;
                case 3:
                    Lv.ListType = kllUpperAlpha;
                    break;
                case 4:
                    Lv.ListType = kllLowerAlpha;
                    break;
                default:
                    Lv.ListType = kllBullet;
            }
            // The level text: its first character is its length; placeholders are characters < 10.
            UnicodeString T = D.UText.empty()
                                  ? UnicodeString()
                                  : D.UText.substr(1, std::min<size_t>(D.UText[0], D.UText.size() - 1));
            // A bullet is the first character of the level text, or U+2022 when there is none.
            if (Lv.ListType == kllBullet) {
                Lv.FormatString = T.empty() ? UnicodeString(u"\u2022") : T.substr(0, 1);
            } else {
                // Placeholders are the characters 0 to 8, each naming a level. The bytes 2, 0,
                // '.', ';' have length 2, so T is 0 and '.', and the result is "%0:s."; the ';'
                // lies beyond the length and is left out.
                UnicodeString F;
                for (char16_t C : T)
                    F += C < 9 ? u"%" + UnicodeString(1, char16_t(u'0' + C)) + u":s" : UnicodeString(1, C);
                Lv.FormatString = F.empty() ? UnicodeString(u"%0:s.") : F;
            }
            int K = int(Info.Levels.size());
            // \li is measured from the margin, while the style takes an even share for each level:
            // 1440 twips on the second level (K = 1) gives 720.
            Lv.LeftIndent = B.FromTwips(std::max(0, D.Li) / (K + 1));
            Lv.UsesFont = Lv.ListType == kllBullet;
            if (!Lv.UsesFont) Lv.Font = TFontInfo();
            Info.Levels.push_back(Lv);
        }
        // Paragraphs with the same \ls share one list style through this cache.
        return ListStyles[Ls] = B.ListStyle(Info);
    }

    // --- groups
    void EndGroup() {
        if (Stack.size() <= 1) throw EKalamosError(u"RTF document has an unmatched '}'");
        TState Old = Stack.back();
        // Body text goes out before its state is popped.
        if (Old.Dest == dNormal) Flush();
        Stack.pop_back();
        TDest Outer = Stack.back().Dest;
        // Only the end of the outermost \pict group finishes the picture; groups inside it inherit
        // dPict and must not.
        if (Old.Dest == dPict && Outer != dPict) EndPicture();
        if (Old.Dest == dListLevel && Outer == dList) {
            // Nine levels at most, to match \ilvl 0 to 8.
            if (CurList.size() < 9) CurList.push_back(CurLevel);
        } else if (Old.Dest == dList && Outer != dList) {
            // Stored when the group ends because \listid may come after the levels. Overrides wait
            // for their end in the same way.
            Lists[CurListId] = CurList;
        } else if (Old.Dest == dOverride && Outer != dOverride) {
            Overrides[OverrideLs] = OverrideListId;
        } else if (Old.Dest == dFontEntry && !FontName.empty()) {
            Fonts[FontNo] = UTF8ToUnicode(FontName);  // a name without its ';'
            FontName.clear();
        }
        if (Stack.size() == 1) Closed = true;
    }

    void EndPicture() {
        std::string Data = Pict.Bin;
        if (Data.empty()) {
            Data.reserve(Pict.Hex.size() / 2);
            // Expects hex digits only, as Text() lets no others through. Setting bit 0x20 turns
            // capitals into small letters: 'F' gives 'f' - 'a' + 10 = 15.
            auto Nibble = [](char C) { return C <= '9' ? C - '0' : (C | 0x20) - 'a' + 10; };
            // A single digit left at the end is dropped.
            for (size_t i = 0; i + 1 < Pict.Hex.size(); i += 2)
                Data += char(Nibble(Pict.Hex[i]) << 4 | Nibble(Pict.Hex[i + 1]));
        }
        // Only PNG and JPEG data is used; pictures of other kinds, or without data, leave no
        // trace.
        if (Pict.Known && !Data.empty()) {
            PrepareParagraph();
            // Text read before the picture has to stay in front of it.
            Flush();
            B.AddPicture(std::move(Data), Pict.GoalW, Pict.GoalH);
        }
        Pict = TPicture();
    }

    // --- control words
    void ControlWord() {
        ++P;  // backslash
        if (P >= S.size()) return;
        char C = S[P];
        if (!std::isalpha(uint8_t(C))) {
            ++P;
            Symbol(C);
            if (C != '*') GroupStart = false;  // "{\*\word": the word still opens the group
            return;
        }
        size_t Start = P;
        while (P < S.size() && std::isalpha(uint8_t(S[P])) && P - Start < 32) ++P;
        std::string_view Word = S.substr(Start, P - Start);
        bool HasParam = false;
        long Param = 0;
        bool Neg = false;
        if (P < S.size() && S[P] == '-') {
            Neg = true;
            ++P;
        }
        size_t DigitsStart = P;
        // Reads "\li-360 " as the word "li" with -360. HasParam tells \b from \b0, as both leave
        // Param at 0.
        while (P < S.size() && std::isdigit(uint8_t(S[P])) && P - DigitsStart < 10) {
            Param = Param * 10 + (S[P] - '0');
            ++P;
            HasParam = true;
        }
        if (Neg) Param = -Param;
        Param = std::clamp(Param, -2000000000L, 2000000000L);
        // One space belongs to the word as its delimiter; any further spaces are text.
        if (P < S.size() && S[P] == ' ') ++P;
        // Read before it is cleared: the word needs to know whether it opened the group, and the
        // next one no longer does.
        bool First = GroupStart;
        GroupStart = false;
        ControlWordIn(Word, int(Param), HasParam, First);
    }

    void Symbol(char C) {
        switch (C) {
            case '\\':
            case '{':
            case '}':
                Char(uint8_t(C));
                break;
            case '~':
                Text(u"\u00A0");
                break;
            case '_':
                Text(u"\u2011");
                break;
            // An optional hyphen is only a hint for line breaking, so it adds no text.
            case '-':
                break;
            case '*':
                // An ignorable destination: skipped unless it is one this reader knows.
                if (Stack.size() > 1) MaybeIgnorable = true;
                break;
            case '\'': {
                if (P + 2 > S.size()) throw EKalamosError(u"RTF document is cut short in a \\' escape");
                std::string H(S.substr(P, 2));
                P += 2;
                if (!std::isxdigit(uint8_t(H[0])) || !std::isxdigit(uint8_t(H[1])))
                    throw EKalamosError(u"Invalid \\' escape in an RTF document");
                int V = std::stoi(H, nullptr, 16);
                // Level text takes the raw value, since the length and the placeholders are below
                // 0x20 and Char() would drop them.
                if (St().Dest == dLevelText) {
                    CurLevel.UText += char16_t(V);
                } else {
                    Char(uint8_t(V));
                }
                break;
            }
            case '\r':
            case '\n':
                // A backslash before a line end means the same as \par.
                EndParagraph();
                break;
            case '\t':
                ControlWordIn("tab", 0, false, false);
                break;
            default:
                break;
        }
    }
    // Set by \* and taken by the next control word, whatever that word is.
    bool MaybeIgnorable = false;

    // A word that opens a destination (a table, a list, a picture): X enters it. False for other words.
    bool EnterDestination(TState& X, std::string_view W) {
        if (W == "fonttbl") {
            X.Dest = dFontTable;
            return true;
        }
        if (W == "colortbl") {
            X.Dest = dColorTable;
            return true;
        }
        if (W == "listtable") {
            X.Dest = dListTable;
            return true;
        }
        if (W == "listoverridetable") {
            X.Dest = dOverrideTable;
            return true;
        }
        // List words count only inside their parent group; elsewhere they fall through to the
        // other handlers. The gathered levels are cleared so that one list doesn't start with
        // those of the one before.
        if (W == "list" && X.Dest == dListTable) {
            X.Dest = dList;
            CurList.clear();
            CurListId = 0;
            return true;
        }
        if (W == "listlevel" && X.Dest == dList) {
            X.Dest = dListLevel;
            CurLevel = TListLevelDef();
            return true;
        }
        if (W == "leveltext" && X.Dest == dListLevel) {
            X.Dest = dLevelText;
            return true;
        }
        if (W == "listoverride" && X.Dest == dOverrideTable) {
            X.Dest = dOverride;
            OverrideListId = OverrideLs = 0;
            return true;
        }
        if (W == "pict") {
            // A picture counts only in the body. In a skipped group, \nonshppict for one, it stays
            // skipped.
            X.Dest = X.Dest == dNormal ? dPict : dSkip;
            Pict = TPicture();
            return true;
        }
        if (W == "nesttableprops") {
            X.Dest = dNestProps;
            NestRow = TRowDef();
            return true;
        }
        return false;
    }

    // A word inside a destination other than the body.
    void DestinationWord(TState& X, std::string_view W, int N, bool HasN) {
        if (X.Dest == dSkip) {
            // Binary data has to be jumped over even here, because its bytes may include braces or
            // backslashes that would upset the group stack.
            if (W == "bin" && HasN) SkipBinary(N, nullptr);
            return;
        }
        if (X.Dest == dFontTable || X.Dest == dFontEntry) {
            // \fcharset is filed under the latest \f, so the number must come first in an entry.
            if (W == "f") FontNo = N;
            if (W == "fcharset") FontCodePages[FontNo] = CharSetCodePage(N);
            return;
        }
        if (X.Dest == dColorTable) {
            if (W == "red") Red = std::clamp(N, 0, 255), HasRGB = true;
            if (W == "green") Green = std::clamp(N, 0, 255), HasRGB = true;
            if (W == "blue") Blue = std::clamp(N, 0, 255), HasRGB = true;
            return;
        }
        if (X.Dest == dPict) {
            if (W == "pngblip" || W == "jpegblip")
                Pict.Known = true;
            else if (W == "picwgoal")
                Pict.GoalW = std::max(0, N);
            else if (W == "pichgoal")
                Pict.GoalH = std::max(0, N);
            else if (W == "bin" && HasN)
                SkipBinary(N, &Pict.Bin);
            return;
        }
        if (X.Dest == dList || X.Dest == dListTable) {
            if (W == "listid") CurListId = N;
            return;
        }
        if (X.Dest == dListLevel || X.Dest == dLevelText) {
            if (W == "levelnfc")
                CurLevel.Nfc = N;
            else if (W == "li")
                CurLevel.Li = N;
            else if (W == "u" && X.Dest == dLevelText)
                CurLevel.UText += char16_t(N < 0 ? N + 65536 : N), SkipChars = X.Uc;
            return;
        }
        if (X.Dest == dOverride || X.Dest == dOverrideTable) {
            if (W == "listid") OverrideListId = N;
            if (W == "ls") OverrideLs = N;
            return;
        }
        if (X.Dest == dNestProps) {
            // The definitions stand in this group before \nestrow, so NestRow is complete when the
            // row ends.
            RowWord(NestRow, W, N);
            if (W == "nestrow") EndRow(true);
            return;
        }
    }

    // A control word W with its parameter N (HasN: it had one). First: the word opens its group, so
    // that after "\\*" an unknown destination is skipped.
    void ControlWordIn(std::string_view W, int N, bool HasN, bool First) {
        TState& X = St();
        // Taken and cleared at once, so \* affects a single word.
        bool Ignorable = MaybeIgnorable;
        MaybeIgnorable = false;
        // Comes before the \* test, so known destinations such as \*\nesttableprops are read and
        // not skipped.
        if (EnterDestination(X, W)) return;
        if (W == "shppict" || W == "fldrslt") return;  // their content is read
        if (FindWord(SkippedDestinations, W)) {
            Flush();
            X.Dest = dSkip;
            return;
        }
        // Only a word that opens its group can name a destination. Without that condition a stray
        // \* in running text would drop the rest of the group.
        if (Ignorable && First && X.Dest != dSkip) {
            Flush();
            X.Dest = dSkip;
            return;
        }
        if (X.Dest == dNormal)
            Body(X, W, N, HasN);
        else
            DestinationWord(X, W, N, HasN);
    }

    void SkipBinary(int N, std::string* Into) {
        // P never passes the end of S, so the subtraction can't wrap; comparing this way also
        // avoids an overflow in P + N.
        if (N < 0 || size_t(N) > S.size() - P) throw EKalamosError(u"RTF binary data runs past the end");
        if (Into) Into->append(S.substr(P, size_t(N)));
        P += size_t(N);
    }

    // Row and cell definition words; true when the word was one.
    bool RowWord(TRowDef& R, std::string_view W, int N) {
        // Used for both Row and NestRow. \trowd starts a new definition, and the other words
        // describe the cell that the next \cellx closes.
        if (W == "trowd")
            R = TRowDef();
        else if (W == "cellx") {
            R.Pending.RightEdge = std::max(1, N);
            // Cells past the column limit are dropped, but Pending is still cleared for the next
            // one.
            if (R.Cells.size() < size_t(KLReaderMaxColumns)) R.Cells.push_back(R.Pending);
            R.Pending = TKLCellAttrs();
        } else if (W == "clvmgf")
            R.Pending.VMerge = 1;
        else if (W == "clvmrg")
            R.Pending.VMerge = 2;
        else if (W == "clcbpat")
            R.Pending.Color = ColorAt(N);
        else if (W == "clvertalc")
            R.Pending.VAlign = 1;
        else if (W == "clvertalb")
            R.Pending.VAlign = 2;
        else if (W == "clvertalt")
            R.Pending.VAlign = 0;
        else
            return false;
        return true;
    }

    // A word of the document's body, in the state X.
    void Body(TState& X, std::string_view W, int N, bool HasN) {
        // A section end counts as a paragraph end; no section settings are kept.
        if (W == "par" || W == "sect") {
            EndParagraph();
            return;
        }
        if (W == "ansicpg") {
            DocCodePage = N;
            return;
        }
        if (W == "deff") {
            DefFont = N;
            return;
        }
        if (W == "line") {
            Flush();
            PrepareParagraph();
            B.AddLineBreak();
            return;
        }
        if (W == "tab") {
            Flush();
            PrepareParagraph();
            B.AddTab(Font(X));
            return;
        }
        if (W == "page") {
            // The text before \page is ended as a paragraph of its own, so that the break applies
            // to what follows.
            Flush();
            if (B.ParagraphOpen()) B.EndParagraph(Font(X), false);
            B.SetPageBreak();
            return;
        }
        if (W == "cell") {
            EndCell(false);
            return;
        }
        if (W == "nestcell") {
            EndCell(true);
            return;
        }
        if (W == "row") {
            EndRow(false);
            return;
        }
        // Comes before the general Flush() below, as row definitions don't change the look of
        // pending text.
        if (RowWord(Row, W, N)) return;
        if (W == "u") {
            Text(UnicodeString(1, char16_t(N < 0 ? N + 65536 : N)));
            SkipChars = X.Uc;
            return;
        }
        if (W == "uc") {
            X.Uc = std::clamp(N, 0, 10);
            return;
        }
        if (const TCharacterWord* C = FindWord(CharacterWords, W)) {
            Text(C->Text);
            return;
        }
        // Settings change the run: pending text goes out in the old state first.
        Flush();
        // Words found in none of the tables have no effect. A toggle without a number is on, and
        // \b0 is off.
        if (const TStateWord* Setting = FindWord(StateWords, W)) Setting->Apply(X, N, !HasN || N != 0);
    }
};
}  // namespace

// The reader exists only inside the callback, so an EKalamosError from malformed RTF passes
// through KLBuildDocument before it can reach the caller.
void KLLoadRTF(TCustomKLData& Data, std::string_view Bytes) {
    KLBuildDocument(Data, [&](TKLDocumentBuilder& B) { TRTFReader(Bytes, B).Run(); });
}
