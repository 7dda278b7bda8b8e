// The colour scale and diagram dialogs' rules that need no window: range ends, the name that follows
// the expression, the midpoint's slider position, preview samples, cell positions, the gauge's good
// zone and the coloured shape's conditions.
#include <gtest/gtest.h>

#include <cmath>

#include "KLReportRangeDialogLogic.h"
#include "KLReportVisualizerDialogLogic.h"

namespace {
// A stored end shows a type and a number; read back untouched it gives the stored end (numbers as
// floats); a changed number or type gives what the dialog shows.
TEST(RangeEndEdit, LoadsAndReadsBackEachKindOfEnd) {
    struct Case {
        const char* Name;
        bool Auto;
        Variant Value;
        TKLRangeEndType Type;
        bool HasNumber;
        long double Shown;  // what the whole-number box makes of it
    } Cases[] = {
        {"auto", true, Null(), klretAuto, false, 0},
        {"auto, empty", true, Variant(), klretAuto, false, 0},
        {"bounded", true, 5, klretBounded, true, 5},
        {"exact", false, 10, klretExact, true, 10},
        {"exact fraction", false, 0.5, klretExact, true, 1},
        {"exact beyond the box", false, 5e6, klretExact, true, 1000000},
        {"exact text", false, Variant(u"abc"), klretExact, false, 0},
        {"exact numeric text", false, Variant(u"2.5"), klretExact, true, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKLRangeEndEdit E;
        E.Load(C.Auto, C.Value);
        EXPECT_EQ(E.Type(), C.Type);
        EXPECT_EQ(E.HasNumber(), C.HasNumber);
        E.SetShown(C.Shown);
        Variant V;
        bool Auto = false;
        E.Read(C.Type, C.Shown, V, Auto);
        EXPECT_EQ(Auto, C.Auto);
        if (C.Type == klretAuto)
            EXPECT_TRUE(VarIsNull(V));
        else if (C.HasNumber) {
            EXPECT_EQ(VarType(V), varDouble);
            EXPECT_EQ(V.ToDouble(), C.Value.ToDouble());
        } else
            EXPECT_EQ(V, C.Value);  // a text stands as stored
    }
}

TEST(RangeEndEdit, WhatTheUserChoosesIsRead) {
    TKLRangeEndEdit E;
    E.Load(false, 0.5);
    E.SetShown(1);
    Variant V;
    bool Auto = false;
    E.Read(klretExact, 7, V, Auto);  // a number typed
    EXPECT_FALSE(Auto);
    EXPECT_EQ(VarType(V), varDouble);
    EXPECT_EQ(V.ToDouble(), 7.0);
    E.Read(klretBounded, 1, V, Auto);  // same box, other type: the box's number
    EXPECT_TRUE(Auto);
    EXPECT_EQ(V.ToDouble(), 1.0);
    E.Read(klretAuto, 1, V, Auto);
    EXPECT_TRUE(Auto);
    EXPECT_TRUE(VarIsNull(V));
}

TEST(NameFollowingExpression, FollowsUntilTheUserNamesIt) {
    UnicodeString Name, Old;
    auto Type = [&](const UnicodeString& New) {
        Name = KLNameFollowingExpression(Name, Old, New);
        Old = New;
    };
    Type(u"S");
    EXPECT_EQ(Name, u"S");
    Type(u"Sales");
    EXPECT_EQ(Name, u"Sales");
    Name = u"Revenue";  // the user's own name stays
    Type(u"Sales*2");
    EXPECT_EQ(Name, u"Revenue");
    Name.clear();  // cleared: follows again from the next change
    Type(u"Sales*3");
    EXPECT_EQ(Name, u"Sales*3");
}

TEST(ExpressionGiven, BlanksAndControlCharactersDoNotCount) {
    EXPECT_FALSE(KLIsExpressionGiven(u""));
    EXPECT_FALSE(KLIsExpressionGiven(u"  \t\r\n\x01"));
    EXPECT_TRUE(KLIsExpressionGiven(u"  x "));
}

TEST(MidpointPosition, RoundsHalvesToEvenWithinTheSlider) {
    EXPECT_EQ(KLMidpointPosition(32.5f), 32);
    EXPECT_EQ(KLMidpointPosition(33.5f), 34);
    EXPECT_EQ(KLMidpointPosition(50.4f), 50);
    EXPECT_EQ(KLMidpointPosition(-3), 0);
    EXPECT_EQ(KLMidpointPosition(140), 100);
    EXPECT_EQ(KLMidpointPosition(std::nanf("")), 0);
}

TEST(VisualizerPreview, SamplesSpanTheirRange) {
    EXPECT_DOUBLE_EQ(KLVisualizerSampleValue(0, 10, false), 0);
    EXPECT_NEAR(KLVisualizerSampleValue(1, 10, false), 11.111, 1e-3);
    EXPECT_DOUBLE_EQ(KLVisualizerSampleValue(9, 10, false), 100);
    EXPECT_DOUBLE_EQ(KLVisualizerSampleValue(0, 10, true), -50);
    EXPECT_NEAR(KLVisualizerSampleValue(1, 10, true), -33.333, 1e-3);
    EXPECT_DOUBLE_EQ(KLVisualizerSampleValue(9, 10, true), 100);
}

TEST(PositionInCell, EntriesAndAlignmentsRoundTrip) {
    for (int H = 0; H < 3; ++H)
        for (int V = 0; V < 3; ++V) {
            int Index = KLPositionInCellIndex(H, V);
            EXPECT_EQ(Index, H * 3 + V);
            int H2 = -1, V2 = -1;
            ASSERT_TRUE(KLPositionInCellAligns(Index, H2, V2));
            EXPECT_EQ(H2, H);
            EXPECT_EQ(V2, V);
        }
    EXPECT_EQ(KLPositionInCellIndex(7, -2), 4);  // damaged alignments show as centred
    int H = 5, V = 5;
    EXPECT_FALSE(KLPositionInCellAligns(-1, H, V));
    EXPECT_EQ(H, 5);
}

TEST(GaugeZones, GoodShareIsTheRestOrUnknown) {
    EXPECT_EQ(KLGaugeGoodZoneText(33, 33), u"34");
    EXPECT_EQ(KLGaugeGoodZoneText(50, 50), u"0");
    EXPECT_EQ(KLGaugeGoodZoneText(60, 50), u"?");
}

std::vector<double> Values(const TKLConditionalShapePropertiesCollection& C) {
    std::vector<double> V;
    for (int I = 0; I < C.Count(); ++I) V.push_back(C.GetItem(I)->Value.ToDouble());
    return V;
}

TEST(ShapeConditions, SetAddsSortedOrChangesTheOneOfThatValue) {
    TKLConditionalShapePropertiesCollection C;
    EXPECT_EQ(KLSetShapeCondition(C, 50, 0, clRed), 0);
    EXPECT_EQ(KLSetShapeCondition(C, 25, 10, clGreen), 0);
    EXPECT_EQ(KLSetShapeCondition(C, 75, 0, clBlue), 2);
    EXPECT_EQ(Values(C), (std::vector<double>{25, 50, 75}));
    // The value of an existing condition changes that condition only.
    EXPECT_EQ(KLSetShapeCondition(C, 50, 45, clYellow), 1);
    ASSERT_EQ(C.Count(), 3);
    EXPECT_EQ(C.GetItem(1)->Color, clYellow);
    EXPECT_EQ(C.GetItem(1)->DeltaAngle, 45);
    EXPECT_EQ(C.GetItem(0)->Color, clGreen);
    EXPECT_EQ(C.GetItem(0)->DeltaAngle, 10);

    EXPECT_EQ(KLFindShapeCondition(C, false, 75), 2);
    EXPECT_EQ(KLFindShapeCondition(C, false, 76), -1);
    EXPECT_EQ(KLFindShapeCondition(C, true, 75), -1);

    EXPECT_FALSE(KLDeleteShapeCondition(C, 3));
    EXPECT_TRUE(KLDeleteShapeCondition(C, 0));
    EXPECT_EQ(Values(C), (std::vector<double>{50, 75}));
}

TEST(ShapeConditions, CaptionShowsThePercentSignOnlyForPercentValues) {
    TKLConditionalShapePropertiesCollection C;
    KLSetShapeCondition(C, 12.5, 0, clRed);
    EXPECT_EQ(KLShapeConditionCaption(*C.GetItem(0), true), u"\u2265 12.5%");
    EXPECT_EQ(KLShapeConditionCaption(*C.GetItem(0), false), u"\u2265 12.5");
}
}  // namespace
