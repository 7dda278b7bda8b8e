// Fuzz target for the format languages of field codes: every reader takes the input as a format
// string, once read as UTF-8 and once as raw UTF-16 code units (lone surrogates included).
#include <cstdint>
#include <cstdlib>

#include "KLReportValueFormat.h"

namespace {

void ReadFormats(const UnicodeString& Text) {
    TColor Color;
    StringToColor(Text, Color);

    UnicodeString Fmt = Text;
    TColor P, N, Z;
    char16_t Thousand = u',', Decimal = u'.';
    ProcessFloatFormatString(Fmt, P, N, Z, Thousand, Decimal);
    if (Fmt.size() > Text.size() + 2) std::abort();  // the rebuilt format only loses prefixes

    TKLReportIntValueFormat Kind;
    int Digits;
    ProcessIntFormatString(Text, P, N, Z, Kind, Digits);
    for (int64_t Value : {INT64_MIN, int64_t(-1), int64_t(0), int64_t(3999), INT64_MAX})
        if (GetIntString(Kind, Digits, Value).empty()) std::abort();

    UnicodeString TrueText, FalseText;
    ProcessBooleanFormatString(Text, u"True", u"False", P, N, TrueText, FalseText);

    TKLReportFontProperties FontProps;
    ProcessDocFormatString(Text, FontProps);
    TKLReportRectItemProperties RectProps;
    ProcessRectItemString(Text, RectProps);

    UnicodeString Rest = Text, Item;
    for (size_t Guard = 0; !Rest.empty(); ++Guard) {
        ExtractNextItem(Rest, Item);
        if (Guard > Text.size()) std::abort();  // every item takes something off
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadFormats(UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Data), Size)));
    UnicodeString Units;
    for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
    ReadFormats(Units);
    return 0;
}
