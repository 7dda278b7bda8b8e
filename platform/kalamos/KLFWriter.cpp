// KLFWriter.cpp — the native format writer.
#include "KLFWriter.h"

#include "KLFCommon.h"
#include "rtl/KLExceptions.h"

// Produces the line-based text that the reader parses, from single style and item lines up to a
// whole document. KLFSaveItems collects all lines in one vector, with the sections in the order
// the reader expects, and joins them at the end. Option bits choose the sections, and
// document-wide ones are written only for a root data. Counts stand before the lines they cover,
// so blocks are gathered first and measured before their header is written.
uint32_t KLFOptionsOf(const TCustomKLData& Data) {
    return const_cast<TCustomKLData&>(Data).GetRootProperties().KLFOptions;
}

namespace {
std::string Tok(std::u16string_view S) {
    return KLFEncodeToken(S);
}
std::string Num(int64_t V) {
    return std::to_string(V);
}

// Gives the ten tokens that the reader's ReadFontFields takes by position; the order must be
// changed on both sides together. An empty name still yields a token, "-", so the count holds.
std::string FontFields(const TFontInfo& F) {
    return Tok(F.FontName) + " " + Num(F.Size) + " " + Num(F.Style) + " " + Num(F.Color) + " " +
           Num(F.BackColor) + " " + Num(F.CharSet) + " " + Num(F.IsHypertext) + " " + Num(F.Standard) + " " +
           Num(F.EmptyWidth) + " " + Tok(F.StyleName);
}
}  // namespace

std::string KLFFontInfoLine(const TFontInfo& F) {
    return "font " + FontFields(F);
}

std::string KLFParaInfoLine(const TParaInfo& P) {
    return "para " + Num(P.Alignment) + " " + Num(P.FirstIndent) + " " + Num(P.LeftIndent) + " " +
           Num(P.RightIndent) + " " + Num(P.SpaceBefore) + " " + Num(P.SpaceAfter) + " " +
           Num(P.LineSpacing) + " " + Num(P.Standard) + " " + Tok(P.StyleName);
}

// The level count must precede the levels, as the reader uses it to find where the line ends.
std::string KLFListInfoLine(const TKLListInfo& L) {
    std::string S = "list " + Num(L.Standard) + " " + Tok(L.StyleName) + " " + Num(int64_t(L.Levels.size()));
    for (const TKLListLevel& Lev : L.Levels)
        S += " " + Num(Lev.ListType) + " " + Tok(Lev.FormatString) + " " + Num(Lev.UsesFont) + " " +
             Num(Lev.LeftIndent) + " " + FontFields(Lev.Font);
    return S;
}

void KLFWriteItem(const TCustomKLItemInfo& Item, std::vector<std::string>& Lines) {
    // Both blocks are collected before the header, which states their line counts.
    TKLFExtraLines Extra;
    std::vector<std::string> Payload;
    Item.SaveKLFExtraProperties(Extra);
    Item.SaveKLFPayload(Payload);
    // Items write whole lines; a line break inside one would change the record's shape.
    for (const auto* Group : {&Extra, &Payload})
        for (const std::string& L : *Group)
            if (L.find_first_of("\r\n") != std::string::npos) KLFError("an item wrote a line break");
    // The bits add up: an item that continues a paragraph and has a checkpoint gets 1 + 8 = 9.
    int Flags = (Item.SameAsPrev ? 1 : 0) | (Item.BR ? 2 : 0) | (Item.PageBreakBefore ? 4 : 0) |
                (Item.GetCheckpoint() ? 8 : 0);
    std::string Head = Num(Item.StyleNo) + " " + Num(int64_t(Extra.size())) + " " + Num(Item.ParaNo) + " " +
                       Num(Flags) + " " + Num(int64_t(Payload.size())) + " " + Tok(Item.GetName()) + " " +
                       Tok(Item.GetTag()) + " " + Tok(Item.GetHint());
    // These two tokens appear exactly when flag 8 is set; the reader refuses a header where they
    // disagree.
    if (Item.GetCheckpoint())
        Head += " " + Tok(Item.GetCheckpoint()->Name) + " " + Tok(Item.GetCheckpoint()->Tag);
    Lines.push_back(std::move(Head));
    // Extra lines come before the payload, since the reader takes the two blocks in that order by
    // count alone.
    Lines.insert(Lines.end(), std::make_move_iterator(Extra.begin()), std::make_move_iterator(Extra.end()));
    Lines.insert(Lines.end(), std::make_move_iterator(Payload.begin()),
                 std::make_move_iterator(Payload.end()));
}

