/*
 * Keeps records in memory as flat rows of cells and serves them as a dataset. Values from the
 * application are converted and laid out depth first in FData, the full store described by
 * FStructure. Opening hands the base dataset that structure and the rows that match the master,
 * and later changes to the data or the master rebuild those rows through RefreshRecords. A nested
 * dataset takes one cell, whose object holds rows of its own for a child dataset. The scripted
 * subclass counts each intercepted call, and may raise, before passing it on.
 */
#include "db/KLMemDataSet.h"

#include <utility>

#include "rtl/KLStrings.h"

namespace {

// The records of one nested-dataset value, kept in a record's cell.
class TKLMemRecords : public IVariantObject {
public:
    explicit TKLMemRecords(int CellCount) : Rows(CellCount) {}
    TKLDataRecords Rows;
};

[[noreturn]] void RaiseValueError(const TFieldDef& Def) {
    throw EConvertError(u"The value given for field '" + Def.Name + u"' does not suit its type");
}

Variant CoerceToFieldType(const Variant& Value, const TFieldDef& Def) {
    if (VarIsNull(Value) || VarIsClear(Value)) return Null();
    try {
        // LongWord needs 64 bits because a value such as 4000000000 does not fit a signed 32-bit
        // integer. Tested before the general integer case, so both types get the wide form
        // whatever that case covers.
        if (Def.DataType == ftLargeint || Def.DataType == ftLongWord) return VarAsType(Value, varInt64);
        if (IsIntegerFieldType(Def.DataType)) return VarAsType(Value, varInteger);
        if (IsFloatFieldType(Def.DataType)) return VarAsType(Value, varDouble);
        if (Def.DataType == ftBoolean) return VarAsType(Value, varBoolean);
        if (IsDateTimeFieldType(Def.DataType)) return VarAsType(Value, varDate);
        if (IsStringFieldType(Def.DataType) || IsMemoFieldType(Def.DataType))
            return VarAsType(Value, varUString);
    } catch (const EVariantError&) {
        RaiseValueError(Def);
    } catch (const EConvertError&) {
        RaiseValueError(Def);
    }
    // Types that match none of the tests above are stored as given.
    return Value;
}

// Converts one record given by the application into the stored form (cells in depth-first order from
// Cell, which is moved past them) in record Record of Out.
void Flatten(const TFieldDefs& Defs, const TKLMemRecord& Values, TKLDataRecords& Out, int Record, int& Cell);

// The stored form of Values as a record of its own.
TKLDataRecords FlattenRecord(const TFieldDefs& Defs, const TKLMemRecord& Values) {
    TKLDataRecords Result(TDataSet::CellCount(Defs));
    int Cell = 0;
    Flatten(Defs, Values, Result, Result.AddRecord(), Cell);
    return Result;
}

}  // namespace

TKLMemValue TKLMemValue::Bytes(TBytes Value) {
    TKLMemValue Result;
    Result.FKind = mvBytes;
    Result.FBytes = std::move(Value);
    return Result;
}

TKLMemValue TKLMemValue::Parts(std::vector<TKLMemValue> Values) {
    TKLMemValue Result;
    Result.FKind = mvParts;
    Result.FParts = std::move(Values);
    return Result;
}

TKLMemValue TKLMemValue::Records(std::vector<std::vector<TKLMemValue>> Records) {
    TKLMemValue Result;
    Result.FKind = mvRecords;
    Result.FRecords = std::move(Records);
    return Result;
}

// The stored form needs the value's private parts; the helpers reach them through this bridge.
struct TKLMemValueAccess {
    // Fills the field's own cell and those of its parts, and leaves Cell at the next field. A
    // structured field with two plain parts that starts at cell 3 uses 3, 4 and 5 and leaves Cell
    // at 6.
    static void FlattenOne(const TFieldDef& Def, const TKLMemValue& Value, TKLDataRecords& Out, int Record,
                           int& Cell);
};

namespace {

void Flatten(const TFieldDefs& Defs, const TKLMemRecord& Values, TKLDataRecords& Out, int Record, int& Cell) {
    // Also limits the parts of a structured field and each nested record, since both come through
    // here.
    if (Values.size() > Defs.size())
        throw EArgumentException(u"A record was given more values than it has fields");
    // Missing values are passed on as nulls rather than ending the loop, so that Cell still moves
    // past every field.
    for (size_t I = 0; I < Defs.size(); ++I)
        TKLMemValueAccess::FlattenOne(Defs[I], I < Values.size() ? Values[I] : TKLMemValue(), Out, Record,
                                      Cell);
}

}  // namespace

