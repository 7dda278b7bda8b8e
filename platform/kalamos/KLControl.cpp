// KLControl.cpp — the control.
#include "KLControl.h"

#include "KLFormatReaders.h"
#include "KLMarkdownReader.h"
#include "KLTable.h"
#include "KLTextReader.h"
#include "rtl/KLStreams.h"

// Binds a style sheet to the document data that refers to it by index, and forwards content edits
// and native saves and loads to that data. General loading detects the format from the bytes and
// hands them to one matching reader. Style cleanup marks the used indexes, deletes the rest and
// then renumbers the items through old-to-new maps.
KL_IMPLEMENT_CLASS(TCustomKalamos, TComponent) {}

namespace {
std::unique_ptr<TCustomKLData> MakePlainData(TKLStyle* Style) {
    return std::make_unique<TCustomKLData>(Style);
}
}  // namespace

TCustomKalamos::TCustomKalamos(TComponent* AOwner) : TCustomKalamos(AOwner, &MakePlainData) {}

// FStyle is declared before FData, so the factory gets a finished style sheet, and on destruction
// the data goes before the sheet it was given.
TCustomKalamos::TCustomKalamos(TComponent* AOwner, TDataFactory Factory)
    : TComponent(AOwner), FStyle(std::make_unique<TKLStyle>()), FData(Factory(FStyle.get())) {
    FData->SetParentControl(this);
    FData->SetFlags(FData->GetFlags() | kldfRootDocument);
}

TCustomKalamos::~TCustomKalamos() = default;

void TCustomKalamos::DeleteItems(int First, int Count) {
    FData->DeleteItems(First, Count);
}

void TCustomKalamos::Clear() {
    FData->Clear();
}

namespace {
// Every style number used, through all sub-documents.
void CollectUsed(const TCustomKLData& Data, std::vector<bool>& Text, std::vector<bool>& Para,
                 std::vector<bool>& List) {
    // Numbers outside the table are skipped, so an item with a bad index keeps no style alive.
    auto Mark = [](std::vector<bool>& V, int i) {
        if (i >= 0 && i < int(V.size())) V[i] = true;
    };
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomKLItemInfo* I = Data.GetItem(i);
        if (I->IsText()) Mark(Text, I->StyleNo);
        Mark(Para, I->ParaNo);
        // A tab keeps its text style in a field of its own; without this line a style used only by
        // tabs would be deleted.
        if (auto* Tab = dynamic_cast<const TKLTabItemInfo*>(I)) Mark(Text, Tab->TextStyleNo);
        if (auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(I)) Mark(List, M->ListNo);
        std::vector<TCustomKLData*> Subs;
        I->GetSubDocuments(Subs);
        // Nested documents index the same style sheet, so a style used only inside one must count
        // as used.
        for (TCustomKLData* S : Subs) CollectUsed(*S, Text, Para, List);
    }
}

void Renumber(TCustomKLData& Data, const std::vector<int>& Text, const std::vector<int>& Para,
              const std::vector<int>& List) {
    // A removed entry (-1) or an index outside the map becomes 0.
    auto Map = [](const std::vector<int>& M, int i) {
        return i >= 0 && i < int(M.size()) && M[i] >= 0 ? M[i] : 0;
    };
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomKLItemInfo* I = Data.GetItem(i);
        if (I->IsText()) I->StyleNo = Map(Text, I->StyleNo);
        I->ParaNo = Map(Para, I->ParaNo);
        if (auto* Tab = dynamic_cast<TKLTabItemInfo*>(I)) Tab->TextStyleNo = Map(Text, Tab->TextStyleNo);
        if (auto* M = dynamic_cast<TKLListMarkerItemInfo*>(I)) M->ListNo = Map(List, M->ListNo);
        std::vector<TCustomKLData*> Subs;
        I->GetSubDocuments(Subs);
        for (TCustomKLData* S : Subs) Renumber(*S, Text, Para, List);
    }
}

// Removes the entries of V marked in Remove; answers the old-to-new map.
template <class T>
std::vector<int> Compact(std::vector<T>& V, const std::vector<bool>& Remove) {
    // Remove needs an entry for each one in V. With four entries and the second and fourth marked,
    // the map is {0, -1, 1, -1} and V keeps two, in their old order.
    std::vector<int> Map(V.size(), -1);
    std::vector<T> Kept;
    for (size_t i = 0; i < V.size(); ++i) {
        if (Remove[i]) continue;
        Map[i] = int(Kept.size());
        Kept.push_back(std::move(V[i]));
    }
    V = std::move(Kept);
    return Map;
}

std::vector<int> Identity(size_t N) {
    std::vector<int> M(N);
    for (size_t i = 0; i < N; ++i) M[i] = int(i);
    return M;
}
}  // namespace

