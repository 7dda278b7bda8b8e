// KLPageSetup.h — the page a document is printed on: paper size, orientation and margins.
//
// Lengths are in hundredths of a millimetre, so that the usual paper sizes and margins are exact
// (A4 is 21000 x 29700). The paper is given as it stands in portrait; landscape turns it.
#pragma once
#include <string>
#include <string_view>

enum TKLPageOrientation { klpoPortrait, klpoLandscape };

struct TKLPageSetup {
    int PaperWidth = 21000;  // A4
    int PaperHeight = 29700;
    TKLPageOrientation Orientation = klpoPortrait;
    int LeftMargin = 2500, TopMargin = 2500, RightMargin = 2500, BottomMargin = 2500;

    bool operator==(const TKLPageSetup&) const = default;

    // The sheet as printed: the paper's sides swapped for landscape.
    int PageWidth() const { return Orientation == klpoLandscape ? PaperHeight : PaperWidth; }
    int PageHeight() const { return Orientation == klpoLandscape ? PaperWidth : PaperHeight; }
    // An empty string when the setup can be printed; otherwise what is wrong with it (a side
    // outside 1 mm..10 m, a negative margin, margins leaving less than 1 mm of text).
    std::string Check() const;
};

// Hundredths of a millimetre at Ppi pixels per inch, rounded to nearest.
int KLPageLengthToPixels(int Length, int Ppi);

// The native format's line for a setup ("pagesetup W H orientation left top right bottom"), and back;
// reading raises EKalamosError for a malformed line or a setup that Check refuses.
std::string KLFPageSetupLine(const TKLPageSetup& Setup);
TKLPageSetup KLFReadPageSetupLine(std::string_view Line);
