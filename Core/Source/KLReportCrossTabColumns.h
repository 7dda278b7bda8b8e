// KLReportCrossTabColumns.h — the columns of a cross-tab: the column tree built from data, level by
// level, and the table's columns and header cells grown from it.
//
// The tree comes from each level's data query (separately, or cascading under each upper value),
// from a range of values, or from the first rule's records (every value of each level, or only the
// combinations that occur). Each value of a level takes the columns of that level's header cell;
// the columns a header cell has beyond the level below it are the summary columns of its group.
// Header cells are filled with the session's current cross-tab column pointing at their value, so
// that cross-tab field codes show it. Every operation returns the proceed flag of the report road.
#pragma once

class TKLCrossTabColumn;
class TKLCrossTabPassData;
class TKLReportQueryProcessor;
class TKLTablePass;

// The pass's column tree root, nil without one.
TKLCrossTabColumn* CrossTabRootColumn(TKLTablePass& Pass);
// The pass's cross-tab working data, created on first use.
TKLCrossTabPassData& CrossTabPassData(TKLTablePass& Pass);

// Before any rule: the tree of the data-query and range types (the automatic types wait for the first
// rule). Sets CrossTabFailed when no tree can be built.
bool PrepareCrossTabColumns(TKLTablePass& Pass);
// For the first rule, from its processor at the first record: the tree of the automatic types. A
// failure deletes the header block's columns; the processor is back at its first record afterwards.
bool BuildAutoColumns(TKLTablePass& Pass, TKLReportQueryProcessor& Processor);
// Inserts the columns of the tree at the header block and fills the header cells; the header block's
// last column grows with every column inserted.
bool InsertCrossTabColumns(TKLTablePass& Pass);
