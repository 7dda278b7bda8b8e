// KLData.cpp — the item list, paragraphs, text and list markers of a document data.
#include "KLData.h"

#include <map>

#include "KLFReader.h"
#include "KLFWriter.h"
#include "KLTraversal.h"
#include "graphics/KLBitmap.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStreams.h"

namespace {
// GetItemTextW returns a reference, so items without text need a string that outlives the call;
// they all share this one.
const UnicodeString EmptyText;
}

KL_IMPLEMENT_CLASS(TCustomKLData, TPersistent) {}

// ------------------------------------------------------------------------------------------ item list

std::vector<TKLItemPtr>& TKLItemList::Many() {
    // Once FMany exists, size() and begin() look only at it, so the item held in FOne must move in
    // first and keep position 0. Erase never goes back to the in-place form; clear() does.
    if (!FMany) {
        FMany = std::make_unique<std::vector<TKLItemPtr>>();
        if (FOne) FMany->push_back(std::move(FOne));
    }
    return *FMany;
}

void TKLItemList::Insert(size_t Index, TKLItemPtr Item) {
    // The test of FMany matters: a vector emptied by Erase stays in use, and an item put in FOne
    // beside it would be invisible to size() and begin(). Index needs no look here, 0 being the
    // one valid position in an empty list.
    if (empty() && !FMany) {
        FOne = std::move(Item);
        return;
    }
    std::vector<TKLItemPtr>& V = Many();
    V.insert(V.begin() + Index, std::move(Item));
}

void TKLItemList::Insert(size_t Index, std::vector<TKLItemPtr> Items) {
    // A single item goes through the other overload, so that it can stay in place without a
    // vector.
    if (Items.size() == 1) return Insert(Index, std::move(Items[0]));
    if (Items.empty()) return;
    std::vector<TKLItemPtr>& V = Many();
    V.insert(V.begin() + Index, std::make_move_iterator(Items.begin()), std::make_move_iterator(Items.end()));
}

void TKLItemList::Erase(size_t First, size_t Count) {
    // Without a vector the list holds at most one item, so for a range inside the list a nonzero
    // Count can only mean FOne.
    if (FMany)
        FMany->erase(FMany->begin() + First, FMany->begin() + First + Count);
    else if (Count > 0)
        FOne.reset();
}

// ------------------------------------------------------------------------------------------ data

TCustomKLData::TCustomKLData(TKLStyle* Style) {
    // The parts are made only for a given style; a cell's data then costs no more than a null
    // FParts.
    if (Style) Parts().Style = Style;
}
TCustomKLData::~TCustomKLData() {
    // Members are destroyed in reverse order of declaration, so without this line FParts would go
    // before FItems.
    FItems.clear();  // first, while the items can still reach the document's parts
}

TCustomKLItemInfo* TCustomKLData::GetItem(int ItemNo) const {
    if (ItemNo < 0 || ItemNo >= ItemCount()) throw EKalamosError(u"Item index out of range");
    return FItems[ItemNo].get();
}

const UnicodeString& TCustomKLData::GetItemTextW(int ItemNo) const {
    if (auto* T = dynamic_cast<const TKLTextItemInfo*>(GetItem(ItemNo))) return T->Text;
    return EmptyText;
}

void TCustomKLData::SetItemTextW(int ItemNo, const UnicodeString& Text) {
    // Setting the text of a non-text item does nothing, while an index out of range still raises
    // through GetItem.
    if (auto* T = dynamic_cast<TKLTextItemInfo*>(GetItem(ItemNo))) T->Text = Text;
}

int TCustomKLData::GetItemNo(const TCustomKLItemInfo* Item) const {
    for (int i = 0; i < ItemCount(); ++i)
        if (FItems[i].get() == Item) return i;
    return -1;
}

