/*
 * Holds the message texts of the report wizard and the bookkeeping for its chain of levels.
 * AddLevel moves the end of the chain and keeps the per-level arrays equally long, which lets the
 * query methods test an index against just the array they read. Those methods change nothing and
 * accept indexes outside the arrays.
 */
#include "KLReportWizardData.h"

#include <algorithm>
#include <string>

const char16_t* const serrUnknownPage = u"Unknown Wizard page";
const char16_t* const serrUnknownReportType = u"Unknown report type";
const char16_t* const serrWrongRootReportType = u"This type of report cannot be set for the root level";
const char16_t* const serrUnexpectedReportType = u"Unexpected report type";
const char16_t* const serrNeedReportTypePage = u"A report type wizard page is expected";
const char16_t* const serrCannotGoBack = u"Cannot go back";
const char16_t* const serrDetailsInPara = u"Cannot insert details in paragraph";
const char16_t* const serrUnexpectedReportTypeAtRoot = u"Unexpected root level report type";
const char16_t* const serrUnexpectedParentReportTypeAtLevel = u"Unexpected parent report type at level %d";
const char16_t* const serrCannotCreateTable = u"Cannot create a table for the specified report type";
const char16_t* const serrUnexpectedDetailDirection = u"Unexpected detail direction in table";
const char16_t* const serrUnexpectedReportTypeAtLevel = u"Unexpected report type at level %d";
const char16_t* const serrNoFieldsAtLevel = u"No field is ticked at level %d";

// A single pass: a placeholder inside Value stays as text, and Text without the placeholder comes
// back unchanged. Filling "level %d" with 2 gives "level 2".
UnicodeString KLReportFillPlaceholder(UnicodeString Text, const UnicodeString& Placeholder,
                                      const UnicodeString& Value) {
    const size_t P = Text.find(Placeholder);
    if (P != UnicodeString::npos) Text.replace(P, Placeholder.size(), Value);
    return Text;
}

UnicodeString KLReportFillPlaceholder(UnicodeString Text, int Value) {
    return KLReportFillPlaceholder(std::move(Text), u"%d", UTF8ToUnicode(std::to_string(Value)));
}

TKLReportInitData::TKLReportInitData() : MainTitle(u"Report Title"), Footer(u"{=CurDate()}") {}

void TKLReportInitData::AddLevel(int Level) {
    if (Level < 0) return;
    LevelCount = Level + 1;
    const size_t N = size_t(LevelCount);
    // LevelCount is already set here, so going back only shortens the chain. After AddLevel(2),
    // AddLevel(0) leaves LevelCount 1 with three entries stored, and AddLevel(1) brings the old
    // entry 1 back into use.
    if (ReportTypes.size() >= N) return;
    ReportTypes.resize(N, rtTable);
    DetailDirections.resize(N, ddInside);
    TableNames.resize(N);
    CardCounts.resize(N, 3);
    FieldNames.resize(N);
    MDLinks.resize(N);
    FieldChecks.resize(N);
    FieldsValid.resize(N, false);
    MDLinksValid.resize(N, false);
}

bool TKLReportInitData::CanAddLevel(int Level) const {
    // A level without an entry counts as able to hold details; testing the range first also keeps
    // the index valid.
    return Level < 0 || size_t(Level) >= ReportTypes.size() || ReportTypes[Level] != rtQuery;
}

bool TKLReportInitData::HasTable() const {
    for (int I = 0; I < LevelCount && size_t(I) < ReportTypes.size(); ++I)
        if (ReportTypes[I] == rtTable || ReportTypes[I] == rtCol || ReportTypes[I] == rtCards) return true;
    return false;
}

// An empty Name matches a level that has no table chosen yet. Count is not capped by LevelCount,
// so a larger value also searches entries of levels that were left.
bool TKLReportInitData::IsDBTableUsed(const UnicodeString& Name, int Count) const {
    for (int I = 0; I < Count && size_t(I) < TableNames.size(); ++I)
        if (TableNames[I] == Name) return true;
    return false;
}

// Counts the stored ticks whatever FieldsValid says; a level without an entry gives 0.
int TKLReportInitData::FieldCount(int Level) const {
    if (Level < 0 || size_t(Level) >= FieldChecks.size()) return 0;
    return int(std::count(FieldChecks[Level].begin(), FieldChecks[Level].end(), true));
}
