// KLImageList.h — image lists: numbered pictures of one size for actions, menus and buttons.
#pragma once
#include <memory>
#include <vector>

#include "graphics/KLBitmap.h"
#include "rtl/KLComponent.h"

enum TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

// Every image is held at Width x Height as a 32-bit bitmap with alpha; added pictures of another
// size are scaled to it.
class TImageList : public TComponent {
    KL_DECLARE_CLASS(TImageList, TComponent)
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size clears the list. Sizes below 1 count as 1.
    void SetSize(int AWidth, int AHeight);
    TColorDepth ColorDepth = cd32Bit;
    bool Masked = true;

    int Count() const { return static_cast<int>(FImages.size()); }
    // Adds a copy of Image (scaled to the list's size) and returns its index. With Mask, the pixels
    // where the mask is black stay, the others become transparent (the mask must have the image's size;
    // otherwise it is ignored).
    int Add(const TBitmap& Image, const TBitmap* Mask = nullptr);
    void Delete(int Index);  // EListError out of range
    void Clear();
    // The image at Index; nullptr out of range.
    const TBitmap* Image(int Index) const;
    // Copies the image at Index into Bitmap; false (Bitmap untouched) out of range.
    bool GetBitmap(int Index, TBitmap& Bitmap) const;

    // Told after every change of the list (the GUI layer refreshes the icons it made).
    std::function<void(TImageList&)> OnChange;

private:
    void Changed();

    int FWidth = 16;
    int FHeight = 16;
    std::vector<std::unique_ptr<TBitmap>> FImages;
};
