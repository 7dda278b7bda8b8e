// KLReportCrossTab.cpp — column tree, output rows with their key index, and the value matrix.
#include "KLReportCrossTab.h"

#include <cmath>
#include <cstring>

#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"
#include "KLReportDataProvider.h"

// ---------------------------------------------------------------------------------------------------
// Rows

TKLCrossTabRowInfo::TKLCrossTabRowInfo(int KeyFieldCount, int CrossTabColCount)
    : KeyFieldValues(size_t(std::max(KeyFieldCount, 0))),
      CrossTabRecordMap(size_t(std::max(CrossTabColCount, 0))) {}

namespace {

// Equal values of the processor's comparison have keys with at least one candidate in common. Texts
// ignoring case go by the collation key; floats (equal within 1e-8) and date-times (within a
// millisecond) by buckets wide enough that equal values lie in the same or a neighbouring bucket.
constexpr double FloatBucket = 1e-6;
// Below this limit the scaled value stays under 1e15, which a double still holds to the whole
// number and int64_t takes without overflow.
constexpr double FloatBucketLimit = 1e9;  // beyond, doubles 1e-8 apart are equal
constexpr double DateTimeBucketsPerDay = 86400;

// The length prefix, which counts the tag too, keeps joined parts unambiguous whatever bytes a
// text holds. Integer 12 followed by an empty field gives "3:I12" and "1:N", so "3:I121:N".
void AppendPart(std::string& Key, char Tag, const std::string& Payload) {
    Key += std::to_string(Payload.size() + 1);
    Key += ':';
    Key += Tag;
    Key += Payload;
}

// The raw bytes serve as the payload, so two values share it only when they are bit for bit the
// same.
std::string Bits(double X) {
    std::string S(sizeof X, '\0');
    std::memcpy(S.data(), &X, sizeof X);
    return S;
}

// The candidate parts of a value of that type; Neighbours adds the buckets on either side (the record's
// side of a lookup). No candidate: the value equals nothing.
std::vector<std::pair<char, std::string>> ValueParts(TKLReportFieldType Type, const Variant& V,
                                                     bool CaseSensitive, bool Neighbours) {
    std::vector<std::pair<char, std::string>> Parts;
    // The value's own bucket goes in first, and IndexRow relies on that by storing only Parts[0].
    // A float of 2.5e-6 scales to 2.5 and lands in bucket 2; a lookup also tries 1 and 3.
    auto Buckets = [&](char Tag, double Scaled) {
        const auto B = static_cast<int64_t>(std::floor(Scaled));
        Parts.emplace_back(Tag, std::to_string(B));
        if (!Neighbours) return;
        Parts.emplace_back(Tag, std::to_string(B - 1));
        Parts.emplace_back(Tag, std::to_string(B + 1));
    };
    switch (Type) {
        case klrftText:
            if (CaseSensitive)
                Parts.emplace_back('T', UnicodeToUTF8(VarToUStr(V)));
            else
                Parts.emplace_back('t', AnsiTextKey(VarToUStr(V)));
            break;
        case klrftInteger:
            Parts.emplace_back('I', std::to_string(V.ToInt64()));
            break;
        case klrftBoolean:
            Parts.emplace_back('B', V.ToBoolean() ? "1" : "0");
            break;
        case klrftFloat: {
            const double X = V.ToDouble();
            if (std::isnan(X)) break;
            if (std::fabs(X) < FloatBucketLimit)
                Buckets('F', X / FloatBucket);
            else
                Parts.emplace_back('X', Bits(X));
            break;
        }
        // Callers check IsIndexable first, so what arrives here is one of the remaining types up
        // to klrftMilliseconds, read as a number of days.
        default: {
            const double X = V.ToDouble();
            // The bound keeps the cast to int64_t in range: 1e12 days times 86400 is 8.64e16.
            // Infinities stop here as well.
            if (std::isnan(X) || std::fabs(X) > 1e12) break;
            Buckets('D', X * DateTimeBucketsPerDay);
            break;
        }
    }
    return Parts;
}

// Relies on the declaration order of TKLReportFieldType; a type added between the two ends becomes
// indexable and needs a fitting case in ValueParts.
bool IsIndexable(TKLReportFieldType Type) {
    return Type >= klrftText && Type <= klrftMilliseconds;
}

// Bounds the keys tried in one lookup. Four fields with three buckets each give 3 * 3 * 3 * 3 =
// 81; a fifth such field sends the lookup to the linear search.
constexpr size_t MaxProbes = 81;

}  // namespace

