/*
 * Converts colours between TColor and QColor and removes accelerator marks from captions.
 */
#include "vcl/KLQtText.h"

QColor KLToQColor(TColor Color) {
    // Both become an invalid QColor, which KLFromQColor turns into clNone, so clDefault does not
    // come back as itself.
    if (Color == clNone || Color == clDefault) return QColor();
    // System colours must be resolved before their red, green and blue parts can be read.
    TColor C = ColorToRGB(Color);
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

TColor KLFromQColor(const QColor& Color) {
    if (!Color.isValid()) return clNone;
    return RGBToColor(static_cast<uint8_t>(Color.red()), static_cast<uint8_t>(Color.green()),
                      static_cast<uint8_t>(Color.blue()));
}

UnicodeString KLStripAccelerator(std::u16string_view Caption) {
    UnicodeString Result;
    Result.reserve(Caption.size());
    for (size_t I = 0; I < Caption.size(); ++I) {
        // "&x" shows x; "&&" shows one "&"; a final "&" shows nothing.
        if (Caption[I] == u'&' && ++I >= Caption.size()) break;
        Result += Caption[I];
    }
    return Result;
}
