// KLReportWizardData.h — the report wizard's settings: a chain of data levels (level 0 the main
// table, each further level the detail table of the level above it) with their layouts, tables, fields
// and master-detail links, and the texts of the whole report. The wizard dialog fills them page by
// page; the template writer (KLReportWizard.h) and `klreport wizard` read them.
#pragma once
#include <vector>

#include "rtl/KLUnicode.h"

// The layout of one level.
enum TReportType {
    rtText,    // one paragraph per field; at level 0 the whole document repeats per record
    rtTable,   // a table with a heading row and one column per field
    rtCol,     // a one-column table whose cell holds one paragraph per field
    rtCards,   // like rtCol, with CardCounts columns that the records fill side by side
    rtQuery,   // one paragraph that lists all records through the expression function Query
    rtNewCols  // the detail's fields become further columns of the parent level's table (details only)
};
// Where a detail goes relative to a record of a parent table (ddInside for parents that are no table).
enum TDetailDirection { ddInside, ddRight, ddBelow };

using TReportTypeArray = std::vector<TReportType>;
using TDetailDirectionArray = std::vector<TDetailDirection>;
using TKLUnicodeStringArray = std::vector<UnicodeString>;
using TIntegerArray = std::vector<int>;
using TBooleanArray = std::vector<bool>;
using TKLUnicodeStringArrayArray = std::vector<TKLUnicodeStringArray>;
using TBooleanArrayArray = std::vector<TBooleanArray>;
using TSingleArray = std::vector<float>;

// The messages of the wizard's own consistency checks and of the template writer (raised as
// EKalamosError). "%d" stands for a level number.
extern const char16_t* const serrUnknownPage;
extern const char16_t* const serrUnknownReportType;
extern const char16_t* const serrWrongRootReportType;
extern const char16_t* const serrUnexpectedReportType;
extern const char16_t* const serrNeedReportTypePage;
extern const char16_t* const serrCannotGoBack;
extern const char16_t* const serrDetailsInPara;
extern const char16_t* const serrUnexpectedReportTypeAtRoot;
extern const char16_t* const serrUnexpectedParentReportTypeAtLevel;
extern const char16_t* const serrCannotCreateTable;
extern const char16_t* const serrUnexpectedDetailDirection;
extern const char16_t* const serrUnexpectedReportTypeAtLevel;
extern const char16_t* const serrNoFieldsAtLevel;

// Text with its first Placeholder ("%s", "%d") replaced by Value: the wizard's texts are never used as
// format strings.
UnicodeString KLReportFillPlaceholder(UnicodeString Text, const UnicodeString& Placeholder,
                                      const UnicodeString& Value);
UnicodeString KLReportFillPlaceholder(UnicodeString Text, int Value);  // "%d"

// The nine per-level arrays always have one length L >= LevelCount. Entries from LevelCount on are
// levels the user visited and left: nothing reads them until a level is added there again, and then
// they come back as they were.
class TKLReportInitData {
public:
    TKLReportInitData();

    TReportTypeArray ReportTypes;
    TDetailDirectionArray DetailDirections;
    TKLUnicodeStringArray TableNames;       // empty: none chosen
    TIntegerArray CardCounts;               // cards per row of rtCards levels
    TKLUnicodeStringArrayArray FieldNames;  // all fields of the level's table, in the user's order
    // Per level, the links as the link dialog gives them: detail field "={" master table ":" master
    // field "}".
    TKLUnicodeStringArrayArray MDLinks;
    TBooleanArrayArray FieldChecks;  // parallel to FieldNames: the field goes into the report
    TBooleanArray FieldsValid;       // FieldNames and FieldChecks were stored by the fields page
    TBooleanArray MDLinksValid;      // MDLinks were stored by the table page
    UnicodeString MainTitle;
    UnicodeString TableHeader;  // the title row of the first table
    UnicodeString Footer;
    bool PageBreaks = false;  // between the copies of a root text report
    int LevelCount = 0;

    // Makes Level the last level in use. The arrays grow only when they are too short, and every new
    // entry gets the defaults (rtTable, ddInside, no table, 3 cards, no fields or links); an entry that
    // exists already keeps what it held.
    void AddLevel(int Level);
    // Whether a level can hold details: not under a Query paragraph.
    bool CanAddLevel(int Level) const;
    // Whether one of the levels in use makes a table of its own (rtNewCols adds to another's).
    bool HasTable() const;
    // Whether one of the first Count levels uses the table Name (compared exactly).
    bool IsDBTableUsed(const UnicodeString& Name, int Count) const;
    // The number of ticked fields of the level.
    int FieldCount(int Level) const;
};
