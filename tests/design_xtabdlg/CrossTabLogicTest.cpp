// The cross-tab dialog's decisions without a window: levels, the Main page, the check, the level
// pages per mode and the Range page's conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "KLReportCrossTabFrmLogic.h"
#include "KLReportLocalize.h"
#include "kalamos/KLData.h"
#include "rtl/DateUtils.h"

namespace {

// A report table of its own document data with a cross-tab of Levels levels named F1, F2, ...
struct TCrossTabFixture {
    // Members are built in this order and destroyed in reverse. Data takes the address of Style
    // and Table the address of Data, so moving a line would hand out the address of an object not
    // yet built, or leave the table pointing at data already gone.
    TKLStyle Style;
    TCustomKLData Data{&Style};
    std::unique_ptr<TKLReportTableItemInfo> Table;
    TKLCrossTab* X;

    // X points into the cross-tab that Table owns, so it must not outlive the fixture and is never
    // deleted here. The names use one digit per level: I = 0 gives F1, I = 2 gives F3. More than
    // nine levels would run past the digits.
    TCrossTabFixture(int Rows, int Cols, int Levels)
        : Table(std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Data)) {
        X = &Table->GetCrossTabulation();
        for (int I = 0; I < Levels; ++I)
            X->Levels().Add()->FieldName = u"F" + UnicodeString(1, char16_t(u'1' + I));
    }
    // Each name is followed by a blank, the last one too, so expected texts end in a blank ("F1 F2
    // ") and a cross-tab without levels gives an empty text.
    UnicodeString Names() const {
        UnicodeString S;
        for (int I = 0; I < X->Levels().Count(); ++I) S += X->Levels().GetItem(I)->FieldName + u" ";
        return S;
    }
};

// Both functions change the level list and answer the index to select next, where -1 stands for
// the root. The names are compared as well, because a right index could still go with a wrong
// order.
TEST(CrossTabLevels, DeleteAndMoveChooseTheLevelToSelect) {
    struct TCase {
        const char* What;
        int Levels;
        bool Delete;
        int Index, Delta;
        int Selected;
        const char16_t* After;
    } Cases[] = {
        {"delete the only level: the root", 1, true, 0, 0, -1, u""},
        {"delete the last: the new last", 3, true, 2, 0, 1, u"F1 F2 "},
        {"delete a middle one: the one that moved up", 3, true, 1, 0, 1, u"F1 F3 "},
        {"delete out of range: nothing", 2, true, 5, 0, 5, u"F1 F2 "},
        {"up from the first: stays", 3, false, 0, -1, 0, u"F1 F2 F3 "},
        {"down from the last: stays", 3, false, 2, +1, 2, u"F1 F2 F3 "},
        {"down from the first", 3, false, 0, +1, 1, u"F2 F1 F3 "},
        {"up from the last", 3, false, 2, -1, 1, u"F1 F3 F2 "},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TCrossTabFixture F(4, 3, C.Levels);
        // Delta counts for moves only, so the delete rows leave it 0. Moving index 2 by -1 answers
        // 1 and leaves F1 F3 F2. Deleting index 5 of two levels changes nothing and answers 5, the
        // index as given.
        const int Selected =
            C.Delete ? KLCrossTabDeleteLevel(*F.X, C.Index) : KLCrossTabMoveLevel(*F.X, C.Index, C.Delta);
        EXPECT_EQ(Selected, C.Selected);
        EXPECT_EQ(F.Names(), UnicodeString(C.After));
    }
}

TEST(CrossTabLevels, NewLevelsTakeThePerLevelMaximumAndTheTreeNamesTheField) {
    TCrossTabFixture F(4, 3, 1);
    // The fixture already has one level at index 0, so the new one is added at index 1, and that
    // index is the answer.
    EXPECT_EQ(KLCrossTabAddLevel(*F.X, 42), 1);
    // New refers to the level inside the collection. The field name set through GetItem(1) below
    // is therefore seen through New too, without fetching it again.
    const TKLCrossTabLevel& New = *F.X->Levels().GetItem(1);
    EXPECT_EQ(New.MaxColCount, 42);
    EXPECT_EQ(New.SortType, klrstAscending);
    EXPECT_TRUE(VarIsEmpty(New.MinValue));
    // The number in the tree is the index plus one, so index 1 is Level 2. The field name is added
    // in brackets only once it is set.
    EXPECT_EQ(KLCrossTabLevelNameForTree(New, nullptr), u"Level 2");
    F.X->Levels().GetItem(1)->FieldName = u"Amount";
    EXPECT_EQ(KLCrossTabLevelNameForTree(New, nullptr), u"Level 2 (Amount)");
    // This overwrites the maximum of every level, including the 42 that the second level was given
    // when it was added.
    KLCrossTabSetLevelsMaxColCount(*F.X, 7);
    EXPECT_EQ(F.X->Levels().GetItem(0)->MaxColCount, 7);
    EXPECT_EQ(F.X->Levels().GetItem(1)->MaxColCount, 7);
}

