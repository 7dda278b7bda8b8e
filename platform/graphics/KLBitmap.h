// KLBitmap.h — TBitmap: a 32-bit ARGB picture in memory with its canvas. Its file format is BMP;
// it also reads and writes PNG.
#pragma once
#include <memory>

#include "graphics/KLCanvas.h"
#include "graphics/KLGraphic.h"

class TBitmap : public TGraphic {
    KL_DECLARE_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    // A bitmap of Width x Height, white and opaque.
    TBitmap(int Width, int Height);
    ~TBitmap() override;

    // The largest side and pixel count a bitmap may have; larger sizes raise EInvalidGraphic.
    static constexpr int MaxSide = 32767;
    static constexpr int64_t MaxPixels = int64_t(1) << 26;

    TKLGraphicType GraphicType() const override { return klgrtBitmap; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // Resizes; the content becomes white and opaque. Negative sizes count as 0.
    void SetSize(int Width, int Height);
    // Makes every pixel fully transparent and sets the transparency flag.
    void MakeTransparent();

    TCanvas& Canvas();
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);

    // The colour of a pixel without alpha (un-premultiplied); clNone outside the bitmap.
    TColor GetPixel(int X, int Y) const;
    // The alpha of a pixel, 0..255; 0 outside the bitmap.
    int GetPixelAlpha(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color, int Alpha = 255);

    // BMP: reads 1-, 4-, 8-, 24- and 32-bit uncompressed pictures (and 16/32-bit with bit fields);
    // writes 32-bit pictures keeping alpha.
    void LoadFromBytes(std::span<const uint8_t> Data) override;
    std::vector<uint8_t> SaveToBytes() const override;
    void LoadFromPNG(std::span<const uint8_t> Data);
    std::vector<uint8_t> SaveToPNG() const;

    std::unique_ptr<TGraphic> Clone() const override;
    const TBitmap* GetPixels() const override { return this; }

    // The Cairo image surface (ARGB32, premultiplied); a bitmap of size 0 has a surface of size 0.
    cairo_surface_t* Surface() const { return FSurface; }
    // Takes over an ARGB32 image surface (the bitmap's reference).
    void AdoptSurface(cairo_surface_t* Surface);

protected:
    void AssignGraphic(const TGraphic& Source) override;

private:
    int FWidth = 0;
    int FHeight = 0;
    int FPixelsPerInch = 96;
    cairo_surface_t* FSurface = nullptr;
    std::unique_ptr<TCanvas> FCanvas;  // made on first use, remade when the surface changes

    void ReleaseSurface();
};
