// KLExportLayout.cpp — column widths and list patterns for the writers.
#include "KLExportLayout.h"

#include <algorithm>
#include <cstdint>

#include "KLExportPicture.h"
#include "KLTable.h"

namespace {
// The widest best width of the one-column cells of each column that has no width of its own (Widths[c]
// <= 0), in one pass over the rows; 0 where no cell has one.
std::vector<int> WidestBestWidths(const TKLTableItemInfo& T, const std::vector<int>& Widths) {
    const int Cols = T.GetColCount();
    std::vector<int> Widest(Cols, 0);
    for (int r = 0; r < T.GetRowCount(); ++r)
        for (int c = 0; c < Cols; ++c)
            if (Widths[c] <= 0)
                if (const TKLTableCellData* Cell = T.GetCells(r, c); Cell && Cell->ColSpan() == 1)
                    Widest[c] = std::max(Widest[c], Cell->GetBestWidth());
    return Widest;
}
}  // namespace

// Works in two passes: columns with a width are converted to twips and summed, then the columns
// still at 0 split the remainder. With 9000 twips in total and widths of 3000, 0 and 0, each open
// column gets (9000 - 3000) / 2 = 3000.
std::vector<int> KLTableColumnTwips(const TKLTableItemInfo& T, int AvailableTwips) {
    const TCustomKLData* Owner = T.GetOwnerData();
    int Cols = T.GetColCount(), Known = 0, Unknown = 0;
    std::vector<int> W(Cols, 0);
    // ColWidths may be shorter than the column count; columns past its end stay 0 and count as
    // unstated.
    for (int c = 0; c < Cols && c < int(T.ColWidths.size()); ++c) W[c] = T.ColWidths[c];
    std::vector<int> Widest;
    if (std::any_of(W.begin(), W.end(), [](int V) { return V <= 0; })) Widest = WidestBestWidths(T, W);
    // A column's best width adds the cell padding and border on both sides.
    const int64_t Frame = 2 * (int64_t(std::max(0, T.CellPadding)) + std::max(0, T.CellBorderWidth));
    for (int c = 0; c < Cols; ++c) {
        int V = W[c];
        // Widest stays empty when every width is positive, so it may be indexed only behind the V
        // <= 0 test. The sum is made in 64 bits and capped to fit an int.
        if (V <= 0 && Widest[c] > 0) V = int(std::min<int64_t>(INT32_MAX, Widest[c] + Frame));
        // Without an owner there are no units to convert from, so every column becomes 0 and takes
        // a share.
        W[c] = V > 0 && Owner ? KLLengthToTwips(*Owner, V) : 0;
        Known += W[c];
        Unknown += W[c] == 0;
    }
    int Total = T.BestWidth > 0 && Owner ? KLLengthToTwips(*Owner, T.BestWidth) : AvailableTwips;
    // When the known widths already use up Total, the minimum applies and the columns together
    // exceed Total.
    int Share = Unknown ? std::max(300, (Total - Known) / Unknown) : 0;
    for (int& V : W)
        if (!V) V = Share;
    return W;
}

std::vector<TKLListPatternPiece> KLSplitListPattern(const UnicodeString& F) {
    std::vector<TKLListPatternPiece> Pieces;
    for (size_t i = 0; i < F.size(); ++i) {
        // Only digits 0 to 8 form a place: "%0:s." gives level 0 and then the text ".", while
        // "%9:s" stays literal text.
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

int KLPageLengthToTwips(int Length) {
    // Half the divisor, with the sign of Length, is added because integer division cuts toward
    // zero: 21000 gives 11906 twips.
    return int((int64_t(Length) * 1440 + (Length < 0 ? -1270 : 1270)) / 2540);
}

int KLTwipsToPageLength(int Twips) {
    // Rounding to tenths absorbs the loss of whole twips: 11906 gives 2100 tenths, so 21000 comes
    // back.
    int64_t Tenths = (int64_t(Twips) * 254 + (Twips < 0 ? -720 : 720)) / 1440;
    return int(Tenths * 10);
}

int KLTextRoomTwips(const TKLPageSetup& S) {
    return std::max(300, KLPageLengthToTwips(S.PageWidth() - S.LeftMargin - S.RightMargin));
}

int KLHeadingLevel(const UnicodeString& Name) {
    const UnicodeString Prefix = u"Heading ";
    // The exact length test makes "Heading 10" answer 0.
    if (Name.size() != Prefix.size() + 1 || !Name.starts_with(Prefix)) return 0;
    char16_t D = Name.back();
    return D >= u'1' && D <= u'9' ? D - u'0' : 0;
}

UnicodeString KLHeadingStyleName(int Level) {
    return u"Heading " + UnicodeString(1, char16_t(u'0' + std::clamp(Level, 1, 9)));
}

UnicodeString KLKeptStyleName(const UnicodeString& FormatName) {
    UnicodeString N = FormatName;
    if (N.starts_with(u"heading ")) N[0] = u'H';
    if (N == u"Normal" || N == u"normal") return UnicodeString();
    return N;
}
