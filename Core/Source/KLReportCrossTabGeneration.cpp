// KLReportCrossTabGeneration.cpp — the null cross-tab generation and the library's default.
#include "KLReportCrossTabGeneration.h"

#include "KLReportRun.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"

namespace {

// Turns every cross-tab down at the first step: PrepareColumns marks the pass as failed, and the
// remaining steps only tell it to proceed. The class holds no state, and both factories return a
// new object that the caller owns.
class TKLNullCrossTabGeneration final : public IKLCrossTabGeneration {
public:
    bool PrepareColumns(TKLTablePass& Pass) override {
        // Set before the error is reported, so the flag stands whether or not the report asks to
        // stop.
        Pass.SetCrossTabFailed(true);
        return Pass.ReportRun().ShowError(klrgeCrossTabNoCrossTabColumns, &Pass.Table(), u"");
    }
    bool BuildAutoColumns(TKLTablePass&, TKLReportQueryProcessor&) override { return true; }
    bool InsertColumns(TKLTablePass&) override { return true; }
    bool GenerateRows(TKLTablePass&, TKLRowGenerationRule&, int, int& Count) override {
        // One block is the template itself, so the pass adds (1 - 1) * RowCount = 0 rows below.
        Count = 1;
        return true;
    }
    bool ProcessSummaryRowCells(TKLTablePass&, int) override { return true; }
    void SetSummaryRange(TKLTablePass&, int, int) override {}
};

}  // namespace

std::unique_ptr<IKLCrossTabGeneration> KLCreateNullCrossTabGeneration() {
    return std::make_unique<TKLNullCrossTabGeneration>();
}

std::unique_ptr<IKLCrossTabGeneration> KLCreateCrossTabGeneration() {
    return KLCreateNullCrossTabGeneration();
}
