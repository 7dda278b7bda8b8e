// The visualizer base: value mapping, box fitting and placement, lengths to device pixels, the common
// pen and fill rules, bitmaps, and the collection of mixed kinds with its storage.
#include <gtest/gtest.h>

#include "KLReportValueVisualizer.h"
#include "ShapeTestSupport.h"
#include "rtl/KLComponentStream.h"

namespace {

// Two small kinds, enough to tell classes apart in copies and streams.
class TTestBarVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TTestBarVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    // Starts at the same 3 that the class registration below gives as the default; keep the two
    // equal, or an item stored without the property may not read back as it was.
    int BarWidth = 3;
    // Copies BarWidth only from another bar, then hands any source to the base class, so a source
    // of a different kind still passes on the properties both share.
    void Assign(const TPersistent& Source) override {
        if (auto* Other = dynamic_cast<const TTestBarVisualizer*>(&Source)) BarWidth = Other->BarWidth;
        TKLReportCustomValueVisualizer::Assign(Source);
    }
    // Half the width of the cell.
    TSize GetContentSize(const TSize& Size, const TKLStyle*, int) override { return {Size.cx / 2, Size.cy}; }
    // A filled box in the left half of R.
    void DisplayValue(TCanvas& Canvas, const TRect& R, const TSize&, const Variant&, const TKLStyle*, bool,
                      bool, const TKLScreenAndDevice* PSaD, int Ppi, TKLReportDrawingMode Mode,
                      bool Flag) override {
        // Asking the factory for the interface, instead of building one here, is what lets a
        // TKLGraphicRecorderScope see this drawing in the DrawListItem test.
        auto GI = CreateGraphicInterface();
        TKLGraphicContext* Context = GI->OpenContext(Canvas, Flag);
        // Pen and fill must be set before Rectangle, which takes no colours of its own.
        SetOutlinePen(*GI, Context, LineColor, Mode, PSaD, Ppi);
        SetSolidFill(*GI, Context, Color, Mode);
        // The right edge is the midpoint of R: for R from 0 to 24 it is 12, the number the list
        // item test expects.
        GI->Rectangle(Context, TRect(R.Left, R.Top, (R.Left + R.Right) / 2, R.Bottom));
        // The context is closed with the same Flag it was opened with.
        GI->CloseContext(Context, Flag);
    }
};
KL_IMPLEMENT_CLASS(TTestBarVisualizer, TKLReportCustomValueVisualizer) {
    P.Prop("BarWidth", &TTestBarVisualizer::BarWidth).Default(3);
}

class TTestGaugeVisualizer : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TTestGaugeVisualizer, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    UnicodeString Caption;
    void Assign(const TPersistent& Source) override {
        if (auto* Other = dynamic_cast<const TTestGaugeVisualizer*>(&Source)) Caption = Other->Caption;
        TKLReportCustomValueVisualizer::Assign(Source);
    }
};
KL_IMPLEMENT_CLASS(TTestGaugeVisualizer, TKLReportCustomValueVisualizer) {
    P.Prop("Caption", &TTestGaugeVisualizer::Caption);
}

// Registers both test kinds around each test, because a stream names an item's class as text and
// the reader has to find the class by that name. TearDown takes them out again so that other tests
// start without them.
class VisualizerClasses : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses({TTestBarVisualizer::StaticClass(), TTestGaugeVisualizer::StaticClass()});
    }
    void TearDown() override {
        UnRegisterClasses({TTestBarVisualizer::StaticClass(), TTestGaugeVisualizer::StaticClass()});
    }
};