TKLCrossTabRowList::TKLCrossTabRowList() = default;
TKLCrossTabRowList::~TKLCrossTabRowList() = default;

// The index may still list the old row's key, so it is marked stale and the next GetIndexOfRecord
// builds it anew. An Index out of range throws.
void TKLCrossTabRowList::SetItem(int Index, std::unique_ptr<TKLCrossTabRowInfo> Value) {
    FItems.at(size_t(Index)) = std::move(Value);
    FIndexValid = false;
}

TKLCrossTabRowInfo& TKLCrossTabRowList::AddItem(const TKLReportIntegerArray& KeyFieldIndexes,
                                                TKLReportQueryProcessor& Processor, int CrossTabColCount,
                                                int FirstRecord) {
    auto Row = std::make_unique<TKLCrossTabRowInfo>(int(KeyFieldIndexes.size()), CrossTabColCount);
    Row->FirstRecord = FirstRecord;
    // The first row fixes the number of key fields. Their types stay unknown until a row brings a
    // value that is not Null.
    if (FItems.empty()) FKeyTypes.assign(KeyFieldIndexes.size(), klrftUnknown);
    for (size_t I = 0; I < KeyFieldIndexes.size(); ++I) {
        // A negative field index reads nothing and leaves the value as the row's constructor made
        // it.
        if (KeyFieldIndexes[I] < 0) continue;
        TKLFieldHandle Field = Processor.GetField(KeyFieldIndexes[I]);
        Row->KeyFieldValues[I] = Processor.GetAsVariant(Field, true);
        if (VarIsNull(Row->KeyFieldValues[I]) || I >= FKeyTypes.size()) continue;
        // The index needs one type per key field; an empty value has none to agree with.
        const TKLReportFieldType Type = Processor.GetFieldType(Field);
        // The first value that is not Null sets the type. With Null, an integer and then a float
        // in three rows, the third turns the index off, and nothing turns it on again for this
        // list.
        if (FKeyTypes[I] == klrftUnknown)
            FKeyTypes[I] = Type;
        else if (FKeyTypes[I] != Type)
            FIndexUsable = false;
    }
    // The constructor leaves zeros here, and 0 is a valid record number, so the columns must be
    // marked empty explicitly.
    std::fill(Row->CrossTabRecordMap.begin(), Row->CrossTabRecordMap.end(), -1);
    FItems.push_back(std::move(Row));
    // A stale index is left alone because the next lookup rebuilds it from the list. Appending
    // gives the row the highest position, which keeps the row lists in FIndex ascending.
    if (FIndexValid) IndexRow(Count() - 1);
    return *FItems.back();
}

// This is the final test for both search paths. It stops at the first differing field and does not
// check sizes, so KeyFieldIndexes must not be longer than the row's key values.
bool TKLCrossTabRowList::Matches(const TKLCrossTabRowInfo& Row, const TKLReportIntegerArray& KeyFieldIndexes,
                                 TKLReportQueryProcessor& Processor, bool CaseSensitive) const {
    for (size_t K = 0; K < KeyFieldIndexes.size(); ++K)
        if (!Processor.IsEqual(Processor.GetField(KeyFieldIndexes[K]), Row.KeyFieldValues[K], CaseSensitive))
            return false;
    return true;
}

// Sets the result the index has to reproduce: the lowest matching row. It is the way out wherever
// the keys cannot represent the comparison.
int TKLCrossTabRowList::LinearSearch(const TKLReportIntegerArray& KeyFieldIndexes,
                                     TKLReportQueryProcessor& Processor, bool CaseSensitive) const {
    for (int I = 0; I < Count(); ++I)
        if (Matches(*FItems[size_t(I)], KeyFieldIndexes, Processor, CaseSensitive)) return I;
    return -1;
}

