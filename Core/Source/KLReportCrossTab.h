// KLReportCrossTab.h — the working data of a cross-tab while it is generated: the column tree, the
// output rows of one cross-tab rule, and that rule's value matrix for the aggregates.
//
// Nothing here decides anything about the report: the structures keep values in order, find and
// insert them, sort them by caption and answer the matrix queries. The cross-tab columns
// (KLReportCrossTabColumns.h) and rows (KLReportCrossTabRows.h) build and fill them; the run session
// holds a rule's rows and matrix on the rule's level and reads the column tree through its current
// cross-tab column.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportFunctions.h"          // IKLReportValueMatrix
#include "KLReportGenerationSession.h"  // IKLReportCrossTabColumn
#include "KLReportPlugins.h"            // TKLReportFieldType
#include "KLReportTable.h"              // TKLReportSortType, TKLCrossTabLevel
#include "KLReportTypes.h"

class TKLReportQueryProcessor;

using TKLReportFieldTypeArray = std::vector<TKLReportFieldType>;

// ================================================================================== rows

// One output row of a cross-tab rule.
class TKLCrossTabRowInfo : public TObject {
public:
    TKLCrossTabRowInfo(int KeyFieldCount, int CrossTabColCount);

    TKLReportVariantArray KeyFieldValues;  // per key field, from the row's first record; Null when empty
    // Per data column (the last-level values across the whole tree, from 0): the record shown there,
    // -1 when the column is empty in this row.
    TKLReportIntegerArray CrossTabRecordMap;
    int FirstRecord = 0;  // the record that made the row
};

// The output rows of one cross-tab rule, in the order in which their key combinations first occurred;
// owns its rows. Beside the list an index by key values answers GetIndexOfRecord in constant time with
// the result of a search from the first row.
class TKLCrossTabRowList : public TObject {
public:
    TKLCrossTabRowList();
    ~TKLCrossTabRowList() override;
    TKLCrossTabRowList(const TKLCrossTabRowList&) = delete;
    TKLCrossTabRowList& operator=(const TKLCrossTabRowList&) = delete;

    int Count() const { return int(FItems.size()); }
    TKLCrossTabRowInfo& GetItem(int Index) const { return *FItems.at(size_t(Index)); }
    // Replaces the row at Index (the old one is freed).
    void SetItem(int Index, std::unique_ptr<TKLCrossTabRowInfo> Value);

    // Appends a row built from the processor's current record: the key fields read by index (Null for
    // an empty field), every data column empty, FirstRecord as given.
    TKLCrossTabRowInfo& AddItem(const TKLReportIntegerArray& KeyFieldIndexes,
                                TKLReportQueryProcessor& Processor, int CrossTabColCount, int FirstRecord);
    // The first row whose key values equal the current record's by the processor's IsEqual (Null equals
    // an empty field; texts by the case flag; floats within 1e-8), or -1. Without key fields every row
    // matches. KeyFieldIndexes must be the ones the rows were added with.
    int GetIndexOfRecord(const TKLReportIntegerArray& KeyFieldIndexes, TKLReportQueryProcessor& Processor,
                         bool CaseSensitive);

private:
    struct TKeyPart;
    std::vector<std::unique_ptr<TKLCrossTabRowInfo>> FItems;
    // The index: rows by a key under which every row that can equal a record is found. It is given up
    // (searches go linearly) when a key field changes its type between records.
    std::vector<TKLReportFieldType> FKeyTypes;  // the key fields' types at the first row
    std::unordered_map<std::string, std::vector<int>> FIndex;
    bool FIndexCaseSensitive = false;
    bool FIndexValid = false;  // FIndex holds every row under the current case flag
    bool FIndexUsable = true;  // the key types stayed the same

    int LinearSearch(const TKLReportIntegerArray& KeyFieldIndexes, TKLReportQueryProcessor& Processor,
                     bool CaseSensitive) const;
    bool Matches(const TKLCrossTabRowInfo& Row, const TKLReportIntegerArray& KeyFieldIndexes,
                 TKLReportQueryProcessor& Processor, bool CaseSensitive) const;
    void IndexRow(int Index);
    void RebuildIndex(bool CaseSensitive);
};

// ================================================================================== columns

class TKLCrossTabColumn;

// An owning list of column nodes.
class TKLCrossTabColumns {
public:
    int Count() const { return int(FItems.size()); }
    TKLCrossTabColumn* GetItem(int Index) const { return FItems.at(size_t(Index)).get(); }
    // Stores Value at Index and hands back the node that stood there.
    std::unique_ptr<TKLCrossTabColumn> SetItem(int Index, std::unique_ptr<TKLCrossTabColumn> Value);
    TKLCrossTabColumn& Insert(int Index, std::unique_ptr<TKLCrossTabColumn> Item);
    TKLCrossTabColumn& Add(std::unique_ptr<TKLCrossTabColumn> Item) {
        return Insert(Count(), std::move(Item));
    }
    void Delete(int Index);  // frees the node
    void Exchange(int A, int B);

private:
    std::vector<std::unique_ptr<TKLCrossTabColumn>> FItems;
};

// One node of the column tree: the values of one level under one value of the level above. A node
// either owns the children of its values or shares those of another node (ChildrenSource); callers
// work on GetChildrenSource for the values and children that count.
class TKLCrossTabColumn : public TObject, public IKLReportCrossTabColumn {
public:
    TKLCrossTabColumn(TKLCrossTabLevel& ALevel, TKLCrossTabColumn* AParent);
    ~TKLCrossTabColumn() override;
    TKLCrossTabColumn(const TKLCrossTabColumn&) = delete;
    TKLCrossTabColumn& operator=(const TKLCrossTabColumn&) = delete;

