/*
 * Serves a buffered cursor over typed records, the fields that read its current record, and the
 * links that carry its movements to listeners. Opening lets a descendant fill the definitions and
 * records, then builds a tree of fields in which each field knows the index of its cell. A field
 * reads by asking its dataset for that cell at the current position and converting the value.
 * Position changes go through MoveTo, which raises a record version, closes nested datasets and
 * notifies the data sources. A source passes the change to its detail datasets before it runs its
 * own handler.
 */
#include "db/KLDataSet.h"

#include <algorithm>
#include <utility>

#include "rtl/DateFormat.h"
#include "rtl/KLStrings.h"

// ---------------------------------------------------------------------------------------------------------
// Field type kinds

bool IsBlobFieldType(TFieldType Type) {
    // The memo kinds count as blobs too, so code that treats text differently has to test
    // IsMemoFieldType first, as MakeField does.
    switch (Type) {
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob:
        case ftOraClob:
        case ftWideMemo:
        case ftStream:
            return true;
        default:
            return false;
    }
}

bool IsMemoFieldType(TFieldType Type) {
    return Type == ftMemo || Type == ftWideMemo || Type == ftFmtMemo || Type == ftOraClob;
}

bool IsObjectFieldType(TFieldType Type) {
    return Type == ftADT || Type == ftArray || Type == ftDataSet || Type == ftReference;
}

bool IsIntegerFieldType(TFieldType Type) {
    switch (Type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
        case ftLongWord:
        case ftShortint:
        case ftByte:
            return true;
        default:
            return false;
    }
}

bool IsFloatFieldType(TFieldType Type) {
    switch (Type) {
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftExtended:
        case ftSingle:
            return true;
        default:
            return false;
    }
}

bool IsStringFieldType(TFieldType Type) {
    return Type == ftString || Type == ftFixedChar || Type == ftWideString || Type == ftFixedWideChar ||
           Type == ftGuid;
}

bool IsDateTimeFieldType(TFieldType Type) {
    switch (Type) {
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
        case ftOraTimeStamp:
        case ftTimeStampOffset:
            return true;
        default:
            return false;
    }
}

KL_IMPLEMENT_CLASS(TFieldOptions, TPersistent) {
    // The defaults given here equal the member initialisers in the class; a change to one needs
    // the same change in the other.
    P.Prop("AutoCreateMode", &TFieldOptions::AutoCreateMode)
        .Default(acExclusive)
        .Names({"acExclusive", "acCombineComputed", "acCombineAlways"});
    P.Prop("PositionMode", &TFieldOptions::PositionMode)
        .Default(poLast)
        .Names({"poLast", "poFirst", "poFieldNo"});
    P.Prop("UpdatePersistent", &TFieldOptions::UpdatePersistent).Default(false);
}

void TFieldOptions::Assign(const TPersistent& Source) {
    // A source of an unrelated class falls through to the inherited Assign, and none of the three
    // settings is touched.
    if (const auto* Other = dynamic_cast<const TFieldOptions*>(&Source)) {
        AutoCreateMode = Other->AutoCreateMode;
        PositionMode = Other->PositionMode;
        UpdatePersistent = Other->UpdatePersistent;
        return;
    }
    TPersistent::Assign(Source);
}

std::vector<UnicodeString> SplitFieldNames(const UnicodeString& Names) {
    std::vector<UnicodeString> Result;
    size_t Start = 0;
    // The bound includes size() so that the text after the last separator is still taken. For "Id;
    // Name" (8 units) the first pass takes 0..2 and sets Start to 3, the second takes " Name" and
    // trims it, and Start becomes 9, which ends the loop. An empty list makes one pass and adds
    // nothing.
    while (Start <= Names.size()) {
        size_t End = Names.find(u';', Start);
        if (End == UnicodeString::npos) End = Names.size();
        UnicodeString Name = Trim(Names.substr(Start, End - Start));
        if (!Name.empty()) Result.push_back(Name);
        Start = End + 1;
    }
    return Result;
}

