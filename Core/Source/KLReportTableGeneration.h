// KLReportTableGeneration.h — filling a report table from its row-generation rules, in place.
//
// The traversal of a run hands every report table to the table pass. The pass checks the rules,
// applies them in collection order (each rule's template rows copied once per record, or side by
// side in column copies), expands nested rules inside each record copy and merges the columns they
// skip, fills the rows no rule covers, colours the cells by their colour scales and marks the table
// generated. Cells are filled by KLReportGeneratedCells.h. Template row positions are kept as they
// are in the template; the bookkeeping of each block (TKLRuleApplicationInfo) tells where a template
// row stands now, after earlier rules grew or shrank the table.
//
// Every operation returns the proceed flag: false means that an event handler asked to stop; the
// caller returns false at once after its clean-up (levels popped, streams and records freed). Where
// an answer is deliberately not used (the progress reports before a query and after its records),
// the call says why.
#pragma once
#include <memory>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"
#include "KLReportDocObject.h"  // TKLReportScript
#include "KLReportRun.h"
#include "KLReportSingleFieldCells.h"

class TCustomKLData;
class IKLCrossTabGeneration;
class TCustomKLReportGenerator;
class TKLReportGenerationSession;
class TKLReportGenerationSessionItem;
class TKLReportQueryProcessor;
class TKLReportTableItemInfo;
class TKLRowGenerationCustomRule;
class TKLRowGenerationRule;
class TKLTableBlock;
class TKLRowGenerationRules;
class TKLRowGenerationNestedRules;
class TOwnedCollection;
class TStream;

// How one collection of rules is being applied to one block of rows: the table's top-level rules, or
// the sub rules inside one record copy of a parent rule.
class TKLRuleApplicationInfo : public TObject {
public:
    std::vector<bool> ValidRules;       // per rule: takes part
    std::vector<int> InsertedRowCount;  // per rule: net rows its application added to the block so far
    int InitialRowCount = 0;            // template rows of the block
    int FirstRow = 0;                   // table row where the block starts
    int FirstCol = 0, LastCol = 0;      // the block's columns
};

// The header block of a cross-tab: its template rows (one per level) and the columns under the
// level-0 header cell. Empty (LastRow < FirstRow) while the table has no column tree.
struct TKLCrossTabHeaderBlock {
    int FirstRow = 0, FirstCol = 0;
    int LastRow = -1, LastCol = -1;
};

// One pass over one report table. The cross-tab generation (KLReportCrossTabGeneration.h) works on
// the same pass through the accessors of its state.
class TKLTablePass {
public:
    TKLTablePass(TCustomKLReportGenerator& AGenerator, TKLReportGenerationSession& ASession,
                 TCustomKLData& ATraversalData, int AItemNo, TKLReportTableItemInfo& ATable);
    ~TKLTablePass();
    TKLTablePass(const TKLTablePass&) = delete;
    TKLTablePass& operator=(const TKLTablePass&) = delete;

    // The whole pass over the table. ItemDeleted: the table was removed (a rule without records that
    // is the whole table, or is essential); the traversal goes on with the item now at ItemNo.
    [[nodiscard]] bool Run(bool& ItemDeleted);

    // --- the pass's state
    // The table; valid for every step of the pass (only the pass itself deletes it, and then ends).
    TKLReportTableItemInfo& Table() const { return *FTable; }
    TKLReportGenerationSession& Session() const { return *FSession; }
    // The run side of the generator: errors, progress, processors, the published settings and events.
    TKLReportRun& ReportRun() { return FRun; }
    // The applied top-level rule's query (codes replaced) and its processor (owned by its session
    // level); empty and nil between rules.
    const UnicodeString& TopQuery() const { return FTopQuery; }
    TKLReportQueryProcessor* TopProcessor() const { return FTopProcessor; }
    // The cells of one data field code, with the fields they found.
    TKLSingleFieldCells& SingleFieldCells() { return FSingleFieldCells; }

    // --- cross-tab working data
    // No cross-tab can be built: the rules' template rows are deleted instead of applied.
    bool CrossTabFailed() const { return FCrossTabFailed; }
    void SetCrossTabFailed(bool Value) { FCrossTabFailed = Value; }
    // The column tree's root (the cross-tab generation's class); nil without a column tree. The pass
    // frees it after the rows no rule covers.
    std::unique_ptr<TObject>& RootColumn() { return FRootColumn; }
    TKLCrossTabHeaderBlock& HeaderBlock() { return FHeader; }
    // The cross-tab levels finished but kept on the session stack for the summary rows below the rules.
    int KeptLevelCount() const { return FKeptLevelCount; }
    // The cross-tab generation's own data for this pass (freed with the pass).
    std::unique_ptr<TObject>& CrossTabData() { return FCrossTabData; }

