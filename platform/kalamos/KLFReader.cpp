// KLFReader.cpp — the native format reader.
#include "KLFReader.h"

#include <limits>
#include <optional>

#include "KLFCommon.h"
#include "KLItemRegistry.h"
#include "KLTable.h"
#include "rtl/KLExceptions.h"

namespace {
// Turns native document text into items and styles in two stages: everything is first read into a
// TKLFDocument and checked, and only then applied, so an exception while reading leaves the target
// as it was. The text is split into lines, and a position passed by reference moves through them
// from the leading sections to the item records. A TKLFReadContext goes along and translates the
// stream's style numbers. Loading into a root data replaces its style sheet and keeps the numbers;
// inserting, or loading into another data, maps them onto equal or appended styles.
int MapNumber(const std::vector<int>& Map, int No, int TargetCount, const char* What) {
    // A filled map alone decides: with 3 entries the numbers 0 to 2 are translated and 3 raises,
    // whatever TargetCount says.
    if (!Map.empty()) {
        if (No < 0 || No >= int(Map.size())) KLFError(What);
        return Map[No];
    }
    // Without a map the number is kept. A TargetCount of -1 means there is no sheet to compare
    // with, so only negative numbers are refused.
    if (No < 0 || (TargetCount >= 0 && No >= TargetCount)) KLFError(What);
    return No;
}
}  // namespace

int TKLFReadContext::MapText(int StyleNo) const {
    return MapNumber(TextStyleMap, StyleNo, Style ? Style->TextStyles.Count() : -1, "unknown text style");
}
int TKLFReadContext::MapPara(int ParaNo) const {
    return MapNumber(ParaStyleMap, ParaNo, Style ? int(Style->ParaStyles.size()) : -1,
                     "unknown paragraph style");
}
int TKLFReadContext::MapList(int ListNo) const {
    if (ListStyleMap.empty()) return ListNo;
    return MapNumber(ListStyleMap, ListNo, -1, "unknown list style");
}

TKLFLines KLFSplitLines(std::string_view Text) {
    if (Text.find('\0') != std::string_view::npos) KLFError("NUL byte");
    TKLFLines Lines;
    size_t Start = 0;
    // A final LF does not produce an extra empty line: "a\nb\n" gives two lines, and so does
    // "a\nb". Empty lines in between are kept, since they count as lines of a record.
    while (Start < Text.size()) {
        size_t Nl = Text.find('\n', Start);
        if (Nl == std::string_view::npos) Nl = Text.size();
        std::string_view L = Text.substr(Start, Nl - Start);
        if (!L.empty() && L.back() == '\r') L.remove_suffix(1);
        Lines.push_back(L);
        Start = Nl + 1;
    }
    return Lines;
}

TKLFLines KLFTakeLines(const TKLFLines& Lines, size_t& Pos, int64_t Count) {
    // Pos is compared first so that the subtraction cannot wrap, and Count is compared with what
    // is left instead of being added to Pos, which could overflow. With 10 lines and Pos 7, a
    // Count of 3 passes and 4 raises.
    if (Count < 0 || Pos > Lines.size() || uint64_t(Count) > Lines.size() - Pos)
        KLFError("truncated content");
    TKLFLines Out = Lines.Sub(Pos, size_t(Count));
    Pos += Count;
    return Out;
}

int KLFReadCountLine(std::string_view Line, std::string_view Keyword, int64_t Limit) {
    auto T = KLFSplitTokens(Line);
    if (T.size() != 2 || T[0] != Keyword) KLFError(std::string("expected ") + std::string(Keyword));
    int N = KLFParseInt(T[1]);
    if (N < 0 || N > Limit) KLFError("count beyond the content");
    return N;
}