namespace {

[[noreturn]] void RaiseDatabaseError(const UnicodeString& Text) {
    throw EDatabaseError(Text);
}

// Tells whether the parts of a field take cells of their own in the same record. ftDataSet is left
// out although it may have ChildDefs: those describe the nested dataset's records, not this one's.
bool HasCellChildren(const TFieldDef& Def) {
    return Def.DataType == ftADT || Def.DataType == ftArray;
}

// Declared ahead because SameDef and SameDefs call each other to walk structured fields to any
// depth.
bool SameDefs(const TFieldDefs& Defs, const TFields& Fields);

bool SameDef(const TFieldDef& Def, const TField& Field) {
    // Names are compared exactly here, unlike in the lookups, so a definition that differs only in
    // letter case makes the fields be built anew.
    if (Def.Name != Field.FieldName() || Def.DataType != Field.DataType() || Def.Size != Field.Size())
        return false;
    if (!HasCellChildren(Def)) return true;
    // The cast holds because the types were found equal above and MakeField makes a TObjectField
    // for both ftADT and ftArray.
    return SameDefs(Def.ChildDefs, static_cast<const TObjectField&>(Field).Fields());
}

bool SameDefs(const TFieldDefs& Defs, const TFields& Fields) {
    if (static_cast<int>(Defs.size()) != Fields.Count()) return false;
    for (int I = 0; I < Fields.Count(); ++I)
        if (!SameDef(Defs[I], Fields[I])) return false;
    return true;
}

std::unique_ptr<TField> MakeField(TDataSet* DataSet, const TFieldDef& Def) {
    switch (Def.DataType) {
        case ftGraphic:
            return std::make_unique<TGraphicField>(DataSet, Def);
        case ftDataSet:
            return std::make_unique<TDataSetField>(DataSet, Def);
        case ftADT:
        case ftArray:
        case ftReference:
            return std::make_unique<TObjectField>(DataSet, Def);
        default:
            // Memos must be tested before blobs: IsBlobFieldType is true for them as well, and the
            // other order would make them plain TBlobField objects that give their text as one
            // unit per byte.
            if (IsMemoFieldType(Def.DataType)) return std::make_unique<TMemoField>(DataSet, Def);
            if (IsBlobFieldType(Def.DataType)) return std::make_unique<TBlobField>(DataSet, Def);
            return std::make_unique<TField>(DataSet, Def);
    }
}

// Widens each byte without decoding it, so byte 0xE9 becomes U+00E9 and the result has as many
// code units as there were bytes.
UnicodeString BytesAsCodeUnits(const TBytes& Bytes) {
    UnicodeString Result;
    Result.reserve(Bytes.size());
    for (uint8_t B : Bytes) Result += static_cast<char16_t>(B);
    return Result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TFields

TField& TFields::operator[](int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(u"List index out of bounds (" + KLIntToStrW(Index) + u")");
    return *FItems[Index];
}

namespace {

// An empty string passes, as there is no character to fail the test.
bool IsPrintableAscii(const UnicodeString& S) {
    return std::all_of(S.begin(), S.end(), [](char16_t C) { return C >= 0x20 && C < 0x7F; });
}

char16_t AsciiLower(char16_t C) {
    return C >= u'A' && C <= u'Z' ? char16_t(C + (u'a' - u'A')) : C;
}

// Between names of printable ASCII the collator ignoring case finds equal exactly those that differ
// only in the case of letters; that is told without it.
bool SameAsciiName(const UnicodeString& A, const UnicodeString& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char16_t X, char16_t Y) {
               return AsciiLower(X) == AsciiLower(Y);
           });
}

}  // namespace

bool SameFieldName(const UnicodeString& A, const UnicodeString& B) {
    // One name outside printable ASCII is enough to send the pair to the collator, since the plain
    // comparison folds only A to Z.
    return IsPrintableAscii(A) && IsPrintableAscii(B) ? SameAsciiName(A, B) : AnsiSameText(A, B);
}