// Values that the spin edits can only show clamped are noted, and stay as stored until the user
// edits their control.
TEST(CrossTabMainPage, ClampedValuesAreShownNotedAndKeptUntilEdited) {
    // The stored row and column count from 0 and the controls from 1. The highest first row is
    // RulesFirstRow but at least 1, so rules at row 0 still leave the range 1 to 1. With rules at
    // row 2, a stored row 5 would show as 6 and is limited to 2; a stored column 9 of 4 would show
    // as 10 and is limited to 4.
    struct TCase {
        const char* What;
        int RulesFirstRow, ColCount;
        int FirstRow, Column, MaxColCount;
        int ShownRow, RowMax, ShownCol, ShownMax;
        bool Adjusted;
    } Cases[] = {
        {"in range", 3, 4, 1, 2, 500, 2, 3, 3, 500, false},
        {"first row below the rules", 2, 4, 5, 0, 1000, 2, 2, 1, 1000, true},
        {"column beyond the table", 3, 4, 0, 9, 1000, 1, 3, 4, 1000, true},
        {"negative position", 3, 4, -4, -2, 1000, 1, 3, 1, 1000, true},
        {"a rule at the first row still leaves a range", 0, 4, 0, 0, 1000, 1, 1, 1, 1000, false},
        {"total maximum out of range: no note", 3, 4, 0, 0, 5000, 1, 3, 1, 1000, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TCrossTabFixture F(6, 4, 1);
        F.X->FirstRow = C.FirstRow;
        F.X->Column = C.Column;
        F.X->MaxColCount = C.MaxColCount;
        TKLCrossTabMainPage P;
        // Load only reads the cross-tab. The limits come in as arguments, so the page needs no
        // table rules here, and the fixture adds none.
        P.Load(*F.X, C.RulesFirstRow, C.ColCount);
        EXPECT_EQ(P.FirstRow, C.ShownRow);
        EXPECT_EQ(P.FirstRowMax, C.RowMax);
        EXPECT_EQ(P.Column, C.ShownCol);
        EXPECT_EQ(P.MaxTotalColCount, C.ShownMax);
        // Only a limited row or column sets the note. A total maximum of 5000 is shown as 1000
        // with Adjusted still false.
        EXPECT_EQ(P.Adjusted, C.Adjusted);

        // Another control's edit writes the page, but not the values shown clamped.
        P.TextForEmptyCells = u"-";
        // Store writes the page's text, but a position or maximum whose own control was not edited
        // goes back as loaded. In the row case the control shows 2, yet the stored value stays 5.
        // Without this rule, changing the empty-cell text would silently move the cross-tab.
        P.Edited(klctmcOther);
        P.Store(*F.X);
        EXPECT_EQ(F.X->TextForEmptyCells, u"-");
        EXPECT_EQ(F.X->FirstRow, C.FirstRow);
        EXPECT_EQ(F.X->Column, C.Column);
        EXPECT_EQ(F.X->MaxColCount, C.MaxColCount);

        // Editing a control gives its stored value up for what it shows.
        for (TKLCrossTabMainControl Control : {klctmcFirstRow, klctmcColumn, klctmcMaxTotalColCount})
            P.Edited(Control);
        // All three controls now count as edited, so what they show replaces what was stored, less
        // one for the row and column. The stored row 5, shown as 2, becomes 1.
        P.Store(*F.X);
        EXPECT_EQ(F.X->FirstRow, C.ShownRow - 1);
        EXPECT_EQ(F.X->Column, C.ShownCol - 1);
        EXPECT_EQ(F.X->MaxColCount, C.ShownMax);
    }
}

// The check reports the first failing test, in a fixed order; the data-query and range tests count
// only in their modes.
TEST(CrossTabCheck, ReportsTheFirstFailureOnly) {
    // The flags say which requirements the level data meets. A row that fails on one test keeps
    // the others met, except "position before fields", which breaks two at once to prove that the
    // position is reported first.
    struct TCase {
        const char* What;
        int Levels;
        TKLColGenerationType Mode;
        int FirstRow;  // of the header; the table has a rule at row 3 of 5
        bool Fields, Queries, Ranges, Rules;
        TQNMessageID Text;
        bool Success;
    } Cases[] = {
        {"no level", 0, klcgtAutoSeparate, 0, true, true, true, true, qnm_ct_ErrorNoCrossTab, true},
        {"position before fields", 2, klcgtAutoSeparate, 2, false, true, true, true, qnm_ct_ErrorPosition,
         false},
        {"fields", 2, klcgtAutoSeparate, 0, false, true, true, true, qnm_ct_ErrorNoFields, false},
        {"data queries in a data-query mode", 2, klcgtDataQueryCascade, 0, true, false, true, true,
         qnm_ct_ErrorNoDataQueries, false},
        {"no data queries needed automatically", 2, klcgtAutoGroup, 0, true, false, true, true,
         qnm_ct_ErrorNoError, true},
        {"ranges in range mode", 2, klcgtRange, 0, true, true, false, true, qnm_ct_ErrorRange, false},
        {"no ranges needed for data queries", 2, klcgtDataQuerySeparate, 0, true, true, false, true,
         qnm_ct_ErrorNoError, true},
        {"valid without rules", 2, klcgtRange, 0, true, true, true, false, qnm_ct_ErrorNoRules, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TCrossTabFixture F(5, 3, C.Levels);
        // The rule is added only when the case has rules, so that the table agrees with the Rules
        // argument passed to the check. With it at row 3, a two-level header fits at row 0 but not
        // at row 2.
        if (C.Rules) F.Table->RowGenerationRules().Add()->FirstRow = 3;
        F.X->ColumnGenerationType = C.Mode;
        F.X->FirstRow = C.FirstRow;
        for (int I = 0; I < C.Levels; ++I) {
            // The fixture names every level's field, so missing fields are made by clearing them.
            // Queries and ranges start empty and are filled in instead, each range running from 1
            // to 3 by 1.
            TKLCrossTabLevel& L = *F.X->Levels().GetItem(I);
            if (!C.Fields) L.FieldName.clear();
            if (C.Queries) L.DataQuery = u"q";
            if (C.Ranges) {
                L.MinValue = 1;
                L.MaxValue = 3;
                L.Step = 1;
            }
        }
        const TKLCrossTabCheckResult R = KLCrossTabCheck(*F.X, C.Rules);
        EXPECT_EQ(R.Text, C.Text);
        // Success does not mean that there is nothing to say: having no levels or no rules
        // succeeds with a message of its own. The flags follow Success and not the text, so those
        // two cases get 0x40 as well.
        EXPECT_EQ(R.Success, C.Success);
        EXPECT_EQ(R.Flags, C.Success ? 0x40 : 0x30);
    }
}

TEST(CrossTabLevelPages, EachModeShowsItsPagesAndControls) {
    // The two automatic modes share one layout and the two data-query modes another, while range
    // mode hides the field controls and shows only its own page. A new mode needs a row here,
    // since the loop tests just the modes listed.
    struct TCase {
        TKLColGenerationType Mode;
        bool DataQueryPage, RangePage, DataQueryField, Caption, Sort, Case;
        TQNMessageID Hint;
    } Cases[] = {
        {klcgtAutoSeparate, false, false, false, true, true, true, qnm_ct_FieldTipAuto},
        {klcgtAutoGroup, false, false, false, true, true, true, qnm_ct_FieldTipAuto},
        {klcgtDataQuerySeparate, true, false, true, true, false, true, qnm_ct_FieldTipDataQuery},
        {klcgtDataQueryCascade, true, false, true, true, false, true, qnm_ct_FieldTipDataQuery},
        {klcgtRange, false, true, false, false, false, false, qnm_ct_FieldTipRange},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Mode));
        const TKLCrossTabLevelLayout L = KLCrossTabLevelLayout(C.Mode);
        EXPECT_EQ(L.DataQueryPage, C.DataQueryPage);
        EXPECT_EQ(L.RangePage, C.RangePage);
        EXPECT_EQ(L.DataQueryFieldName, C.DataQueryField);
        EXPECT_FALSE(L.DataQueryFieldName && L.Sort);  // they share one place
        EXPECT_EQ(L.CaptionFieldName, C.Caption);
        EXPECT_EQ(L.Sort, C.Sort);
        EXPECT_EQ(L.CaseSensitive, C.Case);
        EXPECT_EQ(L.FieldsHint, C.Hint);
    }
}

