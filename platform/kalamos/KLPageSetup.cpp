// KLPageSetup.cpp — page setup checks, conversion and its native-format line.
#include "KLPageSetup.h"

#include <cmath>

#include "KLFCommon.h"

namespace {
// Checks a page setup, turns its lengths into device pixels, and writes and reads it as one line
// of text. The reader ends with the same Check that a caller can run before printing, so a setup
// it returns has passed every range test here.
constexpr int MinSide = 100;      // 1 mm
constexpr int MaxSide = 1000000;  // 10 m
constexpr int MinTextSide = 100;  // what the margins must leave
}  // namespace

std::string TKLPageSetup::Check() const {
    if (PaperWidth < MinSide || PaperWidth > MaxSide || PaperHeight < MinSide || PaperHeight > MaxSide)
        return "paper size out of range";
    if (Orientation != klpoPortrait && Orientation != klpoLandscape) return "bad orientation";
    if (LeftMargin < 0 || TopMargin < 0 || RightMargin < 0 || BottomMargin < 0) return "negative margin";
    // Check sets no upper limit on a margin, so two huge ones could overflow int; the 64-bit start
    // keeps the subtraction exact. The sides are those of the turned sheet.
    if (int64_t(PageWidth()) - LeftMargin - RightMargin < MinTextSide ||
        int64_t(PageHeight()) - TopMargin - BottomMargin < MinTextSide)
        return "margins leave no room for text";
    return std::string();
}

int KLPageLengthToPixels(int Length, int Ppi) {
    // For example, 21000 at 600 ppi is 4960.63 and gives 4961.
    return int(std::lround(double(Length) / 2540.0 * Ppi));
}

std::string KLFPageSetupLine(const TKLPageSetup& S) {
    return "pagesetup " + std::to_string(S.PaperWidth) + " " + std::to_string(S.PaperHeight) + " " +
           std::to_string(int(S.Orientation)) + " " + std::to_string(S.LeftMargin) + " " +
           std::to_string(S.TopMargin) + " " + std::to_string(S.RightMargin) + " " +
           std::to_string(S.BottomMargin);
}

TKLPageSetup KLFReadPageSetupLine(std::string_view Line) {
    auto T = KLFSplitTokens(Line);
    // The word and its seven numbers.
    if (T.size() != 8 || T[0] != "pagesetup") KLFError("bad page setup");
    TKLPageSetup S;
    S.PaperWidth = KLFParseInt(T[1]);
    S.PaperHeight = KLFParseInt(T[2]);
    int O = KLFParseInt(T[3]);
    // Tested while still an int, before the cast to the enum.
    if (O != klpoPortrait && O != klpoLandscape) KLFError("bad page orientation");
    S.Orientation = TKLPageOrientation(O);
    S.LeftMargin = KLFParseInt(T[4]);
    S.TopMargin = KLFParseInt(T[5]);
    S.RightMargin = KLFParseInt(T[6]);
    S.BottomMargin = KLFParseInt(T[7]);
    if (std::string Fault = S.Check(); !Fault.empty()) KLFError(Fault.c_str());
    return S;
}
