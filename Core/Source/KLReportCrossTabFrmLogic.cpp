/*
 * Backs a dialog that edits a cross-tab: it turns stored settings into values that controls can
 * show, and turns edited controls back into settings. Stored values may lie outside what a control
 * can display, so the main page remembers which ones it had to clamp, and the range code takes a
 * mask of edited parts; both leave untouched settings as they were. For a level's range, the type
 * of the minimum value picks the kind of control, defaults are filled in, and the level's own
 * values are laid over them. On the way back the ends are stored first, then the step, whose sign
 * is finally derived from the direction of the range.
 */
#include "KLReportCrossTabFrmLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "rtl/KLExceptions.h"
#include "kalamosactions/KLAStrings.h"  // KLAFormat
#include "KLReportDataProvider.h"       // TKLReportQueryProcessor::GetVariantType
#include "KLReportTypes.h"              // VarIsClearOrNull
#include "KLReportLocalize.h"

// ================================================================================== levels

int KLCrossTabAddLevel(TKLCrossTab& CrossTab, int MaxColCount) {
    CrossTab.Levels().Add()->MaxColCount = MaxColCount;
    return CrossTab.Levels().Count() - 1;
}

// Returns the index to select afterwards: the level that moved into the gap, or the new last one.
// With three levels, deleting index 2 returns 1; deleting the sole level returns -1. An index out
// of range deletes nothing and comes back unchanged.
int KLCrossTabDeleteLevel(TKLCrossTab& CrossTab, int Index) {
    TKLCrossTabLevels& Levels = CrossTab.Levels();
    if (Index < 0 || Index >= Levels.Count()) return Index;
    Levels.Delete(Index);
    return Index < Levels.Count() ? Index : Levels.Count() - 1;
}

// Returns where the level now stands, so the caller can keep it selected. A move past either end
// changes nothing and returns Index itself.
int KLCrossTabMoveLevel(TKLCrossTab& CrossTab, int Index, int Delta) {
    TKLCrossTabLevels& Levels = CrossTab.Levels();
    const int Target = Index + Delta;
    if (Index < 0 || Index >= Levels.Count() || Target < 0 || Target >= Levels.Count()) return Index;
    Levels.GetItem(Index)->SetIndex(Target);
    return Target;
}

void KLCrossTabSetLevelsMaxColCount(TKLCrossTab& CrossTab, int Value) {
    for (int I = 0; I < CrossTab.Levels().Count(); ++I) CrossTab.Levels().GetItem(I)->MaxColCount = Value;
}

UnicodeString KLCrossTabLevelNameForTree(const TKLCrossTabLevel& Level, const TKLAControlPanel* Panel) {
    // Level.Index() counts from 0, while the name shown counts from 1.
    UnicodeString Name = KLAFormat(QNA_GetS(qnm_ct_LevelN, Panel), {Level.Index() + 1});
    if (!Level.FieldName.empty()) Name += u" (" + Level.FieldName + u")";
    return Name;
}

// ================================================================================== Main page

namespace {
// Value clamped to Min..Max; Kept tells whether that changed it.
int ClampShown(int64_t Value, int Min, int Max, bool& Kept) {
    // The comparison is made in 64 bits, so a stored INT_MAX plus one is clamped and not
    // overflowed.
    const int64_t Shown = std::clamp<int64_t>(Value, Min, Max);
    Kept = Shown != Value;
    return int(Shown);
}
}  // namespace

// Stored rows and columns count from 0, the controls from 1. RulesFirstRow needs no such shift as
// a maximum: with rules at row 3, rows 0 to 2 are free, shown as 1 to 3. A stored FirstRow of 7
// would then show as 3 with its keep flag set, and Store leaves the 7 alone unless the user edits
// that control.
void TKLCrossTabMainPage::Load(const TKLCrossTab& CrossTab, int RulesFirstRow, int ColCount) {
    // A rule at the first row leaves no row for the header; the spin edit still needs a range, and
    // the position check then tells the user.
    FirstRowMax = std::max(1, RulesFirstRow);
    ColumnMax = std::max(1, ColCount);
    FirstRow = ClampShown(int64_t(CrossTab.FirstRow) + 1, 1, FirstRowMax, FKeepFirstRow);
    Column = ClampShown(int64_t(CrossTab.Column) + 1, 1, ColumnMax, FKeepColumn);
    MaxTotalColCount =
        ClampShown(CrossTab.MaxColCount, KLCrossTabMinColCount, KLCrossTabMaxColCount, FKeepMaxTotal);
    GenerationType = CrossTab.ColumnGenerationType;
    HighlightColor = CrossTab.HighlightColor;
    TextForEmptyCells = CrossTab.TextForEmptyCells;
    // Reports a clamped position; a clamped column total sets its own keep flag but does not count
    // here.
    Adjusted = FKeepFirstRow || FKeepColumn;
}