void TKLMemValueAccess::FlattenOne(const TFieldDef& Def, const TKLMemValue& Value, TKLDataRecords& Out,
                                   int Record, int& Cell) {
    const bool IsNullValue =
        Value.FKind == TKLMemValue::mvValue && (VarIsNull(Value.FValue) || VarIsClear(Value.FValue));
    const int Own = Cell++;  // a new record's cells are null until set
    if (Def.DataType == ftADT || Def.DataType == ftArray) {
        if (!IsNullValue && Value.FKind != TKLMemValue::mvParts) RaiseValueError(Def);
        // Unassigned marks a structured field that was given; the own cell of a null one stays
        // null.
        if (!IsNullValue) Out.Set(Record, Own, Unassigned());
        // A null field still walks its parts with an empty record. Without that, the next field
        // would be written into the first part's cell.
        Flatten(Def.ChildDefs, IsNullValue ? TKLMemRecord() : Value.FParts, Out, Record, Cell);
        return;
    }
    if (Def.DataType == ftDataSet) {
        // An empty list of records stores an object without rows, while a null value leaves the
        // cell null.
        if (!IsNullValue) {
            if (Value.FKind != TKLMemValue::mvRecords) RaiseValueError(Def);
            auto Records = std::make_shared<TKLMemRecords>(TDataSet::CellCount(Def.ChildDefs));
            for (const TKLMemRecord& Child : Value.FRecords) {
                // Child rows live in their own record set, so their cells are numbered from 0
                // again.
                int Nested = 0;
                Flatten(Def.ChildDefs, Child, Records->Rows, Records->Rows.AddRecord(), Nested);
            }
            Out.Set(Record, Own, Variant(std::shared_ptr<IVariantObject>(std::move(Records))));
        }
        return;
    }
    // Memo fields are left to the plain conversion at the end, which stores them as strings and
    // refuses bytes.
    if (IsBlobFieldType(Def.DataType) && !IsMemoFieldType(Def.DataType)) {
        if (Value.FKind == TKLMemValue::mvBytes) {
            Out.SetBytes(Record, Own, Value.FBytes);
        } else if (Value.FKind == TKLMemValue::mvValue && VarIsStr(Value.FValue)) {
            // A string given for a binary field is stored as its UTF-8 bytes, so "é" becomes the
            // two bytes C3 A9.
            const std::string Utf8 = UnicodeToUTF8(Value.FValue.AsStringRaw());
            Out.SetBytes(Record, Own, std::span(reinterpret_cast<const uint8_t*>(Utf8.data()), Utf8.size()));
        } else if (!IsNullValue) {
            RaiseValueError(Def);
        }
        return;
    }
    if (Value.FKind != TKLMemValue::mvValue) RaiseValueError(Def);
    Out.Set(Record, Own, CoerceToFieldType(Value.FValue, Def));
}

// ---------------------------------------------------------------------------------------------------------
// TKLMemDataSet

KL_IMPLEMENT_CLASS(TKLMemDataSet, TDataSet) {}

TKLMemDataSet::TKLMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TKLMemDataSet::~TKLMemDataSet() = default;

void TKLMemDataSet::AddFieldDef(const TFieldDef& Def) {
    if (Active()) throw EDatabaseError(u"The structure of an open dataset cannot change");
    // The new field goes last, so the cell numbers of earlier fields stay valid and the stored
    // rows only need widening.
    FStructure.push_back(Def);
    // Records already added keep their values and hold null for the new field.
    FData.SetCellCount(CellCount(FStructure));
}

void TKLMemDataSet::AddFieldDef(const UnicodeString& Name, TFieldType Type, int Size) {
    AddFieldDef(TFieldDef{Name, Type, Size, {}});
}

void TKLMemDataSet::AppendRecord(const TKLMemRecord& Values) {
    // Flattened apart first, so that a value that does not suit its field adds nothing.
    FData.AppendCopy(FlattenRecord(FStructure, Values), 0);
    // With a master, a new record that does not match its current values is stored but not shown.
    if (Active()) RefreshRecords(VisibleRecords());
}

