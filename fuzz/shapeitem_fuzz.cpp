// Fuzz target for stored shape items: a document is loaded with the library's item classes, and every
// shape item in it is laid out, painted on the screen and on a printer of unequal resolutions, made
// into its export picture and stored again. Bad input must raise EKalamosError or load; painting and
// export must never raise, and what loads stores the same lines again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "KLReportShapeItem.h"
#include "QuillonStartup.h"
#include "graphics/KLBitmap.h"
#include "kalamos/KLData.h"
#include "kalamos/KLFCommon.h"
#include "rtl/KLExceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool Started = (QuillonStartup(), true);
    (void)Started;
    TKLStyle Style;
    TCustomKLData Doc(&Style);
    Doc.SetFlags(kldfRootDocument);
    try {
        Doc.LoadKLFFromString(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const EKalamosError&) {
        return 0;
    }
    const TKLScreenAndDevice Printer{96, 96, 600, 300};
    for (int i = 0; i < Doc.ItemCount(); ++i) {
        auto* Shape = dynamic_cast<TKLShapeItemInfo*>(Doc.GetItem(i));
        if (!Shape) continue;
        TBitmap Bitmap(64, 64);
        Shape->Paint(2, 2, Bitmap.Canvas(), 1u << kldsSelected, TKLDrawLineInfo(), &Doc, false, false);
        Shape->Print(Bitmap.Canvas(), 2, 2, 60, true, false, false, Printer, 0, klcmGrayScale, &Doc, i, 1,
                     false);
        (void)Shape->GetBitmap(&Style, clWhite, false, 96, nullptr);
        TKLFExtraLines Lines;
        Shape->SaveKLFExtraProperties(Lines);
        TKLShapeItemInfo Again(&Doc);
        std::string Name, Value;
        for (const std::string& L : Lines) {
            KLFSplitExtraLine(L, Name, Value);
            Again.SetExtraCustomProperty(Name, Value);
        }
        TKLFExtraLines LinesAgain;
        Again.SaveKLFExtraProperties(LinesAgain);
        if (LinesAgain != Lines) __builtin_trap();
    }
    return 0;
}
