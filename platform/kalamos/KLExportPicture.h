// KLExportPicture.h — pictures prepared for the document formats that embed them: PNG and JPEG data
// go as they are, other kinds are converted to PNG; the shown size in EMU.
#pragma once
#include <string>

#include "KLItem.h"

struct TKLExportPicture {
    std::string Bytes;          // PNG or JPEG
    bool Jpeg = false;          // else PNG
    int Width = 0, Height = 0;  // pixels of the picture itself
    const char* Extension() const { return Jpeg ? "jpeg" : "png"; }
};

// False when the data is no picture this library can write (the caller leaves it out).
bool KLPrepareExportPicture(const std::string& Data, TKLExportPicture& Picture);
// The shown size of a picture item in EMU: its ImageWidth and ImageHeight (style units) or, where 0,
// the picture's own size at 96 pixels per inch; at least 1 each.
void KLPictureExtentEMU(const TKLGraphicItemInfo& Item, const TKLExportPicture& Picture, int64_t& Cx,
                        int64_t& Cy);
// A length in the units of the document's style sheet (pixels when it has none) in twips or EMU.
int KLLengthToTwips(const TCustomKLData& Data, int Length);
int64_t KLLengthToEMU(const TCustomKLData& Data, int Length);
