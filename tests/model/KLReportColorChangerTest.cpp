// Colour scales: colours and opacities over the range, the middle point, ids, copies and the gradient.
#include <gtest/gtest.h>

#include <cmath>

#include "KLReportColorChanger.h"
#include "ModelTestSupport.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLRecordingGraphicInterface.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLStreams.h"

namespace {

struct TColorResult {
    bool Ok;
    TColor Color;
    TKLOpacity Opacity;
};

// Presets both outputs to -1, so a caller can tell a GetColor that wrote nothing from one that
// stored a colour.
TColorResult ColorOf(const TKLReportColorChangerItem& Scale, const Variant& Value) {
    TColorResult R{false, -1, -1};
    R.Ok = Scale.GetColor(Value, R.Color, R.Opacity);
    return R;
}

// The channel sums below run from the low byte up: 0x7BBE63 is 0x63 = 99, 0xBE = 190 and 0x7B =
// 123. Values outside 0 to 100 take the colour and opacity of the nearer end.
TEST(KLReportColorChanger, ColoursOverTheRange) {
    TKLReportColorChangers Scales(nullptr);
    TKLReportColorChangerItem* S = Scales.Add();
    S->MinValue = 0;
    S->MaxValue = 100;
    // Only the begin opacity is lowered, so opacity climbs over the first half alone: 25 is
    // half-way to the middle and gives 50000, 1 is 0.02 of the way and gives 2000. From the middle
    // on it stays at 100000.
    S->OpacityBegin = 0;
    // Begin $7BBE63, middle $84EBFF, end $6B69F8; 25 lies half-way between begin and middle, each
    // channel rounded half to even: (99+255)/2 = 177, (190+235)/2 = 212.5 -> 212, (123+132)/2 = 127.5 -> 128.
    struct {
        Variant Value;
        TColor Color;
        TKLOpacity Opacity;
    } Cases[] = {
        {0, 0x7BBE63, 0},
        {50, 0x84EBFF, 100000},
        {100, 0x6B69F8, 100000},
        {25, 0x80D4B1, 50000},
        {-10, 0x7BBE63, 0},
        {250, 0x6B69F8, 100000},
        {UnicodeString(u"50"), 0x84EBFF, 100000},
        {true, 0x7BBF66, 2000},  // true is 1: f = 0.02 from the begin colour
    };
    for (const auto& C : Cases) {
        TColorResult R = ColorOf(*S, C.Value);
        EXPECT_TRUE(R.Ok) << VarToUStr(C.Value).size();
        EXPECT_EQ(R.Color, C.Color) << UnicodeToUTF8(VarToUStr(C.Value));
        EXPECT_EQ(R.Opacity, C.Opacity) << UnicodeToUTF8(VarToUStr(C.Value));
    }
}

TEST(KLReportColorChanger, TwoPointScaleAndTheMiddlePoint) {
    TKLReportColorChangerItem S(nullptr);
    S.MinValue = 0;
    S.MaxValue = 100;
    // clNone takes the middle colour out and blends begin straight into end, so 50 gives the mean
    // of those two.
    S.ColorMiddle = clNone;
    // The rounded mean of $7BBE63 and $6B69F8: 173.5 -> 174, 147.5 -> 148, 115.
    EXPECT_EQ(ColorOf(S, 50).Color, 0x7394AE);

    S.ColorMiddle = 0x84EBFF;
    S.SetPercentMiddle(0);
    EXPECT_EQ(ColorOf(S, 0).Color, 0x84EBFF);  // every value on the middle-to-end half
    EXPECT_EQ(ColorOf(S, 100).Color, 0x6B69F8);
    S.SetPercentMiddle(100);
    EXPECT_EQ(ColorOf(S, 0).Color, 0x7BBE63);
    EXPECT_EQ(ColorOf(S, 50).Color, 0x80D4B1);   // half-way to the middle colour at 100 %
    // From the low byte up: (255 + 248) / 2 = 251.5 -> 252, (235 + 105) / 2 = 170, (132 + 107) / 2
    // = 119.5 -> 120.
    EXPECT_EQ(ColorOf(S, 100).Color, 0x78AAFC);  // the end half has no width: f = 0.5 from the middle

    // Percentages are held within 0 to 100 and fractions are kept. NaN compares false with both
    // limits, so it needs a rule of its own and is stored as 0.
    for (auto [Set, Stored] : {std::pair{150.0f, 100.0f}, {-5.0f, 0.0f}, {50.5f, 50.5f}, {NAN, 0.0f}}) {
        S.SetPercentMiddle(Set);
        EXPECT_EQ(S.PercentMiddle(), Stored);
    }
}

TEST(KLReportColorChanger, DegenerateAndMissingBounds) {
    TKLReportColorChangerItem S(nullptr);
    S.MinValue = 5;
    S.MaxValue = 5;
    S.OpacityBegin = 30000;
    // Equal bounds leave no width to divide by, so a value below, on or above them gets the begin
    // colour and opacity.
    for (int V : {-1, 5, 99}) {
        TColorResult R = ColorOf(S, V);
        EXPECT_TRUE(R.Ok);
        EXPECT_EQ(R.Color, S.ColorBegin);
        EXPECT_EQ(R.Opacity, 30000);
    }
    S.MinValue = Null();
    TColorResult R = ColorOf(S, 5);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Color, -1);  // left unchanged
    // With the bound restored the range is 0 to 5, so the next failure can come only from the Null
    // value.
    S.MinValue = 0;
    EXPECT_FALSE(ColorOf(S, Null()).Ok);
    EXPECT_TRUE(ColorOf(S, UnicodeString(u"not a number")).Ok);  // a text that is no number counts as 0
}

