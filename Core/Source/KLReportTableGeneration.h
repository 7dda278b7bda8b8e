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
// caller returns false at once after its clean-up (levels popped, streams and records freed).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"
#include "KLReportDocObject.h"  // TKLReportScript

class TCustomKLData;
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

// The state of one table pass. The cross-tab generation shares it (its own working data goes into
// the fields marked so).
class TKLTablePass {
public:
    TKLTablePass(TCustomKLReportGenerator& AGenerator, TKLReportGenerationSession& ASession,
                 TCustomKLData& ATraversalData, int AItemNo, TKLReportTableItemInfo& ATable);
    ~TKLTablePass();
    TKLTablePass(const TKLTablePass&) = delete;
    TKLTablePass& operator=(const TKLTablePass&) = delete;

    TKLReportTableItemInfo* Table;
    TCustomKLReportGenerator* Generator;
    TKLReportGenerationSession* Session;
    TCustomKLData* TraversalData;  // the document data holding the table
    int ItemNo;                    // the table's item number there

    TKLRuleApplicationInfo* TopInfo = nullptr;  // nil when the table has no rules; owned by InfoStack
    std::vector<std::unique_ptr<TKLRuleApplicationInfo>> InfoStack;  // innermost last
    UnicodeString TopQuery;                           // the applied top-level rule's query, codes replaced
    TKLReportQueryProcessor* TopProcessor = nullptr;  // its processor (owned by its session level)
    int RecordCount = 0;

    // Cross-tab working data.
    bool CrossTabFailed = false;
    std::unique_ptr<TObject> RootColumn;  // the column tree's root; nil without a built cross-tab
    int HeaderFirstRow = 0, HeaderFirstCol = 0, HeaderLastRow = -1, HeaderLastCol = -1;
    int KeptLevelCount = 0;

    // --- the pass
    // The whole pass over the table. ItemDeleted: the table was removed (a rule without records that
    // is the whole table, or is essential); the traversal goes on with the item now at ItemNo.
    bool Run(bool& ItemDeleted);

    bool ValidateRules(TKLRuleApplicationInfo& Info, const TOwnedCollection& Rules, bool Validate);
    // The current row, relative to the block, of template row Row (the rule's FirstRow when RuleIndex
    // names a rule; RuleIndex = the rule count places rows below every rule).
    int GetActualRow(int RuleIndex, int Row, const TOwnedCollection& Rules,
                     const TKLRuleApplicationInfo& Info) const;
    // Expands one rule whose processor has records and is the innermost level; Row is the rule's
    // actual first table row. Count: the record count (block rows when side by side). RowsNow: the
    // rows the rule's output occupies afterwards.
    bool GenerateRuleRows(TKLRowGenerationCustomRule& Rule, TKLReportQueryProcessor& Processor, int Row,
                          int FirstCol, int LastCol, int& Count, int& RowsNow);
    // Expands the sub rules inside one record copy of Parent starting at Row; RowCount comes in as the
    // copy's row count and goes out grown or shrunk.
    bool ApplySubRules(int Row, int FirstCol, int LastCol, int& RowCount, TKLRowGenerationCustomRule& Parent);
    // The skipped columns of a nested rule's output: each cell of the first row spans the RowCount rows
    // (the others are emptied); or, merged with the previous nested rule, the previous rule's merged
    // cell grows over them (the first row's cell is filled and its content joins it). False: a stop.
    bool MergeCellsDown(int Row, int Col, int ColCount, int RowCount);
    bool MergeCellsWithPrevious(int PrevRow, int Row, int Col, int RowCount, int ColCount);
    // The rows of a block that no rule of Rules covers; Info nil: the whole table.
    bool ProcessUncoveredRows(const TKLRuleApplicationInfo* Info, const TOwnedCollection* Rules);

private:
    // Column copies in the rule's rows (and the partly used last block row); Count: block rows.
    void PrepareSideBySideCopies(TKLRowGenerationRule& Rule, int Row, int Count, int Records);
    bool GenerateRecordRows(TKLRowGenerationCustomRule& Rule, TKLReportQueryProcessor& Processor, int Row,
                            int FirstCol, int LastCol, int Level, const TKLTableBlock* Template,
                            TKLReportGenerationSessionItem& Item, int& RowsNow);
    bool GenerateSideBySideRows(TKLRowGenerationRule& Rule, TKLReportQueryProcessor& Processor, int Row,
                                int Level, int Count, int Records, const TKLTableBlock* Template,
                                TKLReportGenerationSessionItem& Item, int& RowsNow);
    // The cross-tab steps (KLCrossTabPassHooks).
    bool PrepareCrossTabColumns();
    bool BuildAutoColumns(TKLReportQueryProcessor& Processor);
    // The pass's steps for one top-level rule (Index into the rules).
    bool ApplyTopRule(int Index, bool& ItemDeleted, bool& PassEnded);
    bool RunScript(TKLRowGenerationCustomRule& Rule, TKLReportScript Script);
    void AfterRowsPasted(int Row, int RowCount, bool Walked);
    void ClearCell(int Row, int Col);
};

// The cross-tab steps the pass calls at fixed points; the cross-tab generation installs them. While
// PrepareCrossTabColumns is not installed, a table with cross-tab levels is reported as a cross-tab
// that cannot be built (after the checks of its settings) and its rules' template rows are deleted.
struct TKLCrossTabPassHooks {
    std::function<bool(TKLTablePass& Pass)> PrepareCrossTabColumns;
    std::function<bool(TKLTablePass& Pass, TKLReportQueryProcessor& Processor)> BuildAutoColumns;
    std::function<bool(TKLTablePass& Pass)> InsertCrossTabColumns;
    // The rows of a rule under the column tree; Count receives the number of output rows.
    std::function<bool(TKLTablePass& Pass, TKLRowGenerationRule& Rule, int Row, int& Count)>
        GenerateCrossTabRows;
    // The cells of a summary row r under the cross-tab columns (data column 0 from the cross-tab's
    // Column), then the kept levels get the whole data range.
    std::function<bool(TKLTablePass& Pass, int Row)> ProcessSummaryRowCells;
    // Gives the kept cross-tab levels the data range First..Last (empty when Last < First).
    std::function<void(TKLTablePass& Pass, int First, int Last)> SetSummaryRange;
};
TKLCrossTabPassHooks& KLCrossTabPassHooks();

// The pass as the field-code traversal calls it (TKLReportTablePassHandler).
bool KLReportTablePass(TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo,
                       TKLReportTableItemInfo& Table, TKLReportGenerationSession& Session, bool& ItemDeleted);

// Start-up: installs the table pass and the cell attributes with the field-code traversal.
void InitializeKLReportTableGeneration();
void FinalizeKLReportTableGeneration();
