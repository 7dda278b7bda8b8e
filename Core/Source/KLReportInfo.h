// KLReportInfo.h — the template overview: a plain table listing every report query a document holds,
// one row per object, in document order (the root data query, then per report table its cross-tab
// header, its rules depth-first with their nested rules, and its cells that have a data query).
//
// Each row holds a swatch in the object's highlight colour, a description whose field codes stand out
// in the field style, and, when asked for, the validity word of the object's checks. The texts come
// from the message tables in the language of the given control panel. The function builds the table
// and hands it back; inserting it is the caller's.
#pragma once
#include <memory>
#include <vector>

#include "rtl/KLUnicode.h"

class TCustomKalamos;
class TCustomKLData;
class TKLAControlPanel;
class TKLStyle;
class TKLTableItemInfo;

// The style numbers of the overview, indexes into the style sheet of the control that shows it.
struct TKLInfoTableStyles {
    int NormalStyleNo = 0;  // plain sentences and query text outside field codes
    int StrongStyleNo = 1;  // row titles
    int TitleStyleNo = 2;   // the header row
    int FieldStyleNo = 3;   // field codes inside queries
    int ParaNo = 0;         // description paragraphs
    int CenterParaNo = 1;   // the header, the swatches and the validity words
};

// The overview of the document data KLData as a new table for the document of Target, which owns the
// table once it is added there. WithValidity adds the third column with "yes"/"no"; ControlPanel nil
// means the main panel. A failure inside the walk reaches the caller, nothing built is left behind.
std::unique_ptr<TKLTableItemInfo> MakeInfoTable(TCustomKLData& KLData, TCustomKalamos& Target,
                                                const TKLInfoTableStyles& Styles, bool WithValidity,
                                                const TKLAControlPanel* ControlPanel);
// The same for the document of Source.
std::unique_ptr<TKLTableItemInfo> MakeInfoTable(TCustomKalamos& Source, TCustomKalamos& Target,
                                                const TKLInfoTableStyles& Styles, bool WithValidity,
                                                const TKLAControlPanel* ControlPanel);

// Gives the style sheet of a control that shows overviews the text and paragraph styles the default
// TKLInfoTableStyles name, in the dialog font FontName at Size points (the title a fifth larger).
void KLPrepareInfoTableStyle(TKLStyle& Style, const UnicodeString& FontName, int Size);
// The overview table's look in a dialog: thin flat cell lines without gaps, roomy cells, a shaded
// header row.
void KLPresentInfoTable(TKLTableItemInfo& Info);

// A piece of a query as the overview shows it: plain text, or a field code from "{" to "}".
struct TKLQueryPiece {
    UnicodeString Text;
    bool FieldCode = false;
    bool operator==(const TKLQueryPiece&) const = default;
};
// Cuts a query into plain text and field codes, as the overview shows it: outside a code "{{" shows
// as "{" and "}" is plain; inside a code "}}" shows as "}" and "{" is plain; a "{" that is the last
// character, and a code left open at the end, are plain text. Empty pieces are left out.
std::vector<TKLQueryPiece> KLSplitQueryPieces(const UnicodeString& Query);
