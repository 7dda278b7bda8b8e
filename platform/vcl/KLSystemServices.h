// KLSystemServices.h — the few services of the window system that pop-up windows rely on: a millisecond
// clock, the double-click time and the state of the left mouse button (the beep is KLForms.h's).
#pragma once
#include <cstdint>

// Milliseconds of a steady clock (only differences mean something).
int64_t GetTickCount64();
// The longest time between the two clicks of a double click, in milliseconds.
int GetDoubleClickTime();
// True while the left mouse button is held down.
bool KLIsLeftButtonDown();
