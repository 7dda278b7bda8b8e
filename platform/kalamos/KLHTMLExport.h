// KLHTMLExport.h — saving a document as HTML (UTF-8): styles as CSS classes, paragraphs, tables
// with their spans and cell colours, pictures as files beside the page. Items and tables of
// applications add their own output through TCustomKLItemInfo::SaveToHTML and the table's
// GetSecondCellBackgroundImage. All text is escaped.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::unordered_multimap<size_t, size_t> PictureIndex;  // hash of a picture's bytes -> SavedPictures index
    int Depth = 0;                                         // nesting of tables being written
};

// Where a page goes as it is written, a slice at a time.
using TKLHTMLSink = std::function<void(std::string_view Slice)>;

// Text escaped for HTML content and attribute values (& < > " '), as UTF-8; control characters other
// than tab, line feed and carriage return, which HTML cannot hold, are left out.
std::string StringToHTMLStringW(const UnicodeString& Text);
// The same, appended to Out.
void AppendHTMLText(std::string& Out, std::u16string_view Text);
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
// breaks as break-before. The looks of text, paragraphs, tables and cells are classes of the style
// sheet, written once in the head (.ts, .ps, .tb, .cl followed by a number, tables and cells numbered
// in the order their looks first appear); only a cell's pictures stay in its own style attribute.
// The page goes to Sink in slices of about a megabyte, so a long report is never held whole.
void KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& SavingData, const UnicodeString& Title,
                const TKLHTMLSink& Sink);
// The same page as one string.
std::string KLSaveHTML(const TCustomKLData& Data, TKLHTMLSavingData& SavingData, const UnicodeString& Title);
// Plain text of the whole document as UTF-8 with LF line ends.
std::string KLSaveText(const TCustomKLData& Data);