TField* TFields::FindField(const UnicodeString& Name) const {
    // Tested once for the whole search; the fields carry the same answer in FPlainName from their
    // construction. If several fields match, the first in list order is returned.
    const bool Plain = IsPrintableAscii(Name);
    for (const auto& Field : FItems)
        if (Plain && Field->FPlainName ? SameAsciiName(Field->FieldName(), Name)
                                       : AnsiSameText(Field->FieldName(), Name))
            return Field.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// TField and its kinds

TField::TField(TDataSet* DataSet, const TFieldDef& Def)
    : FDataSet(DataSet),
      FFieldName(Def.Name),
      FPlainName(IsPrintableAscii(Def.Name)),
      FDataType(Def.DataType),
      FSize(Def.Size) {}

TField::~TField() = default;

UnicodeString TField::FullName() const {
    // Climbs through the parents up to the top-level field, so a part two levels down reads as
    // "A.B.C".
    return FParentField ? FParentField->FullName() + u"." + FFieldName : FFieldName;
}

TKLDataCell TField::CurrentCell() const {
    // A closed dataset raises here, whereas an open one without a current record yields an empty
    // cell, which the readers treat as null.
    FDataSet->CheckActive();
    return FDataSet->CurrentCellOf(*this);
}

bool TField::IsNull() const {
    return CurrentCell().IsNull();
}

void TField::RaiseConvertError(const UnicodeString& Kind) const {
    throw EConvertError(u"The value of field '" + FFieldName + u"' cannot be read as " + Kind);
}

Variant TField::AsVariant() const {
    return CurrentCell().Value();
}

UnicodeString TField::AsString() const {
    const TKLDataCell Cell = CurrentCell();
    if (Cell.IsText()) return Cell.Text();  // the usual case, read without a variant
    const Variant Value = Cell.Value();
    if (VarIsClear(Value) || VarIsNull(Value)) return UnicodeString();
    try {
        // A date variant is formatted by the field's type, so that an ftDate field shows no time
        // and an ftTime field no date; other date kinds go through the general conversion.
        if (Value.VarType() == varDate) {
            if (FDataType == ftDate) return DateToStr(Value.AsDateRaw());
            if (FDataType == ftTime) return TimeToStr(Value.AsDateRaw());
        }
        return VarToUStr(Value);
    } catch (const EVariantError&) {
        RaiseConvertError(u"text");
    }
}

// Reads the value through one of the variant's conversions; a null value reads as Zero.
template <class T, class Conv>
T TField::ReadAs(T Zero, const char16_t* Kind, Conv Convert) const {
    // AsVariant is virtual, so the numeric, date and Boolean readers of a memo or blob field start
    // from the value its own class gives.
    const Variant Value = AsVariant();
    if (VarIsClear(Value) || VarIsNull(Value)) return Zero;
    try {
        // Both conversion failures end in the same EConvertError below, which names the field and
        // the wanted kind; other exceptions pass through unchanged.
        return Convert(Value);
    } catch (const EVariantError&) {
    } catch (const EConvertError&) {
    }
    RaiseConvertError(Kind);
}

int32_t TField::AsInteger() const {
    return ReadAs<int32_t>(0, u"an integer", [](const Variant& V) { return V.ToInt32(); });
}

int64_t TField::AsLargeInt() const {
    return ReadAs<int64_t>(0, u"an integer", [](const Variant& V) { return V.ToInt64(); });
}

double TField::AsFloat() const {
    return ReadAs<double>(0.0, u"a number", [](const Variant& V) { return V.ToDouble(); });
}

TDateTime TField::AsDateTime() const {
    return ReadAs<TDateTime>(0.0, u"a date", [](const Variant& V) { return V.ToDateTime(); });
}

bool TField::AsBoolean() const {
    return ReadAs<bool>(false, u"a Boolean", [](const Variant& V) { return V.ToBoolean(); });
}

Variant TBlobField::AsVariant() const {
    if (IsNull()) return Null();
    return BytesAsCodeUnits(AsBytes());
}

UnicodeString TBlobField::AsString() const {
    if (IsNull()) return UnicodeString();
    // The bytes need a named local, because the string_view below only points into them and must
    // not outlive them.
    const TBytes Bytes = AsBytes();
    return UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

TBytes TBlobField::AsBytes() const {
    const TKLDataCell Cell = CurrentCell();
    if (Cell.IsNull()) return TBytes();
    // Non-memo blobs hand out the cell's bytes as they are; memos are held as text and have to be
    // encoded first.
    if (!IsMemoFieldType(DataType())) return Cell.Bytes();
    const Variant Value = Cell.Value();
    const UnicodeString Text = VarIsStr(Value) ? Value.AsStringRaw() : VarToUStr(Value);
    if (DataType() == ftWideMemo) {
        TBytes Result;
        Result.reserve(Text.size() * 2);
        for (char16_t C : Text) {
            // Low byte first, whatever the byte order of the machine: U+20AC is written as AC 20.
            // Surrogate pairs need no special care, as each code unit is written separately.
            Result.push_back(static_cast<uint8_t>(C & 0xFF));
            Result.push_back(static_cast<uint8_t>(C >> 8));
        }
        return Result;
    }
    const std::string Utf8 = UnicodeToUTF8(Text);
    return TBytes(Utf8.begin(), Utf8.end());
}

void TBlobField::SaveToStream(TStream& Stream) const {
    const TBytes Bytes = AsBytes();
    // Null and empty content look alike here: both write nothing to the stream.
    if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

Variant TMemoField::AsVariant() const {
    const TKLDataCell Cell = CurrentCell();
    if (Cell.IsNull()) return Null();
    Variant Value = Cell.Value();
    return VarIsStr(Value) ? Value : Variant(VarToUStr(Value));
}

UnicodeString TMemoField::AsString() const {
    if (const TKLDataCell Cell = CurrentCell(); Cell.IsText()) return Cell.Text();
    const Variant Value = AsVariant();
    // AsStringRaw can be used without a type test because TMemoField::AsVariant returns either
    // Null or a string.
    return VarIsNull(Value) ? UnicodeString() : Value.AsStringRaw();
}

Variant TObjectField::AsVariant() const {
    // A structured field has no single value, so a non-null one gives the same fixed label as
    // AsString; the data is read through its parts or its nested dataset.
    return IsNull() ? Null() : Variant(AsString());
}

UnicodeString TObjectField::AsString() const {
    switch (DataType()) {
        case ftADT:
            return u"(ADT)";
        case ftArray:
            return u"(Array)";
        case ftDataSet:
            return u"(DataSet)";
        default:
            return u"(Reference)";
    }
}

// Defined here, where TDataSet is a complete type: the header only declares it ahead of this
// class, and unique_ptr needs the full type to delete FNested.
TDataSetField::~TDataSetField() = default;

TDataSet* TDataSetField::NestedDataSet() {
    TDataSet* Holder = DataSet();
    if (!FNested) {
        FNested = Holder->CreateNestedDataSet(*this);
        // Record versions start at 1 and only grow, so 0 matches none of them and forces the first
        // binding below.
        FBoundTo = 0;
        if (!FNested) return nullptr;
    }
    // The nested dataset is rebound only when the holder's record version has moved on; repeated
    // calls on one record return it as it is.
    if (FBoundTo != Holder->FRecordVersion) {
        FNested->Close();
        Holder->BindNestedDataSet(*this, *FNested);
        if (Holder->Active()) FNested->Open();
        // Set last, so that if binding or opening raises, the next call tries again instead of
        // returning a half-prepared dataset.
        FBoundTo = Holder->FRecordVersion;
    }
    return FNested.get();
}

// ---------------------------------------------------------------------------------------------------------
// TDataSet

KL_IMPLEMENT_CLASS(TDataSet, TComponent) {}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
    // Both directions are cut: the master source forgets this dataset as a detail, and sources
    // showing it lose their pointer, so neither side keeps a dangling one.
    SetMasterLink(nullptr);
    for (TDataSource* Source : FDataSources) Source->FDataSet = nullptr;
}

void TDataSet::SetMasterLink(TDataSource* Source) {
    // Setting the same source again must change nothing; the early return also keeps this dataset
    // from being listed twice in FDetails.
    if (Source == FMasterLink) return;
    if (FMasterLink) {
        auto& Details = FMasterLink->FDetails;
        Details.erase(std::remove(Details.begin(), Details.end(), this), Details.end());
    }
    FMasterLink = Source;
    if (FMasterLink) FMasterLink->FDetails.push_back(this);
}

TKLDataCell TDataSet::CurrentCellOf(const TField& Field) const {
    // The owner test matters because FCellIndex has a meaning only in the records of the field's
    // own dataset.
    if (!Active() || FCurrent < 0 || Field.FDataSet != this) return TKLDataCell();
    return FRecords.At(FCurrent, Field.FCellIndex);
}

void TDataSet::CheckActive() const {
    if (!Active()) RaiseDatabaseError(u"Cannot perform this operation on a closed dataset");
}

int TDataSet::CellCount(const TFieldDefs& Defs) {
    int Count = 0;
    // A structured field takes one cell for itself plus those of its parts. A plain field, an
    // ftADT with two plain parts and an ftDataSet give 1 + 3 + 1 = 5. BuildFields must number
    // cells by the same rule.
    for (const TFieldDef& Def : Defs) Count += 1 + (HasCellChildren(Def) ? CellCount(Def.ChildDefs) : 0);
    return Count;
}

void TDataSet::BuildFields() {
    // Unchanged definitions keep the field objects, and with them their display labels and
    // pointers held by callers. Otherwise the clear below destroys them all and earlier pointers
    // become invalid.
    if (SameDefs(FFieldDefs, FFields)) return;
    FFields.FItems.clear();
    int Cell = 0;
    std::function<void(TFields&, const TFieldDefs&, TObjectField*)> Build =
        [&](TFields& List, const TFieldDefs& Defs, TObjectField* Parent) {
            for (const TFieldDef& Def : Defs) {
                auto Field = MakeField(this, Def);
                Field->FParentField = Parent;
                Field->FIndex = List.Count();
                // The number is taken before descending, so a parent comes before its parts: Id,
                // Address(City, Zip), Note get cells 0, 1, 2, 3, 4. InternalOpen has to store its
                // records in this order.
                Field->FCellIndex = Cell++;
                // The raw pointer is taken before the move, which leaves Field empty; the object
                // itself stays at the same address.
                TField* Made = Field.get();
                List.FItems.push_back(std::move(Field));
                if (HasCellChildren(Def)) {
                    auto* Object = static_cast<TObjectField*>(Made);
                    Build(Object->FFields, Def.ChildDefs, Object);
                }
            }
        };
    Build(FFields, FFieldDefs, nullptr);
}

void TDataSet::SetActive(bool Value) {
    if (Value == Active()) return;
    if (Value) {
        if (BeforeOpen) BeforeOpen(*this);
        try {
            // InternalOpen starts from empty definitions and records, so it can append without
            // meeting remains of the previous open.
            FFieldDefs.clear();
            FRecords = TKLDataRecords();
            InternalOpen();
            BuildFields();
            FitRecords();
        } catch (...) {
            FRecords = TKLDataRecords();
            try {
                // A second failure during clean-up is swallowed so that the caller gets the
                // exception that made the opening fail. FState has not been changed yet, so the
                // dataset still counts as closed.
                InternalClose();
            } catch (...) {
            }
            throw;
        }
        // The state is set before MoveTo, because the listeners it notifies may read fields, and
        // that raises on a closed dataset.
        FState = dsBrowse;
        ++FOpenVersion;
        // Forced, since opening an empty dataset leaves the index at -1 and would otherwise notify
        // nobody.
        MoveTo(FRecords.Empty() ? -1 : 0, true, FRecords.Empty(), true);
        if (AfterOpen) AfterOpen(*this);
    } else {
        if (BeforeClose) BeforeClose(*this);
        InternalClose();
        FRecords = TKLDataRecords();
        // Set before MoveTo so that listeners already see a closed dataset. The definitions and
        // fields are kept, which lets the next open reuse them.
        FState = dsInactive;
        MoveTo(-1, true, true, true);
        if (AfterClose) AfterClose(*this);
    }
}

void TDataSet::FitRecords() {
    FRecords.SetCellCount(CellCount(FFieldDefs));
}

void TDataSet::RefreshRecords(TKLDataRecords NewRecords) {
    CheckActive();
    FRecords = std::move(NewRecords);
    FitRecords();
    // Bookmarks hold plain record indexes, which mean nothing in the new records, so raising the
    // version makes the old ones invalid although the dataset stayed open.
    ++FOpenVersion;
    MoveTo(FRecords.Empty() ? -1 : 0, true, FRecords.Empty(), true);
}

void TDataSet::MoveTo(int Index, bool AtBof, bool AtEof, bool Force) {
    // A move that alters only the flags is silent: Next on the last record sets FEof but keeps the
    // index, so neither nested datasets nor data sources are disturbed.
    const bool Changed = Force || Index != FCurrent;
    FCurrent = Index;
    FBof = AtBof;
    FEof = AtEof;
    if (Changed) RecordChanged();
}

void TDataSet::RecordChanged() {
    // Raised before anything is told, so a listener that asks for a nested dataset gets it bound
    // to the new record. Nested datasets are closed even while controls are disabled; only the
    // notification waits.
    ++FRecordVersion;
    for (const auto& Field : FFields.FItems) {
        if (Field->DataType() != ftDataSet) continue;  // only dataset fields hold a nested dataset
        if (auto* Nested = dynamic_cast<TDataSetField*>(Field.get()); Nested && Nested->FNested)
            Nested->FNested->Close();
    }
    NotifyDataSources();
}

void TDataSet::First() {
    CheckActive();
    if (BeforeScroll) BeforeScroll(*this);
    MoveTo(FRecords.Empty() ? -1 : 0, true, FRecords.Empty());
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Last() {
    CheckActive();
    if (BeforeScroll) BeforeScroll(*this);
    // With no records Count() - 1 is -1, the index that stands for no current record, and both
    // flags become true.
    MoveTo(FRecords.Count() - 1, FRecords.Empty(), true);
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Next() {
    Move(1);
}
void TDataSet::Prior() {
    Move(-1);
}
int TDataSet::MoveBy(int Distance) {
    return Move(Distance);
}

int TDataSet::Move(int Distance) {
    CheckActive();
    // Distance 0, or a move further past an end already reached, runs no scroll events.
    if (Distance == 0 || (Distance > 0 && FEof) || (Distance < 0 && FBof)) return 0;
    if (BeforeScroll) BeforeScroll(*this);
    const int64_t Count = FRecords.Count();
    // Computed in 64 bits so that a very large Distance cannot overflow. With 5 records and
    // FCurrent 3, a Distance of 4 gives Wanted 7, Target 4 and Moved 1, and Eof is set because 7
    // >= 5. Landing exactly on the last record leaves Eof false, so a loop that runs until Eof
    // still visits that record.
    const int64_t Wanted = static_cast<int64_t>(FCurrent) + Distance;
    const int64_t Target = std::clamp<int64_t>(Wanted, 0, std::max<int64_t>(Count - 1, 0));
    const int Moved = static_cast<int>(Target - FCurrent);
    if (Count == 0)
        MoveTo(-1, true, true);
    else
        MoveTo(static_cast<int>(Target), Wanted < 0, Wanted >= Count);
    if (AfterScroll) AfterScroll(*this);
    return Moved;
}

bool TDataSet::IsEmpty() const {
    return !Active() || FRecords.Empty();
}

int TDataSet::RecordCount() const {
    CheckActive();
    return FRecords.Count();
}

int TDataSet::RecNo() const {
    return Active() && FCurrent >= 0 ? FCurrent + 1 : 0;
}

void TDataSet::SetRecNo(int Value) {
    CheckActive();
    if (Value < 1 || Value > FRecords.Count())
        RaiseDatabaseError(u"Record number " + KLIntToStrW(Value) + u" is out of range");
    // The range check has ruled out an empty dataset, so RecNo is at least 1 here. Going from
    // record 2 to 7 is a move by 5; asking for the current record moves by 0 and runs no events.
    MoveBy(Value - RecNo());
}

TBookmark TDataSet::GetBookmark() const {
    if (!Active() || FCurrent < 0) return TBookmark();
    return TBookmark{FOpenVersion, FCurrent};
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    // FOpenVersion is at least 1 once a dataset has opened, so a default bookmark with version 0
    // never passes.
    return Active() && Bookmark.OpenVersion == FOpenVersion && Bookmark.Record >= 0 &&
           Bookmark.Record < FRecords.Count();
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    if (!BookmarkValid(Bookmark)) RaiseDatabaseError(u"The bookmark is not valid for this dataset");
    if (BeforeScroll) BeforeScroll(*this);
    // Both flags are cleared even if the record is the first or last one; a later move past the
    // end sets them.
    MoveTo(Bookmark.Record, false, false);
    if (AfterScroll) AfterScroll(*this);
}

int TDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) const {
    const bool ValidA = BookmarkValid(A), ValidB = BookmarkValid(B);
    // With one invalid bookmark the result is -1 or 1, placing the invalid one first; two invalid
    // ones compare equal.
    if (!ValidA || !ValidB) return static_cast<int>(ValidA) - static_cast<int>(ValidB);
    return (A.Record > B.Record) - (A.Record < B.Record);
}

TField* TDataSet::FindField(const UnicodeString& FieldName) {
    // The whole name is tried first, so a top-level field whose own name contains a dot wins over
    // a path.
    if (TField* Field = FFields.FindField(FieldName)) return Field;
    // A part of a structured field, by its dotted path.
    const TFields* List = &FFields;
    TField* Found = nullptr;
    size_t Start = 0;
    // Takes one segment a pass: "Address.City" looks up "Address" in the top-level list, then
    // "City" among its parts, and Start becomes 13, past the size of 12.
    while (Start <= FieldName.size()) {
        size_t Dot = FieldName.find(u'.', Start);
        if (Dot == UnicodeString::npos) Dot = FieldName.size();
        // List is null when the previous segment named a field without parts, yet the path goes
        // on. A dataset field has an empty part list, so a path does not lead into nested records.
        if (!List) return nullptr;
        Found = List->FindField(FieldName.substr(Start, Dot - Start));
        if (!Found) return nullptr;
        auto* Object = dynamic_cast<TObjectField*>(Found);
        List = Object ? &Object->Fields() : nullptr;
        Start = Dot + 1;
    }
    return Found;
}

TField& TDataSet::FieldByName(const UnicodeString& FieldName) {
    TField* Field = FindField(FieldName);
    if (!Field) RaiseDatabaseError(u"Field '" + FieldName + u"' not found");
    return *Field;
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    CheckActive();
    auto* Blob = dynamic_cast<TBlobField*>(Field);
    // A null Field also ends here, because dynamic_cast of a null pointer gives null.
    if (!Blob || Blob->DataSet() != this)
        RaiseDatabaseError(u"A blob stream needs a blob field of this dataset");
    if (Mode != bmRead) RaiseDatabaseError(u"The dataset is read-only");
    return std::make_unique<TKLMemoryStream>(Blob->AsBytes());
}

std::unique_ptr<TDataSet> TDataSet::CreateNestedDataSet(TDataSetField&) {
    return nullptr;
}
void TDataSet::BindNestedDataSet(TDataSetField&, TDataSet&) {}

void TDataSet::DisableControls() {
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    // A surplus call is ignored, which keeps the counter from going negative and upsetting later
    // pairs.
    if (FDisableCount == 0) return;
    // However many moves happened while disabled, they were folded into one flag and lead to a
    // single notification.
    if (--FDisableCount == 0 && FPendingDataChange) NotifyDataSources();
}

void TDataSet::NotifyDataSources() {
    if (ControlsDisabled()) {
        FPendingDataChange = true;
        return;
    }
    // Cleared before the handlers run, so a change made by one of them while controls are disabled
    // can set it again.
    FPendingDataChange = false;
    // Iterates over a copy because handlers may link, unlink or free sources. Linked compares
    // pointers without following them, and a freed source has already left FDataSources, so it is
    // skipped before being touched.
    const std::vector<TDataSource*> Sources = FDataSources;
    auto Linked = [this](TDataSource* Source) {
        return std::find(FDataSources.begin(), FDataSources.end(), Source) != FDataSources.end();
    };
    for (TDataSource* Source : Sources) {
        if (!Linked(Source) || !Source->Enabled) continue;
        // Details are told before OnDataChange, so a consumer's handler finds them already
        // informed of the new master record. Each is looked up again before the call, since an
        // earlier one may have removed it.
        const std::vector<TDataSet*> Details = Source->FDetails;
        for (TDataSet* Detail : Details)
            if (Linked(Source) &&
                std::find(Source->FDetails.begin(), Source->FDetails.end(), Detail) != Source->FDetails.end())
                Detail->MasterChanged();
        if (Linked(Source) && Source->OnDataChange) Source->OnDataChange(*Source);
    }
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source), FDataSources.end());
}

// ---------------------------------------------------------------------------------------------------------
// TDataSource

KL_IMPLEMENT_CLASS(TDataSource, TComponent) {}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // After leaving its dataset, the source releases its followers; each SetMasterLink(nullptr)
    // erases that dataset from FDetails, which is what ends the loop.
    SetDataSet(nullptr);
    while (!FDetails.empty()) FDetails.back()->SetMasterLink(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    // The old dataset drops this source before the new one lists it, so a source is in the list of
    // at most one dataset. Linking alone raises no OnDataChange.
    if (FDataSet) FDataSet->RemoveDataSource(this);
    FDataSet = Value;
    if (FDataSet) FDataSet->FDataSources.push_back(this);
}