    // --- steps the cells and the cross-tab generation share
    // The current row, relative to the block, of template row Row (the rule's FirstRow when RuleIndex
    // names a rule; RuleIndex = the rule count places rows below every rule).
    int GetActualRow(int RuleIndex, int Row, const TOwnedCollection& Rules,
                     const TKLRuleApplicationInfo& Info) const;
    // Runs one of a top-level rule's scripts (nested rules have none).
    [[nodiscard]] bool RunScript(TKLRowGenerationCustomRule& Rule, TKLReportScript Script);

private:
    TKLReportTableItemInfo* FTable;  // nil once the pass has deleted the table
    TKLReportGenerationSession* FSession;
    TKLReportRun FRun;
    TCustomKLData* FTraversalData;  // the document data holding the table
    int FItemNo;                    // the table's item number there

    TKLRuleApplicationInfo* FTopInfo = nullptr;  // nil when the table has no rules; owned by FInfoStack
    std::vector<std::unique_ptr<TKLRuleApplicationInfo>> FInfoStack;  // innermost last
    UnicodeString FTopQuery;
    TKLReportQueryProcessor* FTopProcessor = nullptr;
    int FRecordCount = 0;
    TKLSingleFieldCells FSingleFieldCells;

    bool FCrossTabFailed = false;
    std::unique_ptr<TObject> FRootColumn;
    TKLCrossTabHeaderBlock FHeader;
    int FKeptLevelCount = 0;
    std::unique_ptr<TObject> FCrossTabData;

    IKLCrossTabGeneration& CrossTabGeneration() const;  // the generator's
    bool HasCrossTab() const;                           // the table's cross-tab settings have levels
    [[nodiscard]] bool ValidateRules(TKLRuleApplicationInfo& Info, const TOwnedCollection& Rules,
                                     bool Validate);
    // Expands one rule whose processor has records and is the innermost level; Row is the rule's
    // actual first table row. Count: the record count (block rows when side by side). RowsNow: the
    // rows the rule's output occupies afterwards.
    [[nodiscard]] bool GenerateRuleRows(TKLRowGenerationCustomRule& Rule, TKLReportQueryProcessor& Processor,
                                        int Row, int FirstCol, int LastCol, int& Count, int& RowsNow);
    // Expands the sub rules inside one record copy of Parent starting at Row; RowCount comes in as the
    // copy's row count and goes out grown or shrunk.
    [[nodiscard]] bool ApplySubRules(int Row, int FirstCol, int LastCol, int& RowCount,
                                     TKLRowGenerationCustomRule& Parent);
    // The ColCount skipped columns from Col (on one side) of a nested rule's RowCount output rows from
    // Row: merged with the previous nested rule (whose output starts at PrevRow) when it skipped as
    // many columns on that side (PrevColCount; -1 when it is not to be merged with), else merged down.
    [[nodiscard]] bool MergeSkippedColumns(int PrevRow, int Row, int Col, int ColCount, int PrevColCount,
                                           int RowCount);
    // The skipped columns of a nested rule's output: each cell of the first row spans the RowCount rows
    // (the others are emptied); or, merged with the previous nested rule, the previous rule's merged
    // cell grows over them (the first row's cell is filled and its content joins it). False: a stop.
    void MergeCellsDown(int Row, int Col, int ColCount, int RowCount);
    [[nodiscard]] bool MergeCellsWithPrevious(int PrevRow, int Row, int Col, int RowCount, int ColCount);
    // The rows of a block that no rule of Rules covers; Info nil: the whole table.
    [[nodiscard]] bool ProcessUncoveredRows(const TKLRuleApplicationInfo* Info,
                                            const TOwnedCollection* Rules);
    // Column copies in the rule's rows (and the partly used last block row); Count: block rows.
    void PrepareSideBySideCopies(TKLRowGenerationRule& Rule, int Row, int Count, int Records);
    [[nodiscard]] bool GenerateRecordRows(TKLRowGenerationCustomRule& Rule,
                                          TKLReportQueryProcessor& Processor, int Row, int FirstCol,
                                          int LastCol, int Level, const TKLTableBlock* Template,
                                          TKLReportGenerationSessionItem& Item, int& RowsNow);
    [[nodiscard]] bool GenerateSideBySideRows(TKLRowGenerationRule& Rule, TKLReportQueryProcessor& Processor,
                                              int Row, int Level, int Count, int Records,
                                              const TKLTableBlock* Template,
                                              TKLReportGenerationSessionItem& Item, int& RowsNow);
    // The checks every cross-tab passes first, then the cross-tab generation's preparation.
    [[nodiscard]] bool PrepareCrossTabColumns();
    // The pass's steps for one top-level rule (Index into the rules).
    [[nodiscard]] bool ApplyTopRule(int Index, bool& ItemDeleted, bool& PassEnded);
    // The header block bounds from the settings, once the first rule has a column tree.
    void SetHeaderBlock();
    void AfterRowsPasted(int Row, int RowCount, bool Walked);
    void ClearCell(int Row, int Col);
};