TKLItemPtr KLFReadItem(TCustomKLData* Owner, const TKLFLines& Lines, size_t& Pos, TKLFReadContext& Context) {
    if (Pos >= Lines.size()) KLFError("truncated item");
    auto T = KLFSplitTokens(Lines[Pos++]);
    // The header's order is style, extra line count, paragraph style, flags, payload line count,
    // name, tag and hint, followed by a checkpoint's name and tag if there is one.
    if (T.size() != 8 && T.size() != 10) KLFError("bad item header");
    int StyleNo = KLFParseInt(T[0]);
    int64_t NExtra = KLFParseInt(T[1]);
    int ParaNo = KLFParseInt(T[2]);
    int Flags = KLFParseInt(T[3]);
    int64_t NPayload = KLFParseInt(T[4]);
    // Flag 8 announces a checkpoint and must agree with the token count: flags 9 with only 8
    // tokens is refused, which makes T[8] and T[9] certain to exist further down.
    if (Flags < 0 || Flags > 15 || ((Flags & 8) != 0) != (T.size() == 10)) KLFError("bad item flags");
    // Both blocks are taken before the item is created, so Pos already stands on the next record
    // when an unknown kind returns null.
    TKLFLines Extra = KLFTakeLines(Lines, Pos, NExtra);
    TKLFLines Payload = KLFTakeLines(Lines, Pos, NPayload);
    // Numbers from 0 up are text styles, so they all create the same kind, 0. A negative number is
    // itself the kind and is never mapped.
    TKLItemPtr Item = KLCreateItem(StyleNo >= 0 ? 0 : StyleNo, Owner);
    if (!Item) return nullptr;  // a kind this program does not know: its record is skipped
    Item->StyleNo = StyleNo >= 0 ? Context.MapText(StyleNo) : StyleNo;
    Item->ParaNo = Context.MapPara(ParaNo);
    Item->SameAsPrev = Flags & 1;
    // Continuing a paragraph wins over both kinds of break: flags 7 sets SameAsPrev alone, while
    // flags 6 sets BR and PageBreakBefore.
    Item->BR = (Flags & 2) && !(Flags & 1);
    Item->PageBreakBefore = (Flags & 4) && !(Flags & 1);
    Item->SetName(KLFDecodeToken(T[5]));
    Item->SetTag(KLFDecodeToken(T[6]));
    Item->SetHint(KLFDecodeToken(T[7]));
    if (Flags & 8) Item->SetCheckpoint(TKLCheckpointData{KLFDecodeToken(T[8]), KLFDecodeToken(T[9])});
    std::string Name, Value;
    for (std::string_view L : Extra) {
        KLFSplitExtraLine(L, Name, Value);
        Item->SetExtraCustomProperty(Name, Value);  // properties of other versions are dropped
    }
    // Tested before the payload is loaded, because a payload can hold documents of its own. Depths
    // 0 to 47 are accepted.
    if (Context.Depth >= KLFMaxDepth) KLFError("documents nested too deeply");
    // The tab's text style and the marker's list number are mapped after this call, so that the
    // translation applies to the loaded values and not to those the item was created with.
    Item->LoadKLFPayload(Payload, Context);
    if (auto* Tab = dynamic_cast<TKLTabItemInfo*>(Item.get()))
        Tab->TextStyleNo = Context.MapText(Tab->TextStyleNo);
    if (auto* M = dynamic_cast<TKLListMarkerItemInfo*>(Item.get())) M->ListNo = Context.MapList(M->ListNo);
    return Item;
}

void KLFNormalizeParagraphs(std::vector<TKLItemPtr>& Items) {
    // Works front to back, because each step relies on the item before it being settled already. A
    // paragraph whose items have styles 2, 0 and 5 ends with 2, 2 and 2, as each continuing item
    // copies its predecessor.
    for (size_t i = 0; i < Items.size(); ++i) {
        TCustomKLItemInfo* I = Items[i].get();
        bool MustStart = i == 0 || I->GetBoolValue(klbpFullLine) ||
                         Items[i - 1]->GetBoolValue(klbpFullLine) || I->StyleNo == klsnListMarker;
        // An item that must start a paragraph neither continues one nor breaks a line inside one.
        if (MustStart) I->SameAsPrev = I->BR = false;
        if (I->StyleNo == klsnListMarker) {
            I->BR = false;
            // A list marker is followed by an item of its paragraph.
            bool Followed = i + 1 < Items.size() && Items[i + 1]->SameAsPrev &&
                            !Items[i + 1]->GetBoolValue(klbpFullLine) &&
                            Items[i + 1]->StyleNo != klsnListMarker;
            if (!Followed) {
                auto Empty = std::make_unique<TKLTextItemInfo>(0, UnicodeString());
                Empty->SameAsPrev = true;
                Items.insert(Items.begin() + i + 1, std::move(Empty));
            }
        }
        // The items of a paragraph share its style.
        if (!I->IsParaStart() && i > 0) I->ParaNo = Items[i - 1]->ParaNo;
    }
}

