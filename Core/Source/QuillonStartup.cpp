#include "QuillonStartup.h"

#include "rtl/KLStartup.h"
#include "KLReportErrors.h"

namespace {
bool GStarted = false;
}

void QuillonStartup() {
    if (GStarted) return;
    GStarted = true;
    // Modules add their steps here, each after the ones it depends on.
    KLAddStartupStep({"KLReportErrors", InitializeKLReportErrors, FinalizeKLReportErrors});
    KLRunStartupSteps();
}

void QuillonShutdown() {
    if (!GStarted) return;
    KLRunShutdownSteps();
    GStarted = false;
}
