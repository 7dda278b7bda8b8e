// KLReportDBDataProvider.cpp — dataset processors and the dataset data providers.
#include "KLReportDBDataProvider.h"

#include <climits>

#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"

// ---------------------------------------------------------------------------------------------------
// TKLReportDBQueryProcessor

KL_IMPLEMENT_CLASS(TKLReportDBQueryProcessor, TKLReportQueryProcessor) {}

// FDataSet is the pointer all methods work with; FOwnedDataSet repeats it only when the processor
// has to free the dataset. With ADestroyAfterUse false it stays empty and the destructor leaves
// the dataset untouched.
TKLReportDBQueryProcessor::TKLReportDBQueryProcessor(TDataSet* ADataSet, bool ADestroyAfterUse,
                                                     TKLReportRecordCountMode AUseRecordCount)
    : FDataSet(ADataSet),
      FOwnedDataSet(ADestroyAfterUse ? ADataSet : nullptr),
      FUseRecordCount(AUseRecordCount) {}

TKLReportDBQueryProcessor::~TKLReportDBQueryProcessor() {
    if (!FOwnedDataSet) return;
    // The dataset is rewound before it is freed; a failure there changes nothing.
    try {
        if (FDataSet->Active() && FDataSet->RecordCount() > 0) FDataSet->First();
    } catch (...) {
    }
}

