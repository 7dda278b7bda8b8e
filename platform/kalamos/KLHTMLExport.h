// KLHTMLExport.h — saving a document as HTML (UTF-8): styles as CSS classes, paragraphs, tables
// with their spans and cell colours, pictures as files beside the page. Items and tables of
// applications add their own output through TCustomKLItemInfo::SaveToHTML and the table's
// GetSecondCellBackgroundImage. All text is escaped.
#pragma once
#include <string>
#include <vector>

#include "KLData.h"

struct TKLHTMLSavingData {
    UnicodeString ImagePath;             // folder of the picture files ("" = beside the page)
    UnicodeString ImagePrefix = u"img";  // picture files are <prefix><counter>.<extension>
    int ImageCounter = 0;                // advanced for each picture saved
    bool WritePictureFiles = true;       // false: pictures are only collected in SavedPictures
    TColor BackgroundColor = clNone;
    struct TPicture {
        UnicodeString FileName;
        std::string Bytes;
    };
    std::vector<TPicture> SavedPictures;  // each picture once, however often the document shows it
    int Depth = 0;                        // nesting of tables being written
};

// Text escaped for HTML content and attribute values (& < > " '), as UTF-8; control characters other
// than tab, line feed and carriage return, which HTML cannot hold, are left out.
std::string StringToHTMLStringW(const UnicodeString& Text);
// A path for use in HTML: backslashes become slashes.
UnicodeString KLGetHTMLPath(const UnicodeString& Path);
// Saves picture bytes as the next picture file and answers its name as used in the page; bytes saved
// before answer the name they were saved under. Raises EKalamosError when the file cannot be written.
UnicodeString KLSaveHTMLPicture(TKLHTMLSavingData& SavingData, const std::string& Bytes,
                                const std::string& Extension);
// "#RRGGBB" of a colour.
std::string KLColorToHTML(TColor Color);
// The whole page: the page setup as an @page rule, headings as h1..h6, links, tables with their
// column widths, collapsed borders (none for a borderless table), padding and header rows, page
// breaks as break-before.
std::string KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& SavingData, const UnicodeString& Title);
// The body content of a document (used for nested documents such as cells).
void KLSaveHTMLBody(const TCustomKLData& Data, TKLHTMLSavingData& SavingData, std::string& Out);
// Plain text of the whole document as UTF-8 with LF line ends.
std::string KLSaveText(const TCustomKLData& Data);