// The range comes from MinValue and MaxValue and the value is clamped into it. ZeroMin puts 0 in
// place of the minimum, so -10..-10 turns into 0..-10, which the range check refuses. With
// CheckRange off an empty range is accepted and the value is still clamped: 3 in 5..5 gives 5.
TEST(ValueVisualizer, GetMMV) {
    struct {
        Variant Min, Max, Value;
        bool ZeroMin, CheckRange, Result;
        long double EMin, EMax, EV;
    } Cases[] = {
        {10, 20, 25, false, true, true, 10, 20, 20},
        {10, 20, 15.5, false, true, true, 10, 20, 15.5},
        {10, 20, Variant(u"abc"), false, true, true, 10, 20, 10},  // not a number: 0, clamped up
        {0, 5, true, false, true, true, 0, 5, 1},
        {Variant(u"2"), Variant(u"4.5"), Variant(u"3"), false, true, true, 2, 4.5, 3},
        {5, 5, 3, false, true, false, 5, 5, 3},  // too narrow: the numbers are set, V is not clamped
        {-10, -10, 4, true, true, false, 0, -10, 4},
        {5, 5, 3, false, false, true, 5, 5, 5},
        {-10, 10, -5, true, true, true, 0, 10, 0},
        {-10, 10, -5, false, true, true, -10, 10, -5},
        {Null(), 10, 5, false, true, false, -1, -1, -1},
        {0, Unassigned(), 5, false, true, false, -1, -1, -1},
        {0, 10, Null(), false, true, false, -1, -1, -1},
        {0, 10, Unassigned(), false, true, false, -1, -1, -1},
    };
    for (auto& C : Cases) {
        TTestBarVisualizer V(nullptr);
        V.MinValue = C.Min;
        V.MaxValue = C.Max;
        long double Min = -1, Max = -1, Value = -1;  // left untouched for empty or null input
        // A false result has two meanings: an input was null or empty and the outputs are
        // untouched, or the range is too narrow and the outputs are set.
        EXPECT_EQ(V.GetMMV(Min, Max, Value, C.Value, C.ZeroMin, C.CheckRange), C.Result);
        // Exact comparison is fine here, since the numbers in the table, such as 15.5 and 4.5,
        // have exact binary forms.
        EXPECT_EQ(Min, C.EMin);
        EXPECT_EQ(Max, C.EMax);
        EXPECT_EQ(Value, C.EV);
    }
}

// ScaleX is the width as a percentage of the height, and a negative one counts as 0. The height is
// used in full if the width then fits: 100x40 at 200 gives 80x40. Otherwise the width decides:
// 30x40 at 200 would need 80, so it becomes 30 wide and 30 * 100 / 200 = 15 high.
TEST(ValueVisualizer, EmbedSquare) {
    // The last two numbers are the device's horizontal and vertical resolution. At 600 by 300 a
    // square 100 pixels wide is only 50 pixels high.
    const TKLScreenAndDevice Printer{96, 96, 600, 300};
    // Device resolutions of zero or less cannot be used for a ratio; the box then comes out as if
    // pixels were square.
    const TKLScreenAndDevice Broken{96, 96, 0, -3};
    struct {
        int AvailW, AvailH, ScaleX;
        const TKLScreenAndDevice* PSaD;
        int W, H;
    } Cases[] = {
        {100, 40, 100, nullptr, 40, 40},    {40, 100, 100, nullptr, 40, 40},
        {100, 40, 200, nullptr, 80, 40},    {100, 40, 0, nullptr, 0, 40},
        {100, 40, -7, nullptr, 0, 40},      {100, 40, 50, nullptr, 20, 40},
        {30, 40, 200, nullptr, 30, 15},     {100, 100, 100, &Printer, 100, 50},
        {100, 100, 100, &Broken, 100, 100}, {0, 0, 100, nullptr, 0, 0},
    };
    for (auto& C : Cases) {
        // Starting from -1 shows that a result of 0 was really written.
        int W = -1, H = -1;
        TKLReportCustomValueVisualizer::EmbedSquare(C.AvailW, C.AvailH, W, H, C.ScaleX, C.PSaD);
        EXPECT_EQ(W, C.W) << C.AvailW << "x" << C.AvailH << " scale " << C.ScaleX;
        EXPECT_EQ(H, C.H) << C.AvailW << "x" << C.AvailH << " scale " << C.ScaleX;
    }
}

