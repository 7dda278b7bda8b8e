// ShapeTestSupport.h — a white bitmap to draw shapes and visualizers on, with pixel sampling, and a
// recording graphic interface for exact geometry.
#pragma once
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/KLCairoGraphicInterface.h"
#include "graphics/KLCanvas.h"
#include "graphics/KLRecordingGraphicInterface.h"

// An opaque white image surface with a canvas on it.
class TTestBitmap {
public:
    TTestBitmap(int Width, int Height, int PixelsPerInch = 96);
    ~TTestBitmap();
    TCanvas& Canvas() { return *FCanvas; }
    // The colour at (X, Y) as $BBGGRR (the surface is opaque).
    TColor Pixel(int X, int Y);

private:
    cairo_surface_t* FSurface;
    std::unique_ptr<TCanvas> FCanvas;
};

// A recording interface that draws nothing, with a context on a small canvas, for geometry checks.
class TGeometryRecorder {
public:
    TGeometryRecorder();
    ~TGeometryRecorder();
    TKLGraphicInterface& GI() { return FGI; }
    TKLGraphicContext* Context() { return FContext; }
    // The logged drawing operations (queries and context calls left out), as text.
    std::vector<std::string> Texts();
    std::vector<TKLGraphicCall> Calls() { return FLog->Calls(); }
    void Clear() { FLog->Clear(); }

private:
    TTestBitmap FBitmap{4, 4};
    std::shared_ptr<TKLGraphicLog> FLog = std::make_shared<TKLGraphicLog>();
    TKLRecordingGraphicInterface FGI{FLog, nullptr};
    TKLGraphicContext* FContext;
};
