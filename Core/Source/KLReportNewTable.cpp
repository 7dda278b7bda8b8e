/*
 * Builds field codes from names and fills a new table from its settings, top to bottom. One
 * running row index places the optional header, the optional field names and the data row, so the
 * generation rule gets the data row's actual position whichever optional rows exist.
 */
#include "KLReportNewTable.h"

#include "KLReportFieldCodes.h"
#include "KLReportTable.h"
#include "kalamos/KLTable.h"
#include "rtl/KLStrings.h"

namespace {
// Covers the blank, every control character below it and the single quote; an empty name stays
// unquoted.
bool NeedsQuotes(const UnicodeString& Name) {
    if (Name.empty()) return false;
    for (char16_t C : Name)
        if (C <= u' ' || C == u'\'') return true;
    return false;
}

bool StartsAnotherKind(const UnicodeString& Name) {
    return !Name.empty() && (Name[0] == u'#' || Name[0] == u'$' || Name[0] == u'%' || Name[0] == u'=');
}

bool EndsWith(const UnicodeString& S, std::u16string_view Tail) {
    return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Replaces the content of cell (Row, Col) with one paragraph of Text.
void SetCellText(TKLTableItemInfo& Table, int Row, int Col, const UnicodeString& Text, int StyleNo,
                 int ParaNo) {
    TKLTableCellData* Cell = Table.GetCells(Row, Col);
    if (!Cell) return;
    Cell->Clear();
    Cell->AddNLW(Text, StyleNo, ParaNo);
}
}  // namespace

// Examples: "it's" becomes {'it''s'}, "a}b" becomes {a}}b}, and "#x" becomes { #x}. The kind test
// looks at the joined name, so with a table given it is the table's first character that counts.
UnicodeString KLReportDataFieldCode(const UnicodeString& Table, const UnicodeString& Field) {
    const UnicodeString Name = Table.empty() ? Field : Table + u":" + Field;
    UnicodeString Code = u"{";
    if (StartsAnotherKind(Name)) Code += u' ';
    const bool Quoted = NeedsQuotes(Name);
    if (Quoted) Code += u'\'';
    for (char16_t C : Name) {
        Code += C;
        if (C == u'}' || (Quoted && C == u'\'')) Code += C;
    }
    if (Quoted) Code += u'\'';
    return Code + u"}";
}

bool KLReportIsIDFieldName(const UnicodeString& FieldName) {
    const UnicodeString Lower = KLLowerCaseW(FieldName);
    return EndsWith(Lower, u"id") || EndsWith(Lower, u"code");
}

void KLReportFillNewTable(TKLTableItemInfo& Table, const TKLReportNewTableSettings& Settings) {
    const int Cols = Settings.ColCount();
    // All rows but the last are headings: with a header and field names RowCount() is 3, so 2 rows
    // are marked.
    if (Settings.RowCount() > 1) Table.SetIntegerProperty(kltipHeadingRowCount, Settings.RowCount() - 1);
    int Row = 0;
    if (!Settings.Header.empty()) {
        Table.MergeCells(0, 0, Cols, 1, true);
        SetCellText(Table, 0, 0, KLReportEscapeDataQuery(Settings.Header), Settings.HeadingTextStyleNo,
                    Settings.HeadingParaNo);
        ++Row;
    }
    if (Settings.FieldNames) {
        for (int i = 0; i < Cols; ++i)
            SetCellText(Table, Row, i, KLReportEscapeDataQuery(Settings.Fields[i]),
                        Settings.HeadingTextStyleNo, Settings.HeadingParaNo);
        ++Row;
    }
    const UnicodeString Prefix = Settings.FullFieldNames ? Settings.TableName : UnicodeString();
    for (int i = 0; i < Cols; ++i)
        SetCellText(Table, Row, i, KLReportDataFieldCode(Prefix, Settings.Fields[i]), 0, 0);
    // A plain table has no generation rules and keeps just the texts and codes.
    if (auto* Report = dynamic_cast<TKLReportTableItemInfo*>(&Table)) {
        TKLRowGenerationRule* Rule = Report->RowGenerationRules().Add();
        Rule->Name = Settings.TableName;
        Rule->DataQuery = Settings.DataQuery;
        Rule->FirstRow = Row;
        Rule->RowCount = 1;
    }
}
