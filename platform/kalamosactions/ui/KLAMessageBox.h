// KLAMessageBox.h — the actions library's message box, help keywords and pop-up placement.
#pragma once
#include <functional>

#include "graphics/KLGraphics.h"
#include "rtl/KLUnicode.h"

// Shows a message box and answers the button pressed. A procedure variable: programs (and tests) may
// replace it; by default it goes to the forms layer's message box (KLMessageBox), so the forms
// layer's hook sees these boxes too. Flags: 0x10 error, 0x24 a Yes/No question, 0x30 warning,
// 0x40 information; answers IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
using TKLAMessageBoxProc =
    std::function<int(const UnicodeString& Text, const UnicodeString& Caption, int Flags)>;
extern TKLAMessageBoxProc KLA_MessageBox;

// The help keyword of a help context number; the map is kept for the process's life.
void KLSetHelpKeyword(int Number, const UnicodeString& Keyword);
UnicodeString KLGetHelpKeyword(int Number);  // "" when none was set

// Where a pop-up of Width x Height goes for the control box Rect (screen coordinates): below it, left
// aligned; above it when there is no room below; then shifted to lie inside the work area of the
// monitor Rect is on (its top-left corner stays inside when the box is larger than the area).
TPoint KLAFitToMonitorEx(const TRect& Rect, int Width, int Height);