    TKLCrossTabLevel* CrossTab;                   // the level settings (not owned)
    TKLCrossTabColumn* Parent;                    // the node of the level above, nil for the root
    TKLCrossTabColumn* ChildrenSource = nullptr;  // the node whose values and children this one shares
    // The node through whose value the generation came to this one; a shared node has several parents,
    // so the generation sets it on the way down. Cross-tab fields follow it (then Parent).
    TKLCrossTabColumn* PathParent = nullptr;
    TKLReportVariantArray FieldValues;
    TKLReportStringArray FieldCaptions;  // parallel to FieldValues when the level has captions
    int CurrentValueIndex = -1;
    int SummaryColCount = 0;  // summary columns after this node's values
    int TotalColCount = 0;    // table columns under the node (set when the columns are inserted)
    int TotalDataCount = 0;   // data columns under the node

    TKLCrossTabColumn& GetChildrenSource() { return ChildrenSource ? *ChildrenSource : *this; }
    const TKLCrossTabColumn& GetChildrenSource() const { return ChildrenSource ? *ChildrenSource : *this; }
    // The children of the source's values, created empty on first use.
    TKLCrossTabColumns& GetChildren();
    // Whether the source has at least one child (creates nothing).
    bool HasChildren() const;
    // The number of last-level nodes below (1 for a node without children), shared nodes counted once
    // for every node that shares them.
    int GetFinalDescendantCount() const;

    // Where V stands or belongs in this node's values, compared with the processor's comparison rules
    // under FieldType and the case flag. A result >= 0 with Insertion true is where V is to be
    // inserted; with Insertion false the position of an equal value. -1: an equal value exists and
    // ForInsertionOnly asked for new values only, or the sort type is unknown. Sorted types search by
    // halves; klrstNoSort searches from the first value and appends.
    int GetValueInsertionIndex(TKLReportFieldType FieldType, const Variant& V, TKLReportSortType SortType,
                               bool CaseSensitive, bool ForInsertionOnly, bool& Insertion) const;
    // Inserts V at Index (Index = the value count appends); with InsertCaption the captions grow too,
    // and the caller sets the caption at Index.
    void InsertValue(int Index, const Variant& V, bool InsertCaption);
    // Removes value Index and its caption.
    void DeleteValue(int Index);
    // Orders the values by their captions under the level's case flag and sort direction (not stable);
    // with SortChildren each value keeps its child. Nothing without captions.
    void SortByCaptions(bool SortChildren);

    // IKLReportCrossTabColumn
    IKLReportCrossTabColumn* GetParentColumn() const override;
    UnicodeString GetLevelFieldName() const override;
    UnicodeString GetLevelCaptionFieldName() const override;
    int GetCurrentValueIndex() const override { return CurrentValueIndex; }
    const TKLReportVariantArray& GetSourceFieldValues() const override {
        return GetChildrenSource().FieldValues;
    }
    const TKLReportStringArray& GetSourceFieldCaptions() const override {
        return GetChildrenSource().FieldCaptions;
    }

private:
    std::unique_ptr<TKLCrossTabColumns> FChildren;
    void DoSortByCaptions(bool SortChildren, int L, int R);
    int CompareColumnCaptions(const UnicodeString& A, const UnicodeString& B) const;
};

// ================================================================================== value matrix

// The value matrix of one cross-tab rule: the numeric value fields of all the rule's records, offered
// to the aggregates over the output rows and data columns of the current summary.
class TKLCrossTabValues : public TObject, public IKLReportValueMatrix {
public:
    TKLReportStringArray FieldNames;                 // the value fields
    TKLReportIntegerArray FieldIndexes;              // their indexes in the rule's processor
    TKLReportFieldTypeArray FieldTypes;              // their types
    std::vector<TKLReportVariantArray> FieldValues;  // [field][record]
    int RowIndex = 0;                                // the output row aggregates cover; -1: all rows
    int RangeStart = 0, RangeEnd = 0;                // the data columns they cover; none when End < Start
    const TKLCrossTabRowList* Rows = nullptr;        // not owned; nil until the matrix is ready

    // One array of RecordCount unassigned values per value field.
    void AllocateValuesArray(int RecordCount);
    // Copies the value fields of the processor's current record into record RecNo (Null when empty).
    void FillRecord(TKLReportQueryProcessor& Processor, int RecNo);

    // IKLReportValueMatrix
    void GetRange(int& R1, int& R2, int& C1, int& C2) override;
    const TKLReportIntegerArray& GetIndexes(int R) override;
    const TKLReportVariantArray& GetValues(int ValueID) override;
    TKLReportFieldType GetFieldType(int ValueID) override;
    bool IsReady() override { return Rows != nullptr; }
    // The first value field of that name, ignoring case by the locale; -1 when none.
    int GetValueID(const UnicodeString& ValueName) override;
};

// ================================================================================== pass data

// What the cross-tab generation keeps for one table pass besides the column tree.
class TKLCrossTabPassData : public TObject {
public:
    int DataColWidth = 1;          // the table columns of one data cell (the last level's header span)
    bool ColumnsInserted = false;  // the column tree's columns and header cells are in the table
    // Levels whose own MaxColCount was reached (reported once per level and pass).
    std::vector<const TKLCrossTabLevel*> LevelsOverLimit;
};