void TKLMemDataSet::ClearRecords() {
    FData.Clear();
    if (Active()) RefreshRecords(TKLDataRecords(CellCount(FStructure)));
}

// Structure and rows are replaced together and must agree in cell count. The dataset is left
// closed.
void TKLMemDataSet::SetStoredRecords(const TFieldDefs& Structure, TKLDataRecords Records) {
    if (Active()) Close();
    FStructure = Structure;
    FData = std::move(Records);
}

void TKLMemDataSet::SetMasterSource(TDataSource* Value) {
    SetMasterLink(Value);
    if (Active()) RefreshRecords(VisibleRecords());
}

// Adds up the widths of the fields before the one sought. After a plain field (1 cell) and a
// structured field with two plain parts (3 cells), the next field is at cell 4. Gives -1 for an
// unknown name.
int TKLMemDataSet::TopLevelCell(const UnicodeString& Name) const {
    int Cell = 0;
    for (const TFieldDef& Def : FStructure) {
        if (SameFieldName(Def.Name, Name)) return Cell;
        Cell += CellCount(TFieldDefs{Def});
    }
    return -1;
}

TKLDataRecords TKLMemDataSet::VisibleRecords() const {
    TDataSource* Source = MasterLink();
    const std::vector<UnicodeString> MasterNames = SplitFieldNames(MasterFields);
    // Without a link or master field names there is nothing to filter by, so all records show.
    if (!Source || MasterNames.empty()) return FData;
    std::vector<UnicodeString> DetailNames = SplitFieldNames(DetailFields);
    if (DetailNames.empty()) DetailNames = MasterNames;
    TDataSet* Master = Source->DataSet();
    TKLDataRecords None(FData.CellCount());
    // A link whose master has no usable current record shows nothing, unlike a dataset without a
    // link.
    if (!Master || !Master->Active() || Master->IsEmpty() || Master->RecNo() == 0) return None;

    std::vector<std::pair<int, Variant>> Keys;
    for (size_t I = 0; I < MasterNames.size() && I < DetailNames.size(); ++I) {
        TField* MasterField = Master->FindField(MasterNames[I]);
        const int Cell = TopLevelCell(DetailNames[I]);
        // A name unknown on either side empties the result rather than dropping that condition and
        // showing too much.
        if (!MasterField || Cell < 0) return None;
        Keys.emplace_back(Cell, MasterField->AsVariant());
    }
    TKLDataRecords Result(FData.CellCount());
    for (int Record = 0; Record < FData.Count(); ++Record) {
        bool Match = true;
        for (const auto& [Cell, Key] : Keys) {
            const Variant Value = FData.At(Record, Cell).Value();
            try {
                // Null matches nothing, not even another null.
                Match = !VarIsNull(Key) && !VarIsNull(Value) && VarCompareValue(Value, Key) == 0;
            } catch (const Exception&) {
                // Values that cannot be compared count as different, so one odd record does not
                // stop the whole scan.
                Match = false;
            }
            if (!Match) break;
        }
        if (Match) Result.AppendCopy(FData, Record);
    }
    return Result;
}

void TKLMemDataSet::InternalOpen() {
    if (MasterLink()) {
        std::vector<UnicodeString> Names = SplitFieldNames(DetailFields);
        if (Names.empty()) Names = SplitFieldNames(MasterFields);
        // Raised here because VisibleRecords would only show an empty dataset for an unknown
        // detail name.
        for (const UnicodeString& Name : Names)
            if (TopLevelCell(Name) < 0) throw EDatabaseError(u"Field '" + Name + u"' not found");
    }
    FieldDefsForUpdate() = FStructure;
    Records() = VisibleRecords();
}

void TKLMemDataSet::MasterChanged() {
    // Filters the full FData again, so rows hidden under the previous master values can come back.
    if (Active()) RefreshRecords(VisibleRecords());
}

std::unique_ptr<TDataSet> TKLMemDataSet::CreateNestedDataSet(TDataSetField& Field) {
    // BindNestedDataSet finds the definition by the field's index in the top-level list, so a
    // field inside a structured one gets no nested dataset.
    if (Field.ParentField()) return nullptr;
    return std::make_unique<TKLMemDataSet>(nullptr);
}

