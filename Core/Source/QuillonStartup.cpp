/*
 * Starts and stops the report library's modules by handing named pairs of Initialize and Finalize
 * functions to the KLStartup step list and then running it. One file-level flag makes a repeated
 * start, or a shutdown without a start, return at once. The flag is a plain bool, so calls to the
 * two routines must not overlap on different threads.
 */
#include "QuillonStartup.h"

#include "rtl/KLStartup.h"
#include "KLReportErrors.h"
#include "KLReportCharCodeCalculator.h"
#include "KLReportDocObject.h"
#include "KLReportDateTimeQueryProcessor.h"
#include "KLReportMedianCalculator.h"
#include "KLReportPlugins.h"
#include "KLReportSampleFieldObjects.h"
#include "KLReportTable.h"

namespace {
bool GStarted = false;
}

void QuillonStartup() {
    if (GStarted) return;
    // Set before the steps run, so a step that calls QuillonStartup again returns at once instead
    // of adding the list a second time.
    GStarted = true;
    // Modules add their steps here, each after the ones it depends on.
    KLAddStartupStep({"KLReportErrors", InitializeKLReportErrors, FinalizeKLReportErrors});
    KLAddStartupStep({"KLReportPlugins", InitializeKLReportPlugins, FinalizeKLReportPlugins});
    KLAddStartupStep({"KLReportSampleFieldObjects", InitializeKLReportSampleFieldObjects,
                      FinalizeKLReportSampleFieldObjects});
    KLAddStartupStep(
        {"KLReportMedianCalculator", InitializeKLReportMedianCalculator, FinalizeKLReportMedianCalculator});
    KLAddStartupStep({"KLReportCharCodeCalculator", InitializeKLReportCharCodeCalculator,
                      FinalizeKLReportCharCodeCalculator});
    KLAddStartupStep({"KLReportDateTimeQueryProcessor", InitializeKLReportDateTimeQueryProcessor,
                      FinalizeKLReportDateTimeQueryProcessor});
    KLAddStartupStep({"KLReportTable", InitializeKLReportTable, FinalizeKLReportTable});
    KLAddStartupStep({"KLReportDocObject", InitializeKLReportDocObject, FinalizeKLReportDocObject});
    KLRunStartupSteps();
}

void QuillonShutdown() {
    if (!GStarted) return;
    KLRunShutdownSteps();
    GStarted = false;
}
