// Fuzz target for the HTML reader: any input loads or is refused with EKalamosError; what loads is
// a sound document that the writers save and read back.
#include "common/ReaderFuzz.h"
#include "kalamos/KLHTMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzDocumentReader([](TCustomKLData& D, std::string_view B) { KLLoadHTML(D, B); }, Data, Size);
    return 0;
}