TEST(CrossTabRange, ValueTypeFollowsTheStoredMinimum) {
    const TDateTime Day = EncodeDate(2026, 12, 27);
    // Only the variant's type and, for dates, its value decide. A date value with a day part is a
    // date even when it also has a time, as in Day + 0.25. 0.25 alone has no day part and is the
    // time 06:00. Text, empty and null fall back to integer.
    struct TCase {
        const char* What;
        Variant Min;
        TKLCrossTabValueType Type;
    } Cases[] = {
        {"integer", Variant(5), klctvtInteger},
        {"64-bit integer", Variant(int64_t(1) << 40), klctvtInteger},
        {"text", Variant(u"abc"), klctvtInteger},
        {"empty", Variant(), klctvtInteger},
        {"null", Null(), klctvtInteger},
        {"float", Variant(2.5), klctvtFloat},
        {"Boolean", Variant(true), klctvtBoolean},
        {"date", VarFromDateTime(Day), klctvtDate},
        {"date and time", VarFromDateTime(Day + 0.25), klctvtDate},
        {"time of day", VarFromDateTime(0.25), klctvtTime},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(KLCrossTabValueTypeOf(C.Min), C.Type);
    }
}

TEST(CrossTabRange, SpinValuesAreConvertedRoundedAndLimited) {
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Without
    // negatives the sign is dropped, so -7 gives 7. Results are held within plus or minus 1e6, and
    // whatever is not a number, NaN included, gives 0.
    struct TCase {
        Variant V;
        bool Negatives, Whole;
        double Shown;
    } Cases[] = {
        {Variant(2.5), true, true, 2},
        {Variant(3.5), true, true, 4},
        {Variant(-2.5), true, true, -2},
        {Variant(-7), false, true, 7},
        {Variant(0.12345), true, false, 0.12345},  // the control shows 4 decimals
        {Variant(5e6), true, false, 1e6},
        {Variant(-5e6), true, false, -1e6},
        {Variant(u"abc"), true, true, 0},
        {Variant(), true, false, 0},
        {Variant(std::nan("")), true, false, 0},
        {Variant(u"12"), true, true, 12},
        {Variant(true), true, true, 1},
    };
    for (const TCase& C : Cases) {
        // The trace shows the length of the value's text and not the value: -7 and the text 12
        // both show 2. Use the expected number in the failure message to find the row.
        SCOPED_TRACE(VarToUStr(C.V).size());
        EXPECT_DOUBLE_EQ(KLCrossTabSpinValue(C.V, C.Negatives, C.Whole), C.Shown);
    }
}