void TCustomKLData::SetSameAsPrev(int ItemNo, bool Value) {
    auto* I = GetItem(ItemNo);
    I->SameAsPrev = Value;
    // An item that continues the line before it can start neither a line nor a page. ParaNo is not
    // adjusted here.
    if (Value) {
        I->BR = false;
        I->PageBreakBefore = false;
    }
}

void TCustomKLData::SetBR(int ItemNo, bool Value) {
    auto* I = GetItem(ItemNo);
    I->BR = Value;
    // A line start and a continuation exclude each other. Clearing BR does not bring SameAsPrev
    // back: it stays as it was.
    if (Value) I->SameAsPrev = false;
}

int TCustomKLData::GetFirstParaItem(int ItemNo) const {
    // Called just for its range check, since the loop below indexes FItems directly.
    GetItem(ItemNo);
    while (ItemNo > 0 && !FItems[ItemNo]->IsParaStart()) --ItemNo;
    return ItemNo;
}

int TCustomKLData::GetLastParaItem(int ItemNo) const {
    GetItem(ItemNo);
    while (ItemNo + 1 < ItemCount() && !FItems[ItemNo + 1]->IsParaStart()) ++ItemNo;
    return ItemNo;
}

void TCustomKLData::SetItemPara(int ItemNo, int ParaNo) {
    // The style goes to the whole paragraph, never to one item, because all its items must share
    // ParaNo.
    int Last = GetLastParaItem(ItemNo);
    for (int i = GetFirstParaItem(ItemNo); i <= Last; ++i) FItems[i]->ParaNo = ParaNo;
}

void TCustomKLData::SetPageBreaksBeforeItems(int ItemNo, bool Value) {
    // The break is kept on the paragraph's first item, whichever of its items was asked for; the
    // lookup also checks the range.
    FItems[GetFirstParaItem(ItemNo)]->PageBreakBefore = Value;
}

int TCustomKLData::GetOffsAfterItem(int ItemNo) const {
    auto* I = GetItem(ItemNo);
    // Offsets in text run from 1 to its length plus 1, so "abc" gives 4. An item without text
    // counts as one step and gives 1.
    if (!I->IsText()) return 1;
    const UnicodeString& T = static_cast<const TKLTextItemInfo*>(I)->Text;
    if (T.empty()) {
        TKLStyle* S = GetKLStyle();
        // Empty text normally gives 1, but 2 when its style has a nonzero EmptyWidth. A style
        // number past the end of the sheet is treated as having none.
        if (S && I->StyleNo < S->TextStyles.Count() && S->TextStyles[I->StyleNo].EmptyWidth != 0) return 2;
    }
    return int(T.size()) + 1;
}

void TCustomKLData::AddItem(const UnicodeString& Name, TKLItemPtr Item) {
    Item->SetName(Name);
    InsertItemAt(ItemCount(), std::move(Item));
}

TCustomKLItemInfo* TCustomKLData::InsertItemAt(int Index, TKLItemPtr Item) {
    if (!Item) throw EKalamosError(u"No item to insert");
    if (Index < 0 || Index > ItemCount()) throw EKalamosError(u"Insertion index out of range");
    Item->SetOwnerData(this);
    // Taken before the move below, which leaves Item empty.
    auto* Raw = Item.get();
    FItems.Insert(Index, std::move(Item));
    return Raw;
}

void TCustomKLData::InsertItemsAt(int Index, std::vector<TKLItemPtr> Items) {
    if (Index < 0 || Index > ItemCount()) throw EKalamosError(u"Insertion index out of range");
    // The list is touched only after all items passed, so a null one among them raises with the
    // list as it was.
    for (auto& I : Items) {
        if (!I) throw EKalamosError(u"No item to insert");
        I->SetOwnerData(this);
    }
    FItems.Insert(Index, std::move(Items));
}