// R is 100 by 60. Alignment 0 adds the margins 3 and 4 to the left and top edges, and 2 subtracts
// them from the right and bottom: 110 - 3 - 30 = 77. Centring ignores the margins: 10 + (100 - 30)
// / 2 = 45. For a width of 115 the half-difference is -15 / 2 = -7, which gives 3; rounding down
// would give 2.
TEST(ValueVisualizer, GetVisualizerRectPlacesTheBoxByAlignment) {
    const TRect R(10, 20, 110, 80);
    struct {
        int HAlign, VAlign, W, H;
        TRect Expected;
    } Cases[] = {
        {0, 0, 30, 20, {13, 24, 43, 44}},   {1, 1, 30, 20, {45, 40, 75, 60}},
        {2, 2, 30, 20, {77, 56, 107, 76}},  {1, 1, 31, 21, {44, 39, 75, 60}},
        {7, -1, 30, 20, {10, 20, 110, 80}},  // other values leave R
        {1, 1, 115, 70, {3, 15, 118, 85}},   // larger than R: not clipped, half-difference truncated
    };
    for (auto& C : Cases) {
        TTestBarVisualizer V(nullptr);
        V.HAlign = C.HAlign;
        V.VAlign = C.VAlign;
        EXPECT_EQ(V.GetVisualizerRect(R, C.W, C.H, 3, 4), C.Expected) << C.HAlign << "/" << C.VAlign;
    }
}

// Screen lengths scale with Ppi, device lengths with the device's own resolution on each axis. A
// twip is 1/1440 inch and an EMU 1/914400 inch, so 15 twips or 9525 EMU make one pixel at 96. In
// these two units a length that would round to 0 becomes 1 or -1, so thin lines do not vanish; a
// length of 0 stays 0.
TEST(ValueVisualizer, LengthsToPixelsOnScreenAndOnDevices) {
    const TKLScreenAndDevice Printer{96, 96, 600, 300};
    // Coarser than the screen, with the axes on either side of one half: one pixel is 40 / 96 =
    // 0.42 across, rounded to 0, and 50 / 96 = 0.52 down, rounded to 1.
    const TKLScreenAndDevice Coarse{96, 96, 40, 50};
    struct {
        TKLStyleUnits Units;
        int Value;
        const TKLScreenAndDevice* PSaD;
        int Ppi, X, Y;
    } Cases[] = {
        {klstuPixels, 10, nullptr, 96, 10, 10},     {klstuPixels, 10, nullptr, 192, 20, 20},
        {klstuPixels, 10, &Printer, 96, 62, 31},  // 62.5 to even
        {klstuPixels, 1, &Coarse, 96, 0, 1},      // pixel units may become 0 on a device
        {klstuPixels, 0, nullptr, 96, 0, 0},        {klstuTwips, 15, nullptr, 96, 1, 1},
        {klstuTwips, 1440, nullptr, 120, 120, 120}, {klstuTwips, 1, nullptr, 96, 1, 1},
        {klstuTwips, -1, nullptr, 96, -1, -1},  // never 0
        {klstuTwips, 1, &Printer, 96, 1, 1},        {klstuTwips, 1440, &Printer, 96, 600, 300},
        {klstuEMU, 9525, nullptr, 96, 1, 1},        {klstuEMU, 1, &Printer, 96, 1, 1},
        {klstuEMU, 914400, &Printer, 96, 600, 300}, {klstuEMU, 0, &Printer, 96, 0, 0},
    };
    for (auto& C : Cases) {
        TKLStyle Style;
        Style.SetUnits(C.Units);
        EXPECT_EQ(TKLReportCustomValueVisualizer::GetAsDevicePixelsX(&Style, C.Value, C.PSaD, C.Ppi), C.X)
            << C.Units << " " << C.Value;
        EXPECT_EQ(TKLReportCustomValueVisualizer::GetAsDevicePixelsY(&Style, C.Value, C.PSaD, C.Ppi), C.Y)
            << C.Units << " " << C.Value;
    }
    TKLStyle Twips;
    Twips.SetUnits(klstuTwips);
    // 720 twips are half an inch, which is 96 pixels at 192 per inch.
    EXPECT_EQ(TKLReportCustomValueVisualizer::GetAsPixels(&Twips, 720, 192), 96);
}

