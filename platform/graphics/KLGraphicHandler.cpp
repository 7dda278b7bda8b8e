/*
 * Detects a picture's kind from its header and builds the matching object, a TBitmap for bitmaps
 * and a TPicture for the other kinds. Loading runs detection, creation and parsing in turn, and
 * gives nullptr when the kind is unknown or parsing raises an Exception. The handler has no
 * fields, so callers can share one instance.
 */
#include "graphics/KLGraphicHandler.h"

#include "rtl/KLStreams.h"

namespace {

// The bytes from the stream's position to its end; the position is kept.
std::vector<uint8_t> PeekRest(TStream& Stream) {
    int64_t Position = Stream.Position();
    std::vector<uint8_t> Bytes = Stream.ReadRest();
    // Going back lets the caller detect the kind first and then pass the same stream to
    // LoadGraphicFromStream.
    Stream.SetPosition(Position);
    return Bytes;
}

}  // namespace

TKLGraphicType TKLGraphicHandler::GetStreamGraphicType(TStream& Stream) const {
    return GetGraphicType(PeekRest(Stream));
}

std::unique_ptr<TGraphic> TKLGraphicHandler::LoadGraphicFromStream(TStream& Stream) const {
    return LoadGraphicFromBytes(Stream.ReadRest());
}

TKLGraphicType TKLGraphicHandler::GetGraphicType(std::span<const uint8_t> Data) const {
    return KLReadPictureHeader(Data).Type;
}

std::unique_ptr<TGraphic> TKLGraphicHandler::CreateGraphicByType(TKLGraphicType Type) const {
    if (Type == klgrtBitmap) return std::make_unique<TBitmap>();
    // The range test relies on the order of the enumeration: a value inserted between these two
    // would also be given to TPicture.
    if (Type >= klgrtIcon && Type <= klgrtTiff) return std::make_unique<TPicture>(Type);
    return nullptr;
}

std::unique_ptr<TGraphic> TKLGraphicHandler::LoadGraphicFromBytes(std::span<const uint8_t> Data) const {
    std::unique_ptr<TGraphic> Graphic = CreateGraphicByType(GetGraphicType(Data));
    if (!Graphic) return nullptr;
    try {
        // A recognised header does not prove that the rest can be read. Errors of types other than
        // Exception still reach the caller.
        Graphic->LoadFromBytes(Data);
    } catch (const Exception&) {
        return nullptr;
    }
    return Graphic;
}

std::unique_ptr<TBitmap> TKLGraphicHandler::CreateBitmap(int Width, int Height, TColor Color,
                                                         bool Transparent) const {
    auto Bitmap = std::make_unique<TBitmap>(Width, Height);
    // Color is ignored for a transparent bitmap.
    if (Transparent)
        Bitmap->MakeTransparent();
    else
        FillBitmapGraphic(*Bitmap, Color);
    return Bitmap;
}

void TKLGraphicHandler::FillBitmapGraphic(TBitmap& Bitmap, TColor Color) const {
    if (Color == clNone) return;
    Bitmap.Canvas().FillRectAlpha(TRect(0, 0, Bitmap.Width(), Bitmap.Height()), Color, 255);
}

bool TKLGraphicHandler::NeedsConversionForHTML(const TGraphic& Graphic) const {
    return Graphic.GraphicType() == klgrtBitmap;
}

std::unique_ptr<TGraphic> TKLGraphicHandler::ConvertForHTML(const TGraphic& Graphic) const {
    auto Png = std::make_unique<TPicture>(klgrtPng);
    Png->Assign(Graphic);
    return Png;
}

TKLGraphicHandler& KLGraphicHandler() {
    static TKLGraphicHandler Handler;
    return Handler;
}
