// KLDataSet.h — the database layer: datasets, their fields and data sources.
//
// A TDataSet is a cursor over records of typed fields. Every dataset of this layer buffers its records
// when it opens (compactly, see KLDataRecords.h), so its record count is exact and it can move in both
// directions. A descendant fills the field definitions and the records in InternalOpen; the cursor, the
// fields, bookmarks, blob streams and nested datasets are served here.
//
// Fields are made from the field definitions when the dataset opens; a dataset that opens again with
// the same definitions keeps its field objects, so that handles taken before a re-open stay valid.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "db/KLDataRecords.h"
#include "rtl/KLComponent.h"
#include "rtl/KLStreams.h"
#include "rtl/Variant.h"

class TDataSet;
class TDataSource;
class TField;
class TObjectField;
class TDataSetField;

// The platform's field data types, in the platform's order.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};

enum TDataSetState { dsInactive, dsBrowse };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// The kinds of types, as the field classes group them.
bool IsBlobFieldType(TFieldType Type);      // bytes and text kept as blobs (memos included)
bool IsMemoFieldType(TFieldType Type);      // ftMemo, ftWideMemo, ftFmtMemo, ftOraClob
bool IsObjectFieldType(TFieldType Type);    // ftADT, ftArray, ftDataSet, ftReference
bool IsIntegerFieldType(TFieldType Type);   // every whole-number kind
bool IsFloatFieldType(TFieldType Type);     // every fractional-number kind
bool IsStringFieldType(TFieldType Type);    // short text kinds (not memos)
bool IsDateTimeFieldType(TFieldType Type);  // dates, times and time stamps

enum TFieldsAutoCreateMode { acExclusive, acCombineComputed, acCombineAlways };
enum TFieldPositionMode { poLast, poFirst, poFieldNo };

// How a dataset makes and places its fields: a settings object that data providers keep and hand on to
// datasets that read it.
class TFieldOptions : public TPersistent {
    KL_DECLARE_CLASS(TFieldOptions, TPersistent)
public:
    TFieldsAutoCreateMode AutoCreateMode = acExclusive;
    TFieldPositionMode PositionMode = poLast;
    bool UpdatePersistent = false;
    void Assign(const TPersistent& Source) override;
};

// The names of a list such as "Id; Name", separated by ";" and trimmed; empty names are left out.
std::vector<UnicodeString> SplitFieldNames(const UnicodeString& Names);

// The definition of one field: its name, type, and the parts of a structured or nested field.
struct TFieldDef {
    UnicodeString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    std::vector<TFieldDef> ChildDefs;  // ftADT/ftArray: the parts; ftDataSet: the nested record's fields
};
using TFieldDefs = std::vector<TFieldDef>;

// Whether two field names are the same by the locale, ignoring case (as AnsiSameText), without the
// collator for the usual names of printable ASCII.
bool SameFieldName(const UnicodeString& A, const UnicodeString& B);

// A list of fields, owned by a dataset or by an object field.
class TFields {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // The field at Index; an index out of range raises EListError.
    TField& operator[](int Index) const;
    // The field named Name (ignoring case), or nullptr.
    TField* FindField(const UnicodeString& Name) const;

private:
    friend class TDataSet;
    friend class TObjectField;
    std::vector<std::unique_ptr<TField>> FItems;
};

// A field of a dataset: reads the value of the current record.
class TField : public TObject {
public:
    TField(TDataSet* DataSet, const TFieldDef& Def);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    const UnicodeString& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    // Position in the list that holds the field.
    int Index() const { return FIndex; }
    // The structured field this field is a part of, or nullptr.
    TObjectField* ParentField() const { return FParentField; }
    // "Parent.Child" for parts of structured fields, else the field name.
    UnicodeString FullName() const;

    // The label shown for the field; the field name until one is set.
    UnicodeString DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const UnicodeString& Value) { FDisplayLabel = Value; }
    bool Visible = true;

    virtual bool IsBlob() const { return false; }
    bool IsNull() const;

    // Readers of the current record's value. A closed dataset raises EDatabaseError; a value that has no
    // such reading raises EConvertError. A null value reads as "", 0, false or the zero date.
    virtual Variant AsVariant() const;
    virtual UnicodeString AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    long double AsExtended() const { return AsFloat(); }
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