TKLItemPtr TCustomKLData::ExtractItem(int ItemNo) {
    GetItem(ItemNo);
    // The slot is null between this move and the erase, so nothing may walk the list in between.
    // Unlike DeleteItems, this leaves the flags of the neighbours alone: after extracting a
    // paragraph start, the caller has to mend the paragraph.
    TKLItemPtr Item = std::move(FItems[ItemNo]);
    FItems.Erase(ItemNo, 1);
    Item->SetOwnerData(nullptr);
    return Item;
}

void TCustomKLData::DeleteItems(int First, int Count) {
    if (Count <= 0) return;
    if (First < 0 || First + Count > ItemCount() || First + Count < First)
        throw EKalamosError(u"Item range out of range");
    // The next remaining item inherits the role of the last paragraph or line start deleted, when it
    // continued that paragraph.
    const TCustomKLItemInfo* Role = nullptr;
    for (int i = First; i < First + Count; ++i)
        if (!FItems[i]->SameAsPrev) Role = FItems[i].get();
    // Copied out now because Role points into the range that Erase frees.
    bool RoleBR = Role && Role->BR, RolePB = Role && Role->PageBreakBefore;
    FItems.Erase(First, Count);
    if (First < ItemCount()) {
        TCustomKLItemInfo* Next = FItems[First].get();
        // A line start after a deleted paragraph start becomes the paragraph start.
        if (Role && (Next->SameAsPrev || (Next->BR && !RoleBR))) {
            // With A (paragraph start), B (line start) and C (continuing B), deleting B makes C
            // the line start. Deleting A instead makes B the paragraph start, with A's page break.
            Next->SameAsPrev = false;
            Next->BR = RoleBR;
            Next->PageBreakBefore = RolePB;
        }
        // Item 0 must start a paragraph whatever role it took over: if both A and B above go from
        // the front, C has just received B's line break and loses it here.
        if (First == 0) Next->SameAsPrev = Next->BR = false;
    }
}

void TCustomKLData::AppendInParagraph(TKLItemPtr Item, int ParaNo) {
    // Continuing needs a last item that lets others follow it. After a full-line item, or in an
    // empty data, the item starts a paragraph of its own in style 0.
    if (ParaNo < 0 && ItemCount() > 0 && !FItems.back()->GetBoolValue(klbpFullLine)) {
        Item->SameAsPrev = true;
        Item->ParaNo = FItems.back()->ParaNo;
    } else {
        Item->ParaNo = ParaNo < 0 ? 0 : ParaNo;
    }
    InsertItemAt(ItemCount(), std::move(Item));
}

void TCustomKLData::AddNL(const UnicodeString& Text, int StyleNo, int ParaNo) {
    auto Item = std::make_unique<TKLTextItemInfo>(StyleNo < 0 ? 0 : StyleNo, Text);
    AppendInParagraph(std::move(Item), ParaNo);
}

void TCustomKLData::AddPicture(const UnicodeString& Name, std::unique_ptr<TGraphic> Graphic, int ParaNo,
                               int VAlign, const UnicodeString& Tag, int Width, int Height) {
    if (!Graphic || Graphic->Empty()) return;
    auto Item = std::make_unique<TKLGraphicItemInfo>();
    const auto* Bitmap = dynamic_cast<const TBitmap*>(Graphic.get());
    const std::vector<uint8_t> Bytes = Bitmap ? Bitmap->SaveToPNG() : Graphic->SaveToBytes();
    Item->Data.assign(Bytes.begin(), Bytes.end());
    Item->Extension = Bitmap ? "png" : Graphic->DefaultExtension();
    Item->GraphicWidth = Graphic->Width();
    Item->GraphicHeight = Graphic->Height();
    // Negative sizes become 0, which stands for the picture's own size.
    Item->ImageWidth = std::max(0, Width);
    Item->ImageHeight = std::max(0, Height);
    Item->VAlign = VAlign;
    Item->SetTag(Tag);
    Item->SetName(Name);
    AppendInParagraph(std::move(Item), ParaNo);
}