// Files the row under a single key, with one part per key field. The widening to neighbouring
// buckets is left to the lookup, so a row is stored once.
void TKLCrossTabRowList::IndexRow(int Index) {
    const TKLCrossTabRowInfo& Row = *FItems[size_t(Index)];
    std::string Key;
    try {
        for (size_t K = 0; K < Row.KeyFieldValues.size(); ++K) {
            const Variant& V = Row.KeyFieldValues[K];
            if (VarIsNull(V)) {
                AppendPart(Key, 'N', "");
                continue;
            }
            if (!IsIndexable(FKeyTypes[K])) {
                FIndexUsable = false;
                return;
            }
            const auto Parts = ValueParts(FKeyTypes[K], V, FIndexCaseSensitive, false);
            // A value without candidates, such as NaN, gets the tag '?'. Lookups never build that
            // tag, so the row is not found through the index, just as it equals nothing.
            AppendPart(Key, Parts.empty() ? '?' : Parts[0].first, Parts.empty() ? "" : Parts[0].second);
        }
    } catch (const Exception&) {
        FIndexUsable = false;  // a value that does not convert as its type says: search row by row
        return;
    }
    // Rows may share a key, because near values fall into one bucket; the list then holds them in
    // ascending order.
    FIndex[Key].push_back(Index);
}

// Text keys depend on the case flag, so a change of flag needs a full rebuild. If IndexRow gives
// up midway the index stays partial, which does no harm because FIndexUsable is then false and it
// is not read.
void TKLCrossTabRowList::RebuildIndex(bool CaseSensitive) {
    FIndex.clear();
    FIndexCaseSensitive = CaseSensitive;
    FIndexValid = true;
    for (int I = 0; I < Count() && FIndexUsable; ++I) IndexRow(I);
}

// Builds the keys under which an equal row could be filed, looks them up and confirms the hits
// with Matches. Whatever the keys cannot express goes to LinearSearch, so both ways give the same
// row.
int TKLCrossTabRowList::GetIndexOfRecord(const TKLReportIntegerArray& KeyFieldIndexes,
                                         TKLReportQueryProcessor& Processor, bool CaseSensitive) {
    if (FItems.empty()) return -1;
    if (KeyFieldIndexes.empty()) return 0;
    // Must come before the next test, since rebuilding can itself clear FIndexUsable.
    if (FIndexUsable && (!FIndexValid || FIndexCaseSensitive != CaseSensitive)) RebuildIndex(CaseSensitive);
    if (!FIndexUsable || KeyFieldIndexes.size() != FKeyTypes.size())
        return LinearSearch(KeyFieldIndexes, Processor, CaseSensitive);
    // The record's candidate keys: every combination of its fields' candidate parts.
    std::vector<std::string> Keys{std::string()};
    try {
        for (size_t K = 0; K < KeyFieldIndexes.size(); ++K) {
            TKLFieldHandle Field = Processor.GetField(KeyFieldIndexes[K]);
            const TKLReportFieldType Type = Processor.GetFieldType(Field);
            const bool Empty = Processor.IsFieldEmpty(Field);
            const bool Known = FKeyTypes[K] != klrftUnknown;
            // Rows with a value of another type compare by rules the keys do not follow.
            if (IsIndexable(Type) && Known && Type != FKeyTypes[K])
                return LinearSearch(KeyFieldIndexes, Processor, CaseSensitive);
            if (!Empty && !IsIndexable(Type)) return LinearSearch(KeyFieldIndexes, Processor, CaseSensitive);
            std::vector<std::pair<char, std::string>> Parts;
            // An empty float field whose key type is known ends up with four parts: the Null part
            // here and the three buckets added below.
            if (Empty) Parts.emplace_back('N', "");
            // An empty field also equals a row whose value is what its reader gives for it.
            if (IsIndexable(Type) && (!Empty || Known)) {
                auto Typed = ValueParts(Type, Processor.GetAsVariant(Field, false), CaseSensitive, true);
                Parts.insert(Parts.end(), Typed.begin(), Typed.end());
            }
            // Only a value that equals nothing, such as NaN, gets here without parts, so no row
            // can match and the other fields need not be read.
            if (Parts.empty()) return -1;
            // Checked before the keys are multiplied out, so the list never grows past the bound.
            if (Keys.size() * Parts.size() > MaxProbes)
                return LinearSearch(KeyFieldIndexes, Processor, CaseSensitive);
            std::vector<std::string> Next;
            // Extends the keys so far by each part of this field: 3 keys and 3 parts give 9.
            for (const std::string& Prefix : Keys)
                for (const auto& [Tag, Payload] : Parts) {
                    std::string Key = Prefix;
                    AppendPart(Key, Tag, Payload);
                    Next.push_back(std::move(Key));
                }
            Keys = std::move(Next);
        }
    } catch (const Exception&) {
        return LinearSearch(KeyFieldIndexes, Processor, CaseSensitive);
    }
    // The keys come in no useful order, so the lowest matching row over all of them is kept.
    int Best = -1;
    for (const std::string& Key : Keys) {
        auto It = FIndex.find(Key);
        if (It == FIndex.end()) continue;
        for (int Index : It->second) {
            // The list is ascending, so nothing further in it can improve on Best. With Best at 5
            // and a list of 2 and 7, row 2 is tested and 7 ends the loop.
            if (Best >= 0 && Index >= Best) break;
            // Sharing a bucket is not yet equality: buckets are 1e-6 wide while floats count as
            // equal within 1e-8.
            if (Matches(*FItems[size_t(Index)], KeyFieldIndexes, Processor, CaseSensitive)) {
                Best = Index;
                break;
            }
        }
    }
    return Best;
}

