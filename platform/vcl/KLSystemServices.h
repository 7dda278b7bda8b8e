// KLSystemServices.h — the few services of the window system that pop-up windows rely on: a millisecond
// clock, the double-click time, the state of the left mouse button, and the warning beep.
#pragma once
#include <cstdint>
#include <functional>

// Milliseconds of a steady clock (only differences mean something).
int64_t GetTickCount64();
// The longest time between the two clicks of a double click, in milliseconds.
int GetDoubleClickTime();
// True while the left mouse button is held down.
bool KLIsLeftButtonDown();
// The system's warning sound. Tests may replace the hook to count the beeps (empty: the system's).
void MessageBeep(unsigned Type);
using TKLBeepHook = std::function<void(unsigned Type)>;
TKLBeepHook KLSetBeepHook(TKLBeepHook Hook);
