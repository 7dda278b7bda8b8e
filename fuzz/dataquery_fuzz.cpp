// Fuzz target for data-query texts: the condition-list grammar, the calendar phrase, and the SQLite
// provider answering the text as a data query. Input is read as UTF-8 and as raw UTF-16 code units.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "KLReportDateTimeQueryProcessor.h"
#include "KLReportSQLiteDataProvider.h"
#include "rtl/KLExceptions.h"

namespace {

TKLReportSQLiteDataProvider& Provider() {
    static std::unique_ptr<TKLSQLiteConnection> Connection = TKLSQLiteConnection::CreateFromScript(
        u"CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y');"
        u"CREATE TABLE \"q\"\"x\"(a INTEGER);");
    static TKLReportSQLiteDataProvider P(nullptr);
    P.SetConnection(Connection.get());
    return P;
}

void ReadQuery(const UnicodeString& Text) {
    TKLList Conditions;
    if (TKLReportDBMemDataProvider::ParseConditions(Text, Conditions) && Conditions.Count() == 0)
        std::abort();

    TKLReportCalendarQueryProcessor Calendar(Text);
    if (Calendar.Execute()) {
        // A phrase judged valid reads every field of every record without an error.
        if (Calendar.GetRecordCount() < 7 || Calendar.GetRecordCount() > 31) std::abort();
        Calendar.MoveToFirstRecord();
        do
            for (int F = 0; F < Calendar.GetFieldCount(); ++F)
                Calendar.GetAsVariant(Calendar.GetField(F), true);
        while (Calendar.MoveToNextRecord());
    }

    if (auto P = Provider().CreateQueryProcessor(Text)) {
        if (P->Execute()) {
            if (P->GetRecordCount() > 2) std::abort();  // nothing can add rows to the table
            for (int F = 0; F < P->GetFieldCount(); ++F) P->GetAsVariant(P->GetField(F), true);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadQuery(UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Data), Size)));
    UnicodeString Units;
    for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
    ReadQuery(Units);
    return 0;
}