// ---------------------------------------------------------------------------------------------------
// Column lists

std::unique_ptr<TKLCrossTabColumn> TKLCrossTabColumns::SetItem(int Index,
                                                               std::unique_ptr<TKLCrossTabColumn> Value) {
    std::swap(FItems.at(size_t(Index)), Value);
    return Value;
}

// The nodes live on the heap, so the returned reference and pointers to other nodes stay valid
// when the vector moves its elements. Index may equal Count, which appends.
TKLCrossTabColumn& TKLCrossTabColumns::Insert(int Index, std::unique_ptr<TKLCrossTabColumn> Item) {
    return **FItems.insert(FItems.begin() + Index, std::move(Item));
}

// A node that shares the deleted one through ChildrenSource would be left with a dangling pointer,
// so it must not be used afterwards.
void TKLCrossTabColumns::Delete(int Index) {
    FItems.erase(FItems.begin() + Index);
}

void TKLCrossTabColumns::Exchange(int A, int B) {
    std::swap(FItems.at(size_t(A)), FItems.at(size_t(B)));
}

// ---------------------------------------------------------------------------------------------------
// Column nodes

TKLCrossTabColumn::TKLCrossTabColumn(TKLCrossTabLevel& ALevel, TKLCrossTabColumn* AParent)
    : CrossTab(&ALevel), Parent(AParent) {}

TKLCrossTabColumn::~TKLCrossTabColumn() = default;

// A sharing node passes the request on and never gets a list of its own, so a change made through
// it shows in all nodes with the same source.
TKLCrossTabColumns& TKLCrossTabColumn::GetChildren() {
    if (ChildrenSource) return ChildrenSource->GetChildren();
    if (!FChildren) FChildren = std::make_unique<TKLCrossTabColumns>();
    return *FChildren;
}

bool TKLCrossTabColumn::HasChildren() const {
    const TKLCrossTabColumn& Source = GetChildrenSource();
    return Source.FChildren && Source.FChildren->Count() > 0;
}