// Has to be called for a control the user changes, before Store. Without it, a value that was
// clamped on loading keeps its flag and the user's new number is dropped.
void TKLCrossTabMainPage::Edited(TKLCrossTabMainControl Control) {
    switch (Control) {
        case klctmcFirstRow:
            FKeepFirstRow = false;
            break;
        case klctmcColumn:
            FKeepColumn = false;
            break;
        case klctmcMaxTotalColCount:
            FKeepMaxTotal = false;
            break;
        default:
            break;
    }
}

// Settings that Load could show unchanged are written back whether edited or not, which gives the
// same value again.
void TKLCrossTabMainPage::Store(TKLCrossTab& CrossTab) const {
    if (!FKeepFirstRow) CrossTab.FirstRow = FirstRow - 1;
    if (!FKeepColumn) CrossTab.Column = Column - 1;
    if (!FKeepMaxTotal) CrossTab.MaxColCount = MaxTotalColCount;
    CrossTab.ColumnGenerationType = GenerationType;
    CrossTab.HighlightColor = HighlightColor;
    CrossTab.TextForEmptyCells = TextForEmptyCells;
}

// ================================================================================== check

TKLCrossTabCheckResult KLCrossTabCheck(const TKLCrossTab& CrossTab, bool HasRules) {
    constexpr int Information = 0x40, Warning = 0x30;
    // The first test that fails decides the message, so the order matters: a cross-tab without
    // levels is reported as absent before its position or fields are looked at.
    if (CrossTab.Levels().Count() == 0) return {qnm_ct_ErrorNoCrossTab, true, Information};
    if (!CrossTab.IsValidPosition()) return {qnm_ct_ErrorPosition, false, Warning};
    if (!CrossTab.AreAllFieldsDefined()) return {qnm_ct_ErrorNoFields, false, Warning};
    // These two test only in the modes that use data queries or ranges.
    if (!CrossTab.AreAllDataQueriesDefined()) return {qnm_ct_ErrorNoDataQueries, false, Warning};
    if (!CrossTab.AreAllRangesValid()) return {qnm_ct_ErrorRange, false, Warning};
    // Missing rules change the message but not the flag or the icon, so this result differs from
    // full success in its text alone.
    return {HasRules ? qnm_ct_ErrorNoError : qnm_ct_ErrorNoRules, true, Information};
}

// ================================================================================== level pages

TKLCrossTabLevelLayout KLCrossTabLevelLayout(TKLColGenerationType Mode) {
    // Starts from the layout's defaults and each mode overrides what differs; modes without a case
    // keep the defaults.
    TKLCrossTabLevelLayout L;
    switch (Mode) {
        case klcgtDataQuerySeparate:
        case klcgtDataQueryCascade:
            L.DataQueryPage = true;
            L.DataQueryFieldName = true;
            L.Sort = false;
            L.FieldsHint = qnm_ct_FieldTipDataQuery;
            break;
        case klcgtRange:
            L.RangePage = true;
            L.CaptionFieldName = false;
            L.Sort = false;
            L.CaseSensitive = false;
            L.FieldsHint = qnm_ct_FieldTipRange;
            break;
        default:
            break;
    }
    return L;
}

// The minimum alone decides the type; the maximum and the step are not consulted. Kinds without a
// case, text included, count as integers.
TKLCrossTabValueType KLCrossTabValueTypeOf(const Variant& MinValue) {
    switch (TKLReportQueryProcessor::GetVariantType(MinValue)) {
        case klrftFloat:
            return klctvtFloat;
        case klrftBoolean:
            return klctvtBoolean;
        case klrftDateTime:
        case klrftDate:
            return klctvtDate;
        case klrftTime:
            return klctvtTime;
        default:
            return klctvtInteger;
    }
}

TQNMessageID KLCrossTabTimeUnitText(int Index) {
    // The order must match the klcttu unit indexes and the PerDay table in
    // KLCrossTabTimeStepToDays.
    static constexpr TQNMessageID Texts[KLCrossTabTimeUnitCount] = {qnm_ct_Milliseconds, qnm_ct_Seconds,
                                                                    qnm_ct_Minutes, qnm_ct_Hours};
    return Index >= 0 && Index < KLCrossTabTimeUnitCount ? Texts[Index] : qnm_Empty;
}

namespace {
// V as a finite number; false when it has none.
bool FiniteNumber(const Variant& V, double& Number) {
    if (VarIsClearOrNull(V)) return false;
    try {
        Number = V.ToNumber().ToDouble();
    } catch (const Exception&) {
        return false;
    }
    // NaN and infinity are refused here because std::clamp would let a NaN through to the
    // controls.
    return std::isfinite(Number);
}
}  // namespace

