// KLQtText.h — conversions between the platform's UTF-16 strings and geometry and Qt's.
#pragma once
#include <QColor>
#include <QRect>
#include <QString>

#include "graphics/KLGraphics.h"
#include "rtl/KLUnicode.h"

inline QString KLToQString(std::u16string_view S) {
    return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size()));
}
inline UnicodeString KLFromQString(const QString& S) {
    return S.toStdU16String();
}
inline QRect KLToQRect(const TRect& R) {
    return QRect(R.Left, R.Top, static_cast<int>(R.Width()), static_cast<int>(R.Height()));
}
inline TRect KLFromQRect(const QRect& R) {
    return TRect(R.left(), R.top(), R.left() + R.width(), R.top() + R.height());
}
// The colour of a TColor (system colours resolved); clNone gives an invalid QColor.
QColor KLToQColor(TColor Color);
TColor KLFromQColor(const QColor& Color);
// A caption without its accelerator marks: "&File" gives "File", "&&" gives "&".
UnicodeString KLStripAccelerator(std::u16string_view Caption);