// Counts nodes, not values: a last-level node with five values still counts 1. Three children
// sharing a source that has two childless children give 6.
int TKLCrossTabColumn::GetFinalDescendantCount() const {
    if (!HasChildren()) return 1;
    const TKLCrossTabColumns& Children = *GetChildrenSource().FChildren;
    int Result = 0;
    for (int I = 0; I < Children.Count(); ++I) Result += Children.GetItem(I)->GetFinalDescendantCount();
    return Result;
}

// For the sorted types the values must already be in value order, the caption sorts included.
// Values are therefore collected first and SortByCaptions runs afterwards; a search after that
// would go wrong.
int TKLCrossTabColumn::GetValueInsertionIndex(TKLReportFieldType FieldType, const Variant& V,
                                              TKLReportSortType SortType, bool CaseSensitive,
                                              bool ForInsertionOnly, bool& Insertion) const {
    Insertion = true;
    const int N = int(FieldValues.size());
    if (N == 0) return 0;
    if (SortType > klrstCaptionsDescending) return -1;
    auto Compare = [&](const Variant& A, const Variant& B) {
        return TKLReportQueryProcessor::CompareVariants(FieldType, A, B, CaseSensitive);
    };
    int Found = -1, Result = N;
    if (SortType == klrstNoSort) {
        for (int J = 0; J < N && Found < 0; ++J)
            if (TKLReportQueryProcessor::AreEqualVariants(FieldType, V, FieldValues[size_t(J)],
                                                          CaseSensitive))
                Found = J;
    } else {
        // Values kept ascending, or descending: Sign turns the comparisons round for the latter.
        const int Sign = SortType == klrstDescending || SortType == klrstCaptionsDescending ? -1 : 1;
        int Lo = 0, Hi = N - 1;
        // Narrows to two neighbours, which are tested below. For 25 in 10, 20, 30, 40, Lo moves to
        // 1 and Hi to 2, and the result is 2. With a single value Lo and Hi are both 0.
        while (Hi - Lo >= 2) {
            const int Mid = (Lo + Hi) / 2;
            if (Sign * Compare(FieldValues[size_t(Mid)], V) <= 0)
                Lo = Mid;
            else
                Hi = Mid;
        }
        const int C1 = Sign * Compare(V, FieldValues[size_t(Lo)]);
        const int C2 = Sign * Compare(V, FieldValues[size_t(Hi)]);
        if (C1 == 0)
            Found = Lo;
        else if (C2 == 0)
            Found = Hi;
        else if (C1 < 0)
            Result = Lo;
        else if (C2 < 0)
            Result = Hi;
        else
            Result = Hi + 1;
    }
    if (Found < 0) return Result;
    // Insertion is still true here, so callers must test for a negative result before they look at
    // it.
    if (ForInsertionOnly) return -1;
    Insertion = false;
    return Found;
}

// Pass the same InsertCaption for all values of a node; otherwise the captions no longer run
// parallel and Index may lie past their end.
void TKLCrossTabColumn::InsertValue(int Index, const Variant& V, bool InsertCaption) {
    FieldValues.insert(FieldValues.begin() + Index, V);
    if (InsertCaption) FieldCaptions.insert(FieldCaptions.begin() + Index, UnicodeString());
}

// The size test covers nodes without captions. The value's child is not touched, so the caller has
// to delete it as well.
void TKLCrossTabColumn::DeleteValue(int Index) {
    FieldValues.erase(FieldValues.begin() + Index);
    if (Index < int(FieldCaptions.size())) FieldCaptions.erase(FieldCaptions.begin() + Index);
}

void TKLCrossTabColumn::SortByCaptions(bool SortChildren) {
    if (FieldCaptions.empty()) return;
    DoSortByCaptions(SortChildren, 0, int(FieldValues.size()) - 1);
}

