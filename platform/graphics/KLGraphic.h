// KLGraphic.h — TGraphic, the base of every picture: a size, a kind, loading and saving its bytes,
// copying and painting.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/KLGraphics.h"
#include "graphics/KLPictureHeader.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLPersistent.h"

class TCanvas;
class TBitmap;
class TStream;

// A picture's data cannot be read, or an operation does not apply to its kind.
KL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

class TGraphic : public TPersistent {
    KL_DECLARE_CLASS(TGraphic, TPersistent)
public:
    virtual TKLGraphicType GraphicType() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value) { FTransparent = Value; }

    // Replaces the picture by the one in Data; raises EInvalidGraphic (keeping the old picture) when
    // Data is not a readable picture of this kind.
    virtual void LoadFromBytes(std::span<const uint8_t> Data) = 0;
    // The picture in its own file format.
    virtual std::vector<uint8_t> SaveToBytes() const = 0;
    // Reads from the stream's position to its end / writes at its position.
    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // From another picture: takes over its picture; one of another kind is converted through its
    // pixels where this kind can be written from pixels, else EInvalidGraphic. Any other source
    // raises the platform's assignment error.
    void Assign(const TPersistent& Source) override;

    // The picture's pixels, decoded on first use; nullptr when this kind is not decoded here or the
    // data cannot be decoded.
    virtual const TBitmap* GetPixels() const = 0;
    // Paints the picture scaled into R (nothing when it has no pixels).
    void Draw(TCanvas& Canvas, const TRect& R) const;

    // The usual file extension of the kind, without a dot ("png").
    std::string DefaultExtension() const;

protected:
    virtual void AssignGraphic(const TGraphic& Source) = 0;
    bool FTransparent = false;
};
