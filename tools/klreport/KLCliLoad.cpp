/*
 * Reads a document file into a control. The bytes are read whole, the format is taken from the
 * file name or, if that says nothing, from the bytes, and the matching reader fills the control's
 * data. Library exceptions from a reader come out as an EKLCliError that names the file and the
 * format.
 */
#include "KLCliLoad.h"

#include "kalamos/KLControl.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLHTMLReader.h"
#include "kalamos/KLMarkdownReader.h"
#include "kalamos/KLRTFReader.h"
#include "kalamos/KLTextReader.h"
#include "rtl/KLExceptions.h"

namespace {

TKLCliFormat FormatOfContent(const std::string& Bytes) {
    // Plain text is not among the candidates; content that is not recognised as KLF, RTF, DOCX or
    // HTML is read as Markdown.
    const TKLLoadFormats Readable = KLLoadFormat(kllfKLF) | KLLoadFormat(kllfMarkdown) |
                                    KLLoadFormat(kllfRTF) | KLLoadFormat(kllfDocX) | KLLoadFormat(kllfHTML);
    switch (KLDetectLoadFormat(Bytes, Readable)) {
        case kllfKLF:
            return klcfKLF;
        case kllfRTF:
            return klcfRTF;
        case kllfDocX:
            return klcfDocX;
        case kllfHTML:
            return klcfHTML;
        default:
            return klcfMarkdown;
    }
}

}  // namespace

TKLCliFormat KLCliLoadDocument(TCustomKalamos& Control, const std::string& FileName) {
    // Read before the control is touched, so an unreadable file leaves its document as it was.
    const std::string Bytes = KLCliReadFile(FileName);
    TKLCliFormat Format = KLCliFormatOfFileName(FileName);
    if (Format == klcfUnknown) Format = FormatOfContent(Bytes);
    TCustomKLData& Data = Control.GetKLData();
    try {
        switch (Format) {
            case klcfKLF:
                Data.LoadKLFFromString(Bytes);
                break;
            case klcfText:
                // Plain text and Markdown are decoded before loading, while the KLF, RTF, DOCX and
                // HTML readers take the raw bytes.
                KLLoadPlainText(Data, KLDecodeText(Bytes, klynaAuto));
                break;
            case klcfMarkdown:
                KLLoadMarkdown(Data, KLDecodeText(Bytes, klynaAuto));
                break;
            case klcfRTF:
                KLLoadRTF(Data, Bytes);
                break;
            case klcfDocX:
                KLLoadDocX(Data, Bytes);
                break;
            case klcfHTML:
                KLLoadHTML(Data, Bytes);
                break;
            case klcfPDF:
            case klcfPNG:
                throw EKLCliError("cannot read " + FileName + ": " + KLCliFormatName(Format) +
                                  " files are written, not read");
            default:
                throw EKLCliError("cannot read " + FileName + ": the format is not known");
        }
    } catch (const Exception& E) {
        throw EKLCliError("cannot read " + FileName + ": malformed " + KLCliFormatName(Format) +
                          " document (" + E.what() + ")");
    }
    return Format;
}