// Quicksort on the range L to R, both inclusive. C, A, B with pivot A becomes A, C, B in the first
// pass, and the call for the last two puts B before C.
void TKLCrossTabColumn::DoSortByCaptions(bool SortChildren, int L, int R) {
    // A copy, because the swaps below can move the pivot's element.
    const UnicodeString Pivot = FieldCaptions[size_t((L + R) / 2)];
    int I = L, J = R;
    do {
        while (CompareColumnCaptions(FieldCaptions[size_t(I)], Pivot) < 0) ++I;
        while (CompareColumnCaptions(FieldCaptions[size_t(J)], Pivot) > 0) --J;
        if (I <= J) {
            std::swap(FieldCaptions[size_t(I)], FieldCaptions[size_t(J)]);
            std::swap(FieldValues[size_t(I)], FieldValues[size_t(J)]);
            if (SortChildren && I != J) {
                TKLCrossTabColumns& Children = GetChildren();
                if (J < Children.Count()) Children.Exchange(I, J);
            }
            ++I;
            --J;
        }
    } while (I <= J);
    if (J > L) DoSortByCaptions(SortChildren, L, J);
    if (I < R) DoSortByCaptions(SortChildren, I, R);
}

// Descending order comes from reversing the sign here, so the sort itself knows only one
// direction.
int TKLCrossTabColumn::CompareColumnCaptions(const UnicodeString& A, const UnicodeString& B) const {
    const int R = CrossTab->CaseSensitive ? CompareStr(A, B) : AnsiCompareText(A, B);
    return CrossTab->SortType == klrstCaptionsDescending ? -R : R;
}

// PathParent is set while the columns are inserted; before that, as when a cascade query runs for
// the node, the answer is Parent.
IKLReportCrossTabColumn* TKLCrossTabColumn::GetParentColumn() const {
    return PathParent ? PathParent : Parent;
}

UnicodeString TKLCrossTabColumn::GetLevelFieldName() const {
    return CrossTab->FieldName;
}

UnicodeString TKLCrossTabColumn::GetLevelCaptionFieldName() const {
    return CrossTab->CaptionFieldName;
}

// ---------------------------------------------------------------------------------------------------
// Value matrix

void TKLCrossTabValues::AllocateValuesArray(int RecordCount) {
    // FieldNames must be filled before this call, as it sets the number of arrays. Earlier values
    // are discarded, and a negative count gives empty arrays.
    FieldValues.assign(FieldNames.size(), TKLReportVariantArray(size_t(std::max(RecordCount, 0))));
}

// RecNo is not checked and must lie below the count given to AllocateValuesArray.
void TKLCrossTabValues::FillRecord(TKLReportQueryProcessor& Processor, int RecNo) {
    for (size_t I = 0; I < FieldIndexes.size() && I < FieldValues.size(); ++I)
        FieldValues[I][size_t(RecNo)] = Processor.GetAsVariant(Processor.GetField(FieldIndexes[I]), true);
}

// Both ranges include their ends. With RowIndex at -1 and no rows, R2 becomes -1, which lies below
// R1 and so describes an empty range.
void TKLCrossTabValues::GetRange(int& R1, int& R2, int& C1, int& C2) {
    if (RowIndex < 0) {
        R1 = 0;
        R2 = (Rows ? Rows->Count() : 0) - 1;
    } else {
        R1 = R2 = RowIndex;
    }
    C1 = RangeStart;
    C2 = RangeEnd;
}

// Reads through Rows without a test, so it may be called only once IsReady answers true.
const TKLReportIntegerArray& TKLCrossTabValues::GetIndexes(int R) {
    return Rows->GetItem(R).CrossTabRecordMap;
}

const TKLReportVariantArray& TKLCrossTabValues::GetValues(int ValueID) {
    return FieldValues.at(size_t(ValueID));
}

TKLReportFieldType TKLCrossTabValues::GetFieldType(int ValueID) {
    return FieldTypes.at(size_t(ValueID));
}

// The -1 for an unknown name must be caught by the caller: passed on to GetValues or GetFieldType
// it turns into a huge index and throws.
int TKLCrossTabValues::GetValueID(const UnicodeString& ValueName) {
    for (size_t I = 0; I < FieldNames.size(); ++I)
        if (AnsiCompareText(FieldNames[I], ValueName) == 0) return int(I);
    return -1;
}
