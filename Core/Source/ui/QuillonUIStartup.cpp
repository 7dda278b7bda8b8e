// QuillonUIStartup.cpp — the windowed modules' start-up steps after the library's own.
#include "QuillonUIStartup.h"

#include "KLReportShapePropFrm.h"
#include "QuillonStartup.h"
#include "rtl/KLStartup.h"

namespace {
bool GStarted = false;
}

void QuillonUIStartup() {
    QuillonStartup();
    if (GStarted) return;
    GStarted = true;
    KLAddStartupStep({"KLReportShapePropFrm", InitializeKLReportShapePropFrm, FinalizeKLReportShapePropFrm});
    KLRunStartupSteps();
}

void QuillonUIShutdown() {
    QuillonShutdown();  // the windowed modules' steps are among the ones it runs back
    GStarted = false;
}