void KLFReadBody(TCustomKLData* Owner, const TKLFLines& Lines, size_t& Pos, TKLFReadContext& Context,
                 std::vector<TKLItemPtr>& Items) {
    if (Pos >= Lines.size()) KLFError("truncated document");
    std::string_view Head = Lines[Pos++];
    // Each record takes at least its header line, so a count above the lines left cannot be true.
    // Checking it here also bounds the reserve below: "items 5" with 4 lines left raises before
    // memory is requested.
    int Count = KLFReadCountLine(Head, "items", int64_t(Lines.size() - Pos));
    Items.clear();
    Items.reserve(Count);
    for (int i = 0; i < Count; ++i)
        if (TKLItemPtr Item = KLFReadItem(Owner, Lines, Pos, Context)) Items.push_back(std::move(Item));
    // Flags are repaired before the invariants are checked, so faults that this step can mend do
    // not get the document refused. It also covers gaps left by skipped records.
    KLFNormalizeParagraphs(Items);
    // In every build: a document that breaks the rules is refused, never handed on. Sub-documents were
    // checked when they were read.
    std::string Fault = TCustomKLData::CheckInvariantsOf(Items, false);
    if (!Fault.empty()) throw EKalamosError(u"Document read breaks its rules: " + UTF8ToUnicode(Fault));
}

