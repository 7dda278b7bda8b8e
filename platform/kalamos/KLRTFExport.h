// KLRTFExport.h — saving a document as RTF: the font, colour and list tables, text runs with their
// styles, paragraphs with alignment, indents and spacing, page breaks, lists, tables with merged
// cells, cell colours, borders, padding and header rows, pictures (PNG or JPEG), links as HYPERLINK
// fields, headings under the built-in heading styles, the page setup, and the page header and footer
// with PAGE fields. Items of applications write their own RTF through IKLRTFItemExport.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "KLData.h"

class TGraphic;

// The font and colour tables of the document being written. Index 0 of the colour table is "auto".
class TKLRTFTables {
public:
    // The index of the colour, added when new; clNone is 0.
    int AddColor(TColor Color);
    // The index of the colour, 0 when it is not in the table.
    int GetColorIndex(TColor Color) const;
    int AddFont(const UnicodeString& Name, int CharSet = 1);
    // The \fonttbl and \colortbl groups.
    std::string FontTable() const;
    std::string ColorTable() const;

private:
    std::vector<TColor> FColors;
    std::vector<std::pair<UnicodeString, int>> FFonts;
};

struct TKLRTFSavingData {
    TKLRTFTables Tables;
    uint32_t RTFOptions = 0;  // the document's RTF options
    int ObjectCounter = 0;    // advanced for each picture written
    int Depth = 0;            // table nesting being written (0: the main text)
    int NextObjectId() { return ++ObjectCounter; }
};

// Items that write their own RTF (a document item of an application). The exporter asks
// FillRTFTables first, so that the item can add the colours it refers to, then SaveRTF; when SaveRTF
// answers false the item is left out.
class IKLRTFItemExport {
public:
    virtual ~IKLRTFItemExport() = default;
    virtual void FillRTFTables(TKLRTFTables& Tables, const TCustomKLData& Data, int ItemNo) const {
        (void)Tables, (void)Data, (void)ItemNo;
    }
    virtual bool SaveRTF(std::string& Out, const TCustomKLData& Data, int ItemNo, int Level,
                         TKLRTFSavingData& SavingData, bool HiddenParent) const = 0;
};

// The whole document as RTF (ASCII; other characters as \u escapes).
std::string KLSaveRTF(const TCustomKLData& Data, uint32_t RTFOptions = 0);
// Text escaped for RTF: \ { } escaped, tabs as \tab, characters beyond ASCII as \uN? escapes.
std::string KLRTFEscape(const UnicodeString& Text);
// Writes a picture group ({\pict ...}) of picture data (PNG and JPEG as they are, other kinds as PNG),
// shown at Width x Height twips (0: its own size at 96 pixels per inch). False: not a picture this
// library can write (nothing is written).
bool KLSaveImageToRTF(std::string& Out, const std::string& PictureData, int ObjectId, TColor BackColor,
                      uint32_t RTFOptions, int WidthTwips = 0, int HeightTwips = 0);
bool KLSaveImageToRTF(std::string& Out, const TGraphic& Graphic, int ObjectId, TColor BackColor,
                      uint32_t RTFOptions);
