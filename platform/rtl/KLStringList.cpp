/*
 * Builds the operations of a line list on a few virtual primitives, then supplies those primitives
 * from a vector that pairs a line with an object pointer. Loading turns bytes into UTF-16 text and
 * hands it to SetText, which clears the list and adds line by line through the virtual AddObject,
 * so a sorted list places the lines itself. Saving goes the other way, through Text. A sorted list
 * depends on its items standing in CompareStrings order, because Find searches by halving;
 * operations that could break that order raise EListError or sort again. Changes to the stored
 * items end in Changed, which stays silent while the update count is above zero.
 */
#include "rtl/KLStringList.h"

#include <algorithm>
#include <string>

#include "rtl/KLComponentStream.h"
#include "rtl/KLStrings.h"

KL_IMPLEMENT_CLASS(TStrings, TPersistent) {}
KL_IMPLEMENT_CLASS(TStringList, TStrings) {}
KL_IMPLEMENT_CLASS(TKLStringList, TStringList) {}

namespace {
// The locale's comparison, ignoring case.
int CompareIgnoringCase(std::u16string_view A, std::u16string_view B) {
    // The comparison may return a difference of code units instead of -1, 0 or 1, so just its sign
    // is kept.
    int R = AnsiCompareText(UnicodeString(A), UnicodeString(B));
    return R < 0 ? -1 : R > 0 ? 1 : 0;
}

// The locale's comparison, minding case.
int CompareMindingCase(std::u16string_view A, std::u16string_view B) {
    int R = AnsiCompareStr(UnicodeString(A), UnicodeString(B));
    return R < 0 ? -1 : R > 0 ? 1 : 0;
}

// Start must not exceed the size, since the subtraction is unsigned; LoadFromStream passes 2 after
// checking for two bytes. The bytes 41 00 in little-endian order and 00 41 in big-endian order
// both give U+0041.
UnicodeString DecodeUTF16(const TBytes& Bytes, size_t Start, bool BigEndian) {
    UnicodeString Result;
    Result.reserve((Bytes.size() - Start) / 2);
    size_t I = Start;
    for (; I + 1 < Bytes.size(); I += 2) {
        uint8_t Lo = Bytes[I + (BigEndian ? 1 : 0)], Hi = Bytes[I + (BigEndian ? 0 : 1)];
        Result.push_back(static_cast<char16_t>(Lo | (Hi << 8)));
    }
    if (I < Bytes.size()) Result.push_back(u'\uFFFD');  // an odd byte at the end
    return Result;
}
}  // namespace

// ---- TStrings ----

void TStrings::IndexError(int Index) const {
    KLListIndexError(Index);
}

// The index is read before the insertion, which raises Count. This holds for a list that appends;
// TStringList overrides it because a sorted list may put the line elsewhere.
int TStrings::AddObject(const UnicodeString& S, TObject* AObject) {
    int Index = Count();
    InsertObject(Index, S, AObject);
    return Index;
}

// Adding through AddObject lets a sorted target place the lines and apply its Duplicates rule. The
// object pointers are copied, not the objects.
void TStrings::AddStrings(const TStrings& Source) {
    BeginUpdate();
    for (int I = 0; I < Source.Count(); ++I) AddObject(Source.Get(I), Source.GetObject(I));
    EndUpdate();
}

// NewIndex counts in the list as it is after the removal: with A, B, C, Move(0, 2) leaves B, C and
// then inserts at 2, giving B, C, A. TStringList has its own version, as Delete would free an
// owned object.
void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    UnicodeString S = Get(CurIndex);
    TObject* O = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, S, O);
}

// Both lines and both objects are read before the first write, or the second write would store
// what the first had just put there.
void TStrings::Exchange(int Index1, int Index2) {
    UnicodeString S1 = Get(Index1), S2 = Get(Index2);
    TObject *O1 = GetObject(Index1), *O2 = GetObject(Index2);
    Put(Index1, S2);
    Put(Index2, S1);
    PutObject(Index1, O2);
    PutObject(Index2, O1);
}

// CompareStrings is virtual, so the search follows the case rule of the concrete list.
int TStrings::IndexOf(std::u16string_view S) const {
    for (int I = 0; I < Count(); ++I)
        if (CompareStrings(Get(I), S) == 0) return I;
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int I = 0; I < Count(); ++I)
        if (GetObject(I) == AObject) return I;
    return -1;
}

int TStrings::CompareStrings(std::u16string_view S1, std::u16string_view S2) const {
    return CompareIgnoringCase(S1, S2);
}

// Names ignore case even in a case-sensitive list, because the comparison does not go through
// CompareStrings. A line "=x" has an empty name and is found by an empty Name.
int TStrings::IndexOfName(std::u16string_view Name) const {
    for (int I = 0; I < Count(); ++I) {
        UnicodeString S = Get(I);
        size_t P = S.find(NameValueSeparator);
        if (P != UnicodeString::npos && CompareIgnoringCase(std::u16string_view(S).substr(0, P), Name) == 0)
            return I;
    }
    return -1;
}

