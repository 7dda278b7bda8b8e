/*
 * Gives the shape tests a white in-memory cairo surface to draw on and sample, and a recorder that
 * keeps one graphic context open from construction to destruction.
 */
#include "ShapeTestSupport.h"

TTestBitmap::TTestBitmap(int Width, int Height, int PixelsPerInch)
    : FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height)) {
    cairo_t* Cr = cairo_create(FSurface);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    FCanvas = std::make_unique<TCanvas>(FSurface, PixelsPerInch);
}

TTestBitmap::~TTestBitmap() {
    // The canvas draws on FSurface, so it must go first; left to member destruction, it would
    // outlive the surface.
    FCanvas.reset();
    cairo_surface_destroy(FSurface);
}

TColor TTestBitmap::Pixel(int X, int Y) {
    cairo_surface_flush(FSurface);
    const unsigned char* Data = cairo_image_surface_get_data(FSurface);
    const int Stride = cairo_image_surface_get_stride(FSurface);
    const uint32_t Argb = *reinterpret_cast<const uint32_t*>(Data + Y * Stride + X * 4);
    const uint32_t R = (Argb >> 16) & 0xFF, G = (Argb >> 8) & 0xFF, B = Argb & 0xFF;
    // Cairo holds red in bits 16 to 23 and TColor in bits 0 to 7, so red and blue swap: 0xFF0000
    // becomes 0x0000FF.
    return TColor(R | (G << 8) | (B << 16));
}

TGeometryRecorder::TGeometryRecorder() : FContext(FGI.OpenContext(FBitmap.Canvas(), false)) {}

TGeometryRecorder::~TGeometryRecorder() {
    FGI.CloseContext(FContext, false);
}

std::vector<std::string> TGeometryRecorder::Texts() {
    std::vector<std::string> Result;
    for (const TKLGraphicCall& Call : FLog->Calls())
        if (!Call.Query && Call.Op != "OpenContext" && Call.Op != "CloseContext") Result.push_back(Call.Text);
    return Result;
}