// A value without a number gives 0. Rounding comes before the sign is dropped: -2.5 as a whole,
// non-negative value becomes -2, then 2. Steps are read this way because their sign is derived
// again on storing.
double KLCrossTabSpinValue(const Variant& V, bool AllowNegative, bool IntegerOnly) {
    double Number = 0;
    if (!FiniteNumber(V, Number)) return 0;
    if (IntegerOnly) Number = std::nearbyint(Number);  // halves to even
    if (!AllowNegative) Number = std::fabs(Number);
    return std::clamp(Number, AllowNegative ? -KLCrossTabSpinLimit : 0.0, KLCrossTabSpinLimit);
}

// Fallback is for values that give no number; a serial of 0 is a valid date-time and is returned
// as it is.
TDateTime KLCrossTabPickerValue(const Variant& V, TDateTime Fallback) {
    double Serial = 0;
    return FiniteNumber(V, Serial) ? Serial : Fallback;
}

// The finest non-zero part chooses the unit, so the value stays whole. A step of 0.0625 days
// decodes to 1 hour 30 minutes and becomes 90 minutes; 0.125 becomes 3 hours. A step that is no
// number keeps the initial H = 1 and shows as 1 hour.
void KLCrossTabSplitTimeStep(const Variant& Step, int& Unit, double& Value) {
    double Days = 0;
    int H = 1, M = 0, S = 0, MS = 0;
    if (FiniteNumber(Step, Days)) DecodeTime(std::fabs(Days), H, M, S, MS);
    if (MS != 0) {
        Unit = klcttuMilliseconds;
        Value = ((H * 60.0 + M) * 60 + S) * 1000 + MS;
    } else if (S != 0) {
        Unit = klcttuSeconds;
        Value = (H * 60.0 + M) * 60 + S;
    } else if (M != 0) {
        Unit = klcttuMinutes;
        Value = H * 60.0 + M;
    } else {
        Unit = klcttuHours;
        Value = H;
    }
}

// The way back from KLCrossTabSplitTimeStep: 90 minutes / 1440 gives 0.0625 days. An unknown unit
// returns false and leaves Days untouched.
bool KLCrossTabTimeStepToDays(int Unit, double Value, double& Days) {
    static constexpr double PerDay[KLCrossTabTimeUnitCount] = {86400000, 86400, 1440, 24};
    if (Unit < 0 || Unit >= KLCrossTabTimeUnitCount) return false;
    Days = Value / PerDay[Unit];
    return true;
}

// DateTimeStep is in days for dates but in StepUnit units for times, so the 1 means one day in the
// first case and one hour in the second. Times are fractions of a day: 10.0 / 24 is 10:00.
TKLCrossTabRange KLCrossTabRangeDefaults(TKLCrossTabValueType T, TDateTime Today) {
    TKLCrossTabRange R;
    R.Type = T;
    switch (T) {
        case klctvtInteger:
        case klctvtFloat:
            R.NumFrom = 1;
            R.NumTo = 3;
            R.NumStep = 1;
            break;
        case klctvtBoolean:
            R.BoolFrom = false;
            R.BoolTo = true;
            break;
        case klctvtDate:
            R.DateTimeFrom = R.DateTimeTo = Today;
            R.DateTimeStep = 1;
            R.StepUnit = 0;
            R.StepUnitCount = 1;
            break;
        case klctvtTime:
            R.DateTimeFrom = 10.0 / 24;
            R.DateTimeTo = 18.0 / 24;
            R.DateTimeStep = 1;
            R.StepUnit = klcttuHours;
            R.StepUnitCount = KLCrossTabTimeUnitCount;
            break;
    }
    return R;
}

