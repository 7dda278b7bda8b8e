// Fuzz target for the DOCX reader: any input loads or is refused with EKalamosError; what loads is
// a sound document that the writers save and read back.
//
// A mutated zip almost never passes its checksums, so the input is the package's parts, which the
// target zips itself: the parts are separated by lines "=====" and are, in this order,
// word/document.xml, word/_rels/document.xml.rels, word/styles.xml, word/numbering.xml and
// word/media/img1.png; the content types and the package relations are always the usual ones. An input
// that starts with "PK" is read as a whole package, so that the zip reader is fuzzed as well.
#include <array>
#include <string>
#include <string_view>

#include "common/ReaderFuzz.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLZipWriter.h"

namespace {

constexpr std::array<const char*, 5> PartNames = {"word/document.xml", "word/_rels/document.xml.rels",
                                                  "word/styles.xml", "word/numbering.xml",
                                                  "word/media/img1.png"};

const char* const ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
const char* const PackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

std::string PackageOfParts(std::string_view Input) {
    TKLZipWriter Zip(1);
    Zip.Add("[Content_Types].xml", ContentTypes);
    Zip.Add("_rels/.rels", PackageRels);
    constexpr std::string_view Separator = "\n=====\n";
    for (const char* Name : PartNames) {
        const size_t End = Input.find(Separator);
        Zip.Add(Name, Input.substr(0, End), false);
        if (End == std::string_view::npos) break;
        Input.remove_prefix(End + Separator.size());
    }
    return Zip.Finish();
}

void LoadPackage(TCustomKLData& Doc, std::string_view Input) {
    if (Input.starts_with("PK"))
        KLLoadDocX(Doc, Input);
    else
        KLLoadDocX(Doc, PackageOfParts(Input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzDocumentReader(LoadPackage, Data, Size);
    return 0;
}