void KLFWriteBody(const TCustomKLData& Data, int First, int Last, std::vector<std::string>& Lines) {
    // The range is clamped, not refused: 1 to 9 in a data of 3 items writes items 1 and 2. An
    // empty data, or First beyond Last, gives "items 0" and no records.
    if (First < 0) First = 0;
    if (Last >= Data.ItemCount()) Last = Data.ItemCount() - 1;
    int Count = Last >= First ? Last - First + 1 : 0;
    Lines.push_back("items " + Num(Count));
    for (int i = First; i <= Last; ++i) KLFWriteItem(*Data.GetItem(i), Lines);
}

std::string KLFJoinLines(const std::vector<std::string>& Lines) {
    size_t Size = 0;
    // The extra 1 is for the LF that ends every line, the last one included, so the result is
    // built in one reservation.
    for (const auto& L : Lines) Size += L.size() + 1;
    std::string Out;
    Out.reserve(Size);
    for (const auto& L : Lines) {
        Out += L;
        Out += '\n';
    }
    return Out;
}

std::string KLFSaveItems(const TCustomKLData& Data, int First, int Last, uint32_t Options) {
    std::vector<std::string> Lines;
    Lines.push_back("KLF 1");
    // The full option word is stored, even when a section it asks for is left out below.
    Lines.push_back("options " + Num(Options));
    const TKLStyle* Style = Data.GetKLStyle();
    // Without a style sheet neither units nor styles are written; the items keep their bare
    // numbers.
    if (Style) {
        Lines.push_back("units " + Num(Style->GetUnits()));
        if (Options & klfoSaveTextStyles) {
            Lines.push_back("textstyles " + Num(Style->TextStyles.Count()));
            for (const TFontInfo& F : Style->TextStyles.Items()) Lines.push_back(KLFFontInfoLine(F));
        }
        if (Options & klfoSaveParaStyles) {
            Lines.push_back("parastyles " + Num(int64_t(Style->ParaStyles.size())));
            for (const TParaInfo& P : Style->ParaStyles) Lines.push_back(KLFParaInfoLine(P));
            Lines.push_back("liststyles " + Num(int64_t(Style->ListStyles.size())));
            for (const TKLListInfo& L : Style->ListStyles) Lines.push_back(KLFListInfoLine(L));
        }
    }
    auto& Root = *const_cast<TCustomKLData&>(Data).GetRootData();
    // Saving a nested data leaves the objects out, as they belong to the root.
    if ((Options & klfoSaveDocProperties) && &Root == &Data) {
        TKLDocObjectCollection& Objects = Root.GetDocObjects();
        Lines.push_back("docobjects " + Num(Objects.Count()));
        for (int i = 0; i < Objects.Count(); ++i) {
            std::vector<std::string> ObjLines;
            Objects.Items(i)->SaveKLF(ObjLines);
            Lines.push_back("docobject " + KLFEncodeToken8(Objects.Items(i)->GetKLClassName()) + " " +
                            Num(int64_t(ObjLines.size())));
            Lines.insert(Lines.end(), ObjLines.begin(), ObjLines.end());
        }
    }
    // A default page setup is omitted, and the reader restores the default when the line is
    // absent.
    if ((Options & klfoSaveBack) && &Root == &Data && !(Root.GetRootProperties().PageSetup == TKLPageSetup()))
        Lines.push_back(KLFPageSetupLine(Root.GetRootProperties().PageSetup));
    // The header must come before the footer, because the reader looks for them in this order.
    // Each is written whole; First and Last limit only the main body.
    if ((Options & klfoSaveBack) && &Root == &Data)
        for (const auto& [Name, Part] :
             {std::pair{"pageheader", Root.GetPageHeader()}, std::pair{"pagefooter", Root.GetPageFooter()}})
            if (Part) {
                Lines.push_back(Name);
                KLFWriteBody(*Part, 0, Part->ItemCount() - 1, Lines);
            }
    KLFWriteBody(Data, First, Last, Lines);
    // The reader takes a text without this line as incomplete.
    Lines.push_back("end");
    return KLFJoinLines(Lines);
}
