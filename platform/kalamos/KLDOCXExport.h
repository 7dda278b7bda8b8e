// KLDOCXExport.h — saving a document as a DOCX package: content types, relationships, the document,
// styles, numbering, settings (current compatibility), media, and the page header and footer parts.
// Text runs refer to a character style per text style, paragraphs named as headings to the built-in
// heading styles, links to hyperlink relationships; tables have their grid, merged cells (gridSpan,
// vMerge), shading, borders (none for a borderless table), padding and repeated header rows; the
// section has the page setup; pictures are inline drawings (not in headers and footers). Items of
// applications write their own content through IKLDocXItemExport. The document part is written in
// one pass and handed to the compressor in slices, which deflates a long body in blocks on several
// threads; the rows of a long table are written on several threads too, a chunk at a time and laid down
// in order. So a long table costs time in proportion to its size and never lies in memory whole; a
// package past the plain zip's 4 GiB or 65,535 parts is written with the ZIP64 records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "KLData.h"

class TGraphic;

// The package being written.
struct TKLDocXSavingData {
    int ImageCounter = 0;             // advanced for each picture part
    std::vector<std::string> Images;  // picture parts of the current relation catalog (the document)
    int CurrentObjectNo = 0;          // the last drawing object id given
    // Of the package's parts. Level 3 deflates a long report in about a third of level 6's time, for a
    // package about 16 % larger; level 1 is hardly faster and makes it 30 % larger.
    int DeflateLevel = 3;
    // Threads that write the rows of a long table of the body, a chunk of RowsPerChunk rows each (a
    // table of fewer than four chunks is written on the calling thread); 0 takes one per core, up to 4.
    // The package is the same bytes for any number of threads and any chunk.
    int RowWorkers = 0;
    int RowsPerChunk = 256;
    // Answered: the most threads the rows of a table were shared among (0: all on the calling thread).
    int RowThreadsUsed = 0;

    // Adds a picture part (word/media/<Name>) and answers its relationship id, "prId" followed by the
    // number of pictures in the catalog. Raises EKalamosError for a name given twice.
    std::string AddGraphic(const std::string& NameUtf8, std::string Bytes);
    std::string AddGraphic(const std::string& NameUtf8, const TGraphic& Graphic);
    // The next id for a drawing object.
    int NextObjectNo() { return ++CurrentObjectNo; }

    struct TPart {
        std::string Name;
        std::string Bytes;
    };
    std::vector<TPart> Media;  // added pictures, in order
};

// Items that write their own DOCX run content (a w:drawing, text...). The exporter wraps what SaveOOXML
// writes in a run whose properties end with GetAdditionalOOXMLRunProperties; when SaveOOXML answers
// false the item is left out.
class IKLDocXItemExport {
public:
    virtual ~IKLDocXItemExport() = default;
    virtual bool SaveOOXML(std::string& Out, const TCustomKLData& Data, int ItemNo,
                           TKLDocXSavingData& SavingData, bool HiddenParent) const = 0;
    virtual void GetAdditionalOOXMLRunProperties(const TCustomKLData& Data, int ItemNo,
                                                 TKLDocXSavingData& SavingData, std::string& Text) const {
        (void)Data, (void)ItemNo, (void)SavingData;
        Text.clear();
    }
};

// The whole document as a DOCX package.
std::string KLSaveDocX(const TCustomKLData& Data, TKLDocXSavingData& SavingData);
std::string KLSaveDocX(const TCustomKLData& Data);
// Text escaped for OOXML, from UTF-16 (characters XML cannot hold are left out).
std::string KLOOXMLEscape(const UnicodeString& Text);
// Adds picture data as the next picture part ("img<counter>.<ext>"; kinds other than PNG and JPEG are
// converted to PNG) and answers its relationship id and size in EMU; false when it is no picture.
bool KLDocXAddPicture(TKLDocXSavingData& SavingData, const std::string& PictureData, std::string& RelId,
                      int64_t& Cx, int64_t& Cy);
// A w:drawing with an inline picture: the escaped part name, its relationship id, a border (none when
// BorderWidth is 0 or BorderColor is clNone), outer spacings and size in EMU. VAlign is not written:
// an inline picture sits on the line as the word processor places it.
void KL_SaveDocXImage(std::string& Out, TKLDocXSavingData& SavingData, const std::string& PartNameEscaped,
                      const std::string& RelId, TColor BorderColor, int64_t BorderWidthEMU,
                      int64_t HSpacingEMU, int64_t VSpacingEMU, int VAlign, int64_t Cx, int64_t Cy);
// A w:drawing anchored in its paragraph, laid out in its table cell, behind or in front of the text:
// at the top of the paragraph, placed left, centred or right (HAlign 0, 1, 2) in the cell, size in EMU.
void KL_SaveDocXAnchoredImage(std::string& Out, TKLDocXSavingData& SavingData,
                              const std::string& PartNameEscaped, const std::string& RelId, int HAlign,
                              bool BehindText, int64_t Cx, int64_t Cy);
