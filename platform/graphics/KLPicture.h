// KLPicture.h — TPicture: a picture of any kind but the bitmap (icon, metafile, JPEG, PNG, GIF,
// TIFF), held as its original bytes. Width and height come from the header; pixels are decoded on
// first use where this library can decode the kind (PNG, JPEG; icons holding a PNG or BMP image).
#pragma once
#include <memory>

#include "graphics/KLBitmap.h"

class TPicture : public TGraphic {
    KL_DECLARE_CLASS(TPicture, TGraphic)
public:
    // An empty picture of the kind (klgrtIcon .. klgrtTiff); other kinds raise EInvalidGraphic.
    explicit TPicture(TKLGraphicType Type);
    ~TPicture() override;

    TKLGraphicType GraphicType() const override { return FType; }
    int Width() const override { return FHeader.Width; }
    int Height() const override { return FHeader.Height; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

    // Accepts only data whose header is of this picture's kind; PNG and JPEG data that cannot be
    // decoded is refused (EInvalidGraphic, the old picture kept).
    void LoadFromBytes(std::span<const uint8_t> Data) override;
    std::vector<uint8_t> SaveToBytes() const override { return FBytes; }

    std::unique_ptr<TGraphic> Clone() const override;
    const TBitmap* GetPixels() const override;

protected:
    // From a picture of the same kind: its bytes. From any other picture with pixels: encoded anew,
    // for PNG and JPEG pictures; other kinds raise EInvalidGraphic.
    void AssignGraphic(const TGraphic& Source) override;

private:
    // The pixels of picture data of a kind; nullptr for kinds not decoded here.
    static std::unique_ptr<TBitmap> Decode(TKLGraphicType Type, std::span<const uint8_t> Data);

    TKLGraphicType FType;
    TKLPictureHeader FHeader;
    std::vector<uint8_t> FBytes;
    mutable std::unique_ptr<TBitmap> FDecoded;
    mutable bool FDecodeTried = false;
};

// JPEG through libjpeg. Decoding raises EInvalidGraphic on corrupt data or sizes above TBitmap's limits.
std::unique_ptr<TBitmap> KLDecodeJpeg(std::span<const uint8_t> Data);
std::vector<uint8_t> KLEncodeJpeg(const TBitmap& Bitmap, int Quality = 90);
