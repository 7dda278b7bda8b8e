// KLReportCrossTabFrmLogic.h — what the cross-tab dialog decides, without a window: the levels'
// order and selection, the Main page's values and limits, the check and its message, which level
// pages and controls each generation mode shows, and the conversions between a level's range values
// and the controls of the Range page.
//
// The dialog edits a copy of the settings and writes every change into it at once. A stored value
// that a control can only show changed (clamped to the control's limits, rounded, cut to a time of
// day) is written back only after the user edited that control, so that looking at settings never
// changes them.
#pragma once
#include "rtl/DateUtils.h"
#include "rtl/Variant.h"
#include "KLReportMessageIds.h"
#include "KLReportTable.h"

class TKLAControlPanel;

// ================================================================================== levels

// Appends a level whose MaxColCount is the per-level maximum; answers its index.
int KLCrossTabAddLevel(TKLCrossTab& CrossTab, int MaxColCount);
// Frees level Index; answers the level to select then: the one that took its place, the new last one
// when it was the last, -1 (the root) when none is left. An index out of range changes nothing and
// answers Index.
int KLCrossTabDeleteLevel(TKLCrossTab& CrossTab, int Index);
// Moves level Index one place up (Delta -1) or down (Delta +1) and answers its new index; a level that
// cannot move (the first up, the last down, an index out of range) stays and answers Index.
int KLCrossTabMoveLevel(TKLCrossTab& CrossTab, int Index, int Delta);
// Gives every level the same per-level maximum.
void KLCrossTabSetLevelsMaxColCount(TKLCrossTab& CrossTab, int Value);
// The tree text of Level: "Level N" (N counted from 1), with " (field)" when the level names a field.
UnicodeString KLCrossTabLevelNameForTree(const TKLCrossTabLevel& Level, const TKLAControlPanel* Panel);

// ================================================================================== Main page

// The limits of the column-count spin edits (both maxima, the total and the per-level one).
constexpr int KLCrossTabMinColCount = 1;
constexpr int KLCrossTabMaxColCount = 1000;

// The Main page's controls whose stored value may be shown clamped.
enum TKLCrossTabMainControl { klctmcNone, klctmcFirstRow, klctmcColumn, klctmcMaxTotalColCount, klctmcOther };

// What the Main page shows of the settings, rows and columns counted from 1, and writing it back.
class TKLCrossTabMainPage {
public:
    int FirstRow = 1;
    int FirstRowMax = 1;  // the header lies above every rule: the rules' first row, at least 1
    int Column = 1;
    int ColumnMax = 1;  // the table's column count, at least 1
    int MaxTotalColCount = KLCrossTabMaxColCount;
    TKLColGenerationType GenerationType = klcgtAutoSeparate;
    TColor HighlightColor = 0;
    UnicodeString TextForEmptyCells;
    // The first row or column could only be shown changed (the "values were adjusted" note).
    bool Adjusted = false;

    // Fills the page from CrossTab of a table whose rules start at RulesFirstRow (0-based; the row
    // count when it has none) and which has ColCount columns. Values outside the limits are shown
    // clamped, and remembered as kept.
    void Load(const TKLCrossTab& CrossTab, int RulesFirstRow, int ColCount);
    // The user changed Control (klctmcNone: nothing): a kept value of that control is given up.
    void Edited(TKLCrossTabMainControl Control);
    // Writes the page into CrossTab; a kept value stays as stored.
    void Store(TKLCrossTab& CrossTab) const;

private:
    bool FKeepFirstRow = false;
    bool FKeepColumn = false;
    bool FKeepMaxTotal = false;
};

// ================================================================================== check

// The message box the Check button shows.
struct TKLCrossTabCheckResult {
    TQNMessageID Text = qnm_Empty;
    bool Success = false;  // the caption is "Success" with the information icon; else an error title
                           // with the warning icon
    int Flags = 0;         // the message box flags
};
// Tests CrossTab in the dialog's order and answers the first failure, or the success text that
// suits a table with (HasRules) or without row generation rules.
TKLCrossTabCheckResult KLCrossTabCheck(const TKLCrossTab& CrossTab, bool HasRules);

// ================================================================================== level pages

