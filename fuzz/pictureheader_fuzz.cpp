// Picture data from outside: header reading, kind detection, loading and decoding must be total.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/KLGraphicHandler.h"

// The header's answer is held against the full loader's for the same bytes, and a disagreement
// aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::span<const uint8_t> Bytes(Data, Size);
    TKLPictureHeader Header = KLReadPictureHeader(Bytes);
    bool SizeOk = Header.Width >= 0 && Header.Height >= 0 && Header.Width <= KLMaxPictureSide &&
                  Header.Height <= KLMaxPictureSide;
    // An unknown kind must report 0 by 0.
    if (!SizeOk || (Header.Type == klgrtUnknown && (Header.Width != 0 || Header.Height != 0))) std::abort();
    // A null graphic is an accepted answer, whatever the header said.
    if (std::unique_ptr<TGraphic> Graphic = KLGraphicHandler().LoadGraphicFromBytes(Bytes)) {
        if (Graphic->GraphicType() != Header.Type) std::abort();
        if (const TBitmap* Pixels = Graphic->GetPixels()) Pixels->GetPixel(0, 0);
    }
    // Only EInvalidGraphic counts as a refusal here; another exception escapes and ends the run.
    try {
        TBitmap Bitmap;
        Bitmap.LoadFromBytes(Bytes);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