TEST(KLReportColorChanger, RangeWidensAndCopiesKeepTheFixedRange) {
    TKLReportColorChangerItem S(nullptr);
    // The Null must leave the range alone; of 5, 3 and 9 the smallest and the largest remain as
    // bounds.
    for (const Variant& V : {Variant(5), Variant(3), Null(), Variant(9)}) S.ProcessValue(V);
    EXPECT_EQ(S.MinValue, Variant(3));
    EXPECT_EQ(S.MaxValue, Variant(9));

    TKLReportColorChangerItem Fixed(nullptr);
    Fixed.AutoMinValue = false;
    Fixed.MinValue = 0;
    Fixed.ColorEnd = 0x123456;
    Fixed.OpacityMiddle = 7;
    Fixed.SetPercentMiddle(20);
    Fixed.Name = u"heat";
    // The source needs an id of its own here, or the -1 expected at the end would hold even if
    // Assign did copy ids.
    Fixed.GetId();
    TKLReportColorChangerItem Copy(nullptr);
    Copy.Assign(Fixed);
    EXPECT_FALSE(Copy.AutoMinValue);
    EXPECT_EQ(Copy.MinValue, Variant(0));
    EXPECT_EQ(Copy.ColorEnd, 0x123456);
    EXPECT_EQ(Copy.OpacityMiddle, 7);
    EXPECT_EQ(Copy.PercentMiddle(), 20.0f);
    EXPECT_EQ(Copy.Name, u"heat");
    EXPECT_EQ(Copy.Id(), -1);  // never the id
}

TEST(KLReportColorChanger, IdsAreNeverPresentOrForbidden) {
    std::vector<int32_t> Draws = {7, 7, 9, 11, 0};
    size_t Next = 0;
    // The lambda refers to Draws and Next on this stack frame, so the old function must be put
    // back before the test ends. The checks in between are EXPECTs, which do not leave early.
    TKLIdRandomFunction Old = KLSetIdRandomFunction([&](int32_t) { return Draws[Next++ % Draws.size()]; });
    TKLReportColorChangers Scales(nullptr);
    Scales.GetForbiddenIds().Add(9);
    TKLReportColorChangerItem* A = Scales.Add();
    TKLReportColorChangerItem* B = Scales.Add();
    TKLReportColorChangerItem* C = Scales.Add();
    EXPECT_EQ(A->GetId(), 7);
    EXPECT_EQ(B->GetId(), 11);  // 7 is taken, 9 forbidden
    EXPECT_EQ(C->GetId(), 1);   // 0 becomes 1
    EXPECT_EQ(B->GetId(), 11);  // stable
    KLSetIdRandomFunction(Old);
    // A scale without an id holds -1, so a search for -1 must find nothing. FindById returns an
    // index, hence 1 for B.
    EXPECT_EQ(Scales.FindById(-1), -1);
    EXPECT_EQ(Scales.FindById(11), 1);

    TKLReportColorChangers Copy(nullptr);
    Copy.AssignWithId(Scales);
    ASSERT_EQ(Copy.Count(), 3);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Copy.GetItem(I)->Id(), Scales.GetItem(I)->Id());
    EXPECT_EQ(Copy.FindItemById(11), Copy.GetItem(1));
}

