/*
 * Holds the replaceable message box function, a table of help keywords by number, and the placing
 * of a popup beside a rectangle.
 */
#include "kalamosactions/ui/KLAMessageBox.h"

#include <algorithm>
#include <map>

#include "vcl/KLForms.h"

TKLAMessageBoxProc KLA_MessageBox = [](const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
    return KLMessageBox(Text, Caption, Flags);
};

namespace {
std::map<int, UnicodeString>& HelpKeywords() {
    static std::map<int, UnicodeString> Map;
    return Map;
}
}  // namespace

void KLSetHelpKeyword(int Number, const UnicodeString& Keyword) {
    HelpKeywords()[Number] = Keyword;
}

UnicodeString KLGetHelpKeyword(int Number) {
    auto It = HelpKeywords().find(Number);
    return It == HelpKeywords().end() ? UnicodeString() : It->second;
}

// Prefers the place below Rect and flips above only if the whole height fits there. In a work area
// from 0 to 1000, a Rect from 900 to 920 and Height 200 give Y 700.
TPoint KLAFitToMonitorEx(const TRect& Rect, int Width, int Height) {
    TRect Area = KLScreenWorkArea(Rect);
    int X = Rect.Left, Y = Rect.Bottom;
    if (Y + Height > Area.Bottom && Rect.Top - Height >= Area.Top) Y = Rect.Top - Height;
    X = std::max(std::min(X, Area.Right - Width), Area.Left);
    Y = std::max(std::min(Y, Area.Bottom - Height), Area.Top);
    return TPoint(X, Y);
}
