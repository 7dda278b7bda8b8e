// KLExportPicture.cpp — conversion and measuring of exported pictures.
#include "KLExportPicture.h"

#include <span>

#include "KLData.h"
#include "graphics/KLGraphicHandler.h"
#include "graphics/KLPictureHeader.h"

// Turns raw picture data into bytes a document can embed and works out the size to show it at. The
// header is read first: PNG and JPEG data is copied without decoding, while other data is loaded
// through the graphic handler and its pixels are saved as PNG. The pixel size stored on the way is
// what the extent calculation falls back on, so preparation has to succeed before the extent is
// asked for.
bool KLPrepareExportPicture(const std::string& Data, TKLExportPicture& P) {
    std::span<const uint8_t> Bytes(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
    TKLPictureHeader H = KLReadPictureHeader(Bytes);
    if (H.Type == klgrtPng || H.Type == klgrtJpeg) {
        P.Bytes = Data;
        P.Jpeg = H.Type == klgrtJpeg;
        P.Width = H.Width;
        P.Height = H.Height;
        // The picture is already filled in here even when a size of zero makes the answer false,
        // so callers must go by the result.
        return H.Width > 0 && H.Height > 0;
    }
    try {
        std::unique_ptr<TGraphic> G = KLGraphicHandler().LoadGraphicFromBytes(Bytes);
        const TBitmap* Pixels = G ? G->GetPixels() : nullptr;
        if (!Pixels || Pixels->Width() <= 0 || Pixels->Height() <= 0) return false;
        std::vector<uint8_t> Png = Pixels->SaveToPNG();
        P.Bytes.assign(Png.begin(), Png.end());
        P.Jpeg = false;
        P.Width = Pixels->Width();
        P.Height = Pixels->Height();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

int64_t KLLengthToEMU(const TCustomKLData& Data, int Length) {
    const TKLStyle* S = Data.GetKLStyle();
    return TKLStyle::GetAsDifferentUnitsEx(Length, S ? S->GetUnits() : klstuPixels, klstuEMU);
}

int KLLengthToTwips(const TCustomKLData& Data, int Length) {
    const TKLStyle* S = Data.GetKLStyle();
    return TKLStyle::GetAsDifferentUnitsEx(Length, S ? S->GetUnits() : klstuPixels, klstuTwips);
}

void KLPictureExtentEMU(const TKLGraphicItemInfo& Item, const TKLExportPicture& P, int64_t& Cx, int64_t& Cy) {
    const TCustomKLData* D = Item.GetOwnerData();
    Cx = Item.ImageWidth > 0 && D ? KLLengthToEMU(*D, Item.ImageWidth) : int64_t(P.Width) * KLEMUPerPixel;
    Cy = Item.ImageHeight > 0 && D ? KLLengthToEMU(*D, Item.ImageHeight) : int64_t(P.Height) * KLEMUPerPixel;
    if (Cx < 1) Cx = 1;
    if (Cy < 1) Cy = 1;
}
