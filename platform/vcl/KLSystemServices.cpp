// KLSystemServices.cpp — the window system's clock, double-click time, mouse state and beep.
#include "vcl/KLSystemServices.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <chrono>

int64_t GetTickCount64() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int GetDoubleClickTime() {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool KLIsLeftButtonDown() {
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}