UnicodeString TStrings::Names(int Index) const {
    UnicodeString S = Get(Index);
    size_t P = S.find(NameValueSeparator);
    return P == UnicodeString::npos ? UnicodeString() : S.substr(0, P);
}

// The split is at the first separator, so "a=b=c" has the name "a" and the value "b=c".
UnicodeString TStrings::ValueFromIndex(int Index) const {
    UnicodeString S = Get(Index);
    size_t P = S.find(NameValueSeparator);
    return P == UnicodeString::npos ? UnicodeString() : S.substr(P + 1);
}

// A missing name and a name with nothing after its separator both give an empty text; IndexOfName
// tells them apart.
UnicodeString TStrings::Values(std::u16string_view Name) const {
    int I = IndexOfName(Name);
    return I < 0 ? UnicodeString() : ValueFromIndex(I);
}

// An existing line is rewritten whole, so it takes the spelling of Name passed here, while Put
// leaves its attached object in place.
void TStrings::SetValue(std::u16string_view Name, const UnicodeString& Value) {
    int I = IndexOfName(Name);
    UnicodeString Line = UnicodeString(Name) + NameValueSeparator + Value;
    if (Value.empty()) {
        if (I >= 0) Delete(I);
    } else if (I < 0) {
        Add(Line);
    } else {
        Put(I, Line);
    }
}

UnicodeString TStrings::Text() const {
    UnicodeString Result;
    for (int I = 0; I < Count(); ++I) {
        Result += Get(I);
        Result += u"\r\n";
    }
    return Result;
}

// Value must not point into this list's own storage, since Clear runs before the text is read.
void TStrings::SetText(std::u16string_view Value) {
    BeginUpdate();
    Clear();
    size_t Start = 0;
    while (Start < Value.size()) {
        size_t End = Value.find_first_of(u"\r\n", Start);
        if (End == std::u16string_view::npos) {
            Add(UnicodeString(Value.substr(Start)));
            break;
        }
        Add(UnicodeString(Value.substr(Start, End - Start)));
        // CR LF counts as one break, other pairs as two: "a", LF, CR, "b" gives "a", an empty line
        // and "b".
        Start = End + ((Value[End] == u'\r' && End + 1 < Value.size() && Value[End + 1] == u'\n') ? 2 : 1);
    }
    EndUpdate();
}