// The pen is one screen pixel wide, scaled to the target: 2 at 192 per inch, and 600 / 96 = 6.25,
// so 6, on the printer. A line colour of clNone gives a clear pen, except in design mode, where a
// silver outline is drawn in its place.
TEST(ValueVisualizer, OutlineAndFillRules) {
    const TKLScreenAndDevice Printer{96, 96, 600, 600};
    struct {
        TColor Line;
        TKLReportDrawingMode Mode;
        const TKLScreenAndDevice* PSaD;
        int Ppi;
        std::vector<int64_t> Pen;  // colour, width, style
    } Cases[] = {
        {clRed, klrdmValue, nullptr, 96, {clRed, 1, psInsideFrame}},
        {clRed, klrdmIcon, nullptr, 192, {clRed, 2, psInsideFrame}},
        {clRed, klrdmValue, &Printer, 96, {clRed, 6, psInsideFrame}},
        {clNone, klrdmValue, nullptr, 96, {clNone, 0, psClear}},
        {clNone, klrdmDesign, nullptr, 96, {clSilver, 1, psInsideFrame}},
    };
    for (auto& C : Cases) {
        TGeometryRecorder Rec;
        TKLReportCustomValueVisualizer::SetOutlinePen(Rec.GI(), Rec.Context(), C.Line, C.Mode, C.PSaD, C.Ppi);
        auto Calls = Rec.Calls();
        // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
        ASSERT_FALSE(Calls.empty());
        // The last call is the one to check, because the recorder opens its context on the same
        // log before the pen is set.
        EXPECT_EQ(Calls.back().Op, "SetPen");
        EXPECT_EQ(Calls.back().Ints, C.Pen);
    }
    TGeometryRecorder Rec;
    TKLReportCustomValueVisualizer::SetSolidFill(Rec.GI(), Rec.Context(), clRed, klrdmDesign);
    TKLReportCustomValueVisualizer::SetSolidFill(Rec.GI(), Rec.Context(), clRed, klrdmValue);
    auto Fills = Rec.Calls();
    // The two fills are the last two calls: design mode leaves the shape unfilled whatever its
    // colour, and value mode uses the colour at full opacity.
    EXPECT_EQ(Fills[Fills.size() - 2].Ints, (std::vector<int64_t>{clNone, 255}));
    EXPECT_EQ(Fills.back().Ints, (std::vector<int64_t>{clRed, 255}));

    using V = TKLReportCustomValueVisualizer;
    // Written as $BBGGRR: blue 40, green 80, red C0.
    const TColor F = 0x4080C0;
    // With a fill present the given line colour is not used as it stands: the flag picks the fill
    // colour itself, and without it a shade of half the luminance. A clNone line stays clNone in
    // value mode but takes the fill colour in design mode, and a clNone fill leaves the line
    // colour alone.
    EXPECT_EQ(V::LineColorFromFill(clBlack, F, true, klrdmValue), F);
    EXPECT_EQ(V::LineColorFromFill(clBlack, F, false, klrdmValue), KL_ChangeColorLuminance(F, 0.5));
    EXPECT_EQ(V::LineColorFromFill(clNone, F, false, klrdmValue), clNone);  // no outline drawn
    EXPECT_EQ(V::LineColorFromFill(clNone, F, true, klrdmDesign), F);
    EXPECT_EQ(V::LineColorFromFill(clBlack, clNone, false, klrdmValue), clBlack);
    EXPECT_EQ(V::GradientEndColor(F), KL_ChangeColorLuminance(F, 2.0));
}

