/*
 * Keeps owned bitmaps that all have the list's current size, so a resize has to drop them. Add
 * draws each picture into a fresh transparent bitmap and then cuts the mask out of it. OnChange
 * runs once the list is in its new state; a Clear of an empty list or a SetSize to the same size
 * stays silent.
 */
#include "vcl/nonvisual/KLImageList.h"

#include <algorithm>

KL_IMPLEMENT_CLASS(TImageList, TComponent) {}

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() = default;

void TImageList::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 1);
    AHeight = std::max(AHeight, 1);
    if (AWidth == FWidth && AHeight == FHeight) return;
    FWidth = AWidth;
    FHeight = AHeight;
    FImages.clear();
    Changed();
}

int TImageList::Add(const TBitmap& Image, const TBitmap* Mask) {
    auto Copy = std::make_unique<TBitmap>(FWidth, FHeight);
    Copy->MakeTransparent();
    Copy->Canvas().StretchDraw(TRect(0, 0, FWidth, FHeight), Image);
    if (Mask && Mask->Width() == Image.Width() && Mask->Height() == Image.Height()) {
        for (int Y = 0; Y < FHeight; ++Y)
            for (int X = 0; X < FWidth; ++X) {
                // Takes the nearest mask pixel: with a 32-pixel image in a 16-pixel list, X = 5
                // reads mask column 10 and the last, X = 15, reads 30, still inside the mask.
                int MX = X * Image.Width() / FWidth, MY = Y * Image.Height() / FHeight;
                if (ColorToRGB(Mask->GetPixel(MX, MY)) != clBlack) Copy->SetPixel(X, Y, clBlack, 0);
            }
    }
    FImages.push_back(std::move(Copy));
    Changed();
    return Count() - 1;
}

void TImageList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) KLListIndexError(Index);
    FImages.erase(FImages.begin() + Index);
    Changed();
}

void TImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    Changed();
}

const TBitmap* TImageList::Image(int Index) const {
    return Index >= 0 && Index < Count() ? FImages[Index].get() : nullptr;
}

bool TImageList::GetBitmap(int Index, TBitmap& Bitmap) const {
    const TBitmap* Source = Image(Index);
    if (!Source) return false;
    Bitmap.Assign(*Source);
    return true;
}

void TImageList::Changed() {
    if (OnChange) OnChange(*this);
}