namespace {
// A whole document read but not yet applied.
struct TKLFDocument {
    uint32_t Options = 0;
    // These record which sections the stream had. An empty section differs from a missing one:
    // "docobjects 0" clears the objects of a root data, while no such line leaves them alone.
    bool HasUnits = false, HasText = false, HasPara = false, HasDocObjects = false;
    std::optional<TKLPageSetup> PageSetup;
    TKLStyle Sheet;  // the stream's style sheet (the parts it has)
    std::vector<std::unique_ptr<TKLDocObject>> DocObjects;
    std::vector<TKLItemPtr> Items;
    std::optional<std::vector<TKLItemPtr>> Header, Footer;  // the page header and footer, when stored
};

// Also guards the casts to enumerations: the range is checked before the number becomes an enum
// value.
int ReadSmall(std::string_view Tok, int Min, int Max) {
    int V = KLFParseInt(Tok);
    if (V < Min || V > Max) KLFError("value out of range");
    return V;
}

// Reads ten tokens from At on and returns the index after them, so the same code serves a font
// line, where At is 1, and the fonts inside a list line.
size_t ReadFontFields(const std::vector<std::string_view>& T, size_t At, TFontInfo& F) {
    if (T.size() < At + 10) KLFError("bad text style");
    F.FontName = KLFDecodeToken(T[At]);
    F.Size = KLFParseInt(T[At + 1]);
    F.Style = KLFParseInt(T[At + 2]);
    F.Color = KLFParseInt(T[At + 3]);
    F.BackColor = KLFParseInt(T[At + 4]);
    F.CharSet = KLFParseInt(T[At + 5]);
    F.IsHypertext = KLFParseBool(T[At + 6]);
    F.Standard = KLFParseBool(T[At + 7]);
    F.EmptyWidth = KLFParseInt(T[At + 8]);
    F.StyleName = KLFDecodeToken(T[At + 9]);
    return At + 10;
}

TFontInfo ReadFontLine(std::string_view Line) {
    auto T = KLFSplitTokens(Line);
    if (T.size() != 11 || T[0] != "font") KLFError("bad text style");
    TFontInfo F;
    ReadFontFields(T, 1, F);
    return F;
}

TParaInfo ReadParaLine(std::string_view Line) {
    auto T = KLFSplitTokens(Line);
    if (T.size() != 10 || T[0] != "para") KLFError("bad paragraph style");
    TParaInfo P;
    P.Alignment = static_cast<TKLAlignment>(ReadSmall(T[1], 0, 3));
    P.FirstIndent = KLFParseInt(T[2]);
    P.LeftIndent = KLFParseInt(T[3]);
    P.RightIndent = KLFParseInt(T[4]);
    P.SpaceBefore = KLFParseInt(T[5]);
    P.SpaceAfter = KLFParseInt(T[6]);
    P.LineSpacing = KLFParseInt(T[7]);
    P.Standard = KLFParseBool(T[8]);
    P.StyleName = KLFDecodeToken(T[9]);
    return P;
}

TKLListInfo ReadListLine(std::string_view Line) {
    auto T = KLFSplitTokens(Line);
    if (T.size() < 4 || T[0] != "list") KLFError("bad list style");
    TKLListInfo L;
    L.Standard = KLFParseBool(T[1]);
    L.StyleName = KLFDecodeToken(T[2]);
    int N = ReadSmall(T[3], 0, 9);
    size_t At = 4;
    // Each level takes 14 tokens, four of its own and ten for the font. The first starts at 4 and
    // the second at 18, so a list with two levels must have exactly 32 tokens.
    for (int i = 0; i < N; ++i) {
        if (T.size() < At + 4) KLFError("bad list level");
        TKLListLevel Lev;
        Lev.ListType = static_cast<TKLListType>(ReadSmall(T[At], 0, 5));
        Lev.FormatString = KLFDecodeToken(T[At + 1]);
        Lev.UsesFont = KLFParseBool(T[At + 2]);
        Lev.LeftIndent = KLFParseInt(T[At + 3]);
        At = ReadFontFields(T, At + 4, Lev.Font);
        L.Levels.push_back(std::move(Lev));
    }
    // Leftover tokens mean that the level count and the line disagree, so the line is refused.
    if (At != T.size()) KLFError("bad list style");
    return L;
}

// Maps each stream style onto an equal target style, or onto one appended after the target's.
template <class T>
std::vector<int> PlanMap(const std::vector<T>& Stream, const std::vector<T>& Target, std::vector<T>& Added) {
    // With target styles A, B and stream styles B, C, C, D the map becomes 1, 2, 2, 3, and Added
    // receives C and D. The numbers hold only if the caller appends Added in this order to an
    // otherwise unchanged target.
    std::vector<int> Map;
    for (const T& S : Stream) {
        int Found = -1;
        for (size_t i = 0; i < Target.size() && Found < 0; ++i)
            if (Target[i] == S) Found = int(i);
        // Searching the styles already planned makes a style that occurs twice in the stream get
        // appended once.
        for (size_t i = 0; i < Added.size() && Found < 0; ++i)
            if (Added[i] == S) Found = int(Target.size() + i);
        if (Found < 0) {
            Added.push_back(S);
            Found = int(Target.size() + Added.size() - 1);
        }
        Map.push_back(Found);
    }
    return Map;
}

// Reads a whole document. Replace: the stream's style sheet will replace the target's (identity
// numbers); otherwise styles are mapped onto the target's. Added* receive the styles to append.
void ReadDocument(TCustomKLData& Target, std::string_view Text, bool Replace, TKLFDocument& Doc,
                  std::vector<TFontInfo>& AddedText, std::vector<TParaInfo>& AddedPara,
                  std::vector<TKLListInfo>& AddedList) {
    // Sections are optional but their order is fixed. One that comes out of place is not skipped:
    // it is met where the "items" line is expected, and that raises.
    TKLFLines Lines = KLFSplitLines(Text);
    size_t Pos = 0;
    auto Next = [&]() -> std::string_view {
        if (Pos >= Lines.size()) KLFError("truncated document");
        return Lines[Pos++];
    };
    if (Next() != "KLF 1") KLFError("not a native document");
    {
        auto T = KLFSplitTokens(Next());
        if (T.size() != 2 || T[0] != "options") KLFError("no option word");
        int64_t O = KLFParseInt64(T[1]);
        if (O < 0 || O > int64_t(std::numeric_limits<uint32_t>::max())) KLFError("bad option word");
        Doc.Options = uint32_t(O);
    }
    // Looks without advancing, and wants a blank or the line's end after the keyword, so a longer
    // word that begins with it does not match.
    auto Peek = [&](std::string_view Keyword) {
        return Pos < Lines.size() && Lines[Pos].substr(0, Keyword.size()) == Keyword &&
               (Lines[Pos].size() == Keyword.size() || Lines[Pos][Keyword.size()] == ' ');
    };
    // This is the whole line count, a loose upper limit for the section counts. A count that
    // passes it but exceeds the lines left still fails, in Next.
    int64_t Left = int64_t(Lines.size());
    if (Peek("units")) {
        auto T = KLFSplitTokens(Next());
        if (T.size() != 2) KLFError("bad units");
        Doc.Sheet.SetUnits(static_cast<TKLStyleUnits>(ReadSmall(T[1], 0, 2)));
        Doc.HasUnits = true;
    }
    if (Peek("textstyles")) {
        int N = KLFReadCountLine(Next(), "textstyles", Left);
        // The list is emptied first so that stream style number i ends up at index i.
        Doc.Sheet.TextStyles.Clear();
        for (int i = 0; i < N; ++i) Doc.Sheet.TextStyles.Add(ReadFontLine(Next()));
        Doc.HasText = true;
    }
    if (Peek("parastyles")) {
        int N = KLFReadCountLine(Next(), "parastyles", Left);
        Doc.Sheet.ParaStyles.clear();
        for (int i = 0; i < N; ++i) Doc.Sheet.ParaStyles.push_back(ReadParaLine(Next()));
        // The list styles are not optional once paragraph styles are present; another line here
        // raises.
        N = KLFReadCountLine(Next(), "liststyles", Left);
        for (int i = 0; i < N; ++i) Doc.Sheet.ListStyles.push_back(ReadListLine(Next()));
        Doc.HasPara = true;
    }
    if (Peek("docobjects")) {
        int N = KLFReadCountLine(Next(), "docobjects", Left);
        Doc.HasDocObjects = true;
        for (int i = 0; i < N; ++i) {
            auto T = KLFSplitTokens(Next());
            if (T.size() != 3 || T[0] != "docobject") KLFError("bad document object");
            std::string ClassName = KLFDecodeToken8(T[1]);
            // Taken before the class is looked up, so the object's lines are passed over even if
            // it is dropped.
            TKLFLines ObjLines = KLFTakeLines(Lines, Pos, KLFParseInt(T[2]));
            // Only registered classes are rebuilt; others of other programs are dropped.
            if (auto Obj = CreateKLDocObject(ClassName)) {
                std::vector<std::string> Copy(ObjLines.begin(), ObjLines.end());
                Obj->LoadKLF(Copy);
                Doc.DocObjects.push_back(std::move(Obj));
            }
        }
    }
    if (Peek("pagesetup")) Doc.PageSetup = KLFReadPageSetupLine(Next());
    TKLStyle* Style = Target.GetKLStyle();
    TKLFReadContext Context;
    TKLStyle Checker;  // the sheet the item numbers are checked against
    if (Replace && Style) {
        // The stream's sheet replaces the target's; parts the stream lacks stay the target's.
        TKLStyle Own(*Style);
        if (Doc.HasUnits) Own.SetUnits(Doc.Sheet.GetUnits());
        Checker.AssignStyles(Own);
        if (Doc.HasText) Checker.TextStyles = Doc.Sheet.TextStyles;
        if (Doc.HasPara) {
            Checker.ParaStyles = Doc.Sheet.ParaStyles;
            Checker.ListStyles = Doc.Sheet.ListStyles;
        }
        // The merged sheet goes back into Doc for the caller to apply. If the stream has text
        // styles only, it holds those together with the target's paragraph and list styles.
        Doc.Sheet.AssignStyles(Checker);
        Context.Style = &Checker;
    } else if (Style) {
        // If the stream lacks the section, the map stays empty, and its numbers are taken as the
        // target's own and checked against its sheet.
        if (Doc.HasText)
            Context.TextStyleMap =
                PlanMap(Doc.Sheet.TextStyles.Items(), Style->TextStyles.Items(), AddedText);
        if (Doc.HasPara) {
            Context.ParaStyleMap = PlanMap(Doc.Sheet.ParaStyles, Style->ParaStyles, AddedPara);
            Context.ListStyleMap = PlanMap(Doc.Sheet.ListStyles, Style->ListStyles, AddedList);
        }
        // Built after the maps, since the additions are known only then. With 2 text styles in the
        // target and 1 added, number 2 is valid here although the target does not have it yet.
        Checker.AssignStyles(*Style);
        for (const auto& F : AddedText) Checker.TextStyles.Add(F);
        for (const auto& P : AddedPara) Checker.ParaStyles.push_back(P);
        Context.Style = &Checker;
    }
    // Both parts are read with the same context as the main body, so their style numbers are
    // translated alike.
    for (auto [Name, Part] : {std::pair{"pageheader", &Doc.Header}, std::pair{"pagefooter", &Doc.Footer}})
        if (Pos < Lines.size() && Lines[Pos] == Name) {
            ++Pos;
            KLFReadBody(&Target, Lines, Pos, Context, Part->emplace());
        }
    KLFReadBody(&Target, Lines, Pos, Context, Doc.Items);
    // The closing line shows that the text was not cut off after its last record. Lines after it
    // are not looked at.
    if (Pos >= Lines.size() || Lines[Pos] != "end") KLFError("document without its end");
}

// Does nothing if the stream names no units, there is no style sheet or both sides use the same
// units.
void ConvertUnits(TKLFDocument& Doc, TKLStyle* Style) {
    if (!Doc.HasUnits || !Style || Doc.Sheet.GetUnits() == Style->GetUnits()) return;
    for (auto& I : Doc.Items) I->ConvertToDifferentUnits(Doc.Sheet.GetUnits(), Style->GetUnits(), true);
}
}  // namespace