// Every value set on the source differs from the target's, so a property left out of any Assign in
// the chain shows up below.
TEST(ValueVisualizer, AssignCopiesOwnPropertiesThenTheRange) {
    TTestBarVisualizer Source(nullptr), Target(nullptr);
    Source.Color = clRed;
    Source.LineColor = clNone;
    Source.VMargin = 4;
    Source.HMargin = 5;
    Source.VAlign = 2;
    Source.HAlign = 0;
    Source.BarWidth = 9;
    Source.Name = u"bar";
    Source.MinValue = 1;
    Target.Assign(Source);
    EXPECT_EQ(Target.Color, clRed);
    EXPECT_EQ(Target.LineColor, clNone);
    EXPECT_EQ(Target.VMargin, 4);
    EXPECT_EQ(Target.HMargin, 5);
    EXPECT_EQ(Target.VAlign, 2);
    EXPECT_EQ(Target.HAlign, 0);
    EXPECT_EQ(Target.BarWidth, 9);
    EXPECT_EQ(Target.Name, u"bar");
    // Neither object was ever asked for an id, and -1 is how Id() reports that.
    EXPECT_EQ(Target.Id(), -1);
    // From a plain value range only the range is copied.
    TKLReportCustomValueVisualizerBase Range(nullptr);
    Range.Name = u"range";
    // The cast in TTestBarVisualizer::Assign gives null for this source, so BarWidth is left
    // alone, and the call still goes on to the base class, which takes the name.
    Target.Assign(Range);
    EXPECT_EQ(Target.Name, u"range");
    EXPECT_EQ(Target.Color, clRed);
}

TEST(ValueVisualizer, DefaultsAbstractDrawingAndUnits) {
    // The gauge overrides neither GetContentSize nor DisplayValue, so the base versions answer:
    // the content is as large as the cell, and drawing throws.
    TTestGaugeVisualizer V(nullptr);
    EXPECT_EQ(V.Color, TColor(0xC68E63));
    EXPECT_EQ(V.LineColor, clBlack);
    EXPECT_EQ(V.HAlign, 1);
    EXPECT_EQ(V.VAlign, 1);
    EXPECT_TRUE(V.AutoMinValue);
    EXPECT_TRUE(VarIsNull(V.MaxValue));
    EXPECT_EQ(V.GetContentSize(TSize(30, 40), nullptr, 96), TSize(30, 40));
    TTestBitmap Bitmap(10, 10);
    EXPECT_THROW(V.DisplayValue(Bitmap.Canvas(), TRect(0, 0, 10, 10), TSize(10, 10), 1, nullptr, false, false,
                                nullptr, 96, klrdmValue, false),
                 EAbstractError);
    V.VMargin = 2;
    V.HMargin = -3;
    // One pixel at 96 per inch is 1440 / 96 = 15 twips, so 2 becomes 30 and -3 becomes -45 with
    // its sign kept.
    V.ConvertToDifferentUnits(nullptr, klstuPixels, klstuTwips);
    EXPECT_EQ(V.VMargin, 30);
    EXPECT_EQ(V.HMargin, -45);
}

TEST(ValueVisualizer, MakeBitmapDrawsTheValueOnATransparentBitmapOfTheContentSize) {
    TTestBarVisualizer V(nullptr);
    V.Color = clRed;
    V.LineColor = clNone;
    auto Bitmap = V.MakeBitmap(TSize(40, 10), 5, nullptr, 96);
    // The bitmap takes GetContentSize, half of 40, not the size passed in. The bar then fills the
    // left half of those 20 pixels, so x = 3 is red and x = 16 stays transparent.
    ASSERT_EQ(Bitmap->Width(), 20);
    ASSERT_EQ(Bitmap->Height(), 10);
    EXPECT_EQ(Bitmap->GetPixel(3, 5), clRed);
    EXPECT_EQ(Bitmap->GetPixelAlpha(3, 5), 255);
    EXPECT_EQ(Bitmap->GetPixelAlpha(16, 5), 0);
    // A size no bitmap can hold gives an empty bitmap instead of failing.
    auto Huge = V.MakeBitmap(TSize(2147483647, 2147483647), 5, nullptr, 96);
    EXPECT_EQ(Huge->Width(), 0);
    // A negative cell width gives a negative content width, here -10 / 2 = -5, and ends in an
    // empty bitmap as well.
    EXPECT_EQ(V.MakeBitmap(TSize(-10, 5), 5, nullptr, 96)->Width(), 0);
}

