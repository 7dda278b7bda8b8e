// Fuzz target for the native document format and the other document readers: a document load, an
// insertion into a document with content, a paste of a block of cells, and the plain-text and
// Markdown readers. Bad input must raise EKalamosError or load; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kalamos/KLControl.h"
#include "kalamos/KLTable.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    {
        TKLStyle Style;
        TCustomKLData Doc(&Style);
        try {
            Doc.LoadKLFFromString(Bytes);
            // What loads keeps the paragraph rules, and saves and loads again to the same bytes.
            if (!Doc.CheckInvariants().empty()) __builtin_trap();
            std::string Saved = Doc.SaveKLFToString();
            TKLStyle Style2;
            TCustomKLData Again(&Style2);
            Again.LoadKLFFromString(Saved);
            if (Again.SaveKLFToString() != Saved) __builtin_trap();
        } catch (const EKalamosError&) {
        }
        Doc.AddNL(u"text", 0, 0);
        TColor Color = clNone;
        Doc.InsertKLFFromString(Bytes, 1, Color);
        auto Owned = std::make_unique<TKLTableItemInfo>(4, 4, &Doc);
        auto* Table = static_cast<TKLTableItemInfo*>(Doc.InsertItemAt(0, std::move(Owned)));
        Table->MergeCells(1, 1, 2, 2);
        try {
            Table->LoadFromStringEx(Bytes, 0, 0, true);
        } catch (const EKalamosError&) {
        }
    }
    TCustomKalamos Control(nullptr);
    for (TKLLoadFormat F : {kllfText, kllfMarkdown}) {
        TKLReadOnlyStream Stream(Data, int64_t(Size));
        bool Flag;
        TKLLoadFormat Loaded;
        Control.LoadFromStreamEx(Stream, klynaAuto, KLLoadFormat(F) | KLLoadFormat(kllfKLF), Flag, Loaded);
    }
    return 0;
}
