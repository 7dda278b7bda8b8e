#include "QuillonStartup.h"

#include "rtl/KLStartup.h"
#include "KLReportErrors.h"
#include "KLReportCharCodeCalculator.h"
#include "KLReportCommands.h"
#include "KLReportDocObject.h"
#include "KLReportDateTimeQueryProcessor.h"
#include "KLReportFieldKinds.h"
#include "KLReportLocalize.h"
#include "KLReportMedianCalculator.h"
#include "KLReportPlugins.h"
#include "KLReportRootQuery.h"
#include "KLReportSampleFieldObjects.h"
#include "KLReportShapeItem.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"
#include "KLReportVisualizerKinds.h"

namespace {
bool GStarted = false;
}

void QuillonStartup() {
    if (GStarted) return;
    GStarted = true;
    // Modules add their steps here, each after the ones it depends on.
    KLAddStartupStep({"KLReportErrors", InitializeKLReportErrors, FinalizeKLReportErrors});
    KLAddStartupStep({"KLReportLocalize", InitializeKLReportLocalize, FinalizeKLReportLocalize});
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
    KLAddStartupStep(
        {"KLReportVisualizerKinds", InitializeKLReportVisualizerKinds, FinalizeKLReportVisualizerKinds});
    KLAddStartupStep({"KLReportShapeItem", InitializeKLReportShapeItem, FinalizeKLReportShapeItem});
    KLAddStartupStep({"KLReportDocObject", InitializeKLReportDocObject, FinalizeKLReportDocObject});
    KLAddStartupStep({"KLReportFieldKinds", InitializeKLReportFieldKinds, FinalizeKLReportFieldKinds});
    KLAddStartupStep({"KLReportCommands", InitializeKLReportCommands, FinalizeKLReportCommands});
    KLAddStartupStep({"KLReportRootQuery", InitializeKLReportRootQuery, FinalizeKLReportRootQuery});
    KLAddStartupStep(
        {"KLReportTableGeneration", InitializeKLReportTableGeneration, FinalizeKLReportTableGeneration});
    KLRunStartupSteps();
}

void QuillonShutdown() {
    if (!GStarted) return;
    KLRunShutdownSteps();
    GStarted = false;
}