TEST(CrossTabRange, TimeStepsShowInTheLargestExactUnit) {
    // A step is a fraction of a day, shown in the largest unit that gives a whole number. 90/1440
    // is 1.5 hours, so it becomes 90 minutes; 1.5 seconds become 1500 milliseconds. The sign is
    // dropped, because the range's direction sets it again on storing.
    struct TCase {
        const char* What;
        Variant Step;
        int Unit;
        double Value;
    } Cases[] = {
        {"90 minutes", Variant(90.0 / 1440), klcttuMinutes, 90},
        {"1.5 seconds", Variant(1.5 / 86400), klcttuMilliseconds, 1500},
        {"2 hours", Variant(2.0 / 24), klcttuHours, 2},
        {"30 seconds, negative", Variant(-30.0 / 86400), klcttuSeconds, 30},
        {"a day and a half: its time of day", Variant(1.5), klcttuHours, 12},
        {"not a number: 1 hour", Variant(u"x"), klcttuHours, 1},
        {"empty: 1 hour", Variant(), klcttuHours, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        // Starting at -1, which no case expects, makes a call that leaves its results unset fail.
        int Unit = -1;
        double Value = -1;
        KLCrossTabSplitTimeStep(C.Step, Unit, Value);
        EXPECT_EQ(Unit, C.Unit);
        EXPECT_DOUBLE_EQ(Value, C.Value);
    }
    double Days = 0;
    EXPECT_TRUE(KLCrossTabTimeStepToDays(klcttuMinutes, 90, Days));
    EXPECT_DOUBLE_EQ(Days, 90.0 / 1440);
    // 4 lies just past the last unit. The conversion refuses it with false, and the text lookup
    // answers the empty message instead of failing.
    EXPECT_FALSE(KLCrossTabTimeStepToDays(4, 1, Days));
    EXPECT_EQ(KLCrossTabTimeUnitText(klcttuHours), qnm_ct_Hours);
    EXPECT_EQ(KLCrossTabTimeUnitText(4), qnm_Empty);
}

TEST(CrossTabRange, LevelsShowTheirRange) {
    const TDateTime Today = EncodeDate(2026, 12, 27), Now = Today + 0.5;
    TCrossTabFixture F(5, 3, 1);
    TKLCrossTabLevel& L = *F.X->Levels().GetItem(0);

    // A new level shows as integers 0, 0 and 0.
    TKLCrossTabRange R = KLCrossTabRangeOf(L, Today, Now);
    EXPECT_EQ(R.Type, klctvtInteger);
    EXPECT_EQ(R.NumFrom, 0);
    EXPECT_EQ(R.NumTo, 0);
    EXPECT_EQ(R.NumStep, 0);

    // The minimum alone sets the type, so the whole range is read as dates even though the maximum
    // is text.
    L.MinValue = VarFromDateTime(Today);
    L.MaxValue = u"no date";
    L.Step = 0.5;
    // Today - 3 is passed as the current day, so that the fallback for the maximum can be told
    // apart from the minimum, which is Today itself.
    R = KLCrossTabRangeOf(L, Today - 3, Now);
    EXPECT_EQ(R.Type, klctvtDate);
    EXPECT_EQ(R.DateTimeFrom, Today);
    EXPECT_EQ(R.DateTimeTo, Today - 3);  // unconvertible: today
    EXPECT_EQ(R.DateTimeStep, 0.5);
    EXPECT_EQ(R.StepUnitCount, 1);

    L.MinValue = VarFromDateTime(10.0 / 24);
    // A negative time is shown by its size: -18/24 becomes 18:00. The step loses its sign in the
    // same way.
    L.MaxValue = VarFromDateTime(-18.0 / 24);
    L.Step = -1.5 / 86400;
    R = KLCrossTabRangeOf(L, Today, Now);
    EXPECT_EQ(R.Type, klctvtTime);
    EXPECT_DOUBLE_EQ(R.DateTimeTo, 18.0 / 24);
    EXPECT_EQ(R.StepUnit, klcttuMilliseconds);
    // For times this field counts units, here 1500 milliseconds, and StepUnit is needed to read
    // it. For dates it is a number of days, as the 0.5 above.
    EXPECT_EQ(R.DateTimeStep, 1500);
    EXPECT_EQ(R.StepUnitCount, 4);

    L.MinValue = true;
    L.MaxValue = 1;  // not a Boolean: unchecked
    R = KLCrossTabRangeOf(L, Today, Now);
    EXPECT_EQ(R.Type, klctvtBoolean);
    EXPECT_TRUE(R.BoolFrom);
    EXPECT_FALSE(R.BoolTo);
}

// What the Range page stores is what the generator accepts as a range, for every value type.
TEST(CrossTabRange, StoredDefaultsAreValidRanges) {
    const TDateTime Today = EncodeDate(2026, 12, 27);
    // The loop casts its counter to the type, so the value types must be numbered from 0 without
    // gaps.
    for (int T = 0; T < KLCrossTabValueTypeCount; ++T) {
        SCOPED_TRACE(T);
        TCrossTabFixture F(5, 3, 1);
        F.X->ColumnGenerationType = klcgtRange;
        TKLCrossTabLevel& L = *F.X->Levels().GetItem(0);
        // The step starts with an odd value, so that a stale one would show. Booleans do not write
        // the step, and their range must be valid with the 99 still there.
        L.Step = 99;
        const TKLCrossTabRange R = KLCrossTabRangeDefaults(TKLCrossTabValueType(T), Today);
        KLCrossTabStoreRange(L, R, klctrpAll);
        EXPECT_TRUE(F.X->AreAllRangesValid());
        EXPECT_EQ(KLCrossTabValueTypeOf(L.MinValue), TKLCrossTabValueType(T));
        // Shown again, the level gives the same controls.
        const TKLCrossTabRange Again = KLCrossTabRangeOf(L, Today, Today);
        // Fields that the type does not use are compared too; they hold the same initial values on
        // both sides.
        EXPECT_EQ(Again.NumFrom, R.NumFrom);
        EXPECT_EQ(Again.NumStep, R.NumStep);
        EXPECT_EQ(Again.BoolTo, R.BoolTo);
        EXPECT_DOUBLE_EQ(Again.DateTimeTo, R.DateTimeTo);
        EXPECT_EQ(Again.StepUnit, R.StepUnit);
        EXPECT_EQ(Again.DateTimeStep, R.DateTimeStep);
    }
}

TEST(CrossTabRange, StoringSignsTheStepByDirection) {
    TCrossTabFixture F(5, 3, 1);
    TKLCrossTabLevel& L = *F.X->Levels().GetItem(0);
    TKLCrossTabRange R;
    // The control holds a positive step, and the direction gives the sign: from 10 to 1 by 2 is
    // stored as -2. All three values must stay integers, or the level would show as another type
    // when loaded again.
    R.NumFrom = 10;
    R.NumTo = 1;
    R.NumStep = 2;
    KLCrossTabStoreRange(L, R, klctrpAll);
    EXPECT_EQ(VarType(L.Step), varInteger);
    EXPECT_EQ(L.Step, Variant(-2));
    EXPECT_EQ(VarType(L.MinValue), varInteger);

    R = KLCrossTabRangeDefaults(klctvtTime, 0);
    // From 18:00 back to 10:00 runs downwards, so 30 minutes are stored as -30/1440 of a day.
    R.DateTimeFrom = 18.0 / 24;
    R.DateTimeTo = 10.0 / 24;
    R.StepUnit = klcttuMinutes;
    R.DateTimeStep = 30;
    KLCrossTabStoreRange(L, R, klctrpAll);
    EXPECT_EQ(VarType(L.Step), varDouble);
    EXPECT_DOUBLE_EQ(L.Step.ToDouble(), -30.0 / 1440);

    // Booleans store the two ends only.
    R = KLCrossTabRangeDefaults(klctvtBoolean, 0);
    KLCrossTabStoreRange(L, R, klctrpAll);
    EXPECT_EQ(L.MinValue, Variant(false));
    EXPECT_EQ(L.MaxValue, Variant(true));
    // The step is still the one stored for the times above, which proves that storing Booleans
    // left it alone.
    EXPECT_DOUBLE_EQ(L.Step.ToDouble(), -30.0 / 1440);
}

// A value the controls show changed is kept unless its own control was edited.
TEST(CrossTabRange, OnlyEditedPartsAreWritten) {
    TCrossTabFixture F(5, 3, 1);
    TKLCrossTabLevel& L = *F.X->Levels().GetItem(0);
    L.MinValue = VarFromDateTime(10.0 / 24);
    L.MaxValue = VarFromDateTime(18.0 / 24);
    L.Step = 1.5;  // shows as 12 hours
    TKLCrossTabRange R = KLCrossTabRangeOf(L, 0, 0);
    // The last argument is a mask of the edited parts. With 0 nothing is written, so the step
    // stays at 1.5 days although the control shows 12 hours.
    KLCrossTabStoreRange(L, R, 0);
    EXPECT_EQ(L.Step, Variant(1.5));

    R.DateTimeFrom = 20.0 / 24;  // now running downwards
    // The step control was not edited, so its size of 1.5 is kept. Its sign must still change,
    // because from 20:00 to 18:00 a positive step would never reach the end.
    KLCrossTabStoreRange(L, R, klctrpFrom);
    EXPECT_DOUBLE_EQ(L.MinValue.AsDateRaw(), 20.0 / 24);
    EXPECT_EQ(L.Step, Variant(-1.5));  // kept, signed by the direction

    // Now the shown 12 hours count: half a day, negative for the direction, gives -0.5, and the
    // full day that the control could not show is gone.
    KLCrossTabStoreRange(L, R, klctrpStep);
    EXPECT_DOUBLE_EQ(L.Step.ToDouble(), -0.5);

    // A new level keeps its empty values until a part is edited.
    TKLCrossTabLevel& New = *F.X->Levels().Add();
    R = KLCrossTabRangeOf(New, 0, 0);
    // Showing a new level gives zeros, but storing with an empty mask must not turn its empty
    // values into those zeros.
    KLCrossTabStoreRange(New, R, 0);
    EXPECT_TRUE(VarIsEmpty(New.MinValue));
    KLCrossTabStoreRange(New, R, klctrpAll);
    EXPECT_EQ(New.MinValue, Variant(0));
    EXPECT_EQ(New.Step, Variant(0));
}

}  // namespace