TEST(ValueVisualizer, DrawListItemDrawsASquareIconAndTheName) {
    TTestBitmap Bitmap(200, 24);
    // Has to exist before DrawListItem runs, because the drawing is logged while the scope is
    // alive. The drawing also reaches the bitmap, which is why pixels can be checked at the end.
    TKLGraphicRecorderScope Recorder;
    TTestBarVisualizer V(nullptr);
    V.Name = u"Sales";
    V.Color = clRed;
    V.DrawListItem(Bitmap.Canvas(), TRect(0, 0, 200, 24), nullptr, false, 96);
    // The icon is the entry's full height, square, at the left; the bar draws its left half.
    auto Rects = Recorder.Log().CallsOf("Rectangle");
    ASSERT_EQ(Rects.size(), 1u);
    // The entry is 24 high, so the icon spans 0 to 24 and the bar ends at (0 + 24) / 2 = 12.
    EXPECT_EQ(Rects[0].Ints, (std::vector<int64_t>{0, 0, 12, 24}));
    const auto& Texts = Bitmap.Canvas().DrawnTexts();
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0].Text, u"Sales");
    // The name begins at least 2 pixels after the icon's right edge at 24.
    EXPECT_GE(Texts[0].Bounds.Left, 26);
    EXPECT_EQ(Bitmap.Pixel(5, 12), clRed);
    EXPECT_EQ(Bitmap.Pixel(150, 3), ColorToRGB(clWindow));
}

// ---- the collection --------------------------------------------------------------------------------

TEST_F(VisualizerClasses, AssignRecreatesEachKindWithNewIds) {
    TKLReportValueVisualizers Source(nullptr);
    auto* Bar = static_cast<TTestBarVisualizer*>(Source.Add(TTestBarVisualizer::StaticClass()));
    Bar->BarWidth = 7;
    auto* Gauge = static_cast<TTestGaugeVisualizer*>(Source.Add(TTestGaugeVisualizer::StaticClass()));
    Gauge->Caption = u"g";
    // Gives the bar an id before copying, so that the -1 in Copy proves Assign drops ids and the
    // lookup in Kept proves AssignWithId carries them over.
    const int BarId = Bar->GetId();

    TKLReportValueVisualizers Copy(nullptr);
    Copy.Assign(Source);
    ASSERT_EQ(Copy.Count(), 2);
    // The class checks are assertions because the static casts below are only valid if they hold.
    ASSERT_EQ(Copy.Items(0)->ClassType(), TTestBarVisualizer::StaticClass());
    ASSERT_EQ(Copy.Items(1)->ClassType(), TTestGaugeVisualizer::StaticClass());
    EXPECT_EQ(static_cast<TTestBarVisualizer*>(Copy.Items(0))->BarWidth, 7);
    EXPECT_EQ(static_cast<TTestGaugeVisualizer*>(Copy.Items(1))->Caption, u"g");
    EXPECT_EQ(Copy.Items(0)->Id(), -1);

    TKLReportValueVisualizers Kept(nullptr);
    Kept.AssignWithId(Source);
    // FindById returns the position in the collection, not the id or the item.
    EXPECT_EQ(Kept.FindById(BarId), 0);
    EXPECT_EQ(Kept.Items(1)->Id(), Gauge->Id());
}

TEST_F(VisualizerClasses, AcceptsOnlyVisualizers) {
    TKLReportValueVisualizers Target(nullptr);
    Target.Add(TTestBarVisualizer::StaticClass());
    TKLReportCustomValueVisualizerCollection Ranges(nullptr,
                                                    TKLReportCustomValueVisualizerBase::StaticClass());
    Ranges.Add();
    // The source's items are plain value ranges, not visualizers. The refusal has to come before
    // the target is cleared, or its bar would be lost.
    EXPECT_THROW(Target.Assign(Ranges), EConvertError);
    ASSERT_EQ(Target.Count(), 1);  // left as it was
    EXPECT_EQ(Target.Items(0)->ClassType(), TTestBarVisualizer::StaticClass());
    // Adding one item of a wrong class is reported as EListError, whereas assigning a wrong source
    // gives EConvertError.
    EXPECT_THROW(Target.Add(TKLReportCustomValueVisualizerBase::StaticClass()), EListError);
    class TOther : public TPersistent {};
    EXPECT_THROW(Target.Assign(TOther()), EConvertError);
}

