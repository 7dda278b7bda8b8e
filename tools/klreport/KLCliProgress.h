// KLCliProgress.h — the progress bar that klreport draws on a terminal while a report runs.
#pragma once
#include <ostream>
#include <string>

#include "KLReportGenerator.h"

class TKLCliProgressBar {
public:
    // Draws on Out only when Enabled (standard error is a terminal and --quiet is not given).
    TKLCliProgressBar(std::ostream& Out, bool Enabled) : FOut(Out), FEnabled(Enabled) {}
    ~TKLCliProgressBar() { Finish(); }

    // One progress report of the run (Percent -1: the record count is not known).
    void Update(TKLReportProgressStep Step, int Level, int Percent);
    // Clears the bar's line so that later messages start on a clean line.
    void Finish();
    // Clears the bar, if drawn, before another message is written.
    void Interrupt() { Finish(); }

    // One line of the bar: "[#####.....]  50%  level 1" (no line end).
    static std::string Line(TKLReportProgressStep Step, int Level, int Percent);

private:
    std::ostream& FOut;
    bool FEnabled;
    bool FDrawn = false;
    size_t FWidth = 0;
};
