/*
 * Turns the progress reports of a run into a single text line that is redrawn in place. Update
 * asks Line for the text and writes it over the previous one, and Finish blanks that line; both
 * rely on the remembered width.
 */
#include "KLCliProgress.h"

#include <algorithm>

namespace {
constexpr int BarWidth = 30;
}

std::string TKLCliProgressBar::Line(TKLReportProgressStep Step, int Level, int Percent) {
    const std::string Where = "  level " + std::to_string(Level);
    if (Step == klrpsExecutingQuery) return "[" + std::string(BarWidth, ' ') + "] query" + Where;
    if (Step == klrpsApplying && Percent < 0) return "[" + std::string(BarWidth, '~') + "]    ?%" + Where;
    const int P = Step == klrpsFinished ? 100 : std::clamp(Percent, 0, 100);
    // Integer division rounds down: 50 gives 15 filled cells of 30, 99 gives 29, so a full bar
    // means 100.
    const int Done = P * BarWidth / 100;
    std::string Number = std::to_string(P) + "%";
    Number.insert(0, 5 - Number.size(), ' ');
    return "[" + std::string(size_t(Done), '#') + std::string(size_t(BarWidth - Done), '.') + "]" + Number +
           Where;
}

void TKLCliProgressBar::Update(TKLReportProgressStep Step, int Level, int Percent) {
    if (!FEnabled) return;
    const std::string Text = Line(Step, Level, Percent);
    // Carriage return and padding redraw the bar in place.
    FOut << '\r' << Text;
    if (Text.size() < FWidth) FOut << std::string(FWidth - Text.size(), ' ');
    FOut.flush();
    // The widest line so far is kept, so a shorter one is padded over its leftovers.
    FWidth = std::max(FWidth, Text.size());
    FDrawn = true;
}

void TKLCliProgressBar::Finish() {
    if (!FDrawn) return;
    FOut << '\r' << std::string(FWidth, ' ') << '\r';
    FOut.flush();
    FDrawn = false;
}