// Opens the dataset, goes to the first record and settles FRecordCount by the record count mode.
// False means there is no dataset, it did not become active, or a dataset exception was raised; an
// unknown count is still a success.
bool TKLReportDBQueryProcessor::Execute() {
    if (!FDataSet) return false;
    try {
        FDataSet->Open();
        if (!FDataSet->Active()) return false;
        if (!FSupportsRecordCountByDefault && FUseRecordCount == klrrcmUseIfAvailable) {
            // A dataset that fetches on demand knows its count once it has fetched everything.
            try {
                FDataSet->Last();
            } catch (const Exception&) {
                // Lowering the mode keeps the query usable: the switch below then takes the
                // klrrcmDoNotUse case, and MoveToFirstRecord will reopen the dataset instead of
                // only scrolling back.
                FUseRecordCount = klrrcmDoNotUse;
            }
        }
        FDataSet->First();
        switch (FUseRecordCount) {
            case klrrcmDoNotUse:
                // Eof straight after First proves that there are no records, so an empty dataset
                // gets the exact count 0 even in this mode.
                FRecordCount = FDataSet->Eof() ? 0 : KLReportRecordCountNotAvailable;
                break;
            case klrrcmUseIfAvailable: {
                // A dataset that answers -1 does not know its count.
                int Count = FDataSet->RecordCount();
                FRecordCount = Count < 0 ? KLReportRecordCountNotAvailable : Count;
                break;
            }
            case klrrcmUseAlways:
                // The result can be dropped: a failed walk has already set the count to not
                // available, and the query itself still counts as executed.
                ForceRecordCount();
                break;
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Counts by walking through the records. The dataset's own answer is believed only when it is 0;
// any other answer just starts the walk, so a dataset that says 1 but holds 250 records ends with
// 250.
bool TKLReportDBQueryProcessor::ForceRecordCount() {
    // The dataset's own count is read outside the guard: a dataset that cannot even count raises to
    // the caller (Execute reports it as a failed query), while a failing walk below only lowers the
    // mode to an unknown count.
    FRecordCount = FDataSet->RecordCount();
    if (FRecordCount == 0) return true;
    try {
        FRecordCount = 0;
        FDataSet->First();
        while (!FDataSet->Eof()) {
            ++FRecordCount;
            FDataSet->Next();
        }
        // The walk ends behind the last record. Reopening puts the cursor back at the start, and
        // Execute relies on this because it does not call First again after the count.
        FDataSet->Close();
        FDataSet->Open();
        return true;
    } catch (...) {
        FUseRecordCount = klrrcmDoNotUse;
        FRecordCount = KLReportRecordCountNotAvailable;
        return false;
    }
}

// Rewinds for another reading. In klrrcmDoNotUse mode the dataset is closed and opened first, so
// the rewind does not depend on scrolling back over records already read; the other modes only
// call First.
bool TKLReportDBQueryProcessor::MoveToFirstRecord() {
    try {
        if (FUseRecordCount == klrrcmDoNotUse) {
            FDataSet->Close();
            FDataSet->Open();
        }
        FDataSet->First();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// True while there is a record to read after the step. Starting on the first of 3 records, three
// calls give true, true, false; further calls stay false without calling Next.
bool TKLReportDBQueryProcessor::MoveToNextRecord() {
    if (!FDataSet->Eof()) FDataSet->Next();
    return !FDataSet->Eof();
}

bool TKLReportDBQueryProcessor::MoveBy(uint32_t Distance) {
    // The dataset takes a signed distance: 3000000000 would turn negative in the cast and move
    // backwards, so it is refused before anything moves.
    if (Distance > static_cast<uint32_t>(INT_MAX)) return false;
    try {
        // Only the full distance counts as success. When 10 records are asked for and fewer
        // remain, the result is false although the cursor may have moved.
        return FDataSet->MoveBy(static_cast<int>(Distance)) == static_cast<int>(Distance);
    } catch (const Exception&) {
        return false;
    }
}

// Gives a null handle when the name is unknown or the lookup raises. Callers must test it, as the
// typed readers raise on a null handle.
TKLFieldHandle TKLReportDBQueryProcessor::GetField(const UnicodeString& FieldName) {
    try {
        return FDataSet->FindField(FieldName);
    } catch (const Exception&) {
        return nullptr;
    }
}

TField* TKLReportDBQueryProcessor::AsField(TKLFieldHandle Field) {
    if (!Field) throw EDatabaseError(u"Field not found");
    // The cast is unchecked; it holds because both GetField overloads hand out fields of the
    // dataset as handles.
    return static_cast<TField*>(Field);
}

// Index must lie in 0..GetFieldCount() - 1, as in the loop of GetFieldList.
TKLFieldHandle TKLReportDBQueryProcessor::GetField(int32_t Index) {
    return &FDataSet->Fields()[Index];
}

// The two group tests take the numeric types first, the switch sorts the rest, and a type without
// a case becomes klrftUnknown. BuildDetailQuery puts quotes only around values of klrftText,
// klrftAnsiMemo and klrftUnicodeMemo fields, so moving a type into or out of these changes the SQL
// it builds.
TKLReportFieldType TKLReportDBQueryProcessor::FieldTypeOf(TFieldType DataType) {
    if (IsIntegerFieldType(DataType)) return klrftInteger;
    if (IsFloatFieldType(DataType)) return klrftFloat;
    switch (DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
        case ftADT:
        case ftArray:
            return klrftText;
        case ftBoolean:
            return klrftBoolean;
        case ftDate:
            return klrftDate;
        case ftTime:
            return klrftTime;
        case ftDateTime:
        case ftTimeStamp:
        case ftOraTimeStamp:
        case ftTimeStampOffset:
            return klrftDateTime;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic:
        case ftTypedBinary:
            return klrftBlob;
        case ftMemo:
            return klrftAnsiMemo;
        case ftWideMemo:
            return klrftUnicodeMemo;
        case ftFmtMemo:
            return klrftRTF;
        default:
            return klrftUnknown;
    }
}

TKLReportFieldType TKLReportDBQueryProcessor::GetFieldType(TKLFieldHandle Field) {
    return FieldTypeOf(AsField(Field)->DataType());
}

UnicodeString TKLReportDBQueryProcessor::GetFieldName(TKLFieldHandle Field) {
    return AsField(Field)->FieldName();
}

UnicodeString TKLReportDBQueryProcessor::GetAsString(TKLFieldHandle Field) {
    return AsField(Field)->AsString();
}

int64_t TKLReportDBQueryProcessor::GetAsInteger(TKLFieldHandle Field) {
    TField* F = AsField(Field);
    // A boolean is answered before the number kinds and reads as 1 or 0.
    if (F->DataType() == ftBoolean) return F->AsBoolean() ? 1 : 0;
    // Every whole-number kind is read in 64 bits, so unsigned 32-bit values keep their value.
    if (IsIntegerFieldType(F->DataType())) return F->AsLargeInt();
    return F->AsInteger();
}

long double TKLReportDBQueryProcessor::GetAsFloat(TKLFieldHandle Field) {
    return AsField(Field)->AsExtended();
}

TDateTime TKLReportDBQueryProcessor::GetAsDateTime(TKLFieldHandle Field) {
    return AsField(Field)->AsDateTime();
}

bool TKLReportDBQueryProcessor::GetAsBoolean(TKLFieldHandle Field) {
    return AsField(Field)->AsBoolean();
}

// A null handle also ends as nullptr here, because the exception of AsField is raised inside the
// guard.
std::unique_ptr<TStream> TKLReportDBQueryProcessor::GetAsStream(TKLFieldHandle Field) {
    try {
        TField* F = AsField(Field);
        if (!F->IsBlob()) return nullptr;
        if (auto* Blob = dynamic_cast<TBlobField*>(F)) {
            auto Stream = std::make_unique<TKLMemoryStream>();
            Blob->SaveToStream(*Stream);
            // Saving leaves the position at the end of the stream; without the rewind a reader
            // would find nothing.
            Stream->SetPosition(0);
            return Stream;
        }
        return FDataSet->CreateBlobStream(F, bmRead);
    } catch (...) {
        return nullptr;  // whatever failed, the field has no stream value to give
    }
}

bool TKLReportDBQueryProcessor::IsFieldEmpty(TKLFieldHandle Field) {
    // Only null counts as empty; the field's text is not looked at.
    return AsField(Field)->IsNull();
}

int32_t TKLReportDBQueryProcessor::GetFieldCount() {
    return FDataSet->FieldCount();
}

std::unique_ptr<TKLReportQueryProcessor> TKLReportDBQueryProcessor::GetAsQueryProcessor(
    TKLFieldHandle Field) {
    // The cast is made without AsField, so a null handle gives nullptr here instead of an
    // exception, just like a field that holds no nested dataset.
    auto* NestedField = dynamic_cast<TDataSetField*>(static_cast<TField*>(Field));
    if (!NestedField) return nullptr;
    TDataSet* Nested = NestedField->NestedDataSet();
    if (!Nested) return nullptr;
    // The nested dataset is not owned (false), so it outlives this processor. It takes over the
    // current mode, which Execute may have lowered, but not the flag for exact counts: that stays
    // false, so a nested klrrcmUseIfAvailable dataset is first read to its end.
    return std::make_unique<TKLReportDBQueryProcessor>(Nested, false, FUseRecordCount);
}

// ---------------------------------------------------------------------------------------------------
// TKLReportCustomDBDataProvider

KL_IMPLEMENT_CLASS(TKLReportCustomDBDataProvider, TKLReportDataProvider) {}

TKLReportCustomDBDataProvider::TKLReportCustomDBDataProvider(TComponent* AOwner)
    : TKLReportDataProvider(AOwner), FFieldOptions(std::make_unique<TFieldOptions>()) {}

TKLReportCustomDBDataProvider::~TKLReportCustomDBDataProvider() = default;

// Wraps the dataset for DataQuery in a processor, or gives nullptr when there is none.
// CreateDataSet may change both locals, so the processor gets the ownership and the mode that
// belong to this dataset and not simply the provider's setting.
std::unique_ptr<TKLReportQueryProcessor> TKLReportCustomDBDataProvider::CreateQueryProcessor(
    const UnicodeString& DataQuery) {
    bool DestroyAfterUse = true;
    TKLReportRecordCountMode Mode = UseRecordCount;
    TDataSet* DataSet = CreateDataSet(DataQuery, DestroyAfterUse, Mode);
    if (!DataSet) return nullptr;
    auto Processor = std::make_unique<TKLReportDBQueryProcessor>(DataSet, DestroyAfterUse, Mode);
    Processor->SetSupportsRecordCountByDefault(SupportsRecordCountByDefault());
    return Processor;
}

TDataSet* TKLReportCustomDBDataProvider::CreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                                                       TKLReportRecordCountMode& AUseRecordCount) {
    TDataSet* DataSet = nullptr;
    try {
        AUseRecordCount = UseRecordCount;
        if (OnCreateDataSet) OnCreateDataSet(*this, DataQuery, DataSet, DestroyAfterUse, AUseRecordCount);
        if (!DataSet) {
            // The handler may have changed the flags and still supplied no dataset, so both go
            // back to their starting values before the descendant is asked.
            DestroyAfterUse = true;
            AUseRecordCount = UseRecordCount;
            // If this call throws, DataSet is still null and the handler below has nothing to
            // free; a descendant must itself clean up a dataset it was still making.
            DataSet = DoCreateDataSet(DataQuery, DestroyAfterUse, AUseRecordCount);
        }
        // A dataset that is not freed after use keeps its own event handlers and is not announced
        // through OnDataSetCreated.
        if (DataSet && DestroyAfterUse) {
            AssignQueryEvents(*DataSet);
            if (OnDataSetCreated) OnDataSetCreated(*this, *DataSet);
        }
        return DataSet;
    } catch (...) {
        // A dataset made for this query goes with the failure.
        if (DestroyAfterUse) std::unique_ptr<TDataSet> Made(DataSet);
        return nullptr;
    }
}

// All six handlers are overwritten, also by empty ones, so handlers set in OnCreateDataSet do not
// survive on a dataset to be freed. OnDataSetCreated runs afterwards and can set them again.
void TKLReportCustomDBDataProvider::AssignQueryEvents(TDataSet& DataSet) const {
    DataSet.BeforeOpen = BeforeQueryOpen;
    DataSet.AfterOpen = AfterQueryOpen;
    DataSet.BeforeClose = BeforeQueryClose;
    DataSet.AfterClose = AfterQueryClose;
    DataSet.BeforeScroll = BeforeQueryScroll;
    DataSet.AfterScroll = AfterQueryScroll;
}

namespace {
// Lists an object field and then, recursively, its subfields with dotted names: a field Address
// with City and an object Geo holding Lat gives Address, Address.City, Address.Geo,
// Address.Geo.Lat.
void AddObjectField(const TObjectField& Field, const UnicodeString& Prefix, TStrings& List) {
    List.Add(Prefix + Field.FieldName());
    // A nested dataset is listed by its name alone; its fields are reached through a processor of
    // its own, see GetAsQueryProcessor.
    if (dynamic_cast<const TDataSetField*>(&Field)) return;
    UnicodeString Inner = Prefix + Field.FieldName() + u".";
    for (int I = 0; I < Field.FieldCount(); ++I) {
        const TField& Sub = Field.Fields()[I];
        if (auto* Obj = dynamic_cast<const TObjectField*>(&Sub))
            AddObjectField(*Obj, Inner, List);
        else
            List.Add(Inner + Sub.FieldName());
    }
}

// Closes a string list's update bracket on every path.
struct TUpdateBracket {
    explicit TUpdateBracket(TStrings& L) : List(L) { List.BeginUpdate(); }
    ~TUpdateBracket() { List.EndUpdate(); }
    TStrings& List;
};
}  // namespace

// Field names come from the opened dataset, so the call really runs the table's query. The list is
// cleared first and therefore stays empty when the query fails. A dataset the processor does not
// own remains open afterwards.
void TKLReportCustomDBDataProvider::GetFieldList(const UnicodeString& TableName, TStrings& List) {
    TUpdateBracket Bracket(List);
    List.Clear();
    auto Processor = CreateQueryProcessor(GetDataQueryForTableName(TableName));
    if (!Processor || !Processor->Execute()) return;
    for (int I = 0; I < Processor->GetFieldCount(); ++I) {
        // Relies on CreateQueryProcessor giving a TKLReportDBQueryProcessor, whose handles are
        // TField pointers; an override returning another kind of processor would break this cast.
        auto* Field = static_cast<TField*>(Processor->GetField(I));
        if (auto* Obj = dynamic_cast<TObjectField*>(Field))
            AddObjectField(*Obj, UnicodeString(), List);
        else
            List.Add(Field->FieldName());
    }
}

namespace {
// Puts a backslash before quotes, percent, ampersand, slash and backslash, and writes tab, line
// feed and carriage return as two characters. O'Neil 5% becomes O\'Neil 5\%.
UnicodeString BackslashEscape(const UnicodeString& S) {
    UnicodeString R;
    R.reserve(S.size());
    for (char16_t C : S) {
        switch (C) {
            case u'"':
            case u'%':
            case u'&':
            case u'\'':
            case u'/':
            case u'\\':
                R += u'\\';
                R += C;
                break;
            case u'\t':
                R += u"\\t";
                break;
            case u'\n':
                R += u"\\n";
                break;
            case u'\r':
                R += u"\\r";
                break;
            default:
                R += C;
        }
    }
    return R;
}

bool IsFieldCode(const UnicodeString& S) {
    // The size test must come first, since front and back are undefined on an empty string.
    return S.size() >= 2 && S.front() == u'{' && S.back() == u'}';
}
}  // namespace

// A blank in the name decides about the quotes: with the default quote characters Orders stays
// Orders, while Order Details becomes "Order Details". Escaping is applied in both cases.
UnicodeString TKLReportCustomDBDataProvider::GetSQLIdentifier(const UnicodeString& Name) const {
    if (Name.find(u' ') == UnicodeString::npos) return BackslashEscape(Name);
    return SQLIdentifierOpenQuote + BackslashEscape(Name) + SQLIdentifierCloseQuote;
}

UnicodeString TKLReportCustomDBDataProvider::GetSQLString(const UnicodeString& S) const {
    return SQLStringQuote + BackslashEscape(S) + SQLStringQuote;
}

// Only a field code with a blank is changed: {First Name} becomes {'First Name'}, and a quote
// inside is doubled, so {Bob's Key} becomes {'Bob''s Key'}. {Name} and plain text come back as
// they are.
UnicodeString TKLReportCustomDBDataProvider::QuoteQNDataField(const UnicodeString& S) {
    if (S.find(u' ') == UnicodeString::npos || !IsFieldCode(S)) return S;
    UnicodeString Inner = S.substr(1, S.size() - 2), Quoted = u"'";
    for (char16_t C : Inner) {
        Quoted += C;
        if (C == u'\'') Quoted += u'\'';
    }
    return u"{" + Quoted + u"'}";
}

// Builds the SELECT from conditions of the form Name=Value, joined by AND. With Typed, values of
// text fields are put in string quotes: City=Paris on a text field gives City='Paris', and
// City={Town} gives City='{Town}'. Without Typed no quotes are added. At least one condition is
// required, as WHERE is written in any case.
UnicodeString TKLReportCustomDBDataProvider::BuildDetailQuery(const UnicodeString& TableName,
                                                              TKLStringList& Conditions,
                                                              TKLReportQueryProcessor* Typed) const {
    UnicodeString R = u"SELECT * FROM " + GetSQLIdentifier(TableName) + u" WHERE ";
    for (int I = 0; I < Conditions.Count(); ++I) {
        UnicodeString Line = Conditions.Strings(I);
        // The split is at the first equals sign, so A=b=c means field A and value b=c. A line
        // without the sign is a name with an empty value.
        size_t Eq = Line.find(u'=');
        UnicodeString Name = Eq == UnicodeString::npos ? Line : Line.substr(0, Eq);
        UnicodeString Value = Eq == UnicodeString::npos ? UnicodeString() : Line.substr(Eq + 1);
        UnicodeString V = QuoteQNDataField(Value);
        if (Typed) {
            TKLFieldHandle Field = Typed->GetField(Name);
            // This does not reach the report: GetDataQueryForDetail catches it and builds the
            // query again without types.
            if (!Field) throw EKalamosError(u"no such detail field");
            TKLReportFieldType T = Typed->GetFieldType(Field);
            if (T == klrftText || T == klrftAnsiMemo || T == klrftUnicodeMemo) {
                // A field code stays a field code inside the string quotes; only other text is escaped.
                V = IsFieldCode(V) ? SQLStringQuote + V + SQLStringQuote : GetSQLString(V);
            }
        }
        if (I > 0) R += u" AND ";
        R += GetSQLIdentifier(Name) + u"=" + V;
    }
    return R;
}

// Runs the table's own query first, only to learn the field types for the quoting. Without
// conditions the plain table query is enough and nothing is opened.
UnicodeString TKLReportCustomDBDataProvider::GetDataQueryForDetail(const UnicodeString& TableName,
                                                                   TKLStringList& Conditions) {
    if (Conditions.Count() == 0) return GetDataQueryForTableName(TableName);
    try {
        auto Processor = CreateQueryProcessor(GetDataQueryForTableName(TableName));
        if (Processor && Processor->Execute())
            return BuildDetailQuery(TableName, Conditions, Processor.get());
    } catch (...) {
    }
    // Reached when there was no processor, the query failed, or a condition named an unknown
    // field; the values then stand without type-dependent quotes.
    return BuildDetailQuery(TableName, Conditions, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// TKLDataSetItem and TKLDataSetCollection

KL_IMPLEMENT_CLASS(TKLDataSetItem, TKLReportProviderItem) {
    P.Prop("DataSet", &TKLDataSetItem::DataSet, &TKLDataSetItem::SetDataSet);
    P.Prop("Name", &TKLDataSetItem::Name, &TKLDataSetItem::SetName);
    // The names follow the order of the values in TKLReportRecordCountMode; keep the two in step.
    P.Prop("UseRecordCount", &TKLDataSetItem::UseRecordCount)
        .Default(klrrcmUseIfAvailable)
        .Names({"klrrcmDoNotUse", "klrrcmUseIfAvailable", "klrrcmUseAlways"});
}

TKLDataSetItem::TKLDataSetItem(TCollection* Collection) : TKLReportProviderItem(Collection) {}

TKLDataSetItem::~TKLDataSetItem() {
    // Goes through the setter so that the provider stops watching the dataset. A descendant's
    // BeforeChangeDataSet and AfterChangeDataSet no longer run here, as its part of the object is
    // already gone.
    SetDataSet(nullptr);
}

TKLReportCustomDBDataProvider* TKLDataSetItem::GetDataProvider() const {
    auto* Owner = dynamic_cast<TKLDataSetCollection*>(Collection());
    return Owner ? Owner->Provider() : nullptr;
}

// Changes the dataset and keeps the provider's free notifications in step. An item outside a
// TKLDataSetCollection has no provider, so nothing watches its dataset.
void TKLDataSetItem::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    auto* Owner = dynamic_cast<TKLDataSetCollection*>(Collection());
    TKLReportDBDataProvider* Provider = Owner ? Owner->Provider() : nullptr;
    TDataSet* Old = FDataSet;
    BeforeChangeDataSet();
    // Must come before the IndexOfDataSet test below, or this item would itself count as still
    // holding the old dataset. It also means that BeforeChangeDataSet sees the old dataset and
    // AfterChangeDataSet the new one.
    FDataSet = Value;
    AfterChangeDataSet();
    // The provider stops watching the old dataset unless another item still holds it.
    if (Old && Provider && Owner->IndexOfDataSet(Old) < 0) Old->RemoveFreeNotification(Provider);
    if (Value) {
        AdoptName(Value->Name());
        // From now on the freeing of the dataset reaches the provider's Notification, which clears
        // FDataSet; without it the item would keep a dangling pointer.
        if (Provider) Value->FreeNotification(Provider);
    }
}

TDataSource* TKLDataSetItem::GetMasterSource() const {
    return FDataSet ? FDataSet->GetMasterSourceProperty() : nullptr;
}

void TKLDataSetItem::Assign(const TPersistent& Source) {
    if (auto* Other = dynamic_cast<const TKLDataSetItem*>(&Source)) {
        // The name is stored first, so it is already in place when SetDataSet passes the dataset's
        // name to AdoptName.
        StoreName(Other->Name());
        SetDataSet(Other->FDataSet);
        UseRecordCount = Other->UseRecordCount;
        return;
    }
    TCollectionItem::Assign(Source);
}

// The dataset's component name comes first, then the item's: Table1 (Orders).
UnicodeString TKLDataSetItem::GetDisplayName() const {
    if (!FDataSet) return u"(undefined)";
    return FDataSet->Name() + u" (" + Name() + u")";
}

KL_IMPLEMENT_CLASS(TKLDataSetCollection, TOwnedCollection) {}

// AOwner must not be null, as it is asked for its item class at once.
TKLDataSetCollection::TKLDataSetCollection(TKLReportDBDataProvider* AOwner)
    : TOwnedCollection(AOwner, AOwner->GetDataSetItemClass()), FProvider(AOwner) {}

int TKLDataSetCollection::IndexOfName(const UnicodeString& Name) const {
    return TKLReportProviderItem::IndexOfName(*this, Name);
}

// Gives the first item holding DataSet, or -1. A null DataSet would match an item without a
// dataset, so callers test for null first.
int TKLDataSetCollection::IndexOfDataSet(const TDataSet* DataSet) const {
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->DataSet() == DataSet) return I;
    return -1;
}

// Clears every item that holds the dataset, not just the first. It uses SetDataSet, with its hooks
// and the end of the watch, so the dataset must still be alive; for one being freed, Notification
// uses ForgetDataSet.
void TKLDataSetCollection::ClearDataSet(const TDataSet* DataSet) {
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->DataSet() == DataSet) Items(I)->SetDataSet(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// TKLReportDBDataProvider

KL_IMPLEMENT_CLASS(TKLReportDBDataProvider, TKLReportCustomDBDataProvider) {
    P.Object("DataSets", [](TKLReportDBDataProvider& O) { return &O.DataSets(); });
    P.Prop("UseRecordCount", &TKLReportDBDataProvider::UseRecordCount)
        .Default(klrrcmUseIfAvailable)
        .Names({"klrrcmDoNotUse", "klrrcmUseIfAvailable", "klrrcmUseAlways"});
}

TKLReportDBDataProvider::TKLReportDBDataProvider(TComponent* AOwner)
    : TKLReportCustomDBDataProvider(AOwner) {}

TKLReportDBDataProvider::~TKLReportDBDataProvider() {
    // The items are freed while the provider is still whole, because their destructors pass it to
    // RemoveFreeNotification. During the reset FDataSets is already null, so a Notification
    // arriving then returns early.
    FDataSets.reset();
}

TKLDataSetCollection& TKLReportDBDataProvider::DataSets() {
    if (!FDataSets) FDataSets = std::make_unique<TKLDataSetCollection>(this);
    return *FDataSets;
}

TKLDataSetItem* TKLReportDBDataProvider::FindItem(const UnicodeString& Name) {
    int I = DataSets().IndexOfName(Name);
    return I < 0 ? nullptr : DataSets().Items(I);
}

// Takes DataQuery as an item name. The dataset stays with its owner, hence DestroyAfterUse false,
// and the item's mode replaces the provider's: with klrrcmUseAlways on the provider and
// klrrcmUseIfAvailable on the item, the latter applies.
TDataSet* TKLReportDBDataProvider::DoCreateDataSet(const UnicodeString& DataQuery, bool& DestroyAfterUse,
                                                   TKLReportRecordCountMode& AUseRecordCount) {
    TKLDataSetItem* Item = FindItem(DataQuery);
    if (!Item || !Item->DataSet()) return nullptr;
    DestroyAfterUse = false;
    AUseRecordCount = Item->UseRecordCount;
    return Item->DataSet();
}

void TKLReportDBDataProvider::GetTableList(TStrings& List) {
    TUpdateBracket Bracket(List);
    List.Clear();
    // Items without a dataset are listed too, although a query for their name gives no processor.
    for (int I = 0; I < DataSets().Count(); ++I) List.Add(DataSets().Items(I)->Name());
}

bool TKLReportDBDataProvider::IsDetailTableName(const UnicodeString& TableName) {
    TKLDataSetItem* Item = FindItem(TableName);
    TDataSource* Master = Item ? Item->GetMasterSource() : nullptr;
    // The master's dataset must itself be in the collection; a master outside it does not make the
    // table a detail.
    return Master && Master->DataSet() && DataSets().IndexOfDataSet(Master->DataSet()) >= 0;
}

bool TKLReportDBDataProvider::IsMasterTableName(const UnicodeString& TableName) {
    TKLDataSetItem* Item = FindItem(TableName);
    if (!Item || !Item->DataSet()) return false;
    for (int I = 0; I < DataSets().Count(); ++I) {
        TKLDataSetItem* Other = DataSets().Items(I);
        TDataSource* Master = Other->GetMasterSource();
        // The same test as in GetDetailTableList, so that list has entries exactly when this
        // method answers true.
        if (Other != Item && Master && Master->DataSet() == Item->DataSet()) return true;
    }
    return false;
}

// Lists direct details only: with Customers as master of Orders and Orders as master of Lines,
// Customers gives just Orders.
void TKLReportDBDataProvider::GetDetailTableList(const UnicodeString& TableName, TKLStringList& List) {
    List.Clear();
    TKLDataSetItem* Item = FindItem(TableName);
    if (!Item || !Item->DataSet()) return;
    for (int I = 0; I < DataSets().Count(); ++I) {
        TKLDataSetItem* Other = DataSets().Items(I);
        TDataSource* Master = Other->GetMasterSource();
        if (Other != Item && Master && Master->DataSet() == Item->DataSet()) List.Add(Other->Name());
    }
}

void TKLReportDBDataProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TKLReportCustomDBDataProvider::Notification(AComponent, Operation);
    // Reads FDataSets directly, since DataSets() would make a collection merely to search it.
    // ForgetDataSet then only clears the pointer: SetDataSet would run the hooks and call into the
    // dataset while it is being destroyed.
    if (Operation != opRemove || !FDataSets) return;
    // The dataset may be half destroyed: compare addresses only.
    for (int I = 0; I < FDataSets->Count(); ++I)
        if (static_cast<TComponent*>(FDataSets->Items(I)->DataSet()) == AComponent)
            FDataSets->Items(I)->ForgetDataSet();
}