void TCustomKalamos::DeleteUnusedStyles(bool TextStyles, bool ParaStyles, bool ListStyles) {
    TKLStyle& S = *FStyle;
    std::vector<bool> UsedText(S.TextStyles.Count()), UsedPara(S.ParaStyles.size()),
        UsedList(S.ListStyles.size());
    CollectUsed(*FData, UsedText, UsedPara, UsedList);
    std::vector<bool> RemoveText(UsedText.size()), RemovePara(UsedPara.size()), RemoveList(UsedList.size());
    // Text and paragraph styles start at 1, so entry 0 stays even when unused: it is where
    // Renumber sends indexes it cannot map. List styles are examined from 0.
    for (size_t i = 1; i < UsedText.size(); ++i)
        RemoveText[i] = TextStyles && !UsedText[i] && !S.TextStyles[int(i)].Standard;
    for (size_t i = 1; i < UsedPara.size(); ++i)
        RemovePara[i] = ParaStyles && !UsedPara[i] && !S.ParaStyles[i].Standard;
    for (size_t i = 0; i < UsedList.size(); ++i)
        RemoveList[i] = ListStyles && !UsedList[i] && !S.ListStyles[i].Standard;
    std::vector<int> TextMap = S.TextStyles.DeleteStyles(RemoveText);
    std::vector<int> ParaMap = Compact(S.ParaStyles, RemovePara);
    std::vector<int> ListMap = Compact(S.ListStyles, RemoveList);
    // Maps keep the old length, so even dropping the last of three, {0, 1, -1}, differs from the
    // identity. Items are left alone only when nothing moved or went away.
    if (TextMap != Identity(TextMap.size()) || ParaMap != Identity(ParaMap.size()) ||
        ListMap != Identity(ListMap.size()))
        Renumber(*FData, TextMap, ParaMap, ListMap);
}

void TCustomKalamos::SaveKLFToStream(TStream& Stream, bool SelectionOnly) const {
    std::string Selected;
    if (SelectionOnly && SaveSelectionKLF(Selected)) {
        Stream.WriteBuffer(Selected.data(), int64_t(Selected.size()));
        return;
    }
    FData->SaveKLFToStream(Stream, false);
}

void TCustomKalamos::SaveKLFItemRangeToStream(TStream& Stream, int First, int Last) const {
    FData->SaveKLFItemRangeToStream(Stream, First, Last);
}

bool TCustomKalamos::InsertKLFFromStream(TStream& Stream, int Index) {
    // The colour goes no further than this call; the caller learns only whether the insertion
    // succeeded.
    TColor Color = clNone;
    return FData->InsertKLFFromStream(Stream, Index, Color);
}

bool TCustomKalamos::LoadKLF(TStream& Stream) {
    return FData->LoadKLFFromStream(Stream);
}

bool TCustomKalamos::LoadFromStreamEx(TStream& Stream, TKLYesNoAuto Encoding, TKLLoadFormats Allowed,
                                      bool& Flag, TKLLoadFormat& LoadedFormat, const UnicodeString&,
                                      unsigned) {
    // Both results are set before anything can fail, so every false return leaves kllfNone.
    // LoadedFormat gets the detected kind only after its reader has finished.
    Flag = false;
    LoadedFormat = kllfNone;
    TBytes B = Stream.ReadRest();
    std::string Bytes(B.begin(), B.end());
    TKLLoadFormat Kind = KLDetectLoadFormat(Bytes, Allowed);
    // Failure arrives in two ways: the foreign-format reader can answer false, and a reader can
    // throw EKalamosError, which becomes false here. Other exceptions, such as running out of
    // memory, pass on to the caller.
    try {
        switch (Kind) {
            case kllfKLF:
                FData->LoadKLFFromString(Bytes);
                break;
            case kllfHTML:
            case kllfRTF:
            case kllfDocX:
                if (!KLLoadForeignFormat(*FData, Bytes, Kind, Encoding)) return false;
                break;
            case kllfMarkdown:
                KLLoadMarkdown(*FData, KLDecodeText(Bytes, Encoding));
                break;
            case kllfText:
                KLLoadPlainText(*FData, KLDecodeText(Bytes, Encoding));
                break;
            default:
                return false;  // nothing allowed fits
        }
    } catch (const EKalamosError&) {
        return false;  // malformed: the readers leave the document as it was
    }
    LoadedFormat = Kind;
    return true;
}

// The argument is ignored at this level. The editing and loading methods above neither ask this
// nor call Change themselves.
bool TCustomKalamos::CanChange(bool) {
    return !ReadOnly;
}

void TCustomKalamos::Change() {
    // The state is updated before the handler runs, so OnChange already sees Modified set and the
    // new count. A handler that calls Change again re-enters this method.
    Modified = true;
    ++ChangeCount;
    if (OnChange) OnChange(this);
}