TEST_F(VisualizerClasses, AddMovesAVisualizerAndSetItemAssigns) {
    TKLReportValueVisualizers A(nullptr), B(nullptr);
    auto* Bar = static_cast<TTestBarVisualizer*>(A.Add(TTestBarVisualizer::StaticClass()));
    A.Add(TTestGaugeVisualizer::StaticClass());
    const int Id = Bar->GetId();
    // Moves the object itself: A gives it up and B takes it over, so the Bar pointer stays valid
    // and the id is unchanged.
    B.Add(Bar);
    EXPECT_EQ(A.Count(), 1);
    ASSERT_EQ(B.Count(), 1);
    EXPECT_EQ(B.Items(0), Bar);
    EXPECT_EQ(Bar->Collection(), &B);
    EXPECT_EQ(B.FindById(Id), 0);

    TTestBarVisualizer Settings(nullptr);
    Settings.BarWidth = 11;
    // Copies the settings into the item already there instead of replacing it, so pointers to it
    // and its id survive, although Settings has no id.
    B.SetItem(0, Settings);
    EXPECT_EQ(Bar->BarWidth, 11);
    EXPECT_EQ(Bar->Id(), Id);

    // The collection takes ownership from the unique_ptr; the pointer returned only refers to the
    // item.
    auto* Free = B.Add(std::make_unique<TTestGaugeVisualizer>(nullptr));
    EXPECT_EQ(B.Count(), 2);
    EXPECT_EQ(Free->Collection(), &B);
}

TEST_F(VisualizerClasses, CollectionRoundTripsThroughTheComponentStreamWithClassesAndIds) {
    TKLReportValueVisualizers Source(nullptr);
    auto* Bar = static_cast<TTestBarVisualizer*>(Source.Add(TTestBarVisualizer::StaticClass()));
    Bar->BarWidth = 8;
    // One end of the range is an integer and the other a fraction, so that the type of a stored
    // Variant can be checked as well as its number.
    Bar->MinValue = 0;
    Bar->MaxValue = 2.5;
    Bar->AutoMaxValue = false;
    Bar->HMargin = 6;
    auto* Gauge = static_cast<TTestGaugeVisualizer*>(Source.Add(TTestGaugeVisualizer::StaticClass()));
    Gauge->Caption = u"load";
    Gauge->Color = clNone;

    TMemoryStream Stream;
    {
        // The block destroys the writer before the stream is rewound, so no output can still be
        // held back when reading starts.
        TWriter Writer(Stream);
        Writer.WriteMixedCollection(Source);
    }
    // Writing gave both items their ids.
    ASSERT_GE(Bar->Id(), 1);
    ASSERT_GE(Gauge->Id(), 1);

    // Writing left the position at the end of the stream.
    Stream.SetPosition(0);
    TKLReportValueVisualizers Read(nullptr);
    {
        TReader Reader(Stream);
        Reader.ReadMixedCollection(Read);
    }
    ASSERT_EQ(Read.Count(), 2);
    auto* Bar2 = dynamic_cast<TTestBarVisualizer*>(Read.Items(0));
    auto* Gauge2 = dynamic_cast<TTestGaugeVisualizer*>(Read.Items(1));
    // Also guards the lines below, which use both pointers without another null check.
    ASSERT_TRUE(Bar2 && Gauge2);
    EXPECT_EQ(Bar2->Id(), Bar->Id());
    EXPECT_EQ(Gauge2->Id(), Gauge->Id());
    EXPECT_EQ(Bar2->BarWidth, 8);
    EXPECT_EQ(VarType(Bar2->MinValue), varInteger);
    EXPECT_EQ(Bar2->MaxValue.ToDouble(), 2.5);
    EXPECT_FALSE(Bar2->AutoMaxValue);
    EXPECT_EQ(Bar2->HMargin, 6);
    EXPECT_TRUE(VarIsNull(Gauge2->MinValue));  // null stays null
    EXPECT_EQ(Gauge2->Caption, u"load");
    EXPECT_EQ(Gauge2->Color, clNone);
    // Unlike FindById, this returns the item itself.
    EXPECT_EQ(Read.FindItemById(Gauge->Id()), Gauge2);
}