void TKLMemDataSet::BindNestedDataSet(TDataSetField& Field, TDataSet& Nested) {
    const TFieldDef& Def = FieldDefs()[Field.Index()];
    // Starts without rows, so a null cell gives an empty nested dataset of the right structure.
    TKLDataRecords Records(CellCount(Def.ChildDefs));
    if (const TKLDataCell Cell = CurrentCellOf(Field); Cell.VarType() == varUnknown)
        if (auto* Stored = dynamic_cast<const TKLMemRecords*>(Cell.Value().AsObjectRaw().get()))
            Records = Stored->Rows;
    // The cast relies on CreateNestedDataSet having made the nested dataset.
    static_cast<TKLMemDataSet&>(Nested).SetStoredRecords(Def.ChildDefs, std::move(Records));
}

// ---------------------------------------------------------------------------------------------------------
// TKLScriptedDataSet

KL_IMPLEMENT_CLASS(TKLScriptedDataSet, TKLMemDataSet) {}

TKLScriptedDataSet::TKLScriptedDataSet(TComponent* AOwner) : TKLMemDataSet(AOwner) {
    // The array starts as zeros, which would make the first use of each call fail; -1 turns that
    // off.
    ClearScript();
}

void TKLScriptedDataSet::RaiseOn(TKLDataSetCall Call, int After) {
    // Uses are counted from construction, not from here. With After 2 the third use raises, but if
    // three were already made, the next one does.
    FRaiseAfter[Call] = After < 0 ? 0 : After;
}

void TKLScriptedDataSet::ClearScript() {
    // Call counts and the record count settings are kept.
    FRaiseAfter.fill(-1);
}

void TKLScriptedDataSet::Enter(TKLDataSetCall Call) const {
    // Indexed by TKLDataSetCall, so the names must stay in the order of its members.
    static const char16_t* const Names[CallKinds] = {
        u"Open",  u"Close",  u"First",       u"Last",      u"Next",
        u"Prior", u"MoveBy", u"RecordCount", u"FindField", u"CreateBlobStream"};
    // Counted before the check, so calls that raise are included in CallCount.
    ++FCalls[Call];
    if (FRaiseAfter[Call] >= 0 && FCalls[Call] > FRaiseAfter[Call])
        throw EDatabaseError(UnicodeString(u"Scripted failure of ") + Names[Call]);
}

void TKLScriptedDataSet::SetActive(bool Value) {
    // Setting the current state again is not counted. A scripted failure comes before the base
    // call, so the dataset keeps its state.
    if (Value != Active()) Enter(Value ? dscOpen : dscClose);
    TKLMemDataSet::SetActive(Value);
    FFetchedAll = false;
}

void TKLScriptedDataSet::First() {
    Enter(dscFirst);
    TKLMemDataSet::First();
}

void TKLScriptedDataSet::Last() {
    Enter(dscLast);
    TKLMemDataSet::Last();
    // Reached only when Last succeeds; after a failure the count stays unknown.
    FFetchedAll = true;
}

void TKLScriptedDataSet::Next() {
    Enter(dscNext);
    TKLMemDataSet::Next();
}

void TKLScriptedDataSet::Prior() {
    Enter(dscPrior);
    TKLMemDataSet::Prior();
}

int TKLScriptedDataSet::MoveBy(int Distance) {
    Enter(dscMoveBy);
    return TKLMemDataSet::MoveBy(Distance);
}

int TKLScriptedDataSet::RecordCount() const {
    Enter(dscRecordCount);
    // The base is asked even when its answer is replaced. A reported count takes precedence over
    // the -1 given before Last.
    const int Real = TKLMemDataSet::RecordCount();
    if (FReportedCount) return *FReportedCount;
    return FCountOnlyAfterLast && !FFetchedAll ? -1 : Real;
}

TField* TKLScriptedDataSet::FindField(const UnicodeString& FieldName) {
    // When this dataset is a master, the lookups its detail datasets make while filtering count
    // too.
    Enter(dscFindField);
    return TKLMemDataSet::FindField(FieldName);
}

std::unique_ptr<TStream> TKLScriptedDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    Enter(dscCreateBlobStream);
    return TKLMemDataSet::CreateBlobStream(Field, Mode);
}
