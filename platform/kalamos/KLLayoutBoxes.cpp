// KLLayoutBoxes.cpp — the layout device and the blocks' ownership.
#include "KLLayoutBoxes.h"

#include <pango/pangocairo.h>

#include "KLItem.h"
#include "KLTableLayout.h"

// Prepares the device a layout is measured for and sizes non-text items on it. The constructor
// copies the device record, replaces resolutions that are not positive with 96, and creates the
// Pango context that the destructor releases.
TKLLayoutDevice::TKLLayoutDevice(const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch)
    : FHasDevice(PSaD != nullptr), FDocumentPpi(DocumentPixelsPerInch > 0 ? DocumentPixelsPerInch : 96) {
    if (PSaD) {
        FScreenAndDevice = *PSaD;
        if (FScreenAndDevice.ppixDevice <= 0) FScreenAndDevice.ppixDevice = 96;
        if (FScreenAndDevice.ppiyDevice <= 0) FScreenAndDevice.ppiyDevice = 96;
    }
    FPango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(FPango, DpiY());
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(FPango, Options);
    cairo_font_options_destroy(Options);
    // Fractional glyph positions keep text widths in proportion to the resolution; whole-pixel
    // rounding would add up along a line.
    pango_context_set_round_glyph_positions(FPango, FALSE);
}

int TKLLayoutDevice::ItemWidth(const TKLStyle& Style, const TCustomKLItemInfo& Item) const {
    // A negative width becomes 0, and KLLayoutLength caps large ones at 65536.
    return std::max(0, KLLayoutLength(Item.GetWidthEx(&Style, ScreenAndDevice(), FDocumentPpi, 1)));
}

int TKLLayoutDevice::ItemHeight(const TKLStyle& Style, const TCustomKLItemInfo& Item) const {
    return std::max(0, KLLayoutLength(Item.GetHeightEx(&Style, ScreenAndDevice(), FDocumentPpi, 1)));
}

TKLLayoutDevice::~TKLLayoutDevice() {
    g_object_unref(FPango);
}

// These are defined here, where TKLTableLayout is complete, because the block's unique_ptr must be
// able to delete it.
TKLBlock::TKLBlock() = default;
TKLBlock::~TKLBlock() = default;
TKLBlock::TKLBlock(TKLBlock&&) noexcept = default;
TKLBlock& TKLBlock::operator=(TKLBlock&&) noexcept = default;
