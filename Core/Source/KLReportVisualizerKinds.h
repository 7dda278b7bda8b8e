// KLReportVisualizerKinds.h — registers the seven visualizer kinds by class name at start-up, so that a
// table's stored visualizers of any kind can be rebuilt; unregisters them at shut-down.
#pragma once

void InitializeKLReportVisualizerKinds();
void FinalizeKLReportVisualizerKinds();