// Which pages and controls of a level the generation mode shows.
struct TKLCrossTabLevelLayout {
    bool DataQueryPage = false;
    bool RangePage = false;
    bool DataQueryFieldName = false;  // shown in the place of the sort order
    bool CaptionFieldName = true;
    bool Sort = true;
    bool CaseSensitive = true;
    TQNMessageID FieldsHint = qnm_ct_FieldTipAuto;
};
TKLCrossTabLevelLayout KLCrossTabLevelLayout(TKLColGenerationType Mode);

// The value types of the Range page, by their index in its type list.
enum TKLCrossTabValueType { klctvtInteger, klctvtFloat, klctvtBoolean, klctvtDate, klctvtTime };
constexpr int KLCrossTabValueTypeCount = 5;
// The type a stored MinValue is shown as: float, Boolean, date (a date-time or a date), time (a time
// of day); anything else (integers, texts, empty, null) as integer.
TKLCrossTabValueType KLCrossTabValueTypeOf(const Variant& MinValue);

// The units of a time step, by their index in the step unit list; a date step has only days.
enum TKLCrossTabTimeUnit { klcttuMilliseconds, klcttuSeconds, klcttuMinutes, klcttuHours };
constexpr int KLCrossTabTimeUnitCount = 4;
// The message id of time unit Index (0..3), and of the one date unit.
TQNMessageID KLCrossTabTimeUnitText(int Index);
constexpr TQNMessageID KLCrossTabDateUnitText = qnm_ct_Days;

// The number spin edits take values from -1 000 000 (0 when negatives are not allowed) to 1 000 000;
// decimals show 4 digits.
constexpr double KLCrossTabSpinLimit = 1000000;
constexpr int KLCrossTabSpinDigits = 4;
// The value a number spin edit shows for V: V as a number (rounded half to even for whole numbers),
// its absolute value when negatives are not allowed, within the limits; 0 when V is no number.
double KLCrossTabSpinValue(const Variant& V, bool AllowNegative, bool IntegerOnly);
// The date-time a picker shows for V: V's serial, or Fallback (today, or the time now) when V has none.
TDateTime KLCrossTabPickerValue(const Variant& V, TDateTime Fallback);

// A time step in days split into the largest unit that shows it exactly: its time of day in
// milliseconds, seconds, minutes or hours; 1 hour when it cannot be split.
void KLCrossTabSplitTimeStep(const Variant& Step, int& Unit, double& Value);
// A time step of Value units as days; false for an unknown unit.
bool KLCrossTabTimeStepToDays(int Unit, double Value, double& Days);

// What the Range page's controls show.
struct TKLCrossTabRange {
    TKLCrossTabValueType Type = klctvtInteger;
    double NumFrom = 0, NumTo = 0, NumStep = 0;  // integer and floating point
    bool BoolFrom = false, BoolTo = false;
    TDateTime DateTimeFrom = 0, DateTimeTo = 0;  // date and time pickers
    double DateTimeStep = 0;                     // days, or time units
    int StepUnit = 0;                            // index in the step unit list
    int StepUnitCount = 1;                       // 1 for dates, 4 for times
};
// The controls' starting point when type T is chosen; Today and the date pickers' days.
TKLCrossTabRange KLCrossTabRangeDefaults(TKLCrossTabValueType T, TDateTime Today);
// What the controls show of Level's range; Today and Now stand in for unconvertible dates and times.
TKLCrossTabRange KLCrossTabRangeOf(const TKLCrossTabLevel& Level, TDateTime Today, TDateTime Now);

// The parts of a range the user edited since the page was filled.
enum TKLCrossTabRangePart : unsigned { klctrpFrom = 1, klctrpTo = 2, klctrpStep = 4 };
constexpr unsigned klctrpAll = klctrpFrom | klctrpTo | klctrpStep;
// Writes the Edited parts of Range into Level as the value type stores them (integers, doubles,
// Booleans, dates, times of day; a date or time step in days), then signs a numeric step by the
// direction: negative when MaxValue < MinValue. A Boolean range leaves the step alone.
void KLCrossTabStoreRange(TKLCrossTabLevel& Level, const TKLCrossTabRange& Range, unsigned Edited);
