// KLReportCrossTabGeneration.cpp — the null cross-tab generation and the library's default.
#include "KLReportCrossTabGeneration.h"

#include "KLReportCrossTabColumns.h"
#include "KLReportCrossTabRows.h"

#include "KLReportRun.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"

namespace {

class TKLNullCrossTabGeneration final : public IKLCrossTabGeneration {
public:
    bool PrepareColumns(TKLTablePass& Pass) override {
        Pass.SetCrossTabFailed(true);
        return Pass.ReportRun().ShowError(klrgeCrossTabNoCrossTabColumns, &Pass.Table(), u"");
    }
    bool BuildAutoColumns(TKLTablePass&, TKLReportQueryProcessor&) override { return true; }
    bool InsertColumns(TKLTablePass&) override { return true; }
    bool GenerateRows(TKLTablePass&, TKLRowGenerationRule&, int, int& Count) override {
        Count = 1;
        return true;
    }
    bool ProcessSummaryRowCells(TKLTablePass&, int) override { return true; }
    void SetSummaryRange(TKLTablePass&, int, int) override {}
};

// The library's cross-tab generation: columns from KLReportCrossTabColumns.h, rows from
// KLReportCrossTabRows.h.
class TKLCrossTabGeneration final : public IKLCrossTabGeneration {
public:
    bool PrepareColumns(TKLTablePass& Pass) override { return PrepareCrossTabColumns(Pass); }
    bool BuildAutoColumns(TKLTablePass& Pass, TKLReportQueryProcessor& Processor) override {
        return ::BuildAutoColumns(Pass, Processor);
    }
    bool InsertColumns(TKLTablePass& Pass) override { return InsertCrossTabColumns(Pass); }
    bool GenerateRows(TKLTablePass& Pass, TKLRowGenerationRule& Rule, int Row, int& Count) override {
        return GenerateCrossTabRows(Pass, Rule, Row, Count);
    }
    bool ProcessSummaryRowCells(TKLTablePass& Pass, int Row) override {
        return ::ProcessSummaryRowCells(Pass, Row);
    }
    void SetSummaryRange(TKLTablePass& Pass, int First, int Last) override {
        ::SetSummaryRange(Pass, First, Last);
    }
};

}  // namespace

std::unique_ptr<IKLCrossTabGeneration> KLCreateNullCrossTabGeneration() {
    return std::make_unique<TKLNullCrossTabGeneration>();
}

std::unique_ptr<IKLCrossTabGeneration> KLCreateCrossTabGeneration() {
    return std::make_unique<TKLCrossTabGeneration>();
}
