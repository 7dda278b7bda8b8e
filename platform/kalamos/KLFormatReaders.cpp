// KLFormatReaders.cpp — dispatch to the HTML, RTF and DOCX readers.
#include "KLFormatReaders.h"

#include "KLDOCXReader.h"
#include "KLHTMLReader.h"
#include "KLRTFReader.h"
#include "rtl/KLExceptions.h"

// Hands the bytes to the one reader that matches Format and turns its outcome into a yes or no: a
// reader that returns counts as success, an EKalamosError as refusal, while any other exception
// passes through to the caller.
bool KLLoadForeignFormat(TCustomKLData& Data, std::string_view Bytes, TKLLoadFormat Format,
                         TKLYesNoAuto Encoding) {
    try {
        switch (Format) {
            case kllfHTML:
                KLLoadHTML(Data, Bytes, Encoding);
                return true;
            case kllfRTF:
                KLLoadRTF(Data, Bytes);
                return true;
            case kllfDocX:
                KLLoadDocX(Data, Bytes);
                return true;
            default:
                return false;
        }
    } catch (const EKalamosError&) {
        return false;
    }
}