TKLCrossTabRange KLCrossTabRangeOf(const TKLCrossTabLevel& Level, TDateTime Today, TDateTime Now) {
    const TKLCrossTabValueType T = KLCrossTabValueTypeOf(Level.MinValue);
    // The defaults come first so that members the type does not use still hold defined values.
    TKLCrossTabRange R = KLCrossTabRangeDefaults(T, Today);
    switch (T) {
        case klctvtInteger:
        case klctvtFloat: {
            const bool Whole = T == klctvtInteger;
            R.NumFrom = KLCrossTabSpinValue(Level.MinValue, true, Whole);
            R.NumTo = KLCrossTabSpinValue(Level.MaxValue, true, Whole);
            R.NumStep = KLCrossTabSpinValue(Level.Step, false, Whole);
            break;
        }
        case klctvtBoolean:
            // The type is tested before the raw Boolean is read; an end of another type shows as
            // false.
            R.BoolFrom = VarType(Level.MinValue) == varBoolean && Level.MinValue.AsBooleanRaw();
            R.BoolTo = VarType(Level.MaxValue) == varBoolean && Level.MaxValue.AsBooleanRaw();
            break;
        case klctvtDate:
            R.DateTimeFrom = KLCrossTabPickerValue(Level.MinValue, Today);
            R.DateTimeTo = KLCrossTabPickerValue(Level.MaxValue, Today);
            R.DateTimeStep = KLCrossTabSpinValue(Level.Step, false, false);
            break;
        case klctvtTime: {
            R.DateTimeFrom = std::fabs(KLCrossTabPickerValue(Level.MinValue, Now));
            R.DateTimeTo = std::fabs(KLCrossTabPickerValue(Level.MaxValue, Now));
            KLCrossTabSplitTimeStep(Level.Step, R.StepUnit, R.DateTimeStep);
            // The split value is in units, not days, and passes through the same limits as other
            // steps.
            R.DateTimeStep = KLCrossTabSpinValue(R.DateTimeStep, false, false);
            break;
        }
    }
    return R;
}

namespace {
// The stored forms of one end and of the step, by value type.
Variant EndValue(const TKLCrossTabRange& R, bool From) {
    switch (R.Type) {
        case klctvtInteger:
            return Variant(int32_t(std::nearbyint(From ? R.NumFrom : R.NumTo)));
        case klctvtFloat:
            return Variant(From ? R.NumFrom : R.NumTo);
        case klctvtBoolean:
            return Variant(From ? R.BoolFrom : R.BoolTo);
        case klctvtDate:
            // Dates lose their time part and times their date part, so whatever else the picker
            // held does not reach the level.
            return VarFromDateTime(DateOf(From ? R.DateTimeFrom : R.DateTimeTo));
        case klctvtTime:
            return VarFromDateTime(TimeOf(From ? R.DateTimeFrom : R.DateTimeTo));
    }
    return Variant();
}

// The step's magnitude as stored; false when the controls give none (Booleans, an unknown unit).
bool StepValue(const TKLCrossTabRange& R, Variant& Step) {
    // Gives the magnitude only; SignStepByDirection adds the sign once both ends are known.
    switch (R.Type) {
        case klctvtInteger:
            Step = Variant(int32_t(std::fabs(std::nearbyint(R.NumStep))));
            return true;
        case klctvtFloat:
            Step = Variant(std::fabs(R.NumStep));
            return true;
        case klctvtDate:
            Step = Variant(std::fabs(R.DateTimeStep));
            return true;
        case klctvtTime: {
            double Days = 0;
            if (!KLCrossTabTimeStepToDays(R.StepUnit, std::fabs(R.DateTimeStep), Days)) return false;
            Step = Variant(Days);
            return true;
        }
        case klctvtBoolean:
            break;
    }
    return false;
}

// A numeric step with its sign set by the direction of the range: negative when it runs downwards.
// Values that cannot be compared, and steps that are no number, stay as they are.
void SignStepByDirection(TKLCrossTabLevel& Level) {
    const TVarType T = VarType(Level.Step);
    // Date and time steps are stored as doubles, so they are signed here too.
    if (T != varInteger && T != varInt64 && T != varDouble) return;
    bool Downwards = false;
    try {
        Downwards = Level.MaxValue < Level.MinValue;
    } catch (const Exception&) {
        return;
    }
    const bool Negative = Level.Step < Variant(0);
    // Flips the sign only when it disagrees with the direction. From 10 to 1 with step 2, the step
    // becomes -2; if the maximum is then raised to 20, it turns back to 2. Equal ends count as
    // upwards.
    if (Negative != Downwards) Level.Step = -Level.Step;
}
}  // namespace

// Edited is a mask of klctrp parts, and parts outside it keep their stored value, even one the
// controls could show only clamped or rounded. With an empty mask the level is not changed at all.
void KLCrossTabStoreRange(TKLCrossTabLevel& Level, const TKLCrossTabRange& Range, unsigned Edited) {
    if (Edited & klctrpFrom) Level.MinValue = EndValue(Range, true);
    if (Edited & klctrpTo) Level.MaxValue = EndValue(Range, false);
    // Booleans have no step, so one already stored in the level stays as it is.
    if (Range.Type == klctvtBoolean) return;
    Variant Step;
    if ((Edited & klctrpStep) && StepValue(Range, Step)) Level.Step = Step;
    // Runs after both ends are written, and also when just one end was edited, since that alone
    // can reverse the range and leave the old step pointing the wrong way.
    if (Edited) SignStepByDirection(Level);
}
