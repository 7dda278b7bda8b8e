#include "KLReportVisualizerKinds.h"

#include <array>

#include "KLReportAreaSizeVisualizer.h"
#include "KLReportBarVisualizer.h"
#include "KLReportColoredShapeVisualizer.h"
#include "KLReportGaugeVisualizer.h"
#include "KLReportPieVisualizer.h"
#include "KLReportShapeRepeaterVisualizer.h"
#include "KLReportSignalStrengthVisualizer.h"

namespace {

// The kinds in the order of registration.
std::array<TClass, 7> Kinds() {
    return {TKLReportAreaSizeVisualizer::StaticClass(),      TKLReportBarVisualizer::StaticClass(),
            TKLReportColoredShapeVisualizer::StaticClass(),  TKLReportShapeRepeaterVisualizer::StaticClass(),
            TKLReportPieVisualizer::StaticClass(),           TKLReportGaugeVisualizer::StaticClass(),
            TKLReportSignalStrengthVisualizer::StaticClass()};
}

}  // namespace

void InitializeKLReportVisualizerKinds() {
    for (TClass Kind : Kinds()) RegisterClass(Kind);
}

void FinalizeKLReportVisualizerKinds() {
    for (TClass Kind : Kinds()) UnRegisterClass(Kind);
}
