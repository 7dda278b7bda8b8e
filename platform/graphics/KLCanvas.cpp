/*
 * Implements TCanvas on a Cairo surface, with Pango for text, and the pen, colour and path helpers
 * that other Cairo drawing code shares. Shapes are built as a path and go through FillAndStroke,
 * which applies Brush and Pen and leaves an empty path behind. All text passes through LayoutText,
 * which measures and, if asked, draws; TextOut and DrawText then record what was written through
 * LogText. Lines and text share FPenPos as the current position.
 */
#include "graphics/KLCanvas.h"

#include "graphics/KLGraphic.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct TBox {
    double L, T, R, B;
    bool Empty() const { return !(R > L) || !(B > T); }
};

// Puts the edges in order, so callers may pass a rectangle drawn from any corner. Working in
// double keeps the later subtractions of extreme coordinates from overflowing.
TBox NormalBox(const TRect& R) {
    double L = R.Left, T = R.Top, Ri = R.Right, B = R.Bottom;
    return {std::min(L, Ri), std::min(T, B), std::max(L, Ri), std::max(T, B)};
}

// Widths of 0 and below count as one pixel.
int PenPixels(int Width) {
    return std::max(1, Width);
}

// How far a figure's outline lies inside its box: half the pen for an inside frame, else the pixel
// centre of the border pixels.
double OutlineInset(const TPen& Pen) {
    return Pen.Style == psInsideFrame ? PenPixels(Pen.Width) / 2.0 : 0.5;
}

// The bits of TFontStyles.
constexpr unsigned FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8;

// Pango layouts are reference-counted GObjects, so they are released by unref, not delete.
struct TLayoutDeleter {
    void operator()(PangoLayout* Layout) const { g_object_unref(Layout); }
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro; the branch below asks through __has_feature instead.
#define KL_WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KL_WITH_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KL_WITH_ADDRESS_SANITIZER
// Fontconfig, under Pango, keeps its font caches for the life of the process and drops the last
// pointers to some of them in its loader thread; the leak checker would report those caches.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

// Does not test for clNone, so callers have to do that first. Channels are scaled to 0..1, and
// alpha 128 becomes about 0.5.
void KLSetCairoColor(cairo_t* Cr, TColor Color, int Alpha) {
    Color = ColorToRGB(Color);
    cairo_set_source_rgba(Cr, GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0,
                          std::clamp(Alpha, 0, 255) / 255.0);
}

// False means that no stroke should be made; the Cairo settings are then untouched.
bool KLApplyPenToCairo(cairo_t* Cr, TColor Color, int Width, TPenStyle Style) {
    if (Style == psClear || Color == clNone) return false;
    double W = PenPixels(Width);
    KLSetCairoColor(Cr, Color);
    cairo_set_line_width(Cr, W);
    // Butt caps keep the gaps open; other caps would extend each dash by half the width at both
    // ends.
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_MITER);
    switch (Style) {
        case psDash: {
            // Dash lengths grow with the pen: at width 2 this is 6 pixels on and 2 off.
            const double D[] = {3 * W, W};
            cairo_set_dash(Cr, D, 2, 0);
            break;
        }
        case psDot: {
            const double D[] = {W, W};
            cairo_set_dash(Cr, D, 2, 0);
            break;
        }
        case psDashDot: {
            const double D[] = {3 * W, W, W, W};
            cairo_set_dash(Cr, D, 4, 0);
            break;
        }
        case psDashDotDot: {
            const double D[] = {3 * W, W, W, W, W, W};
            cairo_set_dash(Cr, D, 6, 0);
            break;
        }
        default:
            // Solid and inside-frame pens must clear the dashes, because Cairo keeps those of the
            // previous stroke.
            cairo_set_dash(Cr, nullptr, 0, 0);
            break;
    }
    return true;
}