void TCustomKLData::AddTextNLW(const UnicodeString& Text, int StyleNo, int FirstParaNo, int ParaNo, bool) {
    size_t Start = 0;
    bool First = true;
    // Runs once more than there are breaks: "a\r\nb\n" gives "a", "b" and an empty last item, and
    // empty text gives one empty item.
    while (true) {
        size_t Br = Text.find_first_of(u"\r\n", Start);
        UnicodeString Line = Text.substr(Start, Br == UnicodeString::npos ? UnicodeString::npos : Br - Start);
        // Only the first line may continue the last paragraph. A negative ParaNo becomes 0 for the
        // later ones, since AddNL would otherwise join them to the line before.
        AddNL(Line, StyleNo, First ? FirstParaNo : (ParaNo < 0 ? 0 : ParaNo));
        First = false;
        if (Br == UnicodeString::npos) break;
        Start = Br + 1;
        // CR LF counts as one break; LF CR is two, with an empty line between them.
        if (Text[Br] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
    }
}

void TCustomKLData::Clear() {
    // Only the items go: the style, root properties, document objects, header and footer in FParts
    // remain.
    FItems.clear();
}

TKLStyle* TCustomKLData::GetKLStyle() const {
    return FParts ? FParts->Style : nullptr;
}

TCustomKLData::TDocumentParts& TCustomKLData::Parts() {
    if (!FParts) FParts = std::make_unique<TDocumentParts>();
    return *FParts;
}

int TCustomKLData::GetFirstTextStyleNo(bool SkipSpecial) const {
    TKLStyle* S = GetKLStyle();
    // 0 is also the answer when no style in the sheet qualifies as standard and not hypertext, so
    // it does not prove that style 0 is either.
    if (!S || !SkipSpecial) return 0;
    for (int i = 0; i < S->TextStyles.Count(); ++i)
        if (S->TextStyles[i].Standard && !S->TextStyles[i].IsHypertext) return i;
    return 0;
}

TCustomKalamos* TCustomKLData::GetParentControl() const {
    return FParts ? FParts->ParentControl : nullptr;
}
void TCustomKLData::SetFlags(int Flags) {
    // Zero is what GetFlags answers without parts, so storing it is no reason to make them.
    if (Flags || FParts) Parts().Flags = Flags;
}
void TCustomKLData::SetParentControl(TCustomKalamos* Control) {
    if (Control || FParts) Parts().ParentControl = Control;
}
// A data is its own root unless a derived class says otherwise. The accessors of root properties,
// page parts and document objects compare the root with this and forward when they differ.
TCustomKLData* TCustomKLData::GetRootData() {
    return this;
}

TKLDataRootProperties& TCustomKLData::GetRootProperties() {
    TCustomKLData* Root = GetRootData();
    if (Root != this) return Root->GetRootProperties();
    std::unique_ptr<TKLDataRootProperties>& Properties = Parts().RootProperties;
    if (!Properties) Properties = std::make_unique<TKLDataRootProperties>();
    return *Properties;
}

const TKLPageSetup& TCustomKLData::GetPageSetup() const {
    // A const read must not create root properties, so documents without any share this default.
    static const TKLPageSetup Default;
    const TCustomKLData* Root = const_cast<TCustomKLData*>(this)->GetRootData();
    if (Root != this) return Root->GetPageSetup();
    return FParts && FParts->RootProperties ? FParts->RootProperties->PageSetup : Default;
}

TCustomKLData* TCustomKLData::PagePart(bool Header, bool Create) {
    TCustomKLData* Root = GetRootData();
    if (Root != this) return Root->PagePart(Header, Create);
    // Asking for a header or footer without Create must not allocate the parts.
    if (!FParts && !Create) return nullptr;
    std::unique_ptr<TCustomKLData>& Part = Header ? Parts().PageHeader : Parts().PageFooter;
    // The new part uses the root's style sheet, so style numbers mean the same in both. As a plain
    // data it is its own root, with its own properties and document objects.
    if (!Part && Create) Part = std::make_unique<TCustomKLData>(GetKLStyle());
    return Part.get();
}

TKLDocObjectCollection& TCustomKLData::GetDocObjects() {
    TCustomKLData* Root = GetRootData();
    if (Root != this) return Root->GetDocObjects();
    std::unique_ptr<TKLDocObjectCollection>& Objects = Parts().DocObjects;
    if (!Objects) Objects = std::make_unique<TKLDocObjectCollection>();
    return *Objects;
}

void TCustomKLData::UnlockRecalcMarkers() {
    // Locks nest: after two locks the first unlock only counts down and the second renumbers. An
    // unlock without a lock does nothing.
    if (FParts && FParts->MarkerLock > 0 && --FParts->MarkerLock == 0) RecalcMarkers();
}

// Counts the markers among this data's own items, in item order, without entering sub-documents.
void TCustomKLData::RecalcMarkers() {
    // Counters per list: one per level; a marker of level L resets the deeper levels.
    std::map<int, std::vector<int>> Counters;
    for (auto& I : FItems) {
        auto* M = dynamic_cast<TKLListMarkerItemInfo*>(I.get());
        if (!M) continue;
        // Clamped for counting only, to index the nine counters; the marker keeps its own Level.
        int Level = M->Level < 0 ? 0 : (M->Level > 8 ? 8 : M->Level);
        auto& C = Counters[M->ListNo];
        if (C.size() < 9) C.assign(9, 0);
        // A zero counter means that no marker of this level was seen since the last reset, so
        // numbering begins at 1 unless the marker sets its own start.
        if (M->UseStartFrom || C[Level] == 0)
            C[Level] = M->UseStartFrom ? M->StartFrom : 1;
        else
            ++C[Level];
        // Levels 0, 0, 1, 1, 0, 1 in one list are numbered 1, 2, 1, 2, 3, 1: the third marker of
        // level 0 resets level 1.
        for (int L = Level + 1; L < 9; ++L) C[L] = 0;
        M->Counter = C[Level];
    }
}

bool TCustomKLData::GetListMarkerInfo(int ItemNo, int& ListNo, int& Level, int& StartFrom,
                                      bool& UseStartFrom) const {
    auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(GetItem(ItemNo));
    // The output arguments are left untouched in this case.
    if (!M) return false;
    ListNo = M->ListNo;
    Level = M->Level;
    StartFrom = M->StartFrom;
    UseStartFrom = M->UseStartFrom;
    return true;
}

void TCustomKLData::SetListMarkerInfo(int ItemNo, int ListNo, int Level, int StartFrom, int ParaNo,
                                      bool UseStartFrom) {
    auto* M = dynamic_cast<TKLListMarkerItemInfo*>(GetItem(ItemNo));
    if (!M) throw EKalamosError(u"The item is not a list marker");
    M->ListNo = ListNo;
    M->Level = Level;
    M->StartFrom = StartFrom;
    M->UseStartFrom = UseStartFrom;
    if (ParaNo >= 0) SetItemPara(ItemNo, ParaNo);
    // Under a lock the numbers stay stale until the last unlock, which spares a recount for each
    // marker in a batch.
    if (!MarkersLocked()) RecalcMarkers();
}

bool TCustomKLData::EnumItemsEx(const TKLEnumItemsProcEx& Proc, void* UserData, int StartItemNo) {
    return KLEnumItemsEx(*this, Proc, UserData, StartItemNo);
}

UnicodeString TCustomKLData::GetAllText() const {
    UnicodeString Out;
    for (int i = 0; i < ItemCount(); ++i) {
        // Items that continue a line are joined directly: "a", "b" continuing it and "c" on a new
        // line give "ab", CR LF, "c".
        if (i > 0 && (FItems[i]->IsParaStart() || FItems[i]->BR)) Out += u"\r\n";
        Out += FItems[i]->GetAsText();
    }
    return Out;
}

std::string TCustomKLData::SaveKLFToString(bool) const {
    return KLFSaveItems(*this, 0, ItemCount() - 1, KLFOptionsOf(*this));
}

std::string TCustomKLData::SaveKLFItemRangeToString(int First, int Last) const {
    return KLFSaveItems(*this, First, Last, KLFOptionsOf(*this));
}

bool TCustomKLData::InsertKLFFromString(std::string_view Data, int Index, TColor&) {
    // Only EKalamosError is turned into false; exceptions of other types pass through to the
    // caller.
    try {
        KLFInsertItems(*this, Index, Data);
        return true;
    } catch (const EKalamosError&) {
        return false;
    }
}

void TCustomKLData::LoadKLFFromString(std::string_view Data) {
    KLFLoadDocument(*this, Data);
}

namespace {
void WriteString(TStream& Stream, const std::string& S) {
    Stream.WriteBuffer(S.data(), int64_t(S.size()));
}
std::string ReadRest(TStream& Stream) {
    TBytes B = Stream.ReadRest();
    return std::string(B.begin(), B.end());
}
}  // namespace

void TCustomKLData::SaveKLFToStream(TStream& Stream, bool SelectionOnly, TColor, void*, void*) const {
    WriteString(Stream, SaveKLFToString(SelectionOnly));
}

void TCustomKLData::SaveKLFItemRangeToStream(TStream& Stream, int First, int Last) const {
    WriteString(Stream, SaveKLFItemRangeToString(First, Last));
}

bool TCustomKLData::InsertKLFFromStream(TStream& Stream, int Index, TColor& Color) {
    // The stream is read to its end before parsing, so its position has moved even when the answer
    // is false.
    return InsertKLFFromString(ReadRest(Stream), Index, Color);
}

// On failure the data is unchanged, but the stream has been consumed.
bool TCustomKLData::LoadKLFFromStream(TStream& Stream) {
    try {
        LoadKLFFromString(ReadRest(Stream));
        return true;
    } catch (const EKalamosError&) {
        return false;
    }
}

std::string TCustomKLData::CheckInvariantsOf(std::span<const TKLItemPtr> Items, bool Deep) {
    for (size_t i = 0; i < Items.size(); ++i) {
        const TCustomKLItemInfo* I = Items[i].get();
        const TCustomKLItemInfo* Prev = i > 0 ? Items[i - 1].get() : nullptr;
        std::string At = " at item " + std::to_string(i);
        if (i == 0 && !I->IsParaStart()) return "the first item does not start a paragraph" + At;
        if (I->GetBoolValue(klbpFullLine) && !I->IsParaStart())
            return "a full-line item inside a paragraph" + At;
        if (Prev && Prev->GetBoolValue(klbpFullLine) && !I->IsParaStart())
            return "an item continues a full-line item" + At;
        if (I->StyleNo == klsnListMarker) {
            if (!I->IsParaStart()) return "a list marker inside a paragraph" + At;
            // The next item must continue the marker's own line: a line start is refused here too,
            // though it belongs to the same paragraph.
            if (i + 1 >= Items.size() || !Items[i + 1]->SameAsPrev) return "a list marker without text" + At;
        }
        // Line starts are compared as well, since they stay in the paragraph; only a paragraph
        // start may change ParaNo.
        if (Prev && !I->IsParaStart() && I->ParaNo != Prev->ParaNo) return "paragraph styles differ" + At;
        if (!Deep) continue;
        std::vector<TCustomKLData*> Subs;
        I->GetSubDocuments(Subs);
        for (TCustomKLData* Sub : Subs) {
            // CheckInvariants is deep, so nested tables are followed all the way down. Each level
            // adds its place, innermost first: "... at item 0 in a sub-document at item 3".
            std::string S = Sub->CheckInvariants();
            if (!S.empty()) return S + " in a sub-document" + At;
        }
    }
    return std::string();
}
