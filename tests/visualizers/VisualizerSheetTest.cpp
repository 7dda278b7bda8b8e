// A sheet of every kind in its design, icon and value looks, with values below, inside and above the
// range and the main options, written under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "KLReportAreaSizeVisualizer.h"
#include "KLReportBarVisualizer.h"
#include "KLReportColoredShapeVisualizer.h"
#include "KLReportGaugeVisualizer.h"
#include "KLReportPieVisualizer.h"
#include "KLReportShapeRepeaterVisualizer.h"
#include "KLReportSignalStrengthVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

// One row: V in a W x H cell (the reserved box Box) in design and icon looks, then at each value.
void AddRow(TPictureSheet& Sheet, const std::string& Name, TKLReportCustomValueVisualizer& V, int W, int H,
            const std::vector<double>& Values, TSize Box = {-1, -1}) {
    Sheet.NewRow();
    const TRect R(0, 0, W, H);
    // Design and icon looks are drawn with Null, since they take no value from the data; Box
    // reaches the drawing call unchanged, and its default of -1 by -1 stands for no reserved box.
    Sheet.Add(Name + " design", *DrawOnBitmap(V, W, H, {R, Null(), klrdmDesign, Box}));
    Sheet.Add("icon", *DrawOnBitmap(V, W, H, {R, Null(), klrdmIcon, Box}));
    for (double Value : Values) {
        std::string Caption = std::to_string(Value);
        // to_string writes six decimals, so 25 arrives as "25.000000" and is cut to "25." here,
        // then to "25" below. The point stops the trim, which is why 100 and 0 keep their own
        // zeros.
        Caption.erase(Caption.find_last_not_of('0') + 1);
        if (Caption.back() == '.') Caption.pop_back();
        Sheet.Add("value " + Caption, *DrawOnBitmap(V, W, H, {R, Value, klrdmValue, Box}));
    }
}

// Each visualizer is reused for its later rows, so an option set for one row stays in force until
// it is set again; moving or inserting a row changes the ones after it.
TEST(VisualizerSheet, EveryKindInEveryLook) {
    TPictureSheet Sheet;
    const std::vector<double> Values = {-20, 0, 25, 50, 75, 100, 130};

    TKLReportAreaSizeVisualizer Area(nullptr);
    Area.MinValue = 0;
    Area.MaxValue = 100;
    Area.MinSize = 6;
    Area.Gradient = true;
    AddRow(Sheet, "area", Area, 48, 48, Values);
    Area.Shape = klrsshSquare;
    AddRow(Sheet, "area square", Area, 48, 48, Values);

    TKLReportBarVisualizer Bar(nullptr);
    Bar.MinValue = -50;
    Bar.MaxValue = 150;
    Bar.VMargin = 3;
    // The range spans zero, so these values cover both signs, with -60 and 200 just outside it.
    AddRow(Sheet, "bar", Bar, 96, 20, {-60, -20, 0, 50, 100, 200});
    Bar.Gradient = true;
    Bar.BackgroundColor = 0xF0E0D0;
    Bar.BarDirection = klrbdLeft;
    AddRow(Sheet, "bar left", Bar, 96, 20, {-60, -20, 0, 50, 100, 200});
    // An upright bar gets a tall cell, and the margin moves to the left and right sides.
    Bar.BarDirection = klrbdUp;
    Bar.HMargin = 3;
    Bar.VMargin = 0;
    AddRow(Sheet, "bar up", Bar, 24, 64, {-60, -20, 0, 50, 100, 200});
    Bar.AxisPosition = klrbapSide;
    Bar.BarDirection = klrbdRight;
    Bar.HMargin = 0;
    Bar.VMargin = 3;
    AddRow(Sheet, "bar side", Bar, 96, 20, {-60, -20, 0, 50, 100, 200});

    TKLReportGaugeVisualizer Gauge(nullptr);
    // The box is the dial's full 64-pixel square, while the cell holds its upper half and one more
    // row: 64 / 2 + 1 = 33.
    AddRow(Sheet, "gauge", Gauge, 64, 33, Values, TSize(64, 64));
    Gauge.SingleColorMode = true;
    Gauge.MiddleColor = clNone;
    Gauge.RedLowValues = true;
    AddRow(Sheet, "gauge single", Gauge, 64, 33, Values, TSize(64, 64));

    TKLReportColoredShapeVisualizer Shape(nullptr);
    Shape.MinValue = 0;
    Shape.MaxValue = 100;
    Shape.ShapeProperties().SetShape(klrshArrow1);
    Shape.ShapeProperties().SetStartAngle(90);
    for (auto [Threshold, Color, Delta] : {std::tuple{0.0, TColor(0x3330D9), 90.0},
                                           {40.0, TColor(0x39CFF8), 45.0},
                                           {70.0, TColor(0x41C589), 0.0}}) {
        TKLConditionalShapePropertiesItem* Item = Shape.ConditionalShapeProperties().Add();
        Item->Value = Threshold;
        Item->Color = Color;
        Item->DeltaAngle = Delta;
    }
    // The value -20 lies below the lowest threshold, 0.
    AddRow(Sheet, "arrow", Shape, 48, 48, Values);

    TKLReportShapeRepeaterVisualizer Stars(nullptr);
    Stars.MinValue = 0;
    Stars.MaxValue = 100;
    Stars.ShapeProperties().SetShape(klrshStar);
    AddRow(Sheet, "stars", Stars, 110, 24, Values);
    Stars.ShapeProperties().SetShape(klrshEmoticonSmile);
    Stars.RowCount = 2;
    Stars.ColCount = 3;
    // Filling starts at the bottom right and climbs each column before moving left. At 25, 1.5 of
    // the 6 shapes rounds to 2, the whole right column; at 75, 4.5 rounds to 4.
    Stars.Direction = klrbdUp;
    Stars.BackgroundColor = 0xE0F0F0;
    AddRow(Sheet, "faces 2x3 up", Stars, 64, 44, Values);

    TKLReportPieVisualizer Pie(nullptr);
    Pie.MinValue = 0;
    Pie.MaxValue = 100;
    AddRow(Sheet, "pie", Pie, 48, 48, Values);
    Pie.PartsCount = 4;
    Pie.Gradient = true;
    AddRow(Sheet, "pie 4 parts", Pie, 48, 48, Values);

    TKLReportSignalStrengthVisualizer Signal(nullptr);
    Signal.MinValue = 0;
    Signal.MaxValue = 100;
    AddRow(Sheet, "signal", Signal, 48, 48, Values);
    Signal.DisplayStyle = klrsssBars;
    // With five parts the values no longer fall on whole parts: 50 gives 2.5, which rounds to the
    // even 2, and 75 gives 3.75, so 4.
    Signal.PartsCount = 5;
    AddRow(Sheet, "signal bars", Signal, 48, 48, Values);

    const std::string Path = TestOutputFolder() + "/visualizers-sheet.png";
    // A failed save must end the test here, because file_size throws when the file does not exist.
    ASSERT_TRUE(Sheet.SaveToPNG(Path));
    EXPECT_GT(std::filesystem::file_size(Path), 1000u);
}

}  // namespace
