/*
 * Writes a finished document to disk in the format that the extension of the file name selects, or
 * turns it into text for a stream. Saving first repeats the format check, then either builds all
 * bytes in memory and writes them at the end, or, for HTML and PNG, writes several files itself
 * and returns early. Exceptions from the exporters are turned into EKLCliError with the file name
 * in front.
 */
#include "KLCliSave.h"

#include <filesystem>

#include "kalamos/KLControl.h"
#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLRTFExport.h"
#include "rtl/KLExceptions.h"

namespace {

const char* const WritableList = "use .klf, .txt, .html, .rtf, .docx, .pdf or .png";

// The page, streamed into its file as it is made; its pictures are written beside it before the page
// takes its place, and the page links them by name, relative to itself.
void SaveHTMLFile(const TCustomKLData& Data, const std::string& FileName) {
    const std::filesystem::path Path(FileName);
    TKLHTMLSavingData Saving;
    Saving.WritePictureFiles = false;
    // Pictures of two reports in one folder must not overwrite each other.
    Saving.ImagePrefix = UTF8ToUnicode(Path.stem().string() + "_img");
    // SavedPictures is read only after KLSaveHTML has run, since that call fills it. Both happen
    // inside the callback, so a picture that fails to be written raises before the page is
    // complete.
    KLCliWriteFile(FileName, [&](const std::function<void(std::string_view)>& Sink) {
        KLSaveHTML(Data, Saving, UTF8ToUnicode(Path.stem().string()), Sink);
        for (const auto& Picture : Saving.SavedPictures)
            KLCliWriteFile((Path.parent_path() / UnicodeToUTF8(Picture.FileName)).string(), Picture.Bytes);
    });
}

}  // namespace

void KLCliCheckWritableFormat(const std::string& FileName) {
    switch (KLCliFormatOfFileName(FileName)) {
        case klcfKLF:
        case klcfText:
        case klcfHTML:
        case klcfRTF:
        case klcfDocX:
        case klcfPDF:
        case klcfPNG:
            return;
        case klcfMarkdown:
            throw EKLCliError("cannot write " + FileName + ": " +
                              KLCliFormatName(KLCliFormatOfFileName(FileName)) +
                              " documents cannot be written (" + WritableList + ")");
        case klcfUnknown:
            break;
    }
    throw EKLCliError("cannot write " + FileName + ": the extension names no format (" + WritableList + ")");
}

void KLCliSaveDocument(const TCustomKalamos& Control, const std::string& FileName) {
    // After this check only writable formats reach the switch below, which is why its default
    // branch can stand for plain text.
    KLCliCheckWritableFormat(FileName);
    TCustomKLData& Data = Control.GetKLData();
    std::string Bytes;
    try {
        switch (KLCliFormatOfFileName(FileName)) {
            case klcfKLF:
                Bytes = Data.SaveKLFToString();
                break;
            case klcfHTML:
                SaveHTMLFile(Data, FileName);
                return;
            case klcfRTF:
                Bytes = KLSaveRTF(Data, Data.GetRootProperties().RTFOptions);
                break;
            case klcfDocX:
                Bytes = KLSaveDocX(Data);
                break;
            case klcfPDF:
                Bytes = KLPrintToPDF(Data);
                break;
            case klcfPNG: {
                const std::vector<std::string> Pages = KLPrintToPNG(Data);
                for (size_t P = 0; P < Pages.size(); ++P)
                    KLCliWriteFile(KLCliPageImageName(FileName, int(P) + 1), Pages[P]);
                // The pages are already written under their own numbered names; going on would
                // also write the empty Bytes to FileName.
                return;
            }
            default:
                Bytes = KLSaveText(Data);
                break;
        }
    } catch (const Exception& E) {
        throw EKLCliError("cannot write " + FileName + ": " + E.what());
    }
    KLCliWriteFile(FileName, Bytes);
}

// Only a CR directly before an LF is dropped, so a lone CR stays. "a\r\nb" becomes "a\nb\n", and
// an empty document stays empty, without a line end.
std::string KLCliDocumentText(const TCustomKalamos& Control) {
    const std::string Text = KLSaveText(Control.GetKLData());
    std::string Result;
    Result.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I)
        if (!(Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')) Result += Text[I];
    if (!Result.empty() && Result.back() != '\n') Result += '\n';
    return Result;
}

// The number goes between stem and extension and the folder is kept: "out/page.png" with page 2
// gives "out/page-2.png".
std::string KLCliPageImageName(const std::string& FileName, int PageNo) {
    std::filesystem::path Path(FileName);
    return (Path.parent_path() /
            (Path.stem().string() + "-" + std::to_string(PageNo) + Path.extension().string()))
        .string();
}