void KLFInsertItems(TCustomKLData& Data, int Index, std::string_view Text) {
    // An index equal to the item count is valid and appends.
    if (Index < 0 || Index > Data.ItemCount()) throw EKalamosError(u"Insertion index out of range");
    // Only items and styles are used when inserting. The option word, page setup, header, footer
    // and document objects are still read and checked, then dropped with Doc.
    TKLFDocument Doc;
    std::vector<TFontInfo> AddedText;
    std::vector<TParaInfo> AddedPara;
    std::vector<TKLListInfo> AddedList;
    ReadDocument(Data, Text, false, Doc, AddedText, AddedPara, AddedList);
    ConvertUnits(Doc, Data.GetKLStyle());
    // Styles go in before the items, because the mapped numbers may already point at them.
    if (TKLStyle* Style = Data.GetKLStyle()) {
        for (const auto& F : AddedText) Style->TextStyles.Add(F);
        for (const auto& P : AddedPara) Style->ParaStyles.push_back(P);
        for (const auto& L : AddedList) Style->ListStyles.push_back(L);
    }
    // Must be asked before the items are moved away. At is the place of the first old item behind
    // them: 3 items inserted at 2 give 5.
    bool LastFullLine = !Doc.Items.empty() && Doc.Items.back()->GetBoolValue(klbpFullLine);
    int At = Index + int(Doc.Items.size());
    Data.InsertItemsAt(Index, std::move(Doc.Items));
    // Normalizing saw only the new items, so the old item that now follows a full-line one is made
    // a paragraph start here.
    if (LastFullLine && At < Data.ItemCount() && Data.GetItem(At)->SameAsPrev)
        Data.GetItem(At)->SameAsPrev = false;
    if (Index == 0 && Data.ItemCount() > 0) Data.GetItem(0)->SameAsPrev = Data.GetItem(0)->BR = false;
}