// A stored collection of one item of ClassName whose properties Write adds.
void WriteStoredItem(TStream& Stream, const char16_t* ClassName, const std::function<void(TWriter&)>& Write) {
    // Builds by hand the layout that ReadMixedCollection expects: the collection marker, then a
    // property list for the item. ClassName comes first because the reader must create the object
    // before it can set properties on it.
    TWriter Writer(Stream);
    Writer.WriteValue(vaCollection);
    Writer.WriteListBegin();
    Writer.WritePropName(u"ClassName");
    Writer.WriteString(ClassName);
    Write(Writer);
    // The first end closes the item's property list, the second the collection. The reader would
    // lose its place without either.
    Writer.WriteListEnd();
    Writer.WriteListEnd();
}

TEST_F(VisualizerClasses, LegacyOpacityKeysAreReadAndDroppedNeverWritten) {
    TKLReportValueVisualizers Source(nullptr);
    Source.Add(TTestBarVisualizer::StaticClass());
    TMemoryStream Stream;
    {
        // A key holding the collection, in a property list, as a table stores it.
        TWriter Writer(Stream);
        Writer.WritePropName(u"Items");
        Writer.WriteMixedCollection(Source);
        // Closes the property list begun with the Items key, so that the dump can walk the stream
        // to its end.
        Writer.WriteListEnd();
    }
    Stream.SetPosition(0);
    const UnicodeString Dump = DumpComponentStream(Stream);
    // Finding the id key shows that the dump reaches the properties of the items, which gives the
    // missing Opacity keys below their meaning.
    EXPECT_NE(Dump.find(u"IDProp"), UnicodeString::npos);
    EXPECT_EQ(Dump.find(u"Opacity"), UnicodeString::npos);

    // An older stream: the item's properties followed by the two legacy keys.
    TMemoryStream Old;
    WriteStoredItem(Old, u"TTestBarVisualizer", [](TWriter& Writer) {
        Writer.WritePropName(u"ColorOpacity");
        Writer.WriteInteger(50000);
        Writer.WritePropName(u"LineColorOpacity");
        Writer.WriteInteger(100000);
        // Placed after the two legacy keys on purpose: 77 is read correctly only if the reader
        // consumed both values and stayed in step.
        Writer.WritePropName(u"IDProp");
        Writer.WriteInteger(77);
    });
    Old.SetPosition(0);
    TKLReportValueVisualizers Read(nullptr);
    TReader Reader(Old);
    Reader.ReadMixedCollection(Read);
    ASSERT_EQ(Read.Count(), 1);
    EXPECT_EQ(Read.Items(0)->Id(), 77);

    // A legacy key holding anything but an integer is a malformed stream.
    TMemoryStream Bad;
    WriteStoredItem(Bad, u"TTestBarVisualizer", [](TWriter& Writer) {
        // The same key as before, now with a string for its value, must raise an error and not be
        // skipped.
        Writer.WritePropName(u"LineColorOpacity");
        Writer.WriteString(u"half");
    });
    Bad.SetPosition(0);
    TReader BadReader(Bad);
    EXPECT_THROW(BadReader.ReadMixedCollection(Read), EReadError);
}

TEST_F(VisualizerClasses, StoredItemsOfForeignOrUnknownClassesAreRefused) {
    // With the base class registered, the first name is found and refused because the class is no
    // visualizer; the second is refused because no class has that name. Both end in EReadError.
    RegisterClass(TKLReportCustomValueVisualizerBase::StaticClass());
    for (const char16_t* Name : {u"TKLReportCustomValueVisualizerBase", u"TNoSuchVisualizer"}) {
        TMemoryStream Stream;
        WriteStoredItem(Stream, Name, [](TWriter&) {});
        Stream.SetPosition(0);
        TKLReportValueVisualizers Read(nullptr);
        TReader Reader(Stream);
        EXPECT_THROW(Reader.ReadMixedCollection(Read), EReadError);
    }
    // TearDown removes only the two test kinds, so this class must be taken out here. EXPECT_THROW
    // lets the test go on after a failure, so the line is reached; an ASSERT in the loop could
    // leave the class registered.
    UnRegisterClass(TKLReportCustomValueVisualizerBase::StaticClass());
}

}  // namespace