protected:
    // The stored cell of the current record; empty when the dataset has no current record.
    TKLDataCell CurrentCell() const;
    [[noreturn]] void RaiseConvertError(const UnicodeString& Kind) const;

private:
    template <class T, class Conv>
    T ReadAs(T Zero, const char16_t* Kind, Conv Convert) const;

    friend class TDataSet;
    friend class TObjectField;
    friend class TFields;
    TDataSet* FDataSet;
    TObjectField* FParentField = nullptr;
    UnicodeString FFieldName;
    bool FPlainName;  // the name is of printable ASCII only (compared without the collator)
    TFieldType FDataType;
    int FSize;
    int FIndex = 0;
    int FCellIndex = 0;  // position of the field's value in a buffered record
    UnicodeString FDisplayLabel;
};

// A field whose value is a byte string: pictures, documents, binary data.
class TBlobField : public TField {
public:
    using TField::TField;
    bool IsBlob() const override { return true; }
    // Null gives Null; other content gives one code unit per byte.
    Variant AsVariant() const override;
    // The content read as UTF-8 text.
    UnicodeString AsString() const override;
    // The content as bytes: a memo's text as UTF-16LE (ftWideMemo) or UTF-8 (the 8-bit memo kinds).
    TBytes AsBytes() const;
    void SaveToStream(TStream& Stream) const;
};

// A blob field holding text.
class TMemoField : public TBlobField {
public:
    using TBlobField::TBlobField;
    Variant AsVariant() const override;
    UnicodeString AsString() const override;
};

// A blob field holding a picture.
class TGraphicField : public TBlobField {
public:
    using TBlobField::TBlobField;
};

// A structured field: a record (ftADT), an array (ftArray) or a nested dataset (ftDataSet), with parts.
class TObjectField : public TField {
public:
    using TField::TField;
    int FieldCount() const { return FFields.Count(); }
    const TFields& Fields() const { return FFields; }
    Variant AsVariant() const override;
    UnicodeString AsString() const override;

private:
    friend class TDataSet;
    TFields FFields;
};

// A field whose value is a whole dataset: the detail records of the current record.
class TDataSetField : public TObjectField {
public:
    using TObjectField::TObjectField;
    ~TDataSetField() override;
    // The nested dataset, owned by the field. It follows the current record of the dataset that holds
    // the field: asked for on another record, it is bound again and opened. Nullptr when the dataset
    // that holds the field offers no nested dataset for it.
    TDataSet* NestedDataSet();

private:
    friend class TDataSet;
    std::unique_ptr<TDataSet> FNested;
    uint64_t FBoundTo = 0;  // the holder's record version the nested dataset was bound for
};

// A position in a dataset that can be returned to while the dataset stays open.
struct TBookmark {
    uint64_t OpenVersion = 0;  // 0: no bookmark
    int Record = -1;
    bool operator==(const TBookmark&) const = default;
};

using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;

class TDataSet : public TComponent {
    KL_DECLARE_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    bool Active() const { return FState != dsInactive; }
    // Opening runs BeforeOpen, reads the records, moves to the first one and runs AfterOpen; a failure
    // leaves the dataset closed and raises. Closing runs BeforeClose and AfterClose.
    virtual void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // Navigation; each raises EDatabaseError on a closed dataset.
    virtual void First();
    virtual void Last();
    virtual void Next();
    virtual void Prior();
    // Moves by Distance records (negative: backwards) and returns the number of records moved, negative
    // when moving backwards. Moving past an end stops on the last (first) record and sets Eof (Bof).
    virtual int MoveBy(int Distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const;
    // The number of records; a closed dataset raises EDatabaseError.
    virtual int RecordCount() const;
    // The 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int Value);

    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& Bookmark) const;
    // Returns to the bookmarked record; an invalid bookmark raises EDatabaseError.
    void GotoBookmark(const TBookmark& Bookmark);
    // Negative, 0 or positive by record order; invalid bookmarks sort first.
    int CompareBookmarks(const TBookmark& A, const TBookmark& B) const;

