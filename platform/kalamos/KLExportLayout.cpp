// KLExportLayout.cpp — column widths and list patterns for the writers.
#include "KLExportLayout.h"

#include <algorithm>

#include "KLExportPicture.h"
#include "KLTable.h"

std::vector<int> KLTableColumnTwips(const TKLTableItemInfo& T, int AvailableTwips) {
    const TCustomKLData* Owner = T.GetOwnerData();
    int Cols = T.GetColCount(), Known = 0, Unknown = 0;
    std::vector<int> W(Cols, 0);
    for (int c = 0; c < Cols; ++c) {
        int V = c < int(T.ColWidths.size()) ? T.ColWidths[c] : 0;
        W[c] = V > 0 && Owner ? KLLengthToTwips(*Owner, V) : 0;
        Known += W[c];
        Unknown += W[c] == 0;
    }
    int Total = T.BestWidth > 0 && Owner ? KLLengthToTwips(*Owner, T.BestWidth) : AvailableTwips;
    int Share = Unknown ? std::max(300, (Total - Known) / Unknown) : 0;
    for (int& V : W)
        if (!V) V = Share;
    return W;
}

std::vector<TKLListPatternPiece> KLSplitListPattern(const UnicodeString& F) {
    std::vector<TKLListPatternPiece> Pieces;
    for (size_t i = 0; i < F.size(); ++i) {
        if (F[i] == u'%' && i + 3 < F.size() && F[i + 1] >= u'0' && F[i + 1] <= u'8' && F[i + 2] == u':' &&
            F[i + 3] == u's') {
            Pieces.push_back({F[i + 1] - u'0', UnicodeString()});
            i += 3;
        } else if (!Pieces.empty() && Pieces.back().Level < 0) {
            Pieces.back().Text += F[i];
        } else {
            Pieces.push_back({-1, UnicodeString(1, F[i])});
        }
    }
    return Pieces;
}