void TStrings::SaveToStream(TStream& Stream) const {
    TBytes Bytes{0xFF, 0xFE};
    UnicodeString All = Text();
    Bytes.reserve(2 + All.size() * 2);
    // The low byte goes first, to agree with the mark FF FE: U+20AC is written as AC 20.
    for (char16_t C : All) {
        Bytes.push_back(static_cast<uint8_t>(C & 0xFF));
        Bytes.push_back(static_cast<uint8_t>(C >> 8));
    }
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

void TStrings::SaveToFile(const UnicodeString& FileName) const {
    TFileStream File(FileName, fmCreate);
    SaveToStream(File);
}

void TStrings::LoadFromStream(TStream& Stream) {
    // Reading starts at the stream's current position, so a byte-order mark is recognised just
    // when the position stands on it.
    TBytes Bytes = Stream.ReadRest();
    if (Bytes.size() >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE)
        SetText(DecodeUTF16(Bytes, 2, false));
    else if (Bytes.size() >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF)
        SetText(DecodeUTF16(Bytes, 2, true));
    else {
        size_t Skip = (Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) ? 3 : 0;
        SetText(UTF8ToUnicode(
            std::string_view(reinterpret_cast<const char*>(Bytes.data()) + Skip, Bytes.size() - Skip)));
    }
}

void TStrings::LoadFromFile(const UnicodeString& FileName) {
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

void TStrings::Assign(const TPersistent& Source) {
    const auto* Other = dynamic_cast<const TStrings*>(&Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this test Clear would empty the source before its lines were copied.
    if (Other == this) return;
    BeginUpdate();
    Clear();
    NameValueSeparator = Other->NameValueSeparator;
    AddStrings(*Other);
    EndUpdate();
}

// The text of the lines is streamed, not the attached objects; lines read back have a null object.
void TStrings::DefineProperties(TFiler& Filer) {
    Filer.DefineProperty(
        u"Strings",
        [this](TReader& Reader) {
            BeginUpdate();
            Clear();
            Reader.ReadListBegin();
            while (!Reader.EndOfList()) Add(Reader.ReadString());
            Reader.ReadListEnd();
            EndUpdate();
        },
        [this](TWriter& Writer) {
            Writer.WriteListBegin();
            for (int I = 0; I < Count(); ++I) Writer.WriteString(Get(I));
            Writer.WriteListEnd();
        },
        Count() > 0);
}

// The lines must match unit for unit, whatever the list's case rule, and attached objects are not
// compared.
bool TStrings::Equals(const TStrings& Other) const {
    if (Count() != Other.Count()) return false;
    for (int I = 0; I < Count(); ++I)
        if (Get(I) != Other.Get(I)) return false;
    return true;
}

// ---- TStringList ----

TStringList::~TStringList() {
    // The handler is dropped first, so that Clear does not call it with a list that is being
    // destroyed.
    OnChange = nullptr;
    Clear();
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

UnicodeString TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FItems[Index].S;
}

void TStringList::Put(int Index, const UnicodeString& S) {
    // A new text could put the line out of order, and Find would then miss lines.
    if (FSorted) throw EListError(u"Operation not allowed on sorted list");
    CheckIndex(Index);
    FItems[Index].S = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FItems[Index].Object;
}

// This is allowed on a sorted list, as objects play no part in the order. The new pointer is
// stored before the old object is freed, and storing the same pointer again frees nothing.
void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    TObject* Old = FItems[Index].Object;
    FItems[Index].Object = AObject;
    if (FOwnsObjects && Old != AObject) delete Old;
    Changed();
}

// Checks neither range nor order: callers must pass an index from 0 to Count, and on a sorted list
// the one Find gave.
void TStringList::InsertItem(int Index, const UnicodeString& S, TObject* AObject) {
    FItems.insert(FItems.begin() + Index, TItem{S, AObject});
    Changed();
}

void TStringList::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
    if (FSorted) throw EListError(u"Operation not allowed on sorted list");
    if (Index < 0 || Index > Count()) IndexError(Index);
    InsertItem(Index, S, AObject);
}

int TStringList::AddObject(const UnicodeString& S, TObject* AObject) {
    if (!FSorted) {
        InsertItem(Count(), S, AObject);
        return Count() - 1;
    }
    int Index;
    // Find sets Index on a miss as well. With dupAccept the new line lands before its equals, and
    // with dupIgnore AObject is not stored, so the list does not take it over.
    if (Find(S, Index)) {
        if (Duplicates == dupIgnore) return Index;
        if (Duplicates == dupError) throw EListError(u"String list does not allow duplicates");
    }
    InsertItem(Index, S, AObject);
    return Index;
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    TObject* Old = FItems[Index].Object;
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects) delete Old;
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty()) return;
    // The items are moved out before objects are freed, so a destructor that looks at the list
    // finds it empty.
    std::vector<TItem> Old;
    Old.swap(FItems);
    if (FOwnsObjects)
        for (auto& Item : Old) delete Item.Object;
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[Index1], FItems[Index2]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    if (FSorted) throw EListError(u"Operation not allowed on sorted list");
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    if (CurIndex == NewIndex) return;
    // The item is moved as a whole instead of going through Delete, so an owned object survives
    // the move.
    TItem Item = std::move(FItems[CurIndex]);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(Item));
    Changed();
}

int TStringList::CompareStrings(std::u16string_view S1, std::u16string_view S2) const {
    return FCaseSensitive ? CompareMindingCase(S1, S2) : CompareIgnoringCase(S1, S2);
}

int TStringList::IndexOf(std::u16string_view S) const {
    if (!FSorted) return TStrings::IndexOf(S);
    int Index;
    return Find(S, Index) ? Index : -1;
}

// The items must be in CompareStrings order. Searching a, b, b, c for b hits index 1, goes on left
// to a, and ends with Lo at 1, the first b. For a missing line Lo is the first item greater than
// it.
bool TStringList::Find(std::u16string_view S, int& Index) const {
    int Lo = 0, Hi = Count() - 1;
    bool Found = false;
    while (Lo <= Hi) {
        int Mid = Lo + (Hi - Lo) / 2;
        int C = CompareStrings(FItems[Mid].S, S);
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (C == 0) Found = true;  // keep going left: the first equal line
        }
    }
    Index = Lo;
    return Found;
}

// The sort is stable, so lines that compare equal, such as "A" and "a" when case is ignored, keep
// their order.
void TStringList::Sort() {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& A, const TItem& B) { return CompareStrings(A.S, B.S) < 0; });
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& Compare) {
    if (FSorted || Count() < 2) return;
    // Sort a permutation, so that Compare sees the list as it stands.
    std::vector<int> Order(Count());
    for (int I = 0; I < Count(); ++I) Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Compare(*this, A, B) < 0; });
    std::vector<TItem> Sorted;
    Sorted.reserve(FItems.size());
    // Items are moved out once the whole order is known; if Compare throws, the list is unchanged.
    for (int I : Order) Sorted.push_back(std::move(FItems[I]));
    FItems.swap(Sorted);
    Changed();
}

// The items are put in order before the flag lets Find rely on it. Equal lines already present
// stay, since Duplicates is applied in AddObject, and switching off keeps the current order.
void TStringList::SetSorted(bool Value) {
    if (Value == FSorted) return;
    if (Value) Sort();
    FSorted = Value;
}

// The case rule is part of the order, so a sorted list must be sorted again before the next Find.
void TStringList::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    if (FSorted) Sort();
}
