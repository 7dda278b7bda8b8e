// KLReportDataQueryNames.h — what a data-query picker offers: the tables a data provider knows, the
// fields of the chosen table, and the name its buttons put into a dialog's text.
//
// The dialogs that compose data queries, key fields, field names and value strings share one picker
// (ui/KLReportDataQueryPicker.h); this is its state, free of any window. A provider that raises while
// it lists its names is answered as one without names, and the failure is kept for the dialog to
// show: a picker never lets a provider's exception escape into an event handler.
#pragma once
#include "KLReportDataProvider.h"
#include "rtl/KLStringList.h"

// Provider's table names into List (a nil provider has none). False, List empty and Error set to the
// provider's message, when the provider raises.
bool KLReportGetTableNames(TKLReportDataProvider* Provider, TStrings& List, UnicodeString& Error);
// The field names of TableName in the provider's order, with the same failure rule.
bool KLReportGetFieldNames(TKLReportDataProvider* Provider, const UnicodeString& TableName, TStrings& List,
                           UnicodeString& Error);

class TKLDataQueryPickerState {
public:
    // TableNames: the provider's tables, read once by the dialog for all its pickers. The provider is
    // not owned and may be nil.
    TKLDataQueryPickerState(TKLReportDataProvider* Provider, const TStrings& TableNames);

    // A picker is shown only when there are tables to offer.
    bool Visible() const { return FTables.Count() > 0; }
    const TStringList& Tables() const { return FTables; }
    const TStringList& Fields() const { return FFields; }
    int TableIndex() const { return FTableIndex; }
    int FieldIndex() const { return FFieldIndex; }

    // Chooses table Index (out of range: none) and reads its fields: the first one chosen, none when
    // the table has no fields or none is chosen.
    void SelectTable(int Index);
    // Chooses field Index (out of range: none).
    void SelectField(int Index);
    // The names the table and field buttons insert: the chosen entry unchanged (no braces, no
    // quotes); empty when none is chosen.
    UnicodeString SelectedTable() const;
    UnicodeString SelectedField() const;

    // The provider's message when the last reading of fields failed; empty otherwise.
    const UnicodeString& Error() const { return FError; }

private:
    TKLReportDataProvider* FProvider;
    TStringList FTables;
    TStringList FFields;
    int FTableIndex = -1;
    int FFieldIndex = -1;
    UnicodeString FError;
};