    // The top-level fields. Parts of structured fields are reached through their TObjectField.
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    // The field of that name, ignoring case (a part of a structured field by "Parent.Child"); nullptr
    // when none.
    virtual TField* FindField(const UnicodeString& FieldName);
    // As FindField, raising EDatabaseError when there is no such field.
    TField& FieldByName(const UnicodeString& FieldName);
    // The definitions the fields were made from; filled when the dataset opens.
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    // The number of cells a buffered record of the given definitions holds.
    static int CellCount(const TFieldDefs& Defs);

    // A new read-only stream over a blob field's content in the current record (a memo's text as
    // UTF-16LE bytes without a byte-order mark for ftWideMemo, UTF-8 for the 8-bit memos). Another field,
    // a write mode or a closed dataset raises EDatabaseError.
    virtual std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);

    // While controls are disabled, data sources hear nothing; enabling the last level tells them once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // The dataset's master source, for datasets that follow a master; nullptr by default.
    virtual TDataSource* GetMasterSourceProperty() const { return nullptr; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll;

protected:
    // Fills FieldDefs and Rows for a dataset that opens; may raise, which leaves the dataset closed.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // A new, closed dataset serving the nested dataset field Field; nullptr when not offered.
    virtual std::unique_ptr<TDataSet> CreateNestedDataSet(TDataSetField& Field);
    // Makes Nested hold the detail records of the current record; Nested is closed on entry.
    virtual void BindNestedDataSet(TDataSetField& Field, TDataSet& Nested);

    TFieldDefs& FieldDefsForUpdate() { return FFieldDefs; }
    // The buffered records, one cell per field and part of a field (depth-first order of the definitions).
    // Records of another cell count are given the definitions' count when the dataset opens.
    TKLDataRecords& Records() { return FRecords; }
    const TKLDataRecords& Records() const { return FRecords; }
    // The current record's index in Rows, -1 when the dataset is closed or empty.
    int CurrentIndex() const { return FCurrent; }
    // The stored value of Field (a field of this dataset) in the current record; empty when none.
    TKLDataCell CurrentCellOf(const TField& Field) const;
    // Refills the records of an open dataset (after a change of what it shows) and moves to the first.
    void RefreshRecords(TKLDataRecords NewRecords);
    void CheckActive() const;

    // Following a master: the data source whose dataset this one follows, told of its changes through
    // MasterChanged. The link is cleared when either side is freed.
    void SetMasterLink(TDataSource* Source);
    TDataSource* MasterLink() const { return FMasterLink; }
    virtual void MasterChanged() {}

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataSetField;

    void BuildFields();
    // Gives the records the cell count of the definitions.
    void FitRecords();
    void MoveTo(int Index, bool AtBof, bool AtEof, bool Force = false);
    int Move(int Distance);
    void RecordChanged();  // the current record or the set of records changed
    void NotifyDataSources();
    void RemoveDataSource(TDataSource* Source);

    TDataSetState FState = dsInactive;
    TFieldDefs FFieldDefs;
    TFields FFields;
    TKLDataRecords FRecords;
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    uint64_t FOpenVersion = 0;    // grows at every open; bookmarks of an earlier open are invalid
    uint64_t FRecordVersion = 1;  // grows at every change of the current record
    int FDisableCount = 0;
    bool FPendingDataChange = false;
    std::vector<TDataSource*> FDataSources;
    TDataSource* FMasterLink = nullptr;
};

// Links data-aware consumers to a dataset: it tells them when the dataset moves, opens or closes.
class TDataSource : public TComponent {
    KL_DECLARE_CLASS(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* AOwner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }
    bool Enabled = true;
    // Raised after the dataset opened, closed or moved to another record (not while controls are disabled).
    std::function<void(TDataSource& Sender)> OnDataChange;

private:
    friend class TDataSet;
    TDataSet* FDataSet = nullptr;
    std::vector<TDataSet*> FDetails;  // datasets that follow this source
};
