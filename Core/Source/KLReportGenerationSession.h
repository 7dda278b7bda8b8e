// KLReportGenerationSession.h — the state of one report run: the stack of data levels, the scratch
// editor and the cross-tab column being generated.
//
// Every operation of a run receives the session. Level 0 of the stack (index 0) is the outermost data
// query, the last index the innermost. It answers the lookups of the template language: which level
// a query name refers to (a rule name, "^" for parents), record numbers, variables visible at the
// current point, cross-tab field values and the cross-tab value matrix for aggregates. It is handed to
// applications as a plain TObject through the calculator and three events.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportRun.h"
#include "KLReportTypes.h"

class IKLReportValueMatrix;
class TCustomKLData;
class TCustomKLReportGenerator;
class TKLConditionalTable;
class TKLHiddenEditor;
class TKLReportQueryProcessor;
class TKLReportTableCellData;
class TKLReportTableItemInfo;

// A column of the cross-tab being generated, as the session reads it; the cross-tab working data
// implements it. Parent is the column whose value the current path went through (nil at the top).
class IKLReportCrossTabColumn {
public:
    virtual ~IKLReportCrossTabColumn() = default;
    virtual IKLReportCrossTabColumn* GetParentColumn() const = 0;
    // The level settings' field and caption field names.
    virtual UnicodeString GetLevelFieldName() const = 0;
    virtual UnicodeString GetLevelCaptionFieldName() const = 0;
    // The index of the current value in the value source (the column's children source).
    virtual int GetCurrentValueIndex() const = 0;
    virtual const TKLReportVariantArray& GetSourceFieldValues() const = 0;
    virtual const TKLReportStringArray& GetSourceFieldCaptions() const = 0;
};

// One data level.
class TKLReportGenerationSessionItem : public TObject {
public:
    TKLReportGenerationSessionItem(std::unique_ptr<TKLReportQueryProcessor> AQueryProcessor,
                                   TKLReportTableItemInfo* ATable, TKLReportTableCellData* ACell,
                                   const UnicodeString& AName);
    ~TKLReportGenerationSessionItem() override;

    std::unique_ptr<TKLReportQueryProcessor> QueryProcessor;  // owned
    TKLReportTableItemInfo* Table = nullptr;  // the table whose rule opened this level, or nil
    TKLReportTableCellData* Cell = nullptr;   // the cell whose own query opened this level, or nil
    UnicodeString Name;                       // the rule's name; empty for root, cells and "query"
    // Records done but kept for cross-tab summary rows: invisible to lookups by name, "^", level number
    // and to variable lookups.
    bool IsFinished = false;
    int RecNo = -1;  // 0-based current record; -1 until the first record is applied
    // The cross-tab values of a cross-tab row level (shared with whoever else holds them), nil
    // otherwise; CrossTabValues is the same object seen as its class (not owned through this field).
    std::shared_ptr<IKLReportValueMatrix> CrossTabValuesIfc;
    TObject* CrossTabValues = nullptr;
    std::unique_ptr<TObject> CrossTabRows;  // owned
};

class TKLReportGenerationSession : public TObject {
public:
    // Builds the scratch editor from the document's style sheet, units and options.
    TKLReportGenerationSession(TCustomKLReportGenerator& Generator, TCustomKLData& KLData);
    ~TKLReportGenerationSession() override;
    TKLReportGenerationSession(const TKLReportGenerationSession&) = delete;
    TKLReportGenerationSession& operator=(const TKLReportGenerationSession&) = delete;

    TCustomKLReportGenerator& ReportGenerator() const { return FRun.Generator(); }
    // The run side of the generator for the handlers of this run.
    TKLReportRun& Run() { return FRun; }
    TCustomKLData& KLData() const { return *FKLData; }
    // The scratch document: shares the document's styles, units and options; content loaded into it
    // may add styles of its own.
    TKLHiddenEditor& ReportHelper() const { return *FReportHelper; }
    // The cross-tab column whose cells are being generated, or nil (set and cleared by the cross-tab
    // generation; not owned).
    IKLReportCrossTabColumn* CrossTab = nullptr;
    // The document whose item 0 the traversal callback deleted last (so that coming back to item 0
    // is not taken for entering that document again); kept by the field-code traversal.
    TCustomKLData* FirstItemDeletedIn = nullptr;
    // The conditional blocks of the text item being scanned, or nil (kept by the field-code scan of a
    // text item, used by the conditional commands; not owned).
    TKLConditionalTable* Conditionals = nullptr;

    int Count() const { return static_cast<int>(FItems.size()); }
    TKLReportGenerationSessionItem& Items(int Index) const { return *FItems.at(Index); }
    TKLReportGenerationSessionItem& Last() const { return *FItems.back(); }
    int FinishedItemsCount() const { return FFinishedItemsCount; }
    // Changes whenever a level is added, finished or taken out: what a name finds is the same while
    // it stays.
    uint64_t LevelsVersion() const { return FLevelsVersion; }

    // Appends a level that owns QueryProcessor.
    TKLReportGenerationSessionItem& Push(std::unique_ptr<TKLReportQueryProcessor> QueryProcessor,
                                         TKLReportTableItemInfo* Table, TKLReportTableCellData* Cell,
                                         const UnicodeString& Name);
    // On the innermost level: Finished false deletes it (with its processor); true keeps it, marked
    // finished.
    void Pop(bool Finished);
    // Takes the innermost level out without freeing it.
    std::unique_ptr<TKLReportGenerationSessionItem> PopTemporary();

    // The processor of the level named: "" the innermost unfinished level; n "^" the (n + 1)-th
    // unfinished level from the innermost; otherwise the innermost unfinished level of that rule name
    // (ignoring case). Nil when there is none.
    TKLReportQueryProcessor* GetQueryProcessor(const UnicodeString& Name) const;
    // Level numbers count unfinished levels from the innermost (0). False when there is no such level.
    bool IsFirstRecord(int Level, bool& IsFirst) const;
    bool GetRecNo(int Level, int& RecNo) const;
    // The unfinished level of that number, or nil.
    TKLReportGenerationSessionItem* GetLevel(int Level) const;
    // True when any level but the innermost was opened by a table or a cell.
    bool IsNestedInTable() const;

    // Variables visible here: the tables of unfinished levels from the innermost, then the generator's.
    // Names ignore case.
    bool FindVariable(const UnicodeString& Name, TStringList*& List, int& Index) const;
    bool GetVariableValue(const UnicodeString& Name, UnicodeString& Value, TObject*& Obj) const;
    // A field of the current cross-tab column path, by field name or caption field name.
    bool GetCrossTabField(const UnicodeString& Name, Variant& V) const;
    // The innermost ready cross-tab matrix (finished levels included) and the index of FieldName in it.
    bool GetCrossTabValues(const UnicodeString& FieldName, std::shared_ptr<IKLReportValueMatrix>& Matrix,
                           int& FieldIndex) const;

    // Gives the scratch editor's style the document's current text, paragraph and list styles again.
    void ResetTempStyles();

private:
    TKLReportRun FRun;
    TCustomKLData* FKLData;
    std::unique_ptr<TKLHiddenEditor> FReportHelper;
    std::vector<std::unique_ptr<TKLReportGenerationSessionItem>> FItems;
    int FFinishedItemsCount = 0;
    uint64_t FLevelsVersion = 0;
};
