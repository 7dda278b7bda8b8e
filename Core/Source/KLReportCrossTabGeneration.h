// KLReportCrossTabGeneration.h — the steps of the table pass that generate a cross-tab.
//
// A report table whose cross-tab settings have levels gets its columns from data and its rows from
// its rules, one row block per key combination. The table pass (KLReportTableGeneration.h) drives the
// generation and calls the steps below at fixed points, on the generator's IKLCrossTabGeneration.
// Every generator gets KLCreateCrossTabGeneration's implementation when it is made;
// SetCrossTabGeneration replaces it. The null implementation (KLCreateNullCrossTabGeneration) reports
// every cross-tab as one that cannot be built, and the pass then deletes its rules' template rows.
//
// An implementation works on the pass's state (its accessors): the table, the session and the run,
// the column tree's root (RootColumn), the header block bounds, CrossTabFailed, KeptLevelCount and a
// slot for its own working data (CrossTabData). It fills cells with ProcessCell and ProcessCells
// (KLReportGeneratedCells.h). Every step returns the proceed flag of the report road: false when an
// event handler asked to stop, after the step's clean-up.
#pragma once
#include <memory>

class TKLReportQueryProcessor;
class TKLRowGenerationRule;
class TKLTablePass;

class IKLCrossTabGeneration {
public:
    virtual ~IKLCrossTabGeneration() = default;

    // Before any rule is applied, for a table whose cross-tab has levels and passed the pass's checks
    // (a valid first rule, valid settings, a valid position); RootColumn is nil. Builds the column tree
    // of the data-query and range types into RootColumn; sets CrossTabFailed when no cross-tab can be
    // built (the pass then deletes the rules' template rows).
    [[nodiscard]] virtual bool PrepareColumns(TKLTablePass& Pass) = 0;
    // For the first rule, once its query and its start script have run, unless CrossTabFailed: the
    // column tree of the automatic types, from the rule's processor (at its first record).
    [[nodiscard]] virtual bool BuildAutoColumns(TKLTablePass& Pass, TKLReportQueryProcessor& Processor) = 0;
    // For the first rule, when RootColumn is set (the pass has set the header block bounds from the
    // settings, HeaderLastCol from the span of the header cell): inserts the table's columns and fills
    // the header cells; HeaderLastCol grows by every column inserted.
    [[nodiscard]] virtual bool InsertColumns(TKLTablePass& Pass) = 0;
    // For every rule while RootColumn is set, in place of ordinary row generation: the rows of Rule,
    // whose template rows start at table row Row, under the column tree; the rule's level is the
    // innermost session level. Count receives the number of output row blocks (at least 1 means the
    // template block is used; the pass adds (Count - 1) * RowCount to the rows below).
    [[nodiscard]] virtual bool GenerateRows(TKLTablePass& Pass, TKLRowGenerationRule& Rule, int Row,
                                            int& Count) = 0;
    // A summary row (table row Row below the header block while KeptLevelCount > 0): the cells under
    // the cross-tab columns; the pass fills the key columns left and right of them afterwards.
    [[nodiscard]] virtual bool ProcessSummaryRowCells(TKLTablePass& Pass, int Row) = 0;
    // Gives the kept cross-tab levels the data range First..Last (empty when Last < First), before
    // a row that is no summary row is filled while levels are kept.
    virtual void SetSummaryRange(TKLTablePass& Pass, int First, int Last) = 0;
};

// The implementation that builds no cross-tab: PrepareColumns reports klrgeCrossTabNoCrossTabColumns
// and sets CrossTabFailed; the other steps are never reached and do nothing.
std::unique_ptr<IKLCrossTabGeneration> KLCreateNullCrossTabGeneration();
// The implementation every generator starts with: the library's cross-tab generation.
std::unique_ptr<IKLCrossTabGeneration> KLCreateCrossTabGeneration();
