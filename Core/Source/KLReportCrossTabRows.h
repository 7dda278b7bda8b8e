// KLReportCrossTabRows.h — the rows of a cross-tab: one row block per key combination of a rule, each
// record in the data cell of its row and column, the summary columns of each row, and the summary
// rows below the rules.
//
// A rule's records are read twice. The first reading places every record: its row by its key values
// (a new combination pastes a new row block), its column by its level values, and its value fields
// into the rule's value matrix. The second reading goes from row to row and fills the key columns,
// the empty data cells and the summary columns, whose aggregates read the matrix over the row's data
// columns or the group's. The rule's level keeps its rows and matrix; a rule that allows summary rows
// stays on the session, finished, so that the rows below the rules aggregate over all its rows.
// Every operation returns the proceed flag of the report road.
#pragma once
#include "KLReportTypes.h"

class TKLCrossTab;
class TKLReportQueryProcessor;
class TKLRowGenerationRule;
class TKLTablePass;

// The rule's key fields in its processor, by the names of KeyFieldNames (split at ";"); a name that
// is a level field, an unknown field or a field of a type that cannot be a key is reported and left
// out.
bool GetKeyFieldIndexes(TKLTablePass& Pass, TKLRowGenerationRule& Rule, TKLReportQueryProcessor& Processor,
                        const TKLCrossTab& CrossTab, TKLReportIntegerArray& Indexes);
// The rows of a rule whose template rows start at table row Row; RowCount receives the number of
// output row blocks (0 when every record was skipped and the template rows are gone).
bool GenerateCrossTabRows(TKLTablePass& Pass, TKLRowGenerationRule& Rule, int Row, int& RowCount);
// A summary row: the cells under the cross-tab columns, each data column and each group's summary
// aggregating over all output rows of the kept rules; then the whole data range for the key columns.
bool ProcessSummaryRowCells(TKLTablePass& Pass, int Row);
// The kept rules' matrices aggregate over data columns First..Last (none when Last < First).
void SetSummaryRange(TKLTablePass& Pass, int First, int Last);
