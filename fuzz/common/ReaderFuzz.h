// ReaderFuzz.h — what the document-format fuzz targets share: a load that must either succeed or
// raise EKalamosError, then checks of what was loaded: the document's invariants, and that the
// writers can save it and their output reads back.
#pragma once
#include <cstdint>
#include <string_view>

#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLRTFExport.h"
#include "kalamos/KLRTFReader.h"
#include "rtl/KLExceptions.h"

inline void FuzzDocumentReader(void (*Load)(TCustomKLData&, std::string_view), const uint8_t* Data,
                               size_t Size) {
    TKLStyle Style;
    TCustomKLData Doc(&Style);
    try {
        Load(Doc, std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const EKalamosError&) {
        return;
    }
    if (!Doc.CheckInvariants().empty()) __builtin_trap();
    TKLStyle Style2;
    TCustomKLData Again(&Style2);
    KLLoadRTF(Again, KLSaveRTF(Doc));  // the writers' output must always be readable
    KLLoadDocX(Again, KLSaveDocX(Doc));
}
