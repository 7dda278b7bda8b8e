/*
 * Lists table and field names from a data provider and tracks which of them a picker has selected.
 * Both listing functions clear their outputs and run the provider's call through one guard, which
 * turns a caught exception into an error text. The picker state receives its tables ready-made and
 * reads fields again whenever a table is selected; its indexes are -1 or valid positions in the
 * stored lists.
 */
#include "KLReportDataQueryNames.h"

#include "rtl/KLExceptions.h"

namespace {
// Runs a provider's listing into List; a raised exception empties List and becomes Error.
template <class F>
bool ListGuarded(TStrings& List, UnicodeString& Error, F&& Read) {
    Error.clear();
    try {
        Read();
        return true;
    } catch (const Exception& E) {
        Error = E.Message();
    } catch (const std::exception& E) {
        Error = UTF8ToUnicode(E.what());
    }
    // The provider may have added some names before it raised, so the partial list is dropped.
    List.Clear();
    return false;
}
}  // namespace

bool KLReportGetTableNames(TKLReportDataProvider* Provider, TStrings& List, UnicodeString& Error) {
    List.Clear();
    Error.clear();
    // Without a provider the left side is already true, so the guard never runs and the result is
    // success with no names.
    return !Provider || ListGuarded(List, Error, [&] { Provider->GetTableList(List); });
}

bool KLReportGetFieldNames(TKLReportDataProvider* Provider, const UnicodeString& TableName, TStrings& List,
                           UnicodeString& Error) {
    List.Clear();
    Error.clear();
    return !Provider || ListGuarded(List, Error, [&] { Provider->GetFieldList(TableName, List); });
}

TKLDataQueryPickerState::TKLDataQueryPickerState(TKLReportDataProvider* Provider, const TStrings& TableNames)
    : FProvider(Provider) {
    FTables.Assign(TableNames);
}

void TKLDataQueryPickerState::SelectTable(int Index) {
    FTableIndex = Index >= 0 && Index < FTables.Count() ? Index : -1;
    // Cleared even when no table is chosen, as no reading follows then to replace the previous
    // table's fields and error.
    FFields.Clear();
    FError.clear();
    if (FTableIndex >= 0) KLReportGetFieldNames(FProvider, FTables.Strings(FTableIndex), FFields, FError);
    FFieldIndex = FFields.Count() > 0 ? 0 : -1;
}

void TKLDataQueryPickerState::SelectField(int Index) {
    FFieldIndex = Index >= 0 && Index < FFields.Count() ? Index : -1;
}

UnicodeString TKLDataQueryPickerState::SelectedTable() const {
    return FTableIndex >= 0 ? FTables.Strings(FTableIndex) : UnicodeString();
}

UnicodeString TKLDataQueryPickerState::SelectedField() const {
    return FFieldIndex >= 0 ? FFields.Strings(FFieldIndex) : UnicodeString();
}