TEST(KLReportColorChanger, StorageWritesTheMiddlePointOnlyWhenMoved) {
    TKLReportColorChangerItem S(nullptr);
    EXPECT_EQ(DumpPublished(S).find("PercentMiddle"), std::string::npos);
    EXPECT_NE(DumpPublished(S).find("IDProp"), std::string::npos);  // always written, giving an id
    // S was never asked for an id, so this one comes from the writing above.
    EXPECT_GT(S.Id(), 0);
    S.SetPercentMiddle(50.5f);
    EXPECT_NE(DumpPublished(S).find("PercentMiddle"), std::string::npos);

    // The legacy opacity keys are read and dropped.
    TKLReportColorChangerItem Read(nullptr);
    // The legacy key is written first, so the two after it are read correctly only if its value
    // was consumed together with its name.
    ReadWritten(Read, [](TWriter& W) {
        W.WritePropName(u"ColorMiddleOpacity");
        W.WriteInteger(5);
        W.WritePropName(u"ColorEnd");
        W.WriteInteger(0x10);
        W.WritePropName(u"IDProp");
        W.WriteInteger(42);
    });
    EXPECT_EQ(Read.ColorEnd, 0x10);
    EXPECT_EQ(Read.Id(), 42);
    EXPECT_EQ(DumpPublished(Read).find("ColorMiddleOpacity"), std::string::npos);
}

TEST(KLReportColorChanger, GradientLinesAndBlending) {
    TKLReportColorChangerItem S(nullptr);
    auto Log = std::make_shared<TKLGraphicLog>();
    TKLRecordingGraphicInterface GI(Log, nullptr);
    TBitmap Bitmap(8, 8);
    // The right edge is exclusive: the three columns x = 2, 3 and 4 each get one vertical line,
    // and they fall at 0, 50 and 100 % of the scale.
    S.DrawGradient(Bitmap.Canvas(), TRect(2, 1, 5, 6), clWhite, GI);
    std::vector<TKLGraphicCall> Pens = Log->CallsOf("SetPen"), Lines = Log->CallsOf("Line");
    ASSERT_EQ(Pens.size(), 3u);
    ASSERT_EQ(Lines.size(), 3u);
    const TColor Expected[] = {0x7BBE63, 0x84EBFF, 0x6B69F8};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Pens[I].Ints[0], Expected[I]);
        EXPECT_EQ(Pens[I].Ints[1], 1);
        EXPECT_EQ(Lines[I].Ints, (std::vector<int64_t>{2 + I, 1, 2 + I, 6}));
    }

    // Half opacity over white: each channel half-way to 255.
    Log->Clear();
    S.ColorMiddle = clNone;
    S.ColorEnd = S.ColorBegin = 0x000000;
    S.OpacityBegin = S.OpacityEnd = 50000;
    // A width of one leaves no span to spread the scale over. Begin and end are equal in colour
    // and opacity, so the result does not depend on where that single column falls.
    S.DrawGradient(Bitmap.Canvas(), TRect(0, 0, 1, 4), clWhite, GI);
    Pens = Log->CallsOf("SetPen");
    ASSERT_EQ(Pens.size(), 1u);
    EXPECT_EQ(Pens[0].Ints[0], 0x808080);  // 127.5 rounds to the even 128

    Log->Clear();
    S.DrawListItem(Bitmap.Canvas(), TRect(0, 0, 8, 8), true);  // draws through its own interface
    EXPECT_TRUE(Log->Calls().empty());
}

}  // namespace
