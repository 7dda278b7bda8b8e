// Fuzz target for the runtime's format strings and text readers: number and date patterns, the
// placeholder formatter, edit masks, and text to number and date. The input is read once as UTF-8
// and once as raw UTF-16 code units (lone surrogates included).
#include <cstdint>
#include <cstdlib>

#include "rtl/DateFormat.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"
#include "rtl/MaskUtils.h"
#include "rtl/NumberFormat.h"

namespace {

void ReadText(const UnicodeString& Text) {
    for (double Value : {0.0, -0.0, 0.5, -2.5, 1234567.891, 1e-300, -1e300, 46383.75, -1.25})
        FormatFloat(Text, Value);
    for (double Value : {0.0, 46383.75, -1.25, -693593.0, 2958465.5}) {
        try {
            FormatDateTime(Text, Value);
        } catch (const EConvertError&) {
            std::abort();  // every value here is in range
        }
    }
    const UnicodeString Out = KLFormatW(Text, {Variant(u"text"), Variant(42), Variant(2.5), Null()});
    if (Out.size() > Text.size() * 4200 + 64) std::abort();  // widths are bounded

    MaskGetMaskSave(Text);
    MaskDoFormatText(Text, u"12345abc", MaskGetMaskBlank(Text));
    PadInputLiterals(Text, u"(555)123", u'_');

    double D;
    int I;
    int64_t L;
    TDateTime T;
    TryStrToFloat(Text, D);
    TryStrToInt(Text, I);
    TryStrToInt64(Text, L);
    KLTryStrToIntW(Text, I);
    TryStrToDateTime(Text, T);
    TryISO8601ToDate(Text, T);
    if (TryStrToDate(Text, T)) DateToStr(T);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadText(UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Data), Size)));
    UnicodeString Units;
    for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
    ReadText(Units);
    return 0;
}