void KLFLoadDocument(TCustomKLData& Data, std::string_view Text) {
    TKLFDocument Doc;
    std::vector<TFontInfo> AddedText;
    std::vector<TParaInfo> AddedPara;
    std::vector<TKLListInfo> AddedList;
    // A data that is its own root owns the document-wide parts; for another one only the items are
    // replaced and missing styles appended.
    bool Root = Data.GetRootData() == &Data;
    ReadDocument(Data, Text, Root, Doc, AddedText, AddedPara, AddedList);
    TKLStyle* Style = Data.GetKLStyle();
    if (Root && Style) {
        Style->AssignStyles(Doc.Sheet);
    } else {
        ConvertUnits(Doc, Style);
        if (Style) {
            for (const auto& F : AddedText) Style->TextStyles.Add(F);
            for (const auto& P : AddedPara) Style->ParaStyles.push_back(P);
            for (const auto& L : AddedList) Style->ListStyles.push_back(L);
        }
    }
    // The old content goes only after the whole text has been read and accepted.
    Data.Clear();
    Data.InsertItemsAt(0, std::move(Doc.Items));
    if (Root) {
        Data.GetRootProperties().KLFOptions = Doc.Options;
        // A stream without a page setup resets it to the default, which the writer leaves out.
        Data.GetRootProperties().PageSetup = Doc.PageSetup.value_or(TKLPageSetup());
        auto Part = [&](std::optional<std::vector<TKLItemPtr>>& Items) {
            // A missing part is handed on as null, not as an empty document, so the two remain
            // distinct.
            if (!Items) return std::unique_ptr<TCustomKLData>();
            auto D = std::make_unique<TCustomKLData>(Style);
            D->InsertItemsAt(0, std::move(*Items));
            return D;
        };
        Data.SetPageHeader(Part(Doc.Header));
        Data.SetPageFooter(Part(Doc.Footer));
        if (Doc.HasDocObjects) {
            TKLDocObjectCollection& Objects = Data.GetDocObjects();
            Objects.Clear();
            for (auto& O : Doc.DocObjects) Objects.Add(std::move(O));
        }
    }
}
