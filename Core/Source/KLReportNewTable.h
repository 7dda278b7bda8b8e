// KLReportNewTable.h — a new report table listing the records of one data table: an optional merged
// header row, an optional row of field names, one data row of field codes and the rule that repeats
// the data row once per record; with the helpers that write names into field codes and texts.
//
// Names are written so that any character keeps its meaning. A field code's name is quoted when it
// holds a blank, a control character or a single quote (doubled inside the quotes); a name starting
// with a character that marks another kind of code ("#", "$", "%", "=") gets a blank before it; every
// "}" is doubled. The grammar splits a name at its first colon into table and field, and takes a name
// ending with ")" for an aggregate, so such names cannot be written otherwise. Texts that are not
// codes (headers, field labels) have every "{" doubled (KLReportEscapeDataQuery), so that they show as
// they are.
#pragma once
#include <functional>
#include <vector>

#include "rtl/KLUnicode.h"

class TObject;
class TKLTableItemInfo;

// Tells whether a field identifies records (IsID in: the verdict so far; out: the final one), so that
// it starts unticked where fields are offered as columns.
using TKLIsIDFieldNameEvent =
    std::function<void(TObject& Sender, const UnicodeString& FieldName, bool& IsID)>;

// The code "{Field}", or "{Table:Field}" when Table is not empty.
UnicodeString KLReportDataFieldCode(const UnicodeString& Table, const UnicodeString& Field);

// The default test for fields that identify records (and start unticked): the name, in lower case,
// ends with "id" or "code".
bool KLReportIsIDFieldName(const UnicodeString& FieldName);

// What the new table lists and how.
struct TKLReportNewTableSettings {
    UnicodeString TableName;
    UnicodeString Header;               // trimmed; empty: no header row
    bool FieldNames = true;             // a row of the field names
    std::vector<UnicodeString> Fields;  // the columns, in order; at least one
    bool FullFieldNames = true;         // codes with the table name
    UnicodeString DataQuery;            // of the rule
    int HeadingTextStyleNo = 0;         // the style of the header and the field names
    int HeadingParaNo = 0;

    // 1 for the data row, and 1 each for the header and the field names.
    int RowCount() const { return 1 + (Header.empty() ? 0 : 1) + (FieldNames ? 1 : 0); }
    int ColCount() const { return static_cast<int>(Fields.size()); }
};

// Fills Table (RowCount() x ColCount() empty cells) as Settings say: the header row merged over all
// columns, the field names, the field codes in text style 0, and, when Table is a report table, one
// rule named after the data table over the data row. With more than one row the rows above the data
// row become heading rows.
void KLReportFillNewTable(TKLTableItemInfo& Table, const TKLReportNewTableSettings& Settings);