void KLCairoEllipsePath(cairo_t* Cr, const TRect& R, double Inset) {
    TBox B = NormalBox(R);
    double Rx = (B.R - B.L) / 2 - Inset, Ry = (B.B - B.T) / 2 - Inset;
    // Must come before cairo_scale, since a scale of 0 would put the Cairo context into a lasting
    // error state.
    if (!(Rx > 0) || !(Ry > 0)) return;
    cairo_save(Cr);
    cairo_translate(Cr, (B.L + B.R) / 2, (B.T + B.B) / 2);
    cairo_scale(Cr, Rx, Ry);
    // Keeps Cairo from drawing a line from an earlier figure to the start of the arc.
    cairo_new_sub_path(Cr);
    cairo_arc(Cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(Cr);
    // The path survives the restore, while the scale does not, so a later stroke has an even
    // width.
    cairo_restore(Cr);
}

void KLCairoRectanglePath(cairo_t* Cr, const TRect& R, double Inset) {
    TBox B = NormalBox(R);
    double W = B.R - B.L - 2 * Inset, H = B.B - B.T - 2 * Inset;
    // A box used up by its inset adds nothing: 2 x 2 with an inset of 1 leaves width 0. A box of
    // 10 x 5 with an inset of 0.5 leaves 9 x 4.
    if (!(W > 0) || !(H > 0)) return;
    cairo_rectangle(Cr, B.L + Inset, B.T + Inset, W, H);
}

// Takes its own reference to the surface, so the caller keeps and releases its own.
TCanvas::TCanvas(cairo_surface_t* Surface, int APixelsPerInch)
    : PixelsPerInch(APixelsPerInch),
      FSurface(cairo_surface_reference(Surface)),
      FCairo(cairo_create(Surface)) {}

TCanvas::~TCanvas() {
    cairo_destroy(FCairo);
    cairo_surface_destroy(FSurface);
}

void TCanvas::SetSurface(cairo_surface_t* Surface) {
    if (Surface == FSurface) return;
    // A Cairo context is tied to one surface, so a new one is needed. It starts with default
    // settings; any clip or transform set on the old one is gone.
    cairo_t* Cr = cairo_create(Surface);
    cairo_destroy(FCairo);
    cairo_surface_destroy(FSurface);
    FSurface = cairo_surface_reference(Surface);
    FCairo = Cr;
}

int TCanvas::Width() const {
    // Only image surfaces can tell their size; others report 0.
    return cairo_surface_get_type(FSurface) == CAIRO_SURFACE_TYPE_IMAGE
               ? cairo_image_surface_get_width(FSurface)
               : 0;
}

int TCanvas::Height() const {
    return cairo_surface_get_type(FSurface) == CAIRO_SURFACE_TYPE_IMAGE
               ? cairo_image_surface_get_height(FSurface)
               : 0;
}

// Works on the current path, which callers build first. The preserving calls let one path serve
// both the fill and the stroke.
void TCanvas::FillAndStroke(bool Fill, bool Stroke) {
    if (Fill && Brush.Style != bsClear && Brush.Color != clNone) {
        KLSetCairoColor(FCairo, Brush.Color);
        cairo_fill_preserve(FCairo);
    }
    if (Stroke && KLApplyPenToCairo(FCairo, Pen.Color, Pen.Width, Pen.Style)) cairo_stroke_preserve(FCairo);
    // Clears the path even when nothing was painted, so it cannot leak into the next figure.
    cairo_new_path(FCairo);
}

void TCanvas::FillRect(const TRect& R) {
    if (Brush.Style == bsClear) return;
    FillRectAlpha(R, Brush.Color, 255);
}

void TCanvas::FillRectAlpha(const TRect& R, TColor Color, int Alpha) {
    // The colour has to be checked here, as KLSetCairoColor would not refuse it.
    if (Color == clNone) return;
    cairo_new_path(FCairo);
    KLCairoRectanglePath(FCairo, R, 0);
    KLSetCairoColor(FCairo, Color, Alpha);
    cairo_fill(FCairo);
}

void TCanvas::Rectangle(const TRect& R) {
    cairo_new_path(FCairo);
    KLCairoRectanglePath(FCairo, R, 0);
    FillAndStroke(true, false);
    // The fill covers the whole box, but the outline is moved inwards so that its stroke falls on
    // the border pixels.
    KLCairoRectanglePath(FCairo, R, OutlineInset(Pen));
    FillAndStroke(false, true);
}

void TCanvas::Ellipse(const TRect& R) {
    cairo_new_path(FCairo);
    KLCairoEllipsePath(FCairo, R, 0);
    FillAndStroke(true, false);
    KLCairoEllipsePath(FCairo, R, OutlineInset(Pen));
    FillAndStroke(false, true);
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
    if (Points.empty()) return;
    cairo_new_path(FCairo);
    // The path is empty, so the first cairo_line_to only sets the starting point.
    for (const TPoint& P : Points) cairo_line_to(FCairo, P.X + 0.5, P.Y + 0.5);
    cairo_close_path(FCairo);
    cairo_set_fill_rule(FCairo, CAIRO_FILL_RULE_EVEN_ODD);
    FillAndStroke(true, true);
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
    if (Points.empty()) return;
    cairo_new_path(FCairo);
    for (const TPoint& P : Points) cairo_line_to(FCairo, P.X + 0.5, P.Y + 0.5);
    FillAndStroke(false, true);
    // The position moves even when the pen is clear; LineTo relies on this to chain segments.
    FPenPos = Points.back();
}

void TCanvas::MoveTo(int X, int Y) {
    FPenPos = TPoint(X, Y);
}

void TCanvas::LineTo(int X, int Y) {
    const TPoint Points[] = {FPenPos, TPoint(X, Y)};
    Polyline(Points);
}

// Returns the size in pixels whether or not it draws. A WrapWidth of 0 or less means no wrapping.
TSize TCanvas::LayoutText(const UnicodeString& Text, int WrapWidth, bool Draw, int X, int Y) {
    std::unique_ptr<PangoLayout, TLayoutDeleter> Layout(pango_cairo_create_layout(FCairo));
    std::string Family = UnicodeToUTF8(Font.Name);
    PangoFontDescription* Desc = pango_font_description_new();
    pango_font_description_set_family(Desc, Family.c_str());
    // Points to pixels: size 9 at 96 pixels per inch gives 12. The clamps keep odd settings within
    // a workable range.
    double Px = std::clamp(Font.Size, 1, 1000) * std::clamp(PixelsPerInch, 1, 10000) / 72.0;
    // The absolute size stops Pango from applying a resolution of its own.
    pango_font_description_set_absolute_size(Desc, Px * PANGO_SCALE);
    pango_font_description_set_weight(Desc,
                                      (Font.Style & FontBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(Desc,
                                     (Font.Style & FontItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(Layout.get(), Desc);
    // The layout has made its own copy.
    pango_font_description_free(Desc);
    if (Font.Style & (FontUnderline | FontStrikeOut)) {
        PangoAttrList* Attrs = pango_attr_list_new();
        if (Font.Style & FontUnderline)
            pango_attr_list_insert(Attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (Font.Style & FontStrikeOut) pango_attr_list_insert(Attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(Layout.get(), Attrs);
        pango_attr_list_unref(Attrs);
    }
    std::string Utf8 = UnicodeToUTF8(Text);
    pango_layout_set_text(Layout.get(), Utf8.data(), static_cast<int>(Utf8.size()));
    if (WrapWidth > 0) {
        pango_layout_set_width(Layout.get(), WrapWidth * PANGO_SCALE);
        // Breaks between words, and inside a word only when it does not fit on a line.
        pango_layout_set_wrap(Layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    int W = 0, H = 0;
    pango_layout_get_pixel_size(Layout.get(), &W, &H);
    // Text without a colour is still measured.
    if (Draw && Font.Color != clNone) {
        KLSetCairoColor(FCairo, Font.Color);
        cairo_move_to(FCairo, X, Y);
        pango_cairo_show_layout(FCairo, Layout.get());
        // Drops the current point that cairo_move_to left behind.
        cairo_new_path(FCairo);
    }
    return TSize(W, H);
}

void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
    Graphic.Draw(*this, Bounds(X, Y, Graphic.Width(), Graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& R, const TGraphic& Graphic) {
    Graphic.Draw(*this, R);
}

void TCanvas::LogText(const UnicodeString& Text, const TRect& R) {
    // Once the log is full, further texts are drawn but no longer recorded.
    if (FTexts.size() < TextLogLimit) FTexts.push_back({Text, R, Font.Color});
}

TSize TCanvas::TextExtent(const UnicodeString& Text) {
    return LayoutText(Text, 0, false, 0, 0);
}

void TCanvas::TextOut(int X, int Y, const UnicodeString& Text) {
    TSize S = LayoutText(Text, 0, true, X, Y);
    LogText(Text, Bounds(X, Y, S.cx, S.cy));
    // The position moves to the right end of the text, at the same Y.
    FPenPos = TPoint(X + S.cx, Y);
}

int TCanvas::DrawText(const UnicodeString& Text, TRect& R, unsigned Flags) {
    bool Single = (Flags & tfSingleLine) != 0;
    int64_t Wide = R.Width();
    // The cap keeps the width within int when LayoutText multiplies it by PANGO_SCALE: 2^20 times
    // 1024 is 2^30.
    int Wrap = Single || Wide <= 0 ? 0 : static_cast<int>(std::min<int64_t>(Wide, 1 << 20));
    TSize S = LayoutText(Text, Wrap, false, 0, 0);
    // Only the size is wanted: R is resized from its top left corner, and nothing is drawn or
    // logged.
    if (Flags & tfCalcRect) {
        R.Right = R.Left + S.cx;
        R.Bottom = R.Top + S.cy;
        return S.cy;
    }
    // Computed in 64 bits so that extreme rectangles do not overflow. Centring text 40 wide in
    // 0..100 gives 30; text 120 wide gives -10 and is cut on both sides.
    int64_t X = R.Left, Y = R.Top;
    if (Flags & tfCenter)
        X = R.Left + (Wide - S.cx) / 2;
    else if (Flags & tfRight)
        X = R.Right - int64_t(S.cx);
    if (Flags & tfVCenter)
        Y = R.Top + (R.Height() - S.cy) / 2;
    else if (Flags & tfBottom)
        Y = R.Bottom - int64_t(S.cy);
    // Half the int range leaves room to add the text's size to the position in Bounds.
    int Xi = static_cast<int>(std::clamp<int64_t>(X, INT32_MIN / 2, INT32_MAX / 2));
    int Yi = static_cast<int>(std::clamp<int64_t>(Y, INT32_MIN / 2, INT32_MAX / 2));
    cairo_save(FCairo);
    cairo_new_path(FCairo);
    KLCairoRectanglePath(FCairo, R, 0);
    // The clip ends with the restore below. An empty R gives an empty path, which clips everything
    // away, though the text is still logged.
    cairo_clip(FCairo);
    LayoutText(Text, Wrap, true, Xi, Yi);
    cairo_restore(FCairo);
    // Logs the box of the text itself, which can reach beyond R.
    LogText(Text, Bounds(Xi, Yi, S.cx, S.cy));
    return S.cy;
}
