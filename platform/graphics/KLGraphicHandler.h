// KLGraphicHandler.h — the document layer's picture services: kind detection, creation by kind and
// by detection, copies, transparent bitmaps, and the conversions used by export.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "graphics/KLBitmap.h"
#include "graphics/KLPicture.h"

class TKLGraphicHandler {
public:
    // The kind of the picture at the stream's position (the position is kept); klgrtUnknown when the
    // data is not a picture this library knows, or its header is corrupt.
    TKLGraphicType GetStreamGraphicType(TStream& Stream) const;
    TKLGraphicType GetGraphicType(std::span<const uint8_t> Data) const;
    // The kind of a picture object.
    TKLGraphicType GetGraphicType(const TGraphic& Graphic) const { return Graphic.GraphicType(); }

    // An empty picture of the kind; nullptr for klgrtUnknown and kinds this library does not have.
    std::unique_ptr<TGraphic> CreateGraphicByType(TKLGraphicType Type) const;
    int GraphicTypeToInt(TKLGraphicType Type) const { return static_cast<int>(Type); }
    // The picture read from the stream's position to its end, of the detected kind; nullptr when the
    // kind is unknown or the data cannot be read. Never raises on bad data.
    std::unique_ptr<TGraphic> LoadGraphicFromStream(TStream& Stream) const;
    std::unique_ptr<TGraphic> LoadGraphicFromBytes(std::span<const uint8_t> Data) const;

    static std::unique_ptr<TGraphic> Clone(const TGraphic& Graphic) { return Graphic.Clone(); }
    static void MakeBitmapTransparent(TBitmap& Bitmap) { Bitmap.MakeTransparent(); }

    // A Width x Height bitmap filled with Color (white for clNone), transparent when asked.
    std::unique_ptr<TBitmap> CreateBitmap(int Width, int Height, TColor Color, bool Transparent) const;
    TCanvas& GetBitmapCanvas(TBitmap& Bitmap) const { return Bitmap.Canvas(); }
    // Fills the whole bitmap with Color, opaque (nothing for clNone).
    void FillBitmapGraphic(TBitmap& Bitmap, TColor Color) const;

    // Whether a picture should be converted before it is saved for HTML (bitmaps are: browsers take
    // PNG), and the conversion.
    bool NeedsConversionForHTML(const TGraphic& Graphic) const;
    std::unique_ptr<TGraphic> ConvertForHTML(const TGraphic& Graphic) const;

    // The file extension for a picture's kind, without a dot.
    std::string GetGraphicExt(const TGraphic& Graphic) const { return Graphic.DefaultExtension(); }
};

TKLGraphicHandler& KLGraphicHandler();
